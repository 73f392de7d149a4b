#pragma once
// Events (cadEventC), which keep subscriptions and can be enabled and disabled, and the event
// manager (cadEventManagerC), the registry of events by name that lives on the script side. Native
// code reaches both through their forwarders; both wraps take any object without a type question,
// and this library's own events stay themselves (a native event registered through a forwarder
// comes back from GetEvent as itself).
//
// The forwarder level of events adds NotifySubscribers, with which an event raises itself; it is no
// operation of the interface and scripts cannot call it by name. GetEventNames is an operation of
// the event manager without a member-table row: by name it fails on a native event manager.
#include "ifaces/libs/KorvCadProxies/cadgeometryproxies.h"
#include "ifaces/libs/KorvCadProxies/cadoption.h"

namespace KorvCadProxies {

class cadEventC : public proxyObjectC {
  CAD_INTERFACE(cadEvent, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadevent.def"
};

class cadEventManagerC : public proxyObjectC {
  CAD_INTERFACE(cadEventManager, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadeventmanager.def"
  // The registered names; for native callers only.
  virtual mzComVariantArrayC GetEventNames() = 0;
};

template <class T>
class cadEventVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadevent.def"
  // Sends "NotifySubscribers" with the argument object alone.
  virtual int NotifySubscribers(const mzIDispatchC& argument) {
    return cadForwardT<int, mzIDispatchC>::call(this->m_dispatch, "NotifySubscribers", argument);
  }
};

template <class T>
class cadEventManagerVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadeventmanager.def"
  mzComVariantArrayC GetEventNames() override {
    return cadForwardT<mzComVariantArrayC>::call(this->m_dispatch, "GetEventNames");
  }
};

template <>
struct cadWrapT<cadEventC> {
  static ProxyPtrT<cadEventC> foreign(const mzIDispatchC& handle);
};
template <>
struct cadWrapT<cadEventManagerC> {
  static ProxyPtrT<cadEventManagerC> foreign(const mzIDispatchC& handle);
};

inline ProxyPtrT<cadEventC> toCadEvent(mzIUnknown* o) { return cadNativeCast<cadEventC>(o); }
inline ProxyPtrT<cadEventC> wrapDispatchAsCadEvent(const mzIDispatchC& h) { return wrapDispatchAs<cadEventC>(h); }
inline ProxyPtrT<cadEventC> variantToCadEvent(const mzComVariantC& v) { return variantToCad<cadEventC>(v); }
inline ProxyPtrT<cadEventManagerC> toCadEventManager(mzIUnknown* o) { return cadNativeCast<cadEventManagerC>(o); }
inline ProxyPtrT<cadEventManagerC> wrapDispatchAsCadEventManager(const mzIDispatchC& h) {
  return wrapDispatchAs<cadEventManagerC>(h);
}
inline ProxyPtrT<cadEventManagerC> variantToCadEventManager(const mzComVariantC& v) {
  return variantToCad<cadEventManagerC>(v);
}

}  // namespace KorvCadProxies
