#include "KorvMetaApi/model3d/m3dasm.h"

META_REGISTER_HELPER(m3dAsmC, m3dGeomOpBaseC, "m3dDocumentC")
META_REGISTER_HELPER(m3dAsmC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
