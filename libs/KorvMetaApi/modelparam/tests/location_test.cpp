// Locations: the rotation helpers against rotations built from their elementary factors, the
// placement of every kind, positions and angles read back, scale and transform in the location's
// own kind, and the feature instances placed by a location.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/modelparam/m3dparamlocation.h"

using namespace metatest;

namespace {

using V = vectorC3d<double>;
using M = matrixC4x4<double>;

// The elementary rotations about x, y and z (column vectors), built from their definition.
M rotX(double deg) {
  // The angle comes in degrees and is turned into radians for the standard functions.
  const double a = deg * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
  M m;
  // A new matrix starts as the identity, so only the four elements of the y and z columns are set:
  // y goes to (0, c, s) and z to (0, -s, c).
  m[5] = c;
  m[6] = s;
  m[9] = -s;
  m[10] = c;
  return m;
}
M rotY(double deg) {
  const double a = deg * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
  M m;
  m[0] = c;
  // The sine signs are swapped compared with the other two rotations, because a positive turn
  // about y carries z towards x: at 90 degrees the z column becomes (1, 0, 0).
  m[2] = -s;
  m[8] = s;
  m[10] = c;
  return m;
}
M rotZ(double deg) {
  const double a = deg * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
  // At 90 degrees the x column becomes (0, 1, 0), so x is carried to y.
  M m;
  m[0] = c;
  m[1] = s;
  m[4] = -s;
  m[5] = c;
  return m;
}

// Takes the 16 numbers in storage order, column after column, with the translation at 12 to 14.
// The list must hold at least 16 values, since they are read without a check.
M matrixOf(std::vector<double> v) {
  M m;
  for (size_t i = 0; i < 16; ++i) m[i] = v[i];
  return m;
}

::testing::AssertionResult near(const M& a, const M& b, double tol = 1e-12) {
  // The condition is written as "not within tolerance", so a NaN element fails instead of slipping
  // through.
  for (size_t i = 0; i < 16; ++i)
    if (!(std::fabs(a[i] - b[i]) <= tol))
      return ::testing::AssertionFailure() << "element " << i << ": " << a[i] << " vs " << b[i];
  return ::testing::AssertionSuccess();
}
::testing::AssertionResult near(const V& a, const V& b, double tol = 1e-12) {
  if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

// Collects the values through the location view, in stored order, for comparison with a plain
// list.
std::vector<double> valuesOf(m3dParamLocationC& loc) {
  std::vector<double> out;
  for (int32_t i = 0; i < loc.getValueCount(); ++i) out.push_back(loc.getValue(i));
  return out;
}

::testing::AssertionResult valuesNear(const std::vector<double>& got, const std::vector<double>& want) {
  // The sizes are compared first, so an operation that appends or drops a value fails even when
  // the common part agrees.
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << got.size() << " values, " << want.size() << " wanted";
  for (size_t i = 0; i < got.size(); ++i)
    if (!(std::fabs(got[i] - want[i]) <= 1e-9))
      return ::testing::AssertionFailure() << "value " << i << ": " << got[i] << " vs " << want[i];
  return ::testing::AssertionSuccess();
}

class Location : public MetaTest {
 protected:
  // A free "PLOC" of the kind with the values.
  m3dParamLocationC location(int type, const std::vector<double>& values) {
    // std::to_string writes six decimals, so a smaller number such as 1e-9 would arrive in the
    // tree as 0. Cases for this helper need values that survive this rounding.
    std::string text = "PLOC { TYPE { " + std::to_string(type) + " } PLOCVALS {";
    for (double v : values) text += " " + std::to_string(v);
    text += " } }";
    return m3dParamLocationC(parse(text.c_str()), 0);
  }
};

// ---- rotation helpers --------------------------------------------------------------------------

TEST(RotationHelpers, BuildTheProductsOfTheElementaryRotations) {
  // Eight angles in three places give 512 combinations, including negative turns, quarter turns
  // and the half turn.
  const double angles[] = {-170, -90, -35, 0, 20, 90, 135, 180};
  for (double a : angles)
    for (double b : angles)
      for (double c : angles) {
        SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
        // The two helpers take their factors in opposite order: this one multiplies x, y, z from
        // left to right, the next one z, y, x. With column vectors the rightmost factor acts
        // first, so exchanging the helpers gives another rotation.
        EXPECT_TRUE(near(rotationMatrixFromAngles(a, b, c), rotX(a) * rotY(b) * rotZ(c)));
        EXPECT_TRUE(near(anglesToMatrix(a, b, c), rotZ(a) * rotY(b) * rotX(c)));
      }
  // The filling form writes every element of the given matrix and returns it.
  M m(true);
  // A leftover translation, which the filling form must overwrite: the expected product has 0
  // there.
  m[12] = 7;
  // Compares addresses: the result has to be the caller's matrix and not a copy.
  EXPECT_EQ(&rotationMatrixFromAngles(m, 10, 20, 30), &m);
  EXPECT_TRUE(near(m, rotX(10) * rotY(20) * rotZ(30)));
  // Rotation about z maps the x axis to the y axis.
  EXPECT_TRUE(near(anglesToMatrix(90, 0, 0).getXAxis(), V{0, 1, 0}));
}

TEST(RotationHelpers, AnglesReadBackFromTheirRotation) {
  // The half turn is tried as 180 only, because -180 describes the same rotation and could not be
  // told apart when read back. Pitch stops at 89 degrees for a similar reason: at 90, yaw and roll
  // turn about the same axis.
  for (double yaw : {-179.0, -90.0, -45.0, 0.0, 30.0, 90.0, 150.0, 180.0})
    for (double pitch : {-89.0, -60.0, -10.0, 0.0, 25.0, 60.0, 89.0})
      for (double roll : {-179.0, -120.0, -30.0, 0.0, 45.0, 90.0, 180.0}) {
        SCOPED_TRACE(std::to_string(yaw) + " " + std::to_string(pitch) + " " + std::to_string(roll));
        const M r = anglesToMatrix(yaw, pitch, roll);
        EXPECT_NEAR(yawFromMatrix(r), yaw, 1e-9);
        EXPECT_NEAR(pitchFromMatrix(r), pitch, 1e-9);
        EXPECT_NEAR(rollFromMatrix(r), roll, 1e-9);
      }
}

// At a pitch of 90 only the difference roll minus yaw shapes the rotation, at -90 only their sum.
// The readers resolve this by giving yaw as exactly 0 and putting the whole turn into roll, so the
// original angles are lost but the rotation is kept.
TEST(RotationHelpers, AtPitchNinetyTheYawFoldsIntoTheRoll) {
  for (double pitch : {90.0, -90.0})
    for (double yaw : {-120.0, 0.0, 45.0})
      for (double roll : {-60.0, 0.0, 30.0}) {
        SCOPED_TRACE(std::to_string(pitch) + " " + std::to_string(yaw) + " " + std::to_string(roll));
        const M r = anglesToMatrix(yaw, pitch, roll);
        EXPECT_EQ(yawFromMatrix(r), 0.0);
        EXPECT_NEAR(pitchFromMatrix(r), pitch, 1e-9);
        // The angles read back describe the same rotation.
        EXPECT_TRUE(near(anglesToMatrix(0, pitchFromMatrix(r), rollFromMatrix(r)), r, 1e-9));
      }
  // The fold with numbers: roll 30 minus yaw 45 gives -15.
  EXPECT_NEAR(rollFromMatrix(anglesToMatrix(45, 90, 30)), -15, 1e-9);
}

// Which components count decides the formula. For (3, 4, 7), x counts and the axis is (4, -3, 0) /
// 5. For (1e-9, 3, 4), x is negligible and the axis is (0, 4, -3) / 5. Along z, or without any
// direction, the axis lies on y.
TEST(RotationHelpers, PerpendicularAxisByBranch) {
  const struct {
    V direction;
    V axis;
  } cases[] = {
      {{1, 0, 0}, {0, -1, 0}},        {{3, 4, 7}, {0.8, -0.6, 0}},  // x not negligible
      {{1e-9, 3, 4}, {0, 0.8, -0.6}}, {{0, -2, 0}, {0, 0, 1}},      // y not negligible
      {{0, 1e-9, 5}, {0, -1, 0}},     {{0, 0, -2}, {0, 1, 0}},      // along z
      {{0, 0, 0}, {0, -1, 0}},        {{1e-9, 1e-9, 0}, {0, -1, 0}},  // no direction to speak of: finite
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.direction.x) + " " + std::to_string(c.direction.y) + " " +
                 std::to_string(c.direction.z));
    const V p = perpendicularAxis(c.direction);
    EXPECT_TRUE(near(p, c.axis));
    EXPECT_NEAR(p.length(), 1.0, 1e-12);
    // Looser than the checks above, since a negligible component is treated as zero: for (0, 1e-9,
    // 5) and the axis (0, -1, 0) the product is -1e-9, not 0.
    EXPECT_NEAR(p.dot(c.direction), 0.0, 1e-8);
  }
}

// ---- placement ---------------------------------------------------------------------------------

TEST_F(Location, PlacementOfEachKind) {
  const M turnZ = rotZ(90);
  // The turn is set first and the position afterwards, which gives a turn by 30 degrees about z
  // placed at (1, 2, 3).
  M moved = rotZ(30);
  moved.setTranslation({1, 2, 3});
  const struct {
    int type;
    std::vector<double> values;
    // For a direction, the z column is the direction with its length, the x column the unit axis
    // perpendicular to it, and the y column the cross product of direction and x column. For (0,
    // 3, 4) these are x = (0, 0.8, -0.6), y = (-5, 0, 0) and z = (0, 3, 4). The matrix is thus no
    // pure rotation unless the direction has length 1.
    M matrix;
  } cases[] = {
      {2, {10, 20, 30}, matrixOf({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1})},
      {3, {0, 0, 1}, matrixOf({0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
      {3, {0, 0, -2}, matrixOf({0, 1, 0, 0, 2, 0, 0, 0, 0, 0, -2, 0, 0, 0, 0, 1})},
      {3, {0, 3, 4}, matrixOf({0, 0.8, -0.6, 0, -5, 0, 0, 0, 0, 3, 4, 0, 0, 0, 0, 1})},
      {1, {1, 2, 3, 0, 0, 2}, matrixOf({0, -1, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1})},
      {4, {90, 0, 0}, turnZ},
      {0, {1, 2, 3, 30, 0, 0}, moved},
      {0, {1, 2, 3}, matrixOf({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1})},  // no angles: no rotation
      {7, {1, 2, 3}, M(true)},
      {-1, {1, 2, 3}, M(true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("TYPE " + std::to_string(c.type));
    m3dParamLocationC loc = location(c.type, c.values);
    EXPECT_TRUE(near(loc.getMatrix(), c.matrix));
  }
}

// Types 1 and 3 are the kinds that hold a direction. Dividing a zero vector by its length would
// give NaN, so only finiteness is asked for, not particular numbers.
TEST_F(Location, ZeroDirectionGivesAFinitePlacement) {
  for (int type : {1, 3}) {
    const std::vector<double> values = type == 1 ? std::vector<double>{1, 2, 3, 0, 0, 0} : std::vector<double>{0, 0, 0};
    m3dParamLocationC loc = location(type, values);
    const M m = loc.getMatrix();
    for (size_t i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(m[i])) << "TYPE " << type << " element " << i;
    M shift;
    shift.setTranslation({5, 0, 0});
    loc.transform(shift);
    // The values are checked after a transform as well, because it writes its results back into
    // the location, where a NaN would stay.
    for (double v : valuesOf(loc)) EXPECT_TRUE(std::isfinite(v)) << "TYPE " << type;
  }
}

TEST_F(Location, PositionAndAnglesReadBack) {
  m3dParamLocationC position = location(2, {10, 20, 30});
  EXPECT_EQ(position.getX(), 10);
  EXPECT_EQ(position.getY(), 20);
  EXPECT_EQ(position.getZ(), 30);
  EXPECT_TRUE(position.isPosition());
  EXPECT_FALSE(position.isDirection());
  // Values of kinds that do not start with a position are no position.
  EXPECT_EQ(location(3, {5, 6, 7}).getX(), 0.0);
  // Kind -1 has no position, so its first values must not be taken for coordinates.
  EXPECT_EQ(location(-1, {5, 6, 7}).getY(), 0.0);

  // With six values the angles follow the position, and getAngle reads the last of them. Negative
  // angles come back turned by a full circle: -30 reads as 330.
  m3dParamLocationC turned = location(0, {0, 0, 0, 0, 0, -30});
  EXPECT_NEAR(turned.getAngle(), 330, 1e-9);
  EXPECT_NEAR(turned.getYaw(), 0, 1e-9);
  // This kind has no position, so its angles start at the first value: -90 reads as 270, -45 as
  // 315, and 10 stays 10.
  m3dParamLocationC angles = location(4, {-90, -45, 10});
  EXPECT_NEAR(angles.getYaw(), 270, 1e-9);
  EXPECT_NEAR(angles.getPitch(), 315, 1e-9);
  EXPECT_NEAR(angles.getAngle(), 10, 1e-9);
}

// Starts from a bare node to show what is created on demand and what a view without a node
// answers.
TEST_F(Location, ValuesAndAMissingKind) {
  metaTreePtrT node = parse("PLOC");
  m3dParamLocationC loc(node, 0);
  EXPECT_EQ(loc.getValueCount(), 0);
  EXPECT_EQ(loc.addValue(4), 1);
  EXPECT_EQ(loc.addValue(5), 1);
  EXPECT_EQ(loc.getValue(1), 5);
  EXPECT_EQ(loc.getValue(2), 0.0);
  EXPECT_EQ(loc.getValue(-1), 0.0);
  // Without "TYPE" the location is position and angles, and the read leaves an empty "TYPE".
  EXPECT_TRUE(loc.isPositionAngles());
  EXPECT_EQ(loc.getX(), 4);
  // "PLOCVALS" stands before "TYPE" because the count at the start created it, while the kind was
  // first asked for only after the values were added.
  EXPECT_EQ(textOf(node), textOf(parse("PLOC { PLOCVALS { 4 5 } TYPE }")));

  m3dParamLocationC none;
  EXPECT_EQ(none.getValueCount(), 0);
  // The result is 1 although there is no node to hold the value, so it does not confirm that
  // anything was stored.
  EXPECT_EQ(none.addValue(1), 1);
  EXPECT_TRUE(near(none.getMatrix(), M()));
  EXPECT_EQ(none.scale(2), 1);
  EXPECT_EQ(none.getFeatureInstances().count(), 0);
}

// ---- scale and transform -----------------------------------------------------------------------

TEST_F(Location, ScaleMultipliesThePositionOnly) {
  const struct {
    int type;
    std::vector<double> before, after;
  } cases[] = {
      {0, {1, 2, 3, 10, 20, 30}, {2, 4, 6, 10, 20, 30}},
      {1, {1, 2, 3, 0, 0, 1}, {2, 4, 6, 0, 0, 1}},
      {2, {1, 2}, {2, 4}},  // only existing values are written
      {3, {1, 2, 3}, {1, 2, 3}},
      {4, {1, 2, 3}, {1, 2, 3}},
      {7, {1, 2, 3}, {1, 2, 3}},
      {-2, {1, 2, 3}, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("TYPE " + std::to_string(c.type));
    m3dParamLocationC loc = location(c.type, c.before);
    EXPECT_EQ(loc.scale(2), 1);
    EXPECT_TRUE(valuesNear(valuesOf(loc), c.after));
    // Scaling must not rewrite the kind either.
    EXPECT_EQ(loc.getType(), c.type);
  }
}

TEST_F(Location, TransformRewritesTheValuesInTheSameKind) {
  M shift;
  shift.setTranslation({5, 0, 0});
  const M turnZ = rotZ(90);
  // Takes (x, y, z) to (x + 5, -z, y). The position (10, 0, 5) therefore ends at (15, -5, 0),
  // while the direction (0, 0, 2) is only turned, to (0, -2, 0), without the shift.
  M turnXShift = rotX(90);
  turnXShift.setTranslation({5, 0, 0});
  const struct {
    const char* what;
    int type;
    std::vector<double> before;
    M m;
    // Even an identity transform can change stored angles: {45, 90, 30} comes back as {0, 90,
    // -15}, the same rotation with yaw folded into roll. A location with no angle values does not
    // gain any, so its turn is lost.
    std::vector<double> after;
  } cases[] = {
      {"position shifted", 2, {1, 2, 3}, shift, {6, 2, 3}},
      {"position turned: the rotation is not kept", 2, {1, 0, 0}, turnZ, {0, 1, 0}},
      {"angles turned", 0, {0, 0, 0, 0, 0, 0}, turnZ, {0, 0, 0, 90, 0, 0}},
      {"angles turned and shifted", 0, {10, 0, 5, 0, 0, 0}, turnXShift, {15, -5, 0, 0, 0, 90}},
      {"angles re-derived", 4, {45, 90, 30}, M(), {0, 90, -15}},
      {"no angle values: none appended", 0, {1, 2, 3}, turnZ, {-2, 1, 3}},
      {"direction turned with its length", 3, {0, 0, 2}, turnXShift, {0, -2, 0}},
      {"position and direction", 1, {1, 0, 0, 0, 0, 3}, turnXShift, {6, 0, 0, 0, -3, 0}},
      {"unknown kind", 7, {1, 2, 3}, turnXShift, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m3dParamLocationC loc = location(c.type, c.before);
    EXPECT_EQ(loc.transform(c.m), 1);
    EXPECT_TRUE(valuesNear(valuesOf(loc), c.after));
    EXPECT_EQ(loc.getType(), c.type);
  }
}

TEST_F(Location, TransformedPlacementIsTheProductForKindsThatKeepTheRotation) {
  // A turn about two axes together with a shift, so that a wrong order of multiplication would
  // show in the result.
  M m = rotZ(30) * rotX(-50);
  m.setTranslation({1, -2, 4});
  for (int type : {0, 4}) {
    m3dParamLocationC loc =
        location(type, type == 0 ? std::vector<double>{1, 2, 3, 20, -40, 70} : std::vector<double>{20, -40, 70});
    // Read before the transform, which overwrites the values this matrix is made from.
    const M before = loc.getMatrix();
    loc.transform(m);
    // The new transformation stands on the left, so it acts after the location's own placement.
    M want = m * before;
    // Kind 4 stores angles only and has nowhere to put a shift, so just the rotation part of the
    // product is expected.
    if (type == 4) want.setTranslation({0, 0, 0});
    EXPECT_TRUE(near(loc.getMatrix(), want, 1e-9)) << "TYPE " << type;
  }
}

TEST_F(Location, ReachedThroughTheEntityInterface) {
  metaTreePtrT node = parse("PLOC { TYPE { 2 } PLOCVALS { 1 2 3 } }");
  // The entity is built from the node alone, without naming the location type, so scale and
  // transform have to find the location's behaviour from the node itself.
  m3dParamEntityC entity(node, 0);
  EXPECT_EQ(entity.scale(2), 1);
  M shift;
  shift.setTranslation({1, 0, 0});
  EXPECT_EQ(entity.transform(shift), 1);
  m3dParamLocationC loc(node, 0);
  // The order of the calls shows in the numbers: (1, 2, 3) doubled and then shifted gives (3, 4,
  // 6), whereas shifting first would give (4, 4, 6). The values are read through a second view, so
  // the change must be in the tree.
  EXPECT_TRUE(valuesNear(valuesOf(loc), {3, 4, 6}));
}

// ---- users -------------------------------------------------------------------------------------

TEST_F(Location, FeatureInstancesPlacedByTheLocationInDocumentOrder) {
  metaTreePtrT doc = parse(
      "PDOC { PLOCS { PLOC OTHER PLOC } PFEATIS { PFEATI { PLOCATIONREF { 2 } NAME { \"a\" } } PFEATI { PLOCATIONREF "
      "{ 0 } } X { PLOCATIONREF { 2 } } PFEATI { NAME { \"c\" } PLOCATIONREF { 2 } } PFEATI { NAME { \"d\" } } "
      "PFEATI { PLOCATIONREF { 9 } } } }");
  // The document's first child is the location list, its second the list of instances.
  metaTreePtrT locs = child(doc, 0), insts = child(doc, 1);
  // Positions count every child of a document list, in "PLOCS" and in "PFEATIS" alike.
  pageMemC<m3dParamFeatureInstanceC> second = m3dParamLocationC(child(locs, 2), 0).getFeatureInstances();
  // Children 0, 2 and 3 refer to position 2, and child 2 counts although its key is X. The second
  // PLOC is at position 2 because the OTHER node between the two takes position 1.
  ASSERT_EQ(second.count(), 3);
  EXPECT_EQ(second[0].getNode(), child(insts, 0));
  EXPECT_EQ(second[1].getNode(), child(insts, 2));
  EXPECT_EQ(second[2].getNode(), child(insts, 3));
  // An instance without a reference refers to position 0.
  pageMemC<m3dParamFeatureInstanceC> first = m3dParamLocationC(child(locs, 0), 0).getFeatureInstances();
  // Child 1 names position 0 outright and child 4 has no reference. Child 5 refers to position 9,
  // where there is no location, and so belongs to neither result.
  ASSERT_EQ(first.count(), 2);
  EXPECT_EQ(first[0].getNode(), child(insts, 1));
  EXPECT_EQ(first[1].getNode(), child(insts, 4));

  // A location outside a document is used by nothing.
  EXPECT_EQ(m3dParamLocationC(parse("PLOC"), 0).getFeatureInstances().count(), 0);
}

}  // namespace
