#pragma once
// Small helpers of the geometric operations of 3D views: a "POINT3D" (or "VEC3D") child scaled or
// mapped in place.
#include "KorvMetaApi/metaread/metadocument.h"

// Multiplies the three values of the named child (created when missing) by f.
void m3dScalePoint3dChild(metaObjectC& self, const char* name, double f);
// Maps the named child (created when missing) by m: with w = 1 as a point (the whole matrix), with
// w = 0 as a direction (the rotation part only).
void m3dTransformPoint3dChild(metaObjectC& self, const char* name, const matrixC4x4<double>& m, double w);
