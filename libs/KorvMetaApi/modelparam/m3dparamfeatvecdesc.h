#pragma once
// Feature-vector descriptors "PFEATVECDESC" and their element descriptions.
#include "KorvMetaApi/modelparam/m3dparamentity.h"

M3D_PARAM_ENTITY_KIND(m3dParamFeatureVectorDescC, m3dParamEntityC)
M3D_PARAM_ENTITY_KIND(m3dParamFeatureVectorDoubleElementDescC, m3dParamEntityC)
M3D_PARAM_ENTITY_KIND(m3dParamFeatureVectorVector2dElementDescC, m3dParamEntityC)
M3D_PARAM_ENTITY_KIND(m3dParamFeatureVectorVector3dElementDescC, m3dParamEntityC)
