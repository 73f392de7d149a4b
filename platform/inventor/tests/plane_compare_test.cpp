// Plane comparison within a tolerance and the signed distance of a point from a plane.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/inventor/testing/host_fixture.h"

using namespace inventor;

namespace {

struct planeCaseS {
  const char* what;
  double root[3], normal[3];
  bool equal;  // to the plane z = 1 with normal +z, within t = 0.0001
};

// Tolerance t = 1e-4: parallel when |n1 x n2| <= t; near when each root point lies within t cm of
// the other plane.
TEST(PlaneCompare, ComparesWithinTheTolerance) {
  hostFixtureC fx;
  TransientGeometryPtr tg = fx.application().TransientGeometry();
  PlanePtr base = tg.CreatePlane(tg.CreatePoint(0, 0, 1), tg.CreateUnitVector(0, 0, 1));
  // Tilts: sin(angle) is the cross product's length; 5e-5 is inside t, 2e-4 outside.
  const double in = std::asin(5e-5), out = std::asin(2e-4);
  const planeCaseS cases[] = {
      {"the same plane", {0, 0, 1}, {0, 0, 1}, true},
      {"another root point on it", {7, -3, 1}, {0, 0, 1}, true},
      {"the flipped normal", {0, 0, 1}, {0, 0, -1}, true},
      {"a normal not of unit length", {0, 0, 1}, {0, 0, 5}, true},
      {"offset within t", {0, 0, 1.00005}, {0, 0, 1}, true},
      {"offset beyond t", {0, 0, 1.0002}, {0, 0, 1}, false},
      {"tilted within t", {0, 0, 1}, {std::sin(in), 0, std::cos(in)}, true},
      {"tilted beyond t", {0, 0, 1}, {std::sin(out), 0, std::cos(out)}, false},
      // Parallel but the root 100 cm away along x on a plane tilted within t: its distance from
      // the base plane is 100 * 5e-5 = 5e-3 > t.
      {"tilted within t, root far off", {100, 0, 1 + 100 * 5e-5}, {std::sin(in), 0, std::cos(in)}, false},
      {"perpendicular", {0, 0, 1}, {1, 0, 0}, false},
  };
  for (const planeCaseS& c : cases) {
    PlanePtr p = tg.CreatePlane(tg.CreatePoint(c.root[0], c.root[1], c.root[2]),
                                tg.CreateVector(c.normal[0], c.normal[1], c.normal[2]));
    EXPECT_EQ(base.IsCoplanarTo(p, 0.0001), c.equal) << c.what;
    EXPECT_EQ(p.IsCoplanarTo(base, 0.0001), c.equal) << c.what << " (reversed)";
  }
}

TEST(PlaneCompare, DistanceIsSignedAlongTheNormal) {
  hostFixtureC fx;
  TransientGeometryPtr tg = fx.application().TransientGeometry();
  // The plane x + y = 2 (root (1, 1, 0), normal (1, 1, 0) / sqrt 2): the point (3, 3, 5) lies
  // (3 + 3 - 2) / sqrt 2 = 2 sqrt 2 on the normal's side, the origin 2 / sqrt 2 = sqrt 2 behind.
  PlanePtr p = tg.CreatePlane(tg.CreatePoint(1, 1, 0), tg.CreateVector(1, 1, 0));
  EXPECT_NEAR(p.DistanceTo(tg.CreatePoint(3, 3, 5)), 2 * std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(p.DistanceTo(tg.CreatePoint(0, 0, 0)), -std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(p.DistanceTo(tg.CreatePoint(2, 0, -4)), 0.0, 1e-12);
  PlanePtr flipped = tg.CreatePlane(tg.CreatePoint(1, 1, 0), tg.CreateVector(-1, -1, 0));
  EXPECT_NEAR(flipped.DistanceTo(tg.CreatePoint(3, 3, 5)), -2 * std::sqrt(2.0), 1e-12);
}

TEST(PlaneCompare, BadArgumentsFail) {
  hostFixtureC fx;
  TransientGeometryPtr tg = fx.application().TransientGeometry();
  PlanePtr p = tg.CreatePlane(tg.CreatePoint(0, 0, 0), tg.CreateUnitVector(0, 0, 1));
  auto hr = [](auto call) {
    try {
      call();
    } catch (const _com_error& e) {
      return e.Error();
    }
    return S_OK;
  };
  EXPECT_EQ(hr([&] { tg.CreatePlane(tg.CreatePoint(0, 0, 0), tg.CreateVector(0, 0, 0)); }), E_INVALIDARG);
  EXPECT_EQ(hr([&] { p.IsCoplanarTo(p, -1.0); }), E_INVALIDARG);
  EXPECT_EQ(hr([&] { p.DistanceTo(tg.CreateVector(1, 0, 0)); }), E_INVALIDARG);
}

}  // namespace
