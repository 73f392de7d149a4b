// Class-info record of the selection workflow callback.
#include "ifaces/libs/KorvCadProxies/cadselectionworkflow.h"

#include "ifaces/libs/KorvCadProxies/cadserviceproxies.h"

namespace KorvCadProxies {

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectionworkflow.def"
CAD_DEFINE_INTERFACE(cadSelectionWorkflow, proxyObjectC)

ProxyPtrT<cadSelectionWorkflowC> cadWrapT<cadSelectionWorkflowC>::foreign(const mzIDispatchC& handle) {
  // Nothing is asked of the object here, so one that lacks the workflow's operations is still
  // wrapped; that shows later, when a forwarded operation calls it by name.
  return ProxyPtrT<cadSelectionWorkflowC>(new cadSelectionWorkflowVBST<cadSelectionWorkflowC>(handle));
}

}  // namespace KorvCadProxies
