// Class-info record of the distance analysis.
#include "ifaces/libs/KorvCadProxies/caddistanceanalysis.h"

#include "ifaces/libs/KorvCadProxies/cadserviceproxies.h"

namespace KorvCadProxies {

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/caddistanceanalysis.def"
// Record and wrap of an interface whose work is done elsewhere: the wrap asks no type question, so
// a handle of the wrong kind shows only when a call is forwarded.
CAD_DEFINE_INTERFACE(cadDistanceAnalysis, proxyObjectC)

ProxyPtrT<cadDistanceAnalysisC> cadWrapT<cadDistanceAnalysisC>::foreign(const mzIDispatchC& handle) {
  return ProxyPtrT<cadDistanceAnalysisC>(new cadDistanceAnalysisVBST<cadDistanceAnalysisC>(handle));
}

}  // namespace KorvCadProxies
