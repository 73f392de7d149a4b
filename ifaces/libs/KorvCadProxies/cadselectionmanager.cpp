// Class-info record of the selection manager.
#include "ifaces/libs/KorvCadProxies/cadselectionmanager.h"

#include "ifaces/libs/KorvCadProxies/cadserviceproxies.h"

namespace KorvCadProxies {

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectionmanager.def"
// Defines the manager's record and its wrap, which places a new forwarder over the given handle;
// the returned pointer is the only holder this function sets up.
CAD_DEFINE_INTERFACE(cadSelectionManager, proxyObjectC)

ProxyPtrT<cadSelectionManagerC> cadWrapT<cadSelectionManagerC>::foreign(const mzIDispatchC& handle) {
  return ProxyPtrT<cadSelectionManagerC>(new cadSelectionManagerVBST<cadSelectionManagerC>(handle));
}

}  // namespace KorvCadProxies
