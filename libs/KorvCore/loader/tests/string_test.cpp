// mzComStringC and its helpers over the engine's string service, loaded from the build's install
// tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

#include "KorvCore/loader/mzcomptr.h"
#include "KorvCore/loader/mzstring.h"
#include "win/debug.h"

namespace {

// Fixture whose suite set-up runs once before its first test, so BRELLIX is in place before a test
// body here makes its first string. The service test at the end uses plain TEST and picks its own
// engine folder.
class MzString : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The engine folder is $BRELLIX/bin/x86/64; point BRELLIX at the build's install tree unless the
    // environment already names one.
    setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 0);
  }
};

// Gives EXPECT_EQ a std::u16string, so the comparison with a const char16_t* goes by content and
// not by address.
std::u16string w(const mzComStringC& s) { return s.toStdWString(); }

// Each operation sits in a lambda that the loop at the end calls. The lambdas declare no return
// type and so return by value: a result that refers to a local or a temporary string is copied
// before that string dies.
TEST_F(MzString, TableOfOperations) {
  using Op = std::function<mzComStringC()>;
  struct Case {
    const char* name;
    Op op;
    // Read up to its terminating NUL, so a text with an embedded NUL can't be a row here;
    // ConversionsThroughReceivers covers those.
    const char16_t* expected;
  } cases[] = {
      {"arg int padded", [] { return mzComStringC("n=%1").arg(7, 10, 3, '0'); }, u"n=007"},
      {"arg fills lowest marker", [] { return mzComStringC("%2-%1").arg(1); }, u"%2-1"},
      {"arg chain", [] { return mzComStringC("name=%1,flags=%2").arg(mzComStringC("pin"), 0, ' ').arg(5u, 10, 0, ' '); },
       u"name=pin,flags=5"},
      {"arg ten digits", [] { return mzComStringC("%1").arg(42, 10, 10, '0'); }, u"0000000042"},
      {"arg 64-bit", [] { return mzComStringC("%1").arg(int64_t{1} << 40, 16); }, u"10000000000"},
      {"arg double", [] { return mzComStringC("d=%1").arg(2.5, 'f', 3); }, u"d=2.500"},
      {"number g14", [] { return mzComStringC::number(0.1 + 0.2, 'g', 14); }, u"0.3"},
      {"number g5", [] { return mzComStringC::number(1.0 / 3.0, 'g', 5); }, u"0.33333"},
      {"number int", [] { return mzComStringC::number(-12); }, u"-12"},
      {"number unsigned", [] { return mzComStringC::number(4000000000u); }, u"4000000000"},
      {"left", [] { return mzComStringC("abcdef").left(2); }, u"ab"},
      {"right", [] { return mzComStringC("abcdef").right(2); }, u"ef"},
      {"mid to end", [] { return mzComStringC("abcdef").mid(3); }, u"def"},
      {"trimmed", [] { return mzComStringC("  x y \t").trimmed(); }, u"x y"},
      {"toUpper", [] { return mzComStringC(u"stra\u00dfe \u00e4").toUpper(); }, u"STRA\u00dfE \u00c4"},
      {"toLower", [] { return mzComStringC("IFace.CommService").toLower(); }, u"iface.commservice"},
      {"operator+ string", [] { return mzComStringC("a") + mzComStringC("b"); }, u"ab"},
      {"operator+ char text", [] { return "<" + mzComStringC("x") + ">"; }, u"<x>"},
      {"operator+ wide text", [] { return u"\u00e4" + mzComStringC("b") + u"c"; }, u"\u00e4bc"},
      {"append and prepend",
       [] {
         // The edits build on one another in place: "doc", "doc!", "doc!?", "doc!?#", then the
         // prolog in front.
         mzComStringC s("doc");
         s.append("!").append(u"?");
         s += mzComStringC("#");
         return s.prepend(mzComStringC("<?xml?>"));
       },
       u"<?xml?>doc!?#"},
      {"replace ignoring case", [] { return mzComStringC("a-A-a").replace("a", "b", false); }, u"b-b-b"},
      {"replace range", [] { return mzComStringC("abcdef").replace(1, 3, "X"); }, u"aXef"},
      {"remove", [] { return mzComStringC("abcdef").remove(0, 2); }, u"cdef"},
      {"regexp", [] { return mzComStringC("M10 x M8").replaceRegExp("M(\\d+)", "$1mm"); }, u"10mm x 8mm"},
      {"makeUpper", [] { return mzComStringC("abc").makeUpper(); }, u"ABC"},
      {"translate unchanged", [] { return mzComStringC::translate("Msg_placement_001", "RadIriZirida_do"); },
       u"Msg_placement_001"},
      {"clear", [] { return mzComStringC("abc").clear(); }, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(w(c.op()), c.expected) << c.name;
}

// takeToken returns the text before the first separator and leaves in the string what follows it.
// With no match, or with an empty separator, the whole text is the token and the rest is empty.
TEST_F(MzString, TakeTokenSplitsOffTheFirstToken) {
  // ",x" gives an empty token while "x" is still waiting, so an empty token doesn't mean the end;
  // a reading loop has to test the remaining string.
  struct Case {
    const char *text, *separator, *token, *rest;
  } cases[] = {
      {"a,b", ",", "a", "b"}, {"b", ",", "b", ""},    {",x", ",", "", "x"},
      {"a;;b", ";;", "a", "b"}, {"", ",", "", ""},   {"abc", "", "abc", ""},
  };
  for (const Case& c : cases) {
    mzComStringC s(c.text);
    const mzComStringC token = s.takeToken(c.separator);
    EXPECT_EQ(token.toStdString(), c.token) << c.text << " by '" << c.separator << "'";
    EXPECT_EQ(s.toStdString(), c.rest) << c.text << " by '" << c.separator << "'";
  }
  // A reading loop ends, also with an empty separator.
  for (const char* separator : {",", ""}) {
    mzComStringC list("x,y,,z");
    int tokens = 0;
    // The bound of 10 turns a takeToken that consumes nothing into a failed count instead of a
    // hanging test.
    while (!list.isEmpty() && tokens < 10) {
      list.takeToken(separator);
      ++tokens;
    }
    // "x,y,,z" splits into "x", "y", "" and "z", hence 4. The empty separator takes the whole list
    // in one go, hence 1.
    EXPECT_EQ(tokens, *separator ? 4 : 1) << "separator '" << separator << "'";
  }
}

TEST_F(MzString, SearchPredicates) {
  const mzComStringC xab("xab");
  EXPECT_FALSE(xab.startsWith("ab"));
  EXPECT_TRUE(xab.contains("ab"));
  EXPECT_TRUE(xab.endsWith("ab"));
  // The second argument is true for a case-sensitive search and false for one that ignores case.
  EXPECT_TRUE(xab.endsWith("AB", false));
  EXPECT_FALSE(xab.endsWith("AB", true));
  // A suffix longer than the text must be ruled out by itself: 2 - 3 is -1, the same value indexOf
  // gives for "not found", so comparing a found position with the length difference alone would
  // match.
  EXPECT_FALSE(mzComStringC("bc").endsWith("abc"));
  EXPECT_TRUE(mzComStringC("abab").endsWith("ab")) << "the match at the end, not the first one";
  EXPECT_TRUE(xab.startsWith('x'));
  EXPECT_TRUE(xab.endsWith('b'));
  EXPECT_FALSE(xab.endsWith('a'));
  EXPECT_TRUE(xab.contains(mzComCharC(u'A'), false));
  EXPECT_FALSE(mzComStringC("").endsWith('a'));
  // Ignoring case has to work beyond ASCII as well, here for a Cyrillic letter pair.
  EXPECT_TRUE(mzComStringC(u"\u0436").contains(mzComCharC(u'\u0416'), false));
  EXPECT_EQ(xab.indexOf("q"), -1);
  EXPECT_EQ(mzComStringC("a.b.c").lastIndexOf("."), 3);
  // The search starts at index 2 and so passes over the dot at 1; the result still counts from the
  // start of the text.
  EXPECT_EQ(mzComStringC("a.b.c").indexOf(".", 2), 3);
}

// The operators are case-sensitive, and "ABC" sorts before "abc" as 'A' (0x41) has the lower code
// than 'a' (0x61). Only compare with false treats the two as equal.
TEST_F(MzString, CompareAndOperators) {
  const mzComStringC upper("ABC"), lower("abc");
  EXPECT_EQ(upper.compare(lower, false), 0);
  EXPECT_NE(upper.compare(lower, true), 0);
  EXPECT_FALSE(upper == lower);
  EXPECT_TRUE(upper != lower);
  EXPECT_TRUE(upper < lower);
  EXPECT_TRUE(upper <= lower && lower > upper && lower >= upper);
  EXPECT_TRUE(lower == "abc");
  // A default-constructed string and one made from empty text must be equal, however each is held
  // inside.
  EXPECT_TRUE(mzComStringC() == mzComStringC::fromCharText("", -1));
  EXPECT_EQ(mzComStringC().length(), 0);
}

TEST_F(MzString, CharacterWriteBackThroughIndexing) {
  mzComStringC s("abc");
  s[0] = mzComCharC('x');
  EXPECT_EQ(s.toStdString(), "xbc");
  // auto keeps the reference object, not a character, so += on it changes s: 'b' becomes 'c'.
  auto ref = s[1];
  ref += 1;
  EXPECT_EQ(s.toStdString(), "xcc");
  EXPECT_EQ(mzComCharC(ref), 'c') << "the reference keeps the value it wrote";
  // On an indexed reference toUpper changes the string itself; its result isn't needed.
  s[2].toUpper();
  EXPECT_EQ(s.toStdString(), "xcC");
  // Assigning one reference to another must copy the character, "xcC" to "CcC", and not make the
  // left one refer to a different position.
  s[0] = s[2];
  EXPECT_EQ(s.toStdString(), "CcC");
  EXPECT_TRUE(s[1] == 'c');
  EXPECT_EQ(s.charAt(7), mzComCharC()) << "outside the text reads 0";
  s[7] = mzComCharC('z');
  EXPECT_EQ(s.toStdString(), "CcC") << "writing outside the text does nothing";
}

// A moved-from string has a null handle. It reads as empty, ignores in-place edits, and becomes
// usable again through assignment, by copy from a string or from plain text.
TEST_F(MzString, MovedFromString) {
  mzComStringC a("text");
  // Taken before the move, since a no longer has it afterwards.
  const mzStringHandle handle = a.handle();
  mzComStringC b(std::move(a));
  EXPECT_EQ(b.handle(), handle) << "a move transfers the handle";
  EXPECT_TRUE(a.isNullHandle());
  EXPECT_EQ(a.length(), 0);
  EXPECT_TRUE(a == mzComStringC(""));
  EXPECT_EQ(a.toStdString(), "");
  a.append("ignored");
  a[0] = mzComCharC('q');
  EXPECT_TRUE(a.isNullHandle()) << "in-place edits of a null string do nothing";

  a = b;
  EXPECT_FALSE(a.isNullHandle());
  // Different handles show that a and b don't share one object, so an edit of one can't show up in
  // the other.
  EXPECT_NE(a.handle(), b.handle()) << "assigning to a moved-from string copies into a new object";
  EXPECT_EQ(a.toStdString(), "text");

  mzComStringC c("other");
  c = std::move(a);
  EXPECT_EQ(c.toStdString(), "text");
  EXPECT_TRUE(a.isNullHandle());
  a = "again";
  EXPECT_EQ(a.toStdString(), "again");
  mzComStringC moved(std::move(c));
  // c is destroyed here as a moved-from string.
}

// ok carries over from check to check and mostly holds the opposite value beforehand, so the
// conversion must write it on success as well as on failure.
TEST_F(MzString, NumbersFromText) {
  bool ok = true;
  EXPECT_EQ(mzComStringC("x12").toInt(&ok), 0);
  EXPECT_FALSE(ok);
  // Blanks around the number are accepted, while other text in front of it, as in "x12", makes the
  // conversion fail with 0.
  EXPECT_EQ(mzComStringC(" 12 ").toInt(&ok), 12);
  EXPECT_TRUE(ok);
  EXPECT_EQ(mzComStringC("12").toInt(), 12);
  EXPECT_DOUBLE_EQ(mzComStringC("2.5e1").toDouble(&ok), 25.0);
  EXPECT_TRUE(ok);
  // The comma is no decimal separator, and the leading 2 isn't returned as a partial result.
  EXPECT_EQ(mzComStringC("2,5").toDouble(&ok), 0.0);
  EXPECT_FALSE(ok);
}

TEST_F(MzString, ConversionsThroughReceivers) {
  // One character below U+0800 and one above U+FFFF: 2 + 4 bytes in UTF-8, 1 + 2 units in UTF-16,
  // which gives the length of 3.
  const mzComStringC s(u"\u00c4\U0001F600");
  EXPECT_EQ(s.toStdString(), "\xC3\x84\xF0\x9F\x98\x80");
  EXPECT_EQ(s.toByteString(), s.toStdString());
  EXPECT_EQ(s.toEncodedString(), s.toStdString());
  EXPECT_EQ(s.toStdWString(), u"\u00c4\U0001F600");
  EXPECT_EQ(s.length(), 3) << "length counts UTF-16 code units";

  // The explicit length keeps the NUL inside the text. The expected values need a length too, or
  // they would end after "a".
  const mzComStringC withNul("a\0b", 3);
  EXPECT_EQ(withNul.length(), 3);
  EXPECT_EQ(withNul.toStdString(), std::string("a\0b", 3));
  EXPECT_EQ(withNul.toStdWString(), std::u16string(u"a\0b", 3));
  const _bstr_t bstr = withNul.toBstr();
  EXPECT_EQ(bstr.length(), 1u) << "the COM string ends at the first NUL";
  EXPECT_EQ(bstr.view(), u"a");

  EXPECT_EQ(mzComStringC(_bstr_t(u"wide")).toStdString(), "wide");
  // A _bstr_t without a string and one holding an empty string both have to come out with length
  // 0.
  EXPECT_EQ(mzComStringC(_bstr_t()).length(), 0);
  EXPECT_EQ(mzComStringC::fromBstr(_bstr_t(u"")).length(), 0);
  EXPECT_EQ(mzComStringC::fromWideText(u"abc", 2).toStdString(), "ab");
  EXPECT_EQ(mzComStringC(mzComCharC(u'\u00e9')).toStdWString(), u"\u00e9");
}

TEST_F(MzString, ReceiversAnswerTheirInterfaceAndDieWithTheLastRelease) {
  auto* impl = new mzIByteReceiverImpl();
  mzComPtrT<mzIByteReceiver> holder(static_cast<mzIByteReceiver*>(impl));
  EXPECT_EQ(impl->refCount(), 1);

  mzComPtrT<mzIByteReceiver> queried(holder);
  // The cast by way of mzComBaseC hands over the object as a plain mzIUnknown, so the holder has
  // to get from there to the byte receiver interface; the next check expects the same pointer that
  // holder has.
  mzComPtrT<mzIByteReceiver> viaQuery(static_cast<mzIUnknown*>(static_cast<mzComBaseC*>(impl)));
  EXPECT_EQ(viaQuery.get(), holder.get());
  mzComPtrT<mzIWCharReceiver> wrong(holder);
  EXPECT_TRUE(wrong.isNull()) << "a byte receiver is no wide receiver";
  mzComPtrT<mzIUnknown> unknown(holder.get());
  EXPECT_FALSE(unknown.isNull());
  // holder, queried, viaQuery and unknown hold one reference each; wrong is null and adds none.
  EXPECT_EQ(impl->refCount(), 4);

  // The sink pairs a function with the receiver to pass as its first argument. It holds no
  // reference, as the later count of 4 shows, so it may be used only while the receiver lives.
  // Successive calls append: "ab" and "c" give "abc".
  const mzByteSinkS sink = mzByteSinkOf(holder.get());
  EXPECT_EQ(sink.receive(sink.receiver, "ab", 2), 0);
  EXPECT_EQ(sink.receive(sink.receiver, "c", 1), 0);
  EXPECT_EQ(impl->getData(), "abc");

  // The out slot is released before the answer is stored.
  mzComPtrT<mzIUnknown> slot(holder.get());
  // slot held a fifth reference. The refused query must leave it null with that reference given
  // back, so the count returns to 4.
  EXPECT_NE(holder->queryInterface(IID_mzIWCharReceiver(), slot.slot()), 0);
  EXPECT_TRUE(slot.isNull());
  EXPECT_EQ(impl->refCount(), 4);

  queried = nullptr;
  viaQuery = nullptr;
  unknown = nullptr;
  // release returns the remaining count, which is 0 only because the other three pointers were
  // cleared first. impl and sink must not be used from here on.
  EXPECT_EQ(holder.release(), 0) << "the last release destroys the receiver";

  auto* wide = new mzIWCharReceiverImpl();
  mzComPtrT<mzIWCharReceiver> wideHolder(static_cast<mzIWCharReceiver*>(wide));
  mzComPtrT<mzIWCharReceiver> wideQueried(static_cast<mzIUnknown*>(static_cast<mzComBaseC*>(wide)));
  EXPECT_EQ(wideQueried.get(), wideHolder.get());
  const mzWCharSinkS wideSink = mzWCharSinkOf(wideHolder.get());
  // The length is passed along with the text, so the NUL in the middle arrives as an ordinary
  // unit.
  wideSink.receive(wideSink.receiver, u"x\0y", 3);
  EXPECT_EQ(wide->getData(), std::u16string(u"x\0y", 3));
}

TEST_F(MzString, Characters) {
  mzComCharC c('a');
  EXPECT_TRUE(c == 'a');
  EXPECT_TRUE(c != 'b');
  EXPECT_TRUE(c != mzComCharC('b'));
  EXPECT_TRUE(mzComCharC('a') < mzComCharC(u'\u00e4'));
  // Where char is signed, '\xe4' is negative; plain sign extension would make it 0xFFE4 and the
  // comparison would fail.
  EXPECT_TRUE(mzComCharC(u'\u00e4') == '\xe4') << "a char is taken as its 8-bit code";
  // The low byte of U+0416 is 0x16, so this fails if the wide character is cut to 8 bits instead
  // of the char being widened.
  EXPECT_FALSE(mzComCharC(u'\u0416') == '\x16');
  mzComCharC top(u'\xffff');
  top += 1;
  EXPECT_EQ(top.unicode(), 0) << "16-bit wrap-around";
  top -= 1;
  EXPECT_EQ(top.unicode(), 0xFFFF);
  EXPECT_EQ(c.toUpper(), 'A');
  EXPECT_EQ(mzComCharC(u'\u00c4').toLower(), mzComCharC(u'\u00e4'));
  EXPECT_TRUE(mzComCharC('7').isDigit());
  EXPECT_EQ(mzComCharC('7').digitValue(), 7);
  EXPECT_TRUE(mzComCharC(u'\u00fc').isLetter());
  EXPECT_FALSE(mzComCharC('-').isLetter());
  EXPECT_TRUE(mzComCharC('-').isPunct());
  EXPECT_TRUE(mzComCharC(' ').isSpace());
  EXPECT_TRUE(mzComCharC('Q').isUpper());
  EXPECT_TRUE(mzComCharC('q').isLetterOrNumber());
}

TEST_F(MzString, DebugOutputAndIdentifierText) {
  // The collected output outlives a single call, so it is cleared before the trace to keep earlier
  // text out of the comparison.
  korvDebugOutputClear();
  mzComDebugOutput(mzComStringC(u"trace \u00e4\n"));
  EXPECT_EQ(korvDebugOutputText(), "trace \xC3\xA4\n");
  korvDebugOutputClear();

  mzComStringC text;
  // mzIIDSToText fills text and also returns it; the same text is then parsed back for the round
  // trip.
  EXPECT_EQ(mzIIDSToText(IID_mzIByteReceiver(), text).toStdString(), "0000:mzIByteReceiver");
  mzIIDS parsed{};
  // ASSERT ends the test here on failure, as comparing parsed would mean nothing without a
  // successful parse.
  ASSERT_TRUE(mzIIDSFromText(parsed, text));
  EXPECT_TRUE(mzIIDSEqual(parsed, IID_mzIByteReceiver()));
  EXPECT_FALSE(mzIIDSFromText(parsed, mzComStringC("zz")));
}

// Without the service, strings stay null and calls return neutral values: length 0, index -1,
// compare 0, ok set to false, characters unchanged. The child exits with 0 if all checks hold, 1
// if one fails and 3 if the folder can't be made; its stderr must also contain the load error.
TEST(MzStringWithoutService, OperationsGiveEmptyResults) {
  // The "threadsafe" style starts the test program anew for the child. A merely forked child would
  // inherit a string service that earlier tests had already loaded, and changing BRELLIX would
  // come too late.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In a fresh process whose engine folder holds no engine library.
  EXPECT_EXIT(
      {
        char folder[] = "/tmp/korv-string-noengine-XXXXXX";
        if (!mkdtemp(folder)) std::_Exit(3);
        setenv("BRELLIX", folder, 1);
        setenv("BRELLIX_NOSTARTENV", "1", 1);
        mzComStringC s("abc");
        mzComStringC t(s);
        s.append("x");
        s[0] = mzComCharC('q');
        bool ok = true;
        const bool empty = s.isNullHandle() && s.length() == 0 && s.toStdString().empty() &&
                           s.toStdWString().empty() && s.indexOf("a") == -1 && s.compare(t) == 0 &&
                           s.toInt(&ok) == 0 && !ok && s.toBstr().length() == 0 && mzComStringC::number(5).length() == 0 &&
                           !mzComCharC('1').isDigit() && mzComCharC('a').toUpper() == 'a';
        rmdir(folder);
        std::_Exit(empty ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "Error Load Service:getStringService");
}

}  // namespace
