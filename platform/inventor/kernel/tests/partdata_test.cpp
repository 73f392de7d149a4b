// Part data in the model: coordinate system placements and their round trip through six values,
// the geometry that follows a coordinate system's parameters, deleting one, and iMate names.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/inventor/kernel/partmodel.h"

namespace {

void expectNear(const hostVec3& a, const hostVec3& b, double tol = 1e-12) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(PartData, PlacementValuesRoundTrip) {
  struct caseS {
    const char* what;
    double values[6];
    hostVec3 x, y;  // the rotated axes, worked out by hand; z = x × y
  };
  const caseS cases[] = {
      {"identity", {1, 2, 3, 0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
      {"quarter turn about z", {0, 0, 0, 0, 0, std::numbers::pi / 2}, {0, 1, 0}, {-1, 0, 0}},
      {"quarter turn about x", {0, 0, 0, std::numbers::pi / 2, 0, 0}, {1, 0, 0}, {0, 0, 1}},
      // Ry(pi/2): x goes to -z; with x first, z last the gimbal case gives its angle to z.
      {"quarter turn about y", {0, 0, 0, 0, std::numbers::pi / 2, 0}, {0, 0, -1}, {0, 1, 0}},
      // x about z by 90° after x by 90°: x axis (0,1,0), y axis Rz·(0,0,1) = (0,0,1).
      {"x then z", {0, 0, 0, std::numbers::pi / 2, 0, std::numbers::pi / 2}, {0, 1, 0}, {0, 0, 1}},
  };
  for (const caseS& c : cases) {
    SCOPED_TRACE(c.what);
    const hostPlacementS p = hostPlacementOf(c.values);
    expectNear(p.origin, {c.values[0], c.values[1], c.values[2]});
    expectNear(p.xAxis, c.x);
    expectNear(p.yAxis, c.y);
    expectNear(p.zAxis, c.x.cross(c.y));
    double back[6];
    hostPlacementValues(p, back);
    const hostPlacementS q = hostPlacementOf(back);
    expectNear(q.xAxis, p.xAxis);
    expectNear(q.yAxis, p.yAxis);
    expectNear(q.zAxis, p.zAxis);
  }
  // A general rotation keeps its angles.
  const double v[6] = {0, 0, 0, 0.3, -0.4, 2.5};
  double back[6];
  hostPlacementValues(hostPlacementOf(v), back);
  for (int i = 3; i < 6; ++i) EXPECT_NEAR(back[i], v[i], 1e-12);
}

TEST(PartData, MatrixIsMadeOrthonormalOrRefused) {
  // x along (2, 0, 0), y leaning towards x: y is made perpendicular, lengths dropped.
  const double m[4][4] = {{2, 1, 0, 5}, {0, 3, 0, 6}, {0, 0, 1, 7}, {0, 0, 0, 1}};
  const auto p = hostPlacementFromMatrix(m);
  ASSERT_TRUE(p);
  expectNear(p->origin, {5, 6, 7});
  expectNear(p->xAxis, {1, 0, 0});
  expectNear(p->yAxis, {0, 1, 0});
  expectNear(p->zAxis, {0, 0, 1});
  const double flat[4][4] = {{1, 2, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  EXPECT_FALSE(hostPlacementFromMatrix(flat));
  const double zero[4][4] = {};
  EXPECT_FALSE(hostPlacementFromMatrix(zero));
}

TEST(PartData, CoordinateSystemGeometryFollowsItsParameters) {
  hostPartModelC part;
  const size_t planesBefore = part.workFeatures(hostWorkKindE::plane).size();
  const double values[6] = {1, 2, 3, 0, 0, std::numbers::pi / 2};
  const hostIdT id = part.addUcs(hostPlacementOf(values)).value;
  const hostUcsS u = *part.ucs(id);
  EXPECT_EQ(u.name, "UCS1");
  // Its geometry is its own, not the part's work features.
  EXPECT_EQ(part.workFeatures(hostWorkKindE::plane).size(), planesBefore);
  const hostFrameS xy = part.workPlaneFrame(u.planes[0]).value;
  expectNear(xy.origin, {1, 2, 3});
  expectNear(xy.normal(), {0, 0, 1});
  expectNear(xy.xAxis, {0, 1, 0});
  // XZ spans (z, x): normal z × x = the UCS y axis = (-1, 0, 0); YZ: normal = the UCS x axis.
  expectNear(part.workPlaneFrame(u.planes[1]).value.normal(), {-1, 0, 0});
  expectNear(part.workPlaneFrame(u.planes[2]).value.normal(), {0, 1, 0});
  expectNear(part.workAxis(u.axes[2]).value.xAxis, {0, 0, 1});
  expectNear(part.workPoint(u.point).value, {1, 2, 3});

  // The x offset is a model parameter: changing it moves every element.
  EXPECT_NEAR(part.parameterValue(u.parameters[0]).value, 1.0, 1e-12);
  EXPECT_NEAR(part.parameterValue(u.parameters[5]).value, std::numbers::pi / 2, 1e-12);
  ASSERT_TRUE(part.setParameterExpression(u.parameters[0], "50 mm").ok());
  expectNear(part.workPlaneFrame(u.planes[0]).value.origin, {5, 2, 3});
  expectNear(part.workPoint(u.point).value, {5, 2, 3});
  EXPECT_FALSE(part.deleteWorkFeature(u.planes[0]).ok());

  // A sketch on its plane keeps it; without one it goes with its parameters and geometry.
  const hostPartModelC before = part;
  ASSERT_TRUE(part.addSketchOnPlane(u.planes[0]).ok());
  EXPECT_EQ(part.deleteUcs(id).status, hostStatusE::invalidArgument);
  part = before;
  ASSERT_TRUE(part.deleteUcs(id).ok());
  EXPECT_EQ(part.ucs(id), nullptr);
  EXPECT_EQ(part.parameter(u.parameters[0]), nullptr);
  EXPECT_EQ(part.workFeature(u.point), nullptr);
}

TEST(PartData, ImateNamesAreUnique) {
  hostPartModelC part;
  hostImateS m;
  m.entity.kind = hostEntityRefS::kindE::face;
  m.entity.key = 7;
  m.name = "Flange";
  ASSERT_TRUE(part.addImate(m).ok());
  EXPECT_EQ(part.addImate(m).status, hostStatusE::invalidArgument);
  m.name.clear();
  const hostIdT unnamed = part.addImate(m).value;
  EXPECT_EQ(part.data().imates.back().id, unnamed);
  EXPECT_EQ(part.data().imates.back().name, "Mate:1");
  m.entity.kind = hostEntityRefS::kindE::workPoint;
  EXPECT_EQ(part.addImate(m).status, hostStatusE::invalidArgument);
  EXPECT_EQ(part.data().imates.size(), 2u);
}

}  // namespace
