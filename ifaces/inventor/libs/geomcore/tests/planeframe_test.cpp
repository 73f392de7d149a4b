// Plane frames, projections onto lines and planar vectors through a placement.
#include <gtest/gtest.h>

#include <cmath>

#include "ifaces/inventor/libs/geomcore/build3ditems.h"

namespace {

using V = vectorC3d<double>;

// Compares each component with an absolute tolerance of 1e-12; the text names the failing case.
void expectNear(const V& a, const V& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-12) << what;
  EXPECT_NEAR(a.y, b.y, 1e-12) << what;
  EXPECT_NEAR(a.z, b.z, 1e-12) << what;
}

TEST(PlaneFrame, OriginIsTheFootOfTheGlobalOriginAndTheAxesAreOrthonormal) {
  const double r = 1 / std::sqrt(2.0);
  const struct {
    const char* what;
    V p, n, origin, x, y, z;
  } cases[] = {
      {"horizontal plane at z = 5", {0, 0, 5}, {0, 0, 1}, {0, 0, 5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"normal x: the first global axis lies along it",
       {3, 4, 5},
       {1, 0, 0},
       {3, 0, 0},
       {0, 1, 0},
       {0, 0, 1},
       {1, 0, 0}},
      {"a normal of length 2 is taken as its unit", {0, 0, 5}, {0, 0, 2}, {0, 0, 5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"tilted plane through the origin", {0, 0, 0}, {r, 0, r}, {0, 0, 0}, {r, 0, -r}, {0, 1, 0}, {r, 0, r}},
  };
  // In the tilted case, the global x axis less its part along the normal is (0.5, 0, -0.5), which
  // has the unit vector (r, 0, -r); z cross x then gives (0, 1, 0).
  for (const auto& c : cases) {
    V origin, frame[3];
    ASSERT_TRUE(buildPlaneFrame(c.p, c.n, origin, frame, 1e-9)) << c.what;
    expectNear(origin, c.origin, c.what);
    expectNear(frame[0], c.x, c.what);
    expectNear(frame[1], c.y, c.what);
    expectNear(frame[2], c.z, c.what);
  }
}

TEST(PlaneFrame, NoNormalGivesNoPlaneAndNoNaN) {
  // A zero normal, one shorter than the 1e-9 tolerance, and a NaN, which a plain "less than" test
  // would let through. The outputs are still filled: the given point and the global axes.
  for (const V n : {V{0, 0, 0}, V{1e-12, 0, 0}, V{NAN, 0, 1}}) {
    V origin, frame[3];
    EXPECT_FALSE(buildPlaneFrame({1, 2, 3}, n, origin, frame, 1e-9));
    expectNear(origin, {1, 2, 3}, "origin");
    expectNear(frame[0], {1, 0, 0}, "x");
    expectNear(frame[1], {0, 1, 0}, "y");
    expectNear(frame[2], {0, 0, 1}, "z");
  }
}

TEST(PlaneFrame, PointsOnLinesAndPlanarVectors) {
  expectNear(projectPointOnLine({1, 1, 0}, {0, 0, 0}, {2, 0, 0}), {1, 0, 0}, "foot");
  // B - A is (0, 0, 3) and P - A is (4, 2, 0); their dot product is 0, so the foot is A itself.
  expectNear(projectPointOnLine({5, 3, 1}, {1, 1, 1}, {1, 1, 4}), {1, 1, 1}, "foot at A, B - A not unit");
  // First axis y, second axis z, translation ignored.
  matrixC4x4<double> m;
  // Elements 0 to 2 hold the first axis, 4 to 6 the second and 12 to 14 the translation: 2 * (0,
  // 1, 0) + 3 * (0, 0, 1) = (0, 2, 3), without 7, 8, 9.
  const double v[16] = {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 7, 8, 9, 1};
  for (int i = 0; i < 16; ++i) m[i] = v[i];
  expectNear(mapPlanarVector(m, 2, 3), {0, 2, 3}, "planar");
}

}  // namespace
