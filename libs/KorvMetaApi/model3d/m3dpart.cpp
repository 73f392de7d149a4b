#include "KorvMetaApi/model3d/m3dpart.h"

META_REGISTER_HELPER(m3dPartC, m3dGeomOpBaseC, "m3dDocumentC")
META_REGISTER_HELPER(m3dPartC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
