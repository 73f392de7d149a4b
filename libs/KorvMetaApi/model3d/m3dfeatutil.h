#pragma once
// Small helpers of the feature family: matrices from value arrays, sketch points placed in part
// space, and lists of names.
#include <cstdint>

#include "KorvCore/loader/mzmathtypes.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metatree.h"
#include "KorvMetaApi/metaread/pagemem.h"

// A matrix of the 16 values in storage order; transposed when `transpose` is set.
matrixC4x4<double> m3dMatrixFromValues(const double* values, bool transpose);

// The first three components of m * (x, y, 0, 1): a sketch point placed by the sketch matrix.
vectorC3d<double> transformSketchPoint(const matrixC4x4<double>& m, double x, double y);

// Lists of names: a copy, removal of one entry (the later ones move down; the new count, or the
// unchanged count for an index out of range), appending every entry of another list in order.
pageMemC<mzComStringC> m3dCopyNames(const pageMemC<mzComStringC>& names);
int32_t m3dRemoveNameAt(pageMemC<mzComStringC>& names, int32_t index);
void m3dAppendNames(pageMemC<mzComStringC>& names, const pageMemC<mzComStringC>& more);

// Reads without creating: the first child of `node` with the key (null when none), and the text
// of such a child (empty when none).
metaTreePtrT m3dChildOf(metaTreePtrT node, const char* key);
mzComStringC m3dChildString(metaTreePtrT node, const char* key);
