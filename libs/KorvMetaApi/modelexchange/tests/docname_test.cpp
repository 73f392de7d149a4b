// Document names: short name, limited name and the technical name with its fallbacks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/modelexchange/mdocname.h"

namespace {

using metatest::str;

class DocName : public metatest::MetaTest {
 protected:
  mDocumentC doc(const char* text) { return mDocumentC(parse(text), 0); }
};

bool allDigits(const std::string& s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return !s.empty();
}

TEST(Crc32, MatchesTheStandardCheckValue) {
  EXPECT_EQ(crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(crc32("", 0), 0u);
}

TEST_F(DocName, ShortNameIsReadAndCreatedWhenMissing) {
  mDocumentC d = doc("DOC { NAME { \"Flange\" } SHORTNAME { \"FL\" } }");
  int32_t found = 0;
  EXPECT_EQ(str(getShortName(d, &found)), "FL");
  EXPECT_EQ(found, 1);
  mDocumentC e = doc("DOC { NAME { \"Flange\" } }");
  EXPECT_EQ(str(getShortName(e, &found)), "");
  EXPECT_EQ(found, 0);
  EXPECT_TRUE(e.hasChild("SHORTNAME"));
}

TEST_F(DocName, NameLimitedKeepsAFittingNameElseGivesTheTechnicalName) {
  mDocumentC d = doc("DOC { NAME { \"A rather long document name\" } SHORTNAME { \"ShortName12\" } }");
  EXPECT_EQ(str(getNameLimited(d, -1)), "A rather long document name");
  EXPECT_EQ(str(getNameLimited(d, 27)), "A rather long document name");
  EXPECT_EQ(str(getNameLimited(d, 20)), "ShortName12");
  mDocumentC empty = doc("DOC { NAME { \"\" } SHORTNAME { \"Other\" } }");
  EXPECT_EQ(str(getNameLimited(empty, -1)), "Other");
}

TEST_F(DocName, MakeValidNameCases) {
  struct Case {
    const char* name;
    int32_t limit;
    const char* expected;  // nullptr: a generated "BRX_" name
  };
  const Case cases[] = {
      {"Flange12", 20, "Flange12"},
      {"Flange DN 50 PN 16 steel", 20, "FlangeDN50PN16steel"},  // 19 letters and digits kept
      {"Flange-DN50-PN16", 16, "FlangeDN50PN16"},                // too long as it stands
      {"Bolt M8 x 20", 20, "Bolt M8 x 20"},                      // short: kept with its blanks
      {"M 8 x 20 - - - - - -", 20, nullptr},                     // too long, 5 kept: too few
      {"a-b-c-d-e-f-g-h-i-j-k-l-m-n-o-p", 16, nullptr},           // 16 kept: not below the limit
  };
  for (const Case& c : cases) {
    const std::string got = str(makeValidName(nullptr, mzComStringC(c.name), c.limit));
    if (c.expected) {
      EXPECT_EQ(got, c.expected) << c.name;
    } else {
      ASSERT_EQ(got.size(), 14u) << c.name << " -> " << got;
      EXPECT_EQ(got.substr(0, 4), "BRX_") << c.name;
      EXPECT_TRUE(allDigits(got.substr(4))) << got;
    }
  }
}

TEST_F(DocName, CrcNameIsTheCrcOfTheOriginalName) {
  const std::string name = "M 8 x 20 - - - - - -";
  char expected[32];
  std::snprintf(expected, sizeof expected, "BRX_%010u", crc32(name.data(), uint32_t(name.size())));
  EXPECT_EQ(str(makeValidName(nullptr, mzComStringC(name.c_str()), 20)), expected);
  // Generated names never exceed the limit.
  EXPECT_EQ(str(makeValidName(nullptr, mzComStringC(name.c_str()), 8)), std::string(expected).substr(0, 8));
}

TEST_F(DocName, DigestOfTheNodeIsUsedWhenTheNameCannotBeMadeValid) {
  metaTreePtrT node = parse("DOC { NAME { \"Bolt\" } VAL { 3.5 } }");
  const std::string digest = str(computeNameDigest(node, 20));
  EXPECT_EQ(digest.size(), 20u);  // cut to the length
  EXPECT_EQ(digest.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos);
  EXPECT_EQ(str(makeValidName(node, mzComStringC("a - b - c - d - e - f"), 20)), digest);
  EXPECT_EQ(str(computeNameDigest(node, 6)).size(), 6u);
  // The same content gives the same digest, other content another one.
  EXPECT_EQ(str(computeNameDigest(parse("DOC { NAME { \"Bolt\" } VAL { 3.5 } }"), 20)), digest);
  EXPECT_NE(str(computeNameDigest(parse("DOC { NAME { \"Nut\" } VAL { 3.5 } }"), 20)), digest);
  EXPECT_EQ(str(computeNameDigest(nullptr, 20)), "");
}

TEST_F(DocName, TechnicalNameFallbacks) {
  mDocumentC withShort = doc("DOC { SHORTNAME { \"Bracket 1\" } VAL { 1 } }");
  // A negative limit means 16: the short name fits and is kept with its blank; a longer one
  // goes to the content digest.
  EXPECT_EQ(str(getTechnicalName(withShort, -5)), "Bracket 1");
  const std::string tech = str(getTechnicalName(withShort, 9));
  EXPECT_EQ(tech, str(computeNameDigest(withShort.getNode(), 9)));
  EXPECT_EQ(tech.size(), 9u);
  mDocumentC valid = doc("DOC { SHORTNAME { \"Bracket1\" } }");
  EXPECT_EQ(str(getTechnicalName(valid, -1)), "Bracket1");
  // Without a short name the digest of the document is the name.
  mDocumentC plain = doc("DOC { NAME { \"x\" } }");
  EXPECT_EQ(str(getTechnicalName(plain, 12)).size(), 12u);
}

TEST_F(DocName, UniqueNameCounterDiffersBetweenCalls) {
  const std::string a = makeUniqueName().toStdString();
  const std::string b = makeUniqueName().toStdString();
  EXPECT_NE(a, b);
  EXPECT_EQ(a.substr(0, 4), "BRX_");
  const size_t sep = a.find('_', 4);
  ASSERT_NE(sep, std::string::npos);
  const unsigned first = std::stoul(a.substr(4, sep - 4));
  const unsigned second = std::stoul(b.substr(4, b.find('_', 4) - 4));
  EXPECT_EQ(second, first + 1);
}

}  // namespace
