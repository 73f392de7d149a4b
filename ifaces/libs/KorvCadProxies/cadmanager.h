#pragma once
// The CAD instance manager (cadManagerC): the catalogue side's object that knows the CAD proxies
// (cadProxyInfoC), the running CAD instances, each represented by its scripting root, and the start
// information from which instances are started (cadStartInfoC). The library has no manager of its
// own: a manager is a foreign object reached through cadManagerVBSC; the wrap uses this library's
// own object as itself and wraps any other without a type question.
//
// Lists come back as the manager gave them, unwrapped. Instances, proxy and start information are
// sent as the objects behind their getDispatch (a forwarder as the object it wraps), a null pointer
// as an empty value. A manager proxy keeps its thread affinity: a call by name from another thread
// is carried over to the thread that created it.
#include "ifaces/libs/KorvCadProxies/cadproxyinfo.h"
#include "ifaces/libs/KorvCadProxies/cadscriptingroot.h"
#include "ifaces/libs/KorvCadProxies/cadstartinfo.h"

namespace KorvCadProxies {

class cadManagerC : public proxyObjectC {
  CAD_INTERFACE(cadManager, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadmanager.def"
  // Loads the packages for the name through the one-text LoadProxyPackages.
  virtual int LoadProxyPackages(const char* name) { return LoadProxyPackages(mzComStringC(name)); }
};

template <class T>
class cadManagerVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
  // The forms that fill in the last integer stay callable on the forwarder.
  using T::LoadProxyPackages;
  using T::TerminateCadInstance;
  using T::TerminateCadInstanceExclusive;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadmanager.def"
};

class cadManagerVBSC final : public cadManagerVBST<cadManagerC> {
 public:
  using cadManagerVBST<cadManagerC>::cadManagerVBST;
  // The instance the manager names by the text; sent as "GetCadInstance". Not a script member.
  virtual ProxyPtrT<cadScriptingRootC> GetCadInstance(const mzComStringC& name) {
    return cadForwardT<ProxyPtrT<cadScriptingRootC>, mzComStringC>::call(m_dispatch, "GetCadInstance", name);
  }
};

template <>
struct cadWrapT<cadManagerC> {
  static ProxyPtrT<cadManagerC> foreign(const mzIDispatchC& handle) {
    return ProxyPtrT<cadManagerC>(new cadManagerVBSC(handle));
  }
};

inline ProxyPtrT<cadManagerC> toCadManager(mzIUnknown* o) { return cadNativeCast<cadManagerC>(o); }
inline ProxyPtrT<cadManagerC> wrapDispatchAsCadManager(const mzIDispatchC& h) { return wrapDispatchAs<cadManagerC>(h); }

}  // namespace KorvCadProxies
