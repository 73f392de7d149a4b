// Coordinates of the transient points and vectors: each put lands in its own coordinate, a unit
// vector renormalises and refuses to become zero.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "platform/inventor/testing/host_fixture.h"

using namespace inventor;

namespace {

TEST(TransientValues, CoordinatePutsAndRenormalising) {
  hostFixtureC fx;
  TransientGeometryPtr tg = fx.application().TransientGeometry();

  PointPtr p = tg.CreatePoint(1, 2, 3);
  p.putX(4.0);
  p.putY(5.0);
  p.putZ(6.0);
  EXPECT_EQ((std::array{p.X(), p.Y(), p.Z()}), (std::array{4.0, 5.0, 6.0}));
  VectorPtr v = tg.CreateVector(1, 2, 3);
  v.putY(-2.0);
  EXPECT_EQ((std::array{v.X(), v.Y(), v.Z()}), (std::array{1.0, -2.0, 3.0}));
  Point2dPtr q = tg.CreatePoint2d(1, 2);
  q.putY(7.0);
  EXPECT_EQ((std::array{q.X(), q.Y()}), (std::array{1.0, 7.0}));

  // (0, 1, 0) with z put to 1 becomes (0, 1, 1) / sqrt 2; the dot product reads the new value.
  UnitVectorPtr u = tg.CreateUnitVector(0, 2, 0);
  u.putZ(1.0);
  const double r = 1 / std::sqrt(2.0);
  EXPECT_NEAR(u.X(), 0, 1e-15);
  EXPECT_NEAR(u.Y(), r, 1e-15);
  EXPECT_NEAR(u.Z(), r, 1e-15);
  EXPECT_NEAR(u.DotProduct(tg.CreateUnitVector(0, 0, 1)), r, 1e-15);
  EXPECT_NEAR(v.DotProduct(tg.CreateVector(0, 1, 1)), 1.0, 1e-15);
  // A put that would leave it zero is refused and changes nothing.
  UnitVectorPtr x = tg.CreateUnitVector(1, 0, 0);
  EXPECT_EQ(x.raw_putX(0.0), DISP_E_EXCEPTION);
  EXPECT_EQ(x.X(), 1.0);
  UnitVector2dPtr w = tg.CreateUnitVector2d(3, 4);
  w.putX(0.0);
  EXPECT_EQ((std::array{w.X(), w.Y()}), (std::array{0.0, 1.0}));
}

}  // namespace
