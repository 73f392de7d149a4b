#include "KorvMetaApi/model3d/m3dpartitems.h"

META_REGISTER_HELPER(m3dPartItemsC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
