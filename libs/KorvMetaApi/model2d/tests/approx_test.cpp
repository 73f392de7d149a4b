// Approximation of point sequences and shapes by lines, arcs and circles.
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "KorvMetaApi/model2d/m2dapprox.h"
#include "KorvMetaApi/model2d/mbaseshape2d.h"
#include "../../metaread/tests/metatest.h"

using namespace metatest;

namespace {

class Approx2d : public MetaTest {};

constexpr double kPiOver4 = 3.141592653589793 / 4;

std::string number(double v) {
  if (std::fabs(v) < 1e-9) v = 0.0;
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

std::string point(const vectorC2d& p) { return number(p.x) + "," + number(p.y); }

// The pieces under the target, one word each: LINE(s;e), ARC(s;m;e), CIRCLE(c;r); other children
// by their key.
std::string pieces(metaTreePtrT target) {
  std::string out;
  for (metaTreePtrT node = metaTreeGetFirstChild(target); node; node = metaTreeGetNextSibling(node)) {
    const std::string key = nameOf(node);
    std::string word = key;
    if (key == "LINE") {
      mBaseLine2dC line(node, 0);
      word += "(" + point(line.getStartPoint()) + ";" + point(line.getEndPoint()) + ")";
    } else if (key == "ARC") {
      mBaseArc2dC arc(node, 0);
      word += "(" + point(arc.getStartPoint()) + ";" + point(arc.getMidPoint()) + ";" + point(arc.getEndPoint()) + ")";
    } else if (key == "CIRCLE") {
      mBaseCircle2dC circle(node, 0);
      word += "(" + point(circle.getCenter()) + ";" + number(circle.getRadius()) + ")";
    }
    out += (out.empty() ? "" : " ") + word;
  }
  return out;
}

TEST_F(Approx2d, PointSequencesBecomeLinesArcsAndCircles) {
  struct Case {
    const char* curve;
    int32_t created;
    const char* expected;
  };
  const Case cases[] = {
      // Closing on itself: one circle.
      {"ICRV2D { POINT { 1 0 } POINT { 0 1 } POINT { -1 0 } POINT { 0 -1 } POINT { 1 0 } }", 1, "CIRCLE(0,0;1)"},
      // Open on a circle: one arc, the further points dropped up to the last one on it.
      {"ICRV2D { POINT { 1 0 } POINT { 0 1 } POINT { -1 0 } POINT { 0 -1 } }", 1, "ARC(1,0;0,1;0,-1)"},
      // Three points are lines, whatever their shape.
      {"ICRV2D { POINT { 0 0 } POINT { 1 5 } POINT { 2 0 } }", 2, "LINE(0,0;1,5) LINE(1,5;2,0)"},
      // Collinear: merged while four points remain, the last three stay lines.
      {"ICRV2D { POINT { 0 0 } POINT { 1 0 } POINT { 2 0 } POINT { 3 0 } POINT { 4 0 } }", 3,
       "LINE(0,0;2,0) LINE(2,0;3,0) LINE(3,0;4,0)"},
      // A line, then an arc: a corner stops the merge.
      {"ICRV2D { POINT { 3 -2 } POINT { 3 -1 } POINT { 1 0 } POINT { 0 1 } POINT { -1 0 } POINT { 0 -1 } }", 3,
       "LINE(3,-2;3,-1) LINE(3,-1;1,0) ARC(1,0;0,1;0,-1)"},
      // A curve passing through its start point keeps the part after it.
      {"ICRV2D { POINT { 1 0 } POINT { 0 1 } POINT { -1 0 } POINT { 0 -1 } POINT { 1 0 } POINT { 2 0 } POINT { 3 1 } }",
       3, "CIRCLE(0,0;1) LINE(1,0;2,0) LINE(2,0;3,1)"},
      {"ICRV2D { POINT { 5 5 } }", 0, ""},
      {"ICRV2D { SHAPEATTR { 1 } }", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.curve);
    mBaseIntCrv2dC curve(parse(c.curve), 0);
    metaTreePtrT target = parse("TARGET");
    metaObjectC targetView(target, 0);
    EXPECT_EQ(curve.approximatePoints(1e-5, targetView), c.created);
    EXPECT_EQ(pieces(target), c.expected);
  }
  metaObjectC target(parse("TARGET"), 0);
  EXPECT_EQ(mBaseIntCrv2dC().approximatePoints(1e-5, target), 0);
}

TEST_F(Approx2d, ClassificationCodesFollowThePoints) {
  pageMemC<vectorC2d> points;
  for (const vectorC2d& p : {vectorC2d{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 0}, {2, 0}}) points.add(p);
  pageMemC<int32_t> codes;
  classifySegments(points, 1e-5, codes);
  ASSERT_EQ(codes.count(), points.count());
  const int32_t expected[] = {kSegmentCircle, kSegmentCircle, kSegmentGap, kSegmentLine, kSegmentLine};
  ASSERT_EQ(codes.count(), 5);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(codes[i], expected[i]) << i;
  // The circle's third point (-1, 0) is gone; the closing point and the tail stay.
  EXPECT_EQ(points[2], (vectorC2d{0, -1}));
  EXPECT_EQ(points[3], (vectorC2d{1, 0}));
  EXPECT_EQ(points[4], (vectorC2d{2, 0}));

  // Arc test: the fourth point within the tolerance of the radius, and collinear triples refused.
  EXPECT_TRUE(fourPointsOnCircle({1, 0}, {0, 1}, {-1, 0}, {0, -1.000005}, 1e-5));
  EXPECT_FALSE(fourPointsOnCircle({1, 0}, {0, 1}, {-1, 0}, {0, -1.0001}, 1e-5));
  EXPECT_FALSE(fourPointsOnCircle({0, 0}, {1, 0}, {2, 0}, {3, 0}, 1e-5));
  EXPECT_FALSE(fourPointsOnCircle({0, 0}, {0, 0}, {2, 1}, {3, 0}, 1e-5));  // repeated point
}

// The classification written plainly, removing points from one array; the library keeps the
// sequence in two parts so that removals cost O(1), and must give the same points and codes.
void classifyPlainly(std::vector<vectorC2d>& p, double tol, std::vector<int32_t>& k) {
  const auto same = [](const vectorC2d& a, const vectorC2d& b) {
    return std::fabs(a.x - b.x) <= 1e-8 && std::fabs(a.y - b.y) <= 1e-8;
  };
  const auto unitOf = [](double x, double y) {
    const double l = std::hypot(x, y);
    return vectorC2d{x / l, y / l};
  };
  const auto size = [&p] { return static_cast<int64_t>(p.size()); };
  k.clear();
  int64_t i = 0;
  for (;;) {
    if (size() < i + 4) {
      for (int64_t j = i; j < size(); ++j) k.push_back(0);
      return;
    }
    if (fourPointsOnCircle(p[i], p[i + 1], p[i + 2], p[i + 3], tol)) {
      p.erase(p.begin() + i + 2);
      bool closed = false;
      while (i + 3 < size()) {
        if (same(p[i + 3], p[i])) {
          closed = true;
          break;
        }
        if (!fourPointsOnCircle(p[i], p[i + 1], p[i + 2], p[i + 3], tol)) break;
        p.erase(p.begin() + i + 2);
      }
      if (closed) {
        k.push_back(2);
        k.push_back(2);
        if (i + 4 == size()) {
          p.pop_back();
          return;
        }
        k.push_back(3);
        i += 3;
        continue;
      }
      k.push_back(1);
      k.push_back(1);
      i += 2;
      continue;
    }
    if (!k.empty() && k.back() == 0) {
      const vectorC2d d1 = unitOf(p[i + 1].x - p[i].x, p[i + 1].y - p[i].y);
      const vectorC2d d0 = unitOf(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
      if (d1.x * d0.x + d1.y * d0.y > 1.0 - tol / 100.0) {
        p.erase(p.begin() + i);
        continue;
      }
    }
    k.push_back(0);
    ++i;
  }
}

TEST_F(Approx2d, ClassificationMatchesThePlainForm) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> kind(0, 3);
  std::uniform_real_distribution<double> noise(-1e-6, 1e-6);
  int seen[4] = {0, 0, 0, 0};  // every kind of code must occur for the comparison to mean much
  for (int run = 0; run < 200; ++run) {
    // Runs of lines, arcs, closed circles and noise, joined end to end.
    std::vector<vectorC2d> p{{0, 0}};
    for (int piece = 0; piece < 6; ++piece) {
      const vectorC2d o = p.back();
      const int count = 2 + run % 7;
      switch (kind(random)) {
        case 0:
          for (int n = 1; n <= count; ++n) p.push_back({o.x + n, o.y + 0.5 * n});
          break;
        case 1:
          for (int n = 1; n <= count; ++n)
            p.push_back({o.x - 1 + std::cos(0.3 * n), o.y + std::sin(0.3 * n)});
          break;
        case 2:
          for (int n = 1; n <= 8; ++n) p.push_back({o.x - 1 + std::cos(kPiOver4 * n), o.y + std::sin(kPiOver4 * n)});
          p.back() = o;
          break;
        default:
          for (int n = 1; n <= count; ++n) p.push_back({o.x + n + noise(random), o.y + noise(random) * 1e5});
          break;
      }
    }
    SCOPED_TRACE(run);
    pageMemC<vectorC2d> points;
    for (const vectorC2d& q : p) points.add(q);
    pageMemC<int32_t> codes;
    classifySegments(points, 1e-5, codes);
    std::vector<int32_t> k;
    classifyPlainly(p, 1e-5, k);
    ASSERT_EQ(points.count(), static_cast<int32_t>(p.size()));
    for (int32_t n = 0; n < points.count(); ++n) ASSERT_EQ(points[n], p[static_cast<std::size_t>(n)]) << n;
    ASSERT_EQ(codes.count(), static_cast<int32_t>(k.size()));
    for (int32_t n = 0; n < codes.count(); ++n) ASSERT_EQ(codes[n], k[static_cast<std::size_t>(n)]) << n;
    for (int32_t n = 0; n < codes.count(); ++n) ++seen[codes[n]];
  }
  for (int code = 0; code < 4; ++code) EXPECT_GT(seen[code], 0) << code;
}

TEST_F(Approx2d, ShapesApproximateThroughTheirTessellation) {
  struct Case {
    const char* shape;
    int32_t created;
    const char* expected;
  };
  const Case cases[] = {
      {"LINE { POINT { 0 0 } POINT { 3 4 } }", 1, "LINE(0,0;3,4)"},
      {"CIRCLE { POINT { 1 1 } RAD { 2 } }", 1, "CIRCLE(1,1;2)"},
      // The arc keeps its ends; its middle point is the first tessellation point after the start.
      {"ARC { POINT { 1 0 } POINT { 0 1 } POINT { -1 0 } }", 1, "ARC(1,0;0.99995,0.00997314;-1,0)"},
      {"SPOINT { POINT { 1 1 } }", 0, ""},
      {"BLOB { POINT { 1 1 } POINT { 2 2 } }", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    mBaseShape2dC shape(parse(c.shape), 0);
    metaTreePtrT target = parse("TARGET { OLD }");
    metaObjectC targetView(target, 0);
    EXPECT_EQ(shape.approximate(0.01, 1e-5, targetView), c.created);
    EXPECT_EQ(pieces(target), std::string("OLD") + (c.created ? " " : "") + c.expected);
  }
}

TEST_F(Approx2d, ListsConvertTheChosenKindsAndCopyTheRest) {
  const char* source =
      "LIST { LINE { POINT { 0 0 } POINT { 1 0 } } CIRCLE { POINT { 0 0 } RAD { 1 } } SPOINT { POINT { 2 2 } } "
      "BLOB { POINT { 1 } } ICRV2D { POINT { 0 0 } POINT { 1 5 } POINT { 2 0 } } }";
  pageMemC<mzComStringC> keys;
  for (const char* key : {"CIRCLE", "SPOINT", "BLOB", "ICRV2D"}) keys.add(mzComStringC(key));

  struct Case {
    int32_t mode;
    int32_t created;
    const char* expected;
  };
  const Case cases[] = {
      {0, 3, "LINE(0,0;1,0) CIRCLE(0,0;1) LINE(0,0;1,5) LINE(1,5;2,0)"},
      {1, 1, "LINE(0,0;1,0) CIRCLE(0,0;1) SPOINT BLOB ICRV2D"},
      {2, 0, "LINE(0,0;1,0) CIRCLE(0,0;1) SPOINT BLOB ICRV2D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    metaTreePtrT list = parse(source);
    const std::string before = textOf(list);
    metaTreePtrT target = parse("TARGET");
    metaObjectC targetView(target, 0);
    EXPECT_EQ(mBaseShapes2dC(list, 0).approximateShapes(c.mode, keys, 0.01, 1e-5, targetView), c.created);
    EXPECT_EQ(pieces(target), c.expected);
    EXPECT_EQ(textOf(list), before);  // kept items are copies: the source stays whole
  }

  // Every key kept: the target is a copy of the list and nothing is counted.
  pageMemC<mzComStringC> all;
  for (const char* key : {"LINE", "CIRCLE", "SPOINT", "BLOB", "ICRV2D"}) all.add(mzComStringC(key));
  metaTreePtrT list = parse(source);
  metaTreePtrT target = parse("LIST");
  metaObjectC targetView(target, 0);
  EXPECT_EQ(mBaseShapes2dC(list, 0).approximateShapes(1, all, 0.01, 1e-5, targetView), 0);
  EXPECT_EQ(textOf(target), textOf(list));
  EXPECT_NE(metaTreeGetFirstChild(target), metaTreeGetFirstChild(list));
}

TEST_F(Approx2d, KeptItemsFollowThePiecesInSourceOrder) {
  // Pieces of a conversion go behind what the target holds; a kept item goes behind the last
  // piece before it.
  metaTreePtrT list = parse(
      "LIST { ICRV2D { POINT { 0 0 } POINT { 1 5 } POINT { 2 0 } } LINE { POINT { 7 7 } POINT { 8 8 } } "
      "ARC { POINT { 1 0 } POINT { 0 1 } POINT { -1 0 } } }");
  pageMemC<mzComStringC> keys;
  keys.add(mzComStringC("ICRV2D"));
  metaTreePtrT target = parse("TARGET { OLD }");
  metaObjectC targetView(target, 0);
  EXPECT_EQ(mBaseShapes2dC(list, 0).approximateShapes(0, keys, 0.01, 1e-5, targetView), 2);
  EXPECT_EQ(pieces(target), "OLD LINE(0,0;1,5) LINE(1,5;2,0) LINE(7,7;8,8) ARC(1,0;0,1;-1,0)");
}

}  // namespace
