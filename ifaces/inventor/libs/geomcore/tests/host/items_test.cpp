// The part items against a host part: work planes and sketches built by the item handlers through
// the 3D reader, loops drawn into sketches, and the extrusion of a meta feature from its sketch.
#include <cmath>
#include <string>

#include "ifaces/inventor/libs/geomcore/build3ditems.h"
#include "ifaces/inventor/libs/geomcore/invreader3d.h"
#include "ifaces/inventor/libs/geomcore/tests/host/hosttools.h"

using namespace inventor;
using hostTools::treeC;

namespace {

constexpr double kPi = 3.141592653589793;

class Items : public ::testing::Test {
 protected:
  void SetUp() override { hostTools::useEngine(); }
};

// The 3D reader with the item handlers, as the build's handler table registers them.
struct itemReaderS : invReader3dC {
  itemReaderS() {
    registerHandler(new meta3dComPartItemsC);
    registerHandler(new meta3dComPlaneC);
    registerHandler(new meta3dComSketchC);
    registerHandler(new meta3dComLoopC);
  }
};

// A part builder over a part text, building into a new host part whose own planes are registered.
struct buildS {
  hostPartKit::partS p;
  treeC tree;
  invPartC part;
  itemReaderS reader;
  buildS(const hostFixtureC& fx, const std::string& text) : p(fx), tree(text), part(tree.node()) {
    part.partDocument = p.doc;
    part.componentDefinition = p.def;
    part.registerWorkPlanes();
  }
  void run() { reader.execute(metaTreeGetFirstChild(tree.node()), &part); }
};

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
  buildS b(fx, std::string("PART { ITEMS { PLANE { NAME { \"Plane 1\" } TYP { ABS_PLANE } ") + kTiltedMat +
                   " } " + sketchText("Sk1", "PLANE 1", kTiltedMat, kQuarterDisc) +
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
  EXPECT_NEAR(geometry->volume / (4.5 * kPi), 1, 1e-9);
  // The solid lies in x between the plane (x = 1) and x = 3 or x = -1, y in 2..5, z in 3..6.
  EXPECT_NEAR(geometry->box.min.y, 2, 1e-9);
  EXPECT_NEAR(geometry->box.max.y, 5, 1e-9);
  EXPECT_NEAR(geometry->box.min.z, 3, 1e-9);
  EXPECT_NEAR(geometry->box.max.z, 6, 1e-9);
  EXPECT_NEAR(geometry->box.max.x - geometry->box.min.x, 2, 1e-9);
}

}  // namespace
