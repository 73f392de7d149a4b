// Class-info records of the feature definitions and their typed wraps.
#include "ifaces/libs/KorvCadProxies/cadfeaturedefinition.h"

#include "ifaces/libs/KorvCadProxies/cadserviceproxies.h"

namespace KorvCadProxies {

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadfeaturedefinition.def"
// Turns a foreign script object into the forwarder of its feature kind. askFeatureKind puts two
// questions to the object and maps the answer through kFeatureNames to a FeatureKindE. The general
// wrap switches on that kind and hands specific kinds to their own typed wraps, which ask again
// through wrapKind before creating the forwarder. Objects that fail either question end in a
// cadExceptionC, whose text tells which question failed.
CAD_DEFINE_INTERFACE(cadFeatureDefinition, cadObjectC)

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadaxisfeaturedefinition.def"
CAD_DEFINE_INTERFACE(cadAxisFeatureDefinition, cadFeatureDefinitionC)

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadcomponentfeaturedefinition.def"
CAD_DEFINE_INTERFACE(cadComponentFeatureDefinition, cadFeatureDefinitionC)

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadcsysfeaturedefinition.def"
CAD_DEFINE_INTERFACE(cadCsysFeatureDefinition, cadFeatureDefinitionC)

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadimportfeaturedefinition.def"
CAD_DEFINE_INTERFACE(cadImportFeatureDefinition, cadFeatureDefinitionC)

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadplanefeaturedefinition.def"
CAD_DEFINE_INTERFACE(cadPlaneFeatureDefinition, cadFeatureDefinitionC)

namespace {

// Unknown is a recognised answer and still gets a forwarder, while None means that no name matched
// and ends in an exception. A new kind needs a value here, a row in kFeatureNames, a case in the
// general wrap and a typed wrap of its own.
enum class FeatureKindE { Unknown, Component, Csys, Plane, Axis, Import, None };

// The answers to "GetFeatureType", compared exactly and in this order, with the kind each names.
struct FeatureNameS {
  const char* name;
  FeatureKindE kind;
};
// Several kinds have more than one accepted spelling: "cadPlaneFeatureDefintionC" and
// "cadPlaneFeatureDefinitionC" both give Plane. As the match is exact, removing a row makes
// objects that answer with that spelling fail.
const FeatureNameS kFeatureNames[] = {
    {"cadUnknownFeatureDefinitionC", FeatureKindE::Unknown},
    {"cadComponentFeatureDefinitionC", FeatureKindE::Component},
    {"cadCsysFeatureDefinitionC", FeatureKindE::Csys},
    {"cadCsysFeatureDefinitionPtr", FeatureKindE::Csys},
    {"cadPlaneFeatureDefintionC", FeatureKindE::Plane},
    {"cadPlaneFeatureDefinitionC", FeatureKindE::Plane},
    {"cadAxisFeatureDefintionC", FeatureKindE::Axis},
    {"cadAxisFeatureDefinitionC", FeatureKindE::Axis},
    {"cadImportFeatureDefinitionC", FeatureKindE::Import},
};

// The two type questions of every feature wrap: the object type must be cadFeatureDefinitionC,
// and the feature type names the kind (None when it names none).
FeatureKindE askFeatureKind(const mzIDispatchC& handle) {
  // Checked first, so an object that is no feature definition fails with "Unknown Dispatch Type"
  // and is never asked for its feature type.
  if (!(cadAskText(handle, "GetObjectType") == mzComStringC("cadFeatureDefinitionC")))
    throw cadExceptionC(mzComStringC(kCadUnknownDispatchType));
  const mzComStringC answer = cadAskText(handle, "GetFeatureType");
  for (const FeatureNameS& n : kFeatureNames)
    if (answer == mzComStringC(n.name)) return n.kind;
  return FeatureKindE::None;
}

// The wrap of one kind: a new forwarder Leaf when the object names that kind.
template <class X, class Leaf>
ProxyPtrT<X> wrapKind(const mzIDispatchC& handle, FeatureKindE kind) {
  // An object naming another kind is refused: one answering "cadAxisFeatureDefinitionC" gives
  // Axis, so the plane wrap throws. Never pass None as the kind, since an unrecognised answer
  // would then match.
  if (askFeatureKind(handle) != kind) throw cadExceptionC(mzComStringC(kCadUnknownFeatureType));
  return ProxyPtrT<X>(new Leaf(handle));
}

template <class X>
ProxyPtrT<cadFeatureDefinitionC> asFeature(const mzIDispatchC& handle) {
  // The temporary pointer lives until the end of the full expression, so the object still exists
  // while the base-typed pointer is built from get().
  return ProxyPtrT<cadFeatureDefinitionC>(wrapDispatchAs<X>(handle).get());
}

}  // namespace

// For example, the feature type "cadCsysFeatureDefinitionPtr" gives Csys, asFeature goes to the
// Csys wrap, and that wrap asks both questions again before it makes the forwarder.
ProxyPtrT<cadFeatureDefinitionC> cadWrapT<cadFeatureDefinitionC>::foreign(const mzIDispatchC& handle) {
  switch (askFeatureKind(handle)) {
    case FeatureKindE::Unknown:
      // No narrower interface exists for this answer, so the object gets the base forwarder, with
      // only the operations common to features.
      return ProxyPtrT<cadFeatureDefinitionC>(new cadFeatureDefinitionVBST<cadFeatureDefinitionC>(handle));
    case FeatureKindE::Component:
      return asFeature<cadComponentFeatureDefinitionC>(handle);
    case FeatureKindE::Csys:
      return asFeature<cadCsysFeatureDefinitionC>(handle);
    case FeatureKindE::Plane:
      return asFeature<cadPlaneFeatureDefinitionC>(handle);
    case FeatureKindE::Axis:
      return asFeature<cadAxisFeatureDefinitionC>(handle);
    case FeatureKindE::Import:
      return asFeature<cadImportFeatureDefinitionC>(handle);
    // Leaves the switch for the throw below; the missing default lets compilers warn when a new
    // kind has no case.
    case FeatureKindE::None:
      break;
  }
  throw cadExceptionC(mzComStringC(kCadUnknownFeatureType));
}

// The five typed wraps differ only in interface, forwarder and expected kind. That kind must agree
// with the case that leads here from the general wrap, or each object sent on from there would be
// refused.
ProxyPtrT<cadAxisFeatureDefinitionC> cadWrapT<cadAxisFeatureDefinitionC>::foreign(const mzIDispatchC& handle) {
  return wrapKind<cadAxisFeatureDefinitionC, cadAxisFeatureDefinitionVBST<cadAxisFeatureDefinitionC>>(
      handle, FeatureKindE::Axis);
}
ProxyPtrT<cadComponentFeatureDefinitionC> cadWrapT<cadComponentFeatureDefinitionC>::foreign(const mzIDispatchC& handle) {
  return wrapKind<cadComponentFeatureDefinitionC, cadComponentFeatureDefinitionVBST<cadComponentFeatureDefinitionC>>(
      handle, FeatureKindE::Component);
}
ProxyPtrT<cadCsysFeatureDefinitionC> cadWrapT<cadCsysFeatureDefinitionC>::foreign(const mzIDispatchC& handle) {
  return wrapKind<cadCsysFeatureDefinitionC, cadCsysFeatureDefinitionVBST<cadCsysFeatureDefinitionC>>(
      handle, FeatureKindE::Csys);
}
ProxyPtrT<cadImportFeatureDefinitionC> cadWrapT<cadImportFeatureDefinitionC>::foreign(const mzIDispatchC& handle) {
  return wrapKind<cadImportFeatureDefinitionC, cadImportFeatureDefinitionVBST<cadImportFeatureDefinitionC>>(
      handle, FeatureKindE::Import);
}
ProxyPtrT<cadPlaneFeatureDefinitionC> cadWrapT<cadPlaneFeatureDefinitionC>::foreign(const mzIDispatchC& handle) {
  return wrapKind<cadPlaneFeatureDefinitionC, cadPlaneFeatureDefinitionVBST<cadPlaneFeatureDefinitionC>>(
      handle, FeatureKindE::Plane);
}

}  // namespace KorvCadProxies
