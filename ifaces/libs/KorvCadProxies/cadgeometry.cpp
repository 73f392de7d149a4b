// Class-info records of the geometry containers and their typed wraps.
#include "ifaces/libs/KorvCadProxies/cadgeometryproxies.h"
#include "ifaces/libs/KorvCadProxies/cadserviceproxies.h"

namespace KorvCadProxies {

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadgeometry.def"
// Defines the class-info records of the container interfaces and chooses the forwarder class that
// stands for a foreign container. The general wrap asks the script object for its integer type
// code and hands codes 1 and 2 to the wrap of that kind; those wraps build their forwarder
// directly. A kind reached through the general wrap comes back as a cadGeometryC pointer to the
// same forwarder.
CAD_DEFINE_INTERFACE(cadGeometry, cadObjectC)
#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadmodelrepresentationgeometry.def"
CAD_DEFINE_INTERFACE(cadModelRepresentationGeometry, cadGeometryC)
#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadfeaturedefinitiongeometry.def"
CAD_DEFINE_INTERFACE(cadFeatureDefinitionGeometry, cadGeometryC)

ProxyPtrT<cadGeometryC> cadWrapT<cadGeometryC>::foreign(const mzIDispatchC& handle) {
  switch (cadAskInt(handle, "GetGeometryType")) {
    case 1:
      // The temporary pointer from wrapDispatchAs lives until the return expression ends, so the
      // forwarder is still held while the base-typed pointer is built from it.
      return ProxyPtrT<cadGeometryC>(wrapDispatchAs<cadModelRepresentationGeometryC>(handle).get());
    case 2:
      return ProxyPtrT<cadGeometryC>(wrapDispatchAs<cadFeatureDefinitionGeometryC>(handle).get());
    default:
      return ProxyPtrT<cadGeometryC>(new cadGeometryVBST<cadGeometryC>(handle));
  }
}

// Asks no type code: the caller has already settled the kind, as case 1 above does.
ProxyPtrT<cadModelRepresentationGeometryC> cadWrapT<cadModelRepresentationGeometryC>::foreign(
    const mzIDispatchC& handle) {
  return ProxyPtrT<cadModelRepresentationGeometryC>(
      new cadModelRepresentationGeometryVBST<cadModelRepresentationGeometryC>(handle));
}

ProxyPtrT<cadFeatureDefinitionGeometryC> cadWrapT<cadFeatureDefinitionGeometryC>::foreign(const mzIDispatchC& handle) {
  return ProxyPtrT<cadFeatureDefinitionGeometryC>(
      new cadFeatureDefinitionGeometryVBST<cadFeatureDefinitionGeometryC>(handle));
}

}  // namespace KorvCadProxies
