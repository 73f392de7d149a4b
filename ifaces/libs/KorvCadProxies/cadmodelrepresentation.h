#pragma once
// Model representations (cadModelRepresentationC): one representation of a model definition (one
// family-table member, level of detail and view). Scripts list and search its features and
// components, keep named groups, export it to files, regenerate it and create reference features
// (coordinate systems, planes, axes, import features) in it. Every representation is a script
// object reached through cadModelRepresentationVBST<cadModelRepresentationC>, or a native object
// that implements the interface; a foreign object becomes a forwarder only when its
// "GetObjectType" answers "cadModelRepresentationC" exactly ("Unknown Dispatch Type" otherwise).
//
// The forwarder asks the peer for its type and name on every call. Lists of features and
// components come back as the peer gave them; the created features, the feature found by name and
// the features of the two created lists are typed by the general object conversion and must be of
// their declared kind ("Unknown Feature Type" otherwise; the peer has then made them already). The
// created coordinate system is typed by its own wrap.
//
// CreateCsysOffsetPlane takes two numbers from scripts (a real number only in the lenient pass);
// the first is truncated toward zero and sent as an integer, and one whose truncation is no int
// (NaN, infinities, out of range) is refused like any argument that does not convert.
#include "ifaces/libs/KorvCadProxies/cadfeaturedefinition.h"

namespace KorvCadProxies {

class cadSelectionC;
class cadModelRepresentationGeometryC;

class cadModelRepresentationC : public cadObjectC {
  CAD_INTERFACE(cadModelRepresentation, cadObjectC)

#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadmodelrepresentation.def"
};

template <class T>
class cadModelRepresentationVBST : public cadObjectVBST<T> {
 public:
  using cadObjectVBST<T>::cadObjectVBST;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadmodelrepresentation.def"
  mzComStringC GetObjectType() override { return cadForwardT<mzComStringC>::call(this->m_dispatch, "GetObjectType"); }
};

template <>
struct cadWrapT<cadModelRepresentationC> {
  static ProxyPtrT<cadModelRepresentationC> foreign(const mzIDispatchC& handle);
};

inline ProxyPtrT<cadModelRepresentationC> toCadModelRepresentation(mzIUnknown* o) {
  return cadNativeCast<cadModelRepresentationC>(o);
}
inline ProxyPtrT<cadModelRepresentationC> wrapDispatchAsModelRepresentation(const mzIDispatchC& h) {
  return wrapDispatchAs<cadModelRepresentationC>(h);
}
inline ProxyPtrT<cadModelRepresentationC> variantToCadModelRepresentation(const mzComVariantC& v) {
  return variantToCad<cadModelRepresentationC>(v);
}

}  // namespace KorvCadProxies
