// The class-info record of the start information.
#include "ifaces/libs/KorvCadProxies/cadstartinfo.h"

namespace KorvCadProxies {

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadstartinfo.def"
CAD_DEFINE_INTERFACE(cadStartInfo, proxyObjectC)

}  // namespace KorvCadProxies
