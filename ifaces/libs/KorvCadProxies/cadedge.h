#pragma once
// Edges (cadEdgeC) and their kinds: straight (cadLineEdgeC), circular (cadArcEdgeC) and any other
// curve (cadUnknownEdgeC). Edges are always foreign script objects, wrapped in the forwarder of
// their kind. Points and directions travel as native vectors (cadnativevalues.h); an answer that
// holds no vector reads as (0, 0, 0), never as a failure. Lengths and angles are the peer's own.
//
// The edge typed wrap asks "GetEdgeType": "cadLineEdgeC" and "cadArcEdgeC", compared exactly, give
// their kind; every other answer, a failed question included, gives an unknown edge. It never
// throws.
#include "ifaces/libs/KorvCadProxies/cadvertex.h"

namespace KorvCadProxies {

class cadEdgeC : public cadGeometryItemC {
  CAD_INTERFACE(cadEdge, cadGeometryItemC)

#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadedge.def"
};

// Each kind lists no vertices unless its implementation says otherwise.
class cadLineEdgeC : public cadEdgeC {
  CAD_INTERFACE(cadLineEdge, cadEdgeC)

  pageMemC<ProxyPtrT<cadVertexC>> GetVertices() override { return {}; }
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadlineedge.def"
};

class cadArcEdgeC : public cadEdgeC {
  CAD_INTERFACE(cadArcEdge, cadEdgeC)

  pageMemC<ProxyPtrT<cadVertexC>> GetVertices() override { return {}; }
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadarcedge.def"
};

class cadUnknownEdgeC : public cadEdgeC {
  CAD_INTERFACE(cadUnknownEdge, cadEdgeC)

  pageMemC<ProxyPtrT<cadVertexC>> GetVertices() override { return {}; }
};

template <class T>
class cadEdgeVBST : public cadGeometryItemVBST<T> {
 public:
  using cadGeometryItemVBST<T>::cadGeometryItemVBST;
  mzComStringC GetGeometryItemType() override { return this->forwardGeometryItemType(); }
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadedge.def"
};

template <class T>
class cadLineEdgeVBST : public cadEdgeVBST<T> {
 public:
  using cadEdgeVBST<T>::cadEdgeVBST;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadlineedge.def"
};

template <class T>
class cadArcEdgeVBST : public cadEdgeVBST<T> {
 public:
  using cadEdgeVBST<T>::cadEdgeVBST;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadarcedge.def"
};

template <class T>
class cadUnknownEdgeVBST : public cadEdgeVBST<T> {
 public:
  using cadEdgeVBST<T>::cadEdgeVBST;
};

// The kinds' wraps ask nothing: a new forwarder of that kind over any foreign object.
template <>
struct cadWrapT<cadLineEdgeC> {
  static ProxyPtrT<cadLineEdgeC> foreign(const mzIDispatchC& handle);
};
template <>
struct cadWrapT<cadArcEdgeC> {
  static ProxyPtrT<cadArcEdgeC> foreign(const mzIDispatchC& handle);
};
template <>
struct cadWrapT<cadUnknownEdgeC> {
  static ProxyPtrT<cadUnknownEdgeC> foreign(const mzIDispatchC& handle);
};

inline ProxyPtrT<cadEdgeC> toCadEdge(mzIUnknown* o) { return cadNativeCast<cadEdgeC>(o); }
inline ProxyPtrT<cadLineEdgeC> toCadLineEdge(mzIUnknown* o) { return cadNativeCast<cadLineEdgeC>(o); }
inline ProxyPtrT<cadArcEdgeC> toCadArcEdge(mzIUnknown* o) { return cadNativeCast<cadArcEdgeC>(o); }
inline ProxyPtrT<cadUnknownEdgeC> toCadUnknownEdge(mzIUnknown* o) { return cadNativeCast<cadUnknownEdgeC>(o); }
inline ProxyPtrT<cadEdgeC> wrapDispatchAsCadEdge(const mzIDispatchC& h) { return wrapDispatchAs<cadEdgeC>(h); }
inline ProxyPtrT<cadLineEdgeC> wrapDispatchAsCadLineEdge(const mzIDispatchC& h) { return wrapDispatchAs<cadLineEdgeC>(h); }
inline ProxyPtrT<cadArcEdgeC> wrapDispatchAsCadArcEdge(const mzIDispatchC& h) { return wrapDispatchAs<cadArcEdgeC>(h); }
inline ProxyPtrT<cadUnknownEdgeC> wrapDispatchAsCadUnknownEdge(const mzIDispatchC& h) {
  return wrapDispatchAs<cadUnknownEdgeC>(h);
}
inline ProxyPtrT<cadEdgeC> variantToCadEdge(const mzComVariantC& v) { return variantToCad<cadEdgeC>(v); }
inline ProxyPtrT<cadLineEdgeC> variantToCadLineEdge(const mzComVariantC& v) { return variantToCad<cadLineEdgeC>(v); }
inline ProxyPtrT<cadArcEdgeC> variantToCadArcEdge(const mzComVariantC& v) { return variantToCad<cadArcEdgeC>(v); }
inline ProxyPtrT<cadUnknownEdgeC> variantToCadUnknownEdge(const mzComVariantC& v) {
  return variantToCad<cadUnknownEdgeC>(v);
}

}  // namespace KorvCadProxies
