#pragma once
// Vertices (cadVertexC): a geometry item with its three coordinates, passed through unchanged. A
// foreign vertex is wrapped in cadVertexVBST<cadVertexC> without a type question.
#include "ifaces/libs/KorvCadProxies/cadgeometryitem.h"

namespace KorvCadProxies {

class cadVertexC : public cadGeometryItemC {
  CAD_INTERFACE(cadVertex, cadGeometryItemC)

#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadvertex.def"
};

template <class T>
class cadVertexVBST : public cadGeometryItemVBST<T> {
 public:
  using cadGeometryItemVBST<T>::cadGeometryItemVBST;
  mzComStringC GetGeometryItemType() override { return this->forwardGeometryItemType(); }
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadvertex.def"
};

inline ProxyPtrT<cadVertexC> toCadVertex(mzIUnknown* o) { return cadNativeCast<cadVertexC>(o); }
inline ProxyPtrT<cadVertexC> wrapDispatchAsCadVertex(const mzIDispatchC& h) { return wrapDispatchAs<cadVertexC>(h); }
inline ProxyPtrT<cadVertexC> wrapDispatchAsVertex(const mzIDispatchC& h) { return wrapDispatchAs<cadVertexC>(h); }
inline ProxyPtrT<cadVertexC> variantToCadVertex(const mzComVariantC& v) { return variantToCad<cadVertexC>(v); }

}  // namespace KorvCadProxies
