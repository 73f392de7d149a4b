#include "KorvMetaApi/modelparam/m3dparamdocument.h"

META_REGISTER_HELPER(m3dParamDocumentC, m3dGeomOpBaseC, "m3dDocumentC")
