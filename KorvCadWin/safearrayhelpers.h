#pragma once
// Conversions between one-dimensional SAFEARRAYs of doubles (VT_R8) and the system's vectors and
// matrices, as the host's automation members take and give points, vectors and matrices.
//
// Reads start at the array's lower bound and check every index against both bounds; they raise
// CAtlException E_FAIL when there is no array and E_INVALIDARG when the array holds too few
// elements. Writes free the array the wrapper holds, then append the values one by one (the array
// is created with lower bound 0); they raise CAtlException with the HRESULT when the array cannot
// be freed, created or grown, so a host never receives fewer values than were written.
#include "KorvCore/loader/mzmathtypes.h"
#include "atl/atlsafe.h"

namespace KorvCadWin {

void safeArrayToDoubles(const CComSafeArray<double>& array, int count, double* out);
vectorC2d safeArrayToPoint2d(const CComSafeArray<double>& array);
vectorC3d<double> safeArrayToVector3d(const CComSafeArray<double>& array);
// Sixteen elements in the matrix's column-major order.
matrixC4x4<double> safeArrayToMatrix4x4(const CComSafeArray<double>& array);

void doublesToSafeArray(const double* values, int count, CComSafeArray<double>& array);
void point2dToSafeArray(const vectorC2d& point, CComSafeArray<double>& array);
void vector3dToSafeArray(const vectorC3d<double>& vector, CComSafeArray<double>& array);
void matrix4x4ToSafeArray(const matrixC4x4<double>& matrix, CComSafeArray<double>& array);

}  // namespace KorvCadWin
