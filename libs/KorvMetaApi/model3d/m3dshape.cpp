#include "KorvMetaApi/model3d/m3dshape.h"

META_REGISTER_HELPER(m3dCenterLineC, mBaseShape2dC, "mBaseShape2dC")
