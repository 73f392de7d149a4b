// cadObjectC: its class-info record, its own ToString and the general wrap of model objects.
#include "ifaces/libs/KorvCadProxies/cadobject.h"

#include "ifaces/libs/KorvCadProxies/cadscriptingroot.h"

namespace KorvCadProxies {

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadobject.def"
// Turns a foreign model object into the typed proxy that its own answer names: the type text is
// asked for once, looked up in a table, and the matching row builds the wrap. ToString works the
// other way round, describing an existing object through its getters.
CAD_DEFINE_INTERFACE(cadObject, proxyObjectC)

mzComStringC cadObjectC::ToString() {
  // A valid cadDocumentC named "P1" gives "cadDocumentC{ Valid: 1, Name: P1 }".
  const mzComStringC name = GetName();
  const bool valid = IsValid();
  const mzComStringC type = GetObjectType();
  return type + "{ Valid: " + mzComStringC::number(static_cast<unsigned>(valid ? 1 : 0), 10) + ", Name: " + name +
         " }";
}

namespace {

template <class X>
ProxyPtrT<cadObjectC> asObject(const mzIDispatchC& handle) {
  return ProxyPtrT<cadObjectC>(wrapDispatchAs<X>(handle).get());
}

// The forwarder is built here directly because the typed wrap of cadObjectC is itself what calls
// this row.
ProxyPtrT<cadObjectC> plainObject(const mzIDispatchC& handle) {
  return ProxyPtrT<cadObjectC>(new cadObjectVBST<cadObjectC>(handle));
}

// The answers to "GetObjectType", compared exactly and in this order, with the wrap each names.
struct ObjectKindS {
  const char* type;
  ProxyPtrT<cadObjectC> (*wrap)(const mzIDispatchC&);
};
// A type without a row here is refused by the general wrap, even if it has a typed wrap of its
// own.
const ObjectKindS kObjectKinds[] = {
    {"cadObjectC", &plainObject},
    {"cadAttributeC", &asObject<cadAttributeC>},
    {"cadDocumentC", &asObject<cadDocumentC>},
    {"cadModelDefinitionC", &asObject<cadModelDefinitionC>},
    {"cadModelRepresentationC", &asObject<cadModelRepresentationC>},
    {"cadFeatureDefinitionC", &asObject<cadFeatureDefinitionC>},
    {"cadGeometryC", &asObject<cadGeometryC>},
    {"cadGeometryItemC", &asObject<cadGeometryItemC>},
};

}  // namespace

ProxyPtrT<cadObjectC> cadWrapT<cadObjectC>::foreign(const mzIDispatchC& handle) {
  const mzComStringC type = cadAskText(handle, "GetObjectType");
  for (const ObjectKindS& kind : kObjectKinds)
    if (type == mzComStringC(kind.type)) return kind.wrap(handle);
  throw cadExceptionC(mzComStringC(kCadUnknownDispatchType));
}

}  // namespace KorvCadProxies
