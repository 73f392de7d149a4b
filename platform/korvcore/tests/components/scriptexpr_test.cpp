// The script manager's expression language (through the comm service's "EvalVBSExpression") and
// its modules (through the script manager's "Modules").
#include <gtest/gtest.h>

#include "KorvCore/loader/tests/test_env.h"
#include "component_fixture.h"

namespace {

// Expressions are evaluated through the comm service, while functions are added through the script
// manager's modules. The module tests load on one side and evaluate on the other, so both must
// reach the same set of functions.
class ScriptExpressions : public component_fixture::ComponentTest {
 protected:
  // Both handles are made while the fixture object is built, which is after SetUpTestSuite has set
  // the environment but before SetUp runs.
  mzIDispatchC comm = mzIDispatchC::createObject("iface.commservice");
  mzIDispatchC modules = mzIDispatchC::createObject("brxtools.scriptmanager").getPropertyObject(mzComStringC("Modules"));

  // The first argument is either source text or the path of a file. Returns 1 when the module is
  // loaded, 0 when it is refused and -1 when the call itself fails.
  int load(const std::string& source, const char* name) {
    mzComVariantC result;
    if (call(modules, "Load", args(mzComStringC(source.c_str()), mzComStringC(name)), result) != 0) return -1;
    int loaded = -1;
    result.getInt(loaded);
    return loaded;
  }
};

// Results are compared as literals, which also shows their type: text appears in quotes, numbers
// and booleans do not.
TEST_F(ScriptExpressions, LiteralsOperatorsAndComparisons) {
  struct CaseS {
    const char* expression;
    const char* literal;
  };
  // The less obvious rows: 2147483647 + 1 goes past 32 bits without wrapping, & joins numbers as
  // text so that "M" & 8 & "x" & 40 gives "M8x40", and a doubled quote inside a text stands for
  // one quote.
  const CaseS cases[] = {
      {"1 + 2 * 3", "7"},
      {"(1 + 2) * 3", "9"},
      {"7 / 2", "3.5"},
      {"-4 - -1", "-3"},
      {"2147483647 + 1", "2147483648"},
      {"\"M\" & 8 & \"x\" & 40", "\"M8x40\""},
      {"\"a\" + \"b\"", "\"ab\""},
      {"\"say \"\"hi\"\"\"", "\"say \\\"hi\\\"\""},
      {"3 >= 3", "true"},
      {"2.5 < 1e1", "true"},
      {"\"abc\" <> \"abc\"", "false"},
      {"True = false", "false"},
  };
  for (const CaseS& c : cases) {
    SCOPED_TRACE(c.expression);
    mzComVariantC result;
    ASSERT_EQ(call(comm, "EvalVBSExpression", args(mzComStringC(c.expression)), result), 0u);
    EXPECT_EQ(result.literalText().toStdString(), c.literal);
  }
}

TEST_F(ScriptExpressions, FailuresAreFailedCallsNotCrashes) {
  // The rows cover syntax errors, a division by zero, mixed types and unknown names. The last one
  // is a single string, made of three adjacent literals, whose deep nesting must end in a failed
  // call and not exhaust the stack.
  for (const char* bad : {"", "1 +", "(1", "\"open", "1 2", "3 / 0", "\"a\" * 2", "1 < \"a\"", "nowhere(1)",
                          "Unknown.f()", "1..2", "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
                          "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
                          "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((1"}) {
    SCOPED_TRACE(bad);
    mzComVariantC result;
    EXPECT_NE(call(comm, "EvalVBSExpression", args(mzComStringC(bad)), result), 0u);
    // The status is not enough; a failed evaluation also has to leave an error behind.
    EXPECT_TRUE(mzComGetLastError());
  }
}

// Functions can be called with the module name in front, without it, or as members of the module
// object.
TEST_F(ScriptExpressions, ModulesDefineFunctions) {
  ASSERT_EQ(load("' thread tools\nFunction Pitch(d) = d / 8\nFunction Name(d, l) = \"M\" & d & \"x\" & l\n"
                 "Function Fits(d) = Pitch(d) >= 1\n",
                 "ExprThreads"),
            1);
  mzComVariantC result;
  ASSERT_EQ(call(comm, "EvalVBSExpression", args(mzComStringC("ExprThreads.Name(8, 40)")), result), 0u);
  EXPECT_EQ(result.asString().toStdString(), "M8x40");
  // Fits is found without its module name and calls Pitch in turn: 16 / 8 is 2, which is at least
  // 1.
  ASSERT_EQ(call(comm, "EvalVBSExpression", args(mzComStringC("Fits(16)")), result), 0u);
  EXPECT_EQ(result.literalText().toStdString(), "true");
  // A module's functions are its members; a wrong argument count is no member.
  mzComVariantC module;
  // Item finds the module although the letter case differs from the name it was loaded under.
  ASSERT_EQ(call(modules, "Item", args(mzComStringC("exprthreads")), module), 0u);
  mzComPtrT<mzIUnknown> object;
  module.getObject(object);
  const mzIDispatchC moduleObject(object);
  ASSERT_EQ(call(moduleObject, "Pitch", args(12), result), 0u);
  EXPECT_EQ(result.literalText().toStdString(), "1.5");
  EXPECT_NE(call(moduleObject, "Pitch", args(1, 2), result), 0u);

  // Loaded once: a second load of the name keeps the first module.
  EXPECT_EQ(load("Function Pitch(d) = 0", "ExprThreads"), 1);
  // 16 / 8 gives 2; had the second load replaced the function, the result would be 0.
  ASSERT_EQ(call(moduleObject, "Pitch", args(16), result), 0u);
  EXPECT_EQ(result.literalText().toStdString(), "2");
}

TEST_F(ScriptExpressions, BadModulesAreNotLoaded) {
  TempDir folder;
  // The path of the written file is passed to load where the other tests pass source text.
  const std::string file = folder.write("tools.vbs", "Function Twice(x) = x * 2\n");
  EXPECT_EQ(load(file, "ExprFile"), 1);
  mzComVariantC result;
  ASSERT_EQ(call(comm, "EvalVBSExpression", args(mzComStringC("Twice(21)")), result), 0u);
  EXPECT_EQ(result.literalText().toStdString(), "42");
  // In order: no function name, an unclosed parameter list, an incomplete body, an unsupported
  // keyword and a number as parameter.
  for (const char* bad : {"Function (x) = 1", "Function F(x = 1", "Function F(x) = x +", "Sub F()", "Function F(1) = 2"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(load(bad, "ExprBad"), 0);
  }
  // A refused source must leave no module under its name.
  EXPECT_NE(call(modules, "Item", args(mzComStringC("ExprBad")), result), 0u);
  // Endless recursion ends as a failure.
  ASSERT_EQ(load("Function Loop(x) = Loop(x + 1)", "ExprLoop"), 1);
  // The module loads because its syntax is valid; only evaluating it fails, as x grows without an
  // end condition.
  EXPECT_NE(call(comm, "EvalVBSExpression", args(mzComStringC("Loop(0)")), result), 0u);
}

}  // namespace
