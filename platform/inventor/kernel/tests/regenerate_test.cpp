// Regeneration on the part model: a parameter change moves the points of the sketches whose
// dimensions depend on it, by the constraint rules; impossible values change nothing; suppression
// conditions follow their parameter.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/inventor/kernel/partmodel.h"
#include "platform/inventor/kernel/regenerate.h"

namespace {

struct sketchFixtureS {
  hostPartModelC part;  // millimetre document: bare numbers are mm
  hostIdT sketch = part.addSketchOnPlane(part.originPlane(2)).value;

  const hostSketchS& record() const { return *part.sketch(sketch); }
  hostVec2 at(hostIdT point) const { return part.sketchPointPosition(sketch, point).value; }
  hostIdT point(hostVec2 p) { return part.addSketchPoint(sketch, p).value; }
  // The corner point of a rectangle made by addSketchRectangle (points are its first four entities
  // from `first`): 0 bottom-left, 1 bottom-right, 2 top-right, 3 top-left.
  hostIdT corner(size_t first, int i) const { return record().entities[first + static_cast<size_t>(i)]->id; }
  // A dimension whose parameter reads the user parameter `name`; returns its parameter.
  hostIdT dimension(int32_t kind, std::vector<hostIdT> entities, int32_t orientation, double value,
                    const char* driver = nullptr) {
    const hostIdT d = part.addSketchDimension(sketch, kind, entities, orientation, {}, value).value;
    for (const auto& x : record().dimensions)
      if (x.id == d) {
        if (driver) {
          EXPECT_TRUE(part.setParameterExpression(x.parameter, std::string("= ") + driver).ok());
        }
        return x.parameter;
      }
    return 0;
  }
  void expectAt(hostIdT p, double x, double y) const {
    EXPECT_NEAR(at(p).x, x, 1e-12) << "point " << p;
    EXPECT_NEAR(at(p).y, y, 1e-12) << "point " << p;
  }
};

TEST(Regenerate, RectangleGrowsFromItsGroundedCornerThroughUserParameters) {
  sketchFixtureS f;
  const hostIdT width = f.part.addUserParameter("width", "40 mm", hostUnitKindE::length).value;
  const hostIdT height = f.part.addUserParameter("height", "20 mm", hostUnitKindE::length).value;
  f.part.addSketchRectangle(f.sketch, {1, 1}, {5, 3});
  const hostIdT a = f.corner(0, 0), b = f.corner(0, 1), c = f.corner(0, 2), d = f.corner(0, 3);
  f.part.addSketchConstraint(f.sketch, hostConstraintGround, {a});
  f.dimension(hostDimensionTwoPoint, {a, b}, hostDimensionAlongX, 4, "width");
  f.dimension(hostDimensionTwoPoint, {b, c}, hostDimensionAlongY, 2, "height");
  f.expectAt(c, 5, 3);  // the driven values equal the drawn ones: nothing moved

  ASSERT_TRUE(f.part.setParameterExpression(width, "60 mm").ok());
  f.expectAt(a, 1, 1);
  f.expectAt(b, 7, 1);
  f.expectAt(c, 7, 3);
  f.expectAt(d, 1, 3);
  ASSERT_TRUE(f.part.setParameterValue(height, 0.5).ok());  // database units: 5 mm
  f.expectAt(c, 7, 1.5);
  f.expectAt(d, 1, 1.5);
}

TEST(Regenerate, CentredRectangleGrowsSymmetricallyAboutItsCentre) {
  // Centre grounded at (1, 2), diagonal p2 -> p1 with the centre as its midpoint, half sizes
  // dimensioned from the centre to p1; the rectangle's corners coincide with p1 and p2.
  sketchFixtureS f;
  const hostIdT centre = f.point({1, 2});
  const hostIdT p1 = f.point({-1, 1}), p2 = f.point({3, 3});
  const size_t first = f.record().entities.size();
  f.part.addSketchRectangle(f.sketch, {3, 3}, {-1, 1});
  f.part.addSketchConstraint(f.sketch, hostConstraintCoincident, {p1, f.corner(first, 0)});
  f.part.addSketchConstraint(f.sketch, hostConstraintCoincident, {p2, f.corner(first, 2)});
  const hostIdT diagonal = f.part.addSketchLine(f.sketch, p2, p1).value;
  f.part.addSketchConstraint(f.sketch, hostConstraintGround, {centre});
  f.part.addSketchConstraint(f.sketch, hostConstraintMidpoint, {centre, diagonal});
  const hostIdT halfHeight = f.dimension(hostDimensionTwoPoint, {centre, p1}, hostDimensionAlongY, 1);
  const hostIdT halfWidth = f.dimension(hostDimensionTwoPoint, {centre, p1}, hostDimensionAlongX, 2);

  ASSERT_TRUE(f.part.setParameterExpression(halfWidth, "30 mm").ok());
  ASSERT_TRUE(f.part.setParameterExpression(halfHeight, "5 mm").ok());
  f.expectAt(centre, 1, 2);
  f.expectAt(p1, -2, 1.5);
  f.expectAt(p2, 4, 2.5);
  f.expectAt(f.corner(first, 1), 4, 1.5);
  f.expectAt(f.corner(first, 3), -2, 2.5);
}

TEST(Regenerate, RadiiLengthsAndDirectDistancesKeepTheirDirections) {
  sketchFixtureS f;
  // A circle's radius.
  const hostIdT circle = f.part.addSketchCircle(f.sketch, {10, 0}, 1.5).value;
  const hostIdT radius = f.dimension(hostDimensionEntity, {circle}, 0, 1.5);
  ASSERT_TRUE(f.part.setParameterExpression(radius, "25 mm").ok());
  EXPECT_DOUBLE_EQ(f.record().entity(circle)->radius, 2.5);
  // A half circle and its diameter joined at coincident ends; the centre grounded.
  const hostIdT arc = f.part.addSketchArc(f.sketch, {0, 0}, {0, -1}, {0, 1}).value;
  const std::vector<hostIdT> ap = f.record().entity(arc)->points;
  const hostIdT apc = ap[0], aps = ap[1], ape = ap[2];
  const hostIdT b = f.point({0, -1}), t = f.point({0, 1});
  f.part.addSketchLine(f.sketch, b, t);
  f.part.addSketchConstraint(f.sketch, hostConstraintCoincident, {aps, b});
  f.part.addSketchConstraint(f.sketch, hostConstraintCoincident, {ape, t});
  f.part.addSketchConstraint(f.sketch, hostConstraintGround, {apc});
  const hostIdT arcRadius = f.dimension(hostDimensionEntity, {arc}, 0, 1);
  ASSERT_TRUE(f.part.setParameterExpression(arcRadius, "30 mm").ok());
  f.expectAt(b, 0, -3);
  f.expectAt(t, 0, 3);
  f.expectAt(apc, 0, 0);
  // A line's length and a direct distance from a grounded point keep the direction (3, 4) / 5.
  const hostIdT o = f.point({20, 0});
  const hostIdT line = f.part.addSketchLine(f.sketch, o, f.point({23, 4})).value;
  const hostIdT q = f.point({26, 8});
  f.part.addSketchConstraint(f.sketch, hostConstraintGround, {o});
  const hostIdT length = f.dimension(hostDimensionEntity, {line}, 0, 5);
  const hostIdT direct = f.dimension(hostDimensionTwoPoint, {o, q}, hostDimensionDirect, 10);
  ASSERT_TRUE(f.part.setParameterExpression(length, "100 mm").ok());
  ASSERT_TRUE(f.part.setParameterExpression(direct, "50 mm").ok());
  f.expectAt(f.record().entity(line)->points[1], 26, 8);
  f.expectAt(q, 23, 4);
}

TEST(Regenerate, ImpossibleValuesFailAndChangeNothing) {
  sketchFixtureS f;
  const hostIdT width = f.part.addUserParameter("width", "40 mm", hostUnitKindE::length).value;
  f.part.addSketchRectangle(f.sketch, {0, 0}, {4, 2});
  const hostIdT a = f.corner(0, 0), b = f.corner(0, 1), c = f.corner(0, 2);
  f.part.addSketchConstraint(f.sketch, hostConstraintGround, {a});
  f.dimension(hostDimensionTwoPoint, {a, b}, hostDimensionAlongX, 4, "width");
  const hostIdT diagonal = f.dimension(hostDimensionTwoPoint, {a, c}, hostDimensionDirect, std::hypot(4, 2));
  const auto key = f.part.stateKey();
  struct caseS {
    hostIdT parameter;
    const char* expression;
    const char* why;
  };
  const caseS cases[] = {
      {width, "-10 mm", "positive"},
      {width, "0 mm", "positive"},
      {width, "50 mm", "conflict"},       // the diagonal keeps its direction: the width cannot change alone
      {diagonal, "1 mm", "conflict"},     // nor can the diagonal with the width fixed
  };
  for (const caseS& k : cases) {
    const hostStatusT r = f.part.setParameterExpression(k.parameter, k.expression);
    EXPECT_EQ(r.status, hostStatusE::invalidArgument) << k.expression;
    EXPECT_NE(r.message.find(k.why), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("Sketch1"), std::string::npos) << r.message;
    EXPECT_EQ(f.part.stateKey(), key) << k.expression;
  }
  EXPECT_EQ(f.part.parameter(width)->expression, "40 mm");
  f.expectAt(b, 4, 0);
}

TEST(Regenerate, ADimensionReadingADeletedParameterBlocksNoOtherChange) {
  sketchFixtureS f;
  f.part.addSketchRectangle(f.sketch, {0, 0}, {4, 2});
  const hostIdT a = f.corner(0, 0), b = f.corner(0, 1), c = f.corner(0, 2);
  f.part.addSketchConstraint(f.sketch, hostConstraintGround, {a});
  const hostIdT width = f.dimension(hostDimensionTwoPoint, {a, b}, hostDimensionAlongX, 4);
  const hostIdT height = f.dimension(hostDimensionTwoPoint, {b, c}, hostDimensionAlongY, 2);
  const hostIdT e = f.part.addExtrude(f.part.addProfile(f.sketch).value, "4 cm", hostDirectionPositive, hostOperationJoin).value;
  ASSERT_TRUE(f.part.setParameterExpression(width, "= " + f.part.parameter(f.part.feature(e)->distance)->name).ok());
  ASSERT_TRUE(f.part.deleteFeature(e).ok());  // the width now reads a parameter that is gone
  ASSERT_TRUE(f.part.setParameterExpression(height, "30 mm").ok());
  f.expectAt(c, 4, 3);
}

TEST(Regenerate, SuppressionConditionsFollowTheirParameter) {
  hostPartModelC part;
  const hostIdT sketch = part.addSketchOnPlane(part.originPlane(2)).value;
  part.addSketchRectangle(sketch, {0, 0}, {1, 1});
  const hostIdT e = part.addExtrude(part.addProfile(sketch).value, "1 cm", hostDirectionPositive, hostOperationJoin).value;
  // A length parameter read in cm, as added with the unit text "cm": "1" means 1 cm here.
  const hostIdT flag = part.addUserParameter("IsSuppressed", "1 cm", hostUnitKindE::length).value;
  ASSERT_TRUE(part.setParameterLengthUnit(flag, hostUnitCentimeter).ok());
  ASSERT_TRUE(part.setSuppressionCondition(e, flag, hostCompareEqual, "1").ok());
  EXPECT_TRUE(part.feature(e)->suppressed);
  ASSERT_TRUE(part.setParameterExpression(flag, "0").ok());
  EXPECT_FALSE(part.feature(e)->suppressed);
  ASSERT_TRUE(part.setParameterExpression(flag, "10 mm").ok());
  EXPECT_TRUE(part.feature(e)->suppressed);

  struct caseS {
    int32_t comparison;
    const char* value;  // the parameter is 1 cm
    bool suppressed;
  };
  const caseS cases[] = {
      {hostCompareNotEqual, "1", false},       {hostCompareNotEqual, "2", true},
      {hostCompareGreater, "1", false},        {hostCompareGreater, "5 mm", true},
      {hostCompareGreaterOrEqual, "1", true},  {hostCompareLess, "1", false},
      {hostCompareLess, "2", true},            {hostCompareLessOrEqual, "0.5", false},
  };
  for (const caseS& k : cases) {
    ASSERT_TRUE(part.setSuppressionCondition(e, flag, k.comparison, k.value).ok());
    EXPECT_EQ(part.feature(e)->suppressed, k.suppressed) << k.comparison << " " << k.value;
  }
  const auto key = part.stateKey();
  EXPECT_EQ(part.setSuppressionCondition(e, flag, 60499, "1").status, hostStatusE::invalidArgument);
  EXPECT_EQ(part.setSuppressionCondition(e, flag, hostCompareEqual, "1 deg").status, hostStatusE::invalidArgument);
  EXPECT_EQ(part.stateKey(), key);
}

}  // namespace
