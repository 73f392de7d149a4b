#include "KorvMetaApi/model3d/m3dcustomdim.h"

META_REGISTER_HELPER(m3dAnnotationCustomDimP2PC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationCustomDimRefPointC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationCustomDimRefPointListC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationCustomDimViewC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationCustomDimViewListC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
