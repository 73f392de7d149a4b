// Named work geometry and the connection-point searches on real parts and assemblies of the host.
#include <gtest/gtest.h>

#include <cmath>

#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "ifaces/inventor/libs/geomcore/tests/host/tools_env.h"
#include "platform/inventor/testing/part_kit.h"

namespace {

using namespace hostPartKit;
using V = vectorC3d<double>;

mzComStringC text(const _bstr_t& t) { return mzComStringC(t); }

template <class Points, class Axes>
void addConnection(const TransientGeometryPtr& tg, const Points& points, const Axes& axes, const char16_t* center,
                   const char16_t* axisName, V at, V direction) {
  points.AddFixed(tg.CreatePoint(at.x, at.y, at.z)).putName(center);
  if (axisName)
    axes.AddFixed(tg.CreatePoint(at.x, at.y, at.z), tg.CreateUnitVector(direction.x, direction.y, direction.z))
        .putName(axisName);
}

// The plate 8..12 × 8..12 × 0..1 with a boss of radius 1 about (10, 10) up to z = 3, and its
// connection points: P1 at the boss's top centre along z (after a decoy "p1_center" at (9, 9, 1));
// P2 at the same place along an axis tilted so that its dot product with z is 0.9998; P3 without
// an axis.
struct connectedS : partS {
  explicit connectedS(const hostFixtureC& fx) : partS(fx) {
    extrude(rectangle(plane(3), 8, 8, 12, 12), 1.0);
    extrude(circle(plane(3), 10, 10, 1), 3.0);
    WorkPointsPtr points = def.WorkPoints();
    WorkAxesPtr axes = def.WorkAxes();
    addConnection(tg, points, axes, u"p1_center", nullptr, {9, 9, 1}, {});
    addConnection(tg, points, axes, u"P1_Center", u"P1_Z", {10, 10, 3}, {0, 0, 1});
    const double c = 0.9998;
    addConnection(tg, points, axes, u"P2_Center", u"P2_Z", {10, 10, 3}, {std::sqrt(1 - c * c), 0, c});
    addConnection(tg, points, axes, u"P3_Center", nullptr, {10, 10, 3}, {});
  }
};

TEST(HostNamedGeometry, LookupsByExactNameInAPart) {
  hostFixtureC fx;
  connectedS part(fx);
  WorkPointPtr p = getPointByName(part.doc, mzComStringC("P1_Center"));
  ASSERT_TRUE(p);
  EXPECT_EQ(text(p.Name()), mzComStringC("P1_Center"));
  EXPECT_NEAR(p.Point().Z(), 3, 1e-12);
  EXPECT_EQ(text(getPointByName(part.doc, mzComStringC("p1_center")).Name()), mzComStringC("p1_center"));
  EXPECT_FALSE(getPointByName(part.doc, mzComStringC("P1_CENTER")));
  EXPECT_TRUE(findWorkAxisByName(part.doc, mzComStringC("P2_Z")));
  EXPECT_FALSE(findWorkAxisByName(part.doc, mzComStringC("P3_Z")));
  part.def.WorkPlanes()
      .AddFixed(part.tg.CreatePoint(0, 0, 5), part.tg.CreateUnitVector(1, 0, 0), part.tg.CreateUnitVector(0, 1, 0))
      .putName(u"Flange");
  WorkPlanePtr flange = findWorkPlaneByName(part.doc, mzComStringC("Flange"));
  ASSERT_TRUE(flange);
  EXPECT_EQ(text(flange.Name()), mzComStringC("Flange"));
  EXPECT_FALSE(findWorkPlaneByName(part.doc, mzComStringC("flange")));
}

TEST(HostNamedGeometry, FaceAndCircularEdgeAtAConnectionPoint) {
  hostFixtureC fx;
  connectedS part(fx);
  // P1: the boss's top disc (normal along z, the point on it) and its circle centred there.
  FacePtr face;
  ASSERT_TRUE(findFaceAtConnectionPoint(part.doc, mzComStringC("P1"), face));
  EXPECT_TRUE(face == part.faceBelow(10, 10, 5));
  EdgePtr edge;
  ASSERT_EQ(findCircularEdgeAtConnectionPoint(part.doc, mzComStringC("P1"), edge), 1);
  CirclePtr circle(edge.Geometry());
  EXPECT_NEAR(circle.Center().Z(), 3, 1e-12);
  EXPECT_NEAR(circle.Radius(), 1, 1e-12);
  // P2's axis is 0.9998 parallel to z: not parallel enough for any face.
  face = FacePtr();
  edge = EdgePtr();
  EXPECT_FALSE(findFaceAtConnectionPoint(part.doc, mzComStringC("P2"), face));
  EXPECT_EQ(findCircularEdgeAtConnectionPoint(part.doc, mzComStringC("P2"), edge), 0);
  EXPECT_FALSE(face);
  // No such point: not found. A point without its axis: the direction query on the missing axis fails.
  EXPECT_FALSE(findFaceAtConnectionPoint(part.doc, mzComStringC("P9"), face));
  EXPECT_EQ(findCircularEdgeAtConnectionPoint(part.doc, mzComStringC("P9"), edge), 0);
  try {
    findFaceAtConnectionPoint(part.doc, mzComStringC("P3"), face);
    ADD_FAILURE() << "no error for a connection without its axis";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_POINTER);
  }
}

TEST(HostNamedGeometry, NearestCircularEdgeByCentreAndRadius) {
  hostFixtureC fx;
  connectedS part(fx);
  // The boss's side between z = 1 and z = 3: two circles of radius 1 about the z axis at (10, 10).
  EdgesPtr edges = part.firstHit({10, 13, 2}, {0, -1, 0}).Edges();
  int lower = -1, upper = -1;
  for (int i = 1; i <= edges.Count(); ++i) {
    EdgePtr e(edges.Item(i));
    if (e.CurveType() != 5124) continue;
    (CirclePtr(e.Geometry()).Center().Z() < 2 ? lower : upper) = i;
  }
  ASSERT_TRUE(lower > 0 && upper > 0);
  EXPECT_EQ(findNearestCircularEdge(edges, {10, 10, 0}, 0), lower);
  EXPECT_EQ(findNearestCircularEdge(edges, {10, 10, 3.5}, 1), upper);
  EXPECT_EQ(findNearestCircularEdge(edges, {10, 10, 0}, 1.0000001), -1);
  // Equally far from both: the one at the lower position.
  EXPECT_EQ(findNearestCircularEdge(edges, {10, 10, 2}, 0), std::min(lower, upper));
}

TEST(HostNamedGeometry, ConnectionPointsOfAnAssemblyAreFoundToo) {
  hostFixtureC fx;
  ApplicationPtr app = fx.application();
  AssemblyDocumentPtr assembly(app.Documents().Add(kAssembly, u"", true));
  AssemblyComponentDefinitionPtr def = assembly.ComponentDefinition();
  addConnection(app.TransientGeometry(), def.WorkPoints(), def.WorkAxes(), u"A_Center", u"A_Z", {1, 2, 3}, {0, 1, 0});
  WorkPointPtr p = getPointByName(assembly, mzComStringC("A_Center"));
  ASSERT_TRUE(p);
  EXPECT_NEAR(p.Point().Y(), 2, 1e-12);
  WorkAxisPtr axis = findWorkAxisByName(assembly, mzComStringC("A_Z"));
  ASSERT_TRUE(axis);
  EXPECT_NEAR(axis.Line().Direction().Y(), 1, 1e-12);
  // The assembly has no solid of its own to carry a face or an edge there.
  FacePtr face;
  EdgePtr edge;
  EXPECT_FALSE(findFaceAtConnectionPoint(assembly, mzComStringC("A"), face));
  EXPECT_EQ(findCircularEdgeAtConnectionPoint(assembly, mzComStringC("A"), edge), 0);
}

}  // namespace
