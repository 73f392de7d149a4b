// The part items against a host part: work planes and sketches built by the item handlers through
// the 3D reader, loops drawn into sketches, and the extrusion of a meta feature from its sketch.
#include <cmath>
#include <numbers>
#include <string>

#include "ifaces/inventor/libs/geomcore/tests/host/items_kit.h"

using namespace inventor;
using hostTools::treeC;
using V3 = vectorC3d<double>;

namespace {

class Items : public ::testing::Test {
 protected:
  void SetUp() override { hostTools::useEngine(); }
};

using itemsKit::buildS;

// A placement with first axis y, second axis z, normal x, at (1, 2, 3).
const char* kTiltedMat = "MAT { 0 1 0 0  0 0 1 0  1 0 0 0  1 2 3 1 }";

// A quarter disc of radius 3: line (0,0)-(3,0), arc through (3/sqrt2, 3/sqrt2) to (0,3), line back.
// Area 9 pi / 4.
const char* kQuarterDisc =
    "LOOP { LINE { POINT { 0 0 } POINT { 3 0 } }"
    " ARC { POINT { 3 0 } POINT { 2.1213203435596424 2.1213203435596424 } POINT { 0 3 } }"
    " LINE { POINT { 0 3 } POINT { 0 0 } } }";

std::string sketchText(const std::string& name, const std::string& on, const std::string& mat,
                       const std::string& body) {
  std::string t = "SKETCH { NAME { \"" + name + "\" } " + mat;
  if (!on.empty()) t += " SKETCHON { PLANE { \"" + on + "\" } }";
  return t + " " + body + " }";
}

// The sketch points an arc through three 2D points brings of its own (its centre, and in this host
// its own end points, tied to given sketch points by coincidence).
int32_t arcOwnPoints(const hostPartKit::partS& p) {
  PlanarSketchPtr s = p.sketch(p.plane(3));
  s.SketchArcs().AddByThreePoints(p.tg.CreatePoint2d(1, 0), p.tg.CreatePoint2d(0, 1), p.tg.CreatePoint2d(-1, 0));
  const int32_t n = s.SketchPoints().Count();
  s.Delete();
  return n;
}

TEST_F(Items, PlaneAndSketchOfALineArcLineLoopGiveOneProfileOfTheLoopsArea) {
  hostFixtureC fx;
  buildS b(fx, std::string("PART { ITEMS { PLANE { NAME { \"Plane 1\" } TYP { ABS_PLANE } ") + kTiltedMat + " } " +
                   sketchText("Sk1", "PLANE 1", kTiltedMat, kQuarterDisc) +
                   " BASE { NAME { \"Base 1\" } TYP { EXTRUDE } USED { \"Sk1\" } PARAM { 2 0 0 } } } }");
  b.run();

  // The plane: the fourth work plane, named for the host, remembered by its meta name.
  WorkPlanesPtr planes = b.p.def.WorkPlanes();
  ASSERT_EQ(planes.Count(), 4);
  WorkPlanePtr plane(planes.Item(4));
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(plane.Name())), u"Plane_1");
  EXPECT_EQ(b.part.findPlaneByName(mzComStringC("plane 1")), plane);

  // The sketch: found in any letter case, on that plane (no further work plane), holding exactly
  // the loop's three corner points, two lines and one arc, and one profile.
  const PlanarSketchPtr sketch = b.part.findSketchByName(mzComStringC("SK1"));
  ASSERT_TRUE(sketch);
  EXPECT_EQ(b.part.currentSketch, sketch);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(sketch.Name())), u"Sk1");
  EXPECT_EQ(b.p.def.Sketches().Count(), 1);
  EXPECT_EQ(sketch.SketchPoints().Count(), 3 + arcOwnPoints(b.p));
  EXPECT_EQ(sketch.SketchLines().Count(), 2);
  EXPECT_EQ(sketch.SketchArcs().Count(), 1);
  EXPECT_EQ(sketch.SketchCircles().Count(), 0);
  ASSERT_EQ(sketch.Profiles().Count(), 1);
  const hostPartKit::vecS n = hostPartKit::vecOf(sketch.PlanarEntityGeometry().Normal());
  EXPECT_NEAR(std::fabs(n.x), 1, 1e-12);

  // The extrusion (its own handler comes later): the profile moved 2 along the normal. Volume by
  // hand: quarter disc 9 pi / 4 times 2 = 4.5 pi.
  b.p.extrude(ProfilePtr(sketch.Profiles().Item(1)), 2.0);
  const auto file = fx.target("Items.ipt");
  b.p.doc.SaveAs(file.u16string(), false);
  savedDocC saved(file);
  ASSERT_TRUE(saved.ok()) << saved.error();
  const auto geometry = saved.geometry();
  ASSERT_TRUE(geometry);
  EXPECT_NEAR(geometry->volume / (4.5 * std::numbers::pi), 1, 1e-9);
  // The solid lies in x between the plane (x = 1) and x = 3 or x = -1, y in 2..5, z in 3..6.
  EXPECT_NEAR(geometry->box.min.y, 2, 1e-9);
  EXPECT_NEAR(geometry->box.max.y, 5, 1e-9);
  EXPECT_NEAR(geometry->box.min.z, 3, 1e-9);
  EXPECT_NEAR(geometry->box.max.z, 6, 1e-9);
  EXPECT_NEAR(geometry->box.max.x - geometry->box.min.x, 2, 1e-9);
}

metaTreePtrT lastChild(metaTreePtrT node) {
  metaTreePtrT c = metaTreeGetFirstChild(node);
  while (c && metaTreeGetNextSibling(c)) c = metaTreeGetNextSibling(c);
  return c;
}

struct solidS {
  double volume, zmin, zmax;
};
solidS savedSolid(const hostFixtureC& fx, const hostPartKit::partS& p) {
  const auto file = fx.target("Feature.ipt");
  p.doc.SaveAs(file.u16string(), false);
  savedDocC saved(file);
  EXPECT_TRUE(saved.ok()) << saved.error();
  const auto g = saved.ok() ? saved.geometry() : std::nullopt;
  if (!g) return {0, 0, 0};
  return {g->volume, g->box.min.z, g->box.max.z};
}

// Builds the items, then the extrusion of the "BASE" item from the current sketch.
solidS extrudeBase(const hostFixtureC& fx, const std::string& mat, const std::string& param, int operation = 1) {
  buildS b(fx, "PART { ITEMS { " +
                   sketchText("S", "XY", mat,
                              "LOOP { LINE { POINT { 0 0 } POINT { 2 0 } } LINE { POINT { 2 0 } POINT { 2 2 } }"
                              " LINE { POINT { 2 2 } POINT { 0 2 } } LINE { POINT { 0 2 } POINT { 0 0 } } }") +
                   " BASE { NAME { \"B\" } TYP { EXTRUDE } USED { \"S\" } PARAM { " + param + " } } } }");
  b.run();
  EXPECT_EQ(b.p.def.WorkPlanes().Count(), 3);  // on the host's own XY plane
  metaTreePtrT base = lastChild(metaTreeGetFirstChild(b.tree.node()));
  m3dFeatGenC feature(base, 0);
  const PartFeaturePtr made = extrudeMetaFeature(b.part.currentSketch, feature, b.p.def, operation);
  EXPECT_TRUE(made);
  return savedSolid(fx, b.p);
}

TEST_F(Items, MetaExtrusionKeepsItsSenseWhicheverWayTheHostSketchFaces) {
  const std::string identity = "MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1 }";
  const std::string flipped = "MAT { 1 0 0 0  0 -1 0 0  0 0 -1 0  0 0 0 1 }";  // meta z against the host normal
  const struct {
    const char* what;
    std::string mat, param;
    double zmin, zmax;  // square of area 4: volume 4 (zmax - zmin)
  } cases[] = {
      {"along the meta z, which is the host normal", identity, "5 0 0", 0, 5},
      {"reversed", identity, "5 1 0", -5, 0},
      {"both ways: twice the distance, whatever the normals", identity, "5 0 1", -5, 5},
      {"along the meta z, against the host normal", flipped, "5 0 0", -5, 0},
      {"reversed, against the host normal", flipped, "5 1 0", 0, 5},
      {"both ways, against the host normal", flipped, "5 0 1", -5, 5},
  };
  for (const auto& c : cases) {
    hostFixtureC fx;
    const solidS s = extrudeBase(fx, c.mat, c.param);
    EXPECT_NEAR(s.zmin, c.zmin, 1e-9) << c.what;
    EXPECT_NEAR(s.zmax, c.zmax, 1e-9) << c.what;
    EXPECT_NEAR(s.volume, 4 * (c.zmax - c.zmin), 1e-9) << c.what;
  }
}

TEST_F(Items, MetaExtrusionOfASketchThatIsNoItemIsRefused) {
  hostFixtureC fx;
  buildS b(fx, "PART { ITEMS { " + sketchText("S", "XY", "", kQuarterDisc) +
                   " BASE { NAME { \"B\" } TYP { EXTRUDE } USED { \"Other\" } PARAM { 5 0 0 } } } }");
  b.run();
  m3dFeatGenC feature(lastChild(metaTreeGetFirstChild(b.tree.node())), 0);
  try {
    extrudeMetaFeature(b.part.currentSketch, feature, b.p.def, 1);
    ADD_FAILURE() << "no error";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_INVALIDARG);
  }
  EXPECT_EQ(b.p.def.Features().ExtrudeFeatures().Count(), 0);
}

TEST_F(Items, MetaRevolutionTurnsTheProfileAboutTheCentreLine) {
  // The square x 1..2, y 0..1 about the centre line on the y axis: a ring of volume
  // pi (2^2 - 1^2) 1 = 3 pi for a full turn, a quarter of it for 90 degrees.
  for (const double angle : {360.0, 90.0}) {
    hostFixtureC fx;
    buildS b(fx,
             "PART { ITEMS { SKETCH { NAME { \"S\" } MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1 } "
             "SKETCHON { PLANE { \"XY\" } } CENTER { POINT { 0 0 } POINT { 0 1 } } "
             "LOOP { LINE { POINT { 1 0 } POINT { 2 0 } } LINE { POINT { 2 0 } POINT { 2 1 } }"
             " LINE { POINT { 2 1 } POINT { 1 1 } } LINE { POINT { 1 1 } POINT { 1 0 } } } }"
             " BASE { NAME { \"R\" } TYP { ROTATE } USED { \"S\" } PARAM { " +
                 std::to_string(angle) + " 0 0 } } } }");
    b.run();
    // The centre line is the sketch's first line.
    ASSERT_EQ(b.part.currentSketch.SketchLines().Count(), 5);
    m3dFeatGenC feature(lastChild(metaTreeGetFirstChild(b.tree.node())), 0);
    ASSERT_TRUE(revolveMetaFeature(b.part.currentSketch, feature, b.p.def, 1));
    EXPECT_NEAR(savedSolid(fx, b.p).volume / (3 * std::numbers::pi * angle / 360), 1, 1e-9) << angle;
  }
}

TEST_F(Items, FacesAtPointsAndAxesOfEdges) {
  hostFixtureC fx;
  hostPartKit::partS p(fx);
  p.extrude(p.rectangle(p.plane(3), 0, 0, 2, 2), 5.0);
  p.extrude(p.circle(p.plane(3), 10, 10, 1), 2.0);
  // On the box's top; inside the box, on no face; on the cylinder's side.
  const FacePtr top = findFaceAtPoint({1, 1, 5}, p.def);
  ASSERT_TRUE(top);
  V3 at, n;
  facePointAndNormal(top, at, n);
  EXPECT_NEAR(at.z, 5, 1e-9);
  EXPECT_FALSE(findFaceAtPoint({1, 1, 2.5}, p.def));
  EXPECT_TRUE(findFaceAtPoint({11, 10, 1}, p.def));

  EdgePtr circle, straight;
  ASSERT_TRUE(findNearestEdge(p.def, {10, 11, 2}, circle));  // the top circle, away from the seam at x = 11
  ASSERT_TRUE(findNearestEdge(p.def, {1, 0, 0}, straight));
  ASSERT_EQ(circle.CurveType(), kHostCircleCurve);
  ASSERT_EQ(straight.CurveType(), kHostLineCurve);
  V3 centre{-1, -1, -1}, axis{0, 0, 0};
  ASSERT_TRUE(edgeAxis(circle, centre, axis));
  EXPECT_NEAR(centre.x, 10, 1e-9);
  EXPECT_NEAR(centre.y, 10, 1e-9);
  EXPECT_NEAR(centre.z, 2, 1e-9);
  EXPECT_NEAR(std::fabs(axis.z), 1, 1e-12);
  V3 only{0, 0, 0};
  ASSERT_TRUE(edgeAxis(hostPtrC(circle), only));
  EXPECT_NEAR(only.z, 2, 1e-9);
  // A straight edge: its line's point and direction; the segment reading knows no infinite line.
  V3 p0, d0;
  ASSERT_TRUE(edgeAxis(straight, p0, d0));
  EXPECT_NEAR(std::fabs(d0.x), 1, 1e-12);
  EXPECT_NEAR(p0.y, 0, 1e-9);
  EXPECT_NEAR(p0.z, 0, 1e-9);
  V3 p1{7, 7, 7}, d1{7, 7, 7};
  EXPECT_FALSE(edgeLinePoints(straight, p1, d1));
  EXPECT_EQ(p1.x, 7);  // untouched
  V3 p2, d2;
  ASSERT_TRUE(edgeLinePoints(circle, p2, d2));
  EXPECT_NEAR(p2.x, 10, 1e-9);
}

}  // namespace
