// The host placement manager and its catalogue: the six strategies registered once in their order,
// which strategy a request is offered to against the active document, the manual strategy's place
// command, the recorded occurrences made adjustable, and family member files.
#include <algorithm>

#include "placement/tests/placement_kit.h"

namespace placementKit {
namespace {

using namespace PlacementStrategies;

// Drives the placement catalogue from two sides. The fixture talks to the dialog by command name,
// as a script would, and reads back what the manager registered; the other tests create strategies
// directly and call them against a simulated host. `placed` sets the part and its description,
// `request` carries the type, and the active document is whatever was opened or closed last, so
// the order of these set-up calls decides what a strategy sees. Results are checked in the host's
// document, in the dialog's last notification and in the captured log or message boxes.
mzIDispatchC call(const mzIDispatchC& target, const char* name, mzComVariantArrayC args, mzComVariantC* out = nullptr) {
  mzComVariantC result;
  EXPECT_EQ(mzComInvokeByName(target, mzComStringC(name), 1, args, result), 0u) << name;
  if (out) *out = result;
  return mzComVariantGetDispatch(result);
}

// Appends in the order written, so the list reads like the argument list of the call.
mzComVariantArrayC args(std::initializer_list<mzComVariantC> values) {
  mzComVariantArrayC a;
  for (const mzComVariantC& v : values) a.append(v);
  return a;
}

// Adds to the host fixture a way to list the strategies through the dialog's commands, so that the
// tests see what the dialog really holds and not what the manager believes it registered.
class Catalogue : public PlacementHost {
 public:
  // The internal names of the registered strategies, in the dialog's order.
  std::vector<std::string> registered() {
    mzComVariantC count;
    // A dialog command is used in three steps: fetch it by name, set its parameters and execute
    // it, then ask it for a named result. The count has no parameters, so the middle step is only
    // Execute.
    const mzIDispatchC counter = call(dialog, "GetCommand", args({mzComVariantC(), mzComVariantC("GetCountPlacementStrategies")}));
    call(counter, "Execute", {});
    call(counter, "GetResult", args({mzComVariantC("Count")}), &count);
    int n = 0;
    count.toInt(n);
    std::vector<std::string> names;
    // Indexes count from 0. A new command object is fetched for each one, so no parameter or
    // result is left over from the round before.
    for (int i = 0; i < n; ++i) {
      const mzIDispatchC command =
          call(dialog, "GetCommand", args({mzComVariantC(), mzComVariantC("GetPlacementStrategyByIndex")}));
      call(command, "SetParameter", args({mzComVariantC("Index"), mzComVariantC(i)}));
      call(command, "Execute", {});
      const mzIDispatchC strategy = call(command, "GetResult", args({mzComVariantC("Strategy")}));
      mzComVariantC name;
      call(strategy, "GetInternalName", {}, &name);
      mzComStringC text;
      name.toString(text);
      names.push_back(text.toStdString());
    }
    return names;
  }
};

TEST_F(Catalogue, TheSixStrategiesAreRegisteredOnceInTheirOrder) {
  // "OnEdge" stands here twice on purpose: the second entry is the cylinder strategy, the last one
  // the negative edge strategy.
  const std::vector<std::string> order{"Manual", "OnEdge", "OnPoint", "OnTouchSurface", "OnSurface", "OnEdge"};
  EXPECT_EQ(registered(), order);
  EXPECT_TRUE(invPlacementManager::InitInstance() == manager) << "a second start keeps the manager";
  // The count after the second start shows that the strategies were not registered again.
  EXPECT_EQ(registered().size(), 6u);
  EXPECT_TRUE(manager->selectionInteraction());
  EXPECT_FALSE(manager->selectionInteraction()->running());

  // Teardown has to remove the strategies from the dialog as well as the manager itself; the
  // dialog outlives the manager here and must answer with an empty list.
  invPlacementManager::Teardown();
  EXPECT_FALSE(invPlacementManager::Instance());
  EXPECT_TRUE(registered().empty()) << "the strategies are withdrawn";
  invPlacementManager::Teardown();  // none: nothing happens
}

TEST_F(Catalogue, NamesDescriptionsAndImmediateExecution) {
  mzComObjPtrT<ManualPlaceStrategy> manual(new ManualPlaceStrategy());
  mzComObjPtrT<ConstrainByCylinderStrategy> cylinder(new ConstrainByCylinderStrategy());
  mzComObjPtrT<NegOnEdgeStrategy> edge(new NegOnEdgeStrategy());
  mzComStringC text;
  cylinder->GetDescription(text);
  // The cylinder strategy and the negative edge strategy share the first message, but only the
  // negative one adds a second line.
  EXPECT_EQ(text.toStdString(), tr("Msg_placement_007").toStdString()) << "no user-interaction hint";
  edge->GetDescription(text);
  EXPECT_EQ(text.toStdString(), (tr("Msg_placement_007") + mzComStringC("\n") + tr("Msg_placement_009")).toStdString());
  manual->GetIconName(text);
  EXPECT_EQ(text.toStdString(), KorvCadXchg::kDefaultPlacementIcon);

  // Starts at -1 so that a getter that writes nothing would fail the check.
  int immediate = -1;
  manual->GetDoExecuteImmediate(immediate);
  EXPECT_EQ(immediate, 1);
  EXPECT_FALSE(manager->selectionInteraction()->running()) << "the manual strategy starts no interaction";
  // The cylinder strategy starts picking, so an assembly is opened for it first; the manual check
  // above did not need one.
  fx->application().Documents().Add(kAssembly, u"", true);
  // Asking this question is not free of effects: for a strategy that needs picks it answers 0 and
  // also starts the selection interaction, which EndExecute stops again.
  cylinder->GetDoExecuteImmediate(immediate);
  EXPECT_EQ(immediate, 0);
  EXPECT_TRUE(manager->selectionInteraction()->running());
  cylinder->EndExecute();
  EXPECT_FALSE(manager->selectionInteraction()->running());
}

TEST_F(Catalogue, EachRequestIsOfferedToTheStrategiesThatFitTheActiveDocument) {
  // The kinds of active document a row can ask for; they differ in exactly the points that the
  // Supports helpers test.
  enum docE { none, emptyAssembly, assembly, identAssembly, part, emptyPart };
  struct caseS {
    const char* what;
    const char* type;
    bool negative;
    docE document;
    // Internal names in the order of the array `all` below. An empty list means that no strategy
    // takes the request.
    std::vector<std::string> offered;
  } cases[] = {
      {"manual into an empty assembly", "Manual", false, emptyAssembly, {"Manual"}},
      {"manual into an assembly", "Manual", false, assembly, {"Manual"}},
      {"manual, lower case", "manual", false, assembly, {}},
      {"an assembly with the catalogue ident", "Manual", false, identAssembly, {}},
      {"a part at a hole or a point", "BRX_CP_PLACE_PA", false, assembly, {"OnEdge", "OnPoint"}},
      {"a part into an empty assembly", "BRX_CP_PLACE_PA", false, emptyAssembly, {}},
      {"touching", "BRX_CP_PLACE_TS", false, assembly, {"OnTouchSurface"}},
      {"a negative part into a part", "BRX_CP_PLACE_PA", true, part, {"OnSurface", "OnEdge"}},
      {"a negative part into an assembly", "BRX_CP_PLACE_PA", true, assembly, {}},
      {"a negative part into a part without bodies", "BRX_CP_PLACE_PA", true, emptyPart, {}},
      {"a negative part, manually", "Manual", true, assembly, {}},
      {"a part into a part", "BRX_CP_PLACE_PA", false, part, {}},
  };
  for (const caseS& c : cases) {
    SCOPED_TRACE(c.what);
    // All rows run within one test, so the fixture is rebuilt by hand for each. Otherwise
    // documents from the row before would still be open and could be the active one.
    TearDown();
    SetUp();
    const std::filesystem::path bolt = makeBolt(*fx);
    // The negative flag is not set on the manager directly; it follows from the part's
    // description, so the rows also cover how it is read.
    placed(bolt, c.negative ? "PART { MTYP { NEG } }" : "PART { }");
    ApplicationPtr app = fx->application();
    if (c.document == part || c.document == emptyPart) {
      partS p(*fx);
      // The extrusion gives the part a body. Without it the part is the `emptyPart` row, which the
      // negative strategies refuse.
      if (c.document == part) p.extrude(p.rectangle(p.plane(3), 0, 0, 4, 4), 2.0);
    } else if (c.document != none) {
      AssemblyDocumentPtr doc(app.Documents().Add(kAssembly, u"", true));
      if (c.document != emptyAssembly)
        doc.ComponentDefinition().Occurrences().Add(bolt.u16string(), app.TransientGeometry().CreateMatrix());
      // The property KORV_IDENT_0 is all that sets this assembly apart from the accepted one.
      if (c.document == identAssembly)
        PropertySetPtr(doc.PropertySets().Item(u"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}")).Add(u"4711", u"KORV_IDENT_0");
    }
    request->type = c.type;
    std::vector<std::string> offered;
    // Message boxes add up over the rows, so only the difference to this count belongs to the
    // current one.
    const size_t shownBefore = commtest::shownMessages().size();
    mzComObjPtrT<KorvCadXchg::cadPlacementStrategyC> all[] = {
        mzComObjPtrT<KorvCadXchg::cadPlacementStrategyC>(new ManualPlaceStrategy()),
        mzComObjPtrT<KorvCadXchg::cadPlacementStrategyC>(new ConstrainByCylinderStrategy()),
        mzComObjPtrT<KorvCadXchg::cadPlacementStrategyC>(new PointOnSurfaceStrategy()),
        mzComObjPtrT<KorvCadXchg::cadPlacementStrategyC>(new TouchSurfaceStrategy()),
        mzComObjPtrT<KorvCadXchg::cadPlacementStrategyC>(new NegOnSurfaceStrategy()),
        mzComObjPtrT<KorvCadXchg::cadPlacementStrategyC>(new NegOnEdgeStrategy())};
    for (const auto& s : all) {
      // Starts as true, so a strategy that forgot to write its answer would turn up in the offered
      // list.
      bool supports = true;
      ASSERT_EQ(s->Supports(request->placement(), supports), 0u);
      mzComStringC name;
      s->GetInternalName(name);
      if (supports) offered.push_back(name.toStdString());
    }
    EXPECT_EQ(offered, c.offered);
    const size_t boxes = commtest::shownMessages().size() - shownBefore;
    // Only the part without bodies gets as far as the check that shows a box, and both negative
    // strategies run it, which makes 2. The other refusals fall earlier and stay silent.
    EXPECT_EQ(boxes, c.document == emptyPart ? 2u : 0u) << "one message box per refusing check";
  }
}

TEST_F(Catalogue, SupportsWithoutAnActiveDocumentIsANullPointerError) {
  const std::filesystem::path bolt = makeBolt(*fx);
  placed(bolt);
  // The part made for the request is still the active document and has to be closed to leave the
  // host without one.
  fx->application().ActiveDocument().Close(true);
  ASSERT_FALSE(fx->application().ActiveDocument());
  request->type = "Manual";
  mzComObjPtrT<ManualPlaceStrategy> manual(new ManualPlaceStrategy());
  bool supports = false;
  EXPECT_THROW(manual->Supports(request->placement(), supports), _com_error);
  // The same host state with an unknown type gives a plain refusal, which proves that the type is
  // tested before the document is fetched.
  request->type = "Other";
  EXPECT_EQ(manual->Supports(request->placement(), supports), 0u) << "the document is fetched only for a fitting type";
  EXPECT_FALSE(supports);
}

TEST_F(Catalogue, ManualPlacementRunsThePlaceCommandOfTheFilesExtension) {
  const std::filesystem::path bolt = makeBolt(*fx);
  placed(bolt);
  targetS target(*fx, bolt);
  mzComObjPtrT<ManualPlaceStrategy> manual(new ManualPlaceStrategy());
  mzComStringC errors;
  // Execute only starts the host's command. Success is reported and the dialog unlocked before the
  // user has set the part down.
  ASSERT_EQ(manual->Execute(request->placement(), errors), 0u);
  EXPECT_TRUE(errors.isEmpty());
  EXPECT_EQ(lastNotified(), "Set:Success=1");
  EXPECT_FALSE(manager->IsPlaceManagerLocked());
  // Called while the command is still waiting for its position, the situation in which clearing
  // the posted event could do harm.
  manual->EndExecute();  // the posted file goes; the running command keeps it
  std::string message;
  ASSERT_EQ(hostUserPlace(fx->host(), {"3", "4", "5"}, message), S_OK) << message;
  // The target already holds one bolt, so the placed one is the second and is named "Bolt:2".
  ASSERT_EQ(target.def.Occurrences().Count(), 2);
  const hostMatrixT m = matrixOf(target.occurrence(u"Bolt:2").Transformation());
  // The last column of the matrix holds the position, so the picked point (3, 4, 5) shows up as 3
  // in row 0 and 5 in row 2.
  EXPECT_DOUBLE_EQ(m[0][3], 3.0);
  EXPECT_DOUBLE_EQ(m[2][3], 5.0);

  // An iFeature file goes to the insert command, which the host records (in a part).
  partS part(*fx);
  // Sets the placed document's file name, from which Place chooses the command; the path passed to
  // Place is only what gets posted.
  placed(fx->target("Bore.ide"));
  ASSERT_EQ(manual->Place(_bstr_t(fx->target("Bore.ide").u16string().c_str())), 0u);
  ASSERT_EQ(hostUserPlace(fx->host(), {}, message), S_OK) << message;
  ASSERT_EQ(fx->host().ui().iFeatureInserts.size(), 1u);
}

TEST_F(Catalogue, AHostFailureOfTheManualPlacementLeavesTheDialogUnlocked) {
  const std::filesystem::path bolt = makeBolt(*fx);
  placed(bolt);
  targetS target(*fx, bolt);
  // Makes each call of PostPrivateEvent fail. Place reaches it after Execute has locked the
  // dialog, so the checks below cover the unlocking on the error path.
  ASSERT_TRUE(fx->host().faults().add("CommandManager.PostPrivateEvent#*=E_FAIL \"busy\""));
  mzComObjPtrT<ManualPlaceStrategy> manual(new ManualPlaceStrategy());
  mzComStringC errors;
  // Unlike the strategies run through tracedExecute, the manual one lets the host's exception
  // through.
  EXPECT_THROW(manual->Execute(request->placement(), errors), _com_error);
  EXPECT_FALSE(manager->IsPlaceManagerLocked());
  EXPECT_EQ(lastNotified(), "Set:Success=0");
}

TEST_F(Catalogue, ManualPlacementNeedsAnAssembly) {
  const std::filesystem::path bolt = makeBolt(*fx);  // the bolt part is active
  placed(bolt);
  mzComObjPtrT<ManualPlaceStrategy> manual(new ManualPlaceStrategy());
  mzComStringC errors;
  EXPECT_EQ(manual->Execute(request->placement(), errors), 1u);
  EXPECT_EQ(errors.toStdString(), tr("Msg_placement_004").toStdString());
  fx->application().ActiveDocument().Close(true);
  // Emptied so that the check after the second run cannot see the text of the first.
  errors = mzComStringC();
  EXPECT_EQ(manual->Execute(request->placement(), errors), 1u);
  EXPECT_TRUE(errors.isEmpty());
  // With the wrong document type the user gets a text; with no document there is no text and the
  // dialog is closed instead.
  EXPECT_FALSE(manager->IsPlaceManagerOpen()) << "without a document the placement ends";
}

TEST_F(Catalogue, AnAdjustableAssemblyMakesOnlyTheOccurrencesItAddedAdjustable) {
  const std::filesystem::path bolt = makeBolt(*fx);
  ApplicationPtr app = fx->application();
  const std::filesystem::path subFile = fx->target("Sub.iam");
  {
    // Builds a sub-assembly with one bolt inside. Assemblies can be made adjustable and parts
    // cannot, so the test needs an occurrence of each kind.
    AssemblyDocumentPtr sub(app.Documents().Add(kAssembly, u"", true));
    sub.ComponentDefinition().Occurrences().Add(bolt.u16string(), app.TransientGeometry().CreateMatrix());
    sub.SaveAs(subFile.u16string(), false);
  }
  // The creation option "adjustable" with the value "1" switches the behaviour on for this
  // request; the second half of the test leaves it out.
  placed(bolt, "ASSEMBLY { CREAOPTS { CREAOPTSETS { CREAOPTSET { KEY { \"adjustable\" } VAL { \"1\" } } } } }");
  targetS target(*fx, subFile);
  mzComObjPtrT<ManualPlaceStrategy> manual(new ManualPlaceStrategy());
  bool ready = false;
  // Takes note of the occurrences present now. The plate in the target is one of them and must
  // stay untouched, although it comes from the same file as the one added below.
  ASSERT_EQ(manual->PrepareExecute(ready), 0u);
  EXPECT_TRUE(ready);
  ComponentOccurrencePtr added = target.def.Occurrences().Add(subFile.u16string(), app.TransientGeometry().CreateMatrix());
  ComponentOccurrencePtr part = target.def.Occurrences().Add(bolt.u16string(), app.TransientGeometry().CreateMatrix());
  // Moves the selection priority away from normal, so that the check at the end shows it was put
  // back.
  target.doc.putSelectionPriority(67587);
  // The capture begins after the set-up, so the counted warnings stem from EndExecute alone.
  commtest::LogCapture log;
  manual->EndExecute();
  EXPECT_TRUE(added.Adjustable());
  EXPECT_FALSE(target.plate.Adjustable()) << "recorded before the placement";
  const std::u16string warning =
      u"Creation Warning: " + tr("Konnte das Flexible Flag nicht aktivieren").toStdWString();
  const auto texts = log.texts();
  // The part occurrences refuse, the added one and the one inside the added sub-assembly; the
  // others go on.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), warning), 2);
  EXPECT_EQ(target.doc.SelectionPriority(), kNormalSelectionPriority);

  // Not adjustable: the mass properties are updated instead.
  placed(bolt, "ASSEMBLY { }");
  // Notes the occurrences anew, so that only `another` counts as added in this second round.
  manual->PrepareExecute(ready);
  ComponentOccurrencePtr another = target.def.Occurrences().Add(subFile.u16string(), app.TransientGeometry().CreateMatrix());
  manual->EndExecute();
  EXPECT_FALSE(another.Adjustable());
}

}  // namespace
}  // namespace placementKit
