#pragma once
// Locations "PLOC" of a parametric document.
#include "KorvMetaApi/modelparam/m3dparamentity.h"

M3D_PARAM_ENTITY_KIND(m3dParamLocationC, m3dParamEntityC)
