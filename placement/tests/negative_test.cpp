// The negative-part strategies with the scripted user picking faces and edges of the active part:
// the negative part cut where it was picked, for every pick of a run, the placed model left as the
// dialog gave it, one invisible coordinate system per surface pick.
#include "KorvMetaApi/metaread/metaobject.h"
#include "ifaces/libs/KorvCadProxies/cadnativevalues.h"
#include "placement/tests/placement_kit.h"

namespace placementKit {
namespace {

using namespace PlacementStrategies;

// The negative part, in millimetres: a 20 x 20 square on its sketch plane at local x 30..50,
// y 0..20, extruded 50 both ways, modelled as material (BASE), which the strategies turn into a
// cut; in the target's centimetres a 2 x 2 square 3 to 5 cm along the connection's x axis.
std::string negativePart(const char* param = "PARAM { 50 0 1 }") {
  return std::string("PART { MTYP { NEG } ITEMS { SKETCH { NAME { \"S\" } MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1 } "
                     "LOOP { LINE { POINT { 30 0 } POINT { 50 0 } } LINE { POINT { 50 0 } POINT { 50 20 } } "
                     "LINE { POINT { 50 20 } POINT { 30 20 } } LINE { POINT { 30 20 } POINT { 30 0 } } } } "
                     "BASE { NAME { \"B\" } USED { \"S\" } TYP { EXTRUDE } ") +
         param + " } } }";
}

int indexOf(const FacesPtr& faces, const FacePtr& face) {
  for (int32_t i = 1; i <= faces.Count(); ++i)
    if (FacePtr(faces.Item(i)) == face) return i;
  return 0;
}

class NegativePlacement : public PlacementHost {
 public:
  void SetUp() override {
    PlacementHost::SetUp();
    plate.emplace(*fx);
    // 40 x 40 x 2, a hole of radius 1 at (20, 20): 3200 - 2 pi cm3. The picks lie far enough from
    // the hole and the sides that a square 3 to 5.4 cm from a pick stays clear of both.
    plate->extrude(plate->rectangle(plate->plane(3), 0, 0, 40, 40), 2.0);
    plate->extrude(plate->circle(plate->plane(3), 20, 20, 1), 10.0, hostPartKit::kCut, hostPartKit::kSymmetric);
    fullVolume = plate->volume();
    ASSERT_NEAR(fullVolume, 3200.0 - 2.0 * M_PI, 1e-6);
    request->connection("Z", 1);
  }
  void TearDown() override {
    plate.reset();
    PlacementHost::TearDown();
  }
  int topFace() const {
    return indexOf(SurfaceBodyPtr(plate->def.SurfaceBodies().Item(1)).Faces(), plate->faceBelow(2, 2, 10));
  }
  int holeTopEdge() const {
    EdgesPtr edges = SurfaceBodyPtr(plate->def.SurfaceBodies().Item(1)).Edges();
    for (int32_t i = 1; i <= edges.Count(); ++i) {
      EdgePtr e(edges.Item(i));
      if (e.CurveType() == 5124 && std::fabs(CirclePtr(e.Geometry()).Center().Z() - 2.0) < 1e-9) return i;
    }
    return 0;
  }
  template <class S>
  uint32_t run(S& strategy, mzComStringC& errors) {
    const uint32_t status = strategy.Execute(request->placement(), errors);
    strategy.EndExecute();
    return status;
  }

  std::optional<partS> plate;
  double fullVolume = 0;
};

TEST_F(NegativePlacement, EverySurfacePickIsCutAndLeavesAnInvisibleCoordinateSystem) {
  placed(fx->target("Fitting.ipt"), negativePart().c_str());
  mzComObjPtrT<NegOnSurfaceStrategy> strategy(new NegOnSurfaceStrategy());
  int ignored = 0;
  strategy->GetDoExecuteImmediate(ignored);
  const int face = topFace();
  ASSERT_GT(face, 0);
  pick("face:" + std::to_string(face), 6, 6, 2);
  pick("face:" + std::to_string(face), 6, 30, 2);
  pick("face:" + std::to_string(face), 30, 6, 2);
  mzComStringC errors;
  ASSERT_EQ(run(*strategy, errors), 0u) << errors.toStdString();
  EXPECT_EQ(lastNotified(), "Set:Success=1");
  // Three squares of 2 x 2 through the 2 cm plate: 8 cm3 each, every pick a cut.
  EXPECT_NEAR(plate->volume(), fullVolume - 24.0, 1e-6);
  UserCoordinateSystemsPtr systems = plate->def.UserCoordinateSystems();
  ASSERT_EQ(systems.Count(), 3);
  for (int32_t i = 1; i <= 3; ++i) EXPECT_FALSE(UserCoordinateSystemPtr(systems.Item(i)).Visible());

  // The dialog's model is as it was: the next placement starts from the same part.
  metaObjectC root(roots.back(), 0);
  EXPECT_TRUE(metaObjectC(root.findChild(mzComStringC("ITEMS")), 0).findChild(mzComStringC("BASE")));
  EXPECT_FALSE(metaObjectC(root.findChild(mzComStringC("ITEMS")), 0).findChild(mzComStringC("CUT")));

  const std::filesystem::path file = fx->target("Cut plate.ipt");
  plate->doc.SaveAs(file.u16string(), false);
  savedDocC saved(file);
  ASSERT_TRUE(saved.ok()) << saved.error();
}

TEST_F(NegativePlacement, PicksOnAnEdgeBuildOnlyAtFullCircles) {
  placed(fx->target("Fitting.ipt"), negativePart().c_str());
  mzComObjPtrT<NegOnEdgeStrategy> strategy(new NegOnEdgeStrategy());
  int ignored = 0;
  strategy->GetDoExecuteImmediate(ignored);
  pick("face:" + std::to_string(topFace()), 6, 6, 2);  // not an edge: left out, and its point with it
  pick("edge:" + std::to_string(holeTopEdge()), 21, 20, 2);
  mzComStringC errors;
  ASSERT_EQ(run(*strategy, errors), 0u) << errors.toStdString();
  EXPECT_NEAR(plate->volume(), fullVolume - 8.0, 1e-6) << "the square beside the hole, 2 cm away from its edge";
  EXPECT_EQ(plate->def.UserCoordinateSystems().Count(), 0);
}

// The frame at a pick on the top face has its z axis into the plate and its y axis along -y (the
// host's face frame); the square lies 3 to 5 along the frame's x axis and 0 to 2 along its y axis.
TEST_F(NegativePlacement, TheFlagTurnsTheConnectionAndTheConnectionMatrixMovesIt) {
  struct caseS {
    int negative;
    double connectionX;  // the connection point along the part's x axis, cm
    double x, y;         // a point inside the square that must be cut
    double otherX, otherY;  // one that must not
  } cases[] = {
      {1, 0.0, 10, 5, 10, 7},  // y 4..6
      {0, 0.0, 10, 7, 10, 5},  // turned 180 degrees about x: y 6..8
      {1, 3.0, 7, 5, 10, 5},   // moved back by the connection point: x 6..8
  };
  for (const caseS& c : cases) {
    SCOPED_TRACE(testing::Message() << "negative " << c.negative << " connection " << c.connectionX);
    TearDown();
    SetUp();
    placed(fx->target("Fitting.ipt"), negativePart().c_str());
    request->connection("Z", c.negative);
    if (c.connectionX != 0.0) {
      matrixC4x4<double> connection;
      connection[12] = c.connectionX;
      request->values["ConnectionPointPositionInWorld"] = KorvCadProxies::matrixToNativeVariant(connection);
    }
    mzComObjPtrT<NegOnSurfaceStrategy> strategy(new NegOnSurfaceStrategy());
    int ignored = 0;
    strategy->GetDoExecuteImmediate(ignored);
    pick("face:" + std::to_string(topFace()), 6, 6, 2);
    mzComStringC errors;
    ASSERT_EQ(run(*strategy, errors), 0u) << errors.toStdString();
    EXPECT_NEAR(plate->volume(), fullVolume - 8.0, 1e-6);
    EXPECT_FALSE(plate->faceBelow(c.x, c.y, 10)) << "cut through";
    EXPECT_TRUE(plate->faceBelow(c.otherX, c.otherY, 10));
  }
}

TEST_F(NegativePlacement, RefusedTargetsAndPicks) {
  placed(fx->target("Fitting.ipt"), negativePart().c_str());
  mzComObjPtrT<NegOnSurfaceStrategy> surface(new NegOnSurfaceStrategy());
  mzComObjPtrT<NegOnEdgeStrategy> edge(new NegOnEdgeStrategy());
  int ignored = 0;
  mzComStringC errors;
  surface->GetDoExecuteImmediate(ignored);
  pick("edge:" + std::to_string(holeTopEdge()), 21, 20, 2);
  EXPECT_EQ(run(*surface, errors), 1u);
  EXPECT_EQ(errors.toStdString(), tr("Msg_placement_005").toStdString());
  EXPECT_EQ(lastNotified(), "Set:Success=0");
  edge->GetDoExecuteImmediate(ignored);
  pick("face:" + std::to_string(topFace()), 2, 2, 2);
  EXPECT_EQ(run(*edge, errors), 1u);
  EXPECT_EQ(errors.toStdString(), tr("Msg_placement_011").toStdString());
  EXPECT_NEAR(plate->volume(), fullVolume, 1e-9);

  fx->application().Documents().Add(kAssembly, u"", true);
  EXPECT_EQ(surface->Execute(request->placement(), errors), 1u);
  EXPECT_EQ(errors.toStdString(), tr("Msg_placement_027").toStdString());
}

}  // namespace
}  // namespace placementKit
