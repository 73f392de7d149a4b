#pragma once
// The scripting root (cadScriptingRootC): the entry to the CAD proxy model. Every scripting root is
// a forwarder over a foreign root object (cadScriptingRootVBST<cadScriptingRootC>, and the host
// roots deriving from it). The interface itself answers the five getters of the factories and
// managers created by name, each call with a new forwarder over a new component; the forwarder
// answers GetCadUniqueIdentifier from two forwarded calls; everything else goes by name.
//
// Constructing any scripting root creates and releases one "brxtools.matrix4x4" component and makes
// sure, once per process, that the engine's script manager has loaded "package.cadproxy.core", the
// script package of the foreign model objects: the first construction that finds the script
// manager asks it to load the package, and no later one asks again, whatever the outcome (a failed
// load is traced). While the script manager cannot be created the load is skipped and traced, and
// a later construction tries again. Concurrent first constructions load once.
#include "ifaces/libs/KorvCadProxies/cadattribute.h"
#include "ifaces/libs/KorvCadProxies/cadcommand.h"
#include "ifaces/libs/KorvCadProxies/cadconstantfactory.h"
#include "ifaces/libs/KorvCadProxies/caddialog.h"
#include "ifaces/libs/KorvCadProxies/caddocument.h"
#include "ifaces/libs/KorvCadProxies/cadevent.h"
#include "ifaces/libs/KorvCadProxies/cadgeometryproxies.h"
#include "ifaces/libs/KorvCadProxies/cadobjectfactory.h"
#include "ifaces/libs/KorvCadProxies/cadoption.h"
#include "KorvCore/loader/mzscriptmgr.h"

namespace KorvCadProxies {

class cadExportManagerC;

class cadScriptingRootC : public proxyObjectC {
  CAD_INTERFACE_HEAD(cadScriptingRoot, proxyObjectC)
  cadScriptingRootC();

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadscriptingroot.def"
};

template <class T>
class cadScriptingRootVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadscriptingroot.def"
  // The CAD name, "_" and the process id as an unsigned decimal number; failures pass unchanged.
  mzComStringC GetCadUniqueIdentifier() override {
    const int32_t id = this->GetCadProcessId();
    const mzComStringC name = this->GetCadName();
    return name + "_" + mzComStringC::number(static_cast<uint32_t>(id), 10);
  }
};

template <>
struct cadWrapT<cadScriptingRootC> {
  static ProxyPtrT<cadScriptingRootC> foreign(const mzIDispatchC& handle) {
    return ProxyPtrT<cadScriptingRootC>(new cadScriptingRootVBST<cadScriptingRootC>(handle));
  }
};

inline ProxyPtrT<cadScriptingRootC> toCadScriptingRoot(mzIUnknown* o) { return cadNativeCast<cadScriptingRootC>(o); }
inline ProxyPtrT<cadScriptingRootC> wrapDispatchAsCadScriptingRoot(const mzIDispatchC& h) {
  return wrapDispatchAs<cadScriptingRootC>(h);
}
inline ProxyPtrT<cadScriptingRootC> variantToCadScriptingRoot(const mzComVariantC& v) {
  return variantToCad<cadScriptingRootC>(v);
}

// Helpers of the scripting root's unit, offered to the library.
// A call by name with three variants and then the object's dispatch handle; the call's status.
uint32_t cadInvokeWithObject(const mzIDispatchC& target, const mzComStringC& name, uint32_t flags,
                             const mzComVariantC& a, const mzComVariantC& b, const mzComVariantC& c,
                             const mzIDispatchC& object, mzComVariantC& result);
// The engine component of that name asked for "mzScriptMgrExtI"; empty when it cannot be created.
mzComPtrT<mzScriptMgrExtI> cadCreateScriptManager(const char* componentName);
// The translation of a resource text key in the catalogue connection's context; empty on failure.
mzComStringC cadTranslateResourceText(const mzComStringC& key);
// Whether "package.cadproxy.core" has been asked to load in this process.
bool cadCorePackageRequested();

}  // namespace KorvCadProxies
