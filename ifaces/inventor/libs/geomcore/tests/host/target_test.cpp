// What a pick in the host resolves to for a negative part: the definition and occurrence it lies
// in, the plane target and the placement frame, on real parts and an assembly of the host.
#include <gtest/gtest.h>

#include <cmath>

#include "ifaces/inventor/libs/geomcore/build3ditems.h"
#include "ifaces/inventor/libs/geomcore/builderror.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "ifaces/inventor/libs/geomcore/tests/host/tools_env.h"
#include "platform/inventor/testing/part_kit.h"

namespace {

using namespace hostPartKit;

// The first face of the part's first body with the surface type (and, for planes, the normal).
FacePtr faceOf(const PartComponentDefinitionPtr& def, int32_t surface, vectorC3d<double> normal = {0, 0, 0}) {
  const FacesPtr faces = SurfaceBodyPtr(def.SurfaceBodies().Item(1)).Faces();
  for (int32_t i = 1; i <= faces.Count(); ++i) {
    const FacePtr f(faces.Item(i));
    if (f.SurfaceType() != surface) continue;
    if (surface != 5890) return f;
    vectorC3d<double> p, n;
    facePointAndNormal(f, p, n);
    if (std::fabs(n.x - normal.x) + std::fabs(n.y - normal.y) + std::fabs(n.z - normal.z) < 1e-9) return f;
  }
  return FacePtr();
}

void expectColumn(const matrixC4x4<double>& m, int column, double x, double y, double z, const char* what) {
  EXPECT_NEAR(m[4 * column], x, 1e-9) << what;
  EXPECT_NEAR(m[4 * column + 1], y, 1e-9) << what;
  EXPECT_NEAR(m[4 * column + 2], z, 1e-9) << what;
}

// The box [0,4] x [0,3] x [0,2].
struct boxS : partS {
  explicit boxS(const hostFixtureC& fx) : partS(fx) { extrude(rectangle(plane(3), 0, 0, 4, 3), 2.0); }
};

TEST(NegativeTarget, FaceProxyInAnAssemblyGivesTheComponentTheOccurrenceAndTheFrameUnderItsTransform) {
  hostFixtureC fx;
  boxS box(fx);
  const std::u16string file = fx.target("Box.ipt").u16string();
  box.doc.SaveAs(file, false);
  AssemblyDocumentPtr assembly(box.app.Documents().Add(kAssembly, u"", true));
  // The box turned a quarter about x (y -> z, z -> -y) and moved by (10, 0, 5).
  MatrixPtr placed = box.tg.CreateMatrix();
  placed.SetCoordinateSystem(box.tg.CreatePoint(10, 0, 5), box.tg.CreateVector(1, 0, 0), box.tg.CreateVector(0, 0, 1),
                             box.tg.CreateVector(0, -1, 0));
  ComponentOccurrencePtr occ = assembly.ComponentDefinition().Occurrences().Add(file, placed);
  const PartComponentDefinitionPtr inner(occ.Definition());
  const FacePtr top = faceOf(inner, 5890, {0, 0, 1});
  ASSERT_TRUE(top);
  VARIANT proxy;
  VariantInit(&proxy);
  occ.CreateGeometryProxy(top, &proxy);

  // The top face's centre (2, 1.5, 2) seen in the assembly: 2·x + 1.5·y + 2·z + t
  // = (2, 0, 0) + (0, 0, 1.5) + (0, -2, 0) + (10, 0, 5) = (12, -2, 6.5).
  placementPickS pick;
  pick.object = hostPtrC(_variant_t(proxy, false));
  pick.type = 0x040029A0;
  pick.point[0] = 12, pick.point[1] = -2, pick.point[2] = 6.5;
  hostPtrC target;
  ComponentDefinitionPtr definition;
  ComponentOccurrencePtr occurrence;
  matrixC4x4<double> m;
  int collectAll = 0;
  ASSERT_EQ(resolveNegativeTarget(box.app, pick, target, definition, occurrence, m, ObjectCollectionPtr(), &collectAll),
            1);
  EXPECT_EQ(definition, ComponentDefinitionPtr(inner));
  EXPECT_EQ(occurrence, occ);
  EXPECT_EQ(FacePtr(target), top);  // a planar face is the plane target
  // The normal (0, 0, 1) turned by the occurrence is (0, -1, 0); the frame's Z axis is against it.
  expectColumn(m, 2, 0, 1, 0, "Z against the turned normal");
  expectColumn(m, 3, 12, -2, 6.5, "at the picked point");
  const double x = m[0] * m[8] + m[1] * m[9] + m[2] * m[10];
  EXPECT_NEAR(x, 0, 1e-9) << "the X axis lies in the face";
}

// The part saved and placed in a new assembly, turned a quarter about x (y -> z, z -> -y) and
// moved by (10, 0, 5): a point p of the part is at (p.x + 10, -p.z, p.y + 5) in the assembly.
ComponentOccurrencePtr placeInAssembly(const hostFixtureC& fx, const partS& part, const char* name) {
  const std::u16string file = fx.target(name).u16string();
  part.doc.SaveAs(file, false);
  AssemblyDocumentPtr assembly(part.app.Documents().Add(kAssembly, u"", true));
  MatrixPtr placed = part.tg.CreateMatrix();
  placed.SetCoordinateSystem(part.tg.CreatePoint(10, 0, 5), part.tg.CreateVector(1, 0, 0),
                             part.tg.CreateVector(0, 0, 1), part.tg.CreateVector(0, -1, 0));
  return assembly.ComponentDefinition().Occurrences().Add(file, placed);
}

hostPtrC proxyOf(const ComponentOccurrencePtr& occ, const hostPtrC& native) {
  VARIANT proxy;
  VariantInit(&proxy);
  occ.CreateGeometryProxy(native, &proxy);
  return hostPtrC(_variant_t(proxy, false));
}

TEST(NegativeTarget, EdgeAndWorkFeatureProxiesAreCarriedThroughTheOccurrence) {
  hostFixtureC fx;
  partS rod(fx);
  rod.extrude(rod.circle(rod.plane(3), 0, 0, 1), 5.0);  // radius 1 about z, from z = 0 to 5
  rod.def.WorkPoints().AddFixed(rod.tg.CreatePoint(1, 2, 3));
  const ComponentOccurrencePtr occ = placeInAssembly(fx, rod, "Rod.ipt");
  const PartComponentDefinitionPtr inner(occ.Definition());
  EdgePtr topCircle;
  const EdgesPtr edges = SurfaceBodyPtr(inner.SurfaceBodies().Item(1)).Edges();
  for (int32_t i = 1; i <= edges.Count(); ++i) {
    const EdgePtr e(edges.Item(i));
    vectorC3d<double> c;
    if (e.CurveType() == 5124 && edgeAxis(e, c) && std::fabs(c.z - 5) < 1e-9) topCircle = e;
  }
  ASSERT_TRUE(topCircle);
  const WorkPlanePtr xy(inner.WorkPlanes().Item(3));
  const WorkAxisPtr zAxis(inner.WorkAxes().Item(3));
  const WorkPointPtr fixed(inner.WorkPoints().Item(inner.WorkPoints().Count()));

  const struct {
    const char* what;
    hostPtrC native;
    int type;
    hostPtrC target;   // the plane target expected
    double z[3];       // the frame's Z axis
    double at[3];      // its translation
  } cases[] = {
      // The top end face is chosen; the pick moves to the circle's centre (0, 0, 5) -> (10, -5, 5);
      // Z is against the turned normal R (0, 0, 1) = (0, -1, 0).
      {"circular edge", topCircle, 0x04002CA0, hostPtrC(), {0, 1, 0}, {10, -5, 5}},
      // Z along the turned normal, not against it; the pick stays.
      {"work plane", xy, 0x050006A0, xy, {0, -1, 0}, {3, 4, 5}},
      // Z along the turned axis; the pick, already in the assembly, stays.
      {"work axis", zAxis, 0x050014A0, hostPtrC(), {0, -1, 0}, {3, 4, 5}},
      // The rotation passed in stays; (1, 2, 3) -> (11, -3, 7).
      {"work point", fixed, 0x05001DA0, hostPtrC(), {0, 0, 1}, {11, -3, 7}},
  };
  for (const auto& c : cases) {
    placementPickS pick;
    pick.object = proxyOf(occ, c.native);
    pick.type = c.type;
    pick.point[0] = 3, pick.point[1] = 4, pick.point[2] = 5;
    hostPtrC target;
    ComponentDefinitionPtr definition;
    ComponentOccurrencePtr occurrence;
    matrixC4x4<double> m;
    int collectAll = 0;
    ASSERT_EQ(resolveNegativeTarget(rod.app, pick, target, definition, occurrence, m, ObjectCollectionPtr(), &collectAll), 1)
        << c.what;
    EXPECT_EQ(definition, ComponentDefinitionPtr(inner)) << c.what;
    EXPECT_EQ(occurrence, occ) << c.what;
    if (c.type == 0x04002CA0) {
      ASSERT_TRUE(target) << c.what;
      EXPECT_EQ(FacePtr(target).SurfaceType(), 5890) << c.what;
    } else {
      EXPECT_EQ(target, c.target) << c.what;
    }
    expectColumn(m, 2, c.z[0], c.z[1], c.z[2], c.what);
    expectColumn(m, 3, c.at[0], c.at[1], c.at[2], c.what);
  }
}

TEST(NegativeTarget, PicksInTheActivePartAndTypesThatAreNotResolved) {
  hostFixtureC fx;
  boxS box(fx);  // the active document
  hostPtrC target;
  ComponentDefinitionPtr definition;
  ComponentOccurrencePtr occurrence;
  int collectAll = 0;

  // A work point: the translation is the point's position, the rotation stays as passed in.
  placementPickS pick;
  pick.object = box.def.WorkPoints().AddFixed(box.tg.CreatePoint(1, 2, 3));
  pick.type = 0x05001D00;
  matrixC4x4<double> m;
  m[0] = 0, m[1] = 1, m[4] = -1, m[5] = 0;  // a quarter turn about z, kept
  ASSERT_EQ(resolveNegativeTarget(box.app, pick, target, definition, occurrence, m, ObjectCollectionPtr(), &collectAll),
            1);
  EXPECT_EQ(definition, ComponentDefinitionPtr(box.def));
  EXPECT_FALSE(occurrence);
  EXPECT_FALSE(target);
  expectColumn(m, 0, 0, 1, 0, "rotation kept");
  expectColumn(m, 3, 1, 2, 3, "at the work point");

  // A planar face: Z against the face's normal, at the picked point.
  pick.object = faceOf(box.def, 5890, {1, 0, 0});
  pick.type = 0x04002930;
  pick.point[0] = 4, pick.point[1] = 1, pick.point[2] = 1;
  ASSERT_EQ(resolveNegativeTarget(box.app, pick, target, definition, occurrence, m, ObjectCollectionPtr(), &collectAll),
            1);
  EXPECT_EQ(FacePtr(target), FacePtr(pick.object));
  expectColumn(m, 2, -1, 0, 0, "Z against the normal");
  expectColumn(m, 3, 4, 1, 1, "at the picked point");

  // Another object type changes nothing.
  const matrixC4x4<double> before = m;
  pick.type = 0x05002700;  // a sketch line
  EXPECT_EQ(resolveNegativeTarget(box.app, pick, target, definition, occurrence, m, ObjectCollectionPtr(), &collectAll),
            0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], before[i]);
}

TEST(NegativeTarget, SketchPointStandsForItsSketchsFaceAndCollectsTheHoleCentres) {
  hostFixtureC fx;
  boxS box(fx);
  const FacePtr top = faceOf(box.def, 5890, {0, 0, 1});
  ASSERT_TRUE(top);
  const PlanarSketchPtr s = box.sketch(top);
  const SketchPointPtr a = s.SketchPoints().Add(box.tg.CreatePoint2d(1, 1), true);
  s.SketchPoints().Add(box.tg.CreatePoint2d(2, 1), false);
  const SketchPointPtr c = s.SketchPoints().Add(box.tg.CreatePoint2d(3, 1), true);
  for (int all : {1, 0}) {
    placementPickS pick;
    pick.object = a;
    pick.type = 0x05002900;
    pick.point[0] = 1, pick.point[1] = 1, pick.point[2] = 2;
    hostPtrC target;
    ComponentDefinitionPtr definition;
    ComponentOccurrencePtr occurrence;
    matrixC4x4<double> m;
    const ObjectCollectionPtr picked = box.app.TransientObjects().CreateObjectCollection();
    ASSERT_EQ(resolveNegativeTarget(box.app, pick, target, definition, occurrence, m, picked, &all), 1);
    EXPECT_EQ(FacePtr(target), top);
    expectColumn(m, 2, 0, 0, -1, "Z against the face's normal");
    expectColumn(m, 3, 1, 1, 2, "at the picked point");
    if (all) {
      ASSERT_EQ(picked.Count(), 2) << "the hole centres only";
      EXPECT_EQ(SketchPointPtr(picked.Item(1)), a);
      EXPECT_EQ(SketchPointPtr(picked.Item(2)), c);
    } else {
      ASSERT_EQ(picked.Count(), 1);
      EXPECT_EQ(SketchPointPtr(picked.Item(1)), a);
    }
  }
}

TEST(NegativeTarget, CylinderFrameLiesOnTheAxisAndAFaceWithoutFrameIsRefused) {
  hostFixtureC fx;
  partS rod(fx);
  rod.extrude(rod.circle(rod.plane(3), 0, 0, 1), 5.0);  // axis along z from z = 0 to 5, radius 1
  const FacePtr side = faceOf(rod.def, 5891);
  ASSERT_TRUE(side);
  // A point on the side at height 2 moves onto the axis; Z runs against the direction from the
  // first circular edge's centre to the second (either end may come first).
  double p[3] = {1, 0, 2};
  const matrixC4x4<double> f = faceFrame(side, p, matrixC4x4<double>());
  EXPECT_NEAR(p[0], 0, 1e-9);
  EXPECT_NEAR(p[1], 0, 1e-9);
  EXPECT_NEAR(p[2], 2, 1e-9);
  EXPECT_NEAR(std::fabs(f[10]), 1, 1e-9);
  expectColumn(f, 3, 0, 0, 2, "on the axis");
  for (int i = 0; i < 16; ++i) EXPECT_FALSE(std::isnan(f[i]));

  // A cone (a triangle turned about its upright side) has one circular edge and is no cylinder:
  // no direction, so no frame; the pick is refused, not placed by NaN.
  partS cone(fx);
  PlanarSketchPtr s = cone.sketch(cone.plane(3));
  const SketchLinePtr axis = s.SketchLines().AddByTwoPoints(cone.tg.CreatePoint2d(0, 0), cone.tg.CreatePoint2d(0, 3));
  s.SketchLines().AddByTwoPoints(cone.tg.CreatePoint2d(0, 0), cone.tg.CreatePoint2d(2, 0));
  s.SketchLines().AddByTwoPoints(cone.tg.CreatePoint2d(2, 0), cone.tg.CreatePoint2d(0, 3));
  cone.def.Features().RevolveFeatures().AddFull(s.Profiles().AddForSolid(), axis, kJoin);
  const FacesPtr faces = SurfaceBodyPtr(cone.def.SurfaceBodies().Item(1)).Faces();
  FacePtr slanted;
  for (int32_t i = 1; i <= faces.Count(); ++i)
    if (FacePtr(faces.Item(i)).SurfaceType() != 5890) slanted = FacePtr(faces.Item(i));
  ASSERT_TRUE(slanted);
  double q[3] = {1, 1.5, 0};
  EXPECT_THROW(faceFrame(slanted, q, matrixC4x4<double>()), errorC);
}

}  // namespace
