#pragma once
// Moving instances whose entries are shared.
//
// Feature instances, annotation instances and model instances do not own their location, feature
// vector, annotation instances or feature instances: they hold positions in the document lists
// "PLOCS", "PFEATVECS", "PANNOIS" and "PFEATIS", and several instances may hold the same position.
// Scaling or transforming one instance therefore never changes such an entry in place. Each step
// works out the changed entry, looks for an equal one in the document and points the instance at
// it; only when there is none is a changed copy appended. Instances that shared an entry and
// receive the same change share one again afterwards, and the document lists only grow.
//
// The steps are members of the instance classes (m3dparammodel.h, m3dparamrefs.h,
// m3dparammodelinst.h) and are defined in m3dparamshared.cpp.
#include "KorvCore/loader/mzmathtypes.h"

// The inverse of an affine matrix (3x3 part and translation; the last row is taken as 0 0 0 1).
// False, and result untouched, when the 3x3 part is singular or a value is not finite. Unlike the
// rigid inverse it also holds for frames whose axes are not of unit length.
bool m3dParamInvertAffine(const matrixC4x4<double>& m, matrixC4x4<double>& result);
