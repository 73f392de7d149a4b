// Sketch deletion, display state and planes, work plane parameters, and loft conditions and point
// mappings in the saved form, through the client wrappers.
#include <gtest/gtest.h>

#include <functional>
#include <numbers>

#include "platform/inventor/testing/part_calls.h"

using namespace inventor;

namespace {

using namespace hostPartKit;

// A 4 x 3 x 2 block on the XY plane (volume 24).
struct blockS : partS {
  PartFeaturePtr base;
  explicit blockS(const hostFixtureC& fx) : partS(fx) { base = extrude(rectangle(plane(3), 0, 0, 4, 3), 2.0); }
};

// A hole placed the way the hole builder places it: a sketch on the top face with a hole-centre
// point at the model position; the cut takes that position when it is made (here through a circle
// of a sketch of its own), so the placement sketch can go afterwards.
TEST(SketchRest, PlacementSketchDeletedAfterUseLeavesThePartAndTheCut) {
  hostFixtureC fx;
  blockS p(fx);
  FacePtr top = p.faceBelow(1, 1, 10);
  ASSERT_TRUE(top);
  PlanarSketchPtr placement = p.sketch(top);
  Point2dPtr centre = placement.ModelToSketchSpace(p.tg.CreatePoint(2, 1.5, 2));
  SketchPointPtr point = placement.SketchPoints().Add(centre, true);
  EXPECT_TRUE(point.HoleCenter());
  PartFeaturePtr cut = p.extrude(p.circle(top, centre.X(), centre.Y(), 0.5), 2.0, kCut, 20994);
  // Hand calculation: 24 - pi * 0.25 * 2.
  const double expected = 24 - std::numbers::pi * 0.5;
  ASSERT_TRUE(nearRel(p.volume(), expected, 1e-9)) << p.volume();

  PlanarSketchesPtr sketches = p.def.Sketches();
  ASSERT_EQ(sketches.Count(), 3);
  placement.Delete();
  EXPECT_EQ(sketches.Count(), 2);
  EXPECT_EQ(p.def.Features().Count(), 2);
  EXPECT_EQ(cut.HealthStatus(), 0x2E02);
  EXPECT_TRUE(nearRel(p.volume(), expected, 1e-9)) << p.volume();
  // The sketch and its entities are gone.
  std::u16string text;
  EXPECT_EQ(errorOf([&] { placement.Name(); }, &text), E_FAIL);
  EXPECT_EQ(text, u"The object has been deleted");
  EXPECT_EQ(errorOf([&] { point.HoleCenter(); }), E_FAIL);

  p.doc.SaveAs(fx.target("Placed.ipt").u16string(), false);
  savedDocC saved(fx.target("Placed.ipt"));
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(saved.doc().features, 2);
  EXPECT_TRUE(nearRel(saved.geometry()->volume, expected, 1e-9));
}

// A sketch whose profile a feature uses stays: E_INVALIDARG naming the feature, nothing changed.
TEST(SketchRest, SketchUsedByAFeatureIsNotDeleted) {
  hostFixtureC fx;
  partS p(fx);
  PlanarSketchPtr s = p.sketch(p.plane(3));
  s.SketchLines().AddAsTwoPointRectangle(p.tg.CreatePoint2d(0, 0), p.tg.CreatePoint2d(2, 2));
  ProfilePtr profile = s.Profiles().AddForSolid();
  PartFeaturePtr pad = p.extrude(profile, 1.0);
  // A revolution whose axis is a line of an unused sketch ties that sketch too.
  PlanarSketchPtr axisSketch = p.sketch(p.plane(2));
  SketchLinePtr axis = axisSketch.SketchLines().AddByTwoPoints(p.tg.CreatePoint2d(0, 5), p.tg.CreatePoint2d(1, 5));
  PartFeaturePtr ring = p.def.Features().RevolveFeatures().AddFull(p.rectangle(p.plane(2), 0, 0, 1, 1), axis, kJoin);
  const double before = p.volume();

  std::u16string text;
  EXPECT_EQ(errorOf([&] { s.Delete(); }, &text), E_INVALIDARG);
  EXPECT_NE(text.find(pad.Name().view()), std::u16string::npos) << hostUtf8(text);
  EXPECT_EQ(errorOf([&] { axisSketch.Delete(); }, &text), E_INVALIDARG);
  EXPECT_NE(text.find(ring.Name().view()), std::u16string::npos) << hostUtf8(text);
  EXPECT_EQ(p.def.Sketches().Count(), 3);
  EXPECT_EQ(s.Profiles().Count(), 1);
  EXPECT_TRUE(nearRel(p.volume(), before, 1e-12));

  // A dimension of a sketch that a parameter outside it reads ties the sketch as well.
  PlanarSketchPtr dimensioned = p.sketch(p.plane(1));
  SketchPointsPtr points = dimensioned.SketchPoints();
  DimensionConstraintPtr width = dimensioned.DimensionConstraints().AddTwoPointDistance(
      points.Add(p.tg.CreatePoint2d(0, 0)), points.Add(p.tg.CreatePoint2d(3, 0)), 19201, p.tg.CreatePoint2d(1, 1));
  const std::u16string widthName(ParameterPtr(width.Parameter()).Name().view());
  p.def.Parameters().UserParameters().AddByValue(u"twice", _variant_t((widthName + u" * 2").c_str()), u"mm");
  EXPECT_EQ(errorOf([&] { dimensioned.Delete(); }, &text), E_INVALIDARG);
  EXPECT_NE(text.find(u"twice"), std::u16string::npos) << hostUtf8(text);
  EXPECT_EQ(points.Count(), 2);

  // Once the feature is gone, the sketch can go, with its profile.
  pad.Delete();
  s.Delete();
  EXPECT_EQ(p.def.Sketches().Count(), 3);
  EXPECT_EQ(errorOf([&] { p.extrude(profile, 1.0); }), E_FAIL);
}

TEST(SketchRest, DisplayStateAndPlanesOfSketches) {
  hostFixtureC fx;
  blockS p(fx);
  WorkPlanePtr offset = p.def.WorkPlanes().AddByPlaneAndOffset(p.plane(3), 2.5);
  PlanarSketchPtr s = p.sketch(offset);
  // The builders' sequence: updates deferred while filling, hidden once.
  EXPECT_FALSE(s.DeferUpdates());
  EXPECT_TRUE(s.Visible());
  s.putDeferUpdates(true);
  s.putVisible(false);
  EXPECT_TRUE(s.DeferUpdates());
  EXPECT_FALSE(s.Visible());
  s.putDeferUpdates(false);
  EXPECT_FALSE(s.DeferUpdates());

  // The offset plane's parameter drives the sketch plane.
  ObjectCollectionPtr params(offset.Parameters());
  ASSERT_EQ(params.Count(), 1);
  ParameterPtr h(params.Item(1));
  EXPECT_DOUBLE_EQ(_variant_t(h.Value()).dblVal, 2.5);
  PlanePtr plane = s.PlanarEntityGeometry();
  vecS root = vecOf(plane.RootPoint()), normal = vecOf(plane.Normal());
  EXPECT_NEAR(root.z, 2.5, 1e-12);
  EXPECT_NEAR(normal.z, 1, 1e-12);
  h.putValue(4.0);
  root = vecOf(PlanePtr(s.PlanarEntityGeometry()).RootPoint());
  EXPECT_NEAR(root.z, 4, 1e-12);
  EXPECT_TRUE(WorkPlanePtr(s.PlanarEntity()) == offset);
  // Planes of other definitions have no parameter.
  EXPECT_EQ(ObjectCollectionPtr(p.plane(3).Parameters()).Count(), 0);

  // On the block's side face x = 4: the plane of that face, its outward normal.
  VARIANT found, points;
  VariantInit(&found);
  VariantInit(&points);
  p.def.FindUsingRay(p.tg.CreatePoint(10, 1, 1), p.tg.CreateUnitVector(-1, 0, 0), 0.001, &found, &points, true);
  ObjectCollectionPtr hits(_variant_t(found, false));
  VariantClear(&points);
  ASSERT_EQ(hits.Count(), 1);
  PlanarSketchPtr side = p.sketch(FacePtr(hits.Item(1)));
  PlanePtr sidePlane = side.PlanarEntityGeometry();
  root = vecOf(sidePlane.RootPoint());
  normal = vecOf(sidePlane.Normal());
  EXPECT_NEAR(root.x, 4, 1e-12);
  EXPECT_NEAR(normal.x, 1, 1e-12);
  EXPECT_NEAR(std::fabs(normal.y) + std::fabs(normal.z), 0, 1e-12);
}

// What a pick of a sketch point leads to: its sketch (as the planar sketch interface), the sketch's
// entity and plane, and the hole centres among the sketch's points; once a later feature removed
// the face, the sketch has no entity but keeps its plane.
TEST(SketchRest, SketchPointLeadsToItsSketchEntityAndPlane) {
  hostFixtureC fx;
  blockS p(fx);
  FacePtr top = p.faceBelow(1, 1, 10);
  PlanarSketchPtr s = p.sketch(top);
  SketchPointPtr centre = s.SketchPoints().Add(p.tg.CreatePoint2d(1, 1), true);
  s.SketchPoints().Add(p.tg.CreatePoint2d(2, 1), false);

  hostPtrC parent(centre.Parent());
  IUnknown* asSketch = nullptr;
  ASSERT_EQ(parent.GetInterfacePtr()->QueryInterface(korvGuid("{2C16787F-83FF-11D4-8DDB-0010B541CAA8}"),
                                                    reinterpret_cast<void**>(&asSketch)),
            S_OK);
  asSketch->Release();
  EXPECT_TRUE(PlanarSketchPtr(parent) == s);
  EXPECT_TRUE(FacePtr(s.PlanarEntity()) == top);

  // The hole-centre mark belongs to the point, not to the object that was handed out.
  centre = SketchPointPtr();
  SketchPointsPtr points = s.SketchPoints();
  ASSERT_EQ(points.Count(), 2);
  EXPECT_TRUE(SketchPointPtr(points.Item(1)).HoleCenter());
  EXPECT_FALSE(SketchPointPtr(points.Item(2)).HoleCenter());

  // Cutting the top 0.5 away removes the face.
  WorkPlanePtr cutPlane = p.def.WorkPlanes().AddByPlaneAndOffset(p.plane(3), 1.5);
  p.extrude(p.rectangle(cutPlane, -1, -1, 5, 4), 1.0, kCut);
  EXPECT_TRUE(nearRel(p.volume(), 18, 1e-9)) << p.volume();
  EXPECT_FALSE(s.PlanarEntity());
  PlanePtr plane = s.PlanarEntityGeometry();
  EXPECT_NEAR(vecOf(plane.RootPoint()).z, 2, 1e-12);
  EXPECT_NEAR(vecOf(plane.Normal()).z, 1, 1e-12);
}

// A loft of a 4 x 4 square at z = 0 to a 2 x 2 square at z = 5, vertex j mapped to vertex j;
// the mapping and conditions are recorded and saved, the solid is the plain frustum.
TEST(SketchRest, LoftMappingAndConditionsAreSavedNotApplied) {
  hostFixtureC fx;
  partS p(fx);
  ProfilePtr bottom = p.rectangle(p.plane(3), -2, -2, 2, 2);
  WorkPlanePtr top = p.def.WorkPlanes().AddByPlaneAndOffset(p.plane(3), 5.0);
  ProfilePtr upper = p.rectangle(top, -1, -1, 1, 1);
  ObjectCollectionPtr sections = p.app.TransientObjects().CreateObjectCollection();
  sections.Add(bottom);
  sections.Add(upper);
  LoftFeaturesPtr lofts = p.def.Features().LoftFeatures();
  LoftDefinitionPtr def = lofts.CreateLoftDefinition(sections, kJoin);
  LoftMappingsPtr mappings = lofts.CreateLoftMappings(sections);
  const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const auto& c : corners) {
    LoftMappingPtr set = mappings.AddMapping();
    set.AddPoint(1, p.tg.CreatePoint(2 * c[0], 2 * c[1], 0));
    set.AddPoint(2, p.tg.CreatePoint(c[0], c[1], 5));
  }
  EXPECT_EQ(mappings.Count(), 4);
  // A section the loft does not have, and mappings made for other sections, are refused.
  EXPECT_EQ(errorOf([&] { LoftMappingPtr(mappings.Item(1)).AddPoint(3, p.tg.CreatePoint(0, 0, 0)); }), E_INVALIDARG);
  ObjectCollectionPtr three = p.app.TransientObjects().CreateObjectCollection();
  for (const ProfilePtr& s : {bottom, upper, bottom}) three.Add(s);
  EXPECT_EQ(errorOf([&] { def.putPointMappings(lofts.CreateLoftMappings(three)); }), E_INVALIDARG);

  def.putPointMappings(mappings);
  def.putClosed(false);
  EXPECT_EQ(def.StartCondition(), 34305);
  def.putStartCondition(34305);
  def.putEndCondition(34306);
  PartFeaturePtr loft = lofts.Add(def);
  // Hand calculation: h / 3 * (A1 + sqrt(A1 A2) + A2) = 5 / 3 * (16 + 8 + 4).
  const double frustum = 5.0 / 3.0 * 28.0;
  EXPECT_TRUE(nearRel(p.volume(), frustum, 1e-9)) << p.volume();

  // A second loft without a mapping keeps the free conditions: a cone on the top face.
  ProfilePtr apexBase = p.circle(top, 0, 0, 1);
  ObjectCollectionPtr cone = p.app.TransientObjects().CreateObjectCollection();
  cone.Add(apexBase);
  cone.Add(p.def.WorkPoints().AddFixed(p.tg.CreatePoint(0, 0, 7)));
  lofts.Add(lofts.CreateLoftDefinition(cone, kJoin));

  p.doc.SaveAs(fx.target("Lofted.ipt").u16string(), false);
  savedDocC saved(fx.target("Lofted.ipt"));
  ASSERT_TRUE(saved.ok()) << saved.error();
  const auto& lofted = saved.doc().state.lofts;
  ASSERT_EQ(lofted.size(), 2u);
  EXPECT_EQ(lofted[0].name, hostUtf8(loft.Name().view()));
  EXPECT_EQ(lofted[0].startCondition, 34305);
  EXPECT_EQ(lofted[0].endCondition, 34306);
  ASSERT_EQ(lofted[0].mapping.size(), 4u);
  for (size_t j = 0; j < 4; ++j) {
    SCOPED_TRACE(j);
    const auto& set = lofted[0].mapping[j];
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0].section, 1);
    EXPECT_EQ(set[1].section, 2);
    EXPECT_DOUBLE_EQ(set[0].point.x, 2 * corners[j][0]);
    EXPECT_DOUBLE_EQ(set[1].point.y, corners[j][1]);
    EXPECT_DOUBLE_EQ(set[1].point.z, 5);
  }
  EXPECT_EQ(lofted[1].startCondition, 34305);
  EXPECT_EQ(lofted[1].endCondition, 34305);
  EXPECT_TRUE(lofted[1].mapping.empty());
  EXPECT_NE(hostDescribeSavedDocument(saved.doc()).find("conditions 34305 and 34306, 4 point mappings"), std::string::npos);
  // Cone of radius 1, height 2 on top: pi / 3 * 2.
  EXPECT_TRUE(nearRel(saved.geometry()->volume, frustum + std::numbers::pi * 2.0 / 3.0, 1e-9));
}

}  // namespace
