#pragma once
// The part document "PART", registered under "m3dDocumentC" and "m3dGeomOpBaseC" (one helper).
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/model3d/m3ddetail.h"

class m3dPartC : public m3dDocumentC {
 public:
  META_CLASS_KEYNAME(m3dPartC)
  META_VIEW_FORMS(m3dPartC, m3dDocumentC)
  m3dPartC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), m3dDocumentC(other, owned) {}
  ~m3dPartC() override = default;

  // The part's levels of detail "PARTLOD" (created when missing).
  m3dPartDetailLevelC getDetailLevel();
};
