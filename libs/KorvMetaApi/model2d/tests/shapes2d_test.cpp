// The 2D base shapes through the base view: forwarding by key, each kind's geometry, the shape
// list operations, and the point-list readers and writers underneath.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "KorvMetaApi/model2d/mbaseshape2d.h"
#include "../../metaread/tests/metatest.h"

using namespace metatest;

namespace {

constexpr double kEps = 1e-9;

class Shapes2d : public MetaTest {};

std::vector<vectorC2d> tessellation(mBaseShape2dC& shape, double step = 0.0) {
  pageMemC<vectorC2d> points;
  const int32_t n = shape.tessellate(points, step);
  EXPECT_EQ(n, points.count());
  std::vector<vectorC2d> out;
  for (int32_t i = 0; i < points.count(); ++i) out.push_back(points[i]);
  return out;
}

void expectPoint(const vectorC2d& actual, double x, double y, const char* what) {
  EXPECT_NEAR(actual.x, x, kEps) << what;
  EXPECT_NEAR(actual.y, y, kEps) << what;
}

// Every operation of one shape, seen through a plain base view over its node.
struct ShapeCase {
  const char* text;
  int32_t points;            // tessellation with the default step
  vectorC2d first, last;     // its first and last point (when any)
  int32_t probeIndex;        // a point between them, -1 for none
  vectorC2d probe;
  double length;
  int32_t boxFound;
  vectorC2d min, max;
  int32_t endsFound;
  vectorC2d start, end;
  int32_t scaled, transformed, reversed;
};

const ShapeCase kShapeCases[] = {
    {"SPOINT { POINT { 3 4 } }", 1, {3, 4}, {3, 4}, -1, {}, 0.0, 1, {3, 4}, {3, 4}, 0, {}, {}, 1, 1, 0},
    {"LINE { POINT { 0 0 } POINT { 3 4 } }", 2, {0, 0}, {3, 4}, -1, {}, 5.0, 1, {0, 0}, {3, 4}, 1, {0, 0}, {3, 4}, 1, 1, 1},
    // Counter-clockwise half circle over the top.
    {"ARC { POINT { 1 0 } POINT { 0 1 } POINT { -1 0 } }", 37, {1, 0}, {-1, 0}, 18, {0, 1}, std::numbers::pi, 1, {-1, 0}, {1, 1}, 1,
     {1, 0}, {-1, 0}, 1, 1, 1},
    // The same ends through the bottom: clockwise, still listed from start to end.
    {"ARC { POINT { 1 0 } POINT { 0 -1 } POINT { -1 0 } }", 37, {1, 0}, {-1, 0}, 18, {0, -1}, std::numbers::pi, 1, {-1, -1}, {1, 0},
     1, {1, 0}, {-1, 0}, 1, 1, 1},
    // The circle's end points come from its tessellation: both at centre + (r, 0).
    {"CIRCLE { POINT { 1 1 } RAD { 2 } }", 73, {3, 1}, {3, 1}, 18, {1, 3}, 4 * std::numbers::pi, 1, {-1, -1}, {3, 3}, 1, {3, 1},
     {3, 1}, 1, 1, 0},
    // Ellipses keep the base length (0); box and end points come from the tessellation.
    {"ELLIPSE { POINT { 0 0 } ANGLE { 0 } RAD1 { 2 } RAD2 { 1 } }", 73, {2, 0}, {2, 0}, 18, {0, 1}, 0.0, 1, {-2, -1},
     {2, 1}, 1, {2, 0}, {2, 0}, 1, 1, 0},
    {"ELLIPSE { POINT { 1 0 } ANGLE { 90 } RAD1 { 2 } RAD2 { 1 } }", 73, {1, 2}, {1, 2}, 18, {0, 0}, 0.0, 1, {0, -2},
     {2, 2}, 1, {1, 2}, {1, 2}, 1, 1, 0},
    // From parameter 300 through 0 to 60 degrees.
    {"ELLIPSEARC { POINT { 0 0 } ANGLE { 0 } RAD1 { 2 } RAD2 { 1 } ANGLE1 { 300 } ANGLE2 { 60 } }", 25,
     {1, -0.8660254037844386}, {1, 0.8660254037844386}, 12, {2, 0}, 0.0, 1, {1, -0.8660254037844386},
     {2, 0.8660254037844386}, 1, {1, -0.8660254037844386}, {1, 0.8660254037844386}, 1, 1, 0},
    // Children of other keys are not points of the curve.
    {"ICRV2D { POINT { 0 0 } SHAPEATTR { 7 } POINT { 1 2 } POINT { 3 1 } }", 3, {0, 0}, {3, 1}, 1, {1, 2}, 0.0, 1,
     {0, 0}, {3, 2}, 1, {0, 0}, {3, 1}, 1, 1, 0},
    // No class for the key: the base results.
    {"BLOB { POINT { 1 1 } }", 0, {}, {}, -1, {}, 0.0, 0, {}, {}, 0, {}, {}, 1, 0, 0},
};

TEST_F(Shapes2d, EveryOperationOfEveryKindThroughTheBaseView) {
  const vectorC2d sentinel{-77, -77};
  for (const ShapeCase& c : kShapeCases) {
    SCOPED_TRACE(c.text);
    metaTreePtrT node = parse(c.text);
    mBaseShape2dC shape(node, 0);

    const std::vector<vectorC2d> points = tessellation(shape);
    ASSERT_EQ(static_cast<int32_t>(points.size()), c.points);
    if (c.points > 0) {
      expectPoint(points.front(), c.first.x, c.first.y, "first point");
      expectPoint(points.back(), c.last.x, c.last.y, "last point");
    }
    if (c.probeIndex >= 0) expectPoint(points[static_cast<std::size_t>(c.probeIndex)], c.probe.x, c.probe.y, "probe");

    EXPECT_NEAR(shape.getLength(), c.length, kEps);

    vectorC2d min = sentinel, max = sentinel;
    EXPECT_EQ(shape.getBoundingBox(min, max), c.boxFound);
    if (c.boxFound) {
      expectPoint(min, c.min.x, c.min.y, "box min");
      expectPoint(max, c.max.x, c.max.y, "box max");
    } else {
      EXPECT_EQ(min, sentinel);
      EXPECT_EQ(max, sentinel);
    }

    vectorC2d start = sentinel, end = sentinel;
    EXPECT_EQ(shape.getEndPoints(start, end), c.endsFound);
    if (c.endsFound) {
      expectPoint(start, c.start.x, c.start.y, "start");
      expectPoint(end, c.end.x, c.end.y, "end");
    } else {
      EXPECT_EQ(start, sentinel);
    }

    // Scaling about the origin doubles every tessellation point.
    EXPECT_EQ(shape.scale(2.0), c.scaled);
    const std::vector<vectorC2d> scaled = tessellation(shape);
    ASSERT_EQ(scaled.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) expectPoint(scaled[i], 2 * points[i].x, 2 * points[i].y, "scaled");

    // A translation moves every tessellation point.
    const double move[9] = {1, 0, 0, 0, 1, 0, 5, -1, 1};
    EXPECT_EQ(shape.transform(move), c.transformed);
    const std::vector<vectorC2d> moved = tessellation(shape);
    ASSERT_EQ(moved.size(), points.size());
    const double dx = c.transformed ? 5 : 0, dy = c.transformed ? -1 : 0;
    for (std::size_t i = 0; i < points.size(); ++i)
      expectPoint(moved[i], scaled[i].x + dx, scaled[i].y + dy, "moved");

    // Reversing swaps the ends of lines and arcs and leaves the rest alone.
    const std::string before = textOf(node);
    EXPECT_EQ(shape.reverse(), c.reversed);
    if (c.reversed) {
      const std::vector<vectorC2d> back = tessellation(shape);
      ASSERT_EQ(back.size(), moved.size());
      for (std::size_t i = 0; i < back.size(); ++i)
        expectPoint(back[i], moved[moved.size() - 1 - i].x, moved[moved.size() - 1 - i].y, "reversed");
    } else {
      EXPECT_EQ(textOf(node), before);
    }
    EXPECT_EQ(shape.setEndPoints({9, 9}, {8, 8}), c.reversed);  // the same kinds take new ends
  }
}

TEST_F(Shapes2d, ArcGeometryFromItsThreePoints) {
  mBaseArc2dC upper(parse("ARC { POINT { 1 0 } POINT { 0 1 } POINT { -1 0 } }"), 0);
  expectPoint(upper.getCenter(), 0, 0, "centre");
  EXPECT_NEAR(upper.getRadius(), 1.0, kEps);
  EXPECT_NEAR(upper.getStartAngle(), 0.0, kEps);
  EXPECT_NEAR(upper.getEndAngle(), 180.0, kEps);
  EXPECT_EQ(upper.isClockwise(), 0);
  EXPECT_NEAR(upper.getSweepAngle(), 180.0, kEps);

  mBaseArc2dC lower(parse("ARC { POINT { 0 1 } POINT { 1 0 } POINT { 0 -1 } }"), 0);
  EXPECT_EQ(lower.isClockwise(), 1);
  EXPECT_NEAR(lower.getSweepAngle(), 180.0, kEps);
  double a = 0, b = 0;
  lower.getAngleRange(a, b);  // counter-clockwise from the end point
  EXPECT_NEAR(a, 270.0, kEps);
  EXPECT_NEAR(b, 450.0, kEps);

  // Collinear points have no circle: centre (0, 0), and the radius follows from it.
  mBaseArc2dC flat(parse("ARC { POINT { 0 0 } POINT { 1 0 } POINT { 2 0 } }"), 0);
  expectPoint(flat.getCenter(), 0, 0, "collinear centre");
  EXPECT_NEAR(flat.getRadius(), 0.0, kEps);

  // Equal start and end angles give a single point.
  mBaseArc2dC closed(parse("ARC { POINT { 1 0 } POINT { 0 1 } POINT { 1 0 } }"), 0);
  pageMemC<vectorC2d> points;
  EXPECT_LE(closed.tessellate(points, 0.0), 1);
}

TEST_F(Shapes2d, ArcReadsAndWritesItsPointsByKey) {
  // Reading a bare arc's end point creates its three points, empty.
  metaTreePtrT bare = parse("ARC");
  mBaseArc2dC arc(bare, 0);
  expectPoint(arc.getEndPoint(), 0, 0, "bare end");
  EXPECT_EQ(chainNames(metaTreeGetFirstChild(bare)), "POINT POINT POINT");

  // An attribute before the points: scaling still reaches all three points and only them.
  metaTreePtrT attributed = parse("ARC { EXTATTRLIST { 5 } POINT { 1 0 } POINT { 0 1 } POINT { -1 0 } }");
  mBaseArc2dC scaled(attributed, 0);
  EXPECT_EQ(scaled.scale(3.0), 1);
  expectPoint(scaled.getStartPoint(), 3, 0, "start");
  expectPoint(scaled.getMidPoint(), 0, 3, "mid");
  expectPoint(scaled.getEndPoint(), -3, 0, "end");
  EXPECT_EQ(textOf(child(attributed, 0)), textOf(parse("EXTATTRLIST { 5 }")));

  // Reversing keeps the middle point, so the same curve runs the other way.
  EXPECT_EQ(scaled.reverse(), 1);
  expectPoint(scaled.getStartPoint(), -3, 0, "reversed start");
  expectPoint(scaled.getMidPoint(), 0, 3, "reversed mid");
  EXPECT_EQ(scaled.isClockwise(), 1);
}

TEST_F(Shapes2d, PointsAreWrittenAsExactlyTwoValues) {
  metaTreePtrT node = parse("LINE { POINT { 1 2 3 } POINT { 4 } }");
  mBaseLine2dC line(node, 0);
  expectPoint(line.getStartPoint(), 0, 0, "three values read as (0, 0)");
  const double move[9] = {1, 0, 0, 0, 1, 0, 1, 1, 1};
  EXPECT_EQ(line.transform(move), 1);
  EXPECT_EQ(textOf(node), textOf(parse("LINE { POINT { 1 1 } POINT { 1 1 } }")));
  EXPECT_EQ(line.setEndPoints({2, 3}, {4, 5}), 1);
  EXPECT_EQ(textOf(node), textOf(parse("LINE { POINT { 2 3 } POINT { 4 5 } }")));
}

TEST_F(Shapes2d, EllipseTransformsKeepTheRadiiAndTurnTheAxis) {
  metaTreePtrT node = parse("ELLIPSE { POINT { 1 1 } ANGLE { -30 } RAD1 { 2 } RAD2 { 1 } }");
  mBaseEllipse2dC ellipse(node, 0);
  const double move[9] = {1, 0, 0, 0, 1, 0, 5, 0, 1};
  EXPECT_EQ(ellipse.transform(move), 1);
  expectPoint(ellipse.getCenter(), 6, 1, "moved centre");
  EXPECT_NEAR(ellipse.getAngle(), 330.0, 1e-9);  // the same direction, brought into [0, 360)

  const double quarter[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};  // 90 degrees about the origin
  EXPECT_EQ(ellipse.transform(quarter), 1);
  expectPoint(ellipse.getCenter(), -1, 6, "turned centre");
  EXPECT_NEAR(ellipse.getAngle(), 60.0, 1e-9);
  EXPECT_NEAR(ellipse.getRadius1(), 2.0, kEps);
  EXPECT_NEAR(ellipse.getRadius2(), 1.0, kEps);
  EXPECT_NEAR(ellipse.getRadiusRatio(), 2.0, kEps);
}

TEST_F(Shapes2d, EllipticArcTransformCarriesItsEnds) {
  mBaseEllipseArc2dC arc(
      parse("ELLIPSEARC { POINT { 1 2 } ANGLE { 20 } RAD1 { 3 } RAD2 { 1 } ANGLE1 { 300 } ANGLE2 { 60 } }"), 0);
  EXPECT_NEAR(arc.getSweepAngle(), 120.0, kEps);
  vectorC2d s0, e0;
  arc.getArcEndPoints(s0, e0);
  const double turn[9] = {0, 1, 0, -1, 0, 0, 4, -2, 1};  // 90 degrees, then a move
  EXPECT_EQ(arc.transform(turn), 1);
  vectorC2d s1, e1;
  arc.getArcEndPoints(s1, e1);
  expectPoint(s1, -s0.y + 4, s0.x - 2, "start");
  expectPoint(e1, -e0.y + 4, e0.x - 2, "end");
  EXPECT_NEAR(arc.getAngle(), 110.0, 1e-9);
  EXPECT_NEAR(arc.getSweepAngle(), 120.0, 1e-9);

  // Equal parameter angles: one point.
  mBaseEllipseArc2dC dot(parse("ELLIPSEARC { RAD1 { 1 } RAD2 { 1 } ANGLE1 { 45 } ANGLE2 { 45 } }"), 0);
  pageMemC<vectorC2d> points;
  EXPECT_EQ(dot.tessellate(points, 0.0), 1);
  // Stored angles far apart end at once: no sweep loop turn by turn, no list without end.
  mBaseEllipseArc2dC backwards(parse("ELLIPSEARC { RAD1 { 1 } RAD2 { 1 } ANGLE1 { 1e300 } ANGLE2 { 0 } }"), 0);
  backwards.getSweepAngle();
  mBaseEllipseArc2dC wide(parse("ELLIPSEARC { RAD1 { 1 } RAD2 { 1 } ANGLE1 { 0 } ANGLE2 { 1e300 } }"), 0);
  EXPECT_EQ(wide.tessellate(points, 0.0), 0);
}

TEST_F(Shapes2d, StepsThatAreNotPositiveNumbersUseTheDefault) {
  mBaseCircle2dC circle(parse("CIRCLE { POINT { 0 0 } RAD { 1 } }"), 0);
  pageMemC<vectorC2d> points;
  for (double step : {0.0, -1.0, std::nan(""), HUGE_VAL}) EXPECT_EQ(circle.tessellate(points, step), 73) << step;
  // A step that divides the turn keeps its last regular point: a square, not a triangle.
  EXPECT_EQ(circle.tessellate(points, std::numbers::pi / 2), 5);
  expectPoint(points[3], 0, -1, "270 degrees");
  // A step far too small for any list gives none instead of running on.
  EXPECT_EQ(circle.tessellate(points, 1e-300), 0);
  mBaseArc2dC arc(parse("ARC { POINT { 1 0 } POINT { 0 1 } POINT { -1 0 } }"), 0);
  EXPECT_EQ(arc.tessellate(points, 1e-300), 0);
  EXPECT_EQ(points.count(), 0);
}

TEST_F(Shapes2d, ShapeListsForwardToEveryRegisteredChild) {
  mBaseShapes2dC empty(parse("LIST"), 0);
  vectorC2d min, max;
  EXPECT_FALSE(empty.getBoundingBox(min, max));
  EXPECT_EQ(min, (vectorC2d{1e10, 1e10}));
  EXPECT_EQ(max, (vectorC2d{-1e10, -1e10}));

  metaTreePtrT node = parse(
      "LIST { BLOB { POINT { 100 100 } } CIRCLE { POINT { 1 1 } RAD { 2 } } LINE { POINT { 0 0 } POINT { 5 -4 } } }");
  mBaseShapes2dC list(node, 0);
  EXPECT_TRUE(list.getBoundingBox(min, max));
  expectPoint(min, -1, -4, "list min");
  expectPoint(max, 5, 3, "list max");

  const std::string before = textOf(node);
  list.scaleShapes(0.0);
  EXPECT_EQ(textOf(node), before);

  list.scaleShapes(2.0);
  const double move[9] = {1, 0, 0, 0, 1, 0, 1, 0, 1};
  list.transformShapes(move);
  EXPECT_TRUE(list.getBoundingBox(min, max));
  expectPoint(min, -1, -8, "moved min");
  expectPoint(max, 11, 6, "moved max");
  expectPoint(mBaseCircle2dC(child(node, 1), 0).getCenter(), 3, 2, "circle centre");
  EXPECT_NEAR(mBaseCircle2dC(child(node, 1), 0).getRadius(), 4.0, kEps);
  EXPECT_EQ(textOf(child(node, 0)), textOf(parse("BLOB { POINT { 100 100 } }")));
}

TEST_F(Shapes2d, DetachedShapesAreFreeNodesOfTheirKind) {
  {
    mBaseLine2dC line = mBaseLine2dC::createDetached(1);  // released with the view
    ASSERT_TRUE(line.isValid());
    EXPECT_EQ(nameOf(line.getNode()), "LINE");
    EXPECT_EQ(metaTreeGetParent(line.getNode()), nullptr);
  }
  mBaseIntCrv2dC curve = mBaseIntCrv2dC::createDetached(0);
  keep(curve.getNode());
  EXPECT_EQ(nameOf(curve.getNode()), "ICRV2D");
  const mBaseArc2dC arc = mBaseArc2dC::createDetached(0);
  EXPECT_EQ(nameOf(keep(arc.getNode())), "ARC");
}

// ---- point lists and readers ----------------------------------------------------------------------

TEST_F(Shapes2d, ReadersNeedTheExactNumberOfValues) {
  struct Case {
    const char* text;
    int32_t ok2d, ok3d, okMatrix;
  };
  const Case cases[] = {
      {"POINT { 1 2 }", 1, 0, 0},
      {"POINT { 1 }", 0, 0, 0},
      {"POINT { 1 2 3 }", 0, 1, 0},
      {"POINT", 0, 0, 0},
      {"MAT { 1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 }", 0, 0, 0},  // 15 values
      {"MAT { 2 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1 }", 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    metaTreePtrT node = parse(c.text);
    int32_t ok = -1;
    const vectorC2d p = readPoint2d(node, ok);
    EXPECT_EQ(ok, c.ok2d);
    if (!ok) {
      EXPECT_EQ(p, (vectorC2d{0, 0}));
    }
    const vectorC3d<double> q = readPoint3d(node, ok);
    EXPECT_EQ(ok, c.ok3d);
    if (!ok) {
      EXPECT_EQ(q, (vectorC3d<double>{0, 0, 0}));
    }
    const matrixC4x4<double> m = readMatrix4x4(node, ok);
    EXPECT_EQ(ok, c.okMatrix);
    if (ok) {
      EXPECT_EQ(m[0], 2.0);
      EXPECT_EQ(m[14], 7.0);
    } else {
      EXPECT_EQ(m, matrixC4x4<double>());
    }
  }
  int32_t ok = -1;
  readPoint2d(nullptr, ok);
  EXPECT_EQ(ok, 0);
}

TEST_F(Shapes2d, PointListsSkipOtherChildren) {
  metaTreePtrT node = parse("ICRV2D { POINT { 1 2 } SHAPEATTR { 3 4 } POINT { 5 } }");
  pageMemC<vectorC2d> points;
  EXPECT_EQ(collectPoints2d(node, points), 2);
  expectPoint(points[0], 1, 2, "first");
  expectPoint(points[1], 0, 0, "malformed");

  scalePoints2d(node, 2.0);
  const double move[9] = {1, 0, 0, 0, 1, 0, 1, 1, 1};
  transformPoints2d(node, move);  // the one-value point becomes two values
  EXPECT_EQ(textOf(node), textOf(parse("ICRV2D { POINT { 3 5 } SHAPEATTR { 3 4 } POINT { 1 1 } }")));

  EXPECT_TRUE(isPointNode(child(node, 0)));
  EXPECT_FALSE(isPointNode(child(node, 1)));
  EXPECT_FALSE(isPointNode(nullptr));
  EXPECT_FALSE(isPoint3dNode(child(node, 0)));
}

TEST_F(Shapes2d, ClosednessWithinTheTolerance) {
  struct Case {
    const char* text;
    bool closed;
  };
  const Case cases[] = {
      {"ICRV2D { POINT { 0 0 } POINT { 1 0 } POINT { 0 5e-9 } }", true},
      {"ICRV2D { POINT { 0 0 } POINT { 1 0 } POINT { 0 2e-8 } }", false},
      {"ICRV2D { POINT { 0 0 } }", false},
      {"ICRV2D { POINT { 0 0 } SHAPEATTR { 0 } POINT { 0 0 } }", true},
  };
  for (const Case& c : cases) EXPECT_EQ(mBaseIntCrv2dC(parse(c.text), 0).isClosed(), c.closed) << c.text;
  EXPECT_TRUE(isClosedPoints3d(metaObjectC(parse("L { POINT3D { 1 2 3 } POINT3D { 4 4 4 } POINT3D { 1 2 3 } }"), 0)));
  EXPECT_FALSE(isClosedPoints3d(metaObjectC(parse("L { POINT3D { 1 2 3 } POINT3D { 1 2 3.1 } }"), 0)));
}

TEST_F(Shapes2d, PointsAreAppendedBehindExistingChildren) {
  metaTreePtrT node = parse("LIST { NAME { \"a\" } }");
  metaObjectC list(node, 0);
  setPoints3d(list, nullptr, 0);
  pageMemC<vectorC3d<double>> none;
  setPoints3d(list, none);
  EXPECT_EQ(chainNames(metaTreeGetFirstChild(node)), "NAME");

  pageMemC<vectorC3d<double>> points;
  for (int i = 0; i < 10; ++i) points.add({double(i), 0, 1});  // more than one page
  setPoints3d(list, points);
  EXPECT_EQ(metaTreeChainLength(metaTreeGetFirstChild(node)), 11);
  pageMemC<vectorC3d<double>> back;
  EXPECT_EQ(collectPoints3d(node, back), 10);
  EXPECT_EQ(back[9], (vectorC3d<double>{9, 0, 1}));

  appendPoint2d(node, {7, 8});
  int32_t ok = 0;
  expectPoint(readPoint2d(child(node, 11), ok), 7, 8, "appended");
  EXPECT_EQ(ok, 1);
  setPoints3d(metaObjectC(), points);  // no node: nothing
}

}  // namespace
