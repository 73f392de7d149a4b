// Regeneration through the wrappers: parameters drive sketch dimensions and extrusions, the solids
// follow (volumes and boxes worked out by hand), impossible values change nothing; feature
// dimensions, exposed parameters and suppression conditions. Lengths in cm (database units).
#include <gtest/gtest.h>

#include <numbers>

#include "platform/inventor/testing/part_kit.h"

namespace {

using namespace hostPartKit;

constexpr int32_t kAlongX = 19201, kAlongY = 19202;
constexpr int32_t kEqual = 60417;
constexpr const char16_t* kUserSet = u"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}";

HRESULT scodeOf(const _com_error& e) { return e.Error(); }

// A rectangle from its grounded corner (0, 0) to (width, height) on the XY plane, its sizes
// dimensioned corner to corner along x and y and read from the user parameters "width" and
// "height", extruded by "= depth".
struct drivenBlockS {
  partS p;
  ParameterPtr width, height, depth;
  PartFeaturePtr block;
  explicit drivenBlockS(const hostFixtureC& fx) : p(fx) {
    UserParametersPtr user = p.def.Parameters().UserParameters();
    width = user.AddByValue(u"width", 4.0, u"mm");  // values in cm
    height = user.AddByValue(u"height", 2.0, u"mm");
    depth = user.AddByValue(u"depth", 1.0, u"mm");
    PlanarSketchPtr s = p.sketch(p.plane(3));
    SketchPointPtr a = s.SketchPoints().Add(p.tg.CreatePoint2d(0, 0));
    SketchPointPtr c = s.SketchPoints().Add(p.tg.CreatePoint2d(4, 2));
    s.SketchLines().AddAsTwoPointRectangle(a, c);
    s.GeometricConstraints().AddGround(a);
    DimensionConstraintsPtr dims = s.DimensionConstraints();
    dims.AddTwoPointDistance(a, c, kAlongX, p.tg.CreatePoint2d(2, -1), false).Parameter().putExpression(u"= width");
    dims.AddTwoPointDistance(a, c, kAlongY, p.tg.CreatePoint2d(5, 1), false).Parameter().putExpression(u"= height");
    block = p.extrude(s.Profiles().AddForSolid(), u"= depth");
  }
};

TEST(Regeneration, UserParametersDriveTheRectangleAndTheExtrusion) {
  hostFixtureC fx;
  drivenBlockS b(fx);
  EXPECT_TRUE(nearRel(b.p.volume(), 4 * 2 * 1, 1e-9));
  struct stepS {
    ParameterPtr parameter;
    const char16_t* expression;  // null: Value put of `value` (cm)
    double value;
    double volume;               // width * height * depth
  };
  const stepS steps[] = {
      {b.width, u"60 mm", 0, 6 * 2 * 1},
      {b.height, nullptr, 3.0, 6 * 3 * 1},
      {b.depth, u"25 mm", 0, 6 * 3 * 2.5},
      {b.width, u"height + 1 cm", 0, 4 * 3 * 2.5},  // an expression reading another parameter
  };
  for (const stepS& s : steps) {
    if (s.expression) s.parameter.putExpression(s.expression);
    else s.parameter.putValue(s.value);
    EXPECT_TRUE(nearRel(b.p.volume(), s.volume, 1e-9)) << b.p.volume() << " for " << s.volume;
  }
  // The block grew from its grounded corner.
  BoxPtr box = b.block.RangeBox();
  EXPECT_NEAR(vecOf(box.MinPoint()).x, 0, 1e-12);
  EXPECT_NEAR(vecOf(box.MinPoint()).y, 0, 1e-12);
  EXPECT_NEAR(vecOf(box.MaxPoint()).x, 4, 1e-9);
  EXPECT_NEAR(vecOf(box.MaxPoint()).y, 3, 1e-9);

  b.p.doc.SaveAs(fx.target("Driven.ipt").u16string(), false);
  savedDocC saved(fx.target("Driven.ipt"));
  ASSERT_TRUE(saved.ok()) << saved.error();
  ASSERT_TRUE(saved.geometry());
  EXPECT_TRUE(nearRel(saved.geometry()->volume, 4 * 3 * 2.5, 1e-9));
  EXPECT_TRUE(nearRel(saved.stepSummary().value.volume, 4 * 3 * 2.5, 1e-6));
  const auto& params = saved.doc().parameters;
  const auto width = std::find_if(params.begin(), params.end(), [](const auto& q) { return q.name == "width"; });
  ASSERT_NE(width, params.end());
  EXPECT_EQ(width->expression, "height + 1 cm");
  EXPECT_DOUBLE_EQ(width->value, 4);
  EXPECT_TRUE(width->user);
}

TEST(Regeneration, AnImpossibleValueFailsAndChangesNothing) {
  hostFixtureC fx;
  drivenBlockS b(fx);
  b.width.putExpression(u"50 mm");
  for (const char16_t* bad : {u"-10 mm", u"0 mm"}) {
    try {
      b.width.putExpression(bad);
      ADD_FAILURE() << "accepted a width of " << hostUtf8(bad);
    } catch (const _com_error& e) {
      EXPECT_EQ(scodeOf(e), E_INVALIDARG);
      EXPECT_NE(hostUtf8(e.Description().view()).find("width"), std::string::npos) << hostUtf8(e.Description().view());
    }
  }
  VARIANT r;
  VariantInit(&r);
  EXPECT_EQ(b.height.raw_putValue(-1.0), DISP_E_EXCEPTION);
  EXPECT_EQ(b.width.Expression().view(), u"50 mm");
  EXPECT_TRUE(nearRel(b.p.volume(), 5 * 2 * 1, 1e-9));
}

TEST(Regeneration, CentredRectangleGrowsSymmetrically) {
  // The centred rectangle of a cuboid primitive: centre c = (1, 2) grounded, corners p1 = c - (w/2,
  // h/2) and p2 = c + (w/2, h/2), rectangle on p2 and p1, diagonal p2 -> p1 with c as its midpoint,
  // half height and half width dimensioned from c to p1 along y and x.
  hostFixtureC fx;
  partS p(fx);
  PlanarSketchPtr s = p.sketch(p.plane(3));
  SketchPointsPtr points = s.SketchPoints();
  SketchPointPtr c = points.Add(p.tg.CreatePoint2d(1, 2), true);
  SketchPointPtr p1 = points.Add(p.tg.CreatePoint2d(-1, 1), true);
  SketchPointPtr p2 = points.Add(p.tg.CreatePoint2d(3, 3), true);
  s.SketchLines().AddAsTwoPointRectangle(p2, p1);
  SketchLinePtr diagonal = s.SketchLines().AddByTwoPoints(p2, p1);
  s.GeometricConstraints().AddGround(c);
  s.GeometricConstraints().AddMidpoint(c, diagonal);
  ParameterPtr halfHeight = s.DimensionConstraints().AddTwoPointDistance(c, p1, kAlongY, p.tg.CreatePoint2d(-1, 1), false).Parameter();
  ParameterPtr halfWidth = s.DimensionConstraints().AddTwoPointDistance(c, p1, kAlongX, p.tg.CreatePoint2d(-1, 1), false).Parameter();
  EXPECT_NEAR(static_cast<double>(halfWidth.Value()), 2, 1e-12);
  EXPECT_NEAR(static_cast<double>(halfHeight.Value()), 1, 1e-12);
  PartFeaturePtr block = p.extrude(s.Profiles().AddForSolid(), 1.0);
  EXPECT_TRUE(nearRel(p.volume(), 4 * 2 * 1, 1e-9));

  halfWidth.putValue(3.0);
  halfHeight.putExpression(u"5 mm");
  // 6 wide, 1 high, about (1, 2): x from -2 to 4, y from 1.5 to 2.5.
  EXPECT_TRUE(nearRel(p.volume(), 6 * 1 * 1, 1e-9));
  BoxPtr box = block.RangeBox();
  EXPECT_NEAR(vecOf(box.MinPoint()).x, -2, 1e-9);
  EXPECT_NEAR(vecOf(box.MaxPoint()).x, 4, 1e-9);
  EXPECT_NEAR(vecOf(box.MinPoint()).y, 1.5, 1e-9);
  EXPECT_NEAR(vecOf(box.MaxPoint()).y, 2.5, 1e-9);
}

TEST(Regeneration, ParametricCylinderFollowsItsRadiusAndHeight) {
  // A circle with an entity (radius) dimension; the dimension's parameter and the extrusion's
  // distance (the feature's second parameter, after the taper) read "radius" and "height".
  hostFixtureC fx;
  partS p(fx);
  UserParametersPtr user = p.def.Parameters().UserParameters();
  user.AddByValue(u"radius", 1.0, u"mm");
  user.AddByValue(u"height", 2.0, u"mm");
  PlanarSketchPtr s = p.sketch(p.plane(3));
  SketchCirclePtr circle = s.SketchCircles().AddByCenterRadius(p.tg.CreatePoint2d(0, 0), 1.0);
  s.DimensionConstraints().AddDiameter(circle, p.tg.CreatePoint2d(0, 0), false).Parameter().putExpression(u"= radius");
  PartFeaturePtr cylinder = p.def.Features().ExtrudeFeatures().AddByDistanceExtent(s.Profiles().AddForSolid(), 2.0,
                                                                                   kPositive, kJoin, 0.0);
  ParameterPtr distance(cylinder.Parameters().Item(2));
  EXPECT_NEAR(static_cast<double>(distance.Value()), 2, 1e-12);
  distance.putExpression(u"= height");
  struct caseS {
    const char16_t* parameter;
    double value;  // cm
    double volume;  // pi r^2 h
  };
  const caseS cases[] = {
      {u"radius", 2.5, std::numbers::pi * 2.5 * 2.5 * 2},
      {u"height", 4.0, std::numbers::pi * 2.5 * 2.5 * 4},
      {u"radius", 0.5, std::numbers::pi * 0.5 * 0.5 * 4},
  };
  for (const caseS& c : cases) {
    ParameterPtr(p.def.Parameters().Item(c.parameter)).putValue(c.value);
    EXPECT_TRUE(nearRel(p.volume(), c.volume, 1e-9)) << p.volume() << " for " << c.volume;
  }
  EXPECT_NEAR(vecOf(cylinder.RangeBox().MaxPoint()).x, 0.5, 1e-9);
}

TEST(Regeneration, ParametricSphereFollowsItsArcsRadius) {
  // A sphere primitive's sketch: sketch points c, b = c - (0, r), t = c + (0, r); a half circle
  // about c from b to t and its diameter b -> t as the axis; the arc's centre grounded; the arc's
  // radius dimensioned. The arc's points coincide with c, b and t, so the axis follows the arc.
  hostFixtureC fx;
  partS p(fx);
  PlanarSketchPtr s = p.sketch(p.plane(3));
  SketchPointsPtr points = s.SketchPoints();
  SketchPointPtr c = points.Add(p.tg.CreatePoint2d(1, 1), false);
  SketchPointPtr bottom = points.Add(p.tg.CreatePoint2d(1, 0), false);
  SketchPointPtr top = points.Add(p.tg.CreatePoint2d(1, 2), false);
  SketchArcPtr arc = s.SketchArcs().AddByCenterStartEndPoint(c, bottom, top, true);
  SketchLinePtr axis = s.SketchLines().AddByTwoPoints(bottom, top);
  p.def.Features().RevolveFeatures().AddFull(s.Profiles().AddForSolid(), axis, kJoin);
  s.GeometricConstraints().AddGround(arc.CenterSketchPoint());
  ParameterPtr radius = s.DimensionConstraints().AddDiameter(arc, p.tg.CreatePoint2d(1, 1), false).Parameter();
  EXPECT_NEAR(static_cast<double>(radius.Value()), 1, 1e-12);
  radius.putValue(2.0);
  // 4/3 pi r^3 with r = 2, about the centre (1, 1, 0).
  EXPECT_TRUE(nearRel(p.volume(), 4.0 / 3.0 * std::numbers::pi * 8, 1e-9)) << p.volume();
  BoxPtr box = p.def.RangeBox();
  EXPECT_NEAR(vecOf(box.MinPoint()).x, -1, 1e-9);
  EXPECT_NEAR(vecOf(box.MaxPoint()).y, 3, 1e-9);
}

TEST(Regeneration, FeatureDimensionsListTheFeaturesParametersWithTheirKind) {
  hostFixtureC fx;
  partS p(fx);
  PartFeaturePtr plain = p.extrude(p.rectangle(p.plane(3), 0, 0, 1, 1), 2.0);
  PartFeaturePtr tapered = p.def.Features().ExtrudeFeatures().AddByDistanceExtent(
      p.rectangle(p.plane(3), 3, 0, 4, 1), 0.5, kPositive, kJoin, u"5 deg");
  // Callers take the feature through the dimensions' interface first.
  IID iid;
  ASSERT_EQ(IIDFromString(u"{2FD8A7F5-B548-4E12-9D65-FF47FD063F8C}", &iid), S_OK);
  IDispatch* through = nullptr;
  ASSERT_EQ(plain.GetInterfacePtr()->QueryInterface(iid, reinterpret_cast<void**>(&through)), S_OK);
  FeatureDimensionsPtr dims = PartFeaturePtr(through, false).FeatureDimensions();
  ASSERT_EQ(dims.Count(), 1);
  FeatureDimensionPtr d(dims.Item(1));
  EXPECT_EQ(d.DimensionType(), 93188);
  EXPECT_TRUE(ParameterPtr(d.Parameter()) == ParameterPtr(plain.Parameters().Item(1)));
  EXPECT_NEAR(static_cast<double>(ParameterPtr(d.Parameter()).Value()), 2, 1e-12);

  FeatureDimensionsPtr both = tapered.FeatureDimensions();
  ASSERT_EQ(both.Count(), 2);
  EXPECT_NE(FeatureDimensionPtr(both.Item(1)).DimensionType(), 93188);  // the taper is an angle
  EXPECT_EQ(FeatureDimensionPtr(both.Item(2)).DimensionType(), 93188);
  // Tying the distance to a new user parameter drives the feature.
  ParameterPtr length = p.def.Parameters().UserParameters().AddByValue(u"length", 3.0, u"mm");
  ParameterPtr(FeatureDimensionPtr(both.Item(2)).Parameter()).putExpression(u"= length");
  EXPECT_NEAR(vecOf(tapered.RangeBox().MaxPoint()).z, 3, 1e-6);  // a tapered side's box is found to 1e-7
  tapered.Delete();
  VARIANT r;
  VariantInit(&r);
  EXPECT_EQ(both.raw_Count(&r), DISP_E_EXCEPTION);
}

TEST(Regeneration, ExposedParameterShowsInTheUserPropertiesAndFollows) {
  hostFixtureC fx;
  drivenBlockS b(fx);
  b.p.doc.UnitsOfMeasure().putLengthUnits(kUnitsMillimeter);  // the property shows the document's unit
  PropertySetPtr set(b.p.doc.PropertySets().Item(kUserSet));
  EXPECT_FALSE(b.width.ExposedAsProperty());
  VARIANT r;
  VariantInit(&r);
  EXPECT_NE(set.raw_Item(&r, u"width"), S_OK);
  b.width.putExposedAsProperty(true);
  EXPECT_TRUE(b.width.ExposedAsProperty());
  PropertyPtr shown(set.Item(u"width"));
  EXPECT_DOUBLE_EQ(static_cast<double>(shown.Value()), 40);  // 4 cm in mm
  b.width.putExpression(u"height + 35 mm");
  EXPECT_DOUBLE_EQ(static_cast<double>(shown.Value()), 55);
  b.height.putExpression(u"25 mm");  // a change of what it reads
  EXPECT_DOUBLE_EQ(static_cast<double>(shown.Value()), 60);
  b.width.putExpression(u"55 mm");
  // A renamed parameter shows under its new name (one no expression reads: those keep their name).
  ParameterPtr spare = b.p.def.Parameters().UserParameters().AddByValue(u"spare", 0.25, u"mm");
  spare.putExposedAsProperty(true);
  spare.putName(u"breadth");
  EXPECT_DOUBLE_EQ(static_cast<double>(PropertyPtr(set.Item(u"breadth")).Value()), 2.5);
  EXPECT_NE(set.raw_Item(&r, u"spare"), S_OK);

  b.p.doc.SaveAs(fx.target("Exposed.ipt").u16string(), false);
  savedDocC saved(fx.target("Exposed.ipt"));
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_DOUBLE_EQ(static_cast<double>(saved.property(kUserSet, u"width")), 55);
  EXPECT_EQ(saved.property(kUserSet, u"height").vt, VT_EMPTY);  // not exposed

  b.width.putExposedAsProperty(false);
  EXPECT_NE(set.raw_Item(&r, u"width"), S_OK);
}

TEST(Regeneration, SuppressionConditionSuppressesAndRestoresTheFeature) {
  // A 4 x 2 x 1 block with a 1 x 1 x 1 cut at a corner, the cut suppressed while "IsSuppressed" is 1
  // (a parameter added with the unit text "cm", as the variant tables do).
  hostFixtureC fx;
  partS p(fx);
  p.extrude(p.rectangle(p.plane(3), 0, 0, 4, 2), 1.0);
  PartFeaturePtr cut = p.def.Features().ExtrudeFeatures().AddByDistanceExtent(p.rectangle(p.plane(3), 0, 0, 1, 1), 1.0,
                                                                              kPositive, kCut, 0.0);
  ParameterPtr flag = p.def.Parameters().UserParameters().AddByValue(u"IsSuppressed", 1, u"cm");
  // A second parameter of the same requested name gets a name of its own.
  EXPECT_EQ(p.def.Parameters().UserParameters().AddByValue(u"IsSuppressed", 0, u"cm").Name().view(), u"IsSuppressed_1");
  ParameterPtr distance(cut.Parameters().Item(2));
  cut.SetSuppressionCondition(flag, kEqual, u"1");
  EXPECT_TRUE(nearRel(p.volume(), 8, 1e-9));  // suppressed: the cut takes nothing
  EXPECT_TRUE(ParameterPtr(cut.Parameters().Item(3)) == distance);  // the condition's parameter comes first
  EXPECT_TRUE(ParameterPtr(cut.Parameters().Item(1)) == flag);
  flag.putExpression(u"0");
  EXPECT_TRUE(nearRel(p.volume(), 7, 1e-9));
  flag.putExpression(u"1");
  EXPECT_TRUE(nearRel(p.volume(), 8, 1e-9));
  flag.putValue(0.0);
  EXPECT_TRUE(nearRel(p.volume(), 7, 1e-9));

  p.doc.SaveAs(fx.target("Conditional.ipt").u16string(), false);
  savedDocC saved(fx.target("Conditional.ipt"));
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_TRUE(nearRel(saved.geometry()->volume, 7, 1e-9));
  ASSERT_EQ(saved.doc().conditions.size(), 1u);
  EXPECT_EQ(saved.doc().conditions[0].parameter, "IsSuppressed");
  EXPECT_EQ(saved.doc().conditions[0].comparison, kEqual);
  EXPECT_EQ(saved.doc().conditions[0].value, "1");
  EXPECT_FALSE(saved.doc().conditions[0].suppressed);
  const std::string inspect = hostDescribeSavedDocument(saved.doc());
  EXPECT_NE(inspect.find("suppression of Extrusion2: IsSuppressed [60417] 1 (active)"), std::string::npos) << inspect;
  EXPECT_NE(inspect.find("  IsSuppressed = 0 cm (0 length) user"), std::string::npos) << inspect;

  // Bad conditions change nothing.
  EXPECT_EQ(cut.raw_SetSuppressionCondition(nullptr, flag, 99, u"1"), DISP_E_EXCEPTION);
  EXPECT_EQ(cut.raw_SetSuppressionCondition(nullptr, flag, kEqual, u"1 deg"), DISP_E_EXCEPTION);
  EXPECT_EQ(cut.raw_SetSuppressionCondition(nullptr, p.tg.CreatePoint(0, 0, 0), kEqual, u"1"), E_INVALIDARG);
  EXPECT_TRUE(nearRel(p.volume(), 7, 1e-9));
}

}  // namespace
