// Matrix and vector operations of the model's geometry values: products (also into one of their own
// operands), the rigid inverse, frames from axes, mirror detection, vector arithmetic with a zero
// direction, and the 2D point-line operations including a line whose two points coincide.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "KorvCore/loader/mzmathtypes.h"
#include "KorvCore/loader/mzmatrix.h"

namespace {

using mat = matrixC4x4<double>;
using vec = vectorC3d<double>;

// Absolute tolerance. It covers the rounding left by sine, cosine and the products built on them;
// values that are only stored, copied or exact in binary are compared with EXPECT_EQ instead.
constexpr double kTol = 1e-12;

// Starts from the identity, so only the translation column differs from it.
mat translation(double x, double y, double z) {
  mat m;
  m.setTranslation({x, y, z});
  return m;
}

// Rotation by `deg` degrees about the unit axis (Rodrigues), column-major.
mat rotation(vec axis, double deg) {
  const double a = deg * std::numbers::pi / 180.0;
  const double c = std::cos(a), s = std::sin(a), t = 1.0 - c;
  const double x = axis.x, y = axis.y, z = axis.z;
  // The default matrix is the identity, so the bottom row and the translation, which are not
  // assigned below, stay at 0, 0, 0, 1 and zero.
  mat m;
  // Each group of four consecutive elements is one column, the image of one axis. For z and 90
  // degrees, m[1] is 1 and m[4] is -1, so x turns into y. The formula holds only for an axis of
  // length 1; callers with other axes normalise them first.
  m[0] = t * x * x + c;     m[4] = t * x * y - s * z; m[8] = t * x * z + s * y;
  m[1] = t * x * y + s * z; m[5] = t * y * y + c;     m[9] = t * y * z - s * x;
  m[2] = t * x * z - s * y; m[6] = t * y * z + s * x; m[10] = t * z * z + c;
  return m;
}

// Scales along the axes. The determinant is a * b * c, so an odd number of negative factors makes
// a mirror.
mat diag(double a, double b, double c) {
  mat m;
  m[0] = a;
  m[5] = b;
  m[10] = c;
  return m;
}

// A matrix whose elements are all different, so any misplaced element shows.
mat numbered() {
  mat m(false);
  // Element i is 1 + i / 2, so the values run from 1.0 to 8.5 and are exact in binary. The bottom
  // row is 2.5, 4.5, 6.5, 8.5, which no placement has, so code that assumes 0, 0, 0, 1 there gives
  // a wrong result.
  for (int i = 0; i < 16; ++i) m[i] = 1.0 + i * 0.5;
  return m;
}

// EXPECT rather than ASSERT lets the loop go on, so a failure lists every wrong element. A NaN
// fails too, because no comparison with it holds.
void expectNear(const mat& actual, const mat& expected, const std::string& what) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], kTol) << what << ", element " << i;
}

void expectNear(const vec& actual, const vec& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, kTol) << what;
  EXPECT_NEAR(actual.y, expected.y, kTol) << what;
  EXPECT_NEAR(actual.z, expected.z, kTol) << what;
}

TEST(MatrixConstructors, IdentityZeroAndColumns) {
  const mat id;
  for (const vec p : {vec{1, 2, 3}, vec{-4, 0, 7.5}}) EXPECT_EQ(id.mapPoint(p), p);

  const mat zero(true);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(zero[i], 0.0) << i;

  mat cleared = numbered();
  // Comparing addresses shows that the call returns the matrix itself and not a copy.
  EXPECT_EQ(&cleared.setZero(), &cleared);
  EXPECT_EQ(cleared, zero);

  // Setting the y column of the identity to z turns y into z and leaves everything else.
  mat m;
  m.setTranslation({4, 5, 6});
  m.setYAxis({0, 0, 1});
  expectNear(m.mapDirection({0, 1, 0}), {0, 0, 1}, "y column");
  EXPECT_EQ(m.getXAxis(), (vec{1, 0, 0}));
  EXPECT_EQ(m.getZAxis(), (vec{0, 0, 1}));
  EXPECT_EQ(m.getTranslation(), (vec{4, 5, 6}));
  // Elements 7 and 15 belong to the bottom row; setting an axis or the translation must leave them
  // as the identity has them.
  EXPECT_EQ(m[7], 0.0);
  EXPECT_EQ(m[15], 1.0);

  m.setZAxis({7, 8, 9});
  EXPECT_EQ(m[8], 7.0);
  EXPECT_EQ(m[9], 8.0);
  EXPECT_EQ(m[10], 9.0);
  EXPECT_EQ(m[11], 0.0);
}

TEST(MatrixTranslation, PointsTakeItDirectionsDoNot) {
  mat m = rotation({0, 0, 1}, 90);
  m.setTranslation({1, 2, 3});
  // The quarter turn takes (1, 0, 0) to (0, 1, 0), and the translation (1, 2, 3) then gives (1, 3,
  // 3). The direction stops after the turn.
  expectNear(m.mapPoint({1, 0, 0}), {1, 3, 3}, "point");
  expectNear(m.mapDirection({1, 0, 0}), {0, 1, 0}, "direction");

  const mat before = m;
  m.scaleTranslation(10);
  EXPECT_EQ(m.getTranslation(), (vec{10, 20, 30}));
  // The first three columns must be bit for bit the same, so they are compared without tolerance.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(m[i], before[i]) << i;
  EXPECT_EQ(m[15], 1.0);
}

TEST(MatrixMultiply, RightOperandActsFirst) {
  const mat a = translation(5, 0, 0);
  const mat b = rotation({0, 0, 1}, 90);
  // Starting from zero, no correct element can be left over from an identity.
  mat r(true);
  EXPECT_EQ(mat::multiply(a, b, r), 1);
  // With a on the left, the point is turned to (0, 1, 0) and then moved to (5, 1, 0). In the
  // reverse product it is moved to (6, 0, 0) first and the turn takes it to (0, 6, 0).
  expectNear(r.mapPoint({1, 0, 0}), {5, 1, 0}, "rotate, then translate");
  expectNear((b * a).mapPoint({1, 0, 0}), {0, 6, 0}, "translate, then rotate");

  // Translations commute and add.
  mat t;
  // Unlike multiply, which returns 1, product returns a reference to its result argument.
  EXPECT_EQ(&mat::product(translation(1, 0, 0), translation(0, 2, 0), t), &t);
  expectNear(t, translation(1, 2, 0), "x then y");
  expectNear(translation(0, 2, 0) * translation(1, 0, 0), translation(1, 2, 0), "y then x");
}

// Placements are updated as M = P × M and the like, so the result is often an operand.
TEST(MatrixMultiply, ResultMayBeAnOperand) {
  // The axis has length 1, since 0.36 + 0.64 = 1, as the rotation formula needs.
  mat p = rotation({0.6, 0.0, 0.8}, 37);
  p.setTranslation({1, -2, 3});
  const mat q = numbered();

  mat expected;
  // The reference product goes to a separate matrix. Writing result elements while operand
  // elements are still to be read would make the aliased calls below differ from it.
  mat::multiply(p, q, expected);

  mat left = p;
  mat::multiply(left, q, left);
  expectNear(left, expected, "result is the left operand");

  mat right = q;
  mat::multiply(p, right, right);
  expectNear(right, expected, "result is the right operand");

  mat square;
  mat::multiply(q, q, square);
  mat both = q;
  mat::multiply(both, both, both);
  expectNear(both, square, "result is both operands");
}

// A placement that rotates first and translates second. The axis may have any length but zero,
// because the test normalises it.
struct RigidCase {
  const char* name;
  vec axis;
  double degrees;
  vec translation;
};

// Found by GoogleTest through argument-dependent lookup; without it a failing case would be
// printed as raw bytes.
void PrintTo(const RigidCase& c, std::ostream* os) {
  *os << c.name << ": " << c.degrees << " degrees about (" << c.axis.x << ", " << c.axis.y << ", " << c.axis.z
      << "), then (" << c.translation.x << ", " << c.translation.y << ", " << c.translation.z << ")";
}

class RigidInverse : public ::testing::TestWithParam<RigidCase> {};

TEST_P(RigidInverse, UndoesThePlacementOnEitherSide) {
  const RigidCase& c = GetParam();
  mat p = rotation(c.axis.normalized(), c.degrees);
  p.setTranslation(c.translation);

  // For a rotation R and translation t the inverse has the transpose of R and the translation
  // -Rᵀt. A wrong order of these two steps shows in the cases with both a turn and a translation.
  mat inv;
  EXPECT_EQ(&p.invertRigid(inv), &inv);
  expectNear(inv * p, mat(), "inverse × placement");
  expectNear(p * inv, mat(), "placement × inverse");
  // The bottom row is compared exactly, since a rigid inverse has no rounding to excuse there.
  EXPECT_EQ(inv[3], 0.0);
  EXPECT_EQ(inv[7], 0.0);
  EXPECT_EQ(inv[11], 0.0);
  EXPECT_EQ(inv[15], 1.0);

  mat self = p;
  self.invertRigid(self);
  expectNear(self, inv, "inverted into itself");
}

// The last argument turns the case names into test name suffixes, so they have to be unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Placements, RigidInverse,
    ::testing::Values(RigidCase{"Identity", {0, 0, 1}, 0, {0, 0, 0}},
                      RigidCase{"TranslationOnly", {0, 0, 1}, 0, {4, -5, 6}},
                      RigidCase{"QuarterTurnZ", {0, 0, 1}, 90, {1, 2, 3}},
                      RigidCase{"HalfTurnX", {1, 0, 0}, 180, {-7, 0.5, 2}},
                      RigidCase{"OddAxis", {1, 2, 3}, 123.4, {10, 20, -30}},
                      RigidCase{"NegativeAngle", {-2, 1, 0.5}, -71, {0, 1e3, -1e-3}}),
    [](const ::testing::TestParamInfo<RigidCase>& info) { return std::string(info.param.name); });

TEST(MatrixRigidInverse, QuarterTurnWithTranslation) {
  mat p = rotation({0, 0, 1}, 90);
  p.setTranslation({1, 2, 3});
  // Turning (1, 2, 3) back by 90 degrees gives (2, -1, 3), and its negative is the translation set
  // below.
  mat expected = rotation({0, 0, 1}, -90);
  expected.setTranslation({-2, 1, -3});
  mat inv;
  expectNear(p.invertRigid(inv), expected, "inverse");
}

TEST(MatrixTransposeRotation, SwapsOnlyTheThreeByThreePart) {
  mat id;
  id.setTranslation({1, 2, 3});
  mat r;
  // The identity's 3x3 part is its own transpose, so only a lost translation could make a
  // difference.
  expectNear(id.transposeRotation(r), id, "identity with translation");

  const mat m = numbered();
  m.transposeRotation(r);
  for (int c = 0; c < 3; ++c)
    for (int row = 0; row < 3; ++row) EXPECT_EQ(r[4 * c + row], m[4 * row + c]) << row << "," << c;
  // The translation and the bottom row have to be copied to the result, not left as they were in
  // r.
  for (int i : {3, 7, 11, 12, 13, 14, 15}) EXPECT_EQ(r[i], m[i]) << i;

  // In place, each pair must be swapped through a temporary: m[1] = 1.5 and m[4] = 3 would
  // otherwise both end up with one value.
  mat self = m;
  self.transposeRotation(self);
  EXPECT_EQ(self, r);
}

// Only x and y are passed in; z comes out as their cross product, unnormalised. For (2, 0, 0) and
// (0, 3, 0) that is (0, 0, 6).
TEST(MatrixFromAxes, TakesAxesAsGiven) {
  struct Case {
    vec x, y, z;
  };
  const Case cases[] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
      {{2, 0, 0}, {0, 3, 0}, {0, 0, 6}},   // not normalised
      {{1, 0, 0}, {1, 1, 0}, {0, 0, 1}},   // not made perpendicular
  };
  for (const Case& c : cases) {
    // Filled with other values beforehand, so an element that setFromAxes does not write shows up,
    // the bottom row included.
    mat m = numbered();
    EXPECT_EQ(&mat::setFromAxes(m, {1, 2, 3}, c.x, c.y), &m);
    EXPECT_EQ(m.getXAxis(), c.x);
    EXPECT_EQ(m.getYAxis(), c.y);
    EXPECT_EQ(m.getZAxis(), c.z);
    EXPECT_EQ(m.getTranslation(), (vec{1, 2, 3}));
    for (int i : {3, 7, 11}) EXPECT_EQ(m[i], 0.0);
    EXPECT_EQ(m[15], 1.0);
  }
}

TEST(MatrixMirror, DetectedByTheSignOfTheDeterminant) {
  mat leftHanded;
  mat::setFromAxes(leftHanded, {}, {0, 1, 0}, {1, 0, 0});
  // setFromAxes derives z = (0, 0, -1) from these axes, which is right-handed. Reversing z
  // afterwards gives the left-handed frame.
  leftHanded.setZAxis({0, 0, 1});

  struct Case {
    const char* name;
    mat m;
    bool mirror;
  };
  // Determinants multiply, so two mirrors cancel, while the point reflection has (-1)³ = -1 and
  // stays a mirror. Scaling changes the size but not the sign: -2 * 2 * 2 = -8.
  const Case cases[] = {
      {"identity", mat(), false},
      {"rotation", rotation(vec{1, 1, 0}.normalized(), 33), false},
      {"mirror x", diag(-1, 1, 1), true},
      {"mirror z with translation", diag(1, 1, -1) * translation(3, 4, 5), true},
      {"two mirrors", diag(-1, 1, 1) * diag(1, -1, 1), false},
      {"point reflection", diag(-1, -1, -1), true},
      {"mirror and scale", diag(-2, 2, 2), true},
      {"swapped axes", leftHanded, true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.m.isMirror(), c.mirror) << c.name;
  EXPECT_NEAR(diag(2, 3, 4).determinant3x3(), 24.0, kTol);
}

// A frame carried through a mirror turns left-handed; negating its y axis makes it right-handed
// again while x and z follow the mirrored geometry.
TEST(MatrixMirror, MirroredFrameMadeRightHandedAgain) {
  for (const mat& frame : {mat(), rotation(vec{1, -2, 0.5}.normalized(), 48) * translation(1, 2, 3)}) {
    mat f = diag(-1, 1, 1) * frame;
    ASSERT_TRUE(f.isMirror());
    // Negating one column flips the sign of the determinant, here from -1 to 1, and keeps the axes
    // perpendicular and of unit length.
    f.setYAxis(f.getYAxis() * -1.0);
    EXPECT_FALSE(f.isMirror());
    EXPECT_NEAR(f.determinant3x3(), 1.0, kTol);
    expectNear(f.getXAxis().cross(f.getYAxis()), f.getZAxis(), "z = x × y");
  }

  // Traced with the identity: the mirror turns x into (-1, 0, 0), y becomes (0, -1, 0), and their
  // cross product is again (0, 0, 1).
  mat f = diag(-1, 1, 1) * mat();
  f.setYAxis(f.getYAxis() * -1.0);
  EXPECT_EQ(f.getXAxis(), (vec{-1, 0, 0}));
  EXPECT_EQ(f.getYAxis(), (vec{0, -1, 0}));
  EXPECT_EQ(f.getZAxis(), (vec{0, 0, 1}));
}

TEST(Vector3d, Arithmetic) {
  const vec v{1, 2, 3};
  const vec w{-4, 0.5, 2};
  EXPECT_EQ(v + w, (vec{-3, 2.5, 5}));
  EXPECT_EQ(v - w, (vec{5, 1.5, 1}));
  EXPECT_EQ(v * 2.0, (vec{2, 4, 6}));
  EXPECT_EQ(2.0 * v, v * 2.0);
  const vec copy = v;
  EXPECT_EQ(copy, v);
  EXPECT_EQ(v.dot(w), -4 + 1 + 6);
  EXPECT_EQ((vec{1, 0, 0}).cross({0, 1, 0}), (vec{0, 0, 1}));
  EXPECT_EQ((vec{0, 1, 0}).cross({1, 0, 0}), (vec{0, 0, -1}));
  // The cross product is (2.5, -14, 8.5) and its dot product with v is 2.5 - 28 + 25.5, which is
  // exactly 0.
  EXPECT_EQ(v.cross(w).dot(v), 0.0);
  EXPECT_EQ((vec{3, 4, 12}).length(), 13.0);
}

TEST(Vector3d, NormalisingAZeroVectorGivesZeroNotNaN) {
  expectNear((vec{3, 0, 4}).normalized(), {0.6, 0, 0.8}, "unit");
  // The square of 1e-200 underflows to 0 and that of 1e200 overflows to infinity, so a length
  // taken plainly from the sum of squares would fail both this case and the next.
  expectNear((vec{1e-200, 0, 0}).normalized(), {1, 0, 0}, "tiny but not zero");
  expectNear((vec{0, 1e200, 1e200}).normalized(), {0, std::sqrt(0.5), std::sqrt(0.5)}, "huge");

  // Negative zeros compare equal to zero, so the result may have either sign. A division by the
  // zero length would give NaN.
  for (const vec zero : {vec{0, 0, 0}, vec{-0.0, 0.0, -0.0}}) {
    const vec n = zero.normalized();
    EXPECT_EQ(n, (vec{0, 0, 0}));
    EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
  }
}

TEST(PointLine2d, DistanceAndFoot) {
  struct Case {
    const char* name;
    vectorC2d p, a, b;
    double distance;
    vectorC2d foot;
  };
  const Case cases[] = {
      {"above the line", {0, 5}, {0, 0}, {10, 0}, 5, {0, 0}},
      {"on the line", {3, 0}, {0, 0}, {10, 0}, 0, {3, 0}},
      {"beyond b: a line, not a segment", {20, -3}, {0, 0}, {10, 0}, 3, {20, 0}},
      {"slanted", {0, 2}, {0, 0}, {1, 1}, std::sqrt(2.0), {1, 1}},
      {"b before a", {4, 1}, {5, 5}, {5, -5}, 1, {5, 1}},
      // With a = b the line has no direction: it is the point a.
      {"coinciding points", {3, 4}, {0, 0}, {0, 0}, 5, {0, 0}},
      {"coinciding points, p on them", {2, 2}, {2, 2}, {2, 2}, 0, {2, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(pointLineDistance2d(c.p, c.a, c.b), c.distance, kTol) << c.name;
    // No case expects (99, 99), so a foot that was not written is noticed. In the slanted case (0,
    // 2) drops onto (1, 1), at distance √2.
    vectorC2d foot{99, 99};
    EXPECT_EQ(&projectPointOnLine2d(foot, c.p, c.a, c.b), &foot);
    EXPECT_NEAR(foot.x, c.foot.x, kTol) << c.name;
    EXPECT_NEAR(foot.y, c.foot.y, kTol) << c.name;
  }
}

}  // namespace
