// By-name call helpers against the engine's scriptable objects, the string parameter reader, the
// call trace lines and the display of failures and messages through the application manager.
#include <gtest/gtest.h>

#include "KorvCadComm/invokehelpers.h"
#include "KorvCadComm/tests/commtest.h"
#include "KorvCore/loader/mzexception.h"
#include "KorvCore/loader/mzlasterror.h"

namespace {

using namespace script_fixture;
using commtest::app;
using commtest::ShownS;
using commtest::shownMessages;

// The scripted class has one member for each kind of answer the helpers must cope with: a number,
// a string, an object, an empty object and a failure. "Number" is called with no, two and three
// arguments in these tests, so its registration must not tie it to one count.
class InvokeHelpers : public commtest::CommTest {
 protected:
  void SetUp() override {
    CommTest::SetUp();
    cls = api().defineClass("Test.Catalogue");
    korvScriptClassH child = api().defineClass("Test.Child");
    addValue(cls, "Number", korvSCRIPT_CALL, -1, mzComVariantC(42));
    addValue(cls, "Word", korvSCRIPT_CALL, -1, mzComVariantC("abc"));
    addValue(cls, "Child", korvSCRIPT_CALL, -1, mzComVariantC(static_cast<mzIDispatch*>(newObject(child).get())));
    // The variant is built from an empty holder, so it has the type of an object but no object in
    // it.
    addValue(cls, "Nothing", korvSCRIPT_CALL, -1, mzComVariantC(mzComPtrT<mzIUnknown>()));
    // The status 3 differs from the 1 that a failed conversion gives, so a test can tell which of
    // the two steps failed.
    api().addFailure(cls, "Broken", korvSCRIPT_CALL, -1, 3, "Catalogue", "no such part", 2);
    target = newObject(cls);
  }
  void TearDown() override {
    // The object comes from the script fixture and is let go before the base class takes that
    // down.
    target.release();
    CommTest::TearDown();
  }

  korvScriptClassH cls = nullptr;
  mzIDispatchC target;
};

TEST_F(InvokeHelpers, ConvertedResultsOrTheConversionError) {
  struct CaseS {
    const char* member;
    char kind;  // i: integer, s: string, o: object
    // 0 means called and converted, 1 a failed conversion, and any other value is the status of
    // the call itself. For "Word" read as an integer the call delivers "abc", the conversion
    // fails, and the result is status 1 with a pending error from "Typeconversion".
    uint32_t status;
    const char16_t* pendingSource;  // null: no pending error
  };
  const CaseS cases[] = {
      {"Number", 'i', 0, nullptr},         {"Word", 'i', 1, u"Typeconversion"},
      {"Word", 's', 0, nullptr},           {"Number", 's', 0, nullptr},
      {"Child", 'o', 0, nullptr},          {"Number", 'o', 1, u"Typeconversion"},
      {"Nothing", 'o', 1, u"Typeconversion"},  // an empty object counts as failure
      {"Broken", 'i', 3, u"Catalogue"},    // the call's own status, no conversion tried
  };
  for (const CaseS& c : cases) {
    SCOPED_TRACE(std::string(c.member) + " as " + c.kind);
    const mzComStringC method(c.member);
    // No case expects 99, so a status that was never assigned would show up.
    uint32_t status = 99;
    if (c.kind == 'i') {
      int result = -1;
      status = proxyInvoke0(target, method, 1, result);
      // A failed call or conversion must leave the caller's variable as it was, here at -1.
      EXPECT_EQ(result, status == 0 ? 42 : -1);
    } else if (c.kind == 's') {
      mzComStringC result("kept");
      // Both string cases succeed, so "kept" must be replaced each time; the number 42 arrives as
      // the text "42". The two extra arguments are passed along and have no influence on the
      // answer.
      status = proxyInvokeToString2(target, method, 1, mzComStringC("a"), mzComStringC("b"), result);
      EXPECT_EQ(result.toStdString(), std::string(c.member) == "Word" ? "abc" : "42");
    } else {
      mzComPtrT<mzIDispatch> out;
      status = proxyInvoke0ForDispatch(target, method, 1, out);
      // The holder is filled exactly when the status is 0. "Nothing" delivers an empty object and
      // is therefore reported as a failure.
      EXPECT_EQ(static_cast<bool>(out), status == 0);
    }
    EXPECT_EQ(status, c.status);
    // Failing and succeeding cases alternate in the table, so this also checks that the error of
    // one case is no longer pending in the next.
    const ExceptionParts p = pendingParts();
    EXPECT_EQ(p.present, c.pendingSource != nullptr);
    if (c.pendingSource) {
      EXPECT_EQ(p.source, c.pendingSource);
    }
  }
}

TEST_F(InvokeHelpers, ArgumentsArePackedInParameterOrder) {
  mzComVariantC result;
  // The three calls are recorded on the target in this order, and the checks below fetch their
  // arguments by the indexes 0, 1 and 2. The answer 42 is of no interest here.
  ASSERT_EQ(proxyInvokeStrObjStr(target, mzComStringC("Number"), 1, "first", mzComPtrT<mzIUnknown>(target), "third",
                                 result),
            0u);
  ASSERT_EQ(proxyInvokeIntStr(target, mzComStringC("Number"), 1, 7, mzComStringC("x"), result), 0u);
  ASSERT_EQ(proxyInvokeStrObjStr(target, mzComStringC("Number"), 1, "a", mzComPtrT<mzIUnknown>(), "b", result), 0u);

  mzComVariantArrayC first = argumentsAt(target.get(), 0);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].asString().toStdString(), "first");
  mzComPtrT<mzIUnknown> object;
  ASSERT_EQ(first[1].getObject(object), 0);
  EXPECT_EQ(object.get(), mzComPtrT<mzIUnknown>(target).get());
  EXPECT_EQ(first[2].asString().toStdString(), "third");

  mzComVariantArrayC second = argumentsAt(target.get(), 1);
  int number = 0;
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0].getInt(number), 0);
  EXPECT_EQ(number, 7);
  EXPECT_TRUE(second[1].isString());

  // The last two checks differ: isObjectType looks at the type of the variant, isObject at whether
  // there is an object in it.
  mzComVariantArrayC third = argumentsAt(target.get(), 2);
  EXPECT_TRUE(third[1].isObjectType());  // an empty holder goes as an empty object
  EXPECT_FALSE(third[1].isObject());
}

TEST_F(InvokeHelpers, CallOnAnEmptyTargetIsShownAsCallOnNullObject) {
  int result = 0;
  // An empty target gives status 1 and leaves an error pending, which the next call displays as
  // source, colon and description.
  EXPECT_EQ(proxyInvoke0(mzComPtrT<mzIDispatch>(), mzComStringC("Number"), 1, result), 1u);
  EXPECT_TRUE(KorvCadComm::displayLastInvokeException());
  EXPECT_EQ(shownMessages(), (std::vector<ShownS>{{korvAPP_EXCEPTION, u"Invoke: Call on NULL object"}}));
}

TEST_F(InvokeHelpers, DisplayExceptionPrefersTheExtendedInterface) {
  mzComPtrT<mzIException> e;
  mzComNewException(e, mzComStringC("Catalogue"), mzComStringC("no such part"));
  // The expected text comes from the same function with a line break as separator, so the test
  // does not pin down how a chain is formatted.
  const std::u16string chain = mzComExceptionText(e, mzComStringC("\n")).toStdWString();

  EXPECT_TRUE(KorvCadComm::displayException(e));
  app().fail(korvAPP_NO_MESSAGE_EXT, 1);
  EXPECT_TRUE(KorvCadComm::displayException(e));  // the plain interface shows the chain's text
  app().fail(korvAPP_NO_MESSAGE_EXT, 1);
  // With neither of the two message interfaces available the exception cannot be displayed, and
  // the caller learns this from the result false.
  app().fail(korvAPP_NO_MESSAGE, 1);
  EXPECT_FALSE(KorvCadComm::displayException(e));
  app().fail(korvAPP_FAIL_MANAGER, 1);
  EXPECT_FALSE(KorvCadComm::displayException(e));
  // An empty exception counts as displayed, even after the manager has failed, but adds no
  // message. That leaves two entries in the list for the five calls.
  EXPECT_TRUE(KorvCadComm::displayException(mzComPtrT<mzIException>()));  // nothing to show

  EXPECT_EQ(shownMessages(), (std::vector<ShownS>{{korvAPP_EXCEPTION, u"Catalogue: no such part"},
                                                  {korvAPP_MESSAGE, chain}}));
}

TEST_F(InvokeHelpers, DisplayMessageNeedsTheMessageInterface) {
  EXPECT_TRUE(KorvCadComm::displayMessage(mzComStringC("Part built")));
  app().fail(korvAPP_NO_MESSAGE, 1);
  // The refused text must not turn up in the list below, which holds the first message only.
  EXPECT_FALSE(KorvCadComm::displayMessage(mzComStringC("lost")));
  EXPECT_EQ(shownMessages(), (std::vector<ShownS>{{korvAPP_MESSAGE, u"Part built"}}));
}

TEST_F(InvokeHelpers, NoPendingErrorIsOnlyLogged) {
  // The capture has to exist before the call whose line it is to record.
  commtest::LogCapture log;
  EXPECT_FALSE(KorvCadComm::displayLastInvokeException());
  EXPECT_TRUE(log.has(u"unknown invoke exception"));
  EXPECT_TRUE(shownMessages().empty());
}

TEST_F(InvokeHelpers, StringParameterStrictOrLenient) {
  korvScriptClassH valued = api().defineClass("Test.Valued");
  // This gives the object a default value that is a string, which even the strict read accepts.
  addValue(valued, "", korvSCRIPT_ANY, 0, mzComVariantC("from default"));
  const mzIDispatchC object = newObject(valued);
  const mzIDispatchC plain = newObject(api().defineClass("Test.Plain"));
  mzComVariantArrayC list;
  list.append(mzComVariantC("a"));
  // A strict read takes strings, and objects whose default value is a string. A lenient read also
  // converts numbers, booleans and the empty variant, so 2.5 throws in the one mode and gives
  // "2.5" in the other. A list throws even when lenient.
  struct CaseS {
    mzComVariantC value;
    bool lenient;
    const char* expected;  // null: the read throws
  };
  const CaseS cases[] = {
      {mzComVariantC("text"), false, "text"},
      {mzComVariantC(3), false, nullptr},
      {mzComVariantC(3), true, "3"},
      {mzComVariantC(static_cast<mzIDispatch*>(object.get())), false, "from default"},
      {mzComVariantC(static_cast<mzIDispatch*>(plain.get())), false, nullptr},  // no default value
      {mzComVariantC(2.5), false, nullptr},
      {mzComVariantC(2.5), true, "2.5"},
      {mzComVariantC(true), true, "true"},
      {mzComVariantC(), false, nullptr},
      {mzComVariantC(), true, ""},
      {mzComVariantC(list), true, nullptr},
  };
  for (const CaseS& c : cases) {
    proxyAutoTypeCastC parameter(c.value);
    mzComStringC out("before");
    if (c.expected) {
      EXPECT_EQ(proxyParamToString(parameter, out, c.lenient).toStdString(), c.expected);
    } else {
      // After a throw the content of the output string is left unchecked, so callers should not
      // count on it.
      EXPECT_THROW(proxyParamToString(parameter, out, c.lenient), proxyAutoTypeCastExceptionC);
    }
  }
}

TEST_F(InvokeHelpers, TraceLinesOfACall) {
  commtest::LogCapture log;
  // The flag chooses the wording: false writes the "Enter" line and true the "Leave" line,
  // whatever the name of the function suggests.
  traceLeaveCall("file", "sig", 1, false, mzComStringC("GetMenu"), mzLOG_TRACE);
  traceLeaveCall("file", "sig", 2, true, mzComStringC("GetMenu"), mzLOG_TRACE);
  traceLeaveCallResult(1, "file", "sig", 3, mzComStringC("Open"), mzLOG_TRACE);
  const mzComStringC result("ok");
  // The addresses are compared because the function returns its own argument by reference, which
  // lets a caller log a result inside a return expression.
  EXPECT_EQ(&traceLeaveCallResultString(result, "file", "sig", 4, mzComStringC("Name"), mzLOG_TRACE), &result);
  traceLeaveCall("file", "sig", 5, false, mzComStringC("Hidden"), 1000);  // below the unit's level
  // Comparing the whole list checks the order as well, and shows that five calls leave four lines.
  // File, signature and line number are not part of the text.
  EXPECT_EQ(log.texts(), (std::vector<std::u16string>{u"Enter Call GetMenu", u"Leave Call GetMenu",
                                                       u"Leave Call Open -> 1", u"Leave Call Name -> ok"}));
}

}  // namespace
