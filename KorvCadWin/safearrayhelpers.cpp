/*
 * Copies doubles between COM arrays and the engine's point, vector and matrix types. The typed
 * functions fix the element count at 2, 3 or 16 and pass through safeArrayToDoubles or
 * doublesToSafeArray, where a missing array or a failed write is thrown as a CAtlException.
 */
#include "KorvCadWin/safearrayhelpers.h"

namespace KorvCadWin {

void safeArrayToDoubles(const CComSafeArray<double>& array, int count, double* out) {
  if (!array.m_psa) AtlThrow(E_FAIL);
  const LONG lower = array.GetLowerBound();
  // An array with bounds 1 to 3 and a count of 3 is read at 1, 2 and 3 into out[0] to out[2].
  for (int i = 0; i < count; ++i) out[i] = array.GetAt(lower + i);
}

vectorC2d safeArrayToPoint2d(const CComSafeArray<double>& array) {
  double v[2];
  safeArrayToDoubles(array, 2, v);
  return {v[0], v[1]};
}

vectorC3d<double> safeArrayToVector3d(const CComSafeArray<double>& array) {
  double v[3];
  safeArrayToDoubles(array, 3, v);
  return {v[0], v[1], v[2]};
}

matrixC4x4<double> safeArrayToMatrix4x4(const CComSafeArray<double>& array) {
  matrixC4x4<double> m(false);
  safeArrayToDoubles(array, 16, m.data());
  return m;
}

void doublesToSafeArray(const double* values, int count, CComSafeArray<double>& array) {
  // Add appends, so old elements left in place would come before the new ones.
  HRESULT hr = array.Destroy();
  if (FAILED(hr)) AtlThrow(hr);
  for (int i = 0; i < count; ++i) {
    hr = array.Add(values[i]);
    if (FAILED(hr)) AtlThrow(hr);
  }
}

void point2dToSafeArray(const vectorC2d& point, CComSafeArray<double>& array) {
  const double v[2] = {point.x, point.y};
  doublesToSafeArray(v, 2, array);
}

void vector3dToSafeArray(const vectorC3d<double>& vector, CComSafeArray<double>& array) {
  const double v[3] = {vector.x, vector.y, vector.z};
  doublesToSafeArray(v, 3, array);
}

void matrix4x4ToSafeArray(const matrixC4x4<double>& matrix, CComSafeArray<double>& array) {
  doublesToSafeArray(matrix.data(), 16, array);
}

}  // namespace KorvCadWin
