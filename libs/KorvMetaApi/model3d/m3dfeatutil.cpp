/*
 * Compares directions, builds matrices, places sketch points and edits lists of names, keeping no
 * state. The tree readers share m3dChildOf for the lookup, then read the found node through a
 * typed view or fall back to a default value.
 */
#include "KorvMetaApi/model3d/m3dfeatutil.h"

#include <cmath>

#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/metaread/metaobject.h"

// The lengths are plain square roots (not the hypot of vectorC3d::length), as the tolerance test
// has always been made.
bool m3dVectorsParallel(const double a[3], const double b[3]) {
  const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  // The negated test also turns away a NaN length, before the division.
  if (!(la > 0) || !(lb > 0)) return false;
  const double c = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (la * lb);
  // For a small angle t, 1 - |cos t| is about t*t/2, so 1e-10 admits roughly 1.4e-5 radians.
  return std::fabs(1 - std::fabs(c)) <= 1e-10;
}

matrixC4x4<double> m3dMatrixFromValues(const double* values, bool transpose) {
  matrixC4x4<double> m;
  if (!values) return m;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) m[c * 4 + r] = transpose ? values[r * 4 + c] : values[c * 4 + r];
  return m;
}

vectorC3d<double> transformSketchPoint(const matrixC4x4<double>& m, double x, double y) {
  return m.mapPoint({x, y, 0.0});
}

pageMemC<mzComStringC> m3dCopyNames(const pageMemC<mzComStringC>& names) {
  pageMemC<mzComStringC> copy;
  m3dAppendNames(copy, names);
  return copy;
}

int32_t m3dRemoveNameAt(pageMemC<mzComStringC>& names, int32_t index) {
  const int32_t n = names.count();
  if (index < 0 || index >= n) return n;
  for (int32_t i = index; i + 1 < n; ++i) names[i] = names[i + 1];
  names[n - 1] = mzComStringC();  // the slot beyond the count holds no string any more
  // Rebuilds the count with one next() per remaining entry, which relies on truncate() leaving the
  // strings in their slots. Removing index 0 of A, B, C leaves B, C.
  names.truncate();
  for (int32_t i = 0; i < n - 1; ++i) names.next();
  return names.count();
}

void m3dAppendNames(pageMemC<mzComStringC>& names, const pageMemC<mzComStringC>& more) {
  if (&names == &more) {
    // The count is taken first because add() lengthens this same list; the entry is copied because
    // add() may move the storage it sits in.
    const int32_t n = more.count();
    for (int32_t i = 0; i < n; ++i) names.add(mzComStringC(more[i]));
    return;
  }
  for (int32_t i = 0; i < more.count(); ++i) names.add(more[i]);
}

metaTreePtrT m3dChildOf(metaTreePtrT node, const char* key) {
  return node ? metaObjectC(node, 0).findChild(mzComStringC(key)) : nullptr;
}

mzComStringC m3dChildString(metaTreePtrT node, const char* key) {
  const metaTreePtrT child = m3dChildOf(node, key);
  return child ? metaObjStrC(child, 0).get() : mzComStringC();
}

matrixC4x4<double> m3dChildMatrix(metaTreePtrT node) {
  matrixC4x4<double> m;
  int32_t ok = 0;
  if (const metaTreePtrT mat = m3dChildOf(node, "MAT")) metaObjMatrix4x4C(mat, 0).getMatrix(m, ok);
  return m;
}
