// Constrain by cylinder with the scripted user picking holes of a plate's 2 x 2 hole pattern: the
// bolt placed at the seed hole and patterned, or one bolt per picked hole; the assembly saved and
// read back, the bolts measured against the hole centres.
#include <functional>

#include "KorvCadWin/scriptingproxy.h"
#include "placement/tests/placement_kit.h"

namespace placementKit {
namespace {

using PlacementStrategies::ConstrainByCylinderStrategy;

// Each test gets its own bolt file, plate part, assembly holding the plate, and strategy. Tests
// that run a table of cases call TearDown and SetUp themselves, so both must work more than once
// on the same object.
class CylinderPlacement : public PlacementHost {
 public:
  // The order matters: the bolt, the plate and the assembly are all built through fx, so the base
  // goes first, and the assembly is made from the plate's saved file, so the plate comes before
  // it.
  void SetUp() override {
    PlacementHost::SetUp();
    bolt = makeBolt(*fx);
    plate.emplace(*fx);
    target.emplace(*fx, plate->file);
    placed(bolt);
    strategy = mzComObjPtrT<ConstrainByCylinderStrategy>(new ConstrainByCylinderStrategy());
  }
  // Releases in the reverse order of use: the strategy lets go of its references before the
  // assembly goes, the assembly before the plate it was built from, and the base comes last.
  void TearDown() override {
    strategy = mzComObjPtrT<ConstrainByCylinderStrategy>();
    target.reset();
    plate.reset();
    PlacementHost::TearDown();
  }
  // Picks the top circles of the holes at the given centres (z = 10, the plate's top face).
  void pickHoles(std::initializer_list<std::pair<double, double>> centres) {
    int ignored = 0;
    // Called before the first pick, as in the tests that pick for themselves. A failed ASSERT
    // returns only from this helper, so the calling test still runs on to its own checks.
    ASSERT_EQ(strategy->GetDoExecuteImmediate(ignored), 0u);
    EXPECT_EQ(ignored, 0);
    for (const auto& c : centres) {
      // The number is the 1-based position in the part body's Edges(), so 0 means that no circle
      // has this centre. The pick names the edge through the occurrence "Plate:1", because the
      // user picks in the assembly and not in the part.
      const int edge = plate->circleAt(c.first, c.second, 10.0);
      ASSERT_GT(edge, 0);
      pick("Plate:1/edge:" + std::to_string(edge), c.first, c.second, 10.0);
    }
  }
  // EndExecute follows a failed Execute too, and the status returned is the one from Execute. The
  // tests check the lock and the dialog's notification only after both calls.
  uint32_t execute(mzComStringC& errors) {
    const uint32_t status = strategy->Execute(request->placement(), errors);
    strategy->EndExecute();
    return status;
  }
  // The bolt stands on the hole: its connection point at the hole's top centre, its axis along z
  // (down into the hole when it is mated, up when flush).
  static void expectSeated(const hostMatrixT& m, double x, double y, double zDirection, const std::string& what) {
    // Column 3 of the matrix is the position and column 2 the direction of the bolt's z axis. A
    // bolt mated at hole (5, 5) has position 5, 5, 10 and z axis 0, 0, -1. The x and y axes are
    // not checked, so a turn about the hole's own axis is accepted.
    EXPECT_NEAR(m[0][3], x, 1e-8) << what;
    EXPECT_NEAR(m[1][3], y, 1e-8) << what;
    EXPECT_NEAR(m[2][3], 10.0, 1e-8) << what;
    EXPECT_NEAR(m[2][2], zDirection, 1e-8) << what;
    EXPECT_NEAR(m[0][2], 0.0, 1e-8) << what;
    EXPECT_NEAR(m[1][2], 0.0, 1e-8) << what;
  }

  std::filesystem::path bolt;
  std::optional<plateS> plate;
  std::optional<targetS> target;
  mzComObjPtrT<ConstrainByCylinderStrategy> strategy;
};

TEST_F(CylinderPlacement, TwoHolesOfAPatternAnsweredYesGiveOneBoltAtTheSeedAndAPattern) {
  struct caseS {
    int negative;
    const char* constraint;
    // Flag 0 gives a flush constraint with the bolt's z axis up (1.0), flag 1 a mate with it down
    // (-1.0).
    double zDirection;
  } cases[] = {{0, "flush", 1.0}, {1, "mate", -1.0}};
  for (const caseS& c : cases) {
    SCOPED_TRACE(c.constraint);
    // The framework has already run SetUp once, so the first pass drops that state. Without a
    // fresh assembly for each case, bolts from the flush case would spoil the counts and the name
    // "Bolt:1" in the mate case.
    TearDown();
    SetUp();
    request->connection("Z", c.negative);
    fillPatternAnswer("Yes");
    pickHoles({{15, 5}, {15, 13}});  // two instances, neither the seed
    mzComStringC errors;
    ASSERT_EQ(execute(errors), 0u) << errors.toStdString();
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(lastNotified(), "Set:Success=1");

    const std::filesystem::path file = fx->target("Plate bolts.iam");
    // The checks below read the file back from disk, so they cover what was really saved and not
    // just the state of the open document.
    target->doc.SaveAs(file.u16string(), false);
    savedDocC saved(file);
    ASSERT_TRUE(saved.ok()) << saved.error();
    ASSERT_EQ(saved.doc().occurrences.size(), 5u) << "the plate, the bolt and three pattern copies";
    std::map<std::u16string, hostMatrixT> at;
    for (const auto& o : saved.doc().occurrences) at[o.name] = o.matrix;
    expectSeated(at[u"Bolt:1"], 5, 5, c.zDirection, "the bolt at the seed hole");
    // Two constraints hold one bolt: the first follows the flag, the second is a mate in both
    // cases. Both name "Bolt:1", so the three copies get their places from the pattern and have no
    // constraints of their own.
    ASSERT_EQ(saved.doc().constraints.size(), 2u);
    EXPECT_EQ(saved.doc().constraints[0].kind, c.constraint);
    EXPECT_EQ(saved.doc().constraints[1].kind, "mate");
    for (const auto& constraint : saved.doc().constraints) EXPECT_EQ(constraint.occurrence2, u"Bolt:1");
    EXPECT_NE(saved.doc().occurrencePatternsXml.find("Rectangular Pattern1"), std::string::npos);
    // Every hole holds one bolt, coaxial and seated.
    const double holes[][2] = {{15, 5}, {5, 13}, {15, 13}};
    // The order of the pattern copies is left open: each is looked up by its position among the
    // three holes other than the seed. A copy standing away from these holes is not counted, and
    // the total then falls short of 3.
    int found = 0;
    for (const auto& [name, m] : at) {
      if (name == u"Plate:1" || name == u"Bolt:1") continue;
      for (const auto& h : holes)
        if (std::fabs(m[0][3] - h[0]) < 1e-8 && std::fabs(m[1][3] - h[1]) < 1e-8) {
          expectSeated(m, h[0], h[1], c.zDirection, hostUtf8(name));
          ++found;
        }
    }
    EXPECT_EQ(found, 3);
  }
}

// The picks are the seed hole and one instance of the same pattern. With "No" the pattern is
// ignored: the assembly ends with the plate and two bolts, and four constraints, two for each
// bolt.
TEST_F(CylinderPlacement, AnsweredNoEveryPickedHoleGetsItsOwnBolt) {
  request->connection("Z", 1);
  fillPatternAnswer("No");
  pickHoles({{5, 5}, {15, 13}});
  mzComStringC errors;
  ASSERT_EQ(execute(errors), 0u) << errors.toStdString();
  EXPECT_EQ(target->def.OccurrencePatterns().Count(), 0);
  ASSERT_EQ(target->def.Occurrences().Count(), 3);
  // The bolts are numbered in the order of the picks, so "Bolt:1" belongs to (5, 5) and "Bolt:2"
  // to (15, 13).
  expectSeated(matrixOf(target->occurrence(u"Bolt:1").Transformation()), 5, 5, -1.0, "first");
  expectSeated(matrixOf(target->occurrence(u"Bolt:2").Transformation()), 15, 13, -1.0, "second");
  EXPECT_EQ(target->def.Constraints().Count(), 4);
}

// No answer is prepared for the pattern question. Giving up the choice is not an error: the status
// is 0 and the dialog hears success, though the plate remains the only occurrence.
TEST_F(CylinderPlacement, AbortedChoicePlacesNothingAndEndsThePlacement) {
  request->connection();
  pickHoles({{5, 5}});  // the dialog gives no option: the choice failed
  mzComStringC errors;
  EXPECT_EQ(execute(errors), 0u);
  EXPECT_EQ(target->def.Occurrences().Count(), 1);
  EXPECT_EQ(lastNotified(), "Set:Success=1");
}

TEST_F(CylinderPlacement, PicksThatGiveNoHoleAreRefusedAndTheDialogIsReleased) {
  struct caseS {
    const char* what;
    // Takes the fixture as an argument because the picks must be made after the loop has set it up
    // again for the case.
    std::function<void(CylinderPlacement&)> pickWhat;
    const char* message;
  } cases[] = {
      {"nothing picked", [](CylinderPlacement&) {}, "Msg_placement_010"},
      {"a face", [](CylinderPlacement& t) { t.pick("Plate:1/face:1"); }, "Msg_placement_010"},
      {"an occurrence", [](CylinderPlacement& t) { t.pick("Plate:1"); }, "Msg_placement_010"},
      {"a straight edge",
       [](CylinderPlacement& t) {
         // Picks the first edge whose curve type is not 5124, then stops. An edge that is no
         // circle gets a message of its own, 011, while a face, an occurrence or no pick at all
         // gives 010.
         EdgesPtr edges = SurfaceBodyPtr(t.plate->part.def.SurfaceBodies().Item(1)).Edges();
         for (int32_t i = 1; i <= edges.Count(); ++i)
           if (EdgePtr(edges.Item(i)).CurveType() != 5124) return t.pick("Plate:1/edge:" + std::to_string(i));
       },
       "Msg_placement_011"},
  };
  for (const caseS& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    request->connection();
    int ignored = 0;
    strategy->GetDoExecuteImmediate(ignored);
    c.pickWhat(*this);
    mzComStringC errors;
    EXPECT_EQ(execute(errors), 1u);
    EXPECT_EQ(errors.toStdString(), tr(c.message).toStdString());
    EXPECT_EQ(target->def.Occurrences().Count(), 1);
    EXPECT_EQ(lastNotified(), "Set:Success=0");
    // The lock must be gone after a refusal as well, or the next placement would find the manager
    // still locked.
    EXPECT_FALSE(manager->IsPlaceManagerLocked());
  }
}

TEST_F(CylinderPlacement, MissingConnectionNamesStopThePlacementUnlocked) {
  fillPatternAnswer("No");
  // The three values are written by hand to get a direction that readConnectionNames refuses. The
  // pick and the pattern answer are both usable, so the failure can come only from the names.
  request->values["PointName"] = mzComVariantC("CP1");
  request->values["DirectionName"] = mzComVariantC("x");  // directions are upper case
  request->values["DirectionNegative"] = mzComVariantC(0);
  pickHoles({{5, 5}});
  mzComStringC errors;
  EXPECT_EQ(execute(errors), 1u);
  EXPECT_EQ(target->def.Occurrences().Count(), 1);
  EXPECT_FALSE(manager->IsPlaceManagerLocked());
  EXPECT_EQ(lastNotified(), "Set:Success=0");
}

TEST_F(CylinderPlacement, AHostFailureReachesTheDialogAsAFailure) {
  request->connection();
  fillPatternAnswer("No");
  pickHoles({{5, 5}});
  // The rule makes the flush call fail, the one this default connection leads to. The assert stops
  // the test if the rule is not accepted, since the placement would then simply succeed.
  ASSERT_TRUE(fx->host().faults().add("AssemblyConstraints.AddFlushConstraint#*=E_FAIL \"refused\""));
  mzComStringC errors;
  EXPECT_EQ(execute(errors), 1u);
  // The user sees the strategy's own message; the host's text "refused" does not get through.
  EXPECT_EQ(errors.toStdString(), tr("Msg_placement_016").toStdString());
  EXPECT_FALSE(manager->IsPlaceManagerLocked());
  EXPECT_EQ(lastNotified(), "Set:Success=0");
}

TEST_F(CylinderPlacement, WithoutAnAssemblyNothingIsPlaced) {
  request->connection();
  // Closing the assembly leaves the plate part as the active document, and the strategy looks for
  // its target there. No pick is needed, as the refusal comes first.
  target->doc.Close(true);
  mzComStringC errors;
  EXPECT_EQ(strategy->Execute(request->placement(), errors), 1u);
  EXPECT_EQ(errors.toStdString(), tr("Msg_placement_004").toStdString()) << "the plate part is active now";
}

}  // namespace
}  // namespace placementKit

namespace placementKit {
namespace {

TEST_F(CylinderPlacement, AnAssemblyIsConstrainedThroughTheMemberItsComponentPathNames) {
  // The placed assembly holds the bolt 2 cm along x; the request names that member.
  ApplicationPtr app = fx->application();
  const std::filesystem::path sub = fx->target("Bolt set.iam");
  {
    AssemblyDocumentPtr set(app.Documents().Add(kAssembly, u"", true));
    MatrixPtr at = app.TransientGeometry().CreateMatrix();
    // Cells count from 1, so row 1, column 4 is the x position, the same cell expectSeated reads
    // as m[0][3].
    at.SetCell(1, 4, 2.0);
    set.ComponentDefinition().Occurrences().Add(bolt.u16string(), at);
    set.SaveAs(sub.u16string(), false);
  }
  // The new assembly became the active document when it was added. The target must be active again
  // before the picks and Execute, or the strategy would work on the wrong assembly.
  target->doc.Activate();
  placed(sub, "ASSEMBLY { }");
  request->connection("Z", 1);
  // Path entries count from 0, so {0} leads to the bolt, the member read below as Item(1).
  request->path = {0};
  fillPatternAnswer("No");
  pickHoles({{15, 13}});
  mzComStringC errors;
  ASSERT_EQ(execute(errors), 0u) << errors.toStdString();
  ComponentOccurrencePtr set = target->occurrence(u"Bolt set:1");
  ComponentOccurrencePtr member(set.SubOccurrences().Item(1));
  // The member's position is compared, not that of the set. If the set's own origin were seated on
  // the hole, the bolt would stand 2 cm beside it and this check would fail.
  expectSeated(matrixOf(member.Transformation()), 15, 13, -1.0, "the member through the path");
  EXPECT_EQ(target->def.Occurrences().Count(), 2);
}

}  // namespace
}  // namespace placementKit

namespace placementKit {
namespace {

TEST_F(CylinderPlacement, PreselectedEdgesAreUsedInsteadOfPicks) {
  request->connection("Z", 1);
  fillPatternAnswer("No");
  // The catalogue's selection of one hole: an object whose "GetInvEdge" answers the host edge.
  VARIANT made;
  VariantInit(&made);
  // The body's edge belongs to the part; the proxy is the same edge seen through the plate's
  // occurrence in the assembly.
  target->plate.CreateGeometryProxy(
      SurfaceBodyPtr(plate->part.def.SurfaceBodies().Item(1)).Edges().Item(plate->circleAt(15, 5, 10)), &made);
  // With false the variant takes over the reference in made without adding one, so made must not
  // be cleared afterwards.
  const hostPtrC edge(_variant_t(made, false));
  korvScriptClassH objectClass = api().defineClass("Test.HostEdge");
  const mzIDispatchC wrapped = KorvCadWin::createScriptingProxy(edge.GetInterfacePtr());
  ASSERT_TRUE(wrapped);
  // The strategy reaches the edge in steps: GetObject on the selection gives this object, and
  // GetInvEdge on that gives the wrapped edge.
  addValue(objectClass, "GetObjectType", korvSCRIPT_CALL, 0, mzComVariantC("cadObjectC"));
  addValue(objectClass, "GetInvEdge", korvSCRIPT_CALL, 0, mzComVariantC(wrapped.get()));
  korvScriptClassH selectionClass = api().defineClass("Test.Selection");
  addValue(selectionClass, "GetObject", korvSCRIPT_CALL, 0, mzComVariantC(newObject(objectClass).get()));
  mzComVariantArrayC preselections;
  preselections.append(mzComVariantC(newObject(selectionClass).get()));
  // Set before GetDoExecuteImmediate. No pick is made in this test, so the bolt can reach (15, 5)
  // only through the preselection.
  strategy->memberSetPreselections(preselections);

  int ignored = 0;
  strategy->GetDoExecuteImmediate(ignored);
  mzComStringC errors;
  ASSERT_EQ(strategy->Execute(request->placement(), errors), 0u) << errors.toStdString();
  strategy->EndExecute();
  ASSERT_EQ(target->def.Occurrences().Count(), 2);
  expectSeated(matrixOf(target->occurrence(u"Bolt:1").Transformation()), 15, 5, -1.0, "at the preselected hole");
}

}  // namespace
}  // namespace placementKit
