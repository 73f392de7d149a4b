#include "placement/cadplacementproxies.h"

namespace KorvCadXchg {

// cadPlacementManager2C: 1 member.
PROXY_DEFINE_CLASS(cadPlacementManager2C, proxyObjectC, "cadPlacementManager2C", proxyReservedMembers<1>())
static proxyAutoRegisterT<cadPlacementManager2C> s_register_cadPlacementManager2C;

// cadPlacementStrategyC: 19 members.
PROXY_DEFINE_CLASS(cadPlacementStrategyC, proxyObjectC, "cadPlacementStrategyC", proxyReservedMembers<19>())
static proxyAutoRegisterT<cadPlacementStrategyC> s_register_cadPlacementStrategyC;

}  // namespace KorvCadXchg
