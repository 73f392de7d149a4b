#pragma once
// Distance analysis (cadDistanceAnalysisC): the distance and the orthogonal distance between two
// selections, each a double. Implemented outside this library; reached through
// cadDistanceAnalysisVBST<cadDistanceAnalysisC>. Scripts may pass script objects as selections.
#include "ifaces/libs/KorvCadProxies/cadgeometryproxies.h"

namespace KorvCadProxies {

class cadDistanceAnalysisC : public proxyObjectC {
  CAD_INTERFACE(cadDistanceAnalysis, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/caddistanceanalysis.def"
};

template <class T>
class cadDistanceAnalysisVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/caddistanceanalysis.def"
};

template <>
struct cadWrapT<cadDistanceAnalysisC> {
  static ProxyPtrT<cadDistanceAnalysisC> foreign(const mzIDispatchC& handle);
};

inline ProxyPtrT<cadDistanceAnalysisC> toCadDistanceAnalysis(mzIUnknown* o) {
  return cadNativeCast<cadDistanceAnalysisC>(o);
}
inline ProxyPtrT<cadDistanceAnalysisC> wrapDispatchAsCadDistanceAnalysis(const mzIDispatchC& h) {
  return wrapDispatchAs<cadDistanceAnalysisC>(h);
}
inline ProxyPtrT<cadDistanceAnalysisC> variantToCadDistanceAnalysis(const mzComVariantC& v) {
  return variantToCad<cadDistanceAnalysisC>(v);
}

}  // namespace KorvCadProxies
