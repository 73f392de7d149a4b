#pragma once
// The export manager (cadExportManagerC) and its history entries (cadExportHistoryEntryC). The
// manager keeps nothing itself: every operation goes by name to the engine component
// "iface.cadexportmanager", which holds the history, the export mode, the handlers and the
// registrations of each CAD instance, named by its scripting root. The scripting root makes a new
// manager forwarder over a new component for every request.
//
// History entries the component hands back get a new entry forwarder each, without a native cast or
// a type question; an answer that holds no entry gives a null entry, not an error. The meta object
// of AddHistoryEntry must be a script object bound to a tree node; the component receives that
// node's own script object.
#include "ifaces/libs/KorvCadProxies/cadscriptingroot.h"

namespace KorvCadProxies {

class cadExportHistoryEntryC : public proxyObjectC {
  CAD_INTERFACE(cadExportHistoryEntry, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadexporthistoryentry.def"
};

class cadExportManagerC : public proxyObjectC {
  CAD_INTERFACE(cadExportManager, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadexportmanager.def"
};

template <class T>
class cadExportHistoryEntryVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadexporthistoryentry.def"
};

template <class T>
class cadExportManagerVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadexportmanager.def"
};

template <>
struct cadWrapT<cadExportHistoryEntryC> {
  static constexpr bool kNativeCast = false;
  static ProxyPtrT<cadExportHistoryEntryC> foreign(const mzIDispatchC& handle) {
    return ProxyPtrT<cadExportHistoryEntryC>(new cadExportHistoryEntryVBST<cadExportHistoryEntryC>(handle));
  }
};
template <>
struct cadWrapT<cadExportManagerC> {
  static ProxyPtrT<cadExportManagerC> foreign(const mzIDispatchC& handle) {
    return ProxyPtrT<cadExportManagerC>(new cadExportManagerVBST<cadExportManagerC>(handle));
  }
};

inline ProxyPtrT<cadExportHistoryEntryC> wrapDispatchAsCadExportHistoryEntry(const mzIDispatchC& h) {
  return wrapDispatchAs<cadExportHistoryEntryC>(h);
}
inline ProxyPtrT<cadExportHistoryEntryC> variantToCadExportHistoryEntry(const mzComVariantC& v) {
  return variantToCad<cadExportHistoryEntryC>(v);
}
inline ProxyPtrT<cadExportManagerC> toCadExportManager(mzIUnknown* o) { return cadNativeCast<cadExportManagerC>(o); }
inline ProxyPtrT<cadExportManagerC> wrapDispatchAsCadExportManager(const mzIDispatchC& h) {
  return wrapDispatchAs<cadExportManagerC>(h);
}
inline ProxyPtrT<cadExportManagerC> variantToCadExportManager(const mzComVariantC& v) {
  return variantToCad<cadExportManagerC>(v);
}

}  // namespace KorvCadProxies
