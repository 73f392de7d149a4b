#pragma once
// Model definitions (cadModelDefinitionC): one model held in a CAD document (its root model or an
// embedded one), with its type code and its representations. Every model definition is a script
// object reached through cadModelDefinitionVBST<cadModelDefinitionC>, or a native object that
// implements the interface; a foreign object becomes a forwarder only when its "GetObjectType"
// answers "cadModelDefinitionC" exactly ("Unknown Dispatch Type" otherwise).
//
// The forwarder answers GetObjectType itself ("cadModelDefinitionC", no call); lists of
// representations come back as the peer gave them, unwrapped.
#include "ifaces/libs/KorvCadProxies/cadobject.h"

namespace KorvCadProxies {

class cadDocumentC;
class cadModelRepresentationC;

class cadModelDefinitionC : public cadObjectC {
  CAD_INTERFACE(cadModelDefinition, cadObjectC)

#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadmodeldefinition.def"
};

template <class T>
class cadModelDefinitionVBST : public cadObjectVBST<T> {
 public:
  using cadObjectVBST<T>::cadObjectVBST;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadmodeldefinition.def"
  mzComStringC GetObjectType() override { return mzComStringC("cadModelDefinitionC"); }
};

template <>
struct cadWrapT<cadModelDefinitionC> {
  static ProxyPtrT<cadModelDefinitionC> foreign(const mzIDispatchC& handle);
};

inline ProxyPtrT<cadModelDefinitionC> toCadModelDefinition(mzIUnknown* o) { return cadNativeCast<cadModelDefinitionC>(o); }
inline ProxyPtrT<cadModelDefinitionC> wrapDispatchAsModelDefinition(const mzIDispatchC& h) {
  return wrapDispatchAs<cadModelDefinitionC>(h);
}
inline ProxyPtrT<cadModelDefinitionC> variantToCadModelDefinition(const mzComVariantC& v) {
  return variantToCad<cadModelDefinitionC>(v);
}

}  // namespace KorvCadProxies
