// Class-info record of the model definition and its typed wrap.
#include "ifaces/libs/KorvCadProxies/cadmodeldefinition.h"

#include "ifaces/libs/KorvCadProxies/cadserviceproxies.h"

namespace KorvCadProxies {

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadmodeldefinition.def"
CAD_DEFINE_INTERFACE(cadModelDefinition, cadObjectC)

ProxyPtrT<cadModelDefinitionC> cadWrapT<cadModelDefinitionC>::foreign(const mzIDispatchC& handle) {
  return cadWrapModelObject<cadModelDefinitionC, cadModelDefinitionVBST<cadModelDefinitionC>>(handle);
}

}  // namespace KorvCadProxies
