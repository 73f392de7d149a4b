// Geometry operations of mesh documents: unit conversion, scaling and transformation, the size box
// of an assembly, merging boxes, thread markers and facet normals.
#include <algorithm>
#include <cmath>

#include "KorvMetaApi/modelexchange/mmesh.h"

namespace {

matrixC4x4<double> uniformScale(double factor) {
  matrixC4x4<double> m;
  m[0] = factor;
  m[5] = factor;
  m[10] = factor;
  return m;
}

vectorC3d<double> componentMin(const vectorC3d<double>& a, const vectorC3d<double>& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
vectorC3d<double> componentMax(const vectorC3d<double>& a, const vectorC3d<double>& b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

bool isEmptyBox(const vectorC3d<double>& lo, const vectorC3d<double>& hi) {
  return lo.x > hi.x || lo.y > hi.y || lo.z > hi.z;
}

// Widens [lo, hi] by the images of the eight corners of the box [a, b] under m.
void addMappedBox(const matrixC4x4<double>& m, const vectorC3d<double>& a, const vectorC3d<double>& b,
                  vectorC3d<double>& lo, vectorC3d<double>& hi) {
  for (int corner = 0; corner < 8; ++corner) {
    const vectorC3d<double> p{(corner & 1) ? b.x : a.x, (corner & 2) ? b.y : a.y, (corner & 4) ? b.z : a.z};
    const vectorC3d<double> q = m.mapPoint(p);
    lo = componentMin(lo, q);
    hi = componentMax(hi, q);
  }
}

// Maps normals by the inverse transpose of the matrix's linear part (up to a positive factor: the
// results are made unit length), so that they stay perpendicular to mapped surfaces also under
// non-uniform scaling. A singular linear part maps them by the linear part itself.
class normalMapC {
 public:
  explicit normalMapC(const matrixC4x4<double>& m) : m_linear(m) {
    const vectorC3d<double> a0 = m.getXAxis(), a1 = m.getYAxis(), a2 = m.getZAxis();
    const double det = m.determinant3x3();
    m_singular = det == 0.0;
    const double sign = det < 0.0 ? -1.0 : 1.0;
    m_c0 = a1.cross(a2) * sign;
    m_c1 = a2.cross(a0) * sign;
    m_c2 = a0.cross(a1) * sign;
  }
  // The unit image of v; (0, 0, 0) when it has no length.
  vectorC3d<double> map(const vectorC3d<double>& v) const {
    const vectorC3d<double> w = m_singular ? m_linear.mapDirection(v) : m_c0 * v.x + m_c1 * v.y + m_c2 * v.z;
    return w.normalized();
  }

 private:
  matrixC4x4<double> m_linear;
  vectorC3d<double> m_c0{}, m_c1{}, m_c2{};
  bool m_singular = false;
};

vectorC3d<double> readPoint(metaTreePtrT node) {
  vectorC3d<double> p{};
  int32_t ok = 0;
  metaObjPoint3dC(node, 0).getPoint(p, ok);
  return ok ? p : vectorC3d<double>{};
}

}  // namespace

// ---- size box ------------------------------------------------------------------------------------

void mMeshSizeC::merge(mMeshSizeC& other) {
  if (!isValid()) return;
  vectorC3d<double> lo{kEmpty, kEmpty, kEmpty};
  vectorC3d<double> hi{-kEmpty, -kEmpty, -kEmpty};
  if (hasMinPk()) getMin(lo);
  if (hasMaxPk()) getMax(hi);
  vectorC3d<double> a{}, b{};
  other.getMin(a);
  other.getMax(b);
  setMin(componentMin(lo, a));
  setMax(componentMax(hi, b));
}

void mMeshSizeC::transform(const matrixC4x4<double>& m) {
  if (!isValid()) return;
  vectorC3d<double> a{}, b{};
  getMin(a);
  getMax(b);
  if (isEmptyBox(a, b)) return;
  vectorC3d<double> lo{kEmpty, kEmpty, kEmpty};
  vectorC3d<double> hi{-kEmpty, -kEmpty, -kEmpty};
  addMappedBox(m, a, b, lo, hi);
  setMin(lo);
  setMax(hi);
}

// ---- parts ---------------------------------------------------------------------------------------

void mMeshPartC::convertUnitBase(double unit, bool) {
  if (!isValid() || unit == 0.0) return;
  mMeshPartPrefsC prefs = getPartPrefs();
  const double old = prefs.getEffectiveUnitBase();
  if (unit == old) return;
  scale(old / unit);
  prefs.setUnitBase(unit);
}

void mMeshPartC::scale(double factor) { transform(uniformScale(factor)); }

void mMeshPartC::transform(const matrixC4x4<double>& m) {
  if (!isValid()) return;
  for (metaTreePtrT p = metaTreeGetFirstChild(getPoints().getNode()); p; p = metaTreeGetNextSibling(p))
    metaObjPoint3dC(p, 0).setPoint(m.mapPoint(readPoint(p)));

  const normalMapC normals(m);
  for (metaTreePtrT n = metaTreeGetFirstChild(getNormals().getNode()); n; n = metaTreeGetNextSibling(n))
    metaObjPoint3dC(n, 0).setPoint(normals.map(readPoint(n)));

  getSize().transform(m);
  // The thread markers lie on the part's geometry and move with it.
  if (mMesh3dBaseC::hasChild(mMeshPartThreadsC::keyName())) transformThreads(m);
}

void mMeshPartC::transformThreads(const matrixC4x4<double>& m) {
  if (isValid()) getThreads().transform(m);
}

// ---- assemblies ----------------------------------------------------------------------------------

void mMeshAsmC::convertUnitBase(double unit, bool recurse) {
  if (!isValid() || unit == 0.0) return;
  mMeshAsmPrefsC prefs = getAsmPrefs();
  const double old = prefs.getEffectiveUnitBase();
  prefs.setUnitBase(unit);
  if (unit != old) scaleOwn(old / unit);
  if (!recurse) return;
  const mMeshMembersC members = getMembers();
  const int32_t n = members.getCount();
  for (int32_t i = 0; i < n; ++i) members.getMember(i).getDocument().convertUnitBase(unit, recurse);
}

void mMeshAsmC::scaleOwn(double factor) {
  if (!isValid()) return;
  const mMeshMembersC members = getMembers();
  const int32_t n = members.getCount();
  for (int32_t i = 0; i < n; ++i) {
    mMeshMemberC member = members.getMember(i);
    matrixC4x4<double> placement = member.getMatrix();
    member.setMatrix(placement.scaleTranslation(factor));
    mMemberExplosionMatrixC explosion = member.getExplosionMatrix();
    matrixC4x4<double> exploded;
    int32_t ok = 0;
    explosion.getMatrix(exploded, ok);
    explosion.setMatrix(exploded.scaleTranslation(factor));
  }
  getSize().transform(uniformScale(factor));
}

void mMeshAsmC::scale(double factor) {
  if (!isValid()) return;
  scaleOwn(factor);
  const mMeshDocPoolC pool = getDocPool();
  const int32_t n = pool.metaObjListContainerC::count();
  for (int32_t i = 0; i < n; ++i) mMeshDocC(pool.get(i), 0).scale(factor);
}

void mMeshAsmC::transform(const matrixC4x4<double>& m) {
  if (!isValid()) return;
  getSize().transform(m);
  const mMeshMembersC members = getMembers();
  const int32_t n = members.getCount();
  for (int32_t i = 0; i < n; ++i) {
    mMeshMemberC member = members.getMember(i);
    member.setMatrix(m * member.getMatrix());
  }
}

void mMeshAsmC::computeSize() {
  if (!isValid()) return;
  vectorC3d<double> lo{mMeshSizeC::kEmpty, mMeshSizeC::kEmpty, mMeshSizeC::kEmpty};
  vectorC3d<double> hi{-mMeshSizeC::kEmpty, -mMeshSizeC::kEmpty, -mMeshSizeC::kEmpty};
  const mMeshMembersC members = getMembers();
  for (int32_t i = 0; i < members.getCount(); ++i) {
    mMeshMemberC member = members.getMember(i);
    mMeshDocC document = member.getDocument();
    // A member without a document, or whose document has no box, adds nothing.
    if (!document.isValid()) continue;
    mMeshSizeC size = document.getSize();
    vectorC3d<double> a{}, b{};
    size.getMin(a);
    size.getMax(b);
    if (isEmptyBox(a, b)) continue;
    addMappedBox(member.getMatrix(), a, b, lo, hi);
  }
  mMeshSizeC own = getSize();
  own.setMin(lo);
  own.setMax(hi);
}

// ---- thread markers ------------------------------------------------------------------------------

void mMeshPartThreadC::transform(const matrixC4x4<double>& m) {
  if (!isValid()) return;
  mMeshPartThreadStartPointC start = getStartPoint();
  mMeshPartThreadEndPointC end = getEndPoint();
  const vectorC3d<double> s = readPoint(start.getNode());
  const vectorC3d<double> e = readPoint(end.getNode());
  start.setPoint(m.mapPoint(s));
  end.setPoint(m.mapPoint(e));
  // The length follows the stretch along the thread's axis; a translation does not change it.
  const vectorC3d<double> axis = e - s;
  const double axisLength = axis.length();
  const double k = axisLength > 0.0 ? m.mapDirection(axis).length() / axisLength
                                    : m.mapDirection({1.0, 0.0, 0.0}).length();
  bool found = false;
  const double value = getThreadValue(&found);
  if (found) setThreadValue(value * k);
}

void mMeshPartThreadsC::transform(const matrixC4x4<double>& m) {
  if (!isValid()) return;
  const int32_t n = getCount();
  for (int32_t i = 0; i < n; ++i) getThread(i).transform(m);
}

// ---- facet normals -------------------------------------------------------------------------------

vectorC3d<double> mMeshPatchC::computeNormal(const mMeshPartPointsC& points, const mMeshPartNormalsC& normals) {
  if (!isValid()) return {};
  metaObjValueBufferT<int32_t> corners;
  getPointNumbers().getValues(corners);
  auto corner = [&](int32_t k) { return k < corners.count() ? corners.data[k] : 0; };
  const vectorC3d<double> p0 = points.getPointValue(corner(0));
  const vectorC3d<double> p1 = points.getPointValue(corner(1));
  const vectorC3d<double> p2 = points.getPointValue(corner(2));
  vectorC3d<double> n = (p1 - p0).cross(p2 - p0).normalized();

  metaObjValueBufferT<int32_t> normalNumbers;
  getNormalNumbers().getValues(normalNumbers);
  const int32_t j0 = normalNumbers.count() > 0 ? normalNumbers.data[0] : 0;
  if (n.dot(normals.getPointValue(j0)) < 0.0) n = n * -1.0;
  return n;
}

vectorC3d<double> mMeshPatchC::computeNormal() {
  mMeshPartC part = getPatches().getPart();
  if (!part.isValid()) return {};
  return computeNormal(part.getPoints(), part.getNormals());
}

// ---- mesh content of a geometry representation ---------------------------------------------------

int32_t mMeshGeomRepContentC::scale(double factor) {
  mMeshDocC(getContent().getNode(), 0).scale(factor);
  return 1;
}

int32_t mMeshGeomRepContentC::transform(const matrixC4x4<double>& m) {
  mMeshDocC(getContent().getNode(), 0).transform(m);
  return 1;
}

void mMeshGeomRepContentC::convertUnitBase(double unit, bool recurse) {
  mMeshDocC(getContent().getNode(), 0).convertUnitBase(unit, recurse);
}
