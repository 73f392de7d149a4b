// Class-info records of the selection context and the context-finished callback.
#include "ifaces/libs/KorvCadProxies/cadselectioncontext.h"

#include "ifaces/libs/KorvCadProxies/cadserviceproxies.h"

namespace KorvCadProxies {

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectioncontext.def"
// Defines the records of the context and its finished callback, and the wraps that put a foreign
// handle behind a forwarder. The base named in each record matches the class declaration: the
// query-finished callback for the context, proxyObjectC for the other.
CAD_DEFINE_INTERFACE(cadSelectionContext, cadSelectionQueryFinishedC)

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectioncontextfinished.def"
CAD_DEFINE_INTERFACE(cadSelectionContextFinished, proxyObjectC)

ProxyPtrT<cadSelectionContextC> cadWrapT<cadSelectionContextC>::foreign(const mzIDispatchC& handle) {
  // Each call makes a new forwarder, so wrapping one handle twice gives two objects.
  return ProxyPtrT<cadSelectionContextC>(new cadSelectionContextVBST<cadSelectionContextC>(handle));
}

ProxyPtrT<cadSelectionContextFinishedC> cadWrapT<cadSelectionContextFinishedC>::foreign(const mzIDispatchC& handle) {
  return ProxyPtrT<cadSelectionContextFinishedC>(
      new cadSelectionContextFinishedVBST<cadSelectionContextFinishedC>(handle));
}

}  // namespace KorvCadProxies
