#pragma once
// The start information of a CAD instance (cadStartInfoC): proxy and configuration name, request
// level, startup command, parameters and working directory, timeout and an object of enhanced
// properties, each read and written by name. Start information comes from the catalogue side and
// is reached through cadStartInfoVBSC; the wrap uses this library's own object as itself and wraps
// any other without a type question.
//
// Every start information, native or forwarder, is callable from any thread: the interface
// switches the thread affinity off (calls by name run on the calling thread, under the object's
// lock). The values are only passed on; the library never runs the startup command.
#include "ifaces/libs/KorvCadProxies/cadproxybase.h"

namespace KorvCadProxies {

class cadStartInfoC : public proxyObjectC {
  CAD_INTERFACE_HEAD(cadStartInfo, proxyObjectC)
  cadStartInfoC() {
    cadLiveProxyEnter(this);
    clearThreadAffinity();
  }

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadstartinfo.def"
};

template <class T>
class cadStartInfoVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadstartinfo.def"
};

class cadStartInfoVBSC final : public cadStartInfoVBST<cadStartInfoC> {
 public:
  using cadStartInfoVBST<cadStartInfoC>::cadStartInfoVBST;
};

template <>
struct cadWrapT<cadStartInfoC> {
  static ProxyPtrT<cadStartInfoC> foreign(const mzIDispatchC& handle) {
    return ProxyPtrT<cadStartInfoC>(new cadStartInfoVBSC(handle));
  }
};

inline ProxyPtrT<cadStartInfoC> toCadStartInfo(mzIUnknown* o) { return cadNativeCast<cadStartInfoC>(o); }
inline ProxyPtrT<cadStartInfoC> wrapDispatchAsCadStartInfo(const mzIDispatchC& h) {
  return wrapDispatchAs<cadStartInfoC>(h);
}
inline ProxyPtrT<cadStartInfoC> variantToCadStartInfo(const mzComVariantC& v) { return variantToCad<cadStartInfoC>(v); }

}  // namespace KorvCadProxies
