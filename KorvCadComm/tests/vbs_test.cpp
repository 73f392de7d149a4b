// Script modules and expressions through the engine's script manager and comm service.
#include <gtest/gtest.h>

#include "KorvCadComm/korvcadcommvbs.h"
#include "KorvCadComm/tests/commtest.h"

namespace {

using namespace commtest;
using namespace KorvCadComm;
using namespace script_fixture;
using commtest::app;

using ScriptModules = commtest::CommTest;

TEST_F(ScriptModules, LoadFindAndEvaluate) {
  EXPECT_FALSE(getVBSModule(s("VbsSizes")));  // never loaded
  const mzIDispatchC module = loadVBSModule(s("Function Area(w, h) = w * h\nFunction Label(w) = \"W\" & w\n"), s("VbsSizes"));
  ASSERT_TRUE(module);
  // Loaded once: the second load keeps the first definitions.
  ASSERT_TRUE(loadVBSModule(s("Function Area(w, h) = 0"), s("VbsSizes")));
  mzComVariantC result;
  EXPECT_EQ(evalVBSExpression(s("VbsSizes.Area(3, 4) + 1"), result), 1);
  EXPECT_EQ(result.literalText().toStdString(), "13");
  EXPECT_TRUE(getVBSModule(s("vbssizes")));
  mzComVariantArrayC arguments;
  arguments.append(mzComVariantC(7));
  ASSERT_EQ(mzComInvokeByName(getVBSModule(s("VbsSizes")), s("Label"), 1, arguments, result), 0u);
  EXPECT_EQ(result.asString().toStdString(), "W7");
  EXPECT_TRUE(commtest::shownMessages().empty());
}

TEST_F(ScriptModules, FailuresLeaveTheCallerAlone) {
  // A module that does not parse is not loaded.
  EXPECT_FALSE(loadVBSModule(s("Function Broken(x) = x +"), s("VbsBroken")));
  EXPECT_FALSE(getVBSModule(s("VbsBroken")));
  // An expression that does not parse is a failed evaluation: shown, the result untouched.
  mzComVariantC result(mzComStringC("kept"));
  EXPECT_EQ(evalVBSExpression(s("1 +* 2"), result), 0);
  EXPECT_EQ(result.asString().toStdString(), "kept");
  ASSERT_EQ(commtest::shownMessages().size(), 1u);
  EXPECT_EQ(commtest::shownMessages()[0].kind, korvAPP_EXCEPTION);
  // Without a comm service nothing is shown.
  app().reset();
  app().hideComponent("iface.commservice", 1);
  EXPECT_EQ(evalVBSExpression(s("1"), result), 0);
  EXPECT_TRUE(commtest::shownMessages().empty());
}

TEST_F(ScriptModules, ALoadAnsweringZeroAsksForNoModule) {
  korvScriptClassH manager = api().defineClass("brxtools.scriptmanager");
  api().setCreatable(manager, korvSCRIPT_SHARED_INSTANCE);
  korvScriptClassH modulesClass = api().defineClass("Test.Modules");
  addValue(modulesClass, "Load", korvSCRIPT_CALL, 2, mzComVariantC(0));
  const mzIDispatchC modules = newObject(modulesClass);
  addValue(manager, "Modules", korvSCRIPT_GET, 0, mzComVariantC(static_cast<mzIDispatch*>(modules.get())));
  EXPECT_FALSE(loadVBSModule(s("tools.vbs"), s("tools")));
  ASSERT_EQ(callCount(modules.get()), 1u);
  EXPECT_EQ(std::string(callAt(modules.get(), 0).name), "Load");
  EXPECT_EQ(argumentsAt(modules.get(), 0)[0].asString().toStdString(), "tools.vbs");
}

}  // namespace
