#include "KorvMetaApi/model3d/m3dplane.h"

META_REGISTER_HELPER(m3dPlaneC, m3dFeatGenC, "m3dFeatGenC")
META_REGISTER_HELPER(m3dPlaneC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
