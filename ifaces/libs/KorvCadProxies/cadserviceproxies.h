#pragma once
// The CAD proxy interfaces of the services: the scripting root, the object factory and builder,
// attributes, commands, constants, dialogs, documents, events, distance analysis, options, the
// native check-in and the CAD start information, with the interfaces of cadgeometryproxies.h.
#include "ifaces/libs/KorvCadProxies/caddistanceanalysis.h"
#include "ifaces/libs/KorvCadProxies/cadgeometryproxies.h"
#include "ifaces/libs/KorvCadProxies/cadnativecheckin.h"
#include "ifaces/libs/KorvCadProxies/cadobjectfactory.h"
#include "ifaces/libs/KorvCadProxies/cadoption.h"
#include "ifaces/libs/KorvCadProxies/cadscriptingroot.h"

namespace KorvCadProxies {

// Its members come with its table; callable from any thread, under the object's lock.
class cadStartInfoC : public proxyObjectC {
  CAD_INTERFACE_HEAD(cadStartInfo, proxyObjectC)
  cadStartInfoC() {
    cadLiveProxyEnter(this);
    clearThreadAffinity();
  }
  virtual mzIDispatchC getDispatch() { return mzIDispatchC(static_cast<mzIDispatch*>(this)); }
};

}  // namespace KorvCadProxies
