#pragma once
// Feature collections: lists of children of any key seen as the feature registered for them, and
// the part's item list "ITEMS" (registered under "m3dGeomOpBaseC").
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/model3d/m3dfeature.h"

class m3dFeatureBaseCollectionC : public metaObjListObjectCommonBaseTemplateC<m3dFeatGenC>, public m3dGeomOpBaseC {
 public:
  META_VIEW_FORMS2(m3dFeatureBaseCollectionC, metaObjListObjectCommonBaseTemplateC<m3dFeatGenC>, m3dGeomOpBaseC)
  ~m3dFeatureBaseCollectionC() override = default;
};

class m3dPartItemsC : public m3dFeatureBaseCollectionC {
 public:
  META_CLASS_KEYNAME(m3dPartItemsC)
  META_VIEW_FORMS(m3dPartItemsC, m3dFeatureBaseCollectionC)
  ~m3dPartItemsC() override = default;
};
