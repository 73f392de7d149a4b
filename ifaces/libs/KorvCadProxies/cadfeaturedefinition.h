#pragma once
// Feature definitions (cadFeatureDefinitionC): one feature of a model representation, with its
// kind, status, groups, patterns, owner and geometry; the five kinds the system knows add their
// shape data: axes, components, coordinate systems, imports and planes. Every feature definition
// is a script object reached through the forwarder of its kind (cadFeatureDefinitionVBST<T> and
// the kind levels below it); a feature of another kind is a bare cadFeatureDefinitionC.
//
// The typed wraps first take a native feature as itself. A foreign object must answer
// "GetObjectType" with "cadFeatureDefinitionC" ("Unknown Dispatch Type" otherwise; the feature kind
// is then not asked) and name its kind in "GetFeatureType" ("Unknown Feature Type" for a name no
// kind has). The kind names are compared exactly, in this order:
//   "cadUnknownFeatureDefinitionC"                                     another kind
//   "cadComponentFeatureDefinitionC"                                   component
//   "cadCsysFeatureDefinitionC", "cadCsysFeatureDefinitionPtr"         coordinate system
//   "cadPlaneFeatureDefintionC", "cadPlaneFeatureDefinitionC"          plane
//   "cadAxisFeatureDefintionC", "cadAxisFeatureDefinitionC"            axis
//   "cadImportFeatureDefinitionC"                                      import
// The general feature wrap hands a known kind to that kind's wrap, which asks both questions again.
//
// Points and directions are vectors, positions matrices (cadnativevalues.h): an answer that holds
// no such value reads as zeros, without error.
#include "ifaces/libs/KorvCadProxies/cadmodeldefinition.h"
#include "ifaces/libs/KorvCadProxies/cadnativevalues.h"

namespace KorvCadProxies {

class cadModelRepresentationC;
class cadFeatureDefinitionGeometryC;

class cadFeatureDefinitionC : public cadObjectC {
  CAD_INTERFACE(cadFeatureDefinition, cadObjectC)

#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadfeaturedefinition.def"
};

class cadAxisFeatureDefinitionC : public cadFeatureDefinitionC {
  CAD_INTERFACE(cadAxisFeatureDefinition, cadFeatureDefinitionC)

#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadaxisfeaturedefinition.def"
};

class cadComponentFeatureDefinitionC : public cadFeatureDefinitionC {
  CAD_INTERFACE(cadComponentFeatureDefinition, cadFeatureDefinitionC)

#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadcomponentfeaturedefinition.def"
};

class cadCsysFeatureDefinitionC : public cadFeatureDefinitionC {
  CAD_INTERFACE(cadCsysFeatureDefinition, cadFeatureDefinitionC)

#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadcsysfeaturedefinition.def"
};

class cadImportFeatureDefinitionC : public cadFeatureDefinitionC {
  CAD_INTERFACE(cadImportFeatureDefinition, cadFeatureDefinitionC)

#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadimportfeaturedefinition.def"
};

class cadPlaneFeatureDefinitionC : public cadFeatureDefinitionC {
  CAD_INTERFACE(cadPlaneFeatureDefinition, cadFeatureDefinitionC)

#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadplanefeaturedefinition.def"
};

template <class T>
class cadFeatureDefinitionVBST : public cadObjectVBST<T> {
 public:
  using cadObjectVBST<T>::cadObjectVBST;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadfeaturedefinition.def"
  // A feature answers its type itself.
  mzComStringC GetObjectType() override { return cadForwardT<mzComStringC>::call(this->m_dispatch, "GetObjectType"); }
};

template <class T>
class cadAxisFeatureDefinitionVBST : public cadFeatureDefinitionVBST<T> {
 public:
  using cadFeatureDefinitionVBST<T>::cadFeatureDefinitionVBST;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadaxisfeaturedefinition.def"
};
template <class T>
class cadComponentFeatureDefinitionVBST : public cadFeatureDefinitionVBST<T> {
 public:
  using cadFeatureDefinitionVBST<T>::cadFeatureDefinitionVBST;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadcomponentfeaturedefinition.def"
};
template <class T>
class cadCsysFeatureDefinitionVBST : public cadFeatureDefinitionVBST<T> {
 public:
  using cadFeatureDefinitionVBST<T>::cadFeatureDefinitionVBST;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadcsysfeaturedefinition.def"
};
template <class T>
class cadImportFeatureDefinitionVBST : public cadFeatureDefinitionVBST<T> {
 public:
  using cadFeatureDefinitionVBST<T>::cadFeatureDefinitionVBST;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadimportfeaturedefinition.def"
};
template <class T>
class cadPlaneFeatureDefinitionVBST : public cadFeatureDefinitionVBST<T> {
 public:
  using cadFeatureDefinitionVBST<T>::cadFeatureDefinitionVBST;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadplanefeaturedefinition.def"
};

template <>
struct cadWrapT<cadFeatureDefinitionC> {
  static ProxyPtrT<cadFeatureDefinitionC> foreign(const mzIDispatchC& handle);
};
template <>
struct cadWrapT<cadAxisFeatureDefinitionC> {
  static ProxyPtrT<cadAxisFeatureDefinitionC> foreign(const mzIDispatchC& handle);
};
template <>
struct cadWrapT<cadComponentFeatureDefinitionC> {
  static ProxyPtrT<cadComponentFeatureDefinitionC> foreign(const mzIDispatchC& handle);
};
template <>
struct cadWrapT<cadCsysFeatureDefinitionC> {
  static ProxyPtrT<cadCsysFeatureDefinitionC> foreign(const mzIDispatchC& handle);
};
template <>
struct cadWrapT<cadImportFeatureDefinitionC> {
  static ProxyPtrT<cadImportFeatureDefinitionC> foreign(const mzIDispatchC& handle);
};
template <>
struct cadWrapT<cadPlaneFeatureDefinitionC> {
  static ProxyPtrT<cadPlaneFeatureDefinitionC> foreign(const mzIDispatchC& handle);
};

// Results declared as a feature-definition kind X but typed by the general object conversion
// (variantToCadObject): an object of another interface or kind is refused with "Unknown Feature
// Type" rather than taken for an X; an answer without an object gives an empty pointer.
template <class X>
struct cadFeatureAs {};

template <class X>
ProxyPtrT<X> cadNarrowToFeature(const ProxyPtrT<cadObjectC>& object) {
  if (!object) return {};
  X* kind = dynamic_cast<X*>(object.get());
  if (!kind) throw cadExceptionC(mzComStringC(kCadUnknownFeatureType));
  return ProxyPtrT<X>(kind);
}

template <class X>
struct cadResultT<cadFeatureAs<X>> {
  using type = ProxyPtrT<X>;
  using Sig = proxyAutoTypeCastC**;
  static void store(mzComVariantC& out, const ProxyPtrT<X>& v) { out = proxyToVariant(v); }
  static bool read(const mzComVariantC& in, ProxyPtrT<X>& out) {
    out = cadNarrowToFeature<X>(variantToCadObject(in));
    return true;
  }
};
// A list of them: the converting read as a list, then each element as above, in order.
template <class X>
struct cadResultT<pageMemC<cadFeatureAs<X>>> {
  using type = pageMemC<ProxyPtrT<X>>;
  using Sig = mzComVariantArrayC*;
  static void store(mzComVariantC& out, const type& v) { cadResultT<pageMemC<ProxyPtrT<X>>>::store(out, v); }
  static bool read(const mzComVariantC& in, type& out) {
    mzComVariantArrayC list;
    if (in.toArray(list) != 0) return false;
    for (uint32_t i = 0; i < list.size(); ++i) out.add(cadNarrowToFeature<X>(variantToCadObject(list[i])));
    return true;
  }
};

inline ProxyPtrT<cadFeatureDefinitionC> toCadFeatureDefinition(mzIUnknown* o) {
  return cadNativeCast<cadFeatureDefinitionC>(o);
}
inline ProxyPtrT<cadAxisFeatureDefinitionC> toCadAxisFeatureDefinition(mzIUnknown* o) {
  return cadNativeCast<cadAxisFeatureDefinitionC>(o);
}
inline ProxyPtrT<cadComponentFeatureDefinitionC> toCadComponentFeatureDefinition(mzIUnknown* o) {
  return cadNativeCast<cadComponentFeatureDefinitionC>(o);
}
inline ProxyPtrT<cadCsysFeatureDefinitionC> toCadCsysFeatureDefinition(mzIUnknown* o) {
  return cadNativeCast<cadCsysFeatureDefinitionC>(o);
}
inline ProxyPtrT<cadImportFeatureDefinitionC> toCadImportFeatureDefinition(mzIUnknown* o) {
  return cadNativeCast<cadImportFeatureDefinitionC>(o);
}
inline ProxyPtrT<cadPlaneFeatureDefinitionC> toCadPlaneFeatureDefinition(mzIUnknown* o) {
  return cadNativeCast<cadPlaneFeatureDefinitionC>(o);
}
inline ProxyPtrT<cadFeatureDefinitionC> wrapDispatchAsCadFeatureDefinition(const mzIDispatchC& h) {
  return wrapDispatchAs<cadFeatureDefinitionC>(h);
}
inline ProxyPtrT<cadAxisFeatureDefinitionC> wrapDispatchAsCadAxisFeatureDefinition(const mzIDispatchC& h) {
  return wrapDispatchAs<cadAxisFeatureDefinitionC>(h);
}
inline ProxyPtrT<cadComponentFeatureDefinitionC> wrapDispatchAsCadComponentFeatureDefinition(const mzIDispatchC& h) {
  return wrapDispatchAs<cadComponentFeatureDefinitionC>(h);
}
inline ProxyPtrT<cadCsysFeatureDefinitionC> wrapDispatchAsCadCsysFeatureDefinition(const mzIDispatchC& h) {
  return wrapDispatchAs<cadCsysFeatureDefinitionC>(h);
}
inline ProxyPtrT<cadImportFeatureDefinitionC> wrapDispatchAsCadImportFeatureDefinition(const mzIDispatchC& h) {
  return wrapDispatchAs<cadImportFeatureDefinitionC>(h);
}
inline ProxyPtrT<cadPlaneFeatureDefinitionC> wrapDispatchAsCadPlaneFeatureDefinition(const mzIDispatchC& h) {
  return wrapDispatchAs<cadPlaneFeatureDefinitionC>(h);
}
inline ProxyPtrT<cadCsysFeatureDefinitionC> variantToCadCsysFeatureDefinition(const mzComVariantC& v) {
  return variantToCad<cadCsysFeatureDefinitionC>(v);
}

}  // namespace KorvCadProxies
