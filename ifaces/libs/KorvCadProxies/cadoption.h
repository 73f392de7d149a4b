#pragma once
// Options: the option manager (cadOptionManagerC), through which options are read and written by
// section and key, creation options held in a meta object are initialised and read, options
// providers register, and the CAD side hands over its option callback; the options providers
// (cadOptionsProviderC), which offer named options of their own under a section key; and the option
// callback (cadOptionCallbackC), through which the option manager reaches the options the CAD side
// holds. All three live on the catalogue side: native code reaches them through their forwarders,
// and every wrap takes any object without a type question (this library's own objects stay
// themselves).
//
// Creation options cross as the meta tree node of the meta object that holds them: a script passes
// the meta object (it must answer "prxMetaBaseI" and be bound to a node, else the argument is
// refused with the type-cast exception), and a forwarder sends the node's own new script object.
//
// Called by name, SetCadCallback takes only a native callback of this library (a script object is
// refused with the type-cast exception and nothing is sent); its variant form, for native callers,
// accepts script objects too, as do both forms of the provider registration.
#include "ifaces/libs/KorvCadProxies/cadproxybase.h"

namespace KorvCadProxies {

class cadOptionCallbackC : public proxyObjectC {
  CAD_INTERFACE(cadOptionCallback, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadoptioncallback.def"
};

class cadOptionsProviderC : public proxyObjectC {
  CAD_INTERFACE(cadOptionsProvider, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadoptionsprovider.def"
};

class cadOptionManagerC : public proxyObjectC {
  CAD_INTERFACE(cadOptionManager, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadoptionmanager.def"

  // Variant forms: the object is typed by variantToCadOptionCallback / variantToCadOptionsProvider
  // (script objects become forwarders; an empty value an empty pointer) and handed to the operation.
  int SetCadCallback(const mzComVariantC& callback);
  int RegisterOptionsProvider(const mzComVariantC& provider);
  int UnregisterOptionsProvider(const mzComVariantC& provider);
};

template <class T>
class cadOptionCallbackVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadoptioncallback.def"
};

template <class T>
class cadOptionsProviderVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadoptionsprovider.def"
};

template <class T>
class cadOptionManagerVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
  using T::SetCadCallback;
  using T::RegisterOptionsProvider;
  using T::UnregisterOptionsProvider;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadoptionmanager.def"
};

template <>
struct cadWrapT<cadOptionCallbackC> {
  static ProxyPtrT<cadOptionCallbackC> foreign(const mzIDispatchC& handle);
};
template <>
struct cadWrapT<cadOptionsProviderC> {
  static ProxyPtrT<cadOptionsProviderC> foreign(const mzIDispatchC& handle);
};
template <>
struct cadWrapT<cadOptionManagerC> {
  static ProxyPtrT<cadOptionManagerC> foreign(const mzIDispatchC& handle);
};

inline ProxyPtrT<cadOptionCallbackC> toCadOptionCallback(mzIUnknown* o) { return cadNativeCast<cadOptionCallbackC>(o); }
inline ProxyPtrT<cadOptionCallbackC> wrapDispatchAsCadOptionCallback(const mzIDispatchC& h) {
  return wrapDispatchAs<cadOptionCallbackC>(h);
}
inline ProxyPtrT<cadOptionCallbackC> variantToCadOptionCallback(const mzComVariantC& v) {
  return variantToCad<cadOptionCallbackC>(v);
}
inline ProxyPtrT<cadOptionsProviderC> toCadOptionsProvider(mzIUnknown* o) { return cadNativeCast<cadOptionsProviderC>(o); }
inline ProxyPtrT<cadOptionsProviderC> wrapDispatchAsCadOptionsProvider(const mzIDispatchC& h) {
  return wrapDispatchAs<cadOptionsProviderC>(h);
}
inline ProxyPtrT<cadOptionsProviderC> variantToCadOptionsProvider(const mzComVariantC& v) {
  return variantToCad<cadOptionsProviderC>(v);
}
inline ProxyPtrT<cadOptionManagerC> toCadOptionManager(mzIUnknown* o) { return cadNativeCast<cadOptionManagerC>(o); }
inline ProxyPtrT<cadOptionManagerC> wrapDispatchAsCadOptionManager(const mzIDispatchC& h) {
  return wrapDispatchAs<cadOptionManagerC>(h);
}
inline ProxyPtrT<cadOptionManagerC> variantToCadOptionManager(const mzComVariantC& v) {
  return variantToCad<cadOptionManagerC>(v);
}

}  // namespace KorvCadProxies
