#pragma once
// The constant factory (cadConstantFactoryC): for five kinds of integer constants (attribute
// classes and types, feature states, model types, representation types) the list of their names
// and the constant of a name. The constants live in the engine component
// "iface.cadconstantfactory", reached through cadConstantFactoryVBSC.
//
// A constant is read strictly as an integer: an answer of another kind (a double, a text of
// digits, nothing) gives 0 without error, as scripts have always seen it.
#include "ifaces/libs/KorvCadProxies/cadgeometryproxies.h"

namespace KorvCadProxies {

class cadConstantFactoryC : public proxyObjectC {
  CAD_INTERFACE(cadConstantFactory, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadconstantfactory.def"
};

template <class T>
class cadConstantFactoryVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadconstantfactory.def"
};

// The factory over its own new "iface.cadconstantfactory" component; an empty handle when it
// cannot be created (every call then fails with "Call on NULL object").
class cadConstantFactoryVBSC final : public cadConstantFactoryVBST<cadConstantFactoryC> {
 public:
  cadConstantFactoryVBSC();
};

template <>
struct cadWrapT<cadConstantFactoryC> {
  static ProxyPtrT<cadConstantFactoryC> foreign(const mzIDispatchC& handle);
};

inline ProxyPtrT<cadConstantFactoryC> toCadConstantFactory(mzIUnknown* o) { return cadNativeCast<cadConstantFactoryC>(o); }
inline ProxyPtrT<cadConstantFactoryC> wrapDispatchAsCadConstantFactory(const mzIDispatchC& h) {
  return wrapDispatchAs<cadConstantFactoryC>(h);
}
inline ProxyPtrT<cadConstantFactoryC> variantToCadConstantFactory(const mzComVariantC& v) {
  return variantToCad<cadConstantFactoryC>(v);
}

}  // namespace KorvCadProxies
