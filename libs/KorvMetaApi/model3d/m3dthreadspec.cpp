#include "KorvMetaApi/model3d/m3dthreadspec.h"

META_REGISTER_HELPER(m3dAnnotationCylinderThreadSpecificationC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationConicThreadSpecificationC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationThreadSpecificationContainerC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
