// Class-info records of the three window interfaces and the window wrap by window type.
#include "ifaces/libs/KorvCadProxies/cadwindow.h"

#include "ifaces/libs/KorvCadProxies/cadserviceproxies.h"

namespace KorvCadProxies {

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadwindow.def"
// Each of the three records needs its own include of members.h, because a table undefines the row
// macros at its end.
CAD_DEFINE_INTERFACE(cadWindow, proxyObjectC)

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadapplicationwindow.def"
CAD_DEFINE_INTERFACE(cadApplicationWindow, cadWindowC)

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/caddocumentwindow.def"
CAD_DEFINE_INTERFACE(cadDocumentWindow, cadWindowC)

ProxyPtrT<cadWindowC> cadWrapT<cadWindowC>::foreign(const mzIDispatchC& handle) {
  switch (cadAskInt(handle, "GetWindowType")) {
    case kCadDocumentWindowType:
      // The base handle is built from the raw pointer while the derived handle, a temporary, still
      // lives; it lasts until the end of this statement.
      return ProxyPtrT<cadWindowC>(wrapDispatchAsCadDocumentWindow(handle).get());
    case kCadApplicationWindowType:
      return ProxyPtrT<cadWindowC>(wrapDispatchAsCadApplicationWindow(handle).get());
    default:
      // A plain window offers the cadWindow rows alone, so a cast to either derived interface
      // fails on it.
      return ProxyPtrT<cadWindowC>(new cadWindowVBST<cadWindowC>(handle));
  }
}

ProxyPtrT<cadApplicationWindowC> cadWrapT<cadApplicationWindowC>::foreign(const mzIDispatchC& handle) {
  return ProxyPtrT<cadApplicationWindowC>(new cadApplicationWindowVBST<cadApplicationWindowC>(handle));
}

// The forwarder puts the document rows on top of the window rows it inherits from cadWindowVBST.
ProxyPtrT<cadDocumentWindowC> cadWrapT<cadDocumentWindowC>::foreign(const mzIDispatchC& handle) {
  return ProxyPtrT<cadDocumentWindowC>(new cadDocumentWindowVBST<cadDocumentWindowC>(handle));
}

}  // namespace KorvCadProxies
