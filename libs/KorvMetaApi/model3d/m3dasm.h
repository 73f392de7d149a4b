#pragma once
// The assembly document "ASSEMBLY", registered under "m3dDocumentC" and "m3dGeomOpBaseC" (one
// helper).
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metadocument.h"

class m3dAsmC : public m3dDocumentC {
 public:
  META_CLASS_KEYNAME(m3dAsmC)
  META_VIEW_FORMS(m3dAsmC, m3dDocumentC)
  m3dAsmC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), m3dDocumentC(other, owned) {}
  ~m3dAsmC() override = default;
};
