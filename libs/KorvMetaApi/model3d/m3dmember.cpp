#include "KorvMetaApi/model3d/m3dmember.h"

META_REGISTER_HELPER(m3dMemberC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dToolDocumentC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dToolDocumentsC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
