#pragma once
// Selection filters (cadSelectionFilterC), which decide whether a candidate selection is accepted
// for a query, and the filter's callback (cadSelectionFilterCallbackC) with the same test. Both are
// implemented by the catalogue's scripts and reached through their forwarders; the wraps take any
// object without a type question and keep this library's own objects.
//
// The callback's script member "Accepts" hands a cadExceptionC of the test to the script as the
// call's exception (same code, context and text); the filter's own "Accepts" has no such guard, so
// there the framework reports it as an exception it does not know.
#include "ifaces/libs/KorvCadProxies/cadselectionquery.h"

namespace KorvCadProxies {

class cadSelectionFilterCallbackC;

class cadSelectionFilterC : public proxyObjectC {
  CAD_INTERFACE(cadSelectionFilter, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectionfilter.def"
};

class cadSelectionFilterCallbackC : public proxyObjectC {
  CAD_INTERFACE(cadSelectionFilterCallback, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectionfiltercallback.def"
};

template <class T>
class cadSelectionFilterVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectionfilter.def"
};

template <class T>
class cadSelectionFilterCallbackVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectionfiltercallback.def"
};

template <>
struct cadWrapT<cadSelectionFilterC> {
  static ProxyPtrT<cadSelectionFilterC> foreign(const mzIDispatchC& handle);
};
template <>
struct cadWrapT<cadSelectionFilterCallbackC> {
  static ProxyPtrT<cadSelectionFilterCallbackC> foreign(const mzIDispatchC& handle);
};

inline ProxyPtrT<cadSelectionFilterC> toCadSelectionFilter(mzIUnknown* o) { return cadNativeCast<cadSelectionFilterC>(o); }
inline ProxyPtrT<cadSelectionFilterC> wrapDispatchAsCadSelectionFilter(const mzIDispatchC& h) {
  return wrapDispatchAs<cadSelectionFilterC>(h);
}
inline ProxyPtrT<cadSelectionFilterC> variantToCadSelectionFilter(const mzComVariantC& v) {
  return variantToCad<cadSelectionFilterC>(v);
}
inline ProxyPtrT<cadSelectionFilterCallbackC> toCadSelectionFilterCallback(mzIUnknown* o) {
  return cadNativeCast<cadSelectionFilterCallbackC>(o);
}
inline ProxyPtrT<cadSelectionFilterCallbackC> wrapDispatchAsCadSelectionFilterCallback(const mzIDispatchC& h) {
  return wrapDispatchAs<cadSelectionFilterCallbackC>(h);
}
inline ProxyPtrT<cadSelectionFilterCallbackC> variantToCadSelectionFilterCallback(const mzComVariantC& v) {
  return variantToCad<cadSelectionFilterCallbackC>(v);
}

}  // namespace KorvCadProxies
