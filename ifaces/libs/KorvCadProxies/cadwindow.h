#pragma once
// The CAD system's windows: any window (cadWindowC), the application's main window
// (cadApplicationWindowC, no operations of its own) and a window that shows a document
// (cadDocumentWindowC). The scripting root hands them out; foreign windows are reached through the
// forwarders, and the windows of this library stay themselves.
//
// A foreign object typed as a window is asked "GetWindowType": 1 gives a document window, 2 an
// application window, any other answer a plain window. The question never fails: when it cannot be
// answered (its error stays pending) the window is plain, which keeps it usable. Typed as a
// document or application window directly, a foreign object is wrapped without a question.
#include "ifaces/libs/KorvCadProxies/cadobject.h"

namespace KorvCadProxies {

class cadDocumentC;
class cadModelRepresentationC;

// The answers of "GetWindowType".
inline constexpr int32_t kCadDocumentWindowType = 1;
inline constexpr int32_t kCadApplicationWindowType = 2;

class cadWindowC : public proxyObjectC {
  CAD_INTERFACE(cadWindow, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadwindow.def"
};

class cadApplicationWindowC : public cadWindowC {
  CAD_INTERFACE(cadApplicationWindow, cadWindowC)
};

class cadDocumentWindowC : public cadWindowC {
  CAD_INTERFACE(cadDocumentWindow, cadWindowC)

#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/caddocumentwindow.def"
};

template <class T>
class cadWindowVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadwindow.def"
};

template <class T>
class cadApplicationWindowVBST : public cadWindowVBST<T> {
 public:
  using cadWindowVBST<T>::cadWindowVBST;
};

template <class T>
class cadDocumentWindowVBST : public cadWindowVBST<T> {
 public:
  using cadWindowVBST<T>::cadWindowVBST;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/caddocumentwindow.def"
};

template <>
struct cadWrapT<cadWindowC> {
  static ProxyPtrT<cadWindowC> foreign(const mzIDispatchC& handle);
};
template <>
struct cadWrapT<cadApplicationWindowC> {
  static ProxyPtrT<cadApplicationWindowC> foreign(const mzIDispatchC& handle);
};
template <>
struct cadWrapT<cadDocumentWindowC> {
  static ProxyPtrT<cadDocumentWindowC> foreign(const mzIDispatchC& handle);
};

inline ProxyPtrT<cadWindowC> toCadWindow(mzIUnknown* o) { return cadNativeCast<cadWindowC>(o); }
inline ProxyPtrT<cadWindowC> wrapDispatchAsCadWindow(const mzIDispatchC& h) { return wrapDispatchAs<cadWindowC>(h); }
inline ProxyPtrT<cadWindowC> variantToCadWindow(const mzComVariantC& v) { return variantToCad<cadWindowC>(v); }
inline ProxyPtrT<cadApplicationWindowC> toCadApplicationWindow(mzIUnknown* o) {
  return cadNativeCast<cadApplicationWindowC>(o);
}
inline ProxyPtrT<cadApplicationWindowC> wrapDispatchAsCadApplicationWindow(const mzIDispatchC& h) {
  return wrapDispatchAs<cadApplicationWindowC>(h);
}
inline ProxyPtrT<cadDocumentWindowC> toCadDocumentWindow(mzIUnknown* o) { return cadNativeCast<cadDocumentWindowC>(o); }
inline ProxyPtrT<cadDocumentWindowC> wrapDispatchAsCadDocumentWindow(const mzIDispatchC& h) {
  return wrapDispatchAs<cadDocumentWindowC>(h);
}

}  // namespace KorvCadProxies
