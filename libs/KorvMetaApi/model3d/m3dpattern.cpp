/*
 * Answers geometric and reference questions about a pattern feature and keeps it consistent when
 * it is scaled, transformed or renamed. The base feature is not stored but looked up by name in
 * the parent collection, and its sketch is found the same way; the plane comparisons and the
 * boolean operation build on these lookups. Resolved copies are cached under HISTORY: scale and
 * transform drop them, while the axis query and renaming go through getHistory. A counter per
 * thread bounds the recursion when a pattern's base is itself a pattern.
 */
#include "KorvMetaApi/model3d/m3dfeatutil.h"
#include "KorvMetaApi/model3d/m3dpattern.h"

#include <cmath>

#include "KorvMetaApi/model3d/m3dannotation.h"
#include "KorvMetaApi/model3d/m3dpartitems.h"

namespace {

constexpr double kDegPerRad = 180.0 / 3.141592653589793;

mzComStringC key(const char* text) { return mzComStringC(text); }

metaTreePtrT childOf(metaTreePtrT node, const char* k) { return m3dChildOf(node, k); }
mzComStringC stringOf(metaTreePtrT node, const char* k) { return m3dChildString(node, k); }

vectorC3d<double> point3dOf(metaTreePtrT node) {
  vectorC3d<double> p;
  int32_t ok = 0;
  if (node) metaObjPoint3dC(node, 0).getPoint(p, ok);
  return p;
}

// Angle in degrees from 0 up to 360, measured clockwise because y is negated: (1, 0) gives 0, (0,
// -1) gives 90 and (0, 1) gives 270. getPositionMatrix allows for this in the order of its
// subtraction.
double polarAngle(const vectorC2d& v) {
  double a = std::atan2(-v.y, v.x) * kDegPerRad;
  if (a > 360.0) a -= 360.0;
  if (a < 0.0) a += 360.0;
  return a;
}

matrixC4x4<double> translation(const vectorC3d<double>& p) {
  matrixC4x4<double> t;
  return t.setTranslation(p);
}

// Nested base-feature queries (a pattern of a pattern) end here: a malformed document may name
// the pattern itself or a cycle of patterns as the base.
constexpr int kMaxBaseDepth = 32;
// One counter per thread, so queries running in parallel do not use up each other's depth.
thread_local int g_baseDepth = 0;

// Counts the level even when it is over the limit, and the destructor takes it back in either
// case, so the counter stays balanced on an early return. Levels 1 to 32 are ok; the 33rd is not.
struct depthGuardS {
  bool ok;
  depthGuardS() : ok(++g_baseDepth <= kMaxBaseDepth) {}
  ~depthGuardS() { --g_baseDepth; }
};

}  // namespace

// ---- numeric helpers --------------------------------------------------------------------------

double m3dPatternDot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The limit is absolute, so the lengths of the vectors matter: it is a test of angle only for unit
// vectors.
bool m3dPatternIsPerpendicular(const double a[3], const double b[3]) { return std::fabs(m3dPatternDot(a, b)) < 1e-10; }

bool m3dPatternAgree(const double a[3], const double b[3], double t) {
  // Written as a negated comparison so that a NaN in either vector counts as a difference.
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(a[i] - b[i]) <= t)) return false;
  return true;
}

// Counter-clockwise angle from a to b, the opposite sense to polarAngle: from (1, 0) to (0, 1) it
// is 90, and with the arguments exchanged it is 270.
double angleBetween2d(const vectorC2d& a, const vectorC2d& b) {
  double angle = std::atan2(b.x * (-a.y) + b.y * a.x, b.x * a.x + b.y * a.y) * kDegPerRad;
  if (angle > 360.0) angle -= 360.0;
  if (angle < 0.0) angle += 360.0;
  return angle;
}

matrixC4x4<double> m3dInvertRigid(const matrixC4x4<double>& m) {
  matrixC4x4<double> r(false);
  return m.invertRigid(r);
}

vectorC3d<double> m3dMapPoint(const matrixC4x4<double>& m, const vectorC3d<double>& p) { return m.mapPoint(p); }

// ---- the pattern's parts ------------------------------------------------------------------------

mObjPoint3dC m3dFeatPatternBaseFeatC::getPoint() { return mObjPoint3dC(getOrCreateChild("POINT3D"), 0); }

void m3dFeatPatternBaseFeatC::setPoint(double x, double y, double z) {
  mObjPoint3dC p = getPoint();
  if (p.isValid()) p.setPoint({x, y, z});
}

int32_t m3dFeatPatternBaseFeatC::scale(double factor) {
  if (!isValid()) return 1;
  const vectorC3d<double> p = point3dOf(getPoint().getNode());
  setPoint(p.x * factor, p.y * factor, p.z * factor);
  return 1;
}

int32_t m3dFeatPatternBaseFeatC::transform(const matrixC4x4<double>& m) {
  if (!isValid()) return 1;
  const vectorC3d<double> p = m.mapPoint(point3dOf(getPoint().getNode()));
  setPoint(p.x, p.y, p.z);
  return 1;
}

m3dFeatPatternSketchPointsC m3dFeatPatternSketchC::getSketchPoints() {
  return m3dFeatPatternSketchPointsC(getOrCreateChild("FPSKETCHPOINTS"), 0);
}

m3dFeatPatternRotCenterPointC m3dFeatPatternSketchC::getRotationCenter() {
  return m3dFeatPatternRotCenterPointC(getOrCreateChild("FPSKETCHROTCP"), 0);
}

bool m3dFeatPatternSketchC::hasRotationCenter() const { return hasChild(key("FPSKETCHROTCP")); }

int32_t m3dFeatPatternSketchC::scale(double factor) {
  if (!isValid()) return 1;
  m3dSketchBaseC::scale(factor);
  const m3dFeatPatternSketchPointsC points = getSketchPoints();
  for (metaTreePtrT p = points.getFirst(metaObjListPoint2dContainerC::keyName()); p;
       p = points.next(p, metaObjListPoint2dContainerC::keyName()))
    metaObjPoint2dC(p, 0).scaleValues(factor);
  // Asks before calling getRotationCenter, which would create the child. The mere presence of
  // FPSKETCHROTCP makes getPositionMatrix rotate the copies.
  if (hasRotationCenter()) getRotationCenter().scaleValues(factor);
  return 1;
}

// ---- the pattern's views and queries ------------------------------------------------------------

m3dFeatPatternSketchC m3dFeatPatternC::getPatternSketch() {
  return m3dFeatPatternSketchC(getOrCreateChild("FPSKETCH"), 0);
}

// Uses plain child lookups, so a query adds nothing to the pattern. The name search also enters
// alternate histories, so the base found may lie inside another feature. An empty view means no
// usable base, and callers test getNode().
m3dFeatGenC m3dFeatPatternC::findBaseFeature() const {
  const metaTreePtrT base = childOf(getNode(), "FPBASEFEAT");
  if (!base || !childOf(base, "NAME")) return m3dFeatGenC();
  const m3dFeatureBaseCollectionC collection = getParentCollection();
  if (!collection.getNode()) return m3dFeatGenC();
  const m3dFeatGenC found = collection.findFeatureByName(stringOf(base, "NAME"));
  // A pattern that names itself has no base feature.
  if (found.getNode() == getNode()) return m3dFeatGenC();
  return found;
}

// A BASE or CUT names its sketch in USED; a sweep is represented by its first section. For other
// kinds of base, a pattern included, there is no sketch, and the plane comparisons below then
// return false.
m3dSketchC m3dFeatPatternC::getBaseFeatureSketch() const {
  const m3dFeatGenC base = findBaseFeature();
  const metaTreePtrT b = base.getNode();
  mzComStringC sketchName;
  if (m3dNodeHasKey(b, "BASE") || m3dNodeHasKey(b, "CUT")) {
    if (!childOf(b, "USED")) return m3dSketchC();
    sketchName = stringOf(b, "USED");
  } else if (m3dNodeHasKey(b, "SWEEP")) {
    const metaTreePtrT list = childOf(b, "SWEEPSKLIST");
    if (!list || !metaTreeGetFirstChild(list)) return m3dSketchC();
    sketchName = metaObjListStrContainerC(list, 0).get(0);
  } else {
    return m3dSketchC();
  }
  const m3dFeatureBaseCollectionC collection = getParentCollection();
  return m3dSketchC(collection.findFeatureByName(sketchName).getNode(), 0);
}

// Gives the matrix that takes the base feature to pattern point a, a point in sketch coordinates.
// Without a rotation centre this is the shift t from the base point b to a; with one, the copy is
// also turned about a, so that it faces the centre as the base does.
matrixC4x4<double> m3dFeatPatternC::getPositionMatrix(const vectorC2d& a) {
  const metaTreePtrT sketch = childOf(getNode(), "FPSKETCH");
  const matrixC4x4<double> m = m3dChildMatrix(sketch);
  const matrixC4x4<double> mi = m3dInvertRigid(m);
  const vectorC3d<double> b = point3dOf(childOf(childOf(getNode(), "FPBASEFEAT"), "POINT3D"));
  const matrixC4x4<double> t = translation(m.mapPoint({a.x, a.y, 0.0}) - b);

  const metaTreePtrT centreNode = childOf(sketch, "FPSKETCHROTCP");
  if (!centreNode) return t;
  vectorC2d c;
  int32_t ok = 0;
  metaObjPoint2dC(centreNode, 0).getPoint(c.x, c.y, ok);

  // The base point dropped onto the pattern plane, in sketch coordinates.
  const vectorC3d<double> n = m.getZAxis();
  // Subtracts from b its distance to the plane along the normal. Only the direction from the
  // centre to this foot point is used, so a base point off the plane still gives a proper angle.
  const vectorC3d<double> qs = mi.mapPoint(b - n * n.dot(b - m.getTranslation()));
  const vectorC2d u{qs.x - c.x, qs.y - c.y};
  const vectorC2d ac{a.x - c.x, a.y - c.y};
  // A point on the centre has no direction from it, so the copy is only shifted.
  if (std::hypot(ac.x, ac.y) <= 1e-5) return t;
  // Both angles run clockwise, so this difference is the counter-clockwise turn from u to ac: with
  // u = (1, 0) and ac = (0, 1) it is 0 - 270 = -270 degrees, the same as +90.
  const double theta = (polarAngle(u) - polarAngle(ac)) / kDegPerRad;

  matrixC4x4<double> rz;
  rz[0] = std::cos(theta);
  rz[1] = std::sin(theta);
  rz[4] = -std::sin(theta);
  rz[5] = std::cos(theta);
  const matrixC4x4<double> ta = translation({a.x, a.y, 0.0});
  const matrixC4x4<double> tai = translation({-a.x, -a.y, 0.0});
  // Read from the right: shift to the pattern point, go to sketch coordinates, move a to the
  // origin, turn, move back and return to part coordinates. The turn comes after the shift, so the
  // base point stays on a.
  return m * ta * rz * tai * mi * t;
}

namespace {

// Normal and origin of the pattern plane and of the base feature's sketch.
struct patternFramesS {
  double n[3], o[3], n2[3], o2[3];
  bool hasSketch;
};

patternFramesS framesOf(const m3dFeatPatternC& p) {
  patternFramesS f{};
  const matrixC4x4<double> m = m3dChildMatrix(childOf(p.getNode(), "FPSKETCH"));
  const m3dSketchC s = p.getBaseFeatureSketch();
  const matrixC4x4<double> m2 = m3dChildMatrix(s.getNode());
  for (int i = 0; i < 3; ++i) {
    f.n[i] = m[8 + i];
    f.o[i] = m[12 + i];
    f.n2[i] = m2[8 + i];
    f.o2[i] = m2[12 + i];
  }
  // n2 and o2 mean something only when this is true; test it before using them.
  f.hasSketch = s.getNode() != nullptr;
  return f;
}

}  // namespace

bool m3dFeatPatternC::isBasePointOnPatternPlane() {
  const matrixC4x4<double> m = m3dChildMatrix(childOf(getNode(), "FPSKETCH"));
  const vectorC3d<double> b = point3dOf(childOf(childOf(getNode(), "FPBASEFEAT"), "POINT3D"));
  return std::fabs(m.getZAxis().dot(b - m.getTranslation())) < 1e-8;
}

bool m3dFeatPatternC::isBaseAxisParallelToPatternNormal() {
  const matrixC4x4<double> m = m3dChildMatrix(childOf(getNode(), "FPSKETCH"));
  const double n[3] = {m[8], m[9], m[10]};
  m3dFeatGenC base = findBaseFeature();
  return base.getNode() && base.isAxisParallel(n);
}

bool m3dFeatPatternC::isBaseSketchSameDirection() {
  const patternFramesS f = framesOf(*this);
  // For unit normals this allows about 0.08 degrees. Opposite normals give -1 and fail.
  return f.hasSketch && m3dPatternDot(f.n, f.n2) > 0.999999;
}

bool m3dFeatPatternC::isBaseSketchPerpendicular() {
  const patternFramesS f = framesOf(*this);
  return f.hasSketch && m3dPatternIsPerpendicular(f.n, f.n2);
}

bool m3dFeatPatternC::isBaseSketchParallel() {
  const patternFramesS f = framesOf(*this);
  if (!f.hasSketch) return false;
  return m3dVectorsParallel(f.n, f.n2);
}

bool m3dFeatPatternC::isBaseSketchCoplanar() {
  if (!isBaseSketchParallel()) return false;
  const patternFramesS f = framesOf(*this);
  const double d[3] = {f.o2[0] - f.o[0], f.o2[1] - f.o[1], f.o2[2] - f.o[2]};
  // The planes are known to be parallel here, so the offset between the origins along the normal
  // is the distance between them; a shift within the plane does not count.
  return std::fabs(m3dPatternDot(f.n, d)) < 1e-8;
}

// ---- the feature slots --------------------------------------------------------------------------

int32_t m3dFeatPatternC::scale(double factor) {
  if (!isValid()) return 1;
  if (const metaTreePtrT sets = findChild(key("ANNOTATIONSETS"))) m3dGeomOpBaseC(sets, 0).scale(factor);
  // The cached copies no longer fit; the next getHistory builds them again.
  removeChild(key("HISTORY"));
  getBaseFeature().scale(factor);
  getPatternSketch().scale(factor);
  return 1;
}

int32_t m3dFeatPatternC::transform(const matrixC4x4<double>& m) {
  if (!isValid()) return 1;
  if (const metaTreePtrT sets = findChild(key("ANNOTATIONSETS"))) m3dGeomOpBaseC(sets, 0).transform(m);
  removeChild(key("HISTORY"));
  getPatternSketch().transform(m);
  getBaseFeature().transform(m);
  return 1;
}

int32_t m3dFeatPatternC::collectAxes(pageMemC<m3dFeatAxisS>& axes) {
  m3dFeatureBaseCollectionC history;
  getHistory(history);
  return m3dCollectFeatureAxes(history.getNode(), axes);
}

// The base may be a pattern too, and its own query then comes back here one level deeper. Past the
// depth limit, or without a base, the answer is 2, which m3dFeatApplyAlternateHistory does not
// count as a solid feature.
int32_t m3dFeatPatternC::getBooleanOperation() {
  depthGuardS guard;
  if (!guard.ok) return 2;
  m3dFeatGenC base = findBaseFeature();
  return base.getNode() ? base.getBooleanOperation() : 2;
}

int32_t m3dFeatPatternC::collectUsedNames(pageMemC<mzComStringC>& names) {
  const m3dFeatGenC base = findBaseFeature();
  // Adds exactly one entry, an empty name when the base cannot be found. What the base itself uses
  // is not listed.
  names.add(base.getNode() ? stringOf(base.getNode(), "NAME") : mzComStringC());
  return 1;
}

// The base name has to change before getHistory runs. renameFeature has already renamed the
// feature itself, so resolving the copies through the old name would no longer find it. The result
// adds up the base name, the sketch's plane reference and the references inside the copies.
int32_t m3dFeatPatternC::renameReference(const mzComStringC& oldName, const mzComStringC& newName) {
  if (!isValid()) return 0;
  int32_t count = 0;
  const metaTreePtrT base = childOf(getNode(), "FPBASEFEAT");
  if (base && childOf(base, "NAME") && stringOf(base, "NAME") == oldName) {
    getBaseFeature().setName(newName);
    ++count;
  }
  if (const metaTreePtrT sketch = childOf(getNode(), "FPSKETCH"))
    count += m3dFeatPatternSketchC(sketch, 0).renamePlaneReference(oldName, newName);
  // The copies follow as well (resolved now, with the names as renamed above).
  m3dFeatureBaseCollectionC history;
  getHistory(history);
  metaObjEnumC e(metaTreeGetFirstChild(history.getNode()));
  // The loop body runs before next() is asked, so an empty history has to be ruled out first.
  if (e.isValid()) do {
      count += m3dFeatGenC(e.current(), 0).renameReference(oldName, newName);
    } while (e.next());
  return count;
}
