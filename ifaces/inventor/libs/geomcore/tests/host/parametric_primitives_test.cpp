// The primitives of a parametric part, each built for two variants whose every dimension differs:
// the part (variant A) and the member of variant B against their analytic volumes, so each column
// must drive the host parameter of its dimension; the document unit in the geometry and columns.
#include <cmath>
#include <numbers>
#include <optional>

#include "ifaces/inventor/libs/geomcore/tests/host/parametric_kit.h"

using namespace inventor;
using namespace paramKit;
using hostPartKit::nearRel;
namespace fs = std::filesystem;

namespace {

using ParametricPrimitives = ParametricTest;

// Volumes in cm³ of document values in mm (one document mm is 0.1 cm).
double cm(double mm) { return mm / 10; }
double cylinder(double r, double h) { return std::numbers::pi * cm(r) * cm(r) * cm(h); }
double frustum(double r1, double r2, double h) {
  return std::numbers::pi * cm(h) / 3 * (cm(r1) * cm(r1) + cm(r1) * cm(r2) + cm(r2) * cm(r2));
}
// Pappus: the section's area times the path of its centroid, for the share a / 360 of a turn.
double torus(double e, double r, double a) { return std::numbers::pi * cm(r) * cm(r) * 2 * std::numbers::pi * cm(e) * a / 360; }
double rectTorus(double e, double s, double b, double a) {
  return std::numbers::pi * (std::pow(cm(e + s), 2) - std::pow(cm(e), 2)) * cm(b) * a / 360;
}

struct caseS {
  const char* type;
  std::vector<std::string> elements;
  std::vector<double> a, b;  // the two variants' values
  double volumeA, volumeB;
  size_t columns;  // dimension columns written
};

TEST_F(ParametricPrimitives, EachPrimitiveHasItsVolumeAndItsColumnsDriveTheMembers) {
  const caseS cases[] = {
      {"Cylinder", {"Radius", "Height"}, {5, 20}, {8, 30}, cylinder(5, 20), cylinder(8, 30), 2},
      {"Cuboid", {"Width", "Height", "Depth"}, {40, 20, 10}, {30, 10, 20}, 4 * 2 * 1, 3 * 1 * 2, 3},
      {"cube", {"SideLength"}, {10}, {20}, 1, 8, 3},  // the type compares in lower case
      {"Sphere", {"Radius"}, {10}, {15}, 4.0 / 3 * std::numbers::pi, 4.0 / 3 * std::numbers::pi * 1.5 * 1.5 * 1.5, 1},
      {"Cone", {"Radius", "Height"}, {10, 30}, {15, 20}, frustum(10, 0, 30), frustum(15, 0, 20), 2},
      // A truncated cone's vector with "Radius" makes a pointed cone.
      {"TruncatedCone", {"Radius", "Height"}, {10, 30}, {15, 20}, frustum(10, 0, 30), frustum(15, 0, 20), 2},
      {"TruncatedCone", {"BaseRadius", "TopRadius", "Height"}, {10, 5, 20}, {12, 6, 30}, frustum(10, 5, 20),
       frustum(12, 6, 30), 3},
      {"Torus", {"Eccentricity", "Radius"}, {30, 5}, {40, 8}, torus(30, 5, 360), torus(40, 8, 360), 2},
      {"TorusSegment", {"Eccentricity", "Radius", "SegmentAngle"}, {30, 5, 90}, {40, 8, 180}, torus(30, 5, 90),
       torus(40, 8, 180), 3},
      // Without "SegmentAngle" a segment is a full turn.
      {"TorusSegment", {"Eccentricity", "Radius"}, {30, 5}, {40, 8}, torus(30, 5, 360), torus(40, 8, 360), 2},
      {"RectangularTorus", {"Eccentricity", "Height", "BaseLength"}, {30, 5, 8}, {40, 6, 10},
       rectTorus(30, 5, 8, 360), rectTorus(40, 6, 10, 360), 3},
      {"RectangularTorusSegment", {"Eccentricity", "Height", "BaseLength", "SegmentAngle"}, {30, 5, 8, 90},
       {40, 6, 10, 180}, rectTorus(30, 5, 8, 90), rectTorus(40, 6, 10, 180), 4},
  };
  int n = 0;
  for (const caseS& c : cases) {
    SCOPED_TRACE(c.type + std::string(" ") + std::to_string(n));
    docS d;
    d.variants = {"A", "B"};
    d.selected = "A";
    d.fileName = "prim" + std::to_string(n++) + ".ipt";
    d.features.push_back({"Solid", c.type, c.elements, {c.a, c.b}, {posS{}}});
    // The member of variant B, made while the built part is open.
    std::optional<double> volumeB;
    try {
      ASSERT_EQ(build(d, [&](PartDocumentPtr& p) {
                  PartDocumentPtr member(p.ComponentDefinition().iPartFactory().CreateMember(_variant_t(2L)));
                  savedDocC made(fs::path(str(member.FullFileName())));
                  ASSERT_TRUE(made.ok()) << made.error();
                  ASSERT_TRUE(made.geometry());
                  volumeB = made.geometry()->volume;
                }),
                1);
    } catch (const _com_error& e) {
      ADD_FAILURE() << "host error " << std::hex << e.Error() << ": " << hostUtf8(str(e.Description()));
      continue;
    }
    savedDocC saved(fx().target(d.fileName));
    ASSERT_TRUE(saved.ok()) << saved.error();
    ASSERT_TRUE(saved.geometry());
    EXPECT_TRUE(nearRel(saved.geometry()->volume, c.volumeA, 1e-6)) << saved.geometry()->volume << " " << c.volumeA;
    const auto& rows = saved.doc().tableRows;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].size(), 2 + c.columns);
    ASSERT_TRUE(volumeB);
    EXPECT_TRUE(nearRel(*volumeB, c.volumeB, 1e-6)) << *volumeB << " " << c.volumeB;
  }
}

// The cuboid's columns hold half the width and height (the dimensions run from the centre to a
// corner) and the whole depth, in document units.
TEST_F(ParametricPrimitives, CuboidColumnsHoldHalfSizesInDocumentUnits) {
  docS d;
  d.variants = {"A", "B"};
  d.features.push_back({"Box", "Cuboid", {"Width", "Height", "Depth"}, {std::vector<double>{40, 20, 10},
                        std::vector<double>{30, 10, 20}}, {posS{}}});
  ASSERT_EQ(build(d), 1);
  savedDocC saved(fx().target("block.ipt"));
  ASSERT_TRUE(saved.ok()) << saved.error();
  const auto& rows = saved.doc().tableRows;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], (std::vector<std::u16string>{u"A-01", u"A-01", u"10 mm", u"10 mm", u"20 mm"}));
  EXPECT_EQ(rows[2], (std::vector<std::u16string>{u"B", u"B", u"20 mm", u"5 mm", u"15 mm"}));
}

// An inch document: the geometry is built in inches and the columns say "in".
TEST_F(ParametricPrimitives, AnInchDocumentIsBuiltInInches) {
  docS d;
  d.variants = {"A", "B"};
  d.unitBase = 25.4;
  d.features.push_back({"Box", "Cuboid", {"Width", "Height", "Depth"},
                        {std::vector<double>{2, 1, 0.5}, std::vector<double>{3, 1, 0.5}}, {posS{}}});
  std::optional<double> volumeB;
  ASSERT_EQ(build(d, [&](PartDocumentPtr& p) {
              PartDocumentPtr member(p.ComponentDefinition().iPartFactory().CreateMember(_variant_t(2L)));
              savedDocC made(fs::path(str(member.FullFileName())));
              ASSERT_TRUE(made.ok()) << made.error();
              volumeB = made.geometry()->volume;
            }),
            1);
  savedDocC saved(fx().target("block.ipt"));
  ASSERT_TRUE(saved.ok()) << saved.error();
  // 2 x 1 x 0.5 in = 1 in³ = 2.54³ cm³.
  EXPECT_TRUE(nearRel(saved.geometry()->volume, 2.54 * 2.54 * 2.54, 1e-9)) << saved.geometry()->volume;
  const auto& rows = saved.doc().tableRows;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], (std::vector<std::u16string>{u"A-01", u"A-01", u"1 in"}));
  EXPECT_EQ(rows[2], (std::vector<std::u16string>{u"B", u"B", u"1.5 in"}));
  ASSERT_TRUE(volumeB);
  EXPECT_TRUE(nearRel(*volumeB, 1.5 * 2.54 * 2.54 * 2.54, 1e-9)) << *volumeB;
}

// "Negative" 1 removes material: a hole through the block.
TEST_F(ParametricPrimitives, ANegativeFeatureRemovesMaterial) {
  docS d;
  d.variants = {"A"};
  d.selected = "A";
  d.features.push_back({"Box", "Cuboid", {"Width", "Height", "Depth", "Negative"},
                        {std::vector<double>{40, 20, 10, 0}}, {posS{}}});
  d.features.push_back({"Hole", "Cylinder", {"Radius", "Height", "Negative"}, {std::vector<double>{5, 10, 1}},
                        {posS{}}});
  ASSERT_EQ(build(d), 1);
  savedDocC saved(fx().target("block.ipt"));
  ASSERT_TRUE(saved.ok()) << saved.error();
  // 4 x 2 x 1 less pi 0.5^2 1.
  EXPECT_TRUE(nearRel(saved.geometry()->volume, 8 - std::numbers::pi * 0.25, 1e-9)) << saved.geometry()->volume;
}

}  // namespace
