#pragma once
// Run-time class instances of parametric annotations: m3dParamAnnotationC::getRuntimeClassInstance
// and m3dParamAnnotationInstanceC::getRuntimeClassInstance (m3dparamrefs.h) build a free "RCCINS"
// from the run-time class an annotation names; m3dParamRuntimeClassC and
// m3dParamRuntimeClassPropertyC (m3dparamentity.h) read the class side. This header gives the
// views of both sides.
#include "KorvMetaApi/model3d/mrcclass.h"
#include "KorvMetaApi/modelparam/m3dparamentity.h"
#include "KorvMetaApi/modelparam/m3dparamrefs.h"
