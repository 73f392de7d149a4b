#pragma once
// The parts of a blend "BLEND": its selection "BLENDSEL" with the selected entries "BLENDFACES"
// (blend by faces) and "BLENDFACESINTER" (blend by intersecting faces), their reference surfaces
// "BLENDSURREF" (a point "POINT3D" and a direction "VEC3D"), and the blend's size, either a round
// "BLENDROUND" or a chamfer "BLENDCHAMFER". The entries and reference surfaces are registered
// under "m3dGeomOpBaseC".
#include <cstdint>

#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/model3d/mobjpoints3d.h"

class m3dBlendRefSurfaceC : public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dBlendRefSurfaceC)
  META_VIEW_FORMS(m3dBlendRefSurfaceC, m3dGeomOpBaseC)
  ~m3dBlendRefSurfaceC() override = default;
  // Geometry slots (m3dfeatops.cpp).
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;

  // "POINT3D" / "VEC3D" (created when missing), three numbers each.
  mObjPoint3dC getPointObject();
  metaObjPoint3dC getVectorObject();
};

// The "BLENDSURREF" children.
class m3dFeatBlendFacesC : public metaObjKeyContainerTemplateC<m3dBlendRefSurfaceC>, public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dFeatBlendFacesC)
  META_VIEW_FORMS2(m3dFeatBlendFacesC, metaObjKeyContainerTemplateC<m3dBlendRefSurfaceC>, m3dGeomOpBaseC)
  ~m3dFeatBlendFacesC() override = default;
  // Geometry slots (m3dfeatops.cpp).
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;
};

class m3dFeatBlendFacesIntersectionC : public metaObjKeyContainerTemplateC<m3dBlendRefSurfaceC>,
                                       public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dFeatBlendFacesIntersectionC)
  META_VIEW_FORMS2(m3dFeatBlendFacesIntersectionC, metaObjKeyContainerTemplateC<m3dBlendRefSurfaceC>, m3dGeomOpBaseC)
  ~m3dFeatBlendFacesIntersectionC() override = default;
  // Geometry slots (m3dfeatops.cpp).
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;
};

// The selection "BLENDSEL": one child per selected entry, in order.
class m3dFeatBlendSelectionC : public metaObjKeyContainerC, public m3dGeomOpBaseC {
 public:
  m3dFeatBlendSelectionC(metaTreePtrT node, int owned)
      : metaObjectVirtualDataBaseC(node, owned), metaObjKeyContainerC(node, owned), m3dGeomOpBaseC(node, owned) {}
  m3dFeatBlendSelectionC(const m3dFeatBlendSelectionC& other)
      : metaObjectVirtualDataBaseC(other, -1), metaObjKeyContainerC(other), m3dGeomOpBaseC(other) {}
  m3dFeatBlendSelectionC& operator=(const m3dFeatBlendSelectionC& other) = default;
  ~m3dFeatBlendSelectionC() override = default;
  META_VIEW_SHARED_NODE_ACCESSORS

  // The number of selected entries (0 without a node); the entries are read with getEntry for
  // every index below it.
  int32_t getCount() const;
  // The index-th (0-based) child node, null when out of range.
  metaTreePtrT getEntry(int32_t index) const;
};

// A round: its radius "BLENDROUNDRAD".
class m3dFeatBlendRoundC : public m3dGeomOpBaseC {
 public:
  m3dFeatBlendRoundC(metaTreePtrT node, int owned)
      : metaObjectVirtualDataBaseC(node, owned), m3dGeomOpBaseC(node, owned) {}
  m3dFeatBlendRoundC(const m3dFeatBlendRoundC& other) : metaObjectVirtualDataBaseC(other, -1), m3dGeomOpBaseC(other) {}
  m3dFeatBlendRoundC& operator=(const m3dFeatBlendRoundC& other) = default;
  ~m3dFeatBlendRoundC() override = default;
  // Geometry slots (m3dfeatops.cpp).
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;

  double getRadius();
  void setRadius(double radius);
};

// A chamfer: its two offsets "BLENDCHAMFEROFF1" and "BLENDCHAMFEROFF2".
class m3dFeatBlendChamferC : public m3dGeomOpBaseC {
 public:
  m3dFeatBlendChamferC(metaTreePtrT node, int owned)
      : metaObjectVirtualDataBaseC(node, owned), m3dGeomOpBaseC(node, owned) {}
  m3dFeatBlendChamferC(const m3dFeatBlendChamferC& other)
      : metaObjectVirtualDataBaseC(other, -1), m3dGeomOpBaseC(other) {}
  m3dFeatBlendChamferC& operator=(const m3dFeatBlendChamferC& other) = default;
  ~m3dFeatBlendChamferC() override = default;
  // Geometry slots (m3dfeatops.cpp).
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;

  double getOffset1();
  void setOffset1(double offset);
  double getOffset2();
  void setOffset2(double offset);
};
