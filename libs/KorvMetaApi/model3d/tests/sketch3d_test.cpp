// Sketch model, sketch geometry and the geometric operations of annotations, bounding boxes and
// connection points.
#include <cmath>
#include <string>
#include <vector>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/model3d/m3dannotation.h"
#include "KorvMetaApi/model3d/m3dconnpoint.h"
#include "KorvMetaApi/model3d/m3dshape.h"
#include "KorvMetaApi/model3d/m3dsketch.h"
#include "m3dtest.h"

using namespace metatest;
using namespace sketch2d;

namespace {

using namespace m3dtest;

// Exercises edits on sketch, annotation, bounding box and connection point trees that are parsed
// from short texts. A typical test parses a tree, wraps a node in a view, runs one operation and
// then compares either the node's text or coordinates read back from it. Where a sketch's own
// matrix and its 2D points may both change, the tests compare part-space positions, computed
// before and after through partSpace or apply, so they don't depend on how the change is divided
// between the two. Loop tests reduce a loop to its end points with shapeList, which makes the
// order and direction of shapes visible in one string.
class Sketch3d : public MetaTest {};

// Sets just the three diagonal entries, so it relies on a default-constructed matrix being the
// identity. diag(-1, 1, 1) mirrors x and has determinant -1, which is what makes the handedness
// checks meaningful.
matrixC4x4<double> diag(double a, double b, double c) {
  matrixC4x4<double> m;
  m[0] = a;
  m[5] = b;
  m[10] = c;
  return m;
}

// Matrices are column-major: entries 0-2, 4-6 and 8-10 are the x, y and z axes, and 12-14 the
// origin. The bottom row is ignored, so this holds for affine matrices without projection.
vectorC3d<double> apply(const matrixC4x4<double>& m, double x, double y, double z) {
  return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
          m[2] * x + m[6] * y + m[10] * z + m[14]};
}

// Every "POINT" under node, in document order.
void collectPoints(metaTreePtrT node, std::vector<metaTreePtrT>& out) {
  for (metaTreePtrT c = metaTreeGetFirstChild(node); c; c = metaTreeGetNextSibling(c)) {
    // The name must match exactly, so the POINT3D under SKETCHON is left out. For kSketch this
    // yields ten points: five in the first loop, the circle centre, two of the centre line and two
    // of the shape collection.
    if (nameOf(c) == "POINT") out.push_back(c);
    else collectPoints(c, out);
  }
}

vec2 pt(metaTreePtrT pointNode) {
  vec2 p;
  int32_t ok = 0;
  metaObjPoint2dC(pointNode, 0).getPoint(p.x, p.y, ok);
  return p;
}

// The part-space position of every stored sketch point.
std::vector<vectorC3d<double>> partSpace(metaTreePtrT sketch) {
  // The matrix is read afresh on each call because a transform may change it together with the
  // points. With the matrix of kSketch, whose y axis is (0, 0, 1), the sketch point (3, 4) lands
  // at (5 + 3, 6, 7 + 4) = (8, 6, 11).
  const matrixC4x4<double> mat = m3dSketchC(sketch, 0).m3dSketchBaseC::getMatrix();
  std::vector<metaTreePtrT> points;
  collectPoints(sketch, points);
  std::vector<vectorC3d<double>> out;
  for (metaTreePtrT p : points) out.push_back(apply(mat, pt(p).x, pt(p).y, 0));
  return out;
}

// A sketch rotated 90 degrees about X and moved by (5, 6, 7): two loops, a centre line, a
// shape collection and a face placement.
const char* kSketch =
    "SKETCH { MAT { 1 0 0 0 0 0 1 0 0 -1 0 0 5 6 7 1 }"
    " SKETCHON { FACE { NAME { \"Body\" } POINT3D { 1 2 3 } VEC3D { 0 0 1 } } }"
    " LOOP { LINE { POINT { 0 0 } POINT { 2 0 } } ARC { POINT { 2 0 } POINT { 1 1 } POINT { 0 0 } } }"
    " LOOP { CIRCLE { POINT { 3 4 } RAD { 1 } } }"
    " CENTER { POINT { 0 -1 } POINT { 0 1 } }"
    " SKETCHSHAPECOL { LINE { POINT { 7 8 } POINT { 9 10 } } } }";

TEST_F(Sketch3d, MirrorKeepsTheSketchRightHandedAndEveryPointWhereTheMirrorTakesIt) {
  metaTreePtrT sketch = parse(kSketch);
  const std::vector<vectorC3d<double>> before = partSpace(sketch);
  // Applied to the sketch matrix alone, this mirror would turn its determinant from 1 to -1.
  // Keeping it positive means that an axis has to flip and the 2D points must make up for it,
  // which is why both the determinant and the positions are checked.
  const matrixC4x4<double> mirror = diag(-1, 1, 1);
  // Through the base interface: the sketch is found under "m3dGeomOpBaseC".
  EXPECT_EQ(m3dGeomOpBaseC(sketch, 0).transform(mirror), 1);
  const matrixC4x4<double> mat = m3dSketchC(sketch, 0).m3dSketchBaseC::getMatrix();
  EXPECT_GT(m3dDeterminant3x3(mat), 0);
  const std::vector<vectorC3d<double>> after = partSpace(sketch);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    const vectorC3d<double> want = apply(mirror, before[i].x, before[i].y, before[i].z);
    EXPECT_NEAR(after[i].x, want.x, 1e-12) << i;
    EXPECT_NEAR(after[i].y, want.y, 1e-12) << i;
    EXPECT_NEAR(after[i].z, want.z, 1e-12) << i;
  }
  // The face point is stored in part space, not in sketch coordinates, so the mirror applies to it
  // directly: (1, 2, 3) becomes (-1, 2, 3).
  const vectorC3d<double> face = m3dSketchOnC(metaObjectC(sketch, 0).findChild(s("SKETCHON")), 0).getFacePoint();
  EXPECT_EQ(face, (vectorC3d<double>{-1, 2, 3}));
}

TEST_F(Sketch3d, ScaleDoublesPositionsButNotDirections) {
  metaTreePtrT sketch = parse(kSketch);
  const std::vector<vectorC3d<double>> before = partSpace(sketch);
  // Scaling has to reach both the matrix origin and the 2D points while the axes keep unit length.
  // If the axes were scaled as well, the points would move by a factor of four relative to the
  // origin.
  EXPECT_EQ(m3dGeomOpBaseC(sketch, 0).scale(2.0), 1);
  const std::vector<vectorC3d<double>> after = partSpace(sketch);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_NEAR(after[i].x, 2 * before[i].x, 1e-12);
    EXPECT_NEAR(after[i].y, 2 * before[i].y, 1e-12);
    EXPECT_NEAR(after[i].z, 2 * before[i].z, 1e-12);
  }
  m3dSketchOnC on(metaObjectC(sketch, 0).findChild(s("SKETCHON")), 0);
  EXPECT_EQ(on.getFacePoint(), (vectorC3d<double>{2, 4, 6}));
  EXPECT_EQ(on.getFaceDirection(), (vectorC3d<double>{0, 0, 1}));
  const matrixC4x4<double> mat = m3dSketchC(sketch, 0).m3dSketchBaseC::getMatrix();
  // Entry 6 is the z component of the sketch's y axis, and entry 12 the x of its origin, which
  // goes from 5 to 10.
  EXPECT_EQ(mat[6], 1.0);  // axes unchanged
  EXPECT_EQ(mat[12], 10.0);
  // Loop indices start at zero, so this is the loop with the circle. Its radius is a plain length
  // that partSpace doesn't see, hence the separate check.
  metaTreePtrT circle = metaTreeGetFirstChild(m3dSketchC(sketch, 0).getLoop(1).getNode());
  vec2 c;
  double r = 0;
  sketch2d::getCenter(circle, c, r);
  EXPECT_EQ(r, 2.0);
}

// A second mirroring would undo the first and put the points back where they started. The point
// (1, 1) with origin (1, 2, 3) lies at (2, 3, 3) and must end at (2, -3, 3).
TEST_F(Sketch3d, CosmeticSketchIsMirroredOnce) {
  metaTreePtrT cos = parse(
      "ANNOTATIONCOSSKETCH { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1 }"
      " COSSHAPES { LINE { POINT { 1 1 } POINT { 2 3 } } } }");
  m3dAnnotationCosSketchC view(cos, 0);
  const matrixC4x4<double> mirror = diag(1, -1, 1);
  std::vector<metaTreePtrT> points;
  collectPoints(cos, points);
  // The targets are computed before the transform because the same point nodes are read again
  // afterwards. That also requires the transform to edit these nodes in place.
  std::vector<vectorC3d<double>> want;
  for (metaTreePtrT p : points) {
    const vectorC3d<double> q = apply(view.getMatrix(), pt(p).x, pt(p).y, 0);
    want.push_back(apply(mirror, q.x, q.y, q.z));
  }
  EXPECT_EQ(m3dGeomOpBaseC(cos, 0).transform(mirror), 1);
  EXPECT_GT(m3dDeterminant3x3(view.getMatrix()), 0);
  for (size_t i = 0; i < points.size(); ++i) {
    const vectorC3d<double> got = apply(view.getMatrix(), pt(points[i]).x, pt(points[i]).y, 0);
    EXPECT_NEAR(got.x, want[i].x, 1e-12);
    EXPECT_NEAR(got.y, want[i].y, 1e-12);
    EXPECT_NEAR(got.z, want[i].z, 1e-12);
  }
}

// The start and end of every child, as "x,y>x,y" texts.
std::string shapeList(metaTreePtrT list) {
  std::string out;
  for (metaTreePtrT c = metaTreeGetFirstChild(list); c; c = metaTreeGetNextSibling(c)) {
    vec2 s, e;
    sketch2d::getEndPoints(c, s, e);
    char buf[96];
    // %g drops trailing zeros, so a coordinate written as 1.000000 compares as "1". It keeps six
    // significant digits and would show a negative zero as "-0".
    snprintf(buf, sizeof buf, "%s%g,%g>%g,%g", out.empty() ? "" : " ", s.x, s.y, e.x, e.y);
    out += buf;
  }
  return out;
}

// std::to_string writes six decimals, so differences below about 1e-6 are lost; finer coordinates
// have to be spelled out in the text. The trailing space lets calls be joined with +.
std::string line(double a, double b, double c, double d) {
  return "LINE { POINT { " + std::to_string(a) + " " + std::to_string(b) + " } POINT { " + std::to_string(c) + " " +
         std::to_string(d) + " } } ";
}

struct ListCase {
  const char* name;
  std::string shapes;
  const char* expected;
};

TEST_F(Sketch3d, OrderIntoLoop) {
  // In the second case the first chain ends at (1, 1). The other chain's ends are (5, 5), about
  // 5.66 away, and (2, 1), 1 away, so it is reversed to start at (2, 1). A single open shape gets
  // no closing line. In the last case 2,0>1,0 is turned round to continue from (1, 0), and 0,0>2,0
  // is turned round to go in front.
  const ListCase cases[] = {
      // The last line joins the chain at the front; the closed chain gets no zero-length line.
      {"square", line(0, 0, 1, 0) + line(1, 0, 1, 1) + line(1, 1, 0, 1) + line(0, 1, 0, 0),
       "0,1>0,0 0,0>1,0 1,0>1,1 1,1>0,1"},
      // Two open polylines: bridged to the nearer end of the second (reversed), then closed.
      {"two L shapes", line(0, 0, 1, 0) + line(1, 0, 1, 1) + line(5, 5, 5, 4) + line(5, 4, 2, 1),
       "0,0>1,0 1,0>1,1 1,1>2,1 2,1>5,4 5,4>5,5 5,5>0,0"},
      {"single shape", line(0, 0, 1, 0), "0,0>1,0"},
      {"reversed pieces", line(0, 0, 1, 0) + line(2, 0, 1, 0) + line(0, 0, 2, 0), "2,0>0,0 0,0>1,0 1,0>2,0"},
  };
  for (const ListCase& c : cases) {
    metaTreePtrT loop = parse(("LOOP { " + c.shapes + "}").c_str());
    EXPECT_EQ(m3dLoopC(loop, 0).orderIntoLoop(), 1);
    EXPECT_EQ(shapeList(loop), c.expected) << c.name;
  }
}

TEST_F(Sketch3d, MergeCollinearLines) {
  // Merging needs neighbouring lines: in "arc between" the lines on either side of the arc are
  // collinear but stay apart. In "run", 0,0>1,0 and 1,0>2,0 become 0,0>2,0. A lone line must not
  // be merged with itself.
  const ListCase cases[] = {
      {"run", line(0, 0, 1, 0) + line(1, 0, 2, 0) + line(2, 0, 2, 1) + line(2, 1, 0, 0),
       "0,0>2,0 2,0>2,1 2,1>0,0"},
      {"arc between",
       line(0, 0, 1, 0) + "ARC { POINT { 1 0 } POINT { 1.5 0.5 } POINT { 2 0 } } " + line(2, 0, 3, 0) +
           line(3, 0, 1.5, 2) + line(1.5, 2, 0, 0),
       "0,0>1,0 1,0>2,0 2,0>3,0 3,0>1.5,2 1.5,2>0,0"},
      // A zero-length line merges into its neighbour, and the last line continues the first
      // across the wrap.
      {"wrap", line(1, 0, 2, 0) + line(2, 0, 2, 1) + line(2, 1, 0, 0) + line(0, 0, 1, 0) + line(0, 0, 0, 0),
       "0,0>2,0 2,0>2,1 2,1>0,0"},
      {"single", line(0, 0, 1, 0), "0,0>1,0"},
  };
  for (const ListCase& c : cases) {
    metaTreePtrT loop = parse(("LOOP { " + c.shapes + "}").c_str());
    m3dLoopC(loop, 0).mergeCollinearLines();
    EXPECT_EQ(shapeList(loop), c.expected) << c.name;
  }
}

TEST_F(Sketch3d, SplitCircle) {
  metaTreePtrT loop = parse("LOOP { CIRCLE { POINT { 0 0 } RAD { 1 } } }");
  // The two halves start at angle zero and run counterclockwise, through (0, 1) and then (0, -1),
  // so the loop stays closed at (1, 0) and (-1, 0).
  m3dLoopC(loop, 0).splitCircle();
  EXPECT_EQ(textOf(loop),
            textOf(parse("LOOP { ARC { POINT { 1 0 } POINT { 0 1 } POINT { -1 0 } } "
                         "ARC { POINT { -1 0 } POINT { 0 -1 } POINT { 1 0 } } }")));
  // A circle that shares its loop with another shape is left alone, down to the exact text.
  metaTreePtrT mixed = parse(("LOOP { CIRCLE { POINT { 0 0 } RAD { 1 } } " + line(0, 0, 1, 0) + "}").c_str());
  const std::string was = textOf(mixed);
  m3dLoopC(mixed, 0).splitCircle();
  EXPECT_EQ(textOf(mixed), was);
}

TEST_F(Sketch3d, CircleProfile) {
  // The second arc of each arc pair is shifted up by a small amount, which also shifts its centre.
  // A shift of 5e-7 still counts as one circle and 1e-5 doesn't. The accepted pair reports the
  // first arc's centre, since an average would be 2.5e-7 off and fail the 1e-12 check. Two loops
  // are rejected even when their circles are identical.
  const struct {
    const char* loops;
    int32_t result;
    vec2 centre;
    double radius;
  } cases[] = {
      {"LOOP { CIRCLE { POINT { 1 2 } RAD { 5 } } }", 1, {1, 2}, 5},
      {"LOOP { ARC { POINT { 1 0 } POINT { 0 1 } POINT { -1 0 } } "
       "ARC { POINT { -1 5e-7 } POINT { 0 -0.9999995 } POINT { 1 5e-7 } } }",
       1, {0, 0}, 1},
      {"LOOP { ARC { POINT { 1 0 } POINT { 0 1 } POINT { -1 0 } } "
       "ARC { POINT { -1 1e-5 } POINT { 0 -0.99999 } POINT { 1 1e-5 } } }",
       0, {9, 9}, 9},
      {"LOOP { CIRCLE { POINT { 1 2 } RAD { 5 } } } LOOP { CIRCLE { POINT { 1 2 } RAD { 5 } } }", 0, {9, 9}, 9},
      {"", 0, {9, 9}, 9},
  };
  for (const auto& c : cases) {
    metaTreePtrT sketch = parse((std::string("SKETCH { ") + c.loops + " }").c_str());
    // The nines are markers: in the cases with result 0 they must survive, so a failed call may
    // not write to its outputs.
    vec2 centre{9, 9};
    double radius = 9;
    EXPECT_EQ(m3dSketchC(sketch, 0).getCircleProfile(&centre, &radius), c.result) << c.loops;
    EXPECT_NEAR(centre.x, c.centre.x, 1e-12) << c.loops;
    EXPECT_NEAR(centre.y, c.centre.y, 1e-12) << c.loops;
    EXPECT_NEAR(radius, c.radius, 1e-12) << c.loops;
  }
}

TEST_F(Sketch3d, SnapLinesToCenterLineIsStrict) {
  metaTreePtrT sketch = parse(("SKETCH { CENTER { POINT { 0 0 } POINT { 0 10 } } LOOP { " + line(0.05, 1, 0.2, 3) +
                               line(0.1, 4, -0.0999, 5) + "} }")
                                  .c_str());
  // The centre line is x = 0 and a point snaps when its distance is below the tolerance, not equal
  // to it. So 0.05 and -0.0999 become 0, while 0.1 and 0.2 stay; y is kept.
  EXPECT_EQ(m3dSketchC(sketch, 0).snapLinesToCenterLine(0.1), 1);
  EXPECT_EQ(shapeList(metaObjectC(sketch, 0).findChild(s("LOOP"))), "0,1>0.2,3 0.1,4>0,5");
}

TEST_F(Sketch3d, BoundingBox2dIgnoresLoopsWithoutABox) {
  // If the empty loop counted as a box at the origin, the lower x would be 0 rather than 1. The
  // line runs downwards, so minimum and maximum have to be taken for x and y separately.
  metaTreePtrT sketch = parse(("SKETCH { LOOP { } LOOP { " + line(1, 2, 3, -4) + "} }").c_str());
  vec2 lo, hi;
  EXPECT_EQ(m3dSketchC(sketch, 0).getBoundingBox2d(lo, hi), 1);
  EXPECT_EQ(lo.x, 1);
  EXPECT_EQ(lo.y, -4);
  EXPECT_EQ(hi.x, 3);
  EXPECT_EQ(hi.y, 2);
  // Without loops the call returns 0 and must leave the outputs as they were.
  vec2 untouched{7, 7};
  EXPECT_EQ(m3dSketchC(parse("SKETCH"), 0).getBoundingBox2d(untouched, untouched), 0);
  EXPECT_EQ(untouched.x, 7);
}

TEST_F(Sketch3d, BoundingBoxRotated90DegreesAboutZKeepsMinBelowMax) {
  metaTreePtrT box = parse("BBOX3D { POINTS3D { POINT3D { 0 0 0 } POINT3D { 1 1 1 } } }");
  matrixC4x4<double> rz;  // 90 degrees about Z
  rz[0] = 0;
  rz[1] = 1;
  rz[4] = -1;
  rz[5] = 0;
  // The corner (1, 1, 1) turns to (-1, 1, 1) and the origin stays. Storing the turned corners as
  // they are would give a minimum x of 0 above a maximum of -1, so the corners must be sorted
  // again per axis.
  EXPECT_EQ(m3dGeomOpBaseC(box, 0).transform(rz), 1);
  EXPECT_EQ(textOf(box), textOf(parse("BBOX3D { POINTS3D { POINT3D { -1 0 0 } POINT3D { 0 1 1 } } }")));
  // A box without points must not gain any child nodes from the transform.
  metaTreePtrT bare = parse("BBOX3D");
  m3dGeomOpBaseC(bare, 0).transform(rz);
  EXPECT_EQ(textOf(bare), "BBOX3D");
}

TEST_F(Sketch3d, ConnectionPointUnderMirrorStaysRightHanded) {
  metaTreePtrT conn = parse("CONNECT { CONNPOINT { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1 } } }");
  // The transform is started on the parent and has to reach the CONNPOINT below it. Mirroring
  // alone gives the axes a determinant of -1; negating the y column brings it back to 1, while the
  // origin still goes from (1, 2, 3) to (-1, 2, 3).
  EXPECT_EQ(m3dGeomOpBaseC(conn, 0).transform(diag(-1, 1, 1)), 1);
  const matrixC4x4<double> m = m3dConnPointC(metaTreeGetFirstChild(conn), 0).getMatrix();
  EXPECT_EQ(m[0], -1);
  EXPECT_EQ(m[5], -1);  // y column negated
  EXPECT_EQ(m[12], -1);
  EXPECT_GT(m3dDeterminant3x3(m), 0);
}

TEST_F(Sketch3d, AnnotationSetsScaleRegisteredChildrenOnly) {
  metaTreePtrT sets = parse(
      "ANNOTATIONSETS { ANNOTATIONSETFACE { ANNOTATIONFACE { POINT3D { 1 2 3 } VEC3D { 0 0 1 } } "
      "UNKNOWN { POINT3D { 1 1 1 } } } ANNOTATIONSETEDGE { ANNOTATIONEDGE { POINT3D { 1 0 0 } } } }");
  // The scale passes down two levels, from the sets to each set to its annotations. Children of an
  // unknown kind keep their points, and the direction vector keeps its length.
  EXPECT_EQ(m3dGeomOpBaseC(sets, 0).scale(2.0), 1);
  EXPECT_EQ(textOf(sets), textOf(parse("ANNOTATIONSETS { ANNOTATIONSETFACE { ANNOTATIONFACE { POINT3D { 2 4 6 } "
                                       "VEC3D { 0 0 1 } } UNKNOWN { POINT3D { 1 1 1 } } } "
                                       "ANNOTATIONSETEDGE { ANNOTATIONEDGE { POINT3D { 2 0 0 } } } }")));
}

TEST_F(Sketch3d, SketchOnPlaneAndNames) {
  metaTreePtrT sketch = parse("SKETCH { SKETCHON { FACE { NAME { \"Body\" } } } }");
  m3dSketchC view(sketch, 0);
  pageMemC<mzComStringC> names;
  view.collectUsedNames(names);
  ASSERT_EQ(names.count(), 1);
  EXPECT_EQ(str(names[0]), "Body");
  m3dSketchOnC on = view.getSketchOn();
  EXPECT_EQ(str(on.getPlaneName()), "");
  // Checked after getPlaneName, which shows that asking for the name doesn't create a plane.
  EXPECT_EQ(on.hasPlane(), 0);
  // Plane and face exclude each other: setting a plane name removes the face.
  on.setPlaneName(s("XY"));
  EXPECT_EQ(on.hasFace(), 0);
  EXPECT_EQ(view.renameReference(s("XY"), s("Top")), 1);
  // The first rename leaves no "XY" behind, so repeating it reports 0.
  EXPECT_EQ(view.renameReference(s("XY"), s("Top")), 0);
  EXPECT_EQ(str(on.getPlaneName()), "Top");
}

TEST_F(Sketch3d, FeatureAndGeometryInterfacesBothReachTheSketch) {
  metaTreePtrT items = parse(
      "ITEMS { SKETCH { NAME { \"S\" } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 1 1 1 1 } SKETCHON { PLANE { \"XY\" } } } }");
  metaTreePtrT sketch = metaTreeGetFirstChild(items);
  m3dGeomOpBaseC(items, 0).scaleChildren(3.0, mzComStringC());
  EXPECT_EQ(m3dSketchC(sketch, 0).m3dSketchBaseC::getMatrix()[12], 3.0);
  pageMemC<mzComStringC> names;
  m3dFeatGenC(sketch, 0).collectUsedNames(names);
  // The sketch's own name "S" is not a used name; just the plane it lies on is reported.
  ASSERT_EQ(names.count(), 1);
  EXPECT_EQ(str(names[0]), "XY");
  EXPECT_EQ(m3dFeatGenC(sketch, 0).renameReference(s("XY"), s("Top")), 1);
  EXPECT_EQ(str(m3dSketchC(sketch, 0).getSketchOn().getPlaneName()), "Top");
}

TEST_F(Sketch3d, MirrorCreatesAnEmptyShapeCollectionScaleDoesNot) {
  metaTreePtrT scaled = parse("SKETCH { LOOP { } }");
  m3dSketchC(scaled, 0).scale(2.0);
  EXPECT_EQ(m3dSketchC(scaled, 0).hasShapeCollection(), 0);
  metaTreePtrT mirrored = parse("SKETCH { LOOP { } }");
  // A mirror adds the collection even where there was none, so the tree's text may change although
  // the sketch has no geometry.
  m3dSketchC(mirrored, 0).transform(diag(1, 1, -1));
  EXPECT_EQ(m3dSketchC(mirrored, 0).hasShapeCollection(), 1);
}

TEST_F(Sketch3d, RotateLoopsToCenterLineStartsEachLoopOnTheAxis) {
  metaTreePtrT sketch = parse(("SKETCH { CENTER { POINT { 0 0 } POINT { 0 1 } } LOOP { " + line(1, 0, 1, 1) +
                               line(1, 1, 0, 1) + line(0, 1, 0, 0) + line(0, 0, 1, 0) + "} LOOP { " +
                               line(0, 5, 0, 6) + line(0, 6, 2, 6) + line(2, 6, 0, 5) + "} LOOP { " + line(3, 3, 4, 4) +
                               "} }")
                                  .c_str());
  // Child 0 is the centre line, so the loops are children 1 to 3. The first is rotated until
  // 0,1>0,0 leads, keeping its cyclic order. The second already starts on the axis, at y 5 to 6,
  // which shows that the centre line counts as unbounded. The third has no line on it and stays.
  EXPECT_EQ(m3dSketchC(sketch, 0).rotateLoopsToCenterLine(1e-6), 1);
  EXPECT_EQ(shapeList(child(sketch, 1)), "0,1>0,0 0,0>1,0 1,0>1,1 1,1>0,1");
  EXPECT_EQ(shapeList(child(sketch, 2)), "0,5>0,6 0,6>2,6 2,6>0,5");
  EXPECT_EQ(shapeList(child(sketch, 3)), "3,3>4,4");
  const pageMemC<m3dLineC> onAxis = m3dSketchC(sketch, 0).getLinesOnCenterLine();
  EXPECT_EQ(onAxis.count(), 2);
}

TEST_F(Sketch3d, NextAndPreviousShapeAreCyclic) {
  metaTreePtrT loop = parse(("LOOP { " + line(0, 0, 1, 0) + line(1, 0, 1, 1) + line(1, 1, 0, 0) + "}").c_str());
  const m3dLoopC view(loop, 0);
  EXPECT_EQ(view.getNextShape(metaObjectC(child(loop, 2), 0)).getNode(), child(loop, 0));
  EXPECT_EQ(view.getPreviousShape(metaObjectC(child(loop, 0), 0)).getNode(), child(loop, 2));
  EXPECT_EQ(view.getNextShape(metaObjectC(child(loop, 0), 0)).getNode(), child(loop, 1));
}

TEST_F(Sketch3d, FaceAnnotationPointMovesDirectionOnlyTurns) {
  metaTreePtrT face = parse("ANNOTATIONFACE { POINT3D { 1 0 0 } VEC3D { 1 0 0 } }");
  matrixC4x4<double> m;  // 90 degrees about Z, then moved by (5, 0, 0)
  m[0] = 0;
  m[1] = 1;
  m[4] = -1;
  m[5] = 0;
  m[12] = 5;
  // The point turns to (0, 1, 0) and is then moved to (5, 1, 0). The direction turns to (0, 1, 0)
  // and ignores the translation.
  m3dGeomOpBaseC(face, 0).transform(m);
  EXPECT_EQ(textOf(face), textOf(parse("ANNOTATIONFACE { POINT3D { 5 1 0 } VEC3D { 0 1 0 } }")));
}

TEST_F(Sketch3d, UsingBodyIsTheOnlyUser) {
  metaTreePtrT items = parse(
      "ITEMS { SKETCH { NAME { \"S\" } } BASE { NAME { \"B\" } USED { \"S\" } } "
      "SKETCH { NAME { \"T\" } } BASE { NAME { \"C\" } USED { \"T\" } } CUT { NAME { \"D\" } USED { \"T\" } } }");
  const m3dSketchC single(child(items, 0), 0);
  EXPECT_EQ(single.getUsingBody().getNode(), child(items, 1));
  EXPECT_EQ(single.isUsedByPatternBase(), 0);
  // "T" has two users, BASE and CUT, so there is no single using body. In the next tree there is
  // just one user, but the parent is OTHER rather than ITEMS, and the result is null as well.
  EXPECT_EQ(m3dSketchC(child(items, 2), 0).getUsingBody().getNode(), nullptr);
  metaTreePtrT loose = parse("OTHER { SKETCH { NAME { \"S\" } } BASE { NAME { \"B\" } USED { \"S\" } } }");
  EXPECT_EQ(m3dSketchC(child(loose, 0), 0).getUsingBody().getNode(), nullptr);
}

TEST_F(Sketch3d, SortDoublesAscending) {
  double three[] = {3, 1, 2};
  sortDoublesAscending(three, 3);
  EXPECT_EQ(std::vector<double>(three, three + 3), (std::vector<double>{1, 2, 3}));
  std::vector<double> many;
  // 37 and 50 share no factor, so this gives each value from 0 to 49 once, in mixed order (0, 37,
  // 24, 11, ...), and the sorted entry i must equal i.
  for (int i = 0; i < 50; ++i) many.push_back((i * 37) % 50);
  sortDoublesAscending(many.data(), 50);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(many[i], i);
  // A null array with count 0 must be accepted without being read.
  sortDoublesAscending(nullptr, 0);
}

}  // namespace
