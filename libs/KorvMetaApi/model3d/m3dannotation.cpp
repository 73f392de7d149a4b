#include "KorvMetaApi/model3d/m3dannotation.h"

META_REGISTER_HELPER(m3dAnnotationCosSketchC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationEdgeC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationFaceC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationPointC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationThreadC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationSetCosmeticDrawsC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationSetCustomDimC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationSetEdgeC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationSetFaceC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationSetPointC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationSetThreadC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationSetsC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
