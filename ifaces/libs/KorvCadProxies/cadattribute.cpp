// Class-info records of the attribute and the attribute utilities, and the utilities over their
// own component.
#include "ifaces/libs/KorvCadProxies/cadattribute.h"

#include "ifaces/libs/KorvCadProxies/cadserviceproxies.h"

namespace KorvCadProxies {

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadattribute.def"
// Each interface is defined right after members.h and its own member table, with its base class as
// the second argument. The foreign wraps turn a script handle into a forwarding proxy.
CAD_DEFINE_INTERFACE(cadAttribute, cadObjectC)

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadattributeutils.def"
CAD_DEFINE_INTERFACE(cadAttributeUtils, proxyObjectC)

cadAttributeUtilsVBSC::cadAttributeUtilsVBSC()
    : cadAttributeUtilsVBST<cadAttributeUtilsC>(createDispatchObject(mzComStringC("iface.cadattributeutils"))) {}

// Passes both the interface and its forwarder to the wrap shared by model objects.
ProxyPtrT<cadAttributeC> cadWrapT<cadAttributeC>::foreign(const mzIDispatchC& handle) {
  return cadWrapModelObject<cadAttributeC, cadAttributeVBST<cadAttributeC>>(handle);
}

// Builds the forwarder straight over the handle, without asking the object anything first.
ProxyPtrT<cadAttributeUtilsC> cadWrapT<cadAttributeUtilsC>::foreign(const mzIDispatchC& handle) {
  return ProxyPtrT<cadAttributeUtilsC>(new cadAttributeUtilsVBST<cadAttributeUtilsC>(handle));
}

}  // namespace KorvCadProxies
