#pragma once
// Faces (cadFaceC) and their kinds: plane (cadPlaneFaceC), cylinder (cadCylinderFaceC), cone
// (cadConeFaceC, a sibling of the cylinder) and any other surface (cadUnknownFaceC). Faces are
// always foreign script objects, wrapped in the forwarder of their kind. Frames travel as native
// vectors (an answer that holds no vector reads as (0, 0, 0)); the mesh passes through unchanged.
//
// The face typed wrap asks "GetFaceType": "cadPlaneFaceC", "cadCylinderFaceC" and "cadConeFaceC",
// compared exactly, give their kind; every other answer, a failed question included, gives an
// unknown face. It never throws.
#include "ifaces/libs/KorvCadProxies/cadedge.h"

namespace KorvCadProxies {

class cadFaceC : public cadGeometryItemC {
  CAD_INTERFACE(cadFace, cadGeometryItemC)

#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadface.def"
};

class cadPlaneFaceC : public cadFaceC {
  CAD_INTERFACE(cadPlaneFace, cadFaceC)

#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadplaneface.def"
};

class cadCylinderFaceC : public cadFaceC {
  CAD_INTERFACE(cadCylinderFace, cadFaceC)

#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadcylinderface.def"
};

class cadConeFaceC : public cadFaceC {
  CAD_INTERFACE(cadConeFace, cadFaceC)

#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadconeface.def"
};

class cadUnknownFaceC : public cadFaceC {
  CAD_INTERFACE(cadUnknownFace, cadFaceC)
};

template <class T>
class cadFaceVBST : public cadGeometryItemVBST<T> {
 public:
  using cadGeometryItemVBST<T>::cadGeometryItemVBST;
  mzComStringC GetGeometryItemType() override { return this->forwardGeometryItemType(); }
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadface.def"
};

template <class T>
class cadPlaneFaceVBST : public cadFaceVBST<T> {
 public:
  using cadFaceVBST<T>::cadFaceVBST;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadplaneface.def"
};

template <class T>
class cadCylinderFaceVBST : public cadFaceVBST<T> {
 public:
  using cadFaceVBST<T>::cadFaceVBST;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadcylinderface.def"
};

template <class T>
class cadConeFaceVBST : public cadFaceVBST<T> {
 public:
  using cadFaceVBST<T>::cadFaceVBST;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadconeface.def"
};

template <class T>
class cadUnknownFaceVBST : public cadFaceVBST<T> {
 public:
  using cadFaceVBST<T>::cadFaceVBST;
};

// The kinds' wraps ask nothing: a new forwarder of that kind over any foreign object.
template <>
struct cadWrapT<cadPlaneFaceC> {
  static ProxyPtrT<cadPlaneFaceC> foreign(const mzIDispatchC& handle);
};
template <>
struct cadWrapT<cadCylinderFaceC> {
  static ProxyPtrT<cadCylinderFaceC> foreign(const mzIDispatchC& handle);
};
template <>
struct cadWrapT<cadConeFaceC> {
  static ProxyPtrT<cadConeFaceC> foreign(const mzIDispatchC& handle);
};
template <>
struct cadWrapT<cadUnknownFaceC> {
  static ProxyPtrT<cadUnknownFaceC> foreign(const mzIDispatchC& handle);
};

inline ProxyPtrT<cadFaceC> toCadFace(mzIUnknown* o) { return cadNativeCast<cadFaceC>(o); }
inline ProxyPtrT<cadPlaneFaceC> toCadPlaneFace(mzIUnknown* o) { return cadNativeCast<cadPlaneFaceC>(o); }
inline ProxyPtrT<cadCylinderFaceC> toCadCylinderFace(mzIUnknown* o) { return cadNativeCast<cadCylinderFaceC>(o); }
inline ProxyPtrT<cadConeFaceC> toCadConeFace(mzIUnknown* o) { return cadNativeCast<cadConeFaceC>(o); }
inline ProxyPtrT<cadUnknownFaceC> toCadUnknownFace(mzIUnknown* o) { return cadNativeCast<cadUnknownFaceC>(o); }
inline ProxyPtrT<cadFaceC> wrapDispatchAsCadFace(const mzIDispatchC& h) { return wrapDispatchAs<cadFaceC>(h); }
inline ProxyPtrT<cadPlaneFaceC> wrapDispatchAsCadPlaneFace(const mzIDispatchC& h) {
  return wrapDispatchAs<cadPlaneFaceC>(h);
}
inline ProxyPtrT<cadCylinderFaceC> wrapDispatchAsCadCylinderFace(const mzIDispatchC& h) {
  return wrapDispatchAs<cadCylinderFaceC>(h);
}
inline ProxyPtrT<cadConeFaceC> wrapDispatchAsCadConeFace(const mzIDispatchC& h) { return wrapDispatchAs<cadConeFaceC>(h); }
inline ProxyPtrT<cadUnknownFaceC> wrapDispatchAsCadUnknownFace(const mzIDispatchC& h) {
  return wrapDispatchAs<cadUnknownFaceC>(h);
}
inline ProxyPtrT<cadFaceC> variantToCadFace(const mzComVariantC& v) { return variantToCad<cadFaceC>(v); }

}  // namespace KorvCadProxies
