#include "KorvMetaApi/model3d/m3dfeatutil.h"

#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/metaread/metaobject.h"

matrixC4x4<double> m3dMatrixFromValues(const double* values, bool transpose) {
  matrixC4x4<double> m;
  if (!values) return m;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) m[c * 4 + r] = transpose ? values[r * 4 + c] : values[c * 4 + r];
  return m;
}

vectorC3d<double> transformSketchPoint(const matrixC4x4<double>& m, double x, double y) {
  return {m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13], m[2] * x + m[6] * y + m[14]};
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
  names.truncate();
  for (int32_t i = 0; i < n - 1; ++i) names.next();
  return names.count();
}

void m3dAppendNames(pageMemC<mzComStringC>& names, const pageMemC<mzComStringC>& more) {
  if (&names == &more) {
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
