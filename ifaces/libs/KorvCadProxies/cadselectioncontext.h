#pragma once
// Selection contexts (cadSelectionContextC): the named unit of a selection workflow, holding its
// queries, the name of the first, a workflow callback and a context-finished callback
// (cadSelectionContextFinishedC); running it collects selections per query. A context is itself a
// query-finished callback. Both are implemented by the catalogue's scripts and reached through
// their forwarders; the wraps take any object without a type question and keep this library's own.
//
// The context forwarder forwards OnQueryFinished itself. The script member
// "GetContextFinishedCallback" gives a variant holding a null object when no callback is set.
#include "ifaces/libs/KorvCadProxies/cadselectionworkflow.h"

namespace KorvCadProxies {

class cadSelectionContextFinishedC;

class cadSelectionContextC : public cadSelectionQueryFinishedC {
  CAD_INTERFACE(cadSelectionContext, cadSelectionQueryFinishedC)

#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectioncontext.def"
};

class cadSelectionContextFinishedC : public proxyObjectC {
  CAD_INTERFACE(cadSelectionContextFinished, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectioncontextfinished.def"
};

template <class T>
class cadSelectionContextVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectionqueryfinished.def"
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectioncontext.def"
};

template <class T>
class cadSelectionContextFinishedVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectioncontextfinished.def"
};

template <>
struct cadWrapT<cadSelectionContextC> {
  static ProxyPtrT<cadSelectionContextC> foreign(const mzIDispatchC& handle);
};
template <>
struct cadWrapT<cadSelectionContextFinishedC> {
  static ProxyPtrT<cadSelectionContextFinishedC> foreign(const mzIDispatchC& handle);
};

inline ProxyPtrT<cadSelectionContextC> toCadSelectionContext(mzIUnknown* o) {
  return cadNativeCast<cadSelectionContextC>(o);
}
inline ProxyPtrT<cadSelectionContextC> wrapDispatchAsCadSelectionContext(const mzIDispatchC& h) {
  return wrapDispatchAs<cadSelectionContextC>(h);
}
inline ProxyPtrT<cadSelectionContextC> variantToCadSelectionContext(const mzComVariantC& v) {
  return variantToCad<cadSelectionContextC>(v);
}
inline ProxyPtrT<cadSelectionContextFinishedC> toCadSelectionContextFinished(mzIUnknown* o) {
  return cadNativeCast<cadSelectionContextFinishedC>(o);
}
inline ProxyPtrT<cadSelectionContextFinishedC> wrapDispatchAsCadSelectionContextFinished(const mzIDispatchC& h) {
  return wrapDispatchAs<cadSelectionContextFinishedC>(h);
}
inline ProxyPtrT<cadSelectionContextFinishedC> variantToCadSelectionContextFinished(const mzComVariantC& v) {
  return variantToCad<cadSelectionContextFinishedC>(v);
}

}  // namespace KorvCadProxies
