/*
 * Sketch positions of a feature pattern are tested for lying on a circle or on a grid with two
 * directions, and are then numbered along it. The constructors collect points, detect derives the
 * centre or directions and the steps from them, and getPositionIndices turns points into
 * whole-number places. The numbering relies on the values left by detect, so detect has to succeed
 * first and points must not change in between. Steps come from commonStep, which tolerates
 * rounding and missing places.
 */
#include "KorvMetaApi/model3d/m3dpatterndetect.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "KorvMetaApi/model3d/m3dpattern.h"

namespace {

constexpr double kDegPerRad = 180.0 / 3.141592653589793;

double cross(const vectorC2d& a, const vectorC2d& b) { return a.x * b.y - a.y * b.x; }
vectorC2d sub(const vectorC2d& a, const vectorC2d& b) { return {a.x - b.x, a.y - b.y}; }

// The crossing of the lines p + s u and q + t v; false when they are parallel.
bool intersect(const vectorC2d& p, const vectorC2d& u, const vectorC2d& q, const vectorC2d& v, vectorC2d& out) {
  const double d = cross(u, v);
  if (std::fabs(d) < 1e-16) return false;
  const double s = cross(sub(q, p), v) / d;
  out = {p.x + s * u.x, p.y + s * u.y};
  return true;
}

// The crossing of the perpendicular bisectors of a b and a c.
bool bisectorCrossing(const vectorC2d& a, const vectorC2d& b, const vectorC2d& c, vectorC2d& out) {
  const vectorC2d m1{(a.x + b.x) / 2, (a.y + b.y) / 2}, m2{(a.x + c.x) / 2, (a.y + c.y) / 2};
  const vectorC2d d1 = sub(a, b), d2 = sub(a, c);
  return intersect(m1, {-d1.y, d1.x}, m2, {-d2.y, d2.x}, out);
}

// At most one turn is added or taken off, which is enough for atan2 results. Exactly 360 stays
// 360, so callers that need less take it off themselves.
double angle360(double a) {
  if (a > 360.0) a -= 360.0;
  if (a < 0.0) a += 360.0;
  return a;
}

// Near a multiple of q one remainder is close to 0 and the other close to q, and that jump is read
// as no remainder: p = 90 and q = 30 give 0.000003 and 29.999998, hence 0. Elsewhere the two
// offsets cancel in the mean: p = 1.5 and q = 1 give 0.5.
double tolerantRemainder(double p, double q) {
  const double c1 = std::fmod(p, q - 1e-6), c2 = std::fmod(p, q + 1e-6);
  if (std::fabs(c2 - c1) > q / 2) return 0.0;
  const double m = (c1 + c2) / 2;
  if (m < 0 || std::fabs(m - q) < 1e-6) return 0.0;
  return m;
}

// The common step of the positive values (0 when there is none).
double commonStep(const std::vector<double>& v) {
  size_t a = 0;
  while (a < v.size() && !(v[a] > 1e-8)) ++a;
  if (a == v.size()) return 0.0;
  // g is the step as a fraction of v[a]. The values 60 and 90 give the ratio 1.5 and the remainder
  // 0.5, then 0, so g ends at 0.5 and the step is 30.
  double g = 1.0;
  for (size_t j = 0; j < v.size(); ++j) {
    if (j == a || !(v[j] > 1e-8)) continue;
    double c = tolerantRemainder(v[j] / v[a], g);
    // Every round shrinks the divisor; the bound only stops values that do not converge.
    for (int round = 0; c >= 1e-8 && round < 200; ++round) {
      const double next = tolerantRemainder(g, c);
      g = c;
      c = next;
    }
  }
  return g * v[a];
}

void sortList(pageMemC<int>& list) {
  std::vector<int> v;
  for (int32_t i = 0; i < list.count(); ++i) v.push_back(list[i]);
  std::sort(v.begin(), v.end());
  for (int32_t i = 0; i < list.count(); ++i) list[i] = v[static_cast<size_t>(i)];
}

// The list must be sorted, since each entry is compared with its own place: 0, 1, 3 fails at the
// third entry. An empty list passes.
template <class L>
bool contiguous(const pageMemC<int>& list) {
  for (int32_t i = 0; i < list.count(); ++i)
    if (list[i] != i) return false;
  return true;
}

}  // namespace

double remainderOrZero(double p, double q) {
  const double r = std::fmod(p, q);
  return std::fabs(r - q) <= 1e-10 ? 0.0 : r;
}

// Euclid's algorithm: 90 and 60 leave 30, then 60 and 30 leave 0, so the result is 30.
double tolerantGcd(double a, double b) {
  if (a == 0) return b;
  if (b == 0) return a;
  for (int round = 0; round < 200; ++round) {
    const double r = tolerantRemainder(a, b);
    if (r == 0 || r < 1e-8) return b;
    a = b;
    b = r;
  }
  return b;
}

// The distance is measured along u, not at right angles to v. For p = (0, 0), u = (1, 0) and q =
// (3, 5), v = (0, 1) gives 3, while v = (1, 1) crosses at (-2, 0) and gives 2.
double distanceToLine(const vectorC2d& p, const vectorC2d& v, const vectorC2d& u, const vectorC2d& q) {
  vectorC2d x;
  if (!intersect(p, u, q, v, x)) x = {0.0, 0.0};
  return std::hypot(p.x - x.x, p.y - x.y);
}

// ---- collecting -----------------------------------------------------------------------------------

featPatternGeomDetectionBaseC::featPatternGeomDetectionBaseC(const m3dFeatGenC& pattern, int withBase)
    : includeBase(withBase) {
  m3dFeatPatternC p(pattern.getNode(), 0);
  if (!p.isValid()) return;
  m3dFeatPatternSketchC sketch = p.getPatternSketch();
  hasRotationCentre = sketch.hasRotationCenter() ? 1 : 0;
  vectorC2d reference;
  if (includeBase) {
    vectorC3d<double> b;
    int32_t ok = 0;
    p.getBaseFeature().getPoint().getPoint(b, ok);
    const vectorC3d<double> local = m3dMapPoint(m3dInvertRigid(sketch.getMatrix()), b);
    reference = {local.x, local.y};
    points.add(reference);
  }
  const m3dFeatPatternSketchPointsC list = sketch.getSketchPoints();
  for (metaTreePtrT n = metaTreeGetFirstChild(list.getNode()); n; n = metaTreeGetNextSibling(n)) {
    vectorC2d v;
    int32_t ok = 0;
    metaObjPoint2dC(n, 0).getPoint(v.x, v.y, ok);
    // With includeBase, a sketch position on the base point is left out, because points[0] already
    // stands for it and a second one would repeat index 0.
    if (std::fabs(v.x - reference.x) <= 1e-6 && std::fabs(v.y - reference.y) <= 1e-6) continue;
    points.add(v);
  }
}

// ---- circle -----------------------------------------------------------------------------------

featPatternGeomCircleC::featPatternGeomCircleC(const m3dFeatGenC& pattern, int withBase, double tol)
    : featPatternGeomDetectionBaseC(pattern, withBase), tolerance(tol) {
  reset();
}

void featPatternGeomCircleC::reset() {
  counterClockwise = 1;
  radius = -1;
  valid = 0;
  angularStep = 0;
}

int featPatternGeomCircleC::detect() {
  // A step must be told apart from zero: without a positive tolerance there is no step.
  if (!(tolerance > 0.0)) return valid = 0;
  const int32_t count = points.count();
  if (count < 3) return valid = 0;
  const vectorC2d c = points[count - 1], d = points[count - 2], b = points[count - 3];
  vectorC2d centreFound;
  if (!bisectorCrossing(d, c, b, centreFound)) return valid = 0;
  // The last three points fix the centre. Each earlier point, paired with the last two, must lead
  // to the same centre within 1e-6, or the points do not share one circle.
  for (int32_t i = count - 4; i >= 0; --i) {
    vectorC2d x;
    if (!bisectorCrossing(d, c, points[i], x)) return valid = 0;
    if (std::hypot(x.x - centreFound.x, x.y - centreFound.y) > 1e-6) return valid = 0;
  }
  centre = centreFound;
  radius = std::hypot(c.x - centre.x, c.y - centre.y);

  const double a0 = angle360(std::atan2(points[0].y - centre.y, points[0].x - centre.x) * kDegPerRad);
  std::vector<double> h;
  for (int32_t i = count - 1; i >= 1; --i) {
    double v = std::atan2(points[i].y - centre.y, points[i].x - centre.x) * kDegPerRad;
    v = angle360(v) - a0;
    if (v < 0) v += 360.0;
    h.push_back(v);
  }
  // e is the step of the counter-clockwise angles from points[0], g that of the clockwise ones.
  // Points at 0, 50 and 100 degrees give e = 50, but clockwise they stand at 310 and 260 and give
  // g = 10. The larger step wins, and a tie goes to counter-clockwise.
  const double e = commonStep(h);
  for (double& v : h) v = 360.0 - v;
  const double g = commonStep(h);
  double s = 0.0;
  if (!(tolerance > e && tolerance > g)) {
    if (e - g > -1e-6) {
      counterClockwise = 1;
      s = e;
    } else {
      counterClockwise = 0;
      s = g;
    }
  }
  if (s < tolerance) return valid = 0;
  valid = 1;
  angularStep = s;
  return 1;
}

bool featPatternGeomCircleC::getPositionIndices(pageMemC<int>& list) {
  list.clear();
  if (!valid || !includeBase || !(angularStep > 0.0)) return false;
  list.add(0);
  const vectorC2d p0 = sub(points[0], centre);
  for (int32_t i = points.count() - 1; i >= 1; --i) {
    const vectorC2d p = sub(points[i], centre);
    double f = angle360(std::atan2(cross(p0, p), p0.x * p.x + p0.y * p.y) * kDegPerRad);
    if (f >= 360.0) f -= 360.0;
    if (!counterClockwise) f = 360.0 - f;
    // The angle must lie within tolerance of a multiple of the step, from above or below; one
    // point that does not ends the numbering with false.
    double r = std::fmod(f, angularStep);
    if (std::fabs(r - angularStep) < 1e-10) r = 0;
    if (!(std::fabs(r - angularStep) < tolerance) && !(std::fabs(r) < tolerance)) return false;
    list.add(static_cast<int>(std::ceil(f / angularStep - 0.5)));
  }
  sortList(list);
  return true;
}

int featPatternGeomCircleC::getPositionCount() {
  pageMemC<int> list;
  getPositionIndices(list);
  // Places are counted, not points: the indices 0, 1 and 3 give 4.
  return list.count() == 0 ? 0 : list[list.count() - 1] + 1;
}

bool featPatternGeomCircleC::isContiguous(const pageMemC<int>* given) {
  if (given) return contiguous<int>(*given);
  pageMemC<int> list;
  if (!getPositionIndices(list)) return false;
  return contiguous<int>(list);
}

// ---- linear -----------------------------------------------------------------------------------

featPatternGeomLinearC::featPatternGeomLinearC(const m3dFeatGenC& pattern, int withBase)
    : featPatternGeomDetectionBaseC(pattern, withBase) {
  reset();
}

void featPatternGeomLinearC::reset() {
  valid = 0;
  step1 = 1;
  step2 = 1;
}

namespace {

// The step along u measured across w, with the largest distance; -1 for a point behind p0.
double axisStep(const pageMemC<vectorC2d>& pts, const vectorC2d& u, const vectorC2d& w, double& maxDistance) {
  const vectorC2d p0 = pts[0];
  std::vector<double> d;
  for (int32_t i = pts.count() - 1; i >= 1; --i) {
    vectorC2d x;
    if (!intersect(p0, u, pts[i], w, x)) x = pts[i];
    // u has length 1, so s is the signed distance from p0 in the skewed axes u and w. A negative
    // value means the two axes do not enclose the points.
    const double s = (x.x - p0.x) * u.x + (x.y - p0.y) * u.y;
    if (s < -1e-6) return -1.0;
    d.push_back(s);
  }
  std::sort(d.begin(), d.end());
  maxDistance = d.empty() ? 0.0 : d.back();
  return commonStep(d);
}

}  // namespace

int featPatternGeomLinearC::detect() {
  if (!includeBase || hasRotationCentre) return 0;
  const int32_t n = points.count() - 1;
  if (n < 0) return 0;
  const vectorC2d p0 = points[0];
  std::vector<double> angles;
  for (int32_t i = points.count() - 1; i >= 1; --i) {
    double a = angle360(std::atan2(points[i].y - p0.y, points[i].x - p0.x) * kDegPerRad);
    if (a >= 360.0) a -= 360.0;
    // Angles within 1e-6 of a whole degree are snapped to it, so that coordinate rounding does not
    // tilt the axes: 44.9999995 becomes 45.
    const double r = std::fmod(a, 1.0);
    if (r < 1e-6) a = std::floor(a);
    else if (r > 0.999999) a = std::ceil(a);
    angles.push_back(a);
  }
  if (angles.empty()) return 0;
  std::sort(angles.begin(), angles.end());
  // The outermost directions become the axes. A gap above 180 degrees between neighbours is the
  // empty side of points that straddle 0: the angles 0, 45 and 315 give the axes 45 and 315.
  double d = angles.front(), e = angles.back();
  for (size_t i = 0; i + 1 < angles.size(); ++i) {
    if (angles[i + 1] - angles[i] > 180.0) {
      d = angles[i];
      e = angles[i + 1];
      break;
    }
  }
  const double gap = std::fabs(d - e);
  // One direction, or two opposite ones, cannot span a grid, so the second axis is set
  // perpendicular. Opposite points are then refused by axisStep, as one lies behind p0.
  if (gap < 1e-6 || (gap > 179.999999 && gap < 180.000001)) e = d + 90.0;
  const vectorC2d u{std::cos(d / kDegPerRad), std::sin(d / kDegPerRad)};
  const vectorC2d w{std::cos(e / kDegPerRad), std::sin(e / kDegPerRad)};
  double max1 = 0, max2 = 0;
  const double s1 = axisStep(points, u, w, max1);
  if (s1 < 0) return 0;
  const double s2 = axisStep(points, w, u, max2);
  if (s2 < 0) return 0;
  // The grid may not be much larger than the number of points. With n = 3 the limit is 12, so
  // distances 10, 20 and 130 need 13 steps of 10 and are refused.
  const double limit = 4.0 * n;
  if ((s1 > 0 && s1 < 1e-6) || (s2 > 0 && s2 < 1e-6) || (s1 > 0 && max1 / s1 > limit) || (s2 > 0 && max2 / s2 > limit))
    return 0;
  const int c1 = static_cast<int>((s1 == 0 ? 0.0 : max1 / s1 + 0.5) + 1);
  const int c2 = static_cast<int>((s2 == 0 ? 0.0 : max2 / s2 + 0.5) + 1);
  if (c1 > limit || c2 > limit) return 0;
  direction1 = u;
  direction2 = w;
  step1 = s1;
  step2 = s2;
  count1 = c1;
  count2 = c2;
  valid = 1;
  return 1;
}

bool featPatternGeomLinearC::getPositionIndices(pageMemC<int>& list) {
  if (!valid) return false;
  list.clear();
  list.add(0);
  const vectorC2d p0 = points[0];
  for (int32_t i = points.count() - 1; i >= 1; --i) {
    vectorC2d x1, x2;
    if (!intersect(p0, direction1, points[i], direction2, x1)) x1 = points[i];
    if (!intersect(p0, direction2, points[i], direction1, x2)) x2 = points[i];
    const double d1 = std::hypot(x1.x - p0.x, x1.y - p0.y), d2 = std::hypot(x2.x - p0.x, x2.y - p0.y);
    const int i1 = step1 == 0 ? 0 : static_cast<int>(d1 / step1 + 0.5);
    const int i2 = step2 == 0 ? 0 : static_cast<int>(d2 / step2 + 0.5);
    // Places are numbered row by row along direction1: with count1 = 4, place 2 of row 1 gets 2 +
    // 1 * 4 = 6.
    list.add(i1 + i2 * count1);
  }
  sortList(list);
  return true;
}

bool featPatternGeomLinearC::isContiguous(const pageMemC<int>* given) {
  if (given) return contiguous<int>(*given);
  pageMemC<int> list;
  if (!getPositionIndices(list)) return false;
  return contiguous<int>(list);
}
