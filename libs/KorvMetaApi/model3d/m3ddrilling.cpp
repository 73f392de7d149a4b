#include "KorvMetaApi/model3d/m3ddrilling.h"

#include <cmath>

#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/model3d/m3dfeatutil.h"
#include "KorvMetaApi/model3d/m3dpartitems.h"

namespace {

mzComStringC key(const char* text) { return mzComStringC(text, -1); }

double readDouble(metaObjectC& self, const char* name, int32_t* found) {
  const metaTreePtrT node = self.getOrCreateChild(name);
  int32_t f = 0;
  const double v = node ? metaObjDoubleC(node, 0).get(f) : 0.0;
  if (found) *found = f;
  return v;
}

void writeDouble(metaObjectC& self, const char* name, double v) {
  if (const metaTreePtrT node = self.getOrCreateChild(name)) metaObjDoubleC(node, 0).set(v);
}

void scaleIfPresent(metaObjectC& self, const char* name, double f) {
  const metaTreePtrT node = self.findChild(key(name));
  if (!node) return;
  metaObjDoubleC value(node, 0);
  value.set(value.get() * f);
}

vectorC3d<double> readPoint(const metaObjPoint3dC& view) {
  vectorC3d<double> p{};
  int32_t ok = 0;
  if (view.isValid()) view.getPoint(p, ok);
  return ok ? p : vectorC3d<double>{};
}

// Exactly three doubles.
void writePoint(metaObjPoint3dC view, const vectorC3d<double>& p) {
  if (view.isValid()) view.setPoint(p);
}

// The linear part of m applied to v, brought to unit length. A zero vector stays zero: it has no
// direction to keep, and dividing by its length would write NaN into the tree.
// Not vectorC3d::normalized(): that one measures with hypot and divides, this one scales by the
// reciprocal of the plain square-root length and also turns an infinite or NaN length into zero;
// the stored directions keep their values bit for bit.
vectorC3d<double> mapUnitDirection(const matrixC4x4<double>& m, const vectorC3d<double>& v) {
  const vectorC3d<double> r = m.mapDirection(v);
  const double len = std::sqrt(r.dot(r));
  if (!(len > 0) || !std::isfinite(len)) return vectorC3d<double>{};
  const double inv = 1.0 / len;
  return {r.x * inv, r.y * inv, r.z * inv};
}

// The optional lengths, in the order scale and transform treat them.
const char* const kOptionalLengths[] = {"COUNTERBOREDEPTH",    "COUNTERBOREDIAMETER",    "COUNTERSINKDEPTH",
                                        "ENDCOUNTERSINKDEPTH", "ENDCOUNTERBOREDEPTH",   "ENDCOUNTERBOREDIAMETER"};

}  // namespace

mDrillingStartPointC m3dFeatDrillingC::getStartPointView() {
  return mDrillingStartPointC(getOrCreateChild("STARTPOINT"), 0);
}
mDrillingDirectionC m3dFeatDrillingC::getDirectionView() {
  return mDrillingDirectionC(getOrCreateChild("DIRECTION"), 0);
}
mDrillingOrientationC m3dFeatDrillingC::getOrientationView() {
  return mDrillingOrientationC(getOrCreateChild("ORIENTATION"), 0);
}

m3dFeatDrillingC m3dFeatDrillingC::createNew(int owned) {
  return m3dFeatDrillingC(metaTreeNewElementNode(keyName()), owned);
}

// ---- values --------------------------------------------------------------------------------------

#define M3D_DRILLING_DOUBLE(Get, Set, name)                                                 \
  double m3dFeatDrillingC::Get(int32_t* found) { return readDouble(*this, name, found); } \
  void m3dFeatDrillingC::Set(double v) { writeDouble(*this, name, v); }
#define M3D_DRILLING_HAS(Has, name) \
  bool m3dFeatDrillingC::Has() const { return hasChild(key(name)); }

M3D_DRILLING_DOUBLE(getDepth, setDepth, "DEPTH")
M3D_DRILLING_DOUBLE(getDiameter, setDiameter, "DIAMETER")
M3D_DRILLING_DOUBLE(getCounterboreDepth, setCounterboreDepth, "COUNTERBOREDEPTH")
M3D_DRILLING_DOUBLE(getCounterboreDiameter, setCounterboreDiameter, "COUNTERBOREDIAMETER")
M3D_DRILLING_DOUBLE(getCountersinkDepth, setCountersinkDepth, "COUNTERSINKDEPTH")
M3D_DRILLING_DOUBLE(getCountersinkAngle, setCountersinkAngle, "COUNTERSINKANGLE")
M3D_DRILLING_DOUBLE(getEndCounterboreDepth, setEndCounterboreDepth, "ENDCOUNTERBOREDEPTH")
M3D_DRILLING_DOUBLE(getEndCounterboreDiameter, setEndCounterboreDiameter, "ENDCOUNTERBOREDIAMETER")
M3D_DRILLING_DOUBLE(getEndCountersinkDepth, setEndCountersinkDepth, "ENDCOUNTERSINKDEPTH")
M3D_DRILLING_DOUBLE(getEndCountersinkAngle, setEndCountersinkAngle, "ENDCOUNTERSINKANGLE")
M3D_DRILLING_HAS(hasCounterboreDepth, "COUNTERBOREDEPTH")
M3D_DRILLING_HAS(hasCounterboreDiameter, "COUNTERBOREDIAMETER")
M3D_DRILLING_HAS(hasCountersinkDepth, "COUNTERSINKDEPTH")
M3D_DRILLING_HAS(hasEndCounterboreDepth, "ENDCOUNTERBOREDEPTH")
M3D_DRILLING_HAS(hasEndCounterboreDiameter, "ENDCOUNTERBOREDIAMETER")
M3D_DRILLING_HAS(hasEndCountersinkDepth, "ENDCOUNTERSINKDEPTH")
M3D_DRILLING_HAS(hasAnnotationSets, "ANNOTATIONSETS")

#undef M3D_DRILLING_DOUBLE
#undef M3D_DRILLING_HAS

int32_t m3dFeatDrillingC::getInverted() {
  const metaTreePtrT node = getOrCreateChild("INVERTED");
  return node ? metaObjIntC(node, 0).get() : 0;
}
void m3dFeatDrillingC::setInverted(int32_t v) {
  if (const metaTreePtrT node = getOrCreateChild("INVERTED")) metaObjIntC(node, 0).set(v);
}
void m3dFeatDrillingC::setConic(int32_t v) {
  if (const metaTreePtrT node = getOrCreateChild("CONIC")) metaObjIntC(node, 0).set(v);
}
void m3dFeatDrillingC::setConeAngle(double v) { writeDouble(*this, "CONEANGLE", v); }
void m3dFeatDrillingC::setSinkAngle(double v) { writeDouble(*this, "SINKANGLE", v); }

vectorC3d<double> m3dFeatDrillingC::getStartPoint() { return readPoint(getStartPointView()); }
void m3dFeatDrillingC::setStartPoint(const vectorC3d<double>& p) { writePoint(getStartPointView(), p); }
vectorC3d<double> m3dFeatDrillingC::getDirection() { return readPoint(getDirectionView()); }
void m3dFeatDrillingC::setDirection(const vectorC3d<double>& d) { writePoint(getDirectionView(), d); }
vectorC3d<double> m3dFeatDrillingC::getOrientation() { return readPoint(getOrientationView()); }
void m3dFeatDrillingC::setOrientation(const vectorC3d<double>& o) { writePoint(getOrientationView(), o); }

matrixC4x4<double> m3dFeatDrillingC::getCoordinateSystem() {
  const vectorC3d<double> o = getStartPoint(), d = getDirection(), x = getOrientation();
  // x the orientation, y = direction x orientation, z = x x y.
  matrixC4x4<double> m;
  return matrixC4x4<double>::setFromAxes(m, o, x, d.cross(x));
}

// ---- the feature slots ---------------------------------------------------------------------------

int32_t m3dFeatDrillingC::scale(double factor) {
  m3dFeatGenC::scale(factor);  // annotation sets and alternate history
  if (!isValid()) return 1;
  setDepth(getDepth() * factor);
  setDiameter(getDiameter() * factor);
  setStartPoint(getStartPoint() * factor);
  for (const char* name : kOptionalLengths) scaleIfPresent(*this, name, factor);
  return 1;
}

int32_t m3dFeatDrillingC::transform(const matrixC4x4<double>& m) {
  m3dFeatGenC::transform(m);  // annotation sets and alternate history
  if (!isValid()) return 1;
  const double s = m[15];  // the drilling's length factor
  const vectorC3d<double> q = m.mapPoint(getStartPoint());
  setDirection(mapUnitDirection(m, getDirection()));
  setOrientation(mapUnitDirection(m, getOrientation()));
  setDepth(getDepth() * s);
  setDiameter(getDiameter() * s);
  setStartPoint(q * s);
  for (const char* name : kOptionalLengths) scaleIfPresent(*this, name, s);
  return 1;
}

int32_t m3dFeatDrillingC::collectAxes(pageMemC<m3dFeatAxisS>& axes) {
  // Only looks at the history: collecting axes must not leave an empty "HISTORY" behind.
  return m3dCollectFeatureAxes(findChild(key("HISTORY")), axes);
}

int32_t m3dFeatDrillingC::expand() {
  // A drilling without features in its history is already a plain feature: it stays as it is and
  // the expansion goes on. Only a history with features takes its place.
  const metaTreePtrT history = findChild(key("HISTORY"));
  if (!history || !metaTreeGetFirstChild(history)) return 1;
  return m3dFeatApplyAlternateHistory(*this);
}

bool m3dFeatDrillingC::isAxisParallel(const double direction[3]) {
  const vectorC3d<double> d = getDirection();
  const double a[3] = {d.x, d.y, d.z};
  return m3dVectorsParallel(a, direction);
}

void m3dFeatDrillingC::reverse() {
  if (!isValid()) return;
  const double depth = getDepth();
  const vectorC3d<double> d = getDirection();
  const vectorC3d<double> p = getStartPoint();
  setStartPoint(p + d * depth);
  setDirection(d * -1.0);
  setOrientation(getOrientation() * -1.0);
  setInverted(getInverted() == 0 ? 1 : 0);
  const double cbd = getCounterboreDepth(), ecbd = getEndCounterboreDepth();
  setCounterboreDepth(ecbd);
  setEndCounterboreDepth(cbd);
  const double cbr = getCounterboreDiameter(), ecbr = getEndCounterboreDiameter();
  setCounterboreDiameter(ecbr);
  setEndCounterboreDiameter(cbr);
  const double csd = getCountersinkDepth(), ecsd = getEndCountersinkDepth();
  setCountersinkDepth(ecsd);
  setEndCountersinkDepth(csd);
  const double csa = getCountersinkAngle(), ecsa = getEndCountersinkAngle();
  setCountersinkAngle(ecsa);
  setEndCountersinkAngle(csa);
}
