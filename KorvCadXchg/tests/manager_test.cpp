// The placement manager client: the command conversation with the dialog (configuration,
// strategies, lock and state), the document getters with their fallbacks, the dialog's callback,
// and the two choice dialogs.
#include <optional>

#include "KorvCadXchg/tests/placementtest.h"

namespace placementtest {
namespace {

// A strategy that does nothing: its overrides answer 0 and leave their output arguments as they
// were. The registration test needs only its identity as a dispatch object.
class NullStrategyC : public cadPlacementStrategyC {
 public:
  uint32_t GetName(mzComStringC&) override { return 0; }
  uint32_t GetDescription(mzComStringC&) override { return 0; }
  uint32_t Supports(cadPlacementC, bool&) override { return 0; }
  uint32_t PrepareExecute(bool&) override { return 0; }
  uint32_t Execute(cadPlacementC, mzComStringC&) override { return 0; }
  uint32_t EndExecute() override { return 0; }
};

// Lets the hook behind OnDialogClosed report status 1, so that the callback test reaches the
// failure path.
class ClosingFailsC : public cadPlacementManager2C {
 public:
  uint32_t InternalOnDialogClosed() override { return 1; }
};

class Manager : public PlacementTest {
 protected:
  void SetUp() override {
    PlacementTest::SetUp();
    dialog.emplace();
    manager = mzComObjPtrT<cadPlacementManager2C>(new cadPlacementManager2C());
  }
  // Released in the reverse order of the set-up: an initialised manager holds on to the dialog's
  // root, so it goes before the dialog, and both go before the base fixture shuts down.
  void TearDown() override {
    manager = mzComObjPtrT<cadPlacementManager2C>();
    dialog.reset();
    PlacementTest::TearDown();
  }
  // Initialised, with the steps of the initialisation forgotten.
  void initialise() {
    // A failed ASSERT leaves only this helper, not the test that called it, so the failure is
    // recorded and the test body still runs on.
    ASSERT_EQ(manager->InternalInitialize(dialog->root, 1, 1), 0u);
    dialog->steps.clear();
  }
  // A foreign model object that names its interface.
  mzIDispatchC modelObject(const char* className, const char* type) {
    korvScriptClassH cls = api().defineClass(className);
    addValue(cls, "GetObjectType", korvSCRIPT_CALL, 0, mzComVariantC(type));
    return newObject(cls);
  }

  // Optional, because a plain member would be built with the fixture object, before SetUp has run
  // the base set-up, and would outlive TearDown.
  std::optional<FakeDialog> dialog;
  mzComObjPtrT<cadPlacementManager2C> manager;
};

using Steps = std::vector<std::string>;

TEST_F(Manager, InitialisationConfiguresTheDialogWithThePreviewOption) {
  struct CaseS {
    mzComVariantC option;
    const char* preview;
  };
  // The option is compared as text with exactly "1". As numbers "01" and " 1" would equal 1 too,
  // yet both must switch the preview off, as do "true" and the empty text.
  for (const CaseS& c : {CaseS{mzComVariantC("1"), "1"}, CaseS{mzComVariantC("01"), "0"}, CaseS{mzComVariantC(" 1"), "0"},
                         CaseS{mzComVariantC("true"), "0"}, CaseS{mzComVariantC(""), "0"}}) {
    SCOPED_TRACE(text(c.option));
    dialog->steps.clear();
    dialog->option = c.option;
    ASSERT_EQ(manager->InternalInitialize(dialog->root, 1, 0), 0u);
    EXPECT_EQ(dialog->steps, (Steps{"Cmd:ConfigurePlaceManagerDialog", "Set:AllowAutoRepeat=1",
                                    "Set:NegativePartsHandlingMode=0", std::string("Set:DisplayPreviewImages=") + c.preview,
                                    "Set:Callback=object", "Execute"}));
  }
  EXPECT_EQ(dialog->rootArguments.back(), dialog->root->getDispatch().get()) << "the command is asked with the root";
  EXPECT_EQ(mzComVariantGetDispatch(dialog->parameters["Callback"]).get(), static_cast<mzIDispatch*>(manager.get()));
  EXPECT_TRUE(dialog->parameters["DisplayPreviewImages"].isInt());
}

// The whole conversation is 3 steps for the count, 7 for each of the 3 strategies and 5 for the
// closing configuration, 29 in all.
TEST_F(Manager, DeinitialisationUnregistersEveryReportedStrategyFromTheLast) {
  initialise();
  const mzIDispatchC strategy = newObject(api().defineClass("Test.Strategy"));
  // A count of 3 must lead to the indexes 2, 1, 0. Going down keeps the indexes still to be asked
  // valid, since removing the last entry does not shift the ones before it.
  dialog->results["Count"] = mzComVariantC(3);
  dialog->results["Strategy"] = mzComVariantC(strategy.get());
  ASSERT_EQ(manager->InternalDeinitialize(), 0u);
  Steps expected{"Cmd:GetCountPlacementStrategies", "Execute", "Get:Count"};
  for (const char* index : {"2", "1", "0"})
    expected.insert(expected.end(), {"Cmd:GetPlacementStrategyByIndex", std::string("Set:Index=") + index, "Execute",
                                     "Get:Strategy", "Cmd:UnregisterPlacementStrategy", "Set:Strategy=object", "Execute"});
  // The reset puts an empty value in place of the callback, so that the manager is no longer set
  // there. The preview option is not sent again.
  expected.insert(expected.end(), {"Cmd:ConfigurePlaceManagerDialog", "Set:AllowAutoRepeat=0",
                                   "Set:NegativePartsHandlingMode=0", "Set:Callback=empty", "Execute"});
  EXPECT_EQ(dialog->steps, expected);
  EXPECT_EQ(mzComVariantGetDispatch(dialog->parameters["Strategy"]).get(), strategy.get());
  EXPECT_THROW(manager->LockUI(), KorvCadProxies::cadExceptionC) << "the root is dropped";

  initialise();
  // Count now has no answer, so the loop is skipped and 3 + 5 = 8 steps remain.
  dialog->results.clear();
  ASSERT_EQ(manager->InternalDeinitialize(), 0u);
  EXPECT_EQ(dialog->steps, (Steps{"Cmd:GetCountPlacementStrategies", "Execute", "Get:Count",
                                  "Cmd:ConfigurePlaceManagerDialog", "Set:AllowAutoRepeat=0",
                                  "Set:NegativePartsHandlingMode=0", "Set:Callback=empty", "Execute"}))
      << "without a count nothing is unregistered, the configuration is still reset";
}

TEST_F(Manager, DialogOperationsAreOneCommandEach) {
  initialise();
  mzComObjPtrT<cadPlacementStrategyC> strategy(new NullStrategyC());
  manager->RegisterStrategy(strategy);
  // Checked before UnregisterStrategy, which writes the same Strategy parameter; afterwards the
  // value would no longer show what the registration had sent.
  EXPECT_EQ(mzComVariantGetDispatch(dialog->parameters["Strategy"]).get(), static_cast<mzIDispatch*>(strategy.get()));
  manager->UnregisterStrategy(strategy);
  manager->LockUI();
  manager->UnlockUI();
  manager->NotifyPlacementFinished(1);
  manager->EndPlace();
  EXPECT_EQ(dialog->steps,
            (Steps{"Cmd:RegisterPlacementStrategy", "Set:Strategy=object", "Execute", "Cmd:UnregisterPlacementStrategy",
                   "Set:Strategy=object", "Execute", "Cmd:LockPlaceManagerDialog", "Execute",
                   "Cmd:UnlockPlaceManagerDialog", "Execute", "Cmd:NotifyPlacementFinished", "Set:Success=1", "Execute",
                   "Cmd:ClosePlaceManagerDialog", "Execute"}));
}

// The flags accept an integer variant and nothing that would need a conversion. A wrong type does
// not fail; it reads as false, like a closed or unlocked dialog.
TEST_F(Manager, StateFlagsAreReadStrictlyAsIntegers) {
  initialise();
  dialog->results["IsOpen"] = mzComVariantC(1);
  dialog->results["IsLocked"] = mzComVariantC(0);
  EXPECT_TRUE(manager->IsPlaceManagerOpen());
  EXPECT_FALSE(manager->IsPlaceManagerLocked());
  dialog->results["IsOpen"] = mzComVariantC(true);
  dialog->results["IsLocked"] = mzComVariantC("1");
  EXPECT_FALSE(manager->IsPlaceManagerOpen()) << "a boolean is no integer";
  EXPECT_FALSE(manager->IsPlaceManagerLocked());
  EXPECT_EQ(dialog->since(dialog->steps.size() - 3), (Steps{"Cmd:GetPlaceManagerState", "Execute", "Get:IsLocked"}));
}

// The dialog answers with a document alone, so the getters must climb down from it: document,
// GetRootModelDefinition, GetDefaultRepresentation. The command runs once per getter, and the
// fallbacks are further Get steps on that same command.
TEST_F(Manager, PlacedDefinitionAndRepresentationFallBackWithinOneCommand) {
  initialise();
  const mzIDispatchC representation = modelObject("Test.Rep", "cadModelRepresentationC");
  korvScriptClassH definitionClass = api().defineClass("Test.Def");
  addValue(definitionClass, "GetObjectType", korvSCRIPT_CALL, 0, mzComVariantC("cadModelDefinitionC"));
  addValue(definitionClass, "GetDefaultRepresentation", korvSCRIPT_CALL, 0, mzComVariantC(representation.get()));
  const mzIDispatchC definition = newObject(definitionClass);
  korvScriptClassH documentClass = api().defineClass("Test.Doc");
  addValue(documentClass, "GetObjectType", korvSCRIPT_CALL, 0, mzComVariantC("cadDocumentC"));
  addValue(documentClass, "GetRootModelDefinition", korvSCRIPT_CALL, 0, mzComVariantC(definition.get()));
  const mzIDispatchC document = newObject(documentClass);
  dialog->results["CadDocument"] = mzComVariantC(document.get());

  const ProxyPtrT<KorvCadProxies::cadModelDefinitionC> placed = manager->GetCadPlacedModelDefinition();
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->getDispatch().get(), definition.get());
  EXPECT_EQ(dialog->steps, (Steps{"Cmd:GetPlaceManagerPlacedDocument", "Execute", "Get:CadModelDefinition",
                                  "Get:CadDocument"}));

  dialog->steps.clear();
  // Two results are missing this time. The representation is looked for directly, then through the
  // definition, then through the document, whose root definition supplies its default
  // representation.
  const ProxyPtrT<KorvCadProxies::cadModelRepresentationC> shown = manager->GetCadPlacedModelRepresentation();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->getDispatch().get(), representation.get());
  EXPECT_EQ(dialog->steps, (Steps{"Cmd:GetPlaceManagerPlacedDocument", "Execute", "Get:CadModelRepresentation",
                                  "Get:CadModelDefinition", "Get:CadDocument"}));

  EXPECT_FALSE(manager->GetCadTargetAssemblyModelDefinition()) << "the target has no fallback";
  EXPECT_EQ(manager->GetCadTargetAssemblyDocument()->getDispatch().get(), document.get());
  dialog->results.clear();
  EXPECT_FALSE(manager->GetCadPlacedModelDefinition()) << "neither a definition nor a document";
}

// A number is not turned into text: 12 gives an empty name, exactly as the missing representation
// name does. A caller cannot tell the two apart.
TEST_F(Manager, NamesAreReadStrictlyAsStrings) {
  initialise();
  dialog->results["CadDocumentFileName"] = mzComVariantC("C:/parts/bolt.ipt");
  dialog->results["CadModelDefinitionName"] = mzComVariantC(12);
  EXPECT_EQ(manager->GetCadPlacedDocumentFileName().toStdString(), "C:/parts/bolt.ipt");
  EXPECT_EQ(manager->GetCadPlacedModelDefinitionName().toStdString(), "");
  EXPECT_EQ(manager->GetCadPlacedModelRepresentationName().toStdString(), "");
}

// The callback is called by name, and without initialise(), so it must work with no root set.
TEST_F(Manager, DialogCallbackAnswersOneOrFails) {
  CallS closed = callByName(manager.get(), "OnDialogClosed");
  EXPECT_EQ(closed.status, 0u);
  EXPECT_EQ(text(closed.result), "1");

  // The hook's nonzero status does not come back as an answer. It turns into a failed call whose
  // exception names the member as its source.
  mzComObjPtrT<cadPlacementManager2C> failing(new ClosingFailsC());
  closed = callByName(failing.get(), "OnDialogClosed");
  EXPECT_NE(closed.status, 0u);
  EXPECT_EQ(partsOf(closed.exception).source, u"OnDialogClosed");
  EXPECT_EQ(partsOf(closed.exception).description, u"Error in OnDialogClosed");
}

TEST_F(Manager, WithoutARootEveryDialogOperationThrows) {
  EXPECT_THROW(manager->EndPlace(), KorvCadProxies::cadExceptionC);
  EXPECT_THROW(manager->IsPlaceManagerOpen(), KorvCadProxies::cadExceptionC);
  // Starts at a value that is no valid answer. The -1 afterwards shows that the output is reset
  // before the missing root raises the exception.
  int answer = 5;
  EXPECT_THROW(manager->DisplayFillPatternChoiceDialog(answer), KorvCadProxies::cadExceptionC);
  EXPECT_EQ(answer, -1);
}

// ---- choice dialogs ---------------------------------------------------------------------------

TEST_F(Manager, ChoiceAnswersGiveStatusAndAnswer) {
  initialise();
  struct CaseS {
    std::optional<const char*> option;
    int execute;
    uint32_t status;
    int answer;
  };
  // The comparison is exact, so "yes" counts as no answer, just like "Abort" and a missing option.
  // In the last case "Yes" lies ready, but the failed run must keep it from being read.
  for (const CaseS& c : {CaseS{"Yes", 1, 0, 1}, CaseS{"No", 1, 0, 0}, CaseS{"Abort", 1, 1, -1}, CaseS{"yes", 1, 1, -1},
                         CaseS{std::nullopt, 1, 1, -1}, CaseS{"Yes", 0, 1, -1}}) {
    SCOPED_TRACE(std::string(c.option.value_or("none")) + " execute " + std::to_string(c.execute));
    dialog->results.clear();
    if (c.option) dialog->results["Option"] = mzComVariantC(*c.option);
    dialog->executeAnswer = c.execute;
    dialog->steps.clear();
    api().clearCalls();  // the call record holds the objects called
    // release returns the count that remains, so the pair reads the current count and leaves it
    // unchanged.
    const int32_t held = (dialog->manager->addRef(), dialog->manager->release());
    int answer = 7;
    EXPECT_EQ(manager->DisplayFillPatternChoiceDialog(answer), c.status);
    EXPECT_EQ(answer, c.answer);
    // The calls just made were recorded and hold references again; without clearing them the count
    // would come out too high.
    api().clearCalls();
    EXPECT_EQ((dialog->manager->addRef(), dialog->manager->release()), held) << "the command manager is released";
    EXPECT_EQ(dialog->steps.back(), c.execute ? "Get:Option" : "Execute") << "no answer is read after a failed run";
  }
}

TEST_F(Manager, ChoiceDialogsSetTheirTexts) {
  initialise();
  dialog->results["Option"] = mzComVariantC("No");
  int answer = -1;
  EXPECT_EQ(manager->DisplayCreateHolesChoiceDialog(answer), 0u);
  EXPECT_EQ(answer, 0);
  const Steps holes = dialog->steps;
  // Options, OptionTexts and OptionIcons belong together by position: the first caption and icon
  // go with Yes, the second with No. A change of order in one list must be made in the others.
  EXPECT_EQ(holes, (Steps{"Cmd:DisplayChoiceDialog2", "Set:Title=Bauteil platzieren",
                          "Set:SidePanelText=Möchten Sie in der Baugruppe Bohrlöcher erzeugen?", "Set:NoOKCancel=0",
                          "Set:AllowPersistence=0", "Set:Persistence=0", "Set:Options=[Yes,No]",
                          "Set:OptionTexts=[Bohrungen erzeugen,Bohrungen nicht erzeugen]",
                          "Set:OptionIcons=[:dlgchoice/choice.png,:dlgchoice/choice.png]", "Execute", "Get:Option"}));
  for (const char* flag : {"NoOKCancel", "AllowPersistence", "Persistence"})
    EXPECT_TRUE(dialog->parameters[flag].isInt()) << flag << " goes as an integer, not a boolean";

  // From here the steps are picked by position: 0 is the command, 1 the title, 2 the panel text, 7
  // the captions and 8 the icons. A parameter added in between shifts them.
  dialog->steps.clear();
  EXPECT_EQ(manager->DisplayFillPatternChoiceDialog(answer), 0u);
  EXPECT_EQ(dialog->steps[1], holes[1]) << "both dialogs have one title";
  EXPECT_EQ(dialog->steps[2], "Set:SidePanelText=Möchten Sie das Muster mit Instanzen füllen?");
  EXPECT_EQ(dialog->steps[7],
            "Set:OptionTexts=[Das Muster mit Instanzen füllen,Instanzen nur an gewählten Positionen erstellen]");
  EXPECT_EQ(dialog->steps[8],
            "Set:OptionIcons=[:cadassist_place/fill_pattern_24x24.png,:cadassist_place/fill_selected_24x24.png]");
}

}  // namespace
}  // namespace placementtest
