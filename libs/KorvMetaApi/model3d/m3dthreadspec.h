#pragma once
// Thread specifications: the cylindrical and conical kinds and their container
// "ANNOTATIONTHREADSPEC", registered under "m3dGeomOpBaseC".
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metadocument.h"

class m3dAnnotationThreadSpecificationC : public m3dGeomOpBaseC {
 public:
  META_VIEW_FORMS(m3dAnnotationThreadSpecificationC, m3dGeomOpBaseC)
  ~m3dAnnotationThreadSpecificationC() override = default;
};

class m3dAnnotationCylinderThreadSpecificationC : public m3dAnnotationThreadSpecificationC {
 public:
  META_CLASS_KEYNAME(m3dAnnotationCylinderThreadSpecificationC)
  META_VIEW_FORMS(m3dAnnotationCylinderThreadSpecificationC, m3dAnnotationThreadSpecificationC)
  ~m3dAnnotationCylinderThreadSpecificationC() override = default;
};

class m3dAnnotationConicThreadSpecificationC : public m3dAnnotationThreadSpecificationC {
 public:
  META_CLASS_KEYNAME(m3dAnnotationConicThreadSpecificationC)
  META_VIEW_FORMS(m3dAnnotationConicThreadSpecificationC, m3dAnnotationThreadSpecificationC)
  ~m3dAnnotationConicThreadSpecificationC() override = default;
};

class m3dAnnotationThreadSpecificationContainerC : public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dAnnotationThreadSpecificationContainerC)
  META_VIEW_FORMS(m3dAnnotationThreadSpecificationContainerC, m3dGeomOpBaseC)
  ~m3dAnnotationThreadSpecificationContainerC() override = default;
  // The first child, of any key, as the specification (a view without node when there is none).
  m3dAnnotationThreadSpecificationC getSpecification() const;
  // The specification's operation; 0 without one.
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;
};
