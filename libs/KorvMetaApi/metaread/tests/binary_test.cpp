// Binary data under a node: the 6-bit text code, the checks of SIZE and DATA, files and the digest.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "KorvMetaApi/metaread/metabinary.h"
#include "KorvMetaApi/metaread/metaleaf.h"
#include "metatest.h"

namespace {

using metatest::textOf;

// Gives each test its own temporary directory and a list of the paths handed out in it, so that
// teardown can remove both.
class BinaryData : public metatest::MetaTest {
 protected:
  void SetUp() override {
    MetaTest::SetUp();
    // mkdtemp writes the final name over the X characters, so the template has to be a writable
    // array and not a string literal.
    char dir[] = "/tmp/korv_binary_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
  }
  void TearDown() override {
    // Files go first because rmdir removes only an empty directory. A listed name that was never
    // created just makes remove fail, and that result is ignored.
    for (const std::string& f : m_files) std::remove(f.c_str());
    rmdir(m_dir.c_str());
    MetaTest::TearDown();
  }
  // Builds the name and records it for teardown; it creates nothing. A file made in the directory
  // without going through here would keep rmdir from removing it.
  std::string path(const char* name) {
    m_files.push_back(m_dir + "/" + name);
    return m_files.back();
  }
  static void writeFile(const std::string& p, const std::string& bytes) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before a test reads it.
    std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  }
  // A missing file reads as an empty string, so tests for absence use exists instead.
  static std::string readFile(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static bool exists(const std::string& p) { return access(p.c_str(), F_OK) == 0; }
  metaTreePtrT node() { return keep(metaTreeNewElementNode(mzComStringC("BIN"))); }

 private:
  std::string m_dir;
  std::vector<std::string> m_files;
};

TEST_F(BinaryData, KnownInputsGiveKnownText) {
  struct Case {
    std::string bytes;
    const char* text;
  };
  // Bits are taken from the high end, six at a time. "abc" gives 24, 22, 9, 35, written o, m, 9,
  // z. Four 0xff bytes give five groups of 63 (';') and two left-over bits, filled to 110000 = 48
  // ('M'). The zero bytes need the counted constructor, since a plain literal would end at the
  // first one.
  const Case cases[] = {
      {"abc", "om9z"},
      {std::string(4, '\0'), "000000"},
      {std::string(4, '\xff'), ";;;;;M"},
      {"\x04", "10"},  // 000001|00: the last group is filled with zero bits
  };
  for (const Case& c : cases) {
    metaTreePtrT n = node();
    metaObjBinDataC bin(n, 0);
    ASSERT_TRUE(bin.set(c.bytes.data(), uint32_t(c.bytes.size()), 0));
    EXPECT_EQ(textOf(n), std::string("BIN { CODE { 0 } SIZE { ") + std::to_string(c.bytes.size()) +
                             " } DATA { \"" + c.text + "\" } }");
    std::vector<char> back(c.bytes.size());
    // The buffer has exactly the stored size, so an exact fit must be accepted.
    EXPECT_EQ(bin.get(back.data(), int32_t(back.size())), int32_t(c.bytes.size()));
    EXPECT_EQ(std::string(back.begin(), back.end()), c.bytes);
  }
}

TEST_F(BinaryData, EveryByteSurvivesAtEveryLength) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(char(i));
  for (size_t n = 1; n <= 12; ++n) {
    // The offset is at most 84, so substr always finds n bytes. Lengths 1 to 12 cover the three
    // possible endings: 2, 4 or no bits left over after the last full group.
    const std::string bytes = all.substr(n * 7 % 200, n);
    const std::string text = metaObjBinDataC::encodeText(bytes.data(), uint32_t(n));
    // This is 8n / 6 rounded up: 2 characters for 1 byte, 3 for 2, 4 for 3.
    EXPECT_EQ(text.size(), (8 * n + 5) / 6);
    std::string back;
    ASSERT_TRUE(metaObjBinDataC::decodeText(text, back)) << n;
    EXPECT_EQ(back, bytes);
  }
  metaTreePtrT n = node();
  metaObjBinDataC bin(n, 0);
  ASSERT_TRUE(bin.set(all.data(), 256, 7));
  std::string back;
  EXPECT_EQ(bin.getStdString(back), 256);
  EXPECT_EQ(back, all);
  EXPECT_EQ(metaObjIntC(metaTreeGetFirstChild(n), 0).get(), 7);  // CODE
}

TEST_F(BinaryData, RegroupBitsCountsAndCapacity) {
  const uint8_t in[3] = {0x61, 0x62, 0x63};
  uint8_t out[4] = {};
  int32_t count = -1;
  // 24 bits need four 6-bit groups but only three fit; the refused call must also leave count
  // alone, hence its start value of -1.
  EXPECT_FALSE(metaObjBinDataC::regroupBits(in, 3, 8, out, 3, 6, count));  // 4 needed
  EXPECT_EQ(count, -1);
  ASSERT_TRUE(metaObjBinDataC::regroupBits(in, 3, 8, out, 4, 6, count));
  EXPECT_EQ(count, 4);
  EXPECT_EQ(out[0], 24);  // 011000
  EXPECT_EQ(out[3], 35);  // 100011
  uint8_t bytes[3] = {};
  ASSERT_TRUE(metaObjBinDataC::regroupBits(out, 4, 6, bytes, 3, 8, count));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 3), "abc");
  // 5 six-bit symbols: 30 bits, 3 bytes, the 6 left-over bits dropped.
  ASSERT_TRUE(metaObjBinDataC::regroupBits(out, 3, 6, bytes, 3, 8, count));
  // Three symbols carry 18 bits, which make two whole bytes. The remaining two bits of the 9
  // (001001) are 01, so dropping non-zero bits still counts as success.
  EXPECT_EQ(count, 2);
}

TEST_F(BinaryData, SizeZeroHasNoData) {
  metaTreePtrT n = node();
  metaObjBinDataC bin(n, 0);
  ASSERT_TRUE(bin.set(nullptr, 0, 0));
  EXPECT_EQ(textOf(n), "BIN { CODE { 0 } SIZE { 0 } }");
  char buffer[4];
  // With SIZE 0, get reports -1 while getStdString empties its target and returns 0, the same
  // result it gives for unreadable data.
  EXPECT_EQ(bin.get(buffer, 4), -1);
  std::string s = "old";
  EXPECT_EQ(bin.getStdString(s), 0);
  EXPECT_EQ(s, "");
}

TEST_F(BinaryData, SmallBufferAndRefusedSets) {
  metaTreePtrT n = node();
  metaObjBinDataC bin(n, 0);
  ASSERT_TRUE(bin.set("abcd", 4, 0));
  char buffer[8] = {};
  EXPECT_EQ(bin.get(buffer, 3), -1);
  EXPECT_EQ(bin.get(nullptr, 8), -1);
  // Oversized and byte-less sets leave the node as it was.
  const std::string before = textOf(n);
  // Only one character stands behind the pointer, so the size has to be refused before the bytes
  // are read.
  EXPECT_FALSE(bin.set("x", uint32_t(metaObjBinDataC::kMaxBytes) + 1, 0));
  EXPECT_FALSE(bin.set(nullptr, 4, 0));
  EXPECT_EQ(textOf(n), before);
  EXPECT_FALSE(metaObjBinDataC().set("x", 1, 0));
}

// Stored SIZE and DATA are document input: anything that does not hold exactly SIZE bytes in the
// code is unreadable, and nothing is decoded, returned or written from it.
TEST_F(BinaryData, InconsistentStoredDataIsRefused) {
  // The length cases follow from the rounding: SIZE 4 needs 6 characters, SIZE 3 needs 4 and SIZE
  // 2 needs 3. The last three trees have a number as DATA, no SIZE, and a quoted SIZE.
  const char* trees[] = {
      "BIN { CODE { 0 } SIZE { -3 } DATA { \"om9z\" } }",
      "BIN { CODE { 0 } SIZE { 268435456 } DATA { \"om9z\" } }",
      "BIN { CODE { 0 } SIZE { 268435455 } DATA { \"om9z\" } }",  // the largest size, refused by its text
      "BIN { CODE { 0 } SIZE { 4 } DATA { \"om9z\" } }",      // text too short for SIZE
      "BIN { CODE { 0 } SIZE { 2 } DATA { \"om9z\" } }",      // text too long for SIZE
      "BIN { CODE { 0 } SIZE { 3 } DATA { \"om9\" } }",
      "BIN { CODE { 0 } SIZE { 3 } DATA { \"om.z\" } }",      // an alphabet character beyond the code's 64
      "BIN { CODE { 0 } SIZE { 3 } DATA { \"om@z\" } }",      // not in the alphabet
      "BIN { CODE { 0 } SIZE { 3 } DATA { \"om\\u{e9}z\" } }",
      "BIN { CODE { 0 } SIZE { 3 } DATA { 12 } }",
      "BIN { CODE { 0 } DATA { \"om9z\" } }",
      "BIN { CODE { 0 } SIZE { \"3\" } DATA { \"om9z\" } }",
  };
  int i = 0;
  for (const char* text : trees) {
    metaObjBinDataC bin(parse(text), 0);
    char buffer[16] = {};
    EXPECT_EQ(bin.get(buffer, 16), -1) << text;
    // Starting from "old" shows that a refused read clears the target instead of leaving earlier
    // content in it.
    std::string s = "old";
    EXPECT_EQ(bin.getStdString(s), 0) << text;
    EXPECT_EQ(s, "") << text;
    mzComStringC engineText("old");
    EXPECT_EQ(bin.getString(engineText), 0) << text;
    EXPECT_TRUE(engineText.isEmpty()) << text;
    // A separate name per tree keeps a file written for one case from affecting the check of the
    // next.
    const std::string file = path(("bad" + std::to_string(i++)).c_str());
    EXPECT_FALSE(bin.saveToFile(mzComStringC(file.c_str()))) << text;
    EXPECT_FALSE(exists(file)) << text;
  }
  // The same shape with consistent content reads.
  metaObjBinDataC good(parse("BIN { CODE { 0 } SIZE { 3 } DATA { \"om9z\" } }"), 0);
  std::string s;
  EXPECT_EQ(good.getStdString(s), 3);
  EXPECT_EQ(s, "abc");
}

TEST_F(BinaryData, FileLoadedAndSavedBackIsTheSameBytes) {
  std::string bytes;
  // 131 is odd, so any 256 consecutive bytes hold each value once; the sequence starts 7, 138, 13.
  for (int i = 0; i < 5000; ++i) bytes.push_back(char((i * 131 + 7) % 256));
  const std::string in = path("in.bin");
  const std::string out = path("out.bin");
  writeFile(in, bytes);

  metaTreePtrT n = node();
  metaObjBinDataC bin(n, 0);
  ASSERT_TRUE(bin.loadFromFile(mzComStringC(in.c_str())));
  EXPECT_EQ(bin.getSize(), 5000);

  // Through the text form of the tree as well.
  const metaObjectC reloaded = metaObjectC::fromString(metaObjectC(n, 0).toString(), 1);
  metaObjBinDataC copy(reloaded.getNode(), 0);
  ASSERT_TRUE(copy.saveToFile(mzComStringC(out.c_str())));
  EXPECT_EQ(readFile(out), bytes);
}

TEST_F(BinaryData, EmptyAndMissingFiles) {
  const std::string empty = path("empty.bin");
  const std::string out = path("never.bin");
  writeFile(empty, "");
  metaTreePtrT n = node();
  metaObjBinDataC bin(n, 0);
  // Content is stored first so that the failed load has something it could damage.
  ASSERT_TRUE(bin.set("abc", 3, 0));
  EXPECT_FALSE(bin.loadFromFile(mzComStringC(path("missing.bin").c_str())));
  EXPECT_EQ(bin.getSize(), 3);  // unchanged

  // An empty file is a successful load that replaces "abc" and leaves no DATA, whereas saving that
  // state fails and creates no file.
  EXPECT_TRUE(bin.loadFromFile(mzComStringC(empty.c_str())));
  EXPECT_EQ(textOf(n), "BIN { CODE { 0 } SIZE { 0 } }");
  EXPECT_FALSE(bin.saveToFile(mzComStringC(out.c_str())));
  EXPECT_FALSE(exists(out));

  // Data is put back so that the save can fail only because of its path, which runs through a
  // regular file as if it were a directory.
  ASSERT_TRUE(bin.set("abc", 3, 0));
  EXPECT_FALSE(bin.saveToFile(mzComStringC((empty + "/not-a-dir/x").c_str())));
}

TEST_F(BinaryData, Md5OfTheStoredTextThroughTheHelperComponent) {
  metaTreePtrT n = node();
  metaObjBinDataC bin(n, 0);
  ASSERT_TRUE(bin.set("abc", 3, 0));  // DATA "om9z"
  mzComStringC digest("old");
  bin.md5(digest);
  // The digest covers the four encoded characters, not the three original bytes, so changing the
  // 6-bit alphabet would change it too.
  EXPECT_EQ(metatest::str(digest), "f74b45904d92a138ecc21d42387afd89");  // MD5 of "om9z"
}

}  // namespace
