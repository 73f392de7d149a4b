// Class-info record of the document.
#include "ifaces/libs/KorvCadProxies/caddocument.h"

#include "ifaces/libs/KorvCadProxies/cadserviceproxies.h"

namespace KorvCadProxies {

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/caddocument.def"
// The base named here must match the one in the class declaration, cadObjectC, unlike the service
// interfaces, which derive from proxyObjectC directly.
CAD_DEFINE_INTERFACE(cadDocument, cadObjectC)

ProxyPtrT<cadDocumentC> cadWrapT<cadDocumentC>::foreign(const mzIDispatchC& handle) {
  return cadWrapModelObject<cadDocumentC, cadDocumentVBST<cadDocumentC>>(handle);
}

}  // namespace KorvCadProxies
