#pragma once
// The object factory (cadObjectFactoryC), the catalogue's registry of builders and in-process
// objects reached through the engine component "iface.cadobjectfactory", and the builder interface
// (cadObjectBuilderC). The library has no builder of its own: builders are script objects,
// wrapped without a type question.
#include "ifaces/libs/KorvCadProxies/cadobject.h"

namespace KorvCadProxies {

class cadObjectBuilderC;

class cadObjectFactoryC : public proxyObjectC {
  CAD_INTERFACE(cadObjectFactory, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadobjectfactory.def"
};

class cadObjectBuilderC : public proxyObjectC {
  CAD_INTERFACE(cadObjectBuilder, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadobjectbuilder.def"
};

template <class T>
class cadObjectFactoryVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadobjectfactory.def"
};

template <class T>
class cadObjectBuilderVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadobjectbuilder.def"
};

// The factory forwarder over its own new "iface.cadobjectfactory" component; an empty handle
// when the component cannot be created (every call then fails with "Call on NULL object").
class cadObjectFactoryVBSC final : public cadObjectFactoryVBST<cadObjectFactoryC> {
 public:
  cadObjectFactoryVBSC();
};

template <>
struct cadWrapT<cadObjectBuilderC> {
  static ProxyPtrT<cadObjectBuilderC> foreign(const mzIDispatchC& handle) {
    return ProxyPtrT<cadObjectBuilderC>(new cadObjectBuilderVBST<cadObjectBuilderC>(handle));
  }
};
template <>
struct cadWrapT<cadObjectFactoryC> {
  static ProxyPtrT<cadObjectFactoryC> foreign(const mzIDispatchC& handle) {
    return ProxyPtrT<cadObjectFactoryC>(new cadObjectFactoryVBST<cadObjectFactoryC>(handle));
  }
};

inline ProxyPtrT<cadObjectBuilderC> toCadObjectBuilder(mzIUnknown* o) { return cadNativeCast<cadObjectBuilderC>(o); }
inline ProxyPtrT<cadObjectBuilderC> wrapDispatchAsCadObjectBuilder(const mzIDispatchC& h) {
  return wrapDispatchAs<cadObjectBuilderC>(h);
}
inline ProxyPtrT<cadObjectBuilderC> variantToCadObjectBuilder(const mzComVariantC& v) {
  return variantToCad<cadObjectBuilderC>(v);
}

}  // namespace KorvCadProxies
