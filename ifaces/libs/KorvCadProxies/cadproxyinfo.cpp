// The class-info record of the proxy information.
#include "ifaces/libs/KorvCadProxies/cadproxyinfo.h"

namespace KorvCadProxies {

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadproxyinfo.def"
CAD_DEFINE_INTERFACE(cadProxyInfo, proxyObjectC)

}  // namespace KorvCadProxies
