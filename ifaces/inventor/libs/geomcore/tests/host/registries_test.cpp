// The part builder's registries against a host part: names in any letter case, work planes by
// position and matrix, features with their threads; the catalogue name of a part.
#include <cmath>

#include "ifaces/inventor/libs/geomcore/invpart3d.h"
#include "ifaces/inventor/libs/geomcore/tests/host/hosttools.h"

using namespace inventor;
using hostTools::treeC;

namespace {

class Registries : public ::testing::Test {
 protected:
  void SetUp() override { hostTools::useEngine(); }
};

matrixC4x4<double> frame(double zx, double zy, double zz, double ox, double oy, double oz) {
  matrixC4x4<double> m;
  m[8] = zx;
  m[9] = zy;
  m[10] = zz;
  m[12] = ox;
  m[13] = oy;
  m[14] = oz;
  return m;
}

TEST_F(Registries, NamesAreFoundInAnyLetterCaseAndTheFirstEntryOfANameWins) {
  hostFixtureC fx;
  hostPartKit::partS p(fx);
  treeC tree("PART { }");
  invPartC part(tree.node());
  part.componentDefinition = p.def;
  const PartFeaturePtr first = p.extrude(p.rectangle(p.plane(3), 0, 0, 2, 1), 1.0);
  const PartFeaturePtr second = p.extrude(p.circle(p.plane(3), 5, 5, 1), 1.0);
  const PlanarSketchPtr sketch = p.sketch(p.plane(3));

  part.addNamedPlane(mzComStringC("Plane 1"), p.plane(1));
  part.addNamedSketch(sketch, mzComStringC("Sk1"));
  part.addNamedFeature(first, mzComStringC("Base 1")).threads.add(second);
  part.addNamedFeature(second, mzComStringC("BASE 1"));
  EXPECT_EQ(part.namedFeatures[1].name, mzComStringC("base 1"));  // stored lowered

  EXPECT_EQ(part.findPlaneByName(mzComStringC("PLANE 1")), p.plane(1));
  EXPECT_FALSE(part.findPlaneByName(mzComStringC("Plane 2")));
  EXPECT_EQ(part.findSketchByName(mzComStringC("sK1")), sketch);
  EXPECT_FALSE(part.findSketchByName(mzComStringC("Plane 1")));
  invNamedFeatureS found;
  ASSERT_TRUE(part.findFeatureByName(mzComStringC("base 1"), found));
  EXPECT_EQ(found.feature, first);
  ASSERT_EQ(found.threads.count(), 1);
  EXPECT_EQ(found.threads[0], second);
  EXPECT_FALSE(part.findFeatureByName(mzComStringC("Base"), found));
  // Unnamed items are found by no name, the empty one included.
  const PlanarSketchPtr unnamedSketch = p.sketch(p.plane(2));
  part.addNamedSketch(unnamedSketch, mzComStringC(""));
  part.addNamedFeature(second, mzComStringC(""));
  EXPECT_FALSE(part.findSketchByName(mzComStringC("")));
  EXPECT_FALSE(part.findFeatureByName(mzComStringC(""), found));
  EXPECT_EQ(part.findFeatureEntry(mzComStringC("")), nullptr);
  // A named plane is never found by matrix.
  EXPECT_FALSE(part.findPlaneByMatrix(frame(1, 0, 0, 0, 0, 0)));
}

TEST_F(Registries, PlanesByPositionAreFoundByMatrixWithNormalisedDirectionsOnly) {
  hostFixtureC fx;
  hostPartKit::partS p(fx);
  treeC tree("PART { }");
  invPartC part(tree.node());
  part.componentDefinition = p.def;
  part.registerWorkPlanes();  // the origin planes YZ, XZ, XY: normals x, y, z at the origin
  ASSERT_EQ(part.namedPlanes.count(), 3);
  EXPECT_FALSE(part.findPlaneByName(mzComStringC("")));  // never by name

  const struct {
    matrixC4x4<double> m;
    int plane;  // 1-based work plane, 0 none
  } cases[] = {
      {frame(0, 0, 1, 0, 0, 0), 3},
      {frame(0, 0, -1, 0, 0, 0), 3},         // opposite sense
      {frame(0, 0, 7, 0, 0, 0), 3},          // scaled but parallel
      {frame(1, 0, 0, 0, 0, 5e-5), 1},       // within 1e-4 of the origin
      {frame(0, 1, 0, 0, 2e-4, 0), 0},       // off the origin
      {frame(0.1, 0, 2, 0, 0, 0), 0},        // tilted by 2.9 degrees: |dot| of the raw vectors is 2
      {frame(0.01, 0, 1, 0, 0, 0), 3},       // tilted by 0.57 degrees: 1/sqrt(1.0001) > 0.9999
      {frame(0, 0, 0, 0, 0, 0), 0},          // no direction
  };
  for (const auto& c : cases) {
    const WorkPlanePtr found = part.findPlaneByMatrix(c.m);
    if (c.plane == 0)
      EXPECT_FALSE(found) << c.m[8] << " " << c.m[9] << " " << c.m[10] << " at " << c.m[13] << " " << c.m[14];
    else
      EXPECT_EQ(found, p.plane(c.plane)) << c.m[8] << " " << c.m[9] << " " << c.m[10];
  }
}

TEST_F(Registries, CatalogueNameIsTheFolderAfterTheLibraryMarker) {
  const struct {
    const char* ident;
    const char* name;
  } cases[] = {
      {"c:\\\\data\\\\23d-libs\\\\din_bolts\\\\m8.prj", "DIN_BOLTS"},
      {"/srv/23d-libs/iso/screws/a.prj", "ISO"},
      {"/srv/23d-libs/iso", "UNKNOWN"},
      {"/srv/catalogue/iso/a.prj", "UNKNOWN"},
  };
  for (const auto& c : cases) {
    treeC tree(std::string("PART { MIDENT { \"") + c.ident + "\" } }");
    invPartC part(tree.node());
    EXPECT_EQ(part.getCatalogName(), mzComStringC(c.name)) << c.ident;
  }
}

}  // namespace
