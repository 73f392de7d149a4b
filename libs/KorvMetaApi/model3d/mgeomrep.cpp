#include "KorvMetaApi/model3d/mgeomrep.h"

META_REGISTER_HELPER(mGeomRepAltFormatC, mGeomRepresentationC, "mGeomRepresentationC")
