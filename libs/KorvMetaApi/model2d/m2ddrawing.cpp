#include "KorvMetaApi/model2d/m2ddrawing.h"

META_REGISTER_HELPER(m2dDrawingC, m2dBaseObjC, "m2dDocumentC")
META_REGISTER_HELPER(m2dFigureC, m2dBaseObjC, "m2dDocumentC")
