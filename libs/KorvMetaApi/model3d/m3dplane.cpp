/*
 * Builds and reads work planes as "PLANE" tree nodes, with the kind in "TYP" and the placement in
 * a matrix. A building constructor takes over a fresh node, then fills in name, type and matrix;
 * the basic planes draw all three from one constant table. An offset plane computes its matrix
 * from the reference plane once, at construction, and also records flip, distance and reference
 * name. The parameter lists convert such records between typed child nodes and plain values, and a
 * failed read leaves fixed defaults in the outputs.
 */
#include "KorvMetaApi/model3d/m3dplane.h"

#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/metaread/metatree.h"

META_REGISTER_HELPER(m3dPlaneC, m3dFeatGenC, "m3dFeatGenC")
META_REGISTER_HELPER(m3dPlaneC, m3dGeomOpBaseC, "m3dGeomOpBaseC")

namespace {

// A plane without "TYP" matches no type. The lookup uses findChild, so the kind tests can run on a
// const plane without adding a node.
bool typeIs(const metaObjectC& plane, const char* type) {
  const metaTreePtrT node = plane.findChild(mzComStringC("TYP"));
  return node && metaObjKeyC(node, 0).get() == mzComStringC(type);
}

// The basic planes, columns given as x direction, y direction, normal; origin 0.
struct BasicPlaneS {
  const char* type;
  const char* name;
  double x[3], y[3], n[3];
};
// Each row is right-handed: x cross y gives the normal. For ZX, (1,0,0) cross (0,0,-1) is (0,1,0),
// which is why its y direction is negative; a changed sign would mirror the plane.
constexpr BasicPlaneS kBasicPlanes[] = {
    {"XY", "Plane XY", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"ZX", "Plane ZX", {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {"YZ", "Plane YZ", {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
};

const BasicPlaneS* findBasicPlane(const mzComStringC& type) {
  for (const BasicPlaneS& p : kBasicPlanes)
    if (type == mzComStringC(p.type)) return &p;
  return nullptr;
}

// Fills the three direction columns, four elements apart, over a default matrix; elements 12 to 14
// are not written, so the origin stays at the default 0.
matrixC4x4<double> matrixOf(const BasicPlaneS& p) {
  matrixC4x4<double> m;
  for (int i = 0; i < 3; ++i) {
    m[i] = p.x[i];
    m[4 + i] = p.y[i];
    m[8 + i] = p.n[i];
  }
  return m;
}

const char* const kAxisKeys[] = {"PA_X", "PA_Y", "PA_Z"};

}  // namespace

// ---- m3dPlaneC ----------------------------------------------------------------------------------

m3dPlaneC::m3dPlaneC(int owned) : metaObjectVirtualDataBaseC(), m3dFeatGenC() {
  // The temporary only names the new node; this view takes it over with the caller's flag.
  const metaObjectC fresh(keyName(), 0);
  metaViewTakeNode(*this, fresh, owned);
}

// Unlike the kind tests, this may add an empty "TYP" child to the tree, so use those tests where
// the node must stay as it is.
mzComStringC m3dPlaneC::getType() {
  const metaTreePtrT node = getOrCreateChild("TYP");
  return node ? metaObjKeyC(node, 0).get() : mzComStringC();
}

bool m3dPlaneC::isAbsPlane() const { return typeIs(*this, "ABS_PLANE"); }
bool m3dPlaneC::isOffsetPlane() const { return typeIs(*this, "OFF_TO_PLANE"); }
bool m3dPlaneC::isRotPlane() const { return typeIs(*this, "ROT_TO_PLANE"); }
bool m3dPlaneC::isPlaneXY() const { return typeIs(*this, "XY"); }
bool m3dPlaneC::isPlaneYZ() const { return typeIs(*this, "YZ"); }
bool m3dPlaneC::isPlaneZX() const { return typeIs(*this, "ZX"); }
int32_t m3dPlaneC::isBasicPlane() const { return (isPlaneXY() || isPlaneZX() || isPlaneYZ()) ? 1 : 0; }

// ---- building constructors ----------------------------------------------------------------------

m3dAbsPlaneC::m3dAbsPlaneC(const mzComStringC& name, const matrixC4x4<double>& matrix, int owned)
    : metaObjectVirtualDataBaseC(), m3dPlaneC(m3dPlaneC(0), owned) {
  setName(name);
  setMatrix(matrix);
  setType(mzComStringC("ABS_PLANE"));
}

// The temporary m3dPlaneC(0) does not own its node, so its destruction leaves the node to this
// view, which holds it under the caller's flag.
m3dBasicPlaneC::m3dBasicPlaneC(const mzComStringC& type, int owned)
    : metaObjectVirtualDataBaseC(), m3dPlaneC(m3dPlaneC(0), owned) {
  if (const BasicPlaneS* p = findBasicPlane(type)) {
    setName(p->name);
    setType(type);
    setMatrix(matrixOf(*p));
  }
}

matrixC4x4<double> m3dBasicPlaneC::basicMatrix(const mzComStringC& type) {
  const BasicPlaneS* p = findBasicPlane(type);
  return p ? matrixOf(*p) : matrixC4x4<double>();
}

m3dOffsetPlaneC::m3dOffsetPlaneC(const m3dFeatGenC& reference, const mzComStringC& name, int flip, double offset,
                                 int owned)
    : metaObjectVirtualDataBaseC(), m3dPlaneC() {
  // Returning before metaViewTakeNode is what leaves this view without a node; later steps all
  // rely on having one.
  if (!m3dFeatGenC::isPlane(reference)) return;
  metaViewTakeNode(*this, m3dPlaneC(0), owned);
  setName(name);
  setType(mzComStringC("OFF_TO_PLANE"));
  // The reference is only read; a view of its node keeps the caller's view untouched.
  m3dFeatGenC ref(reference.getNode(), 0);
  matrixC4x4<double> m = ref.getMatrix();
  // Only the matrix gets the signed distance; the parameters keep flip and the offset as given.
  // With the normal along z, reference origin z = 2, offset 5 and flip set, the new origin is z =
  // -3, while flip 1 and offset 5 are recorded.
  const double s = flip ? -offset : offset;
  setMatrix(m.setTranslation(m.getTranslation() + m.getZAxis() * s));
  setOffsetPlane(flip ? 1 : 0, offset, ref.getName());
}

// ---- parameter lists ----------------------------------------------------------------------------

bool m3dOffsetPlaneParamC::read(int32_t& flip, double& offset, mzComStringC& referenceName) const {
  flip = 0;
  offset = 0.0;
  referenceName = mzComStringC();
  if (count() != 3) return false;
  flip = metaObjIntNodeC(get(0), 0).get();
  offset = metaObjDoubleNodeC(get(1), 0).get();
  referenceName = metaObjStrNodeC(get(2), 0).get();
  return true;
}

void m3dOffsetPlaneParamC::write(int32_t flip, double offset, const mzComStringC& referenceName) {
  if (!isValid()) return;
  const int32_t flag = flip ? 1 : 0;
  // With three children present their values are overwritten, so the child nodes themselves stay
  // in place; any other count rebuilds the list in the order that read expects.
  if (count() == 3) {
    metaTreeSetInt(get(0), flag);
    metaTreeSetDouble(get(1), offset);
    metaTreeSetString(get(2), referenceName);
    return;
  }
  removeAllChildren();
  appendChild(metaTreeNewIntNode(flag));
  appendChild(metaTreeNewDoubleNode(offset));
  appendChild(metaTreeNewStringNode(referenceName));
}

bool m3dRotPlaneParamC::read(double& angle, mzComStringC& referenceName, int32_t& axis) const {
  angle = 0.0;
  referenceName = mzComStringC();
  axis = 0;
  const metaTreePtrT a = get(0), n = get(1), k = get(2);
  // Only the first three elements are checked, so further children do not make the read fail,
  // unlike the exact count demanded for offset planes.
  if (!a || !metaTreeHoldsNumber(a) || !n || !metaTreeHoldsString(n) || !k || !metaTreeHasName(k)) return false;
  const mzComStringC key = metaTreeReadName(k);
  for (int32_t i = 0; i < 3; ++i) {
    if (key == mzComStringC(kAxisKeys[i])) {
      // The outputs are set only once the axis key has matched, so an unknown key still returns
      // the defaults from above.
      angle = metaTreeReadNumber(a);
      referenceName = metaTreeReadString(n);
      axis = i;
      return true;
    }
  }
  return false;
}

void m3dRotPlaneParamC::write(double angle, const mzComStringC& referenceName, int32_t axis) {
  if (!isValid()) return;
  removeAllChildren();
  appendChild(metaTreeNewDoubleNode(angle));
  appendChild(metaTreeNewStringNode(referenceName));
  appendChild(metaTreeNewKeyNode(axis >= 0 && axis < 3 ? mzComStringC(kAxisKeys[axis]) : mzComStringC()));
}
