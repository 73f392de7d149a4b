#include "KorvMetaApi/model3d/m3dconnpoint.h"

META_REGISTER_HELPER(m3dConnPointC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dConnectionsC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dBoundingBoxC, m3dGeomOpBaseC, "m3dGeomOpBaseC")

#include <algorithm>

#include "KorvMetaApi/model3d/m3dsketch.h"

namespace {
mzComStringC key(const char* text) { return mzComStringC(text, -1); }
}  // namespace

matrixC4x4<double> m3dConnPointC::getMatrix() const {
  matrixC4x4<double> m;
  int32_t ok = 0;
  if (metaTreePtrT mat = findChild(key("MAT"))) metaObjMatrix4x4C(mat, 0).getMatrix(m, ok);
  return m;
}

metaObjMatrix4x4C m3dConnPointC::getMatrixObject() { return metaObjMatrix4x4C(getOrCreateChild("MAT"), 0); }

void m3dConnPointC::setMatrix(const double values[16]) { getMatrixObject().setValues(values, 16); }

mzComStringC m3dConnPointC::getName() const {
  const metaTreePtrT name = findChild(key("NAME"));
  return name ? metaObjStrC(name, 0).get() : mzComStringC();
}

bool m3dConnPointC::isConnPointNode(metaTreePtrT node) {
  return node && metaObjectC(node, 0).isKey(key("CONNPOINT"));
}

int32_t m3dConnPointC::scale(double factor) {
  getMatrixObject().scaleTranslation(factor);
  return 1;
}

int32_t m3dConnPointC::transform(const matrixC4x4<double>& m) {
  matrixC4x4<double> placed = m3dMultiply4x4(m, getMatrix());
  if (m3dDeterminant3x3(placed) < 0) {
    placed[4] = -placed[4];
    placed[5] = -placed[5];
    placed[6] = -placed[6];
  }
  getMatrixObject().setMatrix(placed);
  return 1;
}

metaObjListPoint3dContainerC m3dBoundingBoxC::getPoints() {
  return metaObjListPoint3dContainerC(getOrCreateChild("POINTS3D"), 0);
}

int32_t m3dBoundingBoxC::hasPoints() const { return hasChild(key("POINTS3D")) ? 1 : 0; }

int32_t m3dBoundingBoxC::scale(double factor) {
  const metaObjListPoint3dContainerC points = getPoints();
  for (int32_t i = 0; i < points.count(); ++i) {
    metaObjPoint3dC point(points.getNodeAt(i), 0);
    vectorC3d<double> p;
    int32_t ok = 0;
    point.getPoint(p, ok);
    point.setPoint({p.x * factor, p.y * factor, p.z * factor});
  }
  return 1;
}

int32_t m3dBoundingBoxC::transform(const matrixC4x4<double>& m) {
  const metaTreePtrT list = findChild(key("POINTS3D"));
  if (!list) return 1;
  const metaObjListPoint3dContainerC points(list, 0);
  vectorC3d<double> c[2];
  for (int i = 0; i < 2; ++i) {
    int32_t ok = 0;
    points.getPoint(i, c[i], ok);
    const vectorC3d<double> p = c[i];
    c[i] = {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
  }
  const vectorC3d<double> lo{std::min(c[0].x, c[1].x), std::min(c[0].y, c[1].y), std::min(c[0].z, c[1].z)};
  const vectorC3d<double> hi{std::max(c[0].x, c[1].x), std::max(c[0].y, c[1].y), std::max(c[0].z, c[1].z)};
  // A missing corner is not created.
  if (metaTreePtrT p0 = points.getNodeAt(0)) metaObjPoint3dC(p0, 0).setPoint(lo);
  if (metaTreePtrT p1 = points.getNodeAt(1)) metaObjPoint3dC(p1, 0).setPoint(hi);
  return 1;
}
