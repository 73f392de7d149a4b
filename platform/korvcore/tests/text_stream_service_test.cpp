// The file and text-stream services: opening files, writing text in each encoding and reading it
// back, byte-order marks, line ends, and the answers for missing or unsuitable files.
#include "service_tables.h"

namespace {

// Every handle made through file() and stream() is kept here until TearDown, so tests never
// destroy them. A handle taken straight from a service table has to be pushed onto the matching
// vector by the test.
class TextStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs = ServiceTables::get().file;
    ts = ServiceTables::get().stream;
    // A failure here skips the test body but not TearDown, which then finds both vectors empty and
    // never goes through a null table.
    ASSERT_TRUE(fs && ts);
  }
  void TearDown() override {
    // Streams go first because each was created over one of the file objects.
    for (mzTextStreamH& s : streams) ts->destroy(&s);
    for (mzFileH& f : files) fs->destroy(&f);
  }

  // A file object for the path, opened in mode (0: not opened).
  mzFileH file(const std::string& path, int32_t mode, bool expectOpen = true) {
    Str p(path);
    mzFileH f = nullptr;
    EXPECT_EQ(fs->create(p.cptr(), &f), 0);
    files.push_back(f);
    if (mode) {
      // 7 is neither answer, so a call that leaves the flag unset fails the check below. The
      // return code stays 0 even when the file can't be opened; only the flag tells.
      uint8_t open = 7;
      EXPECT_EQ(fs->open(mode, f, &open), 0);
      EXPECT_EQ(open, expectOpen ? 1 : 0) << path;
    }
    return f;
  }
  // A negative encoding leaves the new stream at its default. The parameter is 64 bits wide so
  // that -1 can't collide with a 32-bit encoding value.
  mzTextStreamH stream(mzFileH f, int64_t encoding = -1) {
    mzTextStreamH s = nullptr;
    EXPECT_EQ(ts->create(f, &s), 0);
    if (encoding >= 0) {
      EXPECT_EQ(ts->setEncoding(s, encoding), 0);
    }
    streams.push_back(s);
    return s;
  }
  void writeText(const std::string& path, const std::u16string& text, int64_t encoding) {
    mzFileH f = file(path, mzFILE_WRITE);
    mzTextStreamH s = stream(f, encoding);
    Str t(text);
    ASSERT_EQ(ts->write(t.cptr(), s), 0);
    // Closed here so the text can be read back through a second file object; the stream stays in
    // the vector until TearDown.
    EXPECT_EQ(fs->close(f), 0);
  }
  std::vector<std::u16string> lines(mzTextStreamH s) {
    std::vector<std::u16string> out;
    for (;;) {
      Str line("stale");
      // The return code ends the loop, not an empty text, so blank lines inside a file are kept.
      if (ts->readLine(s, line.ptr()) != 0) {
        EXPECT_EQ(line.text(), u"") << "the end gives the empty text";
        return out;
      }
      out.push_back(line.text());
    }
  }
  bool flag(int32_t (*op)(mzFileH, uint8_t*), mzFileH f) {
    uint8_t b = 7;
    EXPECT_EQ(op(f, &b), 0);
    return b == 1;
  }

  const mzFileServiceS* fs = nullptr;
  const mzTextStreamServiceS* ts = nullptr;
  std::vector<mzFileH> files;
  std::vector<mzTextStreamH> streams;
  ScratchDir dir;
};

TEST_F(TextStreamTest, WriteThenReadInEveryEncoding) {
  // Mixes both line ends with characters of one, two and four UTF-8 bytes; the last one, U+1D11E,
  // is a surrogate pair in UTF-16.
  const std::u16string text = u"line 1\r\nGr\u00fc\u00dfe \u03a9 \U0001D11E\nlast";
  const struct {
    uint32_t encoding;
    // The UTF-16 heads contain zero bytes, hence their explicit length: 2 for the mark plus 2 for
    // each letter makes 6.
    std::string head;  // the file's first bytes: mark and "li"
    std::u16string readBack;
  } cases[] = {
      {mzTEXT_UTF8, "li", text},
      {mzTEXT_UTF8_BOM, "\xEF\xBB\xBFli", text},
      {mzTEXT_UTF16LE, std::string("\xFF\xFEl\0i\0", 6), text},
      {mzTEXT_UTF16BE, std::string("\xFE\xFF\0l\0i", 6), text},
      {mzTEXT_LATIN1, "li", u"line 1\r\nGr\u00fc\u00dfe ? ?\nlast"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    const std::string path = dir / ("text" + std::to_string(c.encoding) + ".txt");
    writeText(path, text, c.encoding);
    EXPECT_EQ(readFile(path).substr(0, c.head.size()), c.head);

    // Reading with the stream's encoding set as written; marks are recognised by themselves.
    mzTextStreamH s = stream(file(path, mzFILE_READ), c.encoding == mzTEXT_LATIN1 ? mzTEXT_LATIN1 : mzTEXT_UTF8);
    Str all;
    ASSERT_EQ(ts->readAll(-1, s, all.ptr()), 0);
    EXPECT_EQ(all.text(), c.readBack);
    uint32_t encoding = 99;
    ts->encoding(s, &encoding);
    // For the marked files this differs from the UTF-8 set above, which shows that the mark wins
    // over the setting.
    EXPECT_EQ(encoding, c.encoding);
    uint8_t end = 0;
    ts->atEnd(s, &end);
    EXPECT_EQ(end, 1);
  }
}

TEST_F(TextStreamTest, LinesEndAtCrLfLfOrCr) {
  // CR LF counts as one end, the two LFs enclose an empty line, and "d" counts without any line
  // end.
  writeFile(dir / "lines.txt", "a\r\nb\rc\n\nd");
  EXPECT_EQ(lines(stream(file(dir / "lines.txt", mzFILE_READ))),
            (std::vector<std::u16string>{u"a", u"b", u"c", u"", u"d"}));
  writeFile(dir / "crlast.txt", "x\r");
  EXPECT_EQ(lines(stream(file(dir / "crlast.txt", mzFILE_READ))), (std::vector<std::u16string>{u"x"}));
}

TEST_F(TextStreamTest, CountedReadsAndTextAcrossReadChunks) {
  // Long enough that several multi-byte characters straddle the stream's read chunks.
  std::u16string big;
  // 10000 euro signs of three bytes and 60000 letters make 90000 bytes in UTF-8.
  for (int i = 0; i < 70000; ++i) big += i % 7 == 0 ? u'\u20ac' : char16_t(u'a' + i % 26);
  big += u"\nsecond";
  writeText(dir / "big.txt", big, mzTEXT_UTF8);

  mzTextStreamH s = stream(file(dir / "big.txt", mzFILE_READ));
  Str head, line, rest, after;
  // Counts are in characters, not bytes: these three take five bytes. Each later read goes on
  // where the last one stopped, whichever function made it.
  ASSERT_EQ(ts->read(3, s, head.ptr()), 0);
  EXPECT_EQ(head.text(), big.substr(0, 3));
  ASSERT_EQ(ts->readLine(s, line.ptr()), 0);
  EXPECT_EQ(line.text(), big.substr(3, 70000 - 3));
  ASSERT_EQ(ts->readAll(3, s, rest.ptr()), 0);
  EXPECT_EQ(rest.text(), u"sec");
  // -1 means everything that is left.
  ASSERT_EQ(ts->read(-1, s, rest.ptr()), 0);
  EXPECT_EQ(rest.text(), u"ond");
  EXPECT_EQ(ts->read(5, s, after.ptr()), 1);
  EXPECT_EQ(ts->readLine(s, after.ptr()), 1);
}

TEST_F(TextStreamTest, InvalidBytesAndTruncatedSequencesBecomeReplacementCharacters) {
  // The literal is split because "b" would otherwise be read as a further hex digit of \xFF. E2 82
  // begins a three-byte sequence, and the cut-off pair gives one replacement character.
  writeFile(dir / "bad8.txt", "a\xFF" "b\xE2\x82");
  Str all;
  ts->readAll(-1, stream(file(dir / "bad8.txt", mzFILE_READ)), all.ptr());
  EXPECT_EQ(all.text(), u"a\uFFFDb\uFFFD");
  // Five bytes: the mark, a whole "z" and half a unit.
  writeFile(dir / "odd16.txt", std::string("\xFF\xFEz\0q", 5));
  ts->readAll(-1, stream(file(dir / "odd16.txt", mzFILE_READ)), all.ptr());
  EXPECT_EQ(all.text(), u"z\uFFFD");
}

TEST_F(TextStreamTest, AppendingWritesNoSecondMark) {
  writeText(dir / "log.txt", u"one\n", mzTEXT_UTF16LE);
  mzFileH f = file(dir / "log.txt", mzFILE_APPEND);
  Str t(u"two\n");
  ASSERT_EQ(ts->write(t.cptr(), stream(f, mzTEXT_UTF16LE)), 0);
  fs->close(f);
  // A second mark would show up as an extra character before "two".
  EXPECT_EQ(lines(stream(file(dir / "log.txt", mzFILE_READ))), (std::vector<std::u16string>{u"one", u"two"}));
}

TEST_F(TextStreamTest, MissingAndUnsuitableFiles) {
  mzFileH missing = file(dir / "missing.txt", mzFILE_READ, /*expectOpen=*/false);
  EXPECT_FALSE(flag(fs->exists, missing));
  EXPECT_FALSE(flag(fs->isOpen, missing));
  EXPECT_TRUE(flag(fs->atEnd, missing));
  EXPECT_EQ(fs->close(missing), 1);
  mzTextStreamH s = stream(missing);
  Str out("stale");
  EXPECT_EQ(ts->readLine(s, out.ptr()), 1) << "a stream over a closed file reads nothing";
  EXPECT_EQ(ts->write(out.cptr(), s), 1);
  EXPECT_EQ(ts->create(nullptr, &s), 1);

  file(dir.path(), mzFILE_READ, /*expectOpen=*/false);  // a folder
  uint8_t open = 7;
  mzFileH bad = file(dir / "x.txt", 0);
  EXPECT_EQ(fs->open(8, bad, &open), 0);
  EXPECT_EQ(open, 0) << "unknown mode";
  EXPECT_EQ(fs->open(mzFILE_READ, bad, nullptr), 1);

  mzFileH empty = nullptr;
  ASSERT_EQ(fs->createEmpty(&empty), 0);
  // Made without file(), so it is handed over for TearDown by hand.
  files.push_back(empty);
  EXPECT_EQ(fs->open(mzFILE_WRITE, empty, &open), 0);
  EXPECT_EQ(open, 0) << "an object naming no file";

  // A stream reads or writes, never the wrong way round.
  writeFile(dir / "r.txt", "abc");
  mzFileH readOnly = file(dir / "r.txt", mzFILE_READ);
  EXPECT_TRUE(flag(fs->exists, readOnly));
  EXPECT_TRUE(flag(fs->isOpen, readOnly));
  EXPECT_FALSE(flag(fs->atEnd, readOnly));
  EXPECT_EQ(fs->open(mzFILE_READ, readOnly, &open), 0);
  EXPECT_EQ(open, 0) << "already open";
  Str text("x");
  EXPECT_EQ(ts->write(text.cptr(), stream(readOnly)), 1);
  mzTextStreamH writer = stream(file(dir / "w.txt", mzFILE_WRITE));
  EXPECT_EQ(ts->readAll(-1, writer, out.ptr()), 1);
  EXPECT_EQ(ts->setEncoding(writer, 17), 1);

  mzFileH gone = nullptr;
  // A null handle is accepted, a null address for it is not.
  EXPECT_EQ(fs->destroy(&gone), 0);
  EXPECT_EQ(fs->destroy(nullptr), 1);
}

}  // namespace
