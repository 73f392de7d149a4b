// Drillings: scaling and moving with the part, describing the hole from its other end, the
// parallel test, and the alternate history (expanding, collecting axes) without side effects.
#include <cmath>
#include <string>
#include <vector>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/model3d/m3ddrilling.h"
#include "KorvMetaApi/model3d/m3dfeature.h"
#include "KorvMetaApi/model3d/m3dannotation.h"
#include "KorvMetaApi/model3d/m3dpartitems.h"

using namespace metatest;

namespace {

// Tests a drilling node through its own view and through the generic feature and
// geometric-operation views, which share the node and forward to the drilling. The tests parse a
// small text tree, run one operation and look at the node again through getters, child keys or its
// whole text. Comparing the text also reveals children that an operation created on the side.
// Expansion and axis collection work on the "HISTORY" child, so those tests place the drilling
// inside an "ITEMS" list where its replacement can be seen.
class Drilling : public MetaTest {};

// Records the factor it is scaled by in its "SEEN" child; registered for "TESTANNOT".
class RecordingAnnotationC : public m3dAnnotationC {
 public:
  static mzComStringC keyName() { return mzComStringC("TESTANNOT"); }
  using m3dAnnotationC::m3dAnnotationC;
  int32_t scale(double factor) override {
    // The child is created by the first call and overwritten by a later one, so it holds the last
    // factor and not a product of factors.
    metaObjDoubleC(getOrCreateChild("SEEN"), 0).set(factor);
    return 1;
  }
};

// Registered under the geometric-operation interface, because scaling reaches an annotation
// through that base. Without this line no "SEEN" child would be written.
META_REGISTER_HELPER_UNCHECKED(RecordingAnnotationC, m3dGeomOpBaseC, "m3dGeomOpBaseC")

using vec = vectorC3d<double>;

// The tolerance absorbs rounding from normalising. A NaN component fails as well, since no
// comparison with NaN holds, and the case without directions relies on that.
void expectVec(const vec& got, const vec& want, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_NEAR(got.x, want.x, 1e-12);
  EXPECT_NEAR(got.y, want.y, 1e-12);
  EXPECT_NEAR(got.z, want.z, 1e-12);
}

// A getter that reads zero cannot tell a missing child from a stored zero, so presence is asked
// for by key.
bool has(metaTreePtrT node, const char* key) { return metaObjectC(node, 0).hasChild(mzComStringC(key)); }

// Fills the flat indices 0 to 15 in order, with the translation at 12 to 14. The index is not
// checked, so a list must not have more than sixteen values.
matrixC4x4<double> matrix(std::initializer_list<double> v) {
  matrixC4x4<double> m;
  int i = 0;
  for (double x : v) m[i++] = x;
  return m;
}

// The ten non-zero depths, diameters and angles all differ, so a value that ends up in the wrong
// field shows. Both ends of the hole are fully described, which lets reversing swap them without
// creating children.
const char* kFull =
    "DRILLING { NAME { \"D\" } STARTPOINT { 1 2 3 } DIRECTION { 0 0 1 } ORIENTATION { 1 0 0 } DEPTH { 10 }"
    " DIAMETER { 4 } INVERTED { 0 } COUNTERBOREDEPTH { 3 } COUNTERBOREDIAMETER { 8 } COUNTERSINKDEPTH { 1 }"
    " COUNTERSINKANGLE { 90 } ENDCOUNTERBOREDEPTH { 2 } ENDCOUNTERBOREDIAMETER { 6 } ENDCOUNTERSINKDEPTH { 0.5 }"
    " ENDCOUNTERSINKANGLE { 120 } }";

TEST_F(Drilling, ScaleMultipliesLengthsAndLeavesDirectionsAndAngles) {
  m3dFeatDrillingC d(parse(kFull), 0);
  // Through the geometric-operation interface, as the part's unit conversion reaches it.
  m3dGeomOpBaseC(d.getNode(), 0).scale(2);
  expectVec(d.getStartPoint(), {2, 4, 6}, "start");
  expectVec(d.getDirection(), {0, 0, 1}, "direction");
  expectVec(d.getOrientation(), {1, 0, 0}, "orientation");
  // Exact comparison works because doubling is exact in binary floating point, even for the end
  // countersink depth, 0.5 * 2 = 1.
  EXPECT_EQ(d.getDepth(), 20);
  EXPECT_EQ(d.getDiameter(), 8);
  EXPECT_EQ(d.getCounterboreDepth(), 6);
  EXPECT_EQ(d.getCounterboreDiameter(), 16);
  EXPECT_EQ(d.getCountersinkDepth(), 2);
  EXPECT_EQ(d.getEndCounterboreDepth(), 4);
  EXPECT_EQ(d.getEndCounterboreDiameter(), 12);
  EXPECT_EQ(d.getEndCountersinkDepth(), 1);
  EXPECT_EQ(d.getCountersinkAngle(), 90);
  EXPECT_EQ(d.getEndCountersinkAngle(), 120);
  EXPECT_EQ(d.getInverted(), 0);
}

TEST_F(Drilling, ScaleAddsOnlyDepthAndDiameter) {
  metaTreePtrT node = parse("DRILLING { STARTPOINT { 1 1 1 } }");
  m3dFeatDrillingC(node, 0).scale(3);
  // The start point is multiplied, 1 * 3 = 3, and the missing depth and diameter are added as 0 in
  // this order. Comparing whole texts proves that no counterbore, countersink or direction child
  // appears.
  EXPECT_EQ(textOf(node), textOf(parse("DRILLING { STARTPOINT { 3 3 3 } DEPTH { 0 } DIAMETER { 0 } }")));
}

TEST_F(Drilling, TransformTable) {
  struct Case {
    const char* what;
    matrixC4x4<double> m;
    const char* drilling;
    vec start, direction, orientation;
    double depth, counterbore;
  };
  // Points are row vectors. The rotation maps (1,2,3) to 1*(0,1,0) + 2*(-1,0,0) + 3*(0,0,1) =
  // (-2,1,3). With 2 in the last element the start becomes ((1,2,3) + (1,0,0)) * 2 = (4,4,6), and
  // the depth 10 * 2 = 20, while the directions keep length 1. The direction (0,3,4) has length 5
  // and comes out as (0,0.6,0.8). A zero direction has no length to divide by and must stay zero.
  const Case cases[] = {
      {"translation", matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}),
       "DRILLING { STARTPOINT { 1 2 3 } DIRECTION { 0 0 1 } ORIENTATION { 1 0 0 } DEPTH { 10 } COUNTERBOREDEPTH { 3 } }",
       {6, 8, 10}, {0, 0, 1}, {1, 0, 0}, 10, 3},
      {"rotation 90 about z", matrix({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
       "DRILLING { STARTPOINT { 1 2 3 } DIRECTION { 1 0 0 } ORIENTATION { 0 0 1 } DEPTH { 10 } COUNTERBOREDEPTH { 3 } }",
       {-2, 1, 3}, {0, 1, 0}, {0, 0, 1}, 10, 3},
      {"length factor 2", matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2}),
       "DRILLING { STARTPOINT { 1 2 3 } DIRECTION { 0 0 1 } ORIENTATION { 1 0 0 } DEPTH { 10 } COUNTERBOREDEPTH { 3 } }",
       {4, 4, 6}, {0, 0, 1}, {1, 0, 0}, 20, 6},
      {"non-unit direction comes out normalised", matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
       "DRILLING { STARTPOINT { 0 0 0 } DIRECTION { 0 3 4 } ORIENTATION { 2 0 0 } DEPTH { 1 } COUNTERBOREDEPTH { 1 } }",
       {0, 0, 0}, {0, 0.6, 0.8}, {1, 0, 0}, 1, 1},
      {"missing directions stay zero, not NaN", matrix({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
       "DRILLING { DEPTH { 1 } COUNTERBOREDEPTH { 1 } }", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m3dFeatDrillingC d(parse(c.drilling), 0);
    EXPECT_EQ(m3dGeomOpBaseC(d.getNode(), 0).transform(c.m), 1);
    expectVec(d.getStartPoint(), c.start, "start");
    expectVec(d.getDirection(), c.direction, "direction");
    expectVec(d.getOrientation(), c.orientation, "orientation");
    EXPECT_EQ(d.getDepth(), c.depth);
    EXPECT_EQ(d.getCounterboreDepth(), c.counterbore);
    // No case has an end counterbore, and transforming must not add one.
    EXPECT_FALSE(has(d.getNode(), "ENDCOUNTERBOREDEPTH"));
  }
}

TEST_F(Drilling, ReverseDescribesTheHoleFromItsFarEnd) {
  metaTreePtrT node = parse(
      "DRILLING { STARTPOINT { 0 0 0 } DIRECTION { 0 0 1 } ORIENTATION { 1 0 0 } DEPTH { 10 } COUNTERBOREDEPTH { 3 } }");
  m3dFeatDrillingC d(node, 0);
  d.reverse();
  // The new start is the old one moved by the depth along the direction, 0 + 10 * 1 in z.
  // Direction and orientation both change sign, which leaves their cross product, the y axis, as
  // it was.
  expectVec(d.getStartPoint(), {0, 0, 10}, "start");
  expectVec(d.getDirection(), {0, 0, -1}, "direction");
  expectVec(d.getOrientation(), {-1, 0, 0}, "orientation");
  EXPECT_EQ(d.getInverted(), 1);
  EXPECT_EQ(d.getCounterboreDepth(), 0);
  // The two ends trade values: 3 moves to the end counterbore, and the missing end value arrives
  // at the near side as 0.
  EXPECT_EQ(d.getEndCounterboreDepth(), 3);
  // Swapping writes both partners of a pair, so these keys exist afterwards although the parsed
  // drilling had none of them.
  for (const char* k : {"COUNTERBOREDIAMETER", "ENDCOUNTERBOREDIAMETER", "COUNTERSINKDEPTH", "ENDCOUNTERSINKDEPTH",
                        "COUNTERSINKANGLE", "ENDCOUNTERSINKANGLE"})
    EXPECT_TRUE(has(node, k)) << k;
}

TEST_F(Drilling, ReverseTwiceIsTheIdentity) {
  metaTreePtrT node = parse(kFull);
  const std::string before = textOf(node);
  m3dFeatDrillingC d(node, 0);
  d.reverse();
  // Guards the final comparison, which a reverse() that does nothing would pass too.
  EXPECT_NE(textOf(node), before);
  d.reverse();
  EXPECT_EQ(textOf(node), before);
}

TEST_F(Drilling, AxisParallelInEitherSense) {
  metaTreePtrT node = parse("DRILLING { DIRECTION { 0 0 1 } }");
  struct Case {
    double v[3];
    bool parallel;
  };
  // Neither sign nor length of the vector matters, so (0,0,-5) is parallel to (0,0,1). A tilt of
  // 0.001 is already too much, and the zero vector is parallel to nothing.
  const Case cases[] = {{{0, 0, -5}, true}, {{0, 0, 1}, true}, {{0, 0.001, 1}, false}, {{1, 0, 0}, false},
                        {{0, 0, 0}, false}};
  for (const Case& c : cases) {
    // A plain feature view forwards to the drilling.
    EXPECT_EQ(m3dFeatGenC(node, 0).isAxisParallel(c.v), c.parallel) << c.v[0] << " " << c.v[1] << " " << c.v[2];
  }
  const double up[3] = {0, 0, 1};
  // A drilling without a direction does not fall back to the z axis.
  EXPECT_FALSE(m3dFeatGenC(parse("DRILLING { }"), 0).isAxisParallel(up));
}

TEST_F(Drilling, WithoutHistoryExpandAndCollectAxesChangeNothing) {
  metaTreePtrT items = parse("ITEMS { DRILLING { NAME { \"D\" } DIRECTION { 0 0 1 } } CUT { NAME { \"C\" } } }");
  const std::string before = textOf(items);
  m3dFeatGenC feature(metaTreeGetFirstChild(items), 0);
  pageMemC<m3dFeatAxisS> axes;
  EXPECT_EQ(feature.collectAxes(axes), 0);
  // The expansion goes on behind a drilling that is already plain.
  EXPECT_EQ(feature.expand(), 1);
  // The unchanged text also shows that asking for a history did not create an empty one.
  EXPECT_EQ(textOf(items), before);
}

TEST_F(Drilling, EmptyHistoryDoesNotDeleteTheDrilling) {
  metaTreePtrT items = parse("ITEMS { DRILLING { NAME { \"D\" } HISTORY { } } }");
  EXPECT_EQ(m3dFeatGenC(metaTreeGetFirstChild(items), 0).expand(), 1);
  // Putting an empty list in the drilling's place would lose the hole. Only the keys are compared,
  // so it stays open whether the empty "HISTORY" child remains.
  EXPECT_EQ(chainNames(metaTreeGetFirstChild(items)), "DRILLING");
}

TEST_F(Drilling, HistoryTakesTheDrillingsPlace) {
  metaTreePtrT items = parse(
      "ITEMS { PLANE { NAME { \"P\" } } DRILLING { NAME { \"D\" } HISTORY {"
      " SKETCH { NAME { \"S\" } SKETCHON { PLANE { \"P\" } } } CUT { NAME { \"C\" } USED { \"S\" } } } } }");
  EXPECT_EQ(m3dFeatGenC(child(items, 1), 0).expand(), 1);
  // The history's features stand where the drilling stood, behind the plane their sketch refers
  // to, and in their own order.
  EXPECT_EQ(chainNames(metaTreeGetFirstChild(items)), "PLANE SKETCH CUT");
}

TEST_F(Drilling, CollectAxesGathersTheHistorysAxes) {
  metaTreePtrT items = parse(
      "ITEMS { DRILLING { NAME { \"D\" } HISTORY {"
      " SKETCH { NAME { \"S\" } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } LOOP { CIRCLE { POINT { 1 2 } RAD { 2.5 } } } }"
      " CUT { NAME { \"C\" } TYP { EXTRUDE } USED { \"S\" } PARAM { 10 0 0 } } } } }");
  pageMemC<m3dFeatAxisS> axes;
  axes.add(m3dFeatAxisS{});  // entries already in the list stay and are counted
  // One entry was there and one is found, so the result 2 is the size of the list and not the
  // number added.
  EXPECT_EQ(m3dFeatGenC(metaTreeGetFirstChild(items), 0).collectAxes(axes), 2);
  // The circle's radius 2.5 gives the diameter 5. The identity matrix leaves its centre at
  // (1,2,0), and the cut's distance 10 puts the end at z = 10.
  EXPECT_EQ(axes[1].diameter, 5);
  expectVec(axes[1].start, {1, 2, 0}, "axis start");
  expectVec(axes[1].end, {1, 2, 10}, "axis end");
}

TEST_F(Drilling, ScaleReachesThreadAnnotationsAndHistory) {
  metaTreePtrT node = parse(
      "DRILLING { ANNOTATIONSETS { ANNOTATIONSETTHREAD { TESTANNOT { } } }"
      " HISTORY { CUT { NAME { \"C\" } TYP { EXTRUDE } PARAM { 10 0 0 } } } }");
  m3dFeatDrillingC(node, 0).scale(3);
  // Three steps down: annotation sets, thread set, annotation. This needs the sets to remain the
  // drilling's first child after scaling, and the assertion below stops the test if they do not.
  metaTreePtrT annotation = metaTreeGetFirstChild(metaTreeGetFirstChild(metaTreeGetFirstChild(node)));
  ASSERT_EQ(nameOf(annotation), "TESTANNOT");
  EXPECT_EQ(metaTreeReadNumber(metaTreeGetFirstChild(metaObjectC(annotation, 0).findChild(mzComStringC("SEEN")))), 3);
  metaTreePtrT cut = metaTreeGetFirstChild(metaObjectC(node, 0).findChild(mzComStringC("HISTORY")));
  // The first "PARAM" value is the extrusion distance, so 10 * 3 = 30.
  EXPECT_EQ(m3dFeatGenC(cut, 0).getParamValue(), 30);
}

TEST_F(Drilling, ThreadSetAndCoordinateSystem) {
  metaTreePtrT bare = parse("DRILLING { STARTPOINT { 1 2 3 } DIRECTION { 0 0 1 } ORIENTATION { 1 0 0 } }");
  m3dFeatDrillingC d(bare, 0);
  // Asking for the thread set of a drilling without annotation sets gives an invalid view and
  // creates nothing, as the last check of the test confirms.
  EXPECT_FALSE(d.getThreadAnnotationSet().isValid());
  EXPECT_FALSE(d.hasAnnotationSets());
  const matrixC4x4<double> m = d.getCoordinateSystem();
  // x = orientation, y = direction x orientation, z = x x y = direction.
  const double want[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], want[i]) << i;
  EXPECT_EQ(chainNames(metaTreeGetFirstChild(bare)), "STARTPOINT DIRECTION ORIENTATION");
}

}  // namespace
