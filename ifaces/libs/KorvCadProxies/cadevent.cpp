// Class-info records of the event and the event manager.
#include "ifaces/libs/KorvCadProxies/cadevent.h"

#include "ifaces/libs/KorvCadProxies/cadserviceproxies.h"

namespace KorvCadProxies {

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadevent.def"
// Records and wraps for events and their registry; both wraps put a new forwarder over the handle
// without asking its type.
CAD_DEFINE_INTERFACE(cadEvent, proxyObjectC)

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadeventmanager.def"
CAD_DEFINE_INTERFACE(cadEventManager, proxyObjectC)

ProxyPtrT<cadEventC> cadWrapT<cadEventC>::foreign(const mzIDispatchC& handle) {
  // The result is typed cadEventC, so NotifySubscribers, declared only on cadEventVBST, cannot be
  // called through it without a cast.
  return ProxyPtrT<cadEventC>(new cadEventVBST<cadEventC>(handle));
}

ProxyPtrT<cadEventManagerC> cadWrapT<cadEventManagerC>::foreign(const mzIDispatchC& handle) {
  return ProxyPtrT<cadEventManagerC>(new cadEventManagerVBST<cadEventManagerC>(handle));
}

}  // namespace KorvCadProxies
