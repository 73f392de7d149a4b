// Class-info record of the selection and its typed wrap.
#include "ifaces/libs/KorvCadProxies/cadselection.h"

#include "ifaces/libs/KorvCadProxies/cadserviceproxies.h"

namespace KorvCadProxies {

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselection.def"
CAD_DEFINE_INTERFACE(cadSelection, proxyObjectC)

ProxyPtrT<cadSelectionC> cadWrapT<cadSelectionC>::foreign(const mzIDispatchC& handle) {
  return ProxyPtrT<cadSelectionC>(new cadSelectionVBST<cadSelectionC>(handle));
}

}  // namespace KorvCadProxies
