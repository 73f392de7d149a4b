#pragma once
// Documents (cadDocumentC): one CAD document, its files, its model definitions, whether it is
// modified, and saving it. Documents are script objects, reached through the forwarder
// cadDocumentVBST<cadDocumentC>; a foreign object becomes one only when its "GetObjectType"
// answers "cadDocumentC" exactly.
#include "ifaces/libs/KorvCadProxies/cadgeometryproxies.h"

namespace KorvCadProxies {

class cadDocumentC : public cadObjectC {
  CAD_INTERFACE(cadDocument, cadObjectC)

#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/caddocument.def"
};

template <class T>
class cadDocumentVBST : public cadObjectVBST<T> {
 public:
  using cadObjectVBST<T>::cadObjectVBST;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/caddocument.def"
  // A document answers its type itself.
  mzComStringC GetObjectType() override { return cadForwardT<mzComStringC>::call(this->m_dispatch, "GetObjectType"); }
};

template <>
struct cadWrapT<cadDocumentC> {
  static ProxyPtrT<cadDocumentC> foreign(const mzIDispatchC& handle);
};

inline ProxyPtrT<cadDocumentC> toCadDocument(mzIUnknown* o) { return cadNativeCast<cadDocumentC>(o); }
inline ProxyPtrT<cadDocumentC> wrapDispatchAsCadDocument(const mzIDispatchC& h) { return wrapDispatchAs<cadDocumentC>(h); }
inline ProxyPtrT<cadDocumentC> variantToCadDocument(const mzComVariantC& v) { return variantToCad<cadDocumentC>(v); }

}  // namespace KorvCadProxies
