// Sketches of a negative part built into a target part: on the target's own plane where the
// placement puts them there, else on a fixed plane, every sketch placed by the placement.
#include <cmath>
#include <string>

#include "ifaces/inventor/libs/geomcore/tests/host/items_kit.h"

using namespace inventor;

namespace {

// The reader of a negative build: no plane handler, the negative sketch handler.
struct negReaderS : invReader3dC {
  negReaderS() {
    registerHandler(new meta3dComPartItemsC);
    registerHandler(new meta3dComNegSketchC);
    registerHandler(new meta3dComLoopC);
  }
};

// A negative part of the given items, to be built into a new host part by the placement.
struct negBuildS {
  hostPartKit::partS p;
  hostTools::treeC tree;
  invPartC part;
  negReaderS reader;
  negBuildS(const hostFixtureC& fx, const std::string& items, const matrixC4x4<double>& placement)
      : p(fx), tree("PART { ITEMS { " + items + " } }"), part(tree.node()) {
    part.partDocument = p.doc;
    part.componentDefinition = p.def;
    part.registerWorkPlanes();
    part.sketchMatrix = placement;
    part.sketchMatrixValid = 1;
  }
  void run() { reader.execute(metaTreeGetFirstChild(tree.node()), &part); }
  PlanarSketchPtr sketch(int i) const { return PlanarSketchPtr(p.def.Sketches().Item(i)); }
};

const char* kSquare =
    "LOOP { LINE { POINT { 0 0 } POINT { 2 0 } } LINE { POINT { 2 0 } POINT { 2 2 } }"
    " LINE { POINT { 2 2 } POINT { 0 2 } } LINE { POINT { 0 2 } POINT { 0 0 } } }";

std::string sketch(const std::string& name, const std::string& mat, const std::string& extra = "") {
  return "SKETCH { NAME { \"" + name + "\" } " + mat + " " + extra + " " + kSquare + " }";
}

// A translation by (x, y, z) after a quarter turn about z when `turned`.
matrixC4x4<double> placement(double x, double y, double z, bool turned) {
  matrixC4x4<double> m;
  if (turned) {
    m[0] = 0, m[1] = 1;   // x axis -> (0, 1, 0)
    m[4] = -1, m[5] = 0;  // y axis -> (-1, 0, 0)
  }
  m[12] = x, m[13] = y, m[14] = z;
  return m;
}

void expectVec(const hostPartKit::vecS& v, double x, double y, double z, const char* what) {
  EXPECT_NEAR(v.x, x, 1e-9) << what;
  EXPECT_NEAR(v.y, y, 1e-9) << what;
  EXPECT_NEAR(v.z, z, 1e-9) << what;
}

class NegativeSketches : public ::testing::Test {
 protected:
  void SetUp() override { hostTools::useEngine(); }
};

TEST_F(NegativeSketches, SketchAtTheTargetsXYPlaneLandsOnThatPlaneAndItsOwnPlaneNameIsIgnored) {
  hostFixtureC fx;
  // The placement and the sketch's matrix multiply to the identity: the target's XY plane.
  negBuildS b(fx,
              "PLANE { NAME { \"Own\" } TYP { ABS_PLANE } MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 9 1 } } " +
                  sketch("Pocket 1", "MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 -5 1 }", "SKETCHON { PLANE { \"Own\" } }"),
              placement(0, 0, 5, false));
  b.run();
  EXPECT_EQ(b.p.def.WorkPlanes().Count(), 3);  // no plane of the negative part, no new one
  ASSERT_EQ(b.p.def.Sketches().Count(), 1);
  const PlanarSketchPtr s = b.sketch(1);
  const PlanePtr on = WorkPlanePtr(s.PlanarEntity()).Plane();  // the part's XY plane
  expectVec(hostPartKit::vecOf(on.RootPoint()), 0, 0, 0, "XY origin");
  expectVec(hostPartKit::vecOf(on.Normal()), 0, 0, 1, "XY normal");
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(s.Name())), u"Pocket_1");
  EXPECT_EQ(b.part.findSketchByName(mzComStringC("pocket 1")), s);
  EXPECT_EQ(b.part.currentSketch, s);
  EXPECT_EQ(s.SketchPoints().Count(), 4);
  EXPECT_EQ(s.Profiles().Count(), 1);
  EXPECT_FALSE(s.Visible());
}

TEST_F(NegativeSketches, EverySketchIsPlacedByThePlacementNotByTheSketchBeforeIt) {
  hostFixtureC fx;
  // Placement B: a quarter turn about z, then (10, 20, 0). Sketch 1 sits at z = 4, sketch 2 at
  // (3, 0, 7) of the negative part. B (3, 0, 7) = (0·3 − 1·0, 1·3 + 0·0, 7) + (10, 20, 0) = (10, 23, 7);
  // placed by sketch 1's combined matrix instead it would be at (10, 23, 11).
  const matrixC4x4<double> b0 = placement(10, 20, 0, true);
  negBuildS b(fx,
              sketch("First", "MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 4 1 }") + " " +
                  sketch("Second", "MAT { 1 0 0 0  0 1 0 0  0 0 1 0  3 0 7 1 }"),
              b0);
  b.run();
  EXPECT_EQ(b.p.def.WorkPlanes().Count(), 5);  // two fixed planes
  ASSERT_EQ(b.p.def.Sketches().Count(), 2);
  const struct {
    int index;
    double origin[3];
  } expected[] = {{1, {10, 20, 4}}, {2, {10, 23, 7}}};
  for (const auto& c : expected) {
    const WorkPlanePtr plane(b.sketch(c.index).PlanarEntity());
    const PlanePtr g = plane.Plane();
    expectVec(hostPartKit::vecOf(g.RootPoint()), c.origin[0], c.origin[1], c.origin[2], "origin");
    expectVec(hostPartKit::vecOf(g.Normal()), 0, 0, 1, "normal");  // B turns about z only
  }
  for (int i = 0; i < 16; ++i) EXPECT_EQ(b.part.sketchMatrix[i], b0[i]) << "the placement stays for what follows";
}

TEST_F(NegativeSketches, ASketchThatCannotBePlacedNamesItself) {
  hostFixtureC fx;
  // A placement that collapses the sketch's plane spans none.
  negBuildS b(fx, sketch("Flat", "MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1 }"), matrixC4x4<double>(true));
  try {
    b.run();
    FAIL() << "no sketch can be made";
  } catch (const errorC& e) {
    EXPECT_EQ(e.text().toStdString(), "Could not create sketch \"Flat\"");
  }
  EXPECT_EQ(b.p.def.Sketches().Count(), 0);
}

}  // namespace
