// Class-info records of the command and the command manager.
#include "ifaces/libs/KorvCadProxies/cadcommand.h"

#include "ifaces/libs/KorvCadProxies/cadserviceproxies.h"

namespace KorvCadProxies {

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadcommand.def"
// Defines both interfaces from their member tables and wraps foreign handles in forwarding
// proxies.
CAD_DEFINE_INTERFACE(cadCommand, proxyObjectC)

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadcommandmanager.def"
CAD_DEFINE_INTERFACE(cadCommandManager, proxyObjectC)

ProxyPtrT<cadCommandC> cadWrapT<cadCommandC>::foreign(const mzIDispatchC& handle) {
  // Every call makes a new proxy, so wrapping one handle twice gives two proxy objects.
  return ProxyPtrT<cadCommandC>(new cadCommandVBST<cadCommandC>(handle));
}

ProxyPtrT<cadCommandManagerC> cadWrapT<cadCommandManagerC>::foreign(const mzIDispatchC& handle) {
  // Takes the constructor with a handle; the default one would create another manager component.
  return ProxyPtrT<cadCommandManagerC>(new cadCommandManagerVBST<cadCommandManagerC>(handle));
}

}  // namespace KorvCadProxies
