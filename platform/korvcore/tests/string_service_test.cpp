// The string service as callers see it: through the table of the exported "getStringService",
// with KorvCore.so loaded from the build's install tree.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "korvcore/string_service.h"
#include "korvcore/string_units.h"

namespace {

// Loads the library on the first call and returns the same table afterwards. The library is not
// closed, so the table stays valid; null means that the library or the export is missing.
const mzStringServiceS* loadService() {
  static const mzStringServiceS* service = [] {
    const std::string path = std::string(KORV_TEST_ENGINE_DIR) + "/KorvCore.so";
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // The cast gives both return statements of the lambda the same type, which its deduced return
    // type requires.
    if (!module) return static_cast<const mzStringServiceS*>(nullptr);
    auto entry = reinterpret_cast<mzGetStringServiceFn>(dlsym(module, "getStringService"));
    const mzStringServiceS* table = nullptr;
    if (entry) entry(&table);
    return table;
  }();
  return service;
}

// One owned handle of the service.
class OwnedStr {
 public:
  // Takes over a handle that is already owned and releases it in the destructor.
  explicit OwnedStr(mzStringHandle h = nullptr) : h_(h) {}
  OwnedStr(std::u16string_view text) { loadService()->createFromUnits(text.data(), static_cast<int32_t>(text.size()), &h_); }
  // Two objects with the same handle would both release it.
  OwnedStr(const OwnedStr&) = delete;
  ~OwnedStr() { loadService()->release(&h_); }
  mzStringHandle get() const { return h_; }
  // The cell a creating call writes its new handle to. The tests pass it from strings that do not
  // hold a handle yet.
  mzStringHandle* out() { return &h_; }

 private:
  mzStringHandle h_ = nullptr;
};

// The receiver is the string passed as the sink's first field. The count decides how much is
// appended, so embedded NUL units survive, and 0 tells the service to go on.
int32_t appendUnits(void* receiver, const char16_t* data, int32_t count) {
  static_cast<std::u16string*>(receiver)->append(data, static_cast<size_t>(count));
  return 0;
}
int32_t appendBytes(void* receiver, const char* data, int32_t count) {
  static_cast<std::string*>(receiver)->append(data, static_cast<size_t>(count));
  return 0;
}

// Reads a handle back as UTF-16. Position 14 selects toWideString and any other number toBstrText,
// which the tests ask for as 18.
std::u16string wide(mzStringHandle h, int position = 14) {
  std::u16string out;
  const mzWCharSinkS sink{&out, appendUnits};
  const auto* s = loadService();
  EXPECT_EQ((position == 14 ? s->toWideString : s->toBstrText)(h, &sink), MZ_STRING_OK);
  return out;
}

std::string bytes(mzStringHandle h, int position = 17) {
  std::string out;
  const mzByteSinkS sink{&out, appendBytes};
  const auto* s = loadService();
  // The numbers choose between the three byte conversions: 13 and 16 name the first two, and
  // anything else, including the default 17, gives toStdString.
  auto op = position == 13 ? s->toByteString : position == 16 ? s->toEncodedString : s->toStdString;
  EXPECT_EQ(op(h, &sink), MZ_STRING_OK);
  return out;
}

class StringService : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can call through svc
  // without checking it.
  void SetUp() override { ASSERT_NE(svc, nullptr) << "KorvCore.so or its getStringService export missing"; }
  const mzStringServiceS* svc = loadService();
};

TEST_F(StringService, LifetimeCopyAssignAndRelease) {
  OwnedStr empty;
  ASSERT_EQ(svc->createEmpty(empty.out()), MZ_STRING_OK);
  ASSERT_NE(empty.get(), nullptr);
  int32_t n = -1;
  svc->length(empty.get(), &n);
  EXPECT_EQ(n, 0);

  OwnedStr source(u"abc");
  OwnedStr copy;
  ASSERT_EQ(svc->createCopy(source.get(), copy.out()), MZ_STRING_OK);
  ASSERT_NE(copy.get(), source.get());
  // The source is changed after copying; a copy that shared the text would now read "xbc" too.
  svc->setCharAt(source.get(), 0, u'x');
  EXPECT_EQ(wide(copy.get()), u"abc") << "a copy is a separate object";

  EXPECT_EQ(svc->assign(empty.get(), source.get()), MZ_STRING_OK);
  EXPECT_EQ(wide(empty.get()), u"xbc");
  // Assigning a string to itself must keep the text, which an implementation that clears the
  // target first would lose.
  EXPECT_EQ(svc->assign(source.get(), source.get()), MZ_STRING_OK);
  EXPECT_EQ(wide(source.get()), u"xbc");

  mzStringHandle h = nullptr;
  svc->createEmpty(&h);
  // Release also sets the caller's handle to null, which makes a second release harmless. Only a
  // null address of the handle counts as a failure.
  EXPECT_EQ(svc->release(&h), MZ_STRING_OK);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(svc->release(&h), MZ_STRING_OK) << "releasing a null handle does nothing";
  EXPECT_EQ(svc->release(nullptr), MZ_STRING_FAILED);
}

// Reading operations treat a null handle as an empty text, while editing operations fail because
// there is no object to change.
TEST_F(StringService, NullHandleReadsAsEmptyAndCannotBeEdited) {
  int32_t n = -1;
  EXPECT_EQ(svc->length(nullptr, &n), MZ_STRING_OK);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(wide(nullptr), u"");
  EXPECT_EQ(bytes(nullptr), "");
  OwnedStr empty(u"");
  svc->compare(nullptr, empty.get(), 1, &n);
  EXPECT_EQ(n, 0);
  OwnedStr copy;
  EXPECT_EQ(svc->createCopy(nullptr, copy.out()), MZ_STRING_OK);
  EXPECT_EQ(wide(copy.get()), u"");

  OwnedStr other(u"x");
  EXPECT_EQ(svc->append(nullptr, other.get()), MZ_STRING_FAILED);
  EXPECT_EQ(svc->assign(nullptr, other.get()), MZ_STRING_FAILED);
  EXPECT_EQ(svc->clear(nullptr), MZ_STRING_FAILED);
  EXPECT_EQ(svc->setCharAt(nullptr, 0, u'a'), MZ_STRING_FAILED);
  EXPECT_EQ(svc->replaceRegExp(nullptr, other.get(), other.get()), MZ_STRING_FAILED);
  EXPECT_EQ(svc->createEmpty(nullptr), MZ_STRING_FAILED) << "a null out cell fails instead of crashing";
}

TEST_F(StringService, CreationFromTexts) {
  OwnedStr a, b, c, d, e, f, g;
  svc->createFromChars("caf\xC3\xA9", -1, a.out());
  EXPECT_EQ(wide(a.get()), u"caf\u00E9");
  // With a length of 3 the NUL is an ordinary character; -1, as used above, ends the text at the
  // terminator.
  svc->createFromChars("a\0b", 3, b.out());
  EXPECT_EQ(wide(b.get()), std::u16string(u"a\0b", 3));
  // FF can never occur in UTF-8 and gives one replacement character. E2 82 is the start of a
  // three-byte sequence that is cut off, and both bytes together give one more.
  svc->createFromChars("x\xFFy\xE2\x82", -1, c.out());
  EXPECT_EQ(wide(c.get()), u"x\uFFFDy\uFFFD") << "invalid and truncated UTF-8 become U+FFFD";
  svc->createFromLatin1("caf\xE9", -1, d.out());
  EXPECT_EQ(wide(d.get()), u"caf\u00E9");
  svc->createFromWide(nullptr, -1, e.out());
  EXPECT_EQ(wide(e.get()), u"");
  svc->createFromWide(u"wide", 2, f.out());
  EXPECT_EQ(wide(f.get()), u"wi");
  const char16_t units[] = {u'a', 0, u'b'};
  svc->createFromUnits(units, 3, g.out());
  int32_t n = 0;
  svc->length(g.get(), &n);
  EXPECT_EQ(n, 3);
  OwnedStr overlong;
  // C0 AF is an overlong form of "/". It must not be decoded to that character, and the two bytes
  // give a single replacement.
  svc->createFromChars("\xC0\xAF", -1, overlong.out());
  EXPECT_EQ(wide(overlong.get()), u"\uFFFD");
}

TEST_F(StringService, ConversionsDeliverUtf8AndUtf16) {
  // U+1F600 takes two UTF-16 units but four UTF-8 bytes, so a conversion that handled units one at
  // a time would fail here.
  OwnedStr s(u"\u00C4 \U0001F600 ");
  const std::string utf8 = "\xC3\x84 \xF0\x9F\x98\x80 ";
  for (int position : {13, 16, 17}) EXPECT_EQ(bytes(s.get(), position), utf8) << "position " << position;
  OwnedStr withNul(std::u16string(u"a\0b", 3));
  EXPECT_EQ(wide(withNul.get(), 14), std::u16string(u"a\0b", 3));
  EXPECT_EQ(wide(withNul.get(), 18), std::u16string(u"a\0b", 3));
  EXPECT_EQ(bytes(withNul.get()), std::string("a\0b", 3));

  const char16_t lone[] = {u'a', 0xD800, u'b'};
  OwnedStr broken;
  svc->createFromUnits(lone, 3, broken.out());
  // The literal is split because a hex escape takes in every hex digit that follows: in one piece,
  // the final b would become part of \xBD.
  EXPECT_EQ(bytes(broken.get()), "a\xEF\xBF\xBD" "b") << "a lone surrogate becomes U+FFFD";

  // A receiver that refuses stops the conversion; a missing one fails cleanly.
  const mzByteSinkS refusing{nullptr, [](void*, const char*, int32_t) { return 1; }};
  EXPECT_EQ(svc->toStdString(s.get(), &refusing), MZ_STRING_FAILED);
  EXPECT_EQ(svc->toStdString(s.get(), nullptr), MZ_STRING_FAILED);
  // A sink without a function must be refused, just like a missing sink, and not called.
  const mzWCharSinkS noFunction{nullptr, nullptr};
  EXPECT_EQ(svc->toWideString(s.get(), &noFunction), MZ_STRING_FAILED);
}

TEST_F(StringService, PartsOfText) {
  struct Case {
    int op;  // 21 mid, 22 left, 23 right
    // For mid, a is the start and b the count, where -1 means up to the end. A negative start is
    // moved to 0 with the count kept, so (-3, 2) gives "ab". For left and right, a negative or too
    // large count gives the whole text.
    int32_t a, b;
    const char16_t* expected;
  } cases[] = {
      {21, 1, 2, u"bc"}, {21, 2, -1, u"cdef"}, {21, 4, 10, u"ef"}, {21, 9, 1, u""}, {21, -3, 2, u"ab"},
      {22, 2, 0, u"ab"}, {22, 0, 0, u""},      {22, 99, 0, u"abcdef"}, {22, -1, 0, u"abcdef"},
      {23, 2, 0, u"ef"}, {23, 6, 0, u"abcdef"}, {23, -1, 0, u"abcdef"},
  };
  OwnedStr s(u"abcdef");
  for (const Case& c : cases) {
    OwnedStr r;
    if (c.op == 21) svc->mid(s.get(), c.a, c.b, r.out());
    if (c.op == 22) svc->left(s.get(), c.a, r.out());
    if (c.op == 23) svc->right(s.get(), c.a, r.out());
    EXPECT_EQ(wide(r.get()), c.expected) << "op " << c.op << " (" << c.a << ", " << c.b << ")";
  }
  // U+00A0, the no-break space, is trimmed like the others, while the blank between a and b stays.
  OwnedStr t(u" \t a b \r\n\u00A0");
  OwnedStr r;
  svc->trimmed(t.get(), r.out());
  EXPECT_EQ(wide(r.get()), u"a b");
}

TEST_F(StringService, SearchForwardAndBackward) {
  // indexOf (needle, from) and lastIndexOf (needle, lastFrom) on the same text.
  struct Case {
    const char16_t* text;
    const char16_t* needle;
    // Negative positions count from the end: in "abcabc", -3 starts the forward search at 3 and -4
    // the backward one at 2, which finds "abc" at 0. lastFrom limits where a match may begin, not
    // where it ends. An empty needle matches at the given position.
    int32_t caseSensitive, from, first, lastFrom, last;
  } cases[] = {
      {u"abcabc", u"bc", 1, 0, 1, -1, 4},     {u"abcabc", u"bc", 1, 2, 4, 3, 1},
      {u"abcabc", u"abc", 1, -3, 3, -4, 0},   {u"abcabc", u"BC", 1, 0, -1, -1, -1},
      {u"abcABC", u"BC", 0, 0, 1, -1, 4},     {u"abc", u"x", 1, 0, -1, -1, -1},
      {u"abc", u"", 1, 1, 1, 1, 1},           {u"abc", u"abcd", 1, 0, -1, -1, -1},
      {u"abc", u"a", 1, 7, -1, 7, 0},         {u"\u00C4\u00E4", u"\u00E4", 0, 0, 0, -1, 1},
      {u"", u"a", 1, 0, -1, -1, -1},          {u"aaa", u"aa", 1, 1, 1, -1, 1},
  };
  for (const Case& c : cases) {
    OwnedStr text{std::u16string_view(c.text)}, needle{std::u16string_view(c.needle)};
    // 99 is no valid answer for these texts, so a call that wrote nothing would be noticed.
    int32_t first = 99, last = 99;
    svc->indexOf(text.get(), needle.get(), c.from, c.caseSensitive, &first);
    svc->lastIndexOf(text.get(), needle.get(), c.lastFrom, c.caseSensitive, &last);
    EXPECT_EQ(first, c.first) << "indexOf in " << bytes(text.get()) << " of " << bytes(needle.get()) << " from " << c.from;
    EXPECT_EQ(last, c.last) << "lastIndexOf in " << bytes(text.get()) << " of " << bytes(needle.get()) << " from "
                            << c.lastFrom;
  }
}

TEST_F(StringService, CompareWithAndWithoutCase) {
  struct Case {
    const char16_t *a, *b;
    // The result is exactly -1, 0 or 1. Ignoring case also covers umlauts and Cyrillic, and U+FFFF
    // sorts after "a" because units compare as unsigned values.
    int32_t caseSensitive, expected;
  } cases[] = {
      {u"ABC", u"abc", 0, 0},  {u"ABC", u"abc", 1, -1}, {u"abc", u"abd", 1, -1}, {u"abd", u"abc", 0, 1},
      {u"ab", u"abc", 1, -1},  {u"", u"", 1, 0},        {u"\u00C4RGER", u"\u00E4rger", 0, 0},
      {u"\u0416", u"\u0436", 0, 0}, {u"\uFFFF", u"a", 1, 1},
  };
  for (const Case& c : cases) {
    OwnedStr a{std::u16string_view(c.a)}, b{std::u16string_view(c.b)};
    int32_t r = 99;
    svc->compare(a.get(), b.get(), c.caseSensitive, &r);
    EXPECT_EQ(r, c.expected) << bytes(a.get()) << " vs " << bytes(b.get()) << " case " << c.caseSensitive;
  }
}

TEST_F(StringService, PlaceMarkers) {
  OwnedStr pattern(u"n=%1"), swapped(u"%2-%1"), repeated(u"%1+%1=%3"), none(u"no marker"), ten(u"%10 %2");
  OwnedStr r1, r2, r3, r4, r5, r6, r7, r8, r9;
  // The numbers after the value are width and base, followed by the fill character: 7 at width 3
  // with "0" becomes 007.
  svc->argInt(pattern.get(), 7, 3, 10, u'0', r1.out());
  EXPECT_EQ(wide(r1.get()), u"n=007");
  svc->argInt(swapped.get(), 1, 0, 10, u' ', r2.out());
  EXPECT_EQ(wide(r2.get()), u"%2-1") << "the lowest marker is filled first";
  // Only %2 is left in r2, so it is now the lowest marker and receives the value: 0xFF in base 16
  // is ff.
  svc->argUInt(r2.get(), 0xFFu, 0, 16, u' ', r3.out());
  EXPECT_EQ(wide(r3.get()), u"ff-1");
  // Width -3 pads "x" behind to "x..". Both %1 are filled by the one call, and %3 is left for a
  // later one.
  svc->argString(repeated.get(), OwnedStr(u"x").get(), -3, u'.', r4.out());
  EXPECT_EQ(wide(r4.get()), u"x..+x..=%3") << "every occurrence, padded behind for a negative width";
  svc->argInt(none.get(), 5, 0, 10, u' ', r5.out());
  EXPECT_EQ(wide(r5.get()), u"no marker");
  svc->argInt(pattern.get(), -5, 4, 10, u'0', r6.out());
  EXPECT_EQ(wide(r6.get()), u"n=-005") << "the sign stays in front of zero padding";
  // The smallest 64-bit value has no positive counterpart in its own type, so simply negating it
  // to print the digits would overflow.
  svc->argInt64(pattern.get(), INT64_MIN, 0, 10, u' ', r7.out());
  EXPECT_EQ(wide(r7.get()), u"n=-9223372036854775808");
  // Two decimals give "2.50", four characters, so a width of 6 puts two blanks in front.
  svc->argDouble(pattern.get(), 2.5, 6, 'f', 2, u' ', r8.out());
  EXPECT_EQ(wide(r8.get()), u"n=  2.50");
  svc->argInt(ten.get(), 3, 0, 10, u' ', r9.out());
  EXPECT_EQ(wide(r9.get()), u"%10 3") << "%10 is marker ten, not %1 followed by 0";
  EXPECT_EQ(wide(pattern.get()), u"n=%1") << "the source string is left unchanged";
}

TEST_F(StringService, NumbersToText) {
  struct Case {
    double value;
    char format;
    // For "g" the precision counts significant digits, for "f" and "E" the digits after the point:
    // 1234.5 with "E" and 2 becomes 1.23E+03. An unknown format letter, "x" in the table, still
    // gives a plain number.
    int32_t precision;
    const char16_t* expected;
  } cases[] = {
      {0.1, 'g', 14, u"0.1"},          {1.0 / 3, 'g', 5, u"0.33333"}, {1e20, 'g', 14, u"1e+20"},
      {-2.5, 'g', 14, u"-2.5"},        {3.14159, 'f', 2, u"3.14"},    {1234.5, 'E', 2, u"1.23E+03"},
      {NAN, 'g', 14, u"nan"},          {100.0, 'x', 14, u"100"},      {2.0, 'g', -1, u"2"},
  };
  for (const Case& c : cases) {
    OwnedStr r;
    svc->numberDouble(c.value, c.format, c.precision, r.out());
    EXPECT_EQ(wide(r.get()), c.expected) << c.value << " " << c.format << c.precision;
  }
  OwnedStr a, b, c, d, e;
  // Negative numbers are written as sign and magnitude in every base, so -255 is -ff and not a
  // two's complement pattern.
  svc->numberInt(-255, 16, a.out());
  EXPECT_EQ(wide(a.get()), u"-ff");
  svc->numberInt(INT32_MIN, 10, b.out());
  EXPECT_EQ(wide(b.get()), u"-2147483648");
  svc->numberUInt(UINT32_MAX, 10, c.out());
  EXPECT_EQ(wide(c.get()), u"4294967295");
  svc->numberUInt(5, 2, d.out());
  EXPECT_EQ(wide(d.get()), u"101");
  svc->numberInt(42, 99, e.out());
  EXPECT_EQ(wide(e.get()), u"42") << "an invalid base means decimal";
}

TEST_F(StringService, TextToNumbers) {
  struct Case {
    const char16_t* text;
    bool intOk;
    int32_t intValue;
    bool doubleOk;
    double doubleValue;
  } cases[] = {
      {u"42", true, 42, true, 42.0},           {u" -17\t", true, -17, true, -17.0},
      {u"+5", true, 5, true, 5.0},             {u"4x2", false, 0, false, 0},
      {u"", false, 0, false, 0},               {u"-", false, 0, false, 0},
      {u"2147483647", true, INT32_MAX, true, 2147483647.0},
      {u"2147483648", false, 0, true, 2147483648.0},
      {u"-2147483648", true, INT32_MIN, true, -2147483648.0},
      {u"1e3", false, 0, true, 1000.0},        {u"1,5", false, 0, false, 0},
      {u"0.25", false, 0, true, 0.25},         {u"+-1", false, 0, false, 0},
      {u"\u0661", false, 0, false, 0},         {u"99999999999999999999999", false, 0, true, 1e23},
  };
  for (const Case& c : cases) {
    OwnedStr s{std::u16string_view(c.text)};
    int32_t i = -1;
    // Starts as the opposite of the expected answer, so the check fails unless the call writes it.
    bool ok = !c.intOk;
    svc->toInt(s.get(), &i, &ok);
    EXPECT_EQ(ok, c.intOk) << bytes(s.get());
    EXPECT_EQ(i, c.intOk ? c.intValue : -1) << "a failed read leaves the out cell alone: " << bytes(s.get());
    double d = -1.0;
    ok = !c.doubleOk;
    svc->toDouble(s.get(), &d, &ok);
    EXPECT_EQ(ok, c.doubleOk) << bytes(s.get());
    if (c.doubleOk) {
      EXPECT_DOUBLE_EQ(d, c.doubleValue) << bytes(s.get());
    }
  }
  OwnedStr s(u"7");
  int32_t i = 0;
  EXPECT_EQ(svc->toInt(s.get(), &i, nullptr), MZ_STRING_OK) << "the ok pointer may be null";
  EXPECT_EQ(i, 7);
  uint32_t u = 0;
  bool ok = true;
  // A negative text is refused for an unsigned result instead of wrapping round to a large number.
  OwnedStr negative(u"-1");
  svc->toUInt(negative.get(), &u, &ok);
  EXPECT_FALSE(ok);
  int64_t big = 0;
  OwnedStr large(u"-9223372036854775808");
  svc->toInt64(large.get(), &big, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(big, INT64_MIN);
}

TEST_F(StringService, CaseMappings) {
  struct Case {
    const char16_t *lower, *upper;
  } cases[] = {
      {u"abc xyz 019", u"ABC XYZ 019"},
      {u"\u00E4\u00F6\u00FC\u00E0\u00FE", u"\u00C4\u00D6\u00DC\u00C0\u00DE"},  // Latin-1
      {u"\u0101\u013A\u017E", u"\u0100\u0139\u017D"},                          // Latin Extended-A
      {u"\u03B1\u03C9\u03AC", u"\u0391\u03A9\u0386"},                          // Greek
      {u"\u0436\u0451", u"\u0416\u0401"},                                      // Cyrillic
  };
  for (const Case& c : cases) {
    OwnedStr lower{std::u16string_view(c.lower)}, upper{std::u16string_view(c.upper)};
    OwnedStr up, down;
    svc->toUpper(lower.get(), up.out());
    svc->toLower(upper.get(), down.out());
    EXPECT_EQ(wide(up.get()), c.upper);
    EXPECT_EQ(wide(down.get()), c.lower);
    // The in-place versions change the handle itself, so the same string goes to lower case and
    // back and must end as it began.
    svc->makeLower(upper.get());
    EXPECT_EQ(wide(upper.get()), c.lower);
    svc->makeUpper(upper.get());
    EXPECT_EQ(wide(upper.get()), c.upper);
  }
  // Mappings with no partner of one code unit keep the character.
  char16_t cell = 0xDF;  // sharp s
  svc->charToUpper(&cell);
  // The upper case of sharp s is two letters, which do not fit into a single unit, so the
  // character stays.
  EXPECT_EQ(cell, 0xDF);
  cell = 0xFF;
  svc->charToUpper(&cell);
  // The capital of U+00FF lies outside Latin-1, so adding or subtracting a fixed distance within
  // that range would miss it in both directions.
  EXPECT_EQ(cell, 0x178);
  svc->charToLower(&cell);
  EXPECT_EQ(cell, 0xFF);
  cell = u'Q';
  svc->charToLower(&cell);
  EXPECT_EQ(cell, u'q');
  EXPECT_EQ(svc->charToUpper(nullptr), MZ_STRING_FAILED);
}

TEST_F(StringService, EditingInPlace) {
  OwnedStr s(u"one Two one");
  // The last argument is the case switch: 0 ignores case, so "ONE" finds both occurrences of
  // "one", and 1 requires an exact match.
  svc->replaceText(s.get(), OwnedStr(u"ONE").get(), OwnedStr(u"1").get(), 0);
  EXPECT_EQ(wide(s.get()), u"1 Two 1");
  svc->replaceText(s.get(), OwnedStr(u"two").get(), OwnedStr(u"x").get(), 1);
  EXPECT_EQ(wide(s.get()), u"1 Two 1") << "case-sensitive replacement misses other capitals";
  svc->replaceText(s.get(), OwnedStr(u"").get(), OwnedStr(u"x").get(), 1);
  EXPECT_EQ(wide(s.get()), u"1 Two 1") << "an empty search text changes nothing";
  // Target and search text are the same handle here, so the search text must not change while the
  // replacement is being made.
  svc->replaceText(s.get(), s.get(), OwnedStr(u"all").get(), 1);
  EXPECT_EQ(wide(s.get()), u"all") << "the string itself as search text";
  // Each l of "all" becomes two, giving a and four l. Searching the inserted text again would
  // never come to an end.
  svc->replaceText(s.get(), OwnedStr(u"l").get(), OwnedStr(u"ll").get(), 1);
  EXPECT_EQ(wide(s.get()), u"allll") << "replacements are not searched again";

  svc->append(s.get(), s.get());
  EXPECT_EQ(wide(s.get()), u"allllallll");
  // Start 1 and count 4 take out "llll" from "allllallll", leaving "a" and "allll" around the
  // dash. A start beyond the end, as in the next call, is treated as the end.
  svc->replaceRange(s.get(), 1, 4, OwnedStr(u"-").get());
  EXPECT_EQ(wide(s.get()), u"a-allll");
  svc->replaceRange(s.get(), 99, 0, OwnedStr(u"!").get());
  EXPECT_EQ(wide(s.get()), u"a-allll!");
  // From "a-allll!" the four units "alll" at index 2 go, which leaves "a-l!".
  svc->remove(s.get(), 2, 4);
  EXPECT_EQ(wide(s.get()), u"a-l!");
  svc->remove(s.get(), 9, 1);
  svc->remove(s.get(), -1, 1);
  EXPECT_EQ(wide(s.get()), u"a-l!") << "removal outside the text does nothing";
  svc->remove(s.get(), 1, -1);
  EXPECT_EQ(wide(s.get()), u"a");
  svc->prepend(s.get(), OwnedStr(u"<?>").get());
  EXPECT_EQ(wide(s.get()), u"<?>a");
  svc->clear(s.get());
  EXPECT_EQ(wide(s.get()), u"");
}

// The export beside the table: units appended to a string in place.
TEST_F(StringService, UnitsAppendedInPlace) {
  const mzStringUnitsServiceS* units = nullptr;
  // Opening a library that is already loaded gives the same instance again, so handles made
  // through svc can be passed to this second table.
  void* module = dlopen((std::string(KORV_TEST_ENGINE_DIR) + "/KorvCore.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr);
  auto entry = reinterpret_cast<mzGetStringUnitsServiceFn>(dlsym(module, "getStringUnitsService"));
  ASSERT_NE(entry, nullptr);
  entry(&units);
  ASSERT_NE(units, nullptr);

  OwnedStr s(u"ab");
  const std::u16string tail(u"c\0\xD800\xFFFF", 4);  // a NUL and an unpaired surrogate are units too
  EXPECT_EQ(units->appendUnits(s.get(), tail.data(), 4), MZ_STRING_OK);
  EXPECT_EQ(wide(s.get()), u"ab" + tail);
  // A null pointer is accepted as long as the count is 0; with a count of 2 it fails, as checked
  // below.
  EXPECT_EQ(units->appendUnits(s.get(), nullptr, 0), MZ_STRING_OK);
  EXPECT_EQ(units->appendUnits(s.get(), tail.data(), 0), MZ_STRING_OK);
  EXPECT_EQ(wide(s.get()), u"ab" + tail) << "nothing appended";

  // Failures leave the string as it was.
  EXPECT_EQ(units->appendUnits(s.get(), tail.data(), -1), MZ_STRING_FAILED);
  EXPECT_EQ(units->appendUnits(s.get(), nullptr, 2), MZ_STRING_FAILED);
  EXPECT_EQ(units->appendUnits(nullptr, tail.data(), 1), MZ_STRING_FAILED);
  EXPECT_EQ(wide(s.get()), u"ab" + tail);

  // Cleared and filled again, as the tree library's writer does.
  svc->clear(s.get());
  EXPECT_EQ(units->appendUnits(s.get(), u"xy", 2), MZ_STRING_OK);
  EXPECT_EQ(wide(s.get()), u"xy");
}

TEST_F(StringService, CharacterReadAndWrite) {
  OwnedStr s(u"abc");
  char16_t c = 1;
  EXPECT_EQ(svc->charAt(s.get(), 2, &c), MZ_STRING_OK);
  EXPECT_EQ(c, u'c');
  EXPECT_EQ(svc->charAt(s.get(), 3, &c), MZ_STRING_FAILED);
  // A failed read sets the cell to 0, unlike the number conversions, which leave their cell alone.
  // Index 3 is the length and already out of range.
  EXPECT_EQ(c, 0);
  EXPECT_EQ(svc->charAt(s.get(), -1, &c), MZ_STRING_FAILED);
  EXPECT_EQ(svc->setCharAt(s.get(), 0, u'x'), MZ_STRING_OK);
  EXPECT_EQ(svc->setCharAt(s.get(), 3, u'y'), MZ_STRING_FAILED);
  EXPECT_EQ(wide(s.get()), u"xbc");
}

TEST_F(StringService, CharacterQueries) {
  struct Case {
    char16_t c;
    // Holds the expected answers. Some rows are easily confused: the multiplication sign U+00D7
    // lies among the Latin-1 letters but is none, the underscore counts as punctuation, and U+4E2D
    // is a letter without being upper case.
    bool space, digit, letter, punct, upper;
    int32_t digitValue;
  } cases[] = {
      {u' ', 1, 0, 0, 0, 0, -1},    {u'\t', 1, 0, 0, 0, 0, -1}, {0xA0, 1, 0, 0, 0, 0, -1},
      {u'7', 0, 1, 0, 0, 0, 7},     {u'a', 0, 0, 1, 0, 0, -1},  {u'Z', 0, 0, 1, 0, 1, -1},
      {0xC4, 0, 0, 1, 0, 1, -1},    {0xDF, 0, 0, 1, 0, 0, -1},  {0xD7, 0, 0, 0, 0, 0, -1},
      {u'_', 0, 0, 0, 1, 0, -1},    {u',', 0, 0, 0, 1, 0, -1},  {0x416, 0, 0, 1, 0, 1, -1},
      {0x4E2D, 0, 0, 1, 0, 0, -1},  {0x2603, 0, 0, 0, 0, 0, -1},
  };
  for (const Case& c : cases) {
    // 9 is neither true nor false, so a query that leaves its cell unwritten cannot pass.
    uint8_t space = 9, digit = 9, letter = 9, punct = 9, upper = 9, both = 9;
    int32_t value = 99;
    svc->charIsSpace(c.c, &space);
    svc->charIsDigit(c.c, &digit);
    svc->charIsLetter(c.c, &letter);
    svc->charIsPunct(c.c, &punct);
    svc->charIsUpper(c.c, &upper);
    svc->charIsLetterOrDigit(c.c, &both);
    svc->charDigitValue(c.c, &value);
    // Converted to int so that a failure message shows the character's number.
    const int code = c.c;
    EXPECT_EQ(space, c.space) << code;
    EXPECT_EQ(digit, c.digit) << code;
    EXPECT_EQ(letter, c.letter) << code;
    EXPECT_EQ(punct, c.punct) << code;
    EXPECT_EQ(upper, c.upper) << code;
    EXPECT_EQ(both, c.letter || c.digit) << code;
    EXPECT_EQ(value, c.digitValue) << code;
  }
}

TEST_F(StringService, RegularExpressionReplacement) {
  OwnedStr s(u"M10x1.5 M8");
  // $1 stands for the first group: M10 becomes [10] and M8 becomes [8], while the x1.5 between
  // them is not part of a match and stays.
  EXPECT_EQ(svc->replaceRegExp(s.get(), OwnedStr(u"M(\\d+)").get(), OwnedStr(u"[$1]").get()), MZ_STRING_OK);
  EXPECT_EQ(wide(s.get()), u"[10]x1.5 [8]");
  EXPECT_EQ(svc->replaceRegExp(s.get(), OwnedStr(u"([").get(), OwnedStr(u"").get()), MZ_STRING_FAILED);
  EXPECT_EQ(wide(s.get()), u"[10]x1.5 [8]") << "a bad pattern changes nothing";

  OwnedStr emoji(u"a\U0001F600b");
  // U+1F600 is two units in the string. A matcher working on single units would need two dots here
  // and find nothing.
  svc->replaceRegExp(emoji.get(), OwnedStr(u"a.b").get(), OwnedStr(u"ok").get());
  EXPECT_EQ(wide(emoji.get()), u"ok") << "a character outside the basic plane is one match of '.'";
  OwnedStr umlaut(u"Gr\u00F6\u00DFe");
  svc->replaceRegExp(umlaut.get(), OwnedStr(u"[\u00F6\u00DF]").get(), OwnedStr(u"_").get());
  EXPECT_EQ(wide(umlaut.get()), u"Gr__e");
}

// Patterns come from settings: one that backtracks exponentially, or a text deep enough to exhaust
// a recursive matcher's stack, still ends; back-references are refused.
TEST_F(StringService, RegularExpressionMatchingIsBounded) {
  // There is no b to find, but 40 letters can be split into groups in 2^39 ways, and a plain
  // backtracking matcher would try them all. Finding no match still counts as success and leaves
  // the text as it was.
  OwnedStr nested(std::u16string(40, u'a') + u"c");
  EXPECT_EQ(svc->replaceRegExp(nested.get(), OwnedStr(u"(a+)+b").get(), OwnedStr(u"x").get()), MZ_STRING_OK);
  EXPECT_EQ(wide(nested.get()), std::u16string(40, u'a') + u"c");
  // The pattern matches all 200000 digits as one piece, so the whole text is replaced. A matcher
  // that used a stack frame per character could run out of stack here.
  OwnedStr deep(std::u16string(200000, u'7'));
  EXPECT_EQ(svc->replaceRegExp(deep.get(), OwnedStr(u"^[0-9]*.?[0-9]+$").get(), OwnedStr(u"BRXMATCH").get()), MZ_STRING_OK);
  EXPECT_EQ(wide(deep.get()), u"BRXMATCH");
  OwnedStr twice(u"M6M6");
  EXPECT_EQ(svc->replaceRegExp(twice.get(), OwnedStr(u"(M6)\\1").get(), OwnedStr(u"x").get()), MZ_STRING_FAILED);
  EXPECT_EQ(wide(twice.get()), u"M6M6");
}

TEST_F(StringService, TranslationAndPositionsNothingCalls) {
  OwnedStr text(u"Msg_placement_001"), context(u"RadIriZirida_do"), r;
  // Translation succeeds although the text comes back unchanged, so a caller cannot tell from the
  // status whether a translation was found.
  EXPECT_EQ(svc->translate(text.get(), context.get(), r.out()), MZ_STRING_OK);
  EXPECT_EQ(wide(r.get()), u"Msg_placement_001");

  // The idle positions answer with failure and, where they give a string, an unchanged copy.
  auto copyOps = {svc->reserved34, svc->reserved35, svc->reserved69, svc->reserved73, svc->reserved74,
                  svc->reserved75, svc->reserved76, svc->reserved77, svc->reserved78};
  for (auto op : copyOps) {
    OwnedStr out;
    // The status says failure, yet the out cell still receives a usable string that the caller has
    // to release.
    EXPECT_EQ(op(text.get(), out.out()), MZ_STRING_FAILED);
    EXPECT_EQ(wide(out.get()), u"Msg_placement_001");
  }
  OwnedStr out71, out72, out9;
  EXPECT_EQ(svc->reserved71(text.get(), nullptr, nullptr, out71.out()), MZ_STRING_FAILED);
  EXPECT_EQ(svc->reserved72(text.get(), nullptr, out72.out()), MZ_STRING_FAILED);
  EXPECT_EQ(svc->createFromPair(nullptr, nullptr, 0, out9.out()), MZ_STRING_FAILED);
  EXPECT_EQ(wide(out9.get()), u"");
  EXPECT_EQ(svc->reserved36(text.get(), u'a', 1), MZ_STRING_FAILED);
  EXPECT_EQ(svc->reserved45(text.get(), 1), MZ_STRING_FAILED);
  EXPECT_EQ(svc->reserved46(text.get(), 1), MZ_STRING_FAILED);
  EXPECT_EQ(svc->reserved43(), MZ_STRING_FAILED);
  EXPECT_EQ(svc->toByteStringWith(text.get(), 0, nullptr), MZ_STRING_FAILED);
  EXPECT_EQ(wide(text.get()), u"Msg_placement_001");
}

TEST_F(StringService, ConcurrentCallsOnDistinctHandles) {
  // Read by all threads at once but changed by none; everything that gets edited belongs to the
  // thread that made it.
  OwnedStr shared(u"shared %1");
  std::vector<std::thread> threads;
  // One counter per thread. Each thread writes its own element only, and the elements are read
  // after all threads have been joined, so no lock is needed.
  std::vector<int> failures(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        mzStringHandle own = nullptr, filled = nullptr;
        // The number differs for every thread and pass: thread 3 in pass 7 fills in 3007 and gets
        // "shared 3007". Text mixed up between threads would therefore not match.
        svc->argInt(shared.get(), t * 1000 + i, 0, 10, u' ', &filled);
        svc->createCopy(filled, &own);
        svc->append(own, filled);
        svc->makeUpper(own);
        int32_t n = 0;
        svc->length(own, &n);
        // Skips the seven characters of "shared " to reach the number. For 3007 the text expected
        // in the end is "SHARED 3007SHARED 3007", built separately from the string service's own
        // append and upper-casing.
        std::u16string expected = u"SHARED " + std::u16string(wide(filled).substr(7));
        expected += u"shared " + std::u16string(wide(filled).substr(7));
        for (char16_t& c : expected) c = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
        if (wide(own) != expected || n != static_cast<int32_t>(expected.size())) ++failures[t];
        svc->release(&own);
        svc->release(&filled);
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
