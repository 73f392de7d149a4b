// Pattern arrangement detection over a table of point sets.
#include <cmath>
#include <string>
#include <vector>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/model3d/m3dpatterndetect.h"

using namespace metatest;

namespace {

// Feeds small tables of 2D points to the circle and the linear pattern detector and checks the
// arrangement each one fits. Each test turns a table into a FEATPATTERN tree with pattern(), wraps
// the tree in m3dFeatGenC and builds a detector on it. The base point is stored apart from the
// listed points, and in the expected indices it is position 0. The fitted fields and position
// indices are read only after detect() has run.
class PatternDetect : public MetaTest {
 protected:
  metaTreePtrT pattern(std::vector<vectorC2d> pts, vectorC2d base, bool centre = false) {
    // std::to_string writes six decimals, so onCircle(120), whose y is 13.6602540..., is stored as
    // 13.660254. The circle checks therefore compare with a tolerance instead of exactly.
    std::string t = "FEATPATTERN { FPBASEFEAT { POINT3D { " + std::to_string(base.x) + " " + std::to_string(base.y) +
                    " 0 } } FPSKETCH { " + (centre ? "FPSKETCHROTCP { 0 0 } " : "") + "FPSKETCHPOINTS { ";
    for (auto& p : pts) t += "POINT { " + std::to_string(p.x) + " " + std::to_string(p.y) + " } ";
    return parse((t + "} } }").c_str());
  }
};

// Points lie on a circle of radius 10 about (5, 5), with angles running counterclockwise from the
// x axis; onCircle(0), the base, is (15, 5).
vectorC2d onCircle(double deg) {
  const double r = deg * 3.141592653589793 / 180.0;
  return {5 + 10 * std::cos(r), 5 + 10 * std::sin(r)};
}

std::vector<int> list(const pageMemC<int>& l) {
  std::vector<int> v;
  for (int32_t i = 0; i < l.count(); ++i) v.push_back(l[i]);
  return v;
}

TEST_F(PatternDetect, Circles) {
  // With angles 90 and 270 the base at 0 still gives a step of 90, so the full circle has 360 / 90
  // = 4 positions. 270 is index 3, and the gap at index 2 makes the row not contiguous.
  const struct {
    std::vector<double> angles;
    int ok;
    double step;
    std::vector<int> indices;
    int count;
    bool contiguous;
  } cases[] = {
      {{90, 180, 270}, 1, 90, {0, 1, 2, 3}, 4, true},
      {{90, 270}, 1, 90, {0, 1, 3}, 4, false},
      {{120, 240}, 1, 120, {0, 1, 2}, 3, true},
  };
  for (const auto& c : cases) {
    std::vector<vectorC2d> pts;
    for (double a : c.angles) pts.push_back(onCircle(a));
    featPatternGeomCircleC d(m3dFeatGenC(pattern(pts, onCircle(0)), 0), 1, 0.5);
    ASSERT_EQ(d.detect(), c.ok);
    EXPECT_NEAR(d.centre.x, 5, 1e-6);
    EXPECT_NEAR(d.radius, 10, 1e-6);
    EXPECT_NEAR(d.angularStep, c.step, 1e-6);
    EXPECT_EQ(d.counterClockwise, 1);
    pageMemC<int> idx;
    EXPECT_TRUE(d.getPositionIndices(idx));
    EXPECT_EQ(list(idx), c.indices);
    EXPECT_EQ(d.getPositionCount(), c.count);
    EXPECT_EQ(d.isContiguous(), c.contiguous);
  }
}

TEST_F(PatternDetect, CircleFailures) {
  // Collinear points, too few points, and a tolerance of zero or less.
  featPatternGeomCircleC line(m3dFeatGenC(pattern({{10, 0}, {20, 0}}, {0, 0}), 0), 1, 0.5);
  EXPECT_EQ(line.detect(), 0);
  featPatternGeomCircleC few(m3dFeatGenC(pattern({}, {0, 0}), 0), 1, 0.5);
  EXPECT_EQ(few.detect(), 0);
  // These three points do lie on one circle, so the tolerance alone makes detect() fail, and the
  // index query has to fail with it.
  for (double tol : {0.0, -1.0}) {
    featPatternGeomCircleC d(m3dFeatGenC(pattern({onCircle(90), onCircle(180)}, onCircle(0)), 0), 1, tol);
    EXPECT_EQ(d.detect(), 0);
    pageMemC<int> idx;
    EXPECT_FALSE(d.getPositionIndices(idx));
  }
}

TEST_F(PatternDetect, Linear) {
  featPatternGeomLinearC row(m3dFeatGenC(pattern({{10, 0}, {20, 0}, {30, 0}, {0, 0}}, {0, 0}), 0), 1);
  EXPECT_EQ(row.points.count(), 4);  // the base is not collected twice
  ASSERT_EQ(row.detect(), 1);
  EXPECT_NEAR(row.direction1.x, 1, 1e-12);
  EXPECT_NEAR(row.direction2.y, 1, 1e-12);
  EXPECT_NEAR(row.step1, 10, 1e-9);
  // A single row has no second step, yet direction2 is still set perpendicular to direction1.
  EXPECT_EQ(row.step2, 0);
  EXPECT_EQ(row.count1, 4);
  EXPECT_EQ(row.count2, 1);
  pageMemC<int> idx;
  EXPECT_TRUE(row.getPositionIndices(idx));
  EXPECT_EQ(list(idx), (std::vector<int>{0, 1, 2, 3}));

  featPatternGeomLinearC grid(m3dFeatGenC(pattern({{10, 0}, {0, 5}, {10, 5}}, {0, 0}), 0), 1);
  ASSERT_EQ(grid.detect(), 1);
  EXPECT_NEAR(grid.step1, 10, 1e-9);
  EXPECT_NEAR(grid.step2, 5, 1e-9);
  EXPECT_EQ(grid.count1, 2);
  EXPECT_EQ(grid.count2, 2);
  EXPECT_TRUE(grid.getPositionIndices(idx));
  // The base and three points fill the 2 by 2 grid, so each index from 0 to 3 occurs.
  EXPECT_EQ(list(idx), (std::vector<int>{0, 1, 2, 3}));

  // One point lies on the far side of the base, so the base is not the start of the row.
  featPatternGeomLinearC behind(m3dFeatGenC(pattern({{-10, 0}, {10, 0}}, {0, 0}), 0), 1);
  EXPECT_EQ(behind.detect(), 0);
  featPatternGeomLinearC centred(m3dFeatGenC(pattern({{10, 0}}, {0, 0}, true), 0), 1);
  EXPECT_EQ(centred.detect(), 0);
  featPatternGeomLinearC alone(m3dFeatGenC(pattern({}, {0, 0}), 0), 1);
  EXPECT_EQ(alone.detect(), 0);
}

}  // namespace
