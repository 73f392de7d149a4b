// Class-info records of the selection filter and the filter callback.
#include "ifaces/libs/KorvCadProxies/cadselectionfilter.h"

#include "ifaces/libs/KorvCadProxies/cadserviceproxies.h"

namespace KorvCadProxies {

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectionfilter.def"
// Defines the records of the filter and its callback, and the wraps for foreign handles of both.
// The two interfaces are unrelated by inheritance, each deriving from proxyObjectC, so each has
// its own forwarder template and wrap.
CAD_DEFINE_INTERFACE(cadSelectionFilter, proxyObjectC)

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectionfiltercallback.def"
CAD_DEFINE_INTERFACE(cadSelectionFilterCallback, proxyObjectC)

ProxyPtrT<cadSelectionFilterC> cadWrapT<cadSelectionFilterC>::foreign(const mzIDispatchC& handle) {
  return ProxyPtrT<cadSelectionFilterC>(new cadSelectionFilterVBST<cadSelectionFilterC>(handle));
}

// Needed beside the filter's wrap because cadWrapT is specialised per interface.
ProxyPtrT<cadSelectionFilterCallbackC> cadWrapT<cadSelectionFilterCallbackC>::foreign(const mzIDispatchC& handle) {
  return ProxyPtrT<cadSelectionFilterCallbackC>(new cadSelectionFilterCallbackVBST<cadSelectionFilterCallbackC>(handle));
}

}  // namespace KorvCadProxies
