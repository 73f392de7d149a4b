#pragma once
// The steps of a selection workflow: the selection query (cadSelectionQueryC), the callback a query
// runs (cadSelectionQueryCallbackC) and the callback told that a query has finished
// (cadSelectionQueryFinishedC, the base of the selection context). All three are implemented by
// the catalogue's scripts and reached through their forwarders; every wrap takes any object without
// a type question, and this library's own objects stay themselves (a context handed over as a
// query-finished callback is used as that callback).
#include "ifaces/libs/KorvCadProxies/cadobject.h"

namespace KorvCadProxies {

class cadSelectionC;
class cadSelectionContextC;
class cadSelectionFilterC;
class cadSelectionQueryCallbackC;
class cadSelectionQueryFinishedC;

class cadSelectionQueryC : public proxyObjectC {
  CAD_INTERFACE(cadSelectionQuery, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectionquery.def"
};

class cadSelectionQueryCallbackC : public proxyObjectC {
  CAD_INTERFACE(cadSelectionQueryCallback, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectionquerycallback.def"
};

class cadSelectionQueryFinishedC : public proxyObjectC {
  CAD_INTERFACE(cadSelectionQueryFinished, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectionqueryfinished.def"
};

template <class T>
class cadSelectionQueryVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectionquery.def"
};

template <class T>
class cadSelectionQueryCallbackVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectionquerycallback.def"
};

template <class T>
class cadSelectionQueryFinishedVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectionqueryfinished.def"
};

template <>
struct cadWrapT<cadSelectionQueryC> {
  static ProxyPtrT<cadSelectionQueryC> foreign(const mzIDispatchC& handle);
};
template <>
struct cadWrapT<cadSelectionQueryCallbackC> {
  static ProxyPtrT<cadSelectionQueryCallbackC> foreign(const mzIDispatchC& handle);
};
template <>
struct cadWrapT<cadSelectionQueryFinishedC> {
  static ProxyPtrT<cadSelectionQueryFinishedC> foreign(const mzIDispatchC& handle);
};

inline ProxyPtrT<cadSelectionQueryC> toCadSelectionQuery(mzIUnknown* o) { return cadNativeCast<cadSelectionQueryC>(o); }
inline ProxyPtrT<cadSelectionQueryC> wrapDispatchAsCadSelectionQuery(const mzIDispatchC& h) {
  return wrapDispatchAs<cadSelectionQueryC>(h);
}
inline ProxyPtrT<cadSelectionQueryC> variantToCadSelectionQuery(const mzComVariantC& v) {
  return variantToCad<cadSelectionQueryC>(v);
}
inline ProxyPtrT<cadSelectionQueryCallbackC> toCadSelectionQueryCallback(mzIUnknown* o) {
  return cadNativeCast<cadSelectionQueryCallbackC>(o);
}
inline ProxyPtrT<cadSelectionQueryCallbackC> wrapDispatchAsCadSelectionQueryCallback(const mzIDispatchC& h) {
  return wrapDispatchAs<cadSelectionQueryCallbackC>(h);
}
inline ProxyPtrT<cadSelectionQueryCallbackC> variantToCadSelectionQueryCallback(const mzComVariantC& v) {
  return variantToCad<cadSelectionQueryCallbackC>(v);
}
inline ProxyPtrT<cadSelectionQueryFinishedC> toCadSelectionQueryFinished(mzIUnknown* o) {
  return cadNativeCast<cadSelectionQueryFinishedC>(o);
}
inline ProxyPtrT<cadSelectionQueryFinishedC> wrapDispatchAsCadSelectionQueryFinished(const mzIDispatchC& h) {
  return wrapDispatchAs<cadSelectionQueryFinishedC>(h);
}
inline ProxyPtrT<cadSelectionQueryFinishedC> variantToCadSelectionQueryFinished(const mzComVariantC& v) {
  return variantToCad<cadSelectionQueryFinishedC>(v);
}

}  // namespace KorvCadProxies
