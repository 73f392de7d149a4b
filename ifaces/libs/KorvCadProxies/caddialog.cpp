// Class-info records of the dialog, the dialog callback and the dialog manager.
#include "ifaces/libs/KorvCadProxies/caddialog.h"

#include "ifaces/libs/KorvCadProxies/cadserviceproxies.h"

namespace KorvCadProxies {

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/caddialog.def"
// Records and typed wraps of three interfaces that each derive directly from proxyObjectC. Each
// record takes its members from the expand/members.h and table includes directly above its macro,
// so each group stays together and in that order.
CAD_DEFINE_INTERFACE(cadDialog, proxyObjectC)

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/caddialogcallback.def"
CAD_DEFINE_INTERFACE(cadDialogCallback, proxyObjectC)

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/caddialogmanager.def"
CAD_DEFINE_INTERFACE(cadDialogManager, proxyObjectC)

ProxyPtrT<cadDialogC> cadWrapT<cadDialogC>::foreign(const mzIDispatchC& handle) {
  return ProxyPtrT<cadDialogC>(new cadDialogVBST<cadDialogC>(handle));
}

ProxyPtrT<cadDialogManagerC> cadWrapT<cadDialogManagerC>::foreign(const mzIDispatchC& handle) {
  return ProxyPtrT<cadDialogManagerC>(new cadDialogManagerVBST<cadDialogManagerC>(handle));
}

// Unlike the two wraps above, this one's cadWrapT does not switch the native cast off, so only
// callbacks that are not this library's own need a forwarder here.
ProxyPtrT<cadDialogCallbackC> cadWrapT<cadDialogCallbackC>::foreign(const mzIDispatchC& handle) {
  return ProxyPtrT<cadDialogCallbackC>(new cadDialogCallbackVBST<cadDialogCallbackC>(handle));
}

}  // namespace KorvCadProxies
