// The manager against the engine's place-manager dialog: strategies registered and withdrawn, the
// lock and open state, and the dialog's "OnDialogClosed" callback into the manager.
#include <algorithm>

#include "KorvCadXchg/tests/placementtest.h"

namespace placementtest {
namespace {

// Counts how often the dialog reports its closing. The comma expression increments first and then
// answers 0, and the base version is not called, so none of its own work on closing runs in this
// test.
class CountingManagerC : public cadPlacementManager2C {
 public:
  uint32_t InternalOnDialogClosed() override { return ++closed, 0; }
  int closed = 0;
};

// The least that makes a strategy concrete: each override answers 0 and leaves its output
// arguments untouched. The tests here use such objects only for their identity and their reference
// count.
class NamedStrategyC : public cadPlacementStrategyC {
 public:
  uint32_t GetName(mzComStringC&) override { return 0; }
  uint32_t GetDescription(mzComStringC&) override { return 0; }
  uint32_t Supports(cadPlacementC, bool&) override { return 0; }
  uint32_t PrepareExecute(bool&) override { return 0; }
  uint32_t Execute(cadPlacementC, mzComStringC&) override { return 0; }
  uint32_t EndExecute() override { return 0; }
};

using EngineDialog = PlacementTest;

// A scripting root whose command manager is the dialog, with an option manager beside it.
ProxyPtrT<KorvCadProxies::cadScriptingRootC> rootOver(const mzIDispatchC& dialog) {
  korvScriptClassH optionClass = api().defineClass("Test.Options");
  // The option manager answers "1" to any two-argument "GetStringOption" call, whichever option is
  // asked for.
  addValue(optionClass, "GetStringOption", korvSCRIPT_CALL, 2, mzComVariantC("1"));
  korvScriptClassH rootClass = api().defineClass("Test.Root");
  addValue(rootClass, "GetCommandManager", korvSCRIPT_CALL, 0, mzComVariantC(dialog.get()));
  addValue(rootClass, "GetOptionManager", korvSCRIPT_CALL, 0, mzComVariantC(newObject(optionClass).get()));
  return KorvCadProxies::wrapDispatchAsCadScriptingRoot(newObject(rootClass));
}

// Returns the dialog's recorded steps as texts, in the order of the array. A command run appears
// as "Cmd:" with its name, a parameter set as "Set:" with name and value, as in "Set:Index=1".
std::vector<std::string> stepsOf(const mzIDispatchC& dialog) {
  mzComVariantC result;
  EXPECT_EQ(mzComInvokeByName(dialog, mzComStringC("GetSteps"), 1, mzComVariantArrayC(), result), 0u);
  mzComVariantArrayC steps;
  result.getArray(steps);
  std::vector<std::string> out;
  for (uint32_t i = 0; i < steps.size(); ++i) out.push_back(text(steps[i]));
  return out;
}

TEST_F(EngineDialog, StrategiesLockAndCloseGoThroughTheDialog) {
  const mzIDispatchC dialog = mzIDispatchC::createObject("korv.placemanagerdialog");
  ASSERT_TRUE(dialog);
  const ProxyPtrT<KorvCadProxies::cadScriptingRootC> root = rootOver(dialog);

  mzComObjPtrT<CountingManagerC> manager(new CountingManagerC());
  // The manager gets its dialog through the root's "GetCommandManager", so this must succeed
  // before strategies are registered.
  ASSERT_EQ(manager->InternalInitialize(root, 1, 1), 0u);
  mzComObjPtrT<cadPlacementStrategyC> first(new NamedStrategyC()), second(new NamedStrategyC());
  manager->RegisterStrategy(first);
  manager->RegisterStrategy(second);
  // One reference is the local pointer's own, so a count of at least 2 means that somebody else
  // holds the strategy too. The check is a lower bound because further holders do no harm.
  const int held = first->refCount();
  EXPECT_GE(held, 2) << "the registration keeps the strategy alive";

  manager->LockUI();
  EXPECT_TRUE(manager->IsPlaceManagerLocked());
  manager->UnlockUI();
  EXPECT_FALSE(manager->IsPlaceManagerLocked());
  EXPECT_TRUE(manager->IsPlaceManagerOpen());
  // Ending the placement closes the dialog, which calls back into the manager; the counter must
  // then be exactly 1, so neither a missing nor a doubled callback passes.
  manager->EndPlace();
  EXPECT_FALSE(manager->IsPlaceManagerOpen());
  EXPECT_EQ(manager->closed, 1) << "closing calls the manager back by name";

  mzComVariantArrayC clear;
  mzComVariantC ignored;
  // Steps recorded while registering and locking are dropped here, so the list read below holds
  // only what the withdrawal does and position 4 counts from its start.
  mzComInvokeByName(dialog, mzComStringC("ClearSteps"), 1, clear, ignored);
  ASSERT_EQ(manager->InternalDeinitialize(), 0u);
  const std::vector<std::string> steps = stepsOf(dialog);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "Cmd:UnregisterPlacementStrategy"), 2);
  // The two strategies have the indexes 0 and 1. Taking index 1 out first leaves index 0 valid for
  // the second withdrawal.
  EXPECT_EQ(steps[4], "Set:Index=1") << "the last strategy goes first";
  {
    mzComVariantArrayC which;
    which.append(mzComVariantC());
    which.append(mzComVariantC("GetCountPlacementStrategies"));
    mzComVariantC command, answer;
    ASSERT_EQ(mzComInvokeByName(dialog, mzComStringC("GetCommand"), 1, which, command), 0u);
    const mzIDispatchC count = mzComVariantGetDispatch(command);
    // The count is a command of its own: it has to be executed before its "Count" result can be
    // read.
    mzComInvokeByName(count, mzComStringC("Execute"), 1, mzComVariantArrayC(), answer);
    mzComVariantArrayC name;
    name.append(mzComVariantC("Count"));
    mzComInvokeByName(count, mzComStringC("GetResult"), 1, name, answer);
    EXPECT_EQ(text(answer), "0") << "every strategy is withdrawn";
  }
  mzComVariantC count;
  mzComVariantArrayC query;
  // The dialog still knows the parameter of the last registration after the withdrawal. That was
  // the second strategy, so the pointer must be its, compared as the same interface type on both
  // sides.
  query.append(mzComVariantC("RegisterPlacementStrategy"));
  query.append(mzComVariantC("Strategy"));
  EXPECT_EQ(mzComInvokeByName(dialog, mzComStringC("GetParameter"), 1, query, count), 0u);
  EXPECT_EQ(mzComVariantGetDispatch(count).get(), static_cast<mzIDispatch*>(second.get()));
}

TEST_F(EngineDialog, AnswersSetByATestComeFirst) {
  const mzIDispatchC dialog = mzIDispatchC::createObject("korv.placemanagerdialog");
  mzComObjPtrT<cadPlacementManager2C> manager(new cadPlacementManager2C());
  ASSERT_EQ(manager->InternalInitialize(rootOver(dialog), 1, 1), 0u);

  mzComVariantArrayC answer;
  // An answer is set as three values: the command, the name of its result and the value. "Yes" for
  // "Option" must arrive as choice 1.
  answer.append(mzComVariantC("DisplayChoiceDialog2"));
  answer.append(mzComVariantC("Option"));
  answer.append(mzComVariantC("Yes"));
  mzComVariantC ignored;
  ASSERT_EQ(mzComInvokeByName(dialog, mzComStringC("SetAnswer"), 1, answer, ignored), 0u);
  // Starts at -1 so that the 1 expected below can only come from the call.
  int choice = -1;
  EXPECT_EQ(manager->DisplayFillPatternChoiceDialog(choice), 0u);
  EXPECT_EQ(choice, 1);

  mzComVariantArrayC failing;
  failing.append(mzComVariantC("DisplayChoiceDialog2"));
  // Now the command's execution itself answers 0. The manager must return 1 and set the choice
  // back to -1, so the 1 left from the successful call does not pass for a new answer.
  failing.append(mzComVariantC(0));
  ASSERT_EQ(mzComInvokeByName(dialog, mzComStringC("SetExecuteAnswer"), 1, failing, ignored), 0u);
  EXPECT_EQ(manager->DisplayFillPatternChoiceDialog(choice), 1u);
  EXPECT_EQ(choice, -1);
  manager->InternalDeinitialize();
}

}  // namespace
}  // namespace placementtest
