// Class-info records and registrations of the interfaces whose member tables come later.
#include "ifaces/libs/KorvCadProxies/cadgeometryproxies.h"

namespace KorvCadProxies {

#define CAD_PENDING(S, Base, Reserved)                                             \
  PROXY_DEFINE_CLASS(S##C, Base, #S "C", proxyReservedMembers<Reserved>())         \
  static proxyAutoRegisterT<S##C> s_register_##S;
#include "ifaces/libs/KorvCadProxies/tables/cadpending.def"

}  // namespace KorvCadProxies
