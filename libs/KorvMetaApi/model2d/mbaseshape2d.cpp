/*
 * Computes lengths, boxes, end points, tessellations and movements of 2D shapes whose data live in
 * tree nodes. Points come from "POINT" children by index, radii and angles from keyed children,
 * and derived values such as an arc's centre are worked out again on each call. A base-form call
 * looks up the prototype registered for the node's key, binds it to the node and runs the override
 * there; without one it uses a default, in some cases built on tessellate. The shape lists do the
 * same lookup per child. Getters can create missing children, so reading may change the tree.
 */
#include "KorvMetaApi/model2d/mbaseshape2d.h"

#include <cmath>
#include <utility>

#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/model2d/m2dapprox.h"

// castFromNode finds a class through these registrations. A kind left out would get just the
// defaults of the base forms: length 0, no points, nothing transformed.
META_REGISTER_HELPER(mBasePoint2dC, mBaseShape2dC, "mBaseShape2dC")
META_REGISTER_HELPER(mBaseLine2dC, mBaseShape2dC, "mBaseShape2dC")
META_REGISTER_HELPER(mBaseArc2dC, mBaseShape2dC, "mBaseShape2dC")
META_REGISTER_HELPER(mBaseCircle2dC, mBaseShape2dC, "mBaseShape2dC")
META_REGISTER_HELPER(mBaseEllipse2dC, mBaseShape2dC, "mBaseShape2dC")
META_REGISTER_HELPER(mBaseEllipseArc2dC, mBaseShape2dC, "mBaseShape2dC")
META_REGISTER_HELPER(mBaseIntCrv2dC, mBaseShape2dC, "mBaseShape2dC")

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRadToDeg = 180.0 / kPi;
// A tessellation that would need more points than this gives none (a step far too small for the
// shape, or values that are not numbers).
constexpr double kMaxTessellationPoints = 4.0 * 1024 * 1024;

// The step to use: the default for 0 and for anything that is not a positive finite number.
double effectiveStep(double step) { return (std::isfinite(step) && step > 0.0) ? step : kShape2dDefaultStep; }

// Whether a loop stepping from a to b by s stays within the point limit.
bool countFits(double a, double b, double s) {
  // NaN needs its own test because every ordered comparison with it is false, so the limit alone
  // would let it through. A negative quotient passes.
  const double n = (b - a) / s;
  return !(n > kMaxTessellationPoints) && !std::isnan(n);
}

// The bound below which a tessellation loop stepping by s towards the closing angle adds regular
// points: one step before it. A point that the repeated addition lands on that bound within
// rounding still counts, so a step dividing the sweep evenly never loses its last regular point.
double lastRegularBefore(double closing, double s) { return closing - s * (1.0 - 1e-9); }

// The rotation of v by alpha (radians), counter-clockwise.
vectorC2d rotate(const vectorC2d& v, double alpha) {
  const double c = std::cos(alpha);
  const double s = std::sin(alpha);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// The index-th "POINT" child of the node (created up to it when missing) and its value.
mObjPoint2dC pointObject(metaTreePtrT node, int32_t index) { return getPointChild(node, index); }
// Asking for a missing point adds empty "POINT" children up to that index and reads (0, 0): index
// 2 on a node without points leaves three of them.
vectorC2d pointValue(metaTreePtrT node, int32_t index) { return pointObject(node, index).getPoint(); }

// A double held by a keyed child (created when missing; a valueless child reads 0).
double childDouble(metaTreePtrT node, const char* key) {
  if (!node) return 0.0;
  metaObjectC view(node, 0);
  return metaObjDoubleC(view.getOrCreateChild(key), 0).get();
}

// Replaces the value of a keyed child (created when missing) by the number.
void setChildDouble(metaTreePtrT node, const char* key, double value) {
  if (!node) return;
  metaObjectC view(node, 0);
  const metaTreePtrT child = view.getOrCreateChild(key);
  // The old content goes first, so a child that held several values does not keep the surplus
  // ones.
  metaObjectC(child, 0).removeAllChildren();
  metaObjDoubleC(child, 0).set(value);
}

// A missing child is created on the way and ends up holding 0, since it reads 0 before the
// multiplication.
void scaleChildDouble(metaTreePtrT node, const char* key, double factor) {
  setChildDouble(node, key, childDouble(node, key) * factor);
}

// Bounding box of a point list; 0 (min and max untouched) for an empty list.
int32_t boxOfPoints(const pageMemC<vectorC2d>& points, vectorC2d& min, vectorC2d& max) {
  if (points.isEmpty()) return 0;
  // Starting from the first point avoids sentinel limits. fmin and fmax return the other operand
  // when one is NaN, so a NaN coordinate drops out as soon as another point supplies a number.
  vectorC2d lo = points[0];
  vectorC2d hi = points[0];
  for (int32_t i = 1; i < points.count(); ++i) {
    const vectorC2d& p = points[i];
    lo.x = std::fmin(lo.x, p.x);
    lo.y = std::fmin(lo.y, p.y);
    hi.x = std::fmax(hi.x, p.x);
    hi.y = std::fmax(hi.y, p.y);
  }
  min = lo;
  max = hi;
  return 1;
}

// Calls the operation on the prototype registered for the view's node, bound to that node; false
// when no class is registered for the key or the view is that prototype itself (the registered
// class keeps the base form).
template <class R, class... P, class... A>
bool forwardShape(mBaseShape2dC* self, R (mBaseShape2dC::*op)(P...), R& result, A&&... args) {
  // The call through the member pointer is virtual, so it reaches the override of the registered
  // class. If that class has none, the same base form runs again with the prototype as self; the
  // pointer comparison then stops the recursion and the caller's default applies.
  const metaObjPrototypeRefC<mBaseShape2dC> ref = mBaseShape2dC::castFromNode(self->getNode());
  if (!ref.prototype || ref.prototype == self) return false;
  // The binding is a named local because the prototype must stay bound to this node for the whole
  // call below; a temporary would be gone before the operation ran.
  metaObjPrototypeBindingC binding = ref.bind();
  result = (ref.prototype->*op)(std::forward<A>(args)...);
  return true;
}

}  // namespace

// ---- the base forms --------------------------------------------------------------------------------

double mBaseShape2dC::getLength() {
  double result = 0.0;
  if (forwardShape(this, &mBaseShape2dC::getLength, result)) return result;
  return 0.0;
}

// The default box comes from the points at the default step, so for a curved outline it can lie
// slightly inside the true extent. tessellate is virtual and uses the class's own version when
// this runs on a prototype. With no points the result is 0 and min and max stay as they were.
int32_t mBaseShape2dC::getBoundingBox(vectorC2d& min, vectorC2d& max) {
  int32_t result = 0;
  if (forwardShape(this, &mBaseShape2dC::getBoundingBox, result, min, max)) return result;
  pageMemC<vectorC2d> points;
  tessellate(points, 0.0);
  return boxOfPoints(points, min, max);
}

// The result 0 tells the caller that no class handled the matrix and the shape has not moved.
int32_t mBaseShape2dC::transform(const double m[9]) {
  int32_t result = 0;
  if (forwardShape(this, &mBaseShape2dC::transform, result, m)) return result;
  return 0;
}

int32_t mBaseShape2dC::tessellate(pageMemC<vectorC2d>& points, double step) {
  int32_t result = 0;
  if (forwardShape(this, &mBaseShape2dC::tessellate, result, points, step)) return result;
  return 0;
}

int32_t mBaseShape2dC::scale(double factor) {
  int32_t result = 0;
  if (forwardShape(this, &mBaseShape2dC::scale, result, factor)) return result;
  // Unlike transform, the default answers 1 although no value changes, so the result does not
  // prove that a shape was scaled.
  return 1;
}

int32_t mBaseShape2dC::approximate(double step, double tolerance, metaObjectC& target) {
  int32_t result = 0;
  if (forwardShape(this, &mBaseShape2dC::approximate, result, step, tolerance, target)) return result;
  pageMemC<vectorC2d> points;
  tessellate(points, step);
  // The samples go into a detached curve node, so the shape's own node gains no points. The step
  // only sets how densely the shape is sampled; the tolerance governs the approximation itself.
  mBaseIntCrv2dC curve = mBaseIntCrv2dC::createDetached(1);
  for (int32_t i = 0; i < points.count(); ++i) appendPoint2d(curve.getNode(), points[i]);
  return curve.approximatePoints(tolerance, target);
}

int32_t mBaseShape2dC::getEndPoints(vectorC2d& start, vectorC2d& end) {
  int32_t result = 0;
  if (forwardShape(this, &mBaseShape2dC::getEndPoints, result, start, end)) return result;
  pageMemC<vectorC2d> points;
  tessellate(points, 0.0);
  // A single point has no separate start and end, so fewer than two leave both outputs untouched
  // and give 0.
  if (points.count() < 2) return 0;
  start = points[0];
  end = points.last();
  return 1;
}

int32_t mBaseShape2dC::setEndPoints(const vectorC2d& start, const vectorC2d& end) {
  int32_t result = 0;
  if (forwardShape(this, &mBaseShape2dC::setEndPoints, result, start, end)) return result;
  return 0;
}

int32_t mBaseShape2dC::reverse() {
  int32_t result = 0;
  if (forwardShape(this, &mBaseShape2dC::reverse, result)) return result;
  return 0;
}

// ---- point -----------------------------------------------------------------------------------------

vectorC2d mBasePoint2dC::getPoint() { return pointValue(getNode(), 0); }
mObjPoint2dC mBasePoint2dC::getPointObject() { return pointObject(getNode(), 0); }

double mBasePoint2dC::getLength() { return 0.0; }

int32_t mBasePoint2dC::getBoundingBox(vectorC2d& min, vectorC2d& max) {
  // The box of a point has no extent: both corners are the point itself.
  min = max = getPoint();
  return 1;
}

int32_t mBasePoint2dC::transform(const double m[9]) {
  getPointObject().transform(m);
  return 1;
}

// The step plays no part, and the list is replaced, not extended. The result is the number of
// points, as in the other tessellations.
int32_t mBasePoint2dC::tessellate(pageMemC<vectorC2d>& points, double) {
  points.clear();
  points.add(getPoint());
  return 1;
}

int32_t mBasePoint2dC::scale(double factor) {
  getPointObject().scaleValues(factor);
  return 1;
}

// ---- line ------------------------------------------------------------------------------------------

mBaseLine2dC mBaseLine2dC::createDetached(int owned) {
  // The inner view is a temporary and gets owned 0 because the new node has to outlive it. The
  // caller's flag goes to the returned view instead.
  return mBaseLine2dC(metaObjectC(keyName(), 0).getNodeOfBase(), owned);
}

// Child 0 is the start and child 1 the end. The accessors returning an object give a view for
// writing, those returning a vector just the value.
vectorC2d mBaseLine2dC::getStartPoint() { return pointValue(getNode(), 0); }
vectorC2d mBaseLine2dC::getEndPoint() { return pointValue(getNode(), 1); }
mObjPoint2dC mBaseLine2dC::getStartPointObject() { return pointObject(getNode(), 0); }
mObjPoint2dC mBaseLine2dC::getEndPointObject() { return pointObject(getNode(), 1); }

double mBaseLine2dC::getLength() {
  const vectorC2d s = getStartPoint();
  const vectorC2d e = getEndPoint();
  return std::hypot(e.x - s.x, e.y - s.y);
}

int32_t mBaseLine2dC::getBoundingBox(vectorC2d& min, vectorC2d& max) {
  const vectorC2d s = getStartPoint();
  const vectorC2d e = getEndPoint();
  min = {std::fmin(s.x, e.x), std::fmin(s.y, e.y)};
  max = {std::fmax(s.x, e.x), std::fmax(s.y, e.y)};
  return 1;
}

// Moving the two ends is exact for any affine matrix, since such a map keeps a line straight.
int32_t mBaseLine2dC::transform(const double m[9]) {
  getStartPointObject().transform(m);
  getEndPointObject().transform(m);
  return 1;
}

int32_t mBaseLine2dC::tessellate(pageMemC<vectorC2d>& points, double) {
  points.clear();
  points.add(getStartPoint());
  points.add(getEndPoint());
  return 2;
}

int32_t mBaseLine2dC::scale(double factor) {
  for (int32_t i = 0; i < 2; ++i) pointObject(getNode(), i).scaleValues(factor);
  return 1;
}

int32_t mBaseLine2dC::getEndPoints(vectorC2d& start, vectorC2d& end) {
  start = getStartPoint();
  end = getEndPoint();
  return 1;
}

int32_t mBaseLine2dC::setEndPoints(const vectorC2d& start, const vectorC2d& end) {
  getStartPointObject().setPoint(start);
  getEndPointObject().setPoint(end);
  return 1;
}

int32_t mBaseLine2dC::reverse() {
  // Both values are copied before setEndPoints writes, otherwise the first write would destroy the
  // point still needed for the second.
  const vectorC2d s = getStartPoint();
  const vectorC2d e = getEndPoint();
  return setEndPoints(e, s);
}

// ---- arc -------------------------------------------------------------------------------------------

mBaseArc2dC mBaseArc2dC::createDetached(int owned) {
  return mBaseArc2dC(metaObjectC(keyName(), 0).getNodeOfBase(), owned);
}

// An arc is stored as three points on it: start, a point between, and end. Centre, radius, angles
// and sense all follow from these, so changing one point can change them all.
vectorC2d mBaseArc2dC::getStartPoint() { return pointValue(getNode(), 0); }
vectorC2d mBaseArc2dC::getMidPoint() { return pointValue(getNode(), 1); }
vectorC2d mBaseArc2dC::getEndPoint() { return pointValue(getNode(), 2); }
mObjPoint2dC mBaseArc2dC::getStartPointObject() { return pointObject(getNode(), 0); }
mObjPoint2dC mBaseArc2dC::getMidPointObject() { return pointObject(getNode(), 1); }
mObjPoint2dC mBaseArc2dC::getEndPointObject() { return pointObject(getNode(), 2); }

vectorC2d mBaseArc2dC::getCenter() {
  vectorC2d centre;
  // If circumcentre2d finds no centre, the origin stands in, and radius and angles are then
  // measured from there.
  if (!circumcentre2d(getStartPoint(), getMidPoint(), getEndPoint(), centre)) return {0.0, 0.0};
  return centre;
}

double mBaseArc2dC::getRadius() {
  const vectorC2d c = getCenter();
  const vectorC2d s = getStartPoint();
  return std::hypot(s.x - c.x, s.y - c.y);
}

int32_t mBaseArc2dC::isClockwise() {
  const vectorC2d c = getCenter();
  const vectorC2d s = getStartPoint();
  const vectorC2d m = getMidPoint();
  const vectorC2d e = getEndPoint();
  const double aS = polarAngle2d(s.x - c.x, s.y - c.y);
  const double aM = polarAngle2d(m.x - c.x, m.y - c.y);
  const double aE = polarAngle2d(e.x - c.x, e.y - c.y);
  // The three accepted cases are the counter-clockwise orders with the zero direction outside the
  // arc (10, 50, 90), between mid and end (300, 350, 20) and between start and mid (350, 10, 90).
  // An order such as 90, 50, 10 fits none and counts as clockwise.
  const bool counterClockwise = (aM > aS && (aE > aM || aS > aE)) || (aM <= aS && aE > aM && aS > aE);
  return counterClockwise ? 0 : 1;
}

double mBaseArc2dC::getStartAngle() {
  const vectorC2d c = getCenter();
  const vectorC2d s = getStartPoint();
  return polarAngle2d(s.x - c.x, s.y - c.y);
}

double mBaseArc2dC::getEndAngle() {
  const vectorC2d c = getCenter();
  const vectorC2d e = getEndPoint();
  return polarAngle2d(e.x - c.x, e.y - c.y);
}

void mBaseArc2dC::getAngles(double& start, double& end) {
  const vectorC2d c = getCenter();
  const vectorC2d s = getStartPoint();
  const vectorC2d e = getEndPoint();
  // atan2 gives -180 to 180 degrees, so a negative angle moves up one turn: -90 becomes 270. The
  // two angles keep the stored order of the points, whatever the sense of the arc.
  start = std::atan2(s.y - c.y, s.x - c.x) * kRadToDeg;
  end = std::atan2(e.y - c.y, e.x - c.x) * kRadToDeg;
  if (start < 0.0) start += 360.0;
  if (end < 0.0) end += 360.0;
}

double mBaseArc2dC::getSweepAngle() {
  double a = getStartAngle();
  double b = getEndAngle();
  // Swapping the ends of a clockwise arc lets the sweep be measured counter-clockwise and never
  // come out negative. Counter-clockwise from 350 to 20 gives 380 - 350 = 30; clockwise from 90 to
  // 10 gives 80. Equal angles give 0.
  if (isClockwise()) std::swap(a, b);
  // Both angles lie in [0, 360], so at most two turns are added.
  while (b < a) b += 360.0;
  return b - a;
}

void mBaseArc2dC::getAngleRange(double& start, double& end) {
  start = getStartAngle();
  end = getEndAngle();
  // After the swap the range runs counter-clockwise with end above start, for example 350 to 380.
  // Equal angles become a full turn here, while getSweepAngle gives 0 for them.
  if (isClockwise()) std::swap(start, end);
  while (end <= start) end += 360.0;
}

// The sweep is in degrees, hence the conversion: radius 2 and a sweep of 90 give about 3.14.
double mBaseArc2dC::getLength() { return getRadius() * getSweepAngle() * kPi / 180.0; }

int32_t mBaseArc2dC::getBoundingBox(vectorC2d& min, vectorC2d& max) {
  pageMemC<vectorC2d> points;
  tessellate(points, 0.0);
  return boxOfPoints(points, min, max);
}

// The circle is derived anew from the moved points, so a mirroring matrix also flips the sense
// without further work. The result remains a circular arc even when the matrix stretches one
// direction.
int32_t mBaseArc2dC::transform(const double m[9]) {
  getStartPointObject().transform(m);
  getMidPointObject().transform(m);
  getEndPointObject().transform(m);
  return 1;
}

int32_t mBaseArc2dC::tessellate(pageMemC<vectorC2d>& points, double step) {
  points.clear();
  const double s = effectiveStep(step);
  const vectorC2d c = getCenter();
  const double r = getRadius();
  const bool clockwise = isClockwise() != 0;
  double a = getStartAngle() * kDegToRad;
  double b = getEndAngle() * kDegToRad;
  // The points are generated counter-clockwise in both cases; a clockwise arc swaps its ends here
  // and is reversed on output. As both angles lie within one turn, a single added turn is enough.
  if (clockwise) std::swap(a, b);
  if (a > b) b += 2.0 * kPi;
  const double sweep = b - a;
  // This has to come before the conversion to int32_t and the loop, as it keeps the count in
  // range. The list is already cleared, so a refusal returns 0 with no points.
  if (!countFits(0.0, sweep, s)) return 0;
  // Rounding up makes the real increment at most the step and puts the last point on the end
  // angle. A sweep of 1.0 with step 0.3 gives 4 intervals of 0.25 and so 5 points.
  const double count = std::ceil(sweep / s);
  if (count < 0.0) return 0;
  const int32_t n = static_cast<int32_t>(count);
  // Equal start and end angles give the one point at that angle.
  const double increment = n > 0 ? sweep / n : 0.0;
  // Despite its name this holds points, in counter-clockwise order.
  pageMemC<vectorC2d> angles;
  for (int32_t i = 0; i <= n; ++i) {
    const double theta = i * increment + a;
    angles.add({c.x + r * std::cos(theta), c.y + r * std::sin(theta)});
  }
  // The list runs from the start point to the end point in either sense.
  for (int32_t i = 0; i <= n; ++i) points.add(clockwise ? angles[n - i] : angles[i]);
  return points.count();
}

int32_t mBaseArc2dC::scale(double factor) {
  // The three "POINT" children by key: other children (attributes) may stand between them.
  for (int32_t i = 0; i < 3; ++i) pointObject(getNode(), i).scaleValues(factor);
  return 1;
}

int32_t mBaseArc2dC::getEndPoints(vectorC2d& start, vectorC2d& end) {
  start = getStartPoint();
  end = getEndPoint();
  return 1;
}

// The middle point stays where it is, so the arc becomes the one through the new ends and the old
// middle, generally with another centre and radius.
int32_t mBaseArc2dC::setEndPoints(const vectorC2d& start, const vectorC2d& end) {
  getStartPointObject().setPoint(start);
  getEndPointObject().setPoint(end);
  return 1;
}

// Swapping the ends around an unchanged middle point keeps the same curve and turns its sense.
int32_t mBaseArc2dC::reverse() {
  const vectorC2d s = getStartPoint();
  const vectorC2d e = getEndPoint();
  return setEndPoints(e, s);
}

// ---- circle ----------------------------------------------------------------------------------------

mBaseCircle2dC mBaseCircle2dC::createDetached(int owned) {
  return mBaseCircle2dC(metaObjectC(keyName(), 0).getNodeOfBase(), owned);
}

vectorC2d mBaseCircle2dC::getCenter() { return pointValue(getNode(), 0); }
mObjPoint2dC mBaseCircle2dC::getCenterPoint() { return pointObject(getNode(), 0); }
double mBaseCircle2dC::getRadius() { return childDouble(getNode(), "RAD"); }
void mBaseCircle2dC::setRadius(double radius) { setChildDouble(getNode(), "RAD", radius); }

double mBaseCircle2dC::getLength() { return 2.0 * kPi * getRadius(); }

int32_t mBaseCircle2dC::getBoundingBox(vectorC2d& min, vectorC2d& max) {
  const vectorC2d c = getCenter();
  const double r = getRadius();
  // The box follows directly from centre and radius, so it does not depend on a tessellation step.
  min = {c.x - r, c.y - r};
  max = {c.x + r, c.y + r};
  return 1;
}

int32_t mBaseCircle2dC::transform(const double m[9]) {
  // Only the centre moves and "RAD" stays as stored, which is the transformed circle for matrices
  // that preserve lengths. A change of size goes through scale.
  getCenterPoint().transform(m);
  return 1;
}

int32_t mBaseCircle2dC::tessellate(pageMemC<vectorC2d>& points, double step) {
  points.clear();
  const double s = effectiveStep(step);
  if (!countFits(0.0, 2.0 * kPi, s)) return 0;
  const vectorC2d c = getCenter();
  const double r = getRadius();
  // The full turn is added separately, so the last point repeats the first within rounding and the
  // outline closes. With step 1.0 the loop adds angles 0 to 5, stops before 6 because the bound is
  // about 5.283, and 2 pi follows: 7 points, the last gap being 1.283.
  for (double theta = 0.0; theta < lastRegularBefore(2.0 * kPi, s); theta += s)
    points.add({c.x + r * std::cos(theta), c.y + r * std::sin(theta)});
  points.add({c.x + r * std::cos(2.0 * kPi), c.y + r * std::sin(2.0 * kPi)});
  return points.count();
}

int32_t mBaseCircle2dC::scale(double factor) {
  getCenterPoint().scaleValues(factor);
  scaleChildDouble(getNode(), "RAD", factor);
  return 1;
}

// ---- ellipse core ----------------------------------------------------------------------------------

vectorC2d mBaseEllipseCore2dC::getCenter() { return pointValue(getNode(), 0); }
mObjPoint2dC mBaseEllipseCore2dC::getCenterPoint() { return pointObject(getNode(), 0); }
// "ANGLE" turns the first axis, in degrees; "RAD1" lies along that axis and "RAD2" across it.
// "ANGLE1" and "ANGLE2" bound an arc and are counted from the turned first axis.
double mBaseEllipseCore2dC::getAngle() { return childDouble(getNode(), "ANGLE"); }
void mBaseEllipseCore2dC::setAngle(double degrees) { setChildDouble(getNode(), "ANGLE", degrees); }
double mBaseEllipseCore2dC::getRadius1() { return childDouble(getNode(), "RAD1"); }
void mBaseEllipseCore2dC::setRadius1(double radius) { setChildDouble(getNode(), "RAD1", radius); }
double mBaseEllipseCore2dC::getRadius2() { return childDouble(getNode(), "RAD2"); }
void mBaseEllipseCore2dC::setRadius2(double radius) { setChildDouble(getNode(), "RAD2", radius); }
double mBaseEllipseCore2dC::getAngle1() { return childDouble(getNode(), "ANGLE1"); }
void mBaseEllipseCore2dC::setAngle1(double degrees) { setChildDouble(getNode(), "ANGLE1", degrees); }
double mBaseEllipseCore2dC::getAngle2() { return childDouble(getNode(), "ANGLE2"); }
void mBaseEllipseCore2dC::setAngle2(double degrees) { setChildDouble(getNode(), "ANGLE2", degrees); }

// A zero second radius, which is also what a missing "RAD2" reads as, gives an infinity or NaN.
double mBaseEllipseCore2dC::getRadiusRatio() { return getRadius1() / getRadius2(); }

void mBaseEllipseCore2dC::getAxisVectors(vectorC2d& first, vectorC2d& second) {
  // These are offsets from the centre; getAxisPoints adds the centre to them. With "ANGLE" 90,
  // radii 2 and 1 give (0, 2) and (-1, 0).
  const double alpha = getAngle() * kDegToRad;
  first = rotate({getRadius1(), 0.0}, alpha);
  second = rotate({0.0, getRadius2()}, alpha);
}

void mBaseEllipseCore2dC::getAxisPoints(vectorC2d& first, vectorC2d& second) {
  const vectorC2d q = getCenter();
  getAxisVectors(first, second);
  first = {q.x + first.x, q.y + first.y};
  second = {q.x + second.x, q.y + second.y};
}

vectorC2d mBaseEllipseCore2dC::pointAt(double t) {
  const vectorC2d q = getCenter();
  const vectorC2d local = rotate({getRadius1() * std::cos(t), getRadius2() * std::sin(t)}, getAngle() * kDegToRad);
  return {q.x + local.x, q.y + local.y};
}

void mBaseEllipseCore2dC::getArcEndPoints(vectorC2d& start, vectorC2d& end) {
  start = pointAt(getAngle1() * kDegToRad);
  end = pointAt(getAngle2() * kDegToRad);
}

double mBaseEllipseCore2dC::getSweepAngle() {
  const double t1 = getAngle1();
  double t2 = getAngle2();
  if (t1 > t2) {
    // Whole turns at once: stored angles far apart would take a loop of one turn a step forever.
    t2 += 360.0 * std::ceil((t1 - t2) / 360.0);
    if (t1 > t2) t2 += 360.0;  // the rounding of the division
  }
  return t2 - t1;
}

// The angles need no change, as they do not depend on size.
int32_t mBaseEllipseCore2dC::scale(double factor) {
  getCenterPoint().scaleValues(factor);
  scaleChildDouble(getNode(), "RAD1", factor);
  scaleChildDouble(getNode(), "RAD2", factor);
  return 1;
}

// ---- ellipse ---------------------------------------------------------------------------------------

int32_t mBaseEllipse2dC::transform(const double m[9]) {
  // Centre and axis tip are read before anything is written, because the tip is computed from the
  // stored centre and angle. The new angle is the direction between their images; both radii keep
  // their values.
  const vectorC2d q = getCenter();
  vectorC2d axis, unused;
  getAxisPoints(axis, unused);
  const vectorC2d q2 = transformPoint2d(q, m);
  const vectorC2d a2 = transformPoint2d(axis, m);
  getCenterPoint().setPoint(q2);
  setAngle(polarAngle2d(a2.x - q2.x, a2.y - q2.y));
  return 1;
}

int32_t mBaseEllipse2dC::tessellate(pageMemC<vectorC2d>& points, double step) {
  points.clear();
  const double s = effectiveStep(step);
  if (!countFits(0.0, 2.0 * kPi, s)) return 0;
  // The step is a parameter angle, so points are not evenly spaced along the outline. The closing
  // point is added as for the circle.
  for (double theta = 0.0; theta < lastRegularBefore(2.0 * kPi, s); theta += s) points.add(pointAt(theta));
  points.add(pointAt(2.0 * kPi));
  return points.count();
}

// ---- elliptic arc ----------------------------------------------------------------------------------

int32_t mBaseEllipseArc2dC::transform(const double m[9]) {
  // The arc's end points are carried along as real points and turned back into parameter angles
  // afterwards. All the old values have to be read before the first setter, since each of them
  // depends on the stored centre and angles.
  const vectorC2d q = getCenter();
  vectorC2d axis, unused;
  getAxisPoints(axis, unused);
  vectorC2d start, end;
  getArcEndPoints(start, end);
  const double r1 = getRadius1();
  const double r2 = getRadius2();

  const vectorC2d q2 = transformPoint2d(q, m);
  const vectorC2d a2 = transformPoint2d(axis, m);
  const vectorC2d s2 = transformPoint2d(start, m);
  const vectorC2d e2 = transformPoint2d(end, m);
  const double alpha = polarAngle2d(a2.x - q2.x, a2.y - q2.y);
  // Turning back by the new axis angle puts the point into the frame where the ellipse lies along
  // the coordinate axes, as the parameter formula requires.
  const vectorC2d sLocal = rotate({s2.x - q2.x, s2.y - q2.y}, -alpha * kDegToRad);
  const vectorC2d eLocal = rotate({e2.x - q2.x, e2.y - q2.y}, -alpha * kDegToRad);
  // The parameter angle of a local point: atan2(y / r2, x / r1), computed without dividing (the
  // same angle for non-zero radii, and a number instead of NaN for a zero radius).
  const auto parameter = [r1, r2](const vectorC2d& p) {
    // Multiplying both atan2 arguments by the positive product of the absolute radii does not
    // change the angle, and the signs keep the quadrant right for a negative radius. Radii 2 and 1
    // with local point (1.414, 0.707) give atan2(1.414, 1.414), or 45 degrees; radii -2 and 1 with
    // (-2, 0) give 0.
    const double sign1 = r1 < 0.0 ? -1.0 : 1.0;
    const double sign2 = r2 < 0.0 ? -1.0 : 1.0;
    double t = std::atan2(p.y * std::fabs(r1) * sign2, p.x * std::fabs(r2) * sign1) * kRadToDeg;
    if (t > 360.0) t -= 360.0;
    if (t < 0.0) t += 360.0;
    return t;
  };

  setAngle(alpha);
  getCenterPoint().setPoint(q2);
  setAngle1(parameter(sLocal));
  setAngle2(parameter(eLocal));
  return 1;
}

int32_t mBaseEllipseArc2dC::tessellate(pageMemC<vectorC2d>& points, double step) {
  points.clear();
  const double s = effectiveStep(step);
  double a = getAngle1() * kDegToRad;
  double b = getAngle2() * kDegToRad;
  if (a > b) b += 2.0 * kPi;
  // An infinite start makes the quotient in countFits minus infinity, which passes there, so the
  // ends need their own finite test.
  if (!countFits(a, b, s) || !std::isfinite(a) || !std::isfinite(b)) return 0;
  // From 0 to 90 degrees with step 0.5 the bound is about 1.071, so 0, 0.5 and 1.0 are added and
  // the exact end 1.571 follows: 4 points.
  for (; a < lastRegularBefore(b, s); a += s) points.add(pointAt(a));
  points.add(pointAt(b));
  return points.count();
}

// ---- interpolated curve ----------------------------------------------------------------------------

mBaseIntCrv2dC mBaseIntCrv2dC::createDetached(int owned) {
  return mBaseIntCrv2dC(metaObjectC(keyName(), 0).getNodeOfBase(), owned);
}

metaObjListPoint2dContainerC mBaseIntCrv2dC::getPoints() const { return metaObjListPoint2dContainerC(getNode(), 0); }

bool mBaseIntCrv2dC::isClosed() const { return isClosedPoints2d(getNode()); }

// The box covers the stored points, not any bulge of the curve between them. A malformed point
// counts as (0, 0) and can stretch the box to the origin.
int32_t mBaseIntCrv2dC::getBoundingBox(vectorC2d& min, vectorC2d& max) {
  pageMemC<vectorC2d> points;
  tessellate(points, 0.0);
  return boxOfPoints(points, min, max);
}

int32_t mBaseIntCrv2dC::transform(const double m[9]) {
  transformPoints2d(getNode(), m);
  return 1;
}

// The stored points are the tessellation, so the step has no effect.
int32_t mBaseIntCrv2dC::tessellate(pageMemC<vectorC2d>& points, double) {
  points.clear();
  return collectPoints2d(getNode(), points);
}

int32_t mBaseIntCrv2dC::scale(double factor) {
  scalePoints2d(getNode(), factor);
  return 1;
}

// The points already exist, so the sampling done by the base form is skipped and the step is
// ignored.
int32_t mBaseIntCrv2dC::approximate(double, double tolerance, metaObjectC& target) {
  return approximatePoints(tolerance, target);
}

// ---- shape lists -----------------------------------------------------------------------------------

bool mBaseShapes2dC::getBoundingBox(vectorC2d& min, vectorC2d& max) {
  // The box starts inverted so that the first shape replaces both corners, which works for
  // coordinates within 1e10 of zero. When no child yields a box the inverted values remain, so
  // callers must check the result before using them.
  min = {1e10, 1e10};
  max = {-1e10, -1e10};
  bool found = false;
  for (metaTreePtrT child = getNode() ? metaTreeGetFirstChild(getNode()) : nullptr; child;
       child = metaTreeGetNextSibling(child)) {
    const metaObjPrototypeRefC<mBaseShape2dC> ref = mBaseShape2dC::castFromNode(child);
    if (!ref) continue;
    // The binding ends with each pass, which frees the prototype before the next child, possibly
    // of the same key, needs it.
    metaObjPrototypeBindingC binding = ref.bind();
    vectorC2d lo, hi;
    // A shape without points leaves lo and hi unset, so they must not enter the union.
    if (!ref->getBoundingBox(lo, hi)) continue;
    min = {std::fmin(min.x, lo.x), std::fmin(min.y, lo.y)};
    max = {std::fmax(max.x, hi.x), std::fmax(max.y, hi.y)};
    found = true;
  }
  return found;
}

void mBaseShapes2dC::scaleShapes(double factor) {
  // A factor of 0 would collapse the shapes for good, with no factor able to restore them, so the
  // list is left alone.
  if (factor == 0.0) return;
  for (metaTreePtrT child = getNode() ? metaTreeGetFirstChild(getNode()) : nullptr; child;
       child = metaTreeGetNextSibling(child)) {
    const metaObjPrototypeRefC<mBaseShape2dC> ref = mBaseShape2dC::castFromNode(child);
    if (!ref) continue;
    metaObjPrototypeBindingC binding = ref.bind();
    ref->scale(factor);
  }
}

void mBaseShapes2dC::transformShapes(const double m[9]) {
  for (metaTreePtrT child = getNode() ? metaTreeGetFirstChild(getNode()) : nullptr; child;
       child = metaTreeGetNextSibling(child)) {
    const metaObjPrototypeRefC<mBaseShape2dC> ref = mBaseShape2dC::castFromNode(child);
    if (!ref) continue;
    metaObjPrototypeBindingC binding = ref.bind();
    // The result is not looked at: a shape whose class has no transform of its own stays in place
    // while its siblings move.
    ref->transform(m);
  }
}
