#include "KorvMetaApi/model3d/m3dpart.h"

META_REGISTER_HELPER(m3dPartC, m3dGeomOpBaseC, "m3dDocumentC")
META_REGISTER_HELPER(m3dPartC, m3dGeomOpBaseC, "m3dGeomOpBaseC")

m3dPartDetailLevelC m3dPartC::getDetailLevel() {
  if (!getNode()) return m3dPartDetailLevelC();
  return m3dPartDetailLevelC(m3dGeomOpBaseC::getOrCreateChild(m3dPartDetailLevelC::keyName()), 0);
}
