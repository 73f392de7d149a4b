#include "KorvMetaApi/model3d/m3dsketch.h"

META_REGISTER_HELPER(m3dSketchC, m3dFeatGenC, "m3dFeatGenC")
META_REGISTER_HELPER(m3dSketchC, m3dFeatGenC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dFeatPatternSketchC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dSketchOnC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
