#pragma once
// Selections (cadSelectionC): one item picked during a selection workflow: the object, the point
// picked on it, the path of assembly components to it with that path's matrix, the representation
// it was picked in (its context) and whether it is highlighted. A selection is no model object.
//
// Every selection is a forwarder over a script object (cadSelectionVBST<cadSelectionC>) that
// forwards every operation by name, IsValid, GetObjectType and ToString included. Unlike every
// other forwarder it hands itself out as its dispatch handle: a selection passed to a script
// arrives as this forwarder, and when it comes back the wrap finds it as this library's own object
// instead of wrapping it again. The wrap asks nothing; the new forwarder is held by the returned
// pointer alone, so the last release frees it and its reference to the script's selection.
#include "ifaces/libs/KorvCadProxies/cadmodelrepresentation.h"

namespace KorvCadProxies {

class cadSelectionC : public proxyObjectC {
  CAD_INTERFACE(cadSelection, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselection.def"
};

template <class T>
class cadSelectionVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselection.def"
  // The forwarder itself, not the script's selection.
  mzIDispatchC getDispatch() override { return mzIDispatchC(static_cast<mzIDispatch*>(this)); }
};

template <>
struct cadWrapT<cadSelectionC> {
  static ProxyPtrT<cadSelectionC> foreign(const mzIDispatchC& handle);
};

inline ProxyPtrT<cadSelectionC> toCadSelection(mzIUnknown* o) { return cadNativeCast<cadSelectionC>(o); }
inline ProxyPtrT<cadSelectionC> wrapDispatchAsCadSelection(const mzIDispatchC& h) { return wrapDispatchAs<cadSelectionC>(h); }
inline ProxyPtrT<cadSelectionC> variantToCadSelection(const mzComVariantC& v) { return variantToCad<cadSelectionC>(v); }

}  // namespace KorvCadProxies
