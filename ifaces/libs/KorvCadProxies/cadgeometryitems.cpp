// Class-info records of the geometry items (item, vertex, edges, faces) and their typed wraps.
#include "ifaces/libs/KorvCadProxies/cadgeometryproxies.h"
#include "ifaces/libs/KorvCadProxies/cadserviceproxies.h"

namespace KorvCadProxies {

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadgeometryitem.def"
// Defines the class-info records of the item interfaces and picks the forwarder for a foreign
// vertex, edge or face. The choice runs in up to two steps: the item wrap asks for the item kind
// and passes the handle to that kind's wrap, and the edge and face wraps then ask for the exact
// shape. Each question is answered through a table of names and wrap functions, searched by one
// shared lookup. The last step builds the concrete forwarder without asking anything further.
CAD_DEFINE_INTERFACE(cadGeometryItem, cadObjectC)
#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadvertex.def"
CAD_DEFINE_INTERFACE(cadVertex, cadGeometryItemC)
#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadedge.def"
CAD_DEFINE_INTERFACE(cadEdge, cadGeometryItemC)
#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadlineedge.def"
CAD_DEFINE_INTERFACE(cadLineEdge, cadEdgeC)
#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadarcedge.def"
CAD_DEFINE_INTERFACE(cadArcEdge, cadEdgeC)
#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadunknownedge.def"
CAD_DEFINE_INTERFACE(cadUnknownEdge, cadEdgeC)
#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadface.def"
CAD_DEFINE_INTERFACE(cadFace, cadGeometryItemC)
#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadplaneface.def"
CAD_DEFINE_INTERFACE(cadPlaneFace, cadFaceC)
#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadcylinderface.def"
CAD_DEFINE_INTERFACE(cadCylinderFace, cadFaceC)
#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadconeface.def"
CAD_DEFINE_INTERFACE(cadConeFace, cadFaceC)
#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadunknownface.def"
CAD_DEFINE_INTERFACE(cadUnknownFace, cadFaceC)

namespace {

// A kind's proxy handed out as the general interface B (same object, one reference).
template <class B, class X>
ProxyPtrT<B> as(const mzIDispatchC& handle) {
  // Goes through X's own wrap, so an X that has kinds of its own asks its own question there. The
  // temporary holds the object until the B pointer has been built.
  return ProxyPtrT<B>(wrapDispatchAs<X>(handle).get());
}

// A type question's answers, compared exactly and in order, with the wrap each names.
template <class B>
struct KindS {
  const char* answer;
  ProxyPtrT<B> (*wrap)(const mzIDispatchC&);
};

// The first equal name wins; with no match the handle goes to otherwise, and a null otherwise
// means an empty pointer. N is deduced from the table, so adding a row needs no count changed. For
// example, an item answering "cadEdgeC" matches the second row of kItemKinds, and cadEdgeC's wrap
// then asks "GetEdgeType"; the answer "cadArcEdgeC" matches the second row of kEdgeKinds and ends
// in a cadArcEdgeVBST.
template <class B, std::size_t N>
ProxyPtrT<B> byAnswer(const mzComStringC& answer, const KindS<B> (&kinds)[N], const mzIDispatchC& handle,
                      ProxyPtrT<B> (*otherwise)(const mzIDispatchC&)) {
  for (const KindS<B>& kind : kinds)
    if (answer == mzComStringC(kind.answer)) return kind.wrap(handle);
  return otherwise ? otherwise(handle) : ProxyPtrT<B>();
}

const KindS<cadGeometryItemC> kItemKinds[] = {
    {"cadVertexC", &as<cadGeometryItemC, cadVertexC>},
    {"cadEdgeC", &as<cadGeometryItemC, cadEdgeC>},
    {"cadFaceC", &as<cadGeometryItemC, cadFaceC>},
};
// cadUnknownEdgeC has no row because it is the fallback: an edge answering that very name finds no
// match and gets the same wrap.
const KindS<cadEdgeC> kEdgeKinds[] = {
    {"cadLineEdgeC", &as<cadEdgeC, cadLineEdgeC>},
    {"cadArcEdgeC", &as<cadEdgeC, cadArcEdgeC>},
};
// A face kind without a row here is wrapped as cadUnknownFaceC, so a new kind needs its row as
// well as its own wrap.
const KindS<cadFaceC> kFaceKinds[] = {
    {"cadPlaneFaceC", &as<cadFaceC, cadPlaneFaceC>},
    {"cadCylinderFaceC", &as<cadFaceC, cadCylinderFaceC>},
    {"cadConeFaceC", &as<cadFaceC, cadConeFaceC>},
};

// X is the interface handed out and Leaf the concrete forwarder class, whose pointer must convert
// to X. The handle's kind is not checked here; the caller must have chosen it.
template <class X, class Leaf>
ProxyPtrT<X> forwarderOf(const mzIDispatchC& handle) {
  return ProxyPtrT<X>(new Leaf(handle));
}

}  // namespace

// B is spelled out because it cannot be deduced from a nullptr argument; the edge and face wraps
// pass a real function and can leave it out.
ProxyPtrT<cadGeometryItemC> cadWrapT<cadGeometryItemC>::foreign(const mzIDispatchC& handle) {
  // No kind for any other answer: an empty pointer.
  return byAnswer<cadGeometryItemC>(cadAskText(handle, "GetGeometryItemType"), kItemKinds, handle, nullptr);
}

// A vertex has no finer kinds, so this ends the choice without a second question.
ProxyPtrT<cadVertexC> cadWrapT<cadVertexC>::foreign(const mzIDispatchC& handle) {
  return forwarderOf<cadVertexC, cadVertexVBST<cadVertexC>>(handle);
}

// Unlike the item wrap, this one has a fallback: an edge whose answer is not in the table still
// gets a forwarder, typed as cadUnknownEdgeC.
ProxyPtrT<cadEdgeC> cadWrapT<cadEdgeC>::foreign(const mzIDispatchC& handle) {
  return byAnswer(cadAskText(handle, "GetEdgeType"), kEdgeKinds, handle, &as<cadEdgeC, cadUnknownEdgeC>);
}
ProxyPtrT<cadLineEdgeC> cadWrapT<cadLineEdgeC>::foreign(const mzIDispatchC& handle) {
  return forwarderOf<cadLineEdgeC, cadLineEdgeVBST<cadLineEdgeC>>(handle);
}
ProxyPtrT<cadArcEdgeC> cadWrapT<cadArcEdgeC>::foreign(const mzIDispatchC& handle) {
  return forwarderOf<cadArcEdgeC, cadArcEdgeVBST<cadArcEdgeC>>(handle);
}
ProxyPtrT<cadUnknownEdgeC> cadWrapT<cadUnknownEdgeC>::foreign(const mzIDispatchC& handle) {
  return forwarderOf<cadUnknownEdgeC, cadUnknownEdgeVBST<cadUnknownEdgeC>>(handle);
}

// Works as the edge wrap does, with three named shapes and cadUnknownFaceC for the rest.
ProxyPtrT<cadFaceC> cadWrapT<cadFaceC>::foreign(const mzIDispatchC& handle) {
  return byAnswer(cadAskText(handle, "GetFaceType"), kFaceKinds, handle, &as<cadFaceC, cadUnknownFaceC>);
}
ProxyPtrT<cadPlaneFaceC> cadWrapT<cadPlaneFaceC>::foreign(const mzIDispatchC& handle) {
  return forwarderOf<cadPlaneFaceC, cadPlaneFaceVBST<cadPlaneFaceC>>(handle);
}
ProxyPtrT<cadCylinderFaceC> cadWrapT<cadCylinderFaceC>::foreign(const mzIDispatchC& handle) {
  return forwarderOf<cadCylinderFaceC, cadCylinderFaceVBST<cadCylinderFaceC>>(handle);
}
ProxyPtrT<cadConeFaceC> cadWrapT<cadConeFaceC>::foreign(const mzIDispatchC& handle) {
  return forwarderOf<cadConeFaceC, cadConeFaceVBST<cadConeFaceC>>(handle);
}
// Reached for every face answer outside kFaceKinds, so it must not ask "GetFaceType" through the
// general face wrap again, which would lead straight back here.
ProxyPtrT<cadUnknownFaceC> cadWrapT<cadUnknownFaceC>::foreign(const mzIDispatchC& handle) {
  return forwarderOf<cadUnknownFaceC, cadUnknownFaceVBST<cadUnknownFaceC>>(handle);
}

}  // namespace KorvCadProxies
