#pragma once
// Connection points "CONNPOINT", their list "CONNECT" and the bounding box "BBOX3D", registered
// under "m3dGeomOpBaseC".
//
// A connection point is a named frame in its document's coordinates: "NAME" and "MAT" (16 values,
// column-major; the translation is the point's position, the columns of the 3x3 part its x, y and
// z axes, z being the direction along which mates act). The bounding box holds "POINTS3D": point 0
// is the minimum corner, point 1 the maximum corner.
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/model3d/m3dmember.h"

class m3dConnectionsC;
class m3dAsmC;

class m3dConnPointC : public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dConnPointC)
  META_VIEW_FORMS(m3dConnPointC, m3dGeomOpBaseC)
  ~m3dConnPointC() override = default;
  // Scales the frame's translation; the axes stay. 1.
  int32_t scale(double factor) override;
  // The frame becomes M x frame, its y axis negated when M mirrors, so that the frame stays
  // right-handed while x and z follow the mirrored geometry. 1.
  int32_t transform(const matrixC4x4<double>& m) override;
  // "NAME" (the key node is created when missing); "" and ok false when it holds no text.
  mzComStringC getName(bool* ok = nullptr);
  // "MAT", created when missing.
  mObjMatrix4x4C getMatrixObject();
  // The frame; the identity with ok false when "MAT" does not hold exactly 16 values.
  matrixC4x4<double> getMatrix(bool* ok = nullptr) const;
  // Writes the 16 values ("MAT" created when missing).
  void setMatrix(const matrixC4x4<double>& m);
  bool isConnPoint() const;
  // The nearest "CONNECT" above the point (no node when there is none).
  m3dConnectionsC getOwningConnections() const;
};

// The "CONNPOINT" children, in node order.
class m3dConnectionsC : public metaObjKeyContainerTemplateC<m3dConnPointC>, public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dConnectionsC)
  META_VIEW_FORMS2(m3dConnectionsC, metaObjKeyContainerTemplateC<m3dConnPointC>, m3dGeomOpBaseC)
  ~m3dConnectionsC() override = default;
  // Every connection point; 1.
  int32_t scale(double factor) override {
    scaleChildren(factor, m3dConnPointC::keyName());
    return 1;
  }
  int32_t transform(const matrixC4x4<double>& m) override {
    transformChildren(m, m3dConnPointC::keyName());
    return 1;
  }
  int32_t getCount() const { return count(); }
  // The index-th connection point; a view without node when out of range.
  m3dConnPointC getConnPoint(int32_t index) const { return index < 0 ? m3dConnPointC() : get(index); }
  // The first "CONNPOINT" child named name (case-sensitive; children of other keys never count); no
  // node when none.
  m3dConnPointC findConnPoint(const mzComStringC& name) const;
};

class m3dBoundingBoxC : public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dBoundingBoxC)
  META_VIEW_FORMS(m3dBoundingBoxC, m3dGeomOpBaseC)
  ~m3dBoundingBoxC() override = default;
  // Every coordinate of every point multiplied by the factor ("POINTS3D" created when missing). 1.
  int32_t scale(double factor) override;
  // Maps the two stored corners (with translation) and stores their componentwise minimum and
  // maximum, so the minimum corner stays below the maximum under mirrors and rotations. Only the
  // two corners are mapped: stored documents rely on exactly this box. Without "POINTS3D" nothing
  // changes. 1.
  int32_t transform(const matrixC4x4<double>& m) override;
  // "POINTS3D", created when missing.
  metaObjListPoint3dContainerC getPoints();
  int32_t hasPoints() const;
};

// The node is non-null, has a key and the key is "CONNPOINT".
bool isConnPointNode(metaTreePtrT node);

// The connection point a mate member reference ("name@path") names below the assembly. out has no
// node when the path addresses no member, the member holds no part (an assembly member has no
// connection points of its own), or the part has no point of that name. The member's document is
// never replaced or added to: only the part's "CONNECT" may be created.
void connPointOfReference(const mzComStringC& reference, m3dConnPointC& out, const m3dAsmC& assembly);
