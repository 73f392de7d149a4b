#include "KorvMetaApi/model3d/m3dmate.h"

META_REGISTER_HELPER(m3dMateTransZC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dMatesC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
