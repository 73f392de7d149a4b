// Class-info records of the selection query and its two callbacks.
#include "ifaces/libs/KorvCadProxies/cadselectionquery.h"

#include "ifaces/libs/KorvCadProxies/cadserviceproxies.h"

namespace KorvCadProxies {

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectionquery.def"
// Defines the records of the query, its callback and its query-finished callback, then one wrap
// for each. A wrap receives a foreign handle and returns a new forwarder over it, without looking
// at the handle first. The members expansion is included again before each table, so the include
// pair and the macro after it belong together.
CAD_DEFINE_INTERFACE(cadSelectionQuery, proxyObjectC)

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectionquerycallback.def"
CAD_DEFINE_INTERFACE(cadSelectionQueryCallback, proxyObjectC)

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectionqueryfinished.def"
CAD_DEFINE_INTERFACE(cadSelectionQueryFinished, proxyObjectC)

ProxyPtrT<cadSelectionQueryC> cadWrapT<cadSelectionQueryC>::foreign(const mzIDispatchC& handle) {
  return ProxyPtrT<cadSelectionQueryC>(new cadSelectionQueryVBST<cadSelectionQueryC>(handle));
}

ProxyPtrT<cadSelectionQueryCallbackC> cadWrapT<cadSelectionQueryCallbackC>::foreign(const mzIDispatchC& handle) {
  return ProxyPtrT<cadSelectionQueryCallbackC>(new cadSelectionQueryCallbackVBST<cadSelectionQueryCallbackC>(handle));
}

// Yields a plain query-finished forwarder. A handle that stands for a selection context needs the
// context's own wrap to offer the context members too.
ProxyPtrT<cadSelectionQueryFinishedC> cadWrapT<cadSelectionQueryFinishedC>::foreign(const mzIDispatchC& handle) {
  return ProxyPtrT<cadSelectionQueryFinishedC>(new cadSelectionQueryFinishedVBST<cadSelectionQueryFinishedC>(handle));
}

}  // namespace KorvCadProxies
