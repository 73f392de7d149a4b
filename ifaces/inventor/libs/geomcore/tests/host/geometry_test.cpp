// Geometry helpers and face and edge queries on a real part of the host.
#include <gtest/gtest.h>

#include <cmath>

#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "ifaces/inventor/libs/geomcore/tests/host/tools_env.h"
#include "platform/inventor/testing/part_kit.h"

namespace {

using namespace hostPartKit;
using V = vectorC3d<double>;

constexpr int32_t kPlanar = 5890;
constexpr int32_t kCylindrical = 5891;

// A plate 8..12 × 8..12 × 0..1 with a boss of radius 1 about (10, 10) up to z = 3 (cm). Faces
// named below: the plate's top (z = 1, a square with the boss's disc cut out), the boss's side and
// its top disc (z = 3, centre (10, 10, 3)). Both top faces have parameter ranges far from 0.
struct bossS : partS {
  FacePtr plateTop, bossSide, bossTop;
  explicit bossS(const hostFixtureC& fx) : partS(fx) {
    extrude(rectangle(plane(3), 8, 8, 12, 12), 1.0);
    extrude(circle(plane(3), 10, 10, 1), 3.0);
    plateTop = faceBelow(9, 9, 5);
    bossTop = faceBelow(10, 10, 5);
    bossSide = firstHit({10, 13, 2}, {0, -1, 0});
  }
};

V pointOf(const FacePtr& f) {
  V p, n;
  facePointAndNormal(f, p, n);
  return p;
}

TEST(HostGeometry, FacePointAndNormalLieOnTheFaceWhereverItsParameterRangeLies) {
  hostFixtureC fx;
  bossS part(fx);
  ASSERT_TRUE(part.bossTop && part.plateTop && part.bossSide);
  ASSERT_EQ(part.bossTop.SurfaceType(), kPlanar);
  ASSERT_EQ(part.bossSide.SurfaceType(), kCylindrical);
  for (const FacePtr& face : {part.bossTop, part.plateTop}) {
    // The ranges lie far from 0: steps sized by |umax| + |umin| would leave them at once, and the
    // disc's low corner is off the disc.
    Box2dPtr range = face.Evaluator().ParamRangeRect();
    EXPECT_GT(std::fabs(range.MinPoint().X()) + std::fabs(range.MaxPoint().X()),
              2 * (range.MaxPoint().X() - range.MinPoint().X()));
    V p, n;
    facePointAndNormal(face, p, n);
    const vecS back = vecOf(face.GetClosestPointTo(part.tg.CreatePoint(p.x, p.y, p.z)));
    EXPECT_NEAR(std::hypot(back.x - p.x, back.y - p.y, back.z - p.z), 0, 1e-9);
    EXPECT_NEAR(std::fabs(n.z), 1, 1e-12);
  }
  // On the disc: z = 3 and within radius 1 of its centre.
  const V top = pointOf(part.bossTop);
  EXPECT_NEAR(top.z, 3, 1e-12);
  EXPECT_LE(std::hypot(top.x - 10, top.y - 10), 1 + 1e-9);
  // On the cylinder: distance 1 from the axis, 0 <= z <= 3.
  const V side = pointOf(part.bossSide);
  EXPECT_NEAR(std::hypot(side.x - 10, side.y - 10), 1, 1e-9);
}

TEST(HostGeometry, PointOnEntityStrictAndOnTheFacesPlane) {
  hostFixtureC fx;
  bossS part(fx);
  struct caseS {
    V p;
    int strict;
    int expected;
  } cases[] = {
      {{10, 10, 3}, 1, 1},     // the disc's centre
      {{10.5, 10, 3}, 1, 1},   // inside the disc
      {{10, 10, 3.001}, 1, 0}, // above it
      {{11.5, 10, 3}, 0, 0},   // on its plane but outside its range box
  };
  for (const caseS& c : cases)
    EXPECT_EQ(isPointOnEntity(c.p, part.bossTop, c.strict), c.expected) << c.p.x << " " << c.p.z << " " << c.strict;
  // The plate's top at the boss's centre: in the boss, 1 from the face, but inside the face's box
  // (8..12 × 8..12 × 1) and on its plane z = 1.
  EXPECT_EQ(isPointOnEntity({10, 10, 1}, part.plateTop, 1), 0);
  EXPECT_EQ(isPointOnEntity({10, 10, 1}, part.plateTop, 0), 1);
  EXPECT_EQ(isPointOnEntity({10, 10, 1.01}, part.plateTop, 0), 0);
}

TEST(HostGeometry, ASlantedFacesPlaneIsTheFacesOwnNotItsBoxCorners) {
  hostFixtureC fx;
  partS part(fx);
  // A wedge from a triangle of the x-z plane's sketch, 4 thick about it: x >= 0, z >= 0,
  // x / 2 + z / 4 <= 1, -2 <= y <= 2; its slanted face then bored through at x = 1, y = 0 (radius 0.3).
  PlanarSketchPtr s = part.sketch(part.plane(2));
  SketchPointPtr c0 = s.SketchPoints().Add(part.tg.CreatePoint2d(0, 0));
  SketchPointPtr c1 = s.SketchPoints().Add(part.tg.CreatePoint2d(4, 0));
  SketchPointPtr c2 = s.SketchPoints().Add(part.tg.CreatePoint2d(0, 2));
  s.SketchLines().AddByTwoPoints(c0, c1);
  s.SketchLines().AddByTwoPoints(c1, c2);
  s.SketchLines().AddByTwoPoints(c2, c0);
  part.extrude(s.Profiles().AddForSolid(), 4.0, kJoin, kSymmetric);
  part.extrude(part.circle(part.plane(3), 1, 0, 0.3), 20.0, kCut, kSymmetric);
  FacePtr slanted = part.faceBelow(0.3, 0, 10);
  ASSERT_TRUE(slanted);
  V p0, n;
  facePointAndNormal(slanted, p0, n);
  ASSERT_GT(std::fabs(n.x), 0.1);  // slanted: its range box's low corner is off its plane
  ASSERT_GT(std::fabs(n.z), 0.1);
  // The bore's centre on the slanted plane: not on the face, but on its plane inside its box.
  const V q{1, 0, p0.z - (n.x * (1 - p0.x) + n.y * (0 - p0.y)) / n.z};
  EXPECT_EQ(isPointOnEntity(q, slanted, 1), 0);
  EXPECT_EQ(isPointOnEntity(q, slanted, 0), 1);
  EXPECT_EQ(isPointOnEntity(q + n * 0.01, slanted, 0), 0);
}

TEST(HostGeometry, FaceByRayTakesTheFaceContainingThePointInEitherDirection) {
  hostFixtureC fx;
  bossS part(fx);
  // From a point on the plate's top, looking up (nothing above) and then down.
  FacePtr found;
  ASSERT_EQ(findFaceByRay(part.tg, {9, 9, 1}, {0, 0, 1}, part.def, found), 1);
  EXPECT_TRUE(found == part.plateTop);
  // From a point on the boss's side, whichever way the ray goes along x.
  found = FacePtr();
  ASSERT_EQ(findFaceByRay(part.tg, {10, 11, 2}, {0, -1, 0}, part.def, found), 1);
  EXPECT_TRUE(found == part.bossSide);
  // A point in the air is on no face the rays meet.
  found = FacePtr();
  EXPECT_EQ(findFaceByRay(part.tg, {9, 9, 2}, {0, 0, 1}, part.def, found), 0);
  EXPECT_FALSE(found);
}

TEST(HostGeometry, EdgeQueriesOnTheBossCircle) {
  hostFixtureC fx;
  bossS part(fx);
  // The disc's only edge: the circle of radius 1 at z = 3 between the disc and the cylinder.
  EdgesPtr edges = part.bossTop.Edges();
  ASSERT_EQ(edges.Count(), 1);
  EdgePtr circle(edges.Item(1));
  EXPECT_TRUE(pickFaceOfEdge(circle) == part.bossTop);  // the plane wins over the cylinder
  const vecS n = vecOf(circularEdgeNormal(circle));
  EXPECT_NEAR(std::fabs(n.z), 1, 1e-9);
  EXPECT_NEAR(n.x, 0, 1e-9);
  // From the circle's centre: its radius; from (10, 10, 7): sqrt(1 + 16).
  EXPECT_NEAR(distanceToEdgeCurve(circle, {10, 10, 3}), 1, 1e-9);
  EXPECT_NEAR(distanceToEdgeCurve(circle, {10, 10, 7}), std::sqrt(17.0), 1e-9);
  // Nearest edge of the whole part to (12.1, 12.1, 0.5): the plate's vertical edge at (12, 12).
  EdgePtr nearest;
  ASSERT_TRUE(findNearestEdge(part.def, {12.1, 12.1, 0.5}, nearest));
  const vecS c = vecOf(nearest.GetClosestPointTo(part.tg.CreatePoint(12.1, 12.1, 0.5)));
  EXPECT_NEAR(c.x, 12, 1e-9);
  EXPECT_NEAR(c.y, 12, 1e-9);
  EXPECT_NEAR(c.z, 0.5, 1e-9);
}

TEST(HostGeometry, CollectFacesListsEveryFaceOncePerEdgeSide) {
  hostFixtureC fx;
  partS part(fx);
  part.extrude(part.rectangle(part.plane(3), 0, 0, 4, 2), 1.0);
  // A box: 6 faces of 4 edges, each edge with 2 faces: 6 × 4 × 2 entries, each face 4 × 2 times.
  SurfaceBodyPtr body(part.def.SurfaceBodies().Item(1));
  ObjectCollectionPtr faces = collectFaces(body);
  ASSERT_EQ(faces.Count(), 48);
  FacePtr first(body.Faces().Item(1));
  int seen = 0;
  for (int i = 1; i <= 48; ++i) seen += FacePtr(faces.Item(i)) == first ? 1 : 0;
  EXPECT_EQ(seen, 8);
}

TEST(HostGeometry, ObjectTypesMatricesPointsAndNames) {
  hostFixtureC fx;
  bossS part(fx);
  EXPECT_EQ(getHostObjectType(part.bossTop), 0x04002930);
  EXPECT_EQ(getHostObjectType(hostPtrC()), 2);
  EXPECT_EQ(queryHostObjectType(EdgePtr(part.bossTop.Edges().Item(1))), 0x04002C30);
  int type = 0;
  KorvCadWin::invokeHelperC helper;
  EXPECT_EQ(readIntProperty(helper, part.bossSide, mzComStringC("SurfaceType"), type), 0);
  EXPECT_EQ(type, kCylindrical);
  EXPECT_EQ(readIntProperty(helper, part.bossSide, mzComStringC("NoSuchProperty"), type), 1);

  // A rigid placement: turned 90° about z, moved by (1, 2, 3), there and back.
  matrixC4x4<double> m;
  m.setXAxis({0, 1, 0});
  m.setYAxis({-1, 0, 0});
  m.setZAxis({0, 0, 1});
  m.setTranslation({1, 2, 3});
  const matrixC4x4<double> back = hostMatrixToMatrix(matrixToHostMatrix(m, part.tg));
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(back[size_t(i)], m[size_t(i)], 1e-12) << i;
  // A direction through it: x goes to y.
  const V d = transformDirection({2, 0, 0}, m);
  EXPECT_NEAR(d.y, 1, 1e-12);
  const V t = transformVector(m, {1, 0, 0});
  EXPECT_NEAR(t.y, 1, 1e-12);
  EXPECT_NEAR(t.x, 0, 1e-12);

  // A sketch on the plane z = 0: model (1, 2, 0) is sketch (1, 2); a line adds two points.
  PlanarSketchPtr sketch = part.sketch(part.plane(3));
  Point2dPtr a = addHostPoint(sketch, 1, 2, 0, part.tg);
  EXPECT_NEAR(a.X(), 1, 1e-12);
  EXPECT_NEAR(a.Y(), 2, 1e-12);
  const int32_t pointsBefore = sketch.SketchPoints().Count();
  addSketchLine(sketch, a, part.tg.CreatePoint2d(4, 2));
  EXPECT_EQ(sketch.SketchPoints().Count(), pointsBefore + 2);
  EXPECT_EQ(sketch.SketchLines().Count(), 1);

  EXPECT_EQ(sanitizeName(mzComStringC(u"M10x1,5 (fein)\u00e4")), mzComStringC("M10x1_5__fein__"));
}

}  // namespace
