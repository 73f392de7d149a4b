// Point on surface and touch surface with the scripted user's picks: the bolt placed at a click on
// a planar face of a turned and moved plate, and parts touching picked cylinders and spheres.
#include "ifaces/libs/KorvCadProxies/cadnativevalues.h"
#include "placement/tests/placement_kit.h"

namespace placementKit {
namespace {

using namespace PlacementStrategies;

// The plate turned 90 degrees about z and moved by (100, 50, 20): a plate point (x, y, z) lands at
// (100 - y, 50 + x, 20 + z).
constexpr hostMatrixT kPlateAt{{{0, -1, 0, 100}, {1, 0, 0, 50}, {0, 0, 1, 20}, {0, 0, 0, 1}}};

class SurfacePlacement : public PlacementHost {
 public:
  void SetUp() override {
    PlacementHost::SetUp();
    bolt = makeBolt(*fx);
    plate.emplace(*fx);
    target.emplace(*fx, plate->file, &kPlateAt);
    placed(bolt);
  }
  void TearDown() override {
    target.reset();
    plate.reset();
    PlacementHost::TearDown();
  }
  std::filesystem::path bolt;
  std::optional<plateS> plate;
  std::optional<targetS> target;
};

TEST_F(SurfacePlacement, OnlyTheClickOnAPlanarFacePlacesTheBoltThere) {
  struct caseS {
    int negative;
    const char* constraint;
    double zDirection;
  } cases[] = {{1, "mate", -1.0}, {0, "flush", 1.0}};
  for (const caseS& c : cases) {
    SCOPED_TRACE(c.constraint);
    TearDown();
    SetUp();
    request->connection("Z", c.negative);
    mzComObjPtrT<PointOnSurfaceStrategy> strategy(new PointOnSurfaceStrategy());
    int ignored = 0;
    strategy->GetDoExecuteImmediate(ignored);
    // A hole's cylinder, an edge, then the top face at plate (20, 24, 10), assembly (76, 70, 30).
    pick("Plate:1/face:" + std::to_string(faceOfType(plate->part.def, 5891)), 95, 56, 25);
    pick("Plate:1/edge:1", 0, 0, 0);
    pick("Plate:1/face:" + std::to_string(plate->faceBelow(20, 24, 20)), 76, 70, 30);
    mzComStringC errors;
    ASSERT_EQ(strategy->Execute(request->placement(), errors), 0u) << errors.toStdString();
    strategy->EndExecute();
    EXPECT_EQ(lastNotified(), "Set:Success=1");

    const std::filesystem::path file = fx->target("Plate bolt.iam");
    target->doc.SaveAs(file.u16string(), false);
    savedDocC saved(file);
    ASSERT_TRUE(saved.ok()) << saved.error();
    ASSERT_EQ(saved.doc().occurrences.size(), 2u);
    ASSERT_EQ(saved.doc().constraints.size(), 1u);
    EXPECT_EQ(saved.doc().constraints[0].kind, c.constraint);
    const hostMatrixT m = saved.doc().occurrences[1].matrix;
    EXPECT_NEAR(m[2][3], 30.0, 1e-8) << "on the top face";
    EXPECT_NEAR(m[2][2], c.zDirection, 1e-8);
    if (c.negative) {
      // The mate's bias point, the click in assembly space, brings the bolt there.
      EXPECT_NEAR(m[0][3], 76.0, 1e-6) << "at the click";
      EXPECT_NEAR(m[1][3], 70.0, 1e-6);
    }
  }
}

TEST_F(SurfacePlacement, WithoutAClickOnAPlanarFaceNothingIsPlaced) {
  request->connection();
  mzComObjPtrT<PointOnSurfaceStrategy> strategy(new PointOnSurfaceStrategy());
  int ignored = 0;
  strategy->GetDoExecuteImmediate(ignored);
  pick("Plate:1/edge:1", 0, 0, 0);
  mzComStringC errors;
  EXPECT_EQ(strategy->Execute(request->placement(), errors), 1u);
  EXPECT_EQ(errors.toStdString(), tr("Msg_placement_005").toStdString());
  EXPECT_EQ(target->def.Occurrences().Count(), 1);
  EXPECT_FALSE(manager->selectionInteraction()->running());
  EXPECT_EQ(lastNotified(), "Set:Success=0");
}

class TouchPlacement : public PlacementHost {
 public:
  // A request whose contact point lies on the placed part's contact face.
  void contactAt(double x, double y, double z) {
    request->type = "BRX_CP_PLACE_TS";
    request->values["ConnectionPointPositionInPart_0"] = KorvCadProxies::vectorToNativeVariant(vectorC3d<double>(x, y, z));
  }
  uint32_t run(mzComStringC& errors) {
    mzComObjPtrT<TouchSurfaceStrategy> strategy(new TouchSurfaceStrategy());
    bool ready = false;
    strategy->PrepareExecute(ready);
    const uint32_t status = strategy->Execute(request->placement(), errors);
    strategy->EndExecute();
    return status;
  }
  void start() {
    mzComObjPtrT<TouchSurfaceStrategy> strategy(new TouchSurfaceStrategy());
    int ignored = 0;
    strategy->GetDoExecuteImmediate(ignored);
  }
};

TEST_F(TouchPlacement, SpheresOfOneRadiusWithinTheToleranceTouchConcentrically) {
  struct caseS {
    double radius;
    const char* message;  // empty: placed
  } cases[] = {{5.0, ""}, {5.0000005, ""}, {5.00001, "Msg_placement_034"}};
  for (const caseS& c : cases) {
    SCOPED_TRACE(c.radius);
    TearDown();
    SetUp();
    const std::filesystem::path seat = makeBall(*fx, "Seat.ipt", 5.0);
    const std::filesystem::path ball = makeBall(*fx, "Ball.ipt", c.radius);
    hostMatrixT at{{{1, 0, 0, 10}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    targetS target(*fx, seat, &at);
    placed(ball);
    contactAt(c.radius, 0, 0);
    start();
    pick("Seat:1/face:1", 15, 0, 0);
    mzComStringC errors;
    if (*c.message) {
      EXPECT_EQ(run(errors), 1u);
      EXPECT_EQ(errors.toStdString(), tr(c.message).toStdString());
      EXPECT_EQ(target.def.Occurrences().Count(), 1) << "the new occurrence is deleted";
      EXPECT_EQ(lastNotified(), "Set:Success=0");
      continue;
    }
    ASSERT_EQ(run(errors), 0u) << errors.toStdString();
    ASSERT_EQ(target.def.Occurrences().Count(), 2);
    const hostMatrixT m = matrixOf(ComponentOccurrencePtr(target.def.Occurrences().Item(2)).Transformation());
    EXPECT_NEAR(m[0][3], 10.0, 1e-6) << "concentric";
    EXPECT_NEAR(m[1][3], 0.0, 1e-6);
    EXPECT_NEAR(m[2][3], 0.0, 1e-6);
    EXPECT_EQ(target.doc.SelectionPriority(), kNormalSelectionPriority);
  }
}

TEST_F(TouchPlacement, ABoltTouchingTwoHolesOfAFilledPatternLeavesNoStrayOccurrence) {
  const std::filesystem::path bolt = makeBolt(*fx);
  plateS plate(*fx);
  targetS target(*fx, plate.file);
  placed(bolt);
  contactAt(0.9, 0, 6);  // on the bolt's cylinder
  fillPatternAnswer("Yes");
  start();
  // The cylinders of the holes at (15, 5) and (15, 13): the pattern's instances.
  const auto holeFace = [&](double x, double y) {
    FacesPtr faces = SurfaceBodyPtr(plate.part.def.SurfaceBodies().Item(1)).Faces();
    for (int32_t i = 1; i <= faces.Count(); ++i) {
      FacePtr face(faces.Item(i));
      if (face.SurfaceType() != 5891) continue;
      PointPtr base = CylinderPtr(face.Geometry()).BasePoint();
      if (std::fabs(base.X() - x) < 1e-9 && std::fabs(base.Y() - y) < 1e-9) return i;
    }
    return 0;
  };
  pick("Plate:1/face:" + std::to_string(holeFace(15, 5)), 16, 5, 5);
  pick("Plate:1/face:" + std::to_string(holeFace(15, 13)), 16, 13, 5);
  mzComStringC errors;
  ASSERT_EQ(run(errors), 0u) << errors.toStdString();
  // The plate, the bolt at the seed hole and its three copies: nothing else.
  ASSERT_EQ(target.def.Occurrences().Count(), 5);
  EXPECT_EQ(target.def.OccurrencePatterns().Count(), 1);
  EXPECT_EQ(target.def.Constraints().Count(), 1);
  const hostMatrixT m = matrixOf(target.occurrence(u"Bolt:1").Transformation());
  EXPECT_NEAR(m[0][3], 5.0, 1e-8) << "coaxial with the seed hole";
  EXPECT_NEAR(m[1][3], 5.0, 1e-8);
  EXPECT_NEAR(std::fabs(m[2][2]), 1.0, 1e-8);
}

TEST_F(TouchPlacement, PicksWithoutACurvedFaceAreRefused) {
  const std::filesystem::path bolt = makeBolt(*fx);
  plateS plate(*fx);
  targetS target(*fx, plate.file);
  placed(bolt);
  contactAt(0.9, 0, 6);
  mzComStringC errors;
  start();
  EXPECT_EQ(run(errors), 1u);
  EXPECT_EQ(errors.toStdString(), tr("Msg_placement_039").toStdString());
  start();
  pick("Plate:1/face:" + std::to_string(plate.faceBelow(20, 24, 20)), 20, 24, 10);
  EXPECT_EQ(run(errors), 1u);
  EXPECT_EQ(errors.toStdString(), tr("Msg_placement_032").toStdString());
  EXPECT_EQ(target.def.Occurrences().Count(), 1);

  // A ball touching a cylinder: the part's sphere needs a sphere.
  const std::filesystem::path ball = makeBall(*fx, "Ball.ipt", 1.0);
  target.doc.Activate();
  placed(ball);
  contactAt(1.0, 0, 0);
  fillPatternAnswer("No");  // the hole is one of the pattern's
  start();
  pick("Plate:1/face:" + std::to_string(faceOfType(plate.part.def, 5891)), 6, 5, 5);
  EXPECT_EQ(run(errors), 1u);
  EXPECT_EQ(errors.toStdString(), tr("Msg_placement_033").toStdString());
  EXPECT_EQ(target.def.Occurrences().Count(), 1);

  // No request parameter for the contact point: nothing happens, and no message.
  request->values.erase("ConnectionPointPositionInPart_0");
  errors = mzComStringC();
  EXPECT_EQ(run(errors), 1u);
  EXPECT_TRUE(errors.isEmpty());
}

}  // namespace
}  // namespace placementKit
