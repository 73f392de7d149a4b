#pragma once
// The selection manager (cadSelectionManagerC), the entry to the selection workflow: it creates,
// registers, tests and fetches contexts, queries and filters by name, creates single selections,
// keeps the preselections, fetches query callbacks by name and gives the three result texts. The
// scripting root hands it out (GetSelectionManager); it is implemented by the catalogue's scripts
// and reached through its forwarder, which keeps no state. The wrap takes any object without a type
// question and keeps this library's own managers.
#include "ifaces/libs/KorvCadProxies/cadselectioncontext.h"
#include "ifaces/libs/KorvCadProxies/cadselectionfilter.h"

namespace KorvCadProxies {

class cadSelectionManagerC : public proxyObjectC {
  CAD_INTERFACE(cadSelectionManager, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectionmanager.def"
};

template <class T>
class cadSelectionManagerVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectionmanager.def"
};

template <>
struct cadWrapT<cadSelectionManagerC> {
  static ProxyPtrT<cadSelectionManagerC> foreign(const mzIDispatchC& handle);
};

inline ProxyPtrT<cadSelectionManagerC> toCadSelectionManager(mzIUnknown* o) {
  return cadNativeCast<cadSelectionManagerC>(o);
}
inline ProxyPtrT<cadSelectionManagerC> wrapDispatchAsCadSelectionManager(const mzIDispatchC& h) {
  return wrapDispatchAs<cadSelectionManagerC>(h);
}
inline ProxyPtrT<cadSelectionManagerC> variantToCadSelectionManager(const mzComVariantC& v) {
  return variantToCad<cadSelectionManagerC>(v);
}

}  // namespace KorvCadProxies
