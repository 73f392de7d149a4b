#pragma once
// Classifications, their entries and values, and the instances of entries and values.
#include "KorvMetaApi/modelparam/m3dparamentity.h"

M3D_PARAM_ENTITY_KIND(m3dParamClassificationC, m3dParamEntityC)
M3D_PARAM_ENTITY_KIND(m3dParamClassificationEntryC, m3dParamEntityC)
M3D_PARAM_ENTITY_KIND(m3dParamClassificationEntryInstanceC, m3dParamEntityC)
M3D_PARAM_ENTITY_KIND(m3dParamClassificationValueC, m3dParamEntityC)
M3D_PARAM_ENTITY_KIND(m3dParamClassificationValueInstanceC, m3dParamEntityC)
