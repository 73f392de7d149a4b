// Class-info record of the constant factory, and the factory over its own component.
#include "ifaces/libs/KorvCadProxies/cadconstantfactory.h"

#include "ifaces/libs/KorvCadProxies/cadserviceproxies.h"

namespace KorvCadProxies {

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadconstantfactory.def"
CAD_DEFINE_INTERFACE(cadConstantFactory, proxyObjectC)

cadConstantFactoryVBSC::cadConstantFactoryVBSC()
    : cadConstantFactoryVBST<cadConstantFactoryC>(createDispatchObject(mzComStringC("iface.cadconstantfactory"))) {}

ProxyPtrT<cadConstantFactoryC> cadWrapT<cadConstantFactoryC>::foreign(const mzIDispatchC& handle) {
  return ProxyPtrT<cadConstantFactoryC>(new cadConstantFactoryVBST<cadConstantFactoryC>(handle));
}

}  // namespace KorvCadProxies
