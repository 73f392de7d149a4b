#pragma once
// Connection points "CONNPOINT", their list "CONNECT" and the bounding box "BBOX3D", registered
// under "m3dGeomOpBaseC".
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"

class m3dConnectionsC;

class m3dConnPointC : public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dConnPointC)
  META_VIEW_FORMS(m3dConnPointC, m3dGeomOpBaseC)
  ~m3dConnPointC() override = default;
  // Scales the placement's translation.
  int32_t scale(double factor) override;
  // The placement becomes T * M, its y axis negated when that mirrors (the frame stays
  // right-handed).
  int32_t transform(const matrixC4x4<double>& m) override;
  matrixC4x4<double> getMatrix() const;
  metaObjMatrix4x4C getMatrixObject();
  void setMatrix(const double values[16]);
  mzComStringC getName() const;
  static bool isConnPointNode(metaTreePtrT node);
  // The nearest "CONNECT" above the point (no node when there is none).
  m3dConnectionsC getOwningConnections() const;
};

// The "CONNPOINT" children.
class m3dConnectionsC : public metaObjKeyContainerTemplateC<m3dConnPointC>, public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dConnectionsC)
  META_VIEW_FORMS2(m3dConnectionsC, metaObjKeyContainerTemplateC<m3dConnPointC>, m3dGeomOpBaseC)
  ~m3dConnectionsC() override = default;
  int32_t scale(double factor) override {
    scaleChildren(factor, mzComStringC("CONNPOINT", -1));
    return 1;
  }
  int32_t transform(const matrixC4x4<double>& m) override {
    transformChildren(m, mzComStringC("CONNPOINT", -1));
    return 1;
  }
  int32_t getCount() const { return count(); }
  m3dConnPointC getConnPoint(int32_t index) const { return get(index); }
  // The first "CONNPOINT" child named name (children of other keys never count); no node when
  // none.
  m3dConnPointC findConnPoint(const mzComStringC& name) const;
};

class m3dBoundingBoxC : public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dBoundingBoxC)
  META_VIEW_FORMS(m3dBoundingBoxC, m3dGeomOpBaseC)
  ~m3dBoundingBoxC() override = default;
  // Corners: "POINTS3D" index 0 the minimum, index 1 the maximum.
  int32_t scale(double factor) override;
  // Maps the two stored corners and stores their componentwise minimum and maximum, so the
  // minimum corner stays below the maximum under any rotation.
  int32_t transform(const matrixC4x4<double>& m) override;
  metaObjListPoint3dContainerC getPoints();
  int32_t hasPoints() const;
};
