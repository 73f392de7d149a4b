/*
 * Reads, scales and moves named frames and a two-corner box, all stored as values in nodes of the
 * document tree. The classes are views on such nodes, so scale and transform rewrite the stored
 * values in place. connPointOfReference joins the pieces: it resolves a mate reference to a member
 * of the assembly, goes on to that member's part and picks the point by name from the part's
 * connection list.
 */
#include "KorvMetaApi/model3d/m3dconnpoint.h"

#include <algorithm>

#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/model3d/m3dasm.h"
#include "KorvMetaApi/model3d/m3dpart.h"

META_REGISTER_HELPER(m3dConnPointC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dConnectionsC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dBoundingBoxC, m3dGeomOpBaseC, "m3dGeomOpBaseC")

namespace {
mzComStringC key(const char* text) { return mzComStringC(text, -1); }
}  // namespace

// ---- connection points -------------------------------------------------------------------------

mzComStringC m3dConnPointC::getName(bool* ok) { return metaObjStrC::getChildString(*this, "NAME", ok); }

mObjMatrix4x4C m3dConnPointC::getMatrixObject() {
  return mObjMatrix4x4C(getOrCreateChild(mObjMatrix4x4C::keyName()), 0);
}

matrixC4x4<double> m3dConnPointC::getMatrix(bool* ok) const {
  matrixC4x4<double> m;
  int32_t valid = 0;
  // findChild, unlike getMatrixObject, adds no "MAT", so this read leaves the tree as it is;
  // without the child, valid stays 0.
  if (metaTreePtrT mat = findChild(mObjMatrix4x4C::keyName())) metaObjMatrix4x4C(mat, 0).getMatrix(m, valid);
  if (ok) *ok = valid != 0;
  return m;
}

void m3dConnPointC::setMatrix(const matrixC4x4<double>& m) {
  if (!getNode()) return;
  getMatrixObject().setMatrix(m);
}

bool m3dConnPointC::isConnPoint() const { return isConnPointNode(getNode()); }

bool isConnPointNode(metaTreePtrT node) { return node && metaObjectC(node, 0).isKey(m3dConnPointC::keyName()); }

int32_t m3dConnPointC::scale(double factor) {
  if (!getNode()) return 0;
  getMatrixObject().scaleTranslation(factor);
  return 1;
}

int32_t m3dConnPointC::transform(const matrixC4x4<double>& m) {
  if (!getNode()) return 0;
  matrixC4x4<double> placed = m * getMatrix();
  // The test is on the product, not on M: a mirroring M applied to a frame that is already
  // left-handed gives a right-handed one, and nothing is flipped. Example: the identity frame
  // under diag(-1, 1, 1) gets x = (-1, 0, 0), determinant -1; negating y to (0, -1, 0) brings it
  // back to +1.
  if (placed.isMirror()) placed.setYAxis(placed.getYAxis() * -1.0);
  getMatrixObject().setMatrix(placed);
  return 1;
}

// ---- bounding box ------------------------------------------------------------------------------

metaObjListPoint3dContainerC m3dBoundingBoxC::getPoints() {
  return metaObjListPoint3dContainerC(getOrCreateChild("POINTS3D"), 0);
}

int32_t m3dBoundingBoxC::hasPoints() const { return hasChild(key("POINTS3D")) ? 1 : 0; }

int32_t m3dBoundingBoxC::scale(double factor) {
  if (!getNode()) return 0;
  const metaObjListPoint3dContainerC points = getPoints();
  // Every stored coordinate in place: a point with other than three values keeps its count.
  for (int32_t i = 0; i < points.count(); ++i) metaObjPoint3dC(points.getNodeAt(i), 0).scaleValues(factor);
  return 1;
}

int32_t m3dBoundingBoxC::transform(const matrixC4x4<double>& m) {
  const metaTreePtrT list = findChild(key("POINTS3D"));
  if (!list) return 1;
  const metaObjListPoint3dContainerC points(list, 0);
  vectorC3d<double> c[2];
  for (int i = 0; i < 2; ++i) {
    int32_t ok = 0;
    points.getPoint(i, c[i], ok);  // (0, 0, 0) when the corner is missing or not three values
    c[i] = m.mapPoint(c[i]);
  }
  // Both corners are read before either is written, because each result mixes the two. Example: a
  // quarter turn about z maps (0, 0, 0) and (2, 1, 0) to (0, 0, 0) and (-1, 2, 0), which gives lo
  // (-1, 0, 0) and hi (0, 2, 0).
  const vectorC3d<double> lo{std::min(c[0].x, c[1].x), std::min(c[0].y, c[1].y), std::min(c[0].z, c[1].z)};
  const vectorC3d<double> hi{std::max(c[0].x, c[1].x), std::max(c[0].y, c[1].y), std::max(c[0].z, c[1].z)};
  // A missing corner is not created.
  if (metaTreePtrT p0 = points.getNodeAt(0)) metaObjPoint3dC(p0, 0).setPoint(lo);
  if (metaTreePtrT p1 = points.getNodeAt(1)) metaObjPoint3dC(p1, 0).setPoint(hi);
  return 1;
}

m3dConnPointC m3dConnectionsC::findConnPoint(const mzComStringC& name) const {
  const mzComStringC pointKey("CONNPOINT", -1);
  for (metaTreePtrT c = metaTreeGetFirstChild(getNode()); c; c = metaTreeGetNextSibling(c)) {
    m3dConnPointC point(c, 0);
    // The key is tested first because getName creates a missing "NAME", which must not happen to
    // children of other kinds.
    if (point.isKey(pointKey) && point.getName() == name) return point;
  }
  return m3dConnPointC();
}

// ---- references --------------------------------------------------------------------------------

void connPointOfReference(const mzComStringC& reference, m3dConnPointC& out, const m3dAsmC& assembly) {
  m3dMemberC member;
  memberOfReference(reference, member, assembly);
  // Only a part member has connection points. Asking an assembly member for its "PART" would add an
  // empty part, which from then on would stand for the member's document in place of the assembly.
  if (!member.isMember() || !member.hasPart()) {
    // Clears out, so that a point left from an earlier call is not taken for the result.
    out = m3dConnPointC();
    return;
  }
  out = member.getPartDocument().getConnections().findConnPoint(textBeforeFirstAt(reference));
}
