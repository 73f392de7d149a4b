#pragma once
// The annotations attached to a feature: the set "ANNOTATIONSETFEAT" in a feature's
// "ANNOTATIONSETS" and its annotations "ANNOTATIONFEAT". Neither is registered: they are read
// only through these views.
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/model3d/m3dannotation.h"

class m3dAnnotationFeatureC : public m3dAnnotationC {
 public:
  static mzComStringC keyName() { return mzComStringC("ANNOTATIONFEAT", -1); }
  META_VIEW_FORMS(m3dAnnotationFeatureC, m3dAnnotationC)
  m3dAnnotationFeatureC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), m3dAnnotationC() {
    metaViewTakeNode(*this, other, owned);
  }
  ~m3dAnnotationFeatureC() override = default;

  // "FACD" (created when missing): the text form of the tree that describes the annotation.
  mzComStringC getFacd();
};

class m3dAnnotationSetFeatureC : public m3dAnnotationSetC {
 public:
  static mzComStringC keyName() { return mzComStringC("ANNOTATIONSETFEAT", -1); }
  META_VIEW_FORMS(m3dAnnotationSetFeatureC, m3dAnnotationSetC)
  m3dAnnotationSetFeatureC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), m3dAnnotationSetC() {
    metaViewTakeNode(*this, other, owned);
  }
  ~m3dAnnotationSetFeatureC() override = default;
};
