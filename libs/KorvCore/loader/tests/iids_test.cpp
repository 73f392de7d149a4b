/*
 * Exercises the mzIIDS record, which holds either a name (length 0, text in data) or raw bytes
 * (length is their count). Records built by the two helpers go through equality, ordering, the
 * text form and its parser, and the generator of unique identifiers. Equality and ordering follow
 * different rules: equality looks at the first operand to decide whether case counts, while the
 * ordering ignores case in the names tried here. The other tests pin the limits of the fixed-size
 * data field: what is cut, what is rejected and what is filled with zero.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "KorvCore/loader/mziids.h"

namespace {

mzIIDS name(const char* text) {
  mzIIDS id;
  mzComNameRecord(id, text);
  return id;
}

mzIIDS bytes(std::initializer_list<unsigned char> data) {
  std::vector<unsigned char> v(data);
  mzIIDS id;
  mzIIDSFromBytes(id, v.data(), v.size());
  return id;
}

}  // namespace

TEST(MzIIDS, ConstantRecordsHoldTheirNames) {
  // 32 bytes of data leave four for the length.
  EXPECT_EQ(sizeof(mzIIDS), 36u);
  EXPECT_EQ(IID_mzIUnknown().length, 0u);
  EXPECT_STREQ(IID_mzIUnknown().data, "mzIUnknown");
  EXPECT_STREQ(IID_mzISystemMarshallerV5().data, "mzISystemMarshallerV5");
  EXPECT_STREQ(IID_mzScriptSymbolRefI().data, "mzScriptSymbolRefI");
  EXPECT_STREQ(IID_MZIIDEMTPY().data, "MZIIDEMTPY");
  EXPECT_EQ(&IID_mzIDispatch(), &IID_mzIDispatch());  // one record per interface
}

// Operand order matters here: "MZIUNKNOWN" first matches mzIUnknown, but with the two swapped the
// exact rule for mzI names applies and the result is false.
TEST(MzIIDS, EqualityRules) {
  struct Case {
    mzIIDS a, b;
    bool equal;
    const char* what;
  };
  const Case cases[] = {
      {name("mzIUnknown"), IID_mzIUnknown(), true, "same interface name"},
      {name("mzIUnKnown"), IID_mzIUnknown(), false, "mzI names compare exactly"},
      {name("MZIUNKNOWN"), IID_mzIUnknown(), true, "other names ignore case"},
      {IID_mzIUnknown(), name("MZIUNKNOWN"), false, "the first operand decides the rule"},
      {name("Scripting.Dictionary"), name("scripting.dictionary"), true, "class names ignore case"},
      {name("scripting.dictionar"), name("scripting.dictionary"), false, "prefix is not equal"},
      {name("mzI"), name("mzI"), true, "bare prefix"},
      {name("abc"), bytes({'a', 'b', 'c'}), false, "lengths differ"},
      {bytes({1, 2, 3}), bytes({1, 2, 3}), true, "equal raw bytes"},
      {bytes({1, 2, 3}), bytes({1, 2, 4}), false, "different raw bytes"},
      {bytes({1, 2}), bytes({1, 2, 0}), false, "raw lengths differ"},
  };
  for (const Case& c : cases) EXPECT_EQ(mzIIDSEqual(c.a, c.b), c.equal) << c.what;
  const mzIIDS& self = IID_mzIDispatch();
  EXPECT_TRUE(mzIIDSEqual(self, self));
}

TEST(MzIIDS, EqualNameIgnoresCaseAndNeedsANameRecord) {
  EXPECT_TRUE(mzIIDSEqualName(IID_mzIUnknown(), "MZIUNKNOWN"));
  EXPECT_FALSE(mzIIDSEqualName(IID_mzIUnknown(), "mzIUnknow"));
  EXPECT_FALSE(mzIIDSEqualName(IID_mzIUnknown(), "mzIUnknownX"));
  EXPECT_FALSE(mzIIDSEqualName(IID_mzIUnknown(), nullptr));
  // The bytes spell "ab", but their length of 2 makes this a raw record, which has no name to
  // match.
  EXPECT_FALSE(mzIIDSEqualName(bytes({'a', 'b'}), "ab"));
}

TEST(MzIIDS, OrderingIsStrictAndConsistentWithCompare) {
  EXPECT_FALSE(mzIIDSLess(IID_mzIUnknown(), IID_mzIUnknown()));
  EXPECT_TRUE(mzIIDSLess(name("zzz"), bytes({0})));        // length 0 before length 1
  // As signed chars 0x80 would be -128 and sort before 0x7f, which is 127.
  EXPECT_TRUE(mzIIDSLess(bytes({0x7f}), bytes({0x80})));   // bytes compare unsigned
  EXPECT_TRUE(mzIIDSLess(bytes({0xff}), bytes({0, 0})));   // shorter length first
  EXPECT_TRUE(mzIIDSLess(name("Apple"), name("banana")));  // names ignore case
  EXPECT_TRUE(mzIIDSLess(name("ab"), name("abc")));
  EXPECT_EQ(mzIIDSCompare(name("ABC"), name("abc")), 0);
  EXPECT_EQ(mzIIDSCompare(name("b"), name("a")), 1);
  EXPECT_EQ(mzIIDSCompare(bytes({1}), bytes({2})), -1);

  // The map finds an entry under another spelling because neither name is less than the other.
  std::map<mzIIDS, int, mzIIDSLessF> classes;
  classes[name("scripting.dictionary")] = 1;
  classes[bytes({1, 2})] = 2;
  EXPECT_EQ(classes.count(name("Scripting.Dictionary")), 1u);
  EXPECT_EQ(classes.count(bytes({1, 2})), 1u);
  EXPECT_EQ(classes.count(bytes({1, 3})), 0u);
}

TEST(MzIIDS, NameRecordAndBytesAreBounded) {
  const std::string forty(40, 'x');
  const mzIIDS longName = name(forty.c_str());
  EXPECT_EQ(std::strlen(longName.data), 31u);
  EXPECT_EQ(name(nullptr).data[0], 0);
  EXPECT_EQ(name(nullptr).length, 0u);

  unsigned char many[40];
  // Values start at 1, so no source byte is zero and the last byte kept, at index 31, must be 32.
  for (int i = 0; i < 40; ++i) many[i] = static_cast<unsigned char>(i + 1);
  mzIIDS id;
  mzIIDSFromBytes(id, many, sizeof many);
  EXPECT_EQ(id.length, 32u);
  EXPECT_EQ(static_cast<unsigned char>(id.data[31]), 32);
  // The record is reused on purpose: data[3] still holds 4 from the first fill, so a zero there
  // shows that the tail is cleared.
  mzIIDSFromBytes(id, many, 3);
  EXPECT_EQ(id.length, 3u);
  EXPECT_EQ(id.data[3], 0);  // the rest is zero
}

TEST(MzIIDS, TextFormRoundTrip) {
  struct Case {
    mzIIDS id;
    const char* text;
  };
  // The text is the length as four hex digits, a colon, then the name itself for length 0 or two
  // hex digits per byte.
  const Case cases[] = {
      {name("abc"), "0000:abc"},
      {bytes({0x0a, 0xff}), "0002:0aff"},
      {name(""), "0000:"},
      {bytes({0, 0x10, 0x7f, 0x80}), "0004:00107f80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mzIIDSToText(c.id), c.text);
    mzIIDS back;
    ASSERT_TRUE(mzIIDSFromText(back, c.text)) << c.text;
    EXPECT_EQ(back.length, c.id.length);
    // Comparing the whole field also catches differences in the bytes behind the content.
    EXPECT_EQ(std::memcmp(back.data, c.id.data, sizeof back.data), 0) << c.text;
  }
  mzIIDS wide;
  ASSERT_TRUE(mzIIDSFromText(wide, u"0002:0AFF"));  // hex digits in either case
  EXPECT_TRUE(mzIIDSEqual(wide, bytes({0x0a, 0xff})));
  ASSERT_TRUE(mzIIDSFromText(wide, u"0000:mzIDispatch"));
  EXPECT_TRUE(mzIIDSEqual(wide, IID_mzIDispatch()));
}

TEST(MzIIDS, ParsingRejectsMalformedText) {
  // 0x21 is 33 and 66 digits match it, so the text is consistent and only the size limit can
  // reject it.
  const std::string tooLong = "0021:" + std::string(66, '0');  // 33 bytes cannot be stored
  // In order: empty, no colon, five length digits, one byte where two are announced, a bad digit
  // in the data, a bad digit in the length, a wrong separator.
  const char* bad[] = {"", "0000", "00021:ab", "0002:0a", "0002:0g00", "00x2:0a0b", "0002-0a0b", tooLong.c_str()};
  for (const char* text : bad) {
    mzIIDS id;
    EXPECT_FALSE(mzIIDSFromText(id, text)) << text;
  }
  mzIIDS id;
  // The cast picks the char overload; a bare nullptr would fit the char16_t one equally well.
  EXPECT_FALSE(mzIIDSFromText(id, static_cast<const char*>(nullptr)));
  EXPECT_FALSE(mzIIDSFromText(id, u"0000:caf\u00e9"));
}

TEST(MzIIDS, ParsedLongNameIsCutAndTerminated) {
  const std::string longName(40, 'n');
  mzIIDS id;
  // Non-zero filler makes a missing terminator visible.
  std::memset(&id, 0x55, sizeof id);
  ASSERT_TRUE(mzIIDSFromText(id, ("0000:" + longName).c_str()));
  EXPECT_EQ(id.data[31], 0);  // always terminated inside the record
  EXPECT_EQ(std::strlen(id.data), 31u);
  EXPECT_TRUE(mzIIDSEqual(id, name(longName.c_str())));
}

TEST(MzComUniqueId, FormatsDistinctRawIdentifiers) {
  mzIIDS before = name("untouched");
  mzIIDS id = before;
  // A prefix that is too long gives 1 and must leave the record as it was.
  EXPECT_EQ(mzComUniqueId("abcdefg", id), 1);
  EXPECT_EQ(std::memcmp(&id, &before, sizeof id), 0);

  ASSERT_EQ(mzComUniqueId("ab", id), 0);
  const std::string text(id.data, id.length);
  // 3 + 1 + 8 + 1 + 8 + 1 + 4 = 26, which puts the colons at 3, 12 and 21.
  EXPECT_EQ(id.length, 26u);  // "%3s:%8x:%8x:%4x"
  EXPECT_EQ(text.substr(0, 4), " ab:");
  EXPECT_EQ(text[12], ':');
  EXPECT_EQ(text[21], ':');

  // The vector has its full size before the threads start, and each thread writes only its own 16
  // slots (thread 2 fills 32 to 47), so no lock is needed.
  std::vector<mzIIDS> ids(64);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 16; ++i) mzComUniqueId("tst", ids[t * 16 + i]);
    });
  for (auto& t : threads) t.join();
  std::set<mzIIDS, mzIIDSLessF> distinct(ids.begin(), ids.end());
  EXPECT_EQ(distinct.size(), ids.size());
}
