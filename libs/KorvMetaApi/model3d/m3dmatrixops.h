#pragma once
// Small operations of the 3D model on its geometry values: the text of a member index, and the
// mapping of a feature axis record into another frame.
#include "KorvCore/loader/mzmathtypes.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/model3d/m3dfeataxis.h"

// The value written in the radix by the string service (digits 0-9, then a-z; no field width, no
// fill). The model passes 10, as for the indices of member paths.
mzComStringC integerToString(unsigned value, int radix);

// Maps both points of the axis record into the frame of m (as points: the translation applies);
// the direction class, tag, feature node and diameter stay as they are.
void axisRecordTransform(m3dFeatAxisS& axis, const matrixC4x4<double>& m);
