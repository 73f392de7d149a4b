#include "KorvMetaApi/model3d/m3ddrilling.h"

#include <cmath>

#include "KorvMetaApi/metaread/metaleaf.h"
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
vectorC3d<double> mapDirection(const matrixC4x4<double>& m, const vectorC3d<double>& v) {
  vectorC3d<double> r{m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                      m[2] * v.x + m[6] * v.y + m[10] * v.z};
  const double len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  if (!(len > 0) || !std::isfinite(len)) return vectorC3d<double>{};
  const double inv = 1.0 / len;
  return {r.x * inv, r.y * inv, r.z * inv};
}

// The optional lengths, in the order scale and transform treat them.
const char* const kOptionalLengths[] = {"COUNTERBOREDEPTH",    "COUNTERBOREDIAMETER",    "COUNTERSINKDEPTH",
                                        "ENDCOUNTERSINKDEPTH", "ENDCOUNTERBOREDEPTH",   "ENDCOUNTERBOREDIAMETER"};

}  // namespace

bool m3dVectorsParallel(const double a[3], const double b[3]) {
  const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  if (!(la > 0) || !(lb > 0)) return false;
  const double c = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (la * lb);
  return std::fabs(1 - std::fabs(c)) <= 1e-10;
}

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
  const vectorC3d<double> y{d.y * x.z - d.z * x.y, d.z * x.x - d.x * x.z, d.x * x.y - d.y * x.x};
  const vectorC3d<double> z{x.y * y.z - x.z * y.y, x.z * y.x - x.x * y.z, x.x * y.y - x.y * y.x};
  matrixC4x4<double> m;
  const double values[16] = {x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, o.x, o.y, o.z, 1};
  for (int i = 0; i < 16; ++i) m[i] = values[i];
  return m;
}

// ---- the feature slots ---------------------------------------------------------------------------

int32_t m3dFeatDrillingC::scale(double factor) {
  m3dFeatGenC::scale(factor);  // annotation sets and alternate history
  if (!isValid()) return 1;
  setDepth(getDepth() * factor);
  setDiameter(getDiameter() * factor);
  const vectorC3d<double> p = getStartPoint();
  setStartPoint({p.x * factor, p.y * factor, p.z * factor});
  for (const char* name : kOptionalLengths) scaleIfPresent(*this, name, factor);
  return 1;
}

int32_t m3dFeatDrillingC::transform(const matrixC4x4<double>& m) {
  m3dFeatGenC::transform(m);  // annotation sets and alternate history
  if (!isValid()) return 1;
  const double s = m[15];  // the drilling's length factor
  const vectorC3d<double> p = getStartPoint();
  const vectorC3d<double> q{m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
  setDirection(mapDirection(m, getDirection()));
  setOrientation(mapDirection(m, getOrientation()));
  setDepth(getDepth() * s);
  setDiameter(getDiameter() * s);
  setStartPoint({q.x * s, q.y * s, q.z * s});
  for (const char* name : kOptionalLengths) scaleIfPresent(*this, name, s);
  return 1;
}

int32_t m3dFeatDrillingC::collectAxes(pageMemC<m3dFeatAxisS>& axes) {
  // Only looks at the history: collecting axes must not leave an empty "HISTORY" behind.
  const metaTreePtrT history = findChild(key("HISTORY"));
  for (metaTreePtrT child = metaTreeGetFirstChild(history); child; child = metaTreeGetNextSibling(child)) {
    pageMemC<m3dFeatAxisS> own;
    m3dFeatGenC(child, 0).collectAxes(own);
    for (int32_t i = 0; i < own.count(); ++i) axes.add(own[i]);
  }
  return axes.count();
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
  setStartPoint({p.x + d.x * depth, p.y + d.y * depth, p.z + d.z * depth});
  setDirection({d.x * -1.0, d.y * -1.0, d.z * -1.0});
  const vectorC3d<double> o = getOrientation();
  setOrientation({o.x * -1.0, o.y * -1.0, o.z * -1.0});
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
