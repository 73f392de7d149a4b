#pragma once
// Geometry containers: a body of geometry (cadGeometryC), which names its owner and lists its
// items, all together or by kind, and its two kinds without operations of their own, the geometry
// of a model representation (cadModelRepresentationGeometryC, type code 1) and of a feature
// definition (cadFeatureDefinitionGeometryC, type code 2). Containers are always foreign script
// objects; every forwarder asks the foreign container its type code.
//
// Lists come in the foreign answer's order, one entry per element; an element of unrecognised
// kind becomes an empty entry, and scripts see an empty value in its place.
//
// The typed wrap asks "GetGeometryType": 1 and 2 give their kind, every other answer (a failed
// question included) a plain container. The kinds' own wraps ask nothing.
#include "ifaces/libs/KorvCadProxies/cadface.h"

namespace KorvCadProxies {

class cadGeometryC : public cadObjectC {
  CAD_INTERFACE(cadGeometry, cadObjectC)

#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadgeometry.def"
};

class cadModelRepresentationGeometryC : public cadGeometryC {
  CAD_INTERFACE(cadModelRepresentationGeometry, cadGeometryC)

  int GetGeometryType() override { return 1; }
};

class cadFeatureDefinitionGeometryC : public cadGeometryC {
  CAD_INTERFACE(cadFeatureDefinitionGeometry, cadGeometryC)

  int GetGeometryType() override { return 2; }
};

template <class T>
class cadGeometryVBST : public cadObjectVBST<T> {
 public:
  using cadObjectVBST<T>::cadObjectVBST;
  mzComStringC GetObjectType() override { return cadForwardT<mzComStringC>::call(this->m_dispatch, "GetObjectType"); }
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadgeometry.def"
};

template <class T>
class cadModelRepresentationGeometryVBST : public cadGeometryVBST<T> {
 public:
  using cadGeometryVBST<T>::cadGeometryVBST;
};

template <class T>
class cadFeatureDefinitionGeometryVBST : public cadGeometryVBST<T> {
 public:
  using cadGeometryVBST<T>::cadGeometryVBST;
};

template <>
struct cadWrapT<cadGeometryC> {
  static ProxyPtrT<cadGeometryC> foreign(const mzIDispatchC& handle);
};
template <>
struct cadWrapT<cadModelRepresentationGeometryC> {
  static ProxyPtrT<cadModelRepresentationGeometryC> foreign(const mzIDispatchC& handle);
};
template <>
struct cadWrapT<cadFeatureDefinitionGeometryC> {
  static ProxyPtrT<cadFeatureDefinitionGeometryC> foreign(const mzIDispatchC& handle);
};

inline ProxyPtrT<cadGeometryC> toCadGeometry(mzIUnknown* o) { return cadNativeCast<cadGeometryC>(o); }
inline ProxyPtrT<cadGeometryC> wrapDispatchAsCadGeometry(const mzIDispatchC& h) { return wrapDispatchAs<cadGeometryC>(h); }
inline ProxyPtrT<cadModelRepresentationGeometryC> wrapDispatchAsCadModelRepresentationGeometry(const mzIDispatchC& h) {
  return wrapDispatchAs<cadModelRepresentationGeometryC>(h);
}
inline ProxyPtrT<cadFeatureDefinitionGeometryC> wrapDispatchAsCadFeatureDefinitionGeometry(const mzIDispatchC& h) {
  return wrapDispatchAs<cadFeatureDefinitionGeometryC>(h);
}
inline ProxyPtrT<cadGeometryC> variantToCadGeometry(const mzComVariantC& v) { return variantToCad<cadGeometryC>(v); }
inline ProxyPtrT<cadModelRepresentationGeometryC> variantToCadModelRepresentationGeometry(const mzComVariantC& v) {
  return variantToCad<cadModelRepresentationGeometryC>(v);
}
inline ProxyPtrT<cadFeatureDefinitionGeometryC> variantToCadFeatureDefinitionGeometry(const mzComVariantC& v) {
  return variantToCad<cadFeatureDefinitionGeometryC>(v);
}

}  // namespace KorvCadProxies
