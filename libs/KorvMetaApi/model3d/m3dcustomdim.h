#pragma once
// Custom dimensions: the point-to-point dimension, its reference points and views and their
// lists. All keyed classes are registered under "m3dGeomOpBaseC".
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"

class m3dAnnotationCustomDimBaseC : public m3dGeomOpBaseC {
 public:
  META_VIEW_FORMS(m3dAnnotationCustomDimBaseC, m3dGeomOpBaseC)
  ~m3dAnnotationCustomDimBaseC() override = default;
};

class m3dAnnotationCustomDimP2PC : public m3dAnnotationCustomDimBaseC {
 public:
  META_CLASS_KEYNAME(m3dAnnotationCustomDimP2PC)
  META_VIEW_FORMS(m3dAnnotationCustomDimP2PC, m3dAnnotationCustomDimBaseC)
  ~m3dAnnotationCustomDimP2PC() override = default;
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
};

class m3dAnnotationCustomDimViewC : public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dAnnotationCustomDimViewC)
  META_VIEW_FORMS(m3dAnnotationCustomDimViewC, m3dGeomOpBaseC)
  ~m3dAnnotationCustomDimViewC() override = default;
};

// The "ANNOCUSTDIMVIEW" children.
class m3dAnnotationCustomDimViewListC : public metaObjKeyContainerTemplateC<m3dAnnotationCustomDimViewC>,
                                        public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dAnnotationCustomDimViewListC)
  META_VIEW_FORMS2(m3dAnnotationCustomDimViewListC, metaObjKeyContainerTemplateC<m3dAnnotationCustomDimViewC>,
                   m3dGeomOpBaseC)
  ~m3dAnnotationCustomDimViewListC() override = default;
};
