#include "KorvMetaApi/model3d/m3dfeatblend.h"

META_REGISTER_HELPER(m3dBlendRefSurfaceC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dFeatBlendFacesC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dFeatBlendFacesIntersectionC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
