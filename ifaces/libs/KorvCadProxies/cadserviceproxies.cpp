/*
 * Defines a class-info record for cadStartInfoC over proxyObjectC and registers it through a
 * static object.
 */
#include "ifaces/libs/KorvCadProxies/cadserviceproxies.h"

namespace KorvCadProxies {

PROXY_DEFINE_CLASS(cadStartInfoC, proxyObjectC, "cadStartInfoC", proxyReservedMembers<16>())
static proxyAutoRegisterT<cadStartInfoC> s_register_cadStartInfo;

}  // namespace KorvCadProxies
