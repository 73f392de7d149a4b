// Class-info records of the object factory and the builder, and the factory forwarder over its
// own component.
#include "ifaces/libs/KorvCadProxies/cadobjectfactory.h"

#include "ifaces/libs/KorvCadProxies/cadscriptingroot.h"

namespace KorvCadProxies {

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadobjectfactory.def"
CAD_DEFINE_INTERFACE(cadObjectFactory, proxyObjectC)

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadobjectbuilder.def"
CAD_DEFINE_INTERFACE(cadObjectBuilder, proxyObjectC)

cadObjectFactoryVBSC::cadObjectFactoryVBSC()
    : cadObjectFactoryVBST<cadObjectFactoryC>(createDispatchObject(mzComStringC("iface.cadobjectfactory"))) {}

}  // namespace KorvCadProxies
