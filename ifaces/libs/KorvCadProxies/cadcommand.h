#pragma once
// Commands (cadCommandC): named units of work with named parameters and results, and the command
// manager (cadCommandManagerC), which registers commands per CAD instance (scripting root). A
// script command reaches native code through cadCommandVBST<cadCommandC>; the command manager is
// the engine component "iface.cadcommandmanager", reached through cadCommandManagerVBST. Both
// wraps take any object without a type question; this library's own objects stay themselves.
//
// A forwarded Execute asks the foreign command to clear its results, to execute and then to clear
// its parameters; the first call that fails stops the sequence and is thrown.
#include "ifaces/libs/KorvCadProxies/cadgeometryproxies.h"

namespace KorvCadProxies {

class cadScriptingRootC;

class cadCommandC : public proxyObjectC {
  CAD_INTERFACE(cadCommand, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadcommand.def"
};

class cadCommandManagerC : public proxyObjectC {
  CAD_INTERFACE(cadCommandManager, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadcommandmanager.def"
};

template <class T>
class cadCommandVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadcommand.def"
  int Execute() override {
    cadForwardT<int>::call(this->m_dispatch, "ClearResults");
    const int result = cadForwardT<int>::call(this->m_dispatch, "Execute");
    cadForwardT<int>::call(this->m_dispatch, "ClearParameters");
    return result;
  }
};

template <class T>
class cadCommandManagerVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
  // Over a new "iface.cadcommandmanager" component; an empty handle when it cannot be created.
  cadCommandManagerVBST() : cadForwarderT<T>(createDispatchObject(mzComStringC("iface.cadcommandmanager"))) {}
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadcommandmanager.def"
};

template <>
struct cadWrapT<cadCommandC> {
  static ProxyPtrT<cadCommandC> foreign(const mzIDispatchC& handle);
};
template <>
struct cadWrapT<cadCommandManagerC> {
  static ProxyPtrT<cadCommandManagerC> foreign(const mzIDispatchC& handle);
};

inline ProxyPtrT<cadCommandC> toCadCommand(mzIUnknown* o) { return cadNativeCast<cadCommandC>(o); }
inline ProxyPtrT<cadCommandC> wrapDispatchAsCadCommand(const mzIDispatchC& h) { return wrapDispatchAs<cadCommandC>(h); }
inline ProxyPtrT<cadCommandC> variantToCadCommand(const mzComVariantC& v) { return variantToCad<cadCommandC>(v); }
inline ProxyPtrT<cadCommandManagerC> toCadCommandManager(mzIUnknown* o) { return cadNativeCast<cadCommandManagerC>(o); }
inline ProxyPtrT<cadCommandManagerC> wrapDispatchAsCadCommandManager(const mzIDispatchC& h) {
  return wrapDispatchAs<cadCommandManagerC>(h);
}
inline ProxyPtrT<cadCommandManagerC> variantToCadCommandManager(const mzComVariantC& v) {
  return variantToCad<cadCommandManagerC>(v);
}

}  // namespace KorvCadProxies
