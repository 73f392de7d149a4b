// Class-info record of the model representation and its typed wrap.
#include "ifaces/libs/KorvCadProxies/cadmodelrepresentation.h"

#include "ifaces/libs/KorvCadProxies/cadserviceproxies.h"

namespace KorvCadProxies {

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadmodelrepresentation.def"
CAD_DEFINE_INTERFACE(cadModelRepresentation, cadObjectC)

ProxyPtrT<cadModelRepresentationC> cadWrapT<cadModelRepresentationC>::foreign(const mzIDispatchC& handle) {
  return cadWrapModelObject<cadModelRepresentationC, cadModelRepresentationVBST<cadModelRepresentationC>>(handle);
}

}  // namespace KorvCadProxies
