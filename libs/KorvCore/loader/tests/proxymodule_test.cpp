// Script module classes: the module and symbol-table tear-offs, symbols, and running a script.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "KorvCore/loader/proxyfactory.h"
#include "KorvCore/loader/proxymodule.h"
#include "KorvCore/loader/tests/proxytest.h"

namespace {

using proxytest::query;

// A fake engine object answering "mzIUnknown" and the given interface name, not counted.
template <class I>
class FakeC : public I {
 public:
  // The name pointer is stored, not copied, so the string must live as long as the fake. A null
  // name leaves "mzIUnknown" as the sole id answered.
  explicit FakeC(const char* name) : m_name(name) {}
  int32_t queryInterface(const mzIIDS& id, mzIUnknown*& out) override {
    if (mzIIDSEqual(id, IID_mzIUnknown()) || (m_name && mzIIDSEqualName(id, m_name))) {
      mzComSlotAssign(out, static_cast<mzIUnknown*>(this));
      return 0;
    }
    // A refused id returns 1 and leaves the caller's slot as it was.
    return 1;
  }
  // The two answers are constants with no counter behind them, and release() deletes nothing, so
  // the tests can keep the fakes as locals or members.
  int32_t addRef() override { return 2; }
  int32_t release() override { return 1; }

 private:
  const char* m_name;
};

// One log shared by the runner and the code bag, so a test can check the order of calls across
// both. Clear it before each runScript() whose calls are compared.
std::vector<std::string> g_calls;

// Turns a value into log text; "?" stands for a value whose toString() fails.
std::string textOf(const mzComVariantC& value) {
  mzComStringC out;
  return value.toString(out) == 0 ? out.toStdString() : std::string("?");
}

// Logs the calls that runScript() makes on it. Each of them succeeds except prepare(), whose
// answer the test chooses through prepareResult.
class RunnerC : public FakeC<mzScriptRunnerI> {
 public:
  RunnerC() : FakeC(nullptr) {}
  int32_t reserved3() override { return 1; }
  int32_t setSymbolTable(mzIUnknown* table) override {
    g_calls.push_back(table ? "table" : "no table");
    return 0;
  }
  int32_t reserved5() override { return 1; }
  int32_t run(const mzComVariantC& value) override {
    g_calls.push_back("run " + textOf(value));
    return 0;
  }
  int32_t setCode(const mzComVariantC& code) override {
    g_calls.push_back("code " + textOf(code));
    return 0;
  }
  int32_t prepare(int32_t mode, const mzComVariantC& entry) override {
    // Logged before the result is returned, so a failing prepare() still shows up as the last
    // entry.
    g_calls.push_back("prepare " + std::to_string(mode) + " " + textOf(entry));
    return prepareResult;
  }
  int32_t prepareResult = 0;
};

class RunnerSourceC : public FakeC<mzScriptRunnerSourceI> {
 public:
  RunnerSourceC() : FakeC(nullptr) {}
  int32_t createRunner(int32_t options, mzComPtrT<mzIUnknown>& out) override {
    // Without a runner the slot is left alone but the answer is still 0, so a caller must look at
    // the pointer and not just at the result.
    if (runner) mzComSlotAssign(out.slot(), static_cast<mzIUnknown*>(runner));
    return 0;
  }
  RunnerC* runner = nullptr;
};

class CodeBagC : public FakeC<mzScriptCodeBagI> {
 public:
  CodeBagC() : FakeC("mzScriptCodeBagI") {}
  int32_t compile(mzComPtrT<mzIUnknown>&, const mzComStringC& text, const mzComVariantArrayC& arguments,
                  mzComVariantC& code, mzComVariantC& entry) override {
    // The argument's text is logged when there is exactly one argument; any other count logs an
    // empty variant instead.
    mzComVariantC first = arguments.size() == 1 ? mzComVariantC(arguments[0]) : mzComVariantC();
    g_calls.push_back("compile " + text.toStdString() + " " + textOf(first));
    // Two different markers, so the log shows which output went where: "C1" must turn up in
    // setCode() and "E1" in prepare().
    code = mzComVariantC("C1");
    entry = mzComVariantC("E1");
    return 0;
  }
  int32_t reserved4() override { return 1; }
  int32_t reserved5() override { return 1; }
  int32_t getRunnerSource(mzComPtrT<mzIUnknown>& out) override {
    mzComSlotAssign(out.slot(), static_cast<mzIUnknown*>(&source));
    return 0;
  }
  RunnerSourceC source;
};

// A module with a method, a property that can only be read, and a code bag it fills on request.
class testModuleC : public vbsProxyModuleC {
  PROXY_DECLARE_CLASS(testModuleC)

 public:
  mzComStringC Greet(const mzComStringC& who) { return mzComStringC("hello ") + who; }
  int32_t Size() { return 7; }
  // Puts the fake bag into m_codeBag, or answers 1 when the test set none, which is how a module
  // without an engine is played.
  int32_t moduleOperation1(intptr_t, intptr_t) override {
    if (bag) m_codeBag = static_cast<mzIUnknown*>(bag);
    return bag ? 0 : 1;
  }
  CodeBagC* bag = nullptr;
};
// Each row gives the name, the kind, the argument count and the stub that calls the method; the
// row with a null name ends the table.
const proxyMethodS kModuleMethods[] = {
    {"Greet", proxyKindCall, 1, &proxyStubT<&testModuleC::Greet>::stub},
    {"Size", proxyKindGet, 0, &proxyStubT<&testModuleC::Size>::stub},
    {nullptr, 0, 0, nullptr},
};
PROXY_DEFINE_CLASS(testModuleC, vbsProxyModuleC, "testModuleC", kModuleMethods)

// Engine-backed strings need the build's engine library.
class ProxyModule : public ::testing::Test {
 protected:
  // The last argument 0 keeps a value that is already set in the environment, so the build's
  // directory is only a default.
  static void SetUpTestSuite() { setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 0); }
};

}  // namespace

TEST_F(ProxyModule, ModuleClassesAreRegisteredAsPlainProxies) {
  // Both module classes derive directly from proxyObjectC, add no members of their own and carry
  // neither a creation name nor a create function.
  for (const proxyClassInfoS* record : {&vbsProxyModuleC::classInfo(), &cppProxyModuleC::classInfo()}) {
    EXPECT_EQ(record->bases[0], &proxyObjectC::classInfo()) << record->className;
    EXPECT_EQ(proxyMemberCount(record->methods), 0) << record->className;
    EXPECT_EQ(record->creationName, nullptr) << record->className;
    EXPECT_EQ(record->create, nullptr) << record->className;
  }
  EXPECT_EQ(std::string(vbsProxyModuleC::classInfo().className), "vbsProxyModuleC");
  EXPECT_EQ(std::string(cppProxyModuleC::classInfo().className), "cppProxyModuleC");
}

TEST_F(ProxyModule, SymbolsCallTheMemberOfTheirOwnName) {
  mzComObjPtrT<testModuleC> module(new testModuleC());
  mzComPtrT<mzScriptSymbolTableI> table = query<mzScriptSymbolTableI>(module.get());
  ASSERT_TRUE(table);
  EXPECT_EQ(module->refCount(), 2);  // the tear-off counts on its module

  mzComPtrT<mzIDispatch> greet, size;
  // The member is declared as "Greet", so this lookup also shows that case does not matter.
  ASSERT_EQ(table->lookupSymbol(0, "greet", 0, greet), 0);
  ASSERT_EQ(table->lookupSymbol(0, "Size", 0, size), 0);  // a property is a symbol too
  // The slot is filled beforehand to show that a failed lookup returns 1 without clearing it.
  mzComPtrT<mzIDispatch> untouched(static_cast<mzIDispatch*>(module.get()));
  EXPECT_EQ(table->lookupSymbol(0, "Missing", 0, untouched), 1);
  EXPECT_EQ(untouched.get(), static_cast<mzIDispatch*>(module.get()));
  untouched.release();

  mzComVariantArrayC arguments;
  arguments.append(mzComVariantC("world"));
  mzComVariantC result;
  mzComPtrT<mzIException> exception;
  // The symbol is bound to "Greet" at lookup, so the name passed here is ignored. The same goes
  // for the empty name given to the "Size" symbol below.
  ASSERT_EQ(greet->invokeByName("SomethingElse", proxyKindCall, arguments, result, exception), 0u);
  EXPECT_EQ(textOf(result), "hello world");
  ASSERT_EQ(size->invokeByName("", proxyKindGet, mzComVariantArrayC(), result, exception), 0u);
  int value = 0;
  EXPECT_EQ(result.getInt(value), 0);
  EXPECT_EQ(value, 7);

  mzComPtrT<mzIUnknown> other;
  EXPECT_EQ(greet->queryInterface(mzIIDSConst("mzIWeakRef"), other.slot()), 1);
  EXPECT_EQ(table->reserved3(), 1);
  EXPECT_EQ(table->reserved7(), 1);
}

TEST_F(ProxyModule, TheModuleTargetForwardsToTheModule) {
  mzComObjPtrT<testModuleC> module(new testModuleC());
  mzComPtrT<mzScriptModulI> target = query<mzScriptModulI>(module.get());
  ASSERT_TRUE(target);
  // Both targets are held while they are compared, so different addresses prove that each query
  // made its own tear-off.
  mzComPtrT<mzScriptModulI> second = query<mzScriptModulI>(module.get());
  EXPECT_NE(target.get(), second.get());
  second.release();

  mzComVariantArrayC arguments;
  arguments.append(mzComVariantC("you"));
  mzComVariantC result;
  mzComPtrT<mzIException> exception;
  ASSERT_EQ(target->invokeByName("Greet", proxyKindCall, arguments, result, exception), 0u);
  EXPECT_EQ(textOf(result), "hello you");

  mzComPtrT<mzScriptSymbolTableI> table;
  EXPECT_EQ(target->getSymbolTable(table), 0);
  EXPECT_TRUE(table);
  // Filled beforehand, as in the lookup test, but with the opposite outcome: getCodeObject() fails
  // and also empties the slot.
  mzComPtrT<mzIUnknown> code(static_cast<mzIDispatch*>(module.get()));
  EXPECT_EQ(target->getCodeObject(code), 1);
  EXPECT_FALSE(code);
  EXPECT_EQ(target->moduleOperation2(0, 0), 1);
  EXPECT_EQ(target->reserved9(), 1);
  EXPECT_EQ(target->reserved12(), 1);
  // Once these tear-offs are gone, the one reference left must be the test's own; a higher count
  // would mean that one of them leaked its hold on the module.
  table.release();
  target.release();
  EXPECT_EQ(module->refCount(), 1);
}

TEST_F(ProxyModule, RunScriptCompilesAndRunsWithTheModulesSymbols) {
  mzComObjPtrT<testModuleC> module(new testModuleC());
  CodeBagC bag;
  RunnerC runner;
  // The chain the module follows: its bag hands out the runner source, which hands out this
  // runner.
  bag.source.runner = &runner;
  module->bag = &bag;

  g_calls.clear();
  EXPECT_EQ(module->runScript("x = 1", mzComVariantC(), mzComVariantC("P")), 0);
  // The symbols are set before the code, and the code before prepare(). The value "P" goes to
  // run() alone; the 42 is what the bag logged for its compile arguments, not something passed in
  // by the test.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"compile x = 1 42", "table", "code C1", "prepare 1 E1", "run P"}));

  g_calls.clear();
  // A failing prepare() must stop the script: runScript() returns 1 and no "run" entry follows.
  runner.prepareResult = 1;
  EXPECT_EQ(module->runScript("y", mzComVariantC(), mzComVariantC("P")), 1);
  EXPECT_EQ(g_calls.back(), "prepare 1 E1");
}

TEST_F(ProxyModule, RunScriptFailsCleanlyWhenTheEngineGivesNothing) {
  mzComObjPtrT<testModuleC> noBag(new testModuleC());
  // With no bag, moduleOperation1() answers 1 and the run fails before anything is compiled.
  EXPECT_EQ(noBag->runScript("x", mzComVariantC(), mzComVariantC()), 1);

  mzComObjPtrT<testModuleC> module(new testModuleC());
  CodeBagC bag;  // its runner source hands out no runner
  module->bag = &bag;
  EXPECT_EQ(module->runScript("x", mzComVariantC(), mzComVariantC()), 1);
}
