#pragma once
// The description of one CAD proxy (cadProxyInfoC): its name and CAD system, script packages, file
// extensions, export and import formats with their options, and its start configurations as start
// information. A proxy information is a catalogue-side object reached through cadProxyInfoVBSC;
// the wrap uses this library's own object as itself and wraps any other without a type question.
//
// Lists come back element by element: a text list element that holds no text is an empty text, a
// start configuration that holds no object a null entry; neither is an error. The forwarder is
// callable from any thread (its thread affinity is off); the interface leaves the affinity to its
// implementations.
#include "ifaces/libs/KorvCadProxies/cadstartinfo.h"

namespace KorvCadProxies {

class cadProxyInfoC : public proxyObjectC {
  CAD_INTERFACE(cadProxyInfo, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadproxyinfo.def"
};

template <class T>
class cadProxyInfoVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadproxyinfo.def"
};

class cadProxyInfoVBSC final : public cadProxyInfoVBST<cadProxyInfoC> {
 public:
  explicit cadProxyInfoVBSC(const mzIDispatchC& foreign) : cadProxyInfoVBST<cadProxyInfoC>(foreign) {
    clearThreadAffinity();
  }
};

template <>
struct cadWrapT<cadProxyInfoC> {
  static ProxyPtrT<cadProxyInfoC> foreign(const mzIDispatchC& handle) {
    return ProxyPtrT<cadProxyInfoC>(new cadProxyInfoVBSC(handle));
  }
};

inline ProxyPtrT<cadProxyInfoC> toCadProxyInfo(mzIUnknown* o) { return cadNativeCast<cadProxyInfoC>(o); }
inline ProxyPtrT<cadProxyInfoC> wrapDispatchAsCadProxyInfo(const mzIDispatchC& h) {
  return wrapDispatchAs<cadProxyInfoC>(h);
}
inline ProxyPtrT<cadProxyInfoC> variantToCadProxyInfo(const mzComVariantC& v) { return variantToCad<cadProxyInfoC>(v); }

}  // namespace KorvCadProxies
