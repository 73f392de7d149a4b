#pragma once
// Attributes (cadAttributeC), the named values of model objects, and the attribute utilities
// (cadAttributeUtilsC), which collect the attributes of an object. Both are always foreign here: an
// attribute is a script object reached through cadAttributeVBST<cadAttributeC>, the utilities are
// the engine component "iface.cadattributeutils" reached through cadAttributeUtilsVBSC.
//
// The utilities read every answer as a list; an answer that is no list gives an empty list without
// error (scripts may rely on it). The elements come back as they came, unwrapped.
#include "ifaces/libs/KorvCadProxies/cadgeometryproxies.h"

namespace KorvCadProxies {

class cadAttributeC : public cadObjectC {
  CAD_INTERFACE(cadAttribute, cadObjectC)

#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadattribute.def"
};

class cadAttributeUtilsC : public proxyObjectC {
  CAD_INTERFACE(cadAttributeUtils, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadattributeutils.def"
};

template <class T>
class cadAttributeVBST : public cadObjectVBST<T> {
 public:
  using cadObjectVBST<T>::cadObjectVBST;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadattribute.def"
  // An attribute answers its type itself.
  mzComStringC GetObjectType() override { return cadForwardT<mzComStringC>::call(this->m_dispatch, "GetObjectType"); }
};

template <class T>
class cadAttributeUtilsVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadattributeutils.def"
};

// The utilities over their own new "iface.cadattributeutils" component; an empty handle when it
// cannot be created (every call then fails with "Call on NULL object").
class cadAttributeUtilsVBSC final : public cadAttributeUtilsVBST<cadAttributeUtilsC> {
 public:
  cadAttributeUtilsVBSC();
};

template <>
struct cadWrapT<cadAttributeC> {
  static ProxyPtrT<cadAttributeC> foreign(const mzIDispatchC& handle);
};
template <>
struct cadWrapT<cadAttributeUtilsC> {
  static ProxyPtrT<cadAttributeUtilsC> foreign(const mzIDispatchC& handle);
};

inline ProxyPtrT<cadAttributeC> toCadAttribute(mzIUnknown* o) { return cadNativeCast<cadAttributeC>(o); }
inline ProxyPtrT<cadAttributeC> wrapDispatchAsCadAttribute(const mzIDispatchC& h) { return wrapDispatchAs<cadAttributeC>(h); }
inline ProxyPtrT<cadAttributeC> variantToCadAttribute(const mzComVariantC& v) { return variantToCad<cadAttributeC>(v); }
inline ProxyPtrT<cadAttributeUtilsC> toCadAttributeUtils(mzIUnknown* o) { return cadNativeCast<cadAttributeUtilsC>(o); }
inline ProxyPtrT<cadAttributeUtilsC> wrapDispatchAsCadAttributeUtils(const mzIDispatchC& h) {
  return wrapDispatchAs<cadAttributeUtilsC>(h);
}
inline ProxyPtrT<cadAttributeUtilsC> variantToCadAttributeUtils(const mzComVariantC& v) {
  return variantToCad<cadAttributeUtilsC>(v);
}

}  // namespace KorvCadProxies
