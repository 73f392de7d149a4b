#pragma once
// Geometry items (cadGeometryItemC): the vertices, edges and faces of a body of geometry, which can
// name their kind ("cadVertexC", "cadEdgeC", "cadFaceC"). Items are always foreign script objects;
// every forwarder of an item is a forwarder of one kind (cadvertex.h, cadedge.h, cadface.h).
//
// The typed wrap of an item asks it "GetGeometryItemType" and hands it to the wrap of that kind,
// compared exactly; any other answer, or a failed question, gives an empty pointer and raises
// nothing (in a list, an empty entry in its place).
#include "ifaces/libs/KorvCadProxies/cadnativevalues.h"
#include "ifaces/libs/KorvCadProxies/cadobject.h"

namespace KorvCadProxies {

class cadVertexC;
class cadEdgeC;
class cadFaceC;

class cadGeometryItemC : public cadObjectC {
  CAD_INTERFACE(cadGeometryItem, cadObjectC)

#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadgeometryitem.def"
};

// The level between the model object and the kind: an item answers its object type by name.
template <class T>
class cadGeometryItemVBST : public cadObjectVBST<T> {
 public:
  using cadObjectVBST<T>::cadObjectVBST;
  mzComStringC GetObjectType() override { return cadForwardT<mzComStringC>::call(this->m_dispatch, "GetObjectType"); }

 protected:
  // GetGeometryItemType, as every kind's level forwards it.
  mzComStringC forwardGeometryItemType() {
    return cadForwardT<mzComStringC>::call(this->m_dispatch, "GetGeometryItemType");
  }
};

template <>
struct cadWrapT<cadGeometryItemC> {
  static ProxyPtrT<cadGeometryItemC> foreign(const mzIDispatchC& handle);
};
template <>
struct cadWrapT<cadVertexC> {
  static ProxyPtrT<cadVertexC> foreign(const mzIDispatchC& handle);
};
template <>
struct cadWrapT<cadEdgeC> {
  static ProxyPtrT<cadEdgeC> foreign(const mzIDispatchC& handle);
};
template <>
struct cadWrapT<cadFaceC> {
  static ProxyPtrT<cadFaceC> foreign(const mzIDispatchC& handle);
};

inline ProxyPtrT<cadGeometryItemC> toCadGeometryItem(mzIUnknown* o) { return cadNativeCast<cadGeometryItemC>(o); }
inline ProxyPtrT<cadGeometryItemC> wrapDispatchAsGeometryItem(const mzIDispatchC& h) {
  return wrapDispatchAs<cadGeometryItemC>(h);
}
inline ProxyPtrT<cadGeometryItemC> variantToCadGeometryItem(const mzComVariantC& v) {
  return variantToCad<cadGeometryItemC>(v);
}

}  // namespace KorvCadProxies
