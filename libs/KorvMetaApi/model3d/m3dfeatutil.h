#pragma once
// Small helpers of the feature family: the parallel test of directions, matrices from value
// arrays and placements, sketch points placed in part space, and lists of names.
#include <cstdint>

#include "KorvCore/loader/mzmathtypes.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metatree.h"
#include "KorvMetaApi/metaread/pagemem.h"

// Parallel in either sense: |1 - |cos|| <= 1e-10. A zero vector has no direction and is parallel
// to nothing.
bool m3dVectorsParallel(const double a[3], const double b[3]);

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
// The placement "MAT" of `node`, read without creating it: the identity when there is none or it
// does not hold 16 values.
matrixC4x4<double> m3dChildMatrix(metaTreePtrT node);
