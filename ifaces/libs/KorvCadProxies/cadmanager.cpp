// The class-info record of the CAD instance manager and its forms that fill in the last integer.
#include "ifaces/libs/KorvCadProxies/cadmanager.h"

namespace KorvCadProxies {

int cadManagerC::TerminateCadInstance(ProxyPtrT<cadScriptingRootC> instance) {
  return TerminateCadInstance(std::move(instance), 0);
}

int cadManagerC::TerminateCadInstanceExclusive(int mode, ProxyPtrT<cadScriptingRootC> instance) {
  return TerminateCadInstanceExclusive(mode, std::move(instance), 0);
}

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadmanager.def"
CAD_DEFINE_INTERFACE(cadManager, proxyObjectC)

}  // namespace KorvCadProxies
