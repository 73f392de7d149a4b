#pragma once
// The workflow callback of a selection context (cadSelectionWorkflowC): given a query, a text and
// a data value, it names the next item of the workflow. Implemented by the catalogue's scripts and
// reached through its forwarder; the wrap takes any object without a type question and keeps this
// library's own callbacks.
#include "ifaces/libs/KorvCadProxies/cadselectionquery.h"

namespace KorvCadProxies {

class cadSelectionWorkflowC : public proxyObjectC {
  CAD_INTERFACE(cadSelectionWorkflow, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectionworkflow.def"
};

template <class T>
class cadSelectionWorkflowVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectionworkflow.def"
};

template <>
struct cadWrapT<cadSelectionWorkflowC> {
  static ProxyPtrT<cadSelectionWorkflowC> foreign(const mzIDispatchC& handle);
};

inline ProxyPtrT<cadSelectionWorkflowC> toCadSelectionWorkflow(mzIUnknown* o) {
  return cadNativeCast<cadSelectionWorkflowC>(o);
}
inline ProxyPtrT<cadSelectionWorkflowC> wrapDispatchAsCadSelectionWorkflow(const mzIDispatchC& h) {
  return wrapDispatchAs<cadSelectionWorkflowC>(h);
}
inline ProxyPtrT<cadSelectionWorkflowC> variantToCadSelectionWorkflow(const mzComVariantC& v) {
  return variantToCad<cadSelectionWorkflowC>(v);
}

}  // namespace KorvCadProxies
