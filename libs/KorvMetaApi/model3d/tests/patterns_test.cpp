// Feature patterns: expansion into planes, sketches and copies, a missing base feature, the
// cached history, rotation about a centre, and the angle helper.
#include <cmath>
#include <string>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/model3d/m3dpattern.h"
#include "KorvMetaApi/model3d/m3dpatternresolve.h"

using namespace metatest;

namespace {

// Follows a pattern of one sketch-based feature from parsed text to its expanded copies, and
// checks the history cached in between. The part tests share one text template in which only the
// name of the base feature varies, so the same tree can resolve or fail to. Reading the history
// resolves the pattern and keeps the result under it, scaling discards that result, and expansion
// replaces the pattern in the item list. The remaining tests cover the position matrix about a
// rotation centre and the angle function on their own.
class Patterns : public MetaTest {};

// The %s takes the name the pattern looks for, while the feature itself is always "Boss". The
// pattern is item 2, and the cut behind it shows where the copies are inserted.
const char* kPart =
    "PART { ITEMS { SKETCH { NAME { \"Sk\" } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } } "
    "BASE { NAME { \"Boss\" } USED { \"Sk\" } } "
    "FEATPATTERN { NAME { \"Pat\" } FPBASEFEAT { NAME { \"%s\" } POINT3D { 0 0 0 } } "
    "FPSKETCH { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } FPSKETCHPOINTS { POINT { 10 0 } POINT { 20 0 } POINT { 30 0 } } } } "
    "CUT { NAME { \"After\" } } } }";

std::string partText(const char* base) {
  char buf[1024];
  // snprintf cuts the text off at 1023 characters. The template with a short name stays well below
  // that, but a much longer one needs a larger buffer.
  std::snprintf(buf, sizeof buf, kPart, base);
  return buf;
}

TEST_F(Patterns, ExpandPlacesSharedPlaneSketchesAndCopiesInOrder) {
  metaTreePtrT part = parse(partText("Boss").c_str());
  metaTreePtrT items = child(part, 0);
  EXPECT_EQ(m3dExpandPatternsOfParts(m3dDocumentC(part, 0)), 1u);
  // All positions lie in one plane: one new plane, named after the first position.
  EXPECT_EQ(chainNames(metaTreeGetFirstChild(items)), "SKETCH BASE PLANE SKETCH SKETCH SKETCH BASE BASE BASE CUT");
  auto nameAt = [&](int i) { return str(m3dFeatGenC(child(items, i), 0).getName()); };
  EXPECT_EQ(nameAt(2), "Pat Plane 1");
  EXPECT_EQ(nameAt(3), "Pat_SKETCH_1");
  EXPECT_EQ(nameAt(5), "Pat_SKETCH_3");
  EXPECT_EQ(nameAt(6), "Boss_1");
  // Each copy must use the sketch of its own position: items 6 to 8 are the feature copies and
  // items 3 to 5 their sketches.
  EXPECT_EQ(str(m3dFeatGenC(child(items, 8), 0).getUsed()), "Pat_SKETCH_3");
  EXPECT_EQ(nameAt(1), "Boss");  // the base stays
  // The third sketch copy stands at x = 30.
  EXPECT_DOUBLE_EQ(m3dSketchBaseC(child(items, 5), 0).getMatrix()[12], 30.0);
}

TEST_F(Patterns, MissingBaseKeepsPatternAndCachesNothing) {
  metaTreePtrT part = parse(partText("Nope").c_str());
  metaTreePtrT items = child(part, 0);
  // Comparing the whole text also catches side effects of the queries below, such as an empty
  // HISTORY left behind by a failed resolve.
  const std::string before = textOf(part);
  m3dFeatPatternC p(child(items, 2), 0);
  EXPECT_EQ(p.expand(), 0);
  pageMemC<m3dFeatAxisS> axes;
  p.collectAxes(axes);
  // With no resolved feature to ask, the result is 2; the pattern that does resolve in the next
  // test gives 0.
  EXPECT_EQ(p.getBooleanOperation(), 2);
  EXPECT_EQ(textOf(part), before);
}

TEST_F(Patterns, HistoryIsCachedUntilScaled) {
  metaTreePtrT part = parse(partText("Boss").c_str());
  m3dFeatPatternC p(child(child(part, 0), 2), 0);
  EXPECT_TRUE(p.hasHistory());
  m3dFeatureBaseCollectionC h1, h2;
  p.getHistory(h1);
  p.getHistory(h2);
  EXPECT_EQ(h1.getNode(), h2.getNode());
  // One plane, three sketches and three feature copies make 7.
  EXPECT_EQ(h1.getFeatureCount(), 7);
  p.scale(2.0);
  EXPECT_FALSE(p.hasChild(mzComStringC("HISTORY")));
  // Scaling a pattern that has no rotation centre must not create one.
  EXPECT_FALSE(m3dFeatPatternSketchC(p.findChild(mzComStringC("FPSKETCH")), 0).hasRotationCenter());
  p.getHistory(h2);
  EXPECT_EQ(h2.getFeatureCount(), 7);
  // Child 3 is the third sketch, after the plane at 0, and its position 30 scaled by 2 gives 60.
  EXPECT_DOUBLE_EQ(m3dSketchBaseC(child(h2.getNode(), 3), 0).getMatrix()[12], 60.0);
  EXPECT_EQ(p.getBooleanOperation(), 0);
}

TEST_F(Patterns, RotationCentreTurnsCopiesAboutNormal) {
  metaTreePtrT root = parse(
      "FEATPATTERN { FPBASEFEAT { POINT3D { 10 0 0 } } FPSKETCH { FPSKETCHROTCP { 0 0 } } }");
  m3dFeatPatternC p(root, 0);
  // The base point (10, 0) is turned to the direction of each position as seen from the centre.
  // The last position almost coincides with the centre and has no usable direction, so the angle
  // is 0 and translation alone brings the point there.
  const struct { double x, y, degrees; } cases[] = {{0, 10, 90}, {-10, 0, 180}, {0, -10, 270}, {0, 1e-6, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.degrees);
    const matrixC4x4<double> m = p.getPositionMatrix({c.x, c.y});
    const double t = c.degrees * 3.141592653589793 / 180.0;
    EXPECT_NEAR(m[0], std::cos(t), 1e-12);
    EXPECT_NEAR(m[1], std::sin(t), 1e-12);
    const vectorC3d<double> moved = m3dMapPoint(m, {10, 0, 0});
    EXPECT_NEAR(moved.x, c.x, 1e-9);
    EXPECT_NEAR(moved.y, c.y, 1e-9);
  }
}

TEST(PatternAngles, AngleBetween) {
  EXPECT_DOUBLE_EQ(angleBetween2d({1, 0}, {0, 1}), 90.0);
  // The angle runs counterclockwise from the first vector to the second, so the reverse of a
  // quarter turn is 270 and not -90.
  EXPECT_DOUBLE_EQ(angleBetween2d({0, 1}, {1, 0}), 270.0);
  EXPECT_DOUBLE_EQ(angleBetween2d({1, 1}, {1, 1}), 0.0);
}

}  // namespace
