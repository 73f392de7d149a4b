#pragma once
// The catalogue's dialogs: the dialog manager (cadDialogManagerC), which creates, counts and lists
// dialogs, one dialog (cadDialogC) and a dialog's callback (cadDialogCallbackC, one notification,
// OnNotify). All three are implemented by the catalogue: the scripting root hands out a dialog
// manager over the engine component "iface.cadassistdlgmgr", whose dialogs come back as
// cadDialogVBST<cadDialogC>. No native code calls OnNotify; its forwarder serves the catalogue.
//
// The wraps of dialogs and of the dialog manager make a new forwarder for every object, without a
// native cast and without a type question; the callback's wrap keeps this library's own callbacks.
#include "ifaces/libs/KorvCadProxies/cadgeometryproxies.h"

namespace KorvCadProxies {

class cadDialogC : public proxyObjectC {
  CAD_INTERFACE(cadDialog, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/caddialog.def"
};

class cadDialogCallbackC : public proxyObjectC {
  CAD_INTERFACE(cadDialogCallback, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/caddialogcallback.def"
};

class cadDialogManagerC : public proxyObjectC {
  CAD_INTERFACE(cadDialogManager, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/caddialogmanager.def"
};

template <class T>
class cadDialogVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/caddialog.def"
};

template <class T>
class cadDialogCallbackVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/caddialogcallback.def"
};

template <class T>
class cadDialogManagerVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/caddialogmanager.def"
};

template <>
struct cadWrapT<cadDialogC> {
  static constexpr bool kNativeCast = false;
  static ProxyPtrT<cadDialogC> foreign(const mzIDispatchC& handle);
};
template <>
struct cadWrapT<cadDialogManagerC> {
  static constexpr bool kNativeCast = false;
  static ProxyPtrT<cadDialogManagerC> foreign(const mzIDispatchC& handle);
};
template <>
struct cadWrapT<cadDialogCallbackC> {
  static ProxyPtrT<cadDialogCallbackC> foreign(const mzIDispatchC& handle);
};

inline ProxyPtrT<cadDialogC> wrapDispatchAsCadDialog(const mzIDispatchC& h) { return wrapDispatchAs<cadDialogC>(h); }
inline ProxyPtrT<cadDialogC> variantToCadDialog(const mzComVariantC& v) { return variantToCad<cadDialogC>(v); }
inline ProxyPtrT<cadDialogManagerC> wrapDispatchAsCadDialogManager(const mzIDispatchC& h) {
  return wrapDispatchAs<cadDialogManagerC>(h);
}
inline ProxyPtrT<cadDialogManagerC> variantToCadDialogManager(const mzComVariantC& v) {
  return variantToCad<cadDialogManagerC>(v);
}
inline ProxyPtrT<cadDialogCallbackC> toCadDialogCallback(mzIUnknown* o) { return cadNativeCast<cadDialogCallbackC>(o); }
inline ProxyPtrT<cadDialogCallbackC> wrapDispatchAsCadDialogCallback(const mzIDispatchC& h) {
  return wrapDispatchAs<cadDialogCallbackC>(h);
}
inline ProxyPtrT<cadDialogCallbackC> variantToCadDialogCallback(const mzComVariantC& v) {
  return variantToCad<cadDialogCallbackC>(v);
}

}  // namespace KorvCadProxies
