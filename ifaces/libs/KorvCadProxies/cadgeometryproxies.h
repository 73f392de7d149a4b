#pragma once
// The CAD proxy interfaces: the model object base (cadobject.h), the geometry items and
// containers (cadgeometryitem.h, cadvertex.h, cadedge.h, cadface.h, cadgeometry.h), model
// definitions, feature definitions, model representations and selections, and the interfaces
// whose member tables come later (tables/cadpending.def), each declared from its row.
#include "ifaces/libs/KorvCadProxies/cadobject.h"
#include "ifaces/libs/KorvCadProxies/cadgeometry.h"
#include "ifaces/libs/KorvCadProxies/cadmodeldefinition.h"
#include "ifaces/libs/KorvCadProxies/cadfeaturedefinition.h"
#include "ifaces/libs/KorvCadProxies/cadmodelrepresentation.h"
#include "ifaces/libs/KorvCadProxies/cadselection.h"

namespace KorvCadProxies {

// Until its table comes, an interface's getDispatch defaults to the object's own dispatch handle,
// which is what a native (host) implementation hands out; forwarders override it.
#define CAD_PENDING_ROOT(S, Reserved)                                                             \
  class S##C : public proxyObjectC {                                                              \
    CAD_INTERFACE(S, proxyObjectC)                                                                \
    virtual mzIDispatchC getDispatch() { return mzIDispatchC(static_cast<mzIDispatch*>(this)); } \
  };
#define CAD_PENDING(S, Base, Reserved) \
  class S##C : public Base {           \
    CAD_INTERFACE(S, Base)             \
  };
#include "ifaces/libs/KorvCadProxies/tables/cadpending.def"

}  // namespace KorvCadProxies
