#include "KorvMetaApi/model3d/m3dconnpoint.h"

META_REGISTER_HELPER(m3dConnPointC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dConnectionsC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dBoundingBoxC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
