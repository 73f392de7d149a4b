#pragma once
// Custom dimensions: the point-to-point dimension, its reference points and views and their
// lists. All keyed classes are registered under "m3dGeomOpBaseC".
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"

// The position of a view's text: a plain 3D point list.
class mObjAnnotationCustomDimViewTextPosC : public metaObjPoint3dC {
 public:
  using metaObjPoint3dC::metaObjPoint3dC;
  mObjAnnotationCustomDimViewTextPosC(const mObjAnnotationCustomDimViewTextPosC& other)
      : metaObjectVirtualDataBaseC(), metaObjPoint3dC(other) {}
  mObjAnnotationCustomDimViewTextPosC& operator=(const mObjAnnotationCustomDimViewTextPosC& other) = default;
  static mzComStringC keyName() { return mzComStringC("ANNOCUSTOMDIMVIEWTEXTPOST", -1); }
};

class m3dAnnotationCustomDimRefPointC : public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dAnnotationCustomDimRefPointC)
  META_VIEW_FORMS(m3dAnnotationCustomDimRefPointC, m3dGeomOpBaseC)
  ~m3dAnnotationCustomDimRefPointC() override = default;
  // "POINT3D" scaled / moved as a point.
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;
};

// The "ANNOCUSTDIMREFPOINT" children.
class m3dAnnotationCustomDimRefPointListC : public metaObjKeyContainerTemplateC<m3dAnnotationCustomDimRefPointC>,
                                            public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dAnnotationCustomDimRefPointListC)
  META_VIEW_FORMS2(m3dAnnotationCustomDimRefPointListC, metaObjKeyContainerTemplateC<m3dAnnotationCustomDimRefPointC>,
                   m3dGeomOpBaseC)
  ~m3dAnnotationCustomDimRefPointListC() override = default;
  using metaObjKeyContainerTemplateC<m3dAnnotationCustomDimRefPointC>::count;
  using metaObjKeyContainerTemplateC<m3dAnnotationCustomDimRefPointC>::get;
  // Every child through its registered implementation; always 1.
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;
};

// One view of a dimension: a view number choosing a fixed orientation, a text and its position.
class m3dAnnotationCustomDimViewC : public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dAnnotationCustomDimViewC)
  META_VIEW_FORMS(m3dAnnotationCustomDimViewC, m3dGeomOpBaseC)
  ~m3dAnnotationCustomDimViewC() override = default;

  // "VIEWNR" (created when missing); 0 without a value.
  int32_t getViewNumber();
  // The rotation of the view number (0 to 5); the identity for any other number.
  matrixC4x4<double> getViewMatrix();
  // "ANNOCUSTOMDIMVIEWTEXTPOST", created when missing.
  mObjAnnotationCustomDimViewTextPosC getTextPosition();

  // The text position's values times the factor (an empty position stays empty); 1.
  int32_t scale(double factor) override;
  // The text position moved as a point (written as 3 values); 1.
  int32_t transform(const matrixC4x4<double>& m) override;
};

// The "ANNOCUSTDIMVIEW" children.
class m3dAnnotationCustomDimViewListC : public metaObjKeyContainerTemplateC<m3dAnnotationCustomDimViewC>,
                                        public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dAnnotationCustomDimViewListC)
  META_VIEW_FORMS2(m3dAnnotationCustomDimViewListC, metaObjKeyContainerTemplateC<m3dAnnotationCustomDimViewC>,
                   m3dGeomOpBaseC)
  ~m3dAnnotationCustomDimViewListC() override = default;
  using metaObjKeyContainerTemplateC<m3dAnnotationCustomDimViewC>::count;
  using metaObjKeyContainerTemplateC<m3dAnnotationCustomDimViewC>::get;
  // Every child through its registered implementation; always 1.
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;
};

class m3dAnnotationCustomDimBaseC : public m3dGeomOpBaseC {
 public:
  META_VIEW_FORMS(m3dAnnotationCustomDimBaseC, m3dGeomOpBaseC)
  ~m3dAnnotationCustomDimBaseC() override = default;

  // "ANNOCUSTDIMREFPOINTS" / "ANNOCUSTDIMVIEWLIST", created when missing.
  m3dAnnotationCustomDimRefPointListC getRefPoints();
  m3dAnnotationCustomDimViewListC getViews();

  // Reference points and text positions follow; view numbers, type and texts do not change. 1.
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;
};

class m3dAnnotationCustomDimP2PC : public m3dAnnotationCustomDimBaseC {
 public:
  META_CLASS_KEYNAME(m3dAnnotationCustomDimP2PC)
  META_VIEW_FORMS(m3dAnnotationCustomDimP2PC, m3dAnnotationCustomDimBaseC)
  ~m3dAnnotationCustomDimP2PC() override = default;
};
