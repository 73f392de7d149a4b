// cadScriptingRootC: its class-info record, its construction with the core package load, and the
// getters it answers itself.
#include "ifaces/libs/KorvCadProxies/cadscriptingroot.h"

#include <atomic>
#include <mutex>

#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/korvcadcommui.h"
#include "KorvCore/loader/mzlog.h"
#include "KorvCore/loader/mzserverstate.h"
#include "ifaces/libs/KorvCadProxies/cadexportmanager.h"

namespace KorvCadProxies {

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadscriptingroot.def"
// Builds the common part of a scripting root and answers the getters that need a factory or
// manager of their own. The constructor runs loadCorePackage, which gets the script manager from
// cadCreateScriptManager and keeps its process-wide state in g_coreRequested, guarded by
// g_coreLock. The getters share no state. The free functions at the end give other units the same
// helpers and let them query that flag.
CAD_DEFINE_INTERFACE(cadScriptingRoot, proxyObjectC)

namespace {

// True means that loadPackage has returned, with whatever status; it does not mean that the
// package loaded.
std::atomic<bool> g_coreRequested{false};
std::mutex g_coreLock;

// Asks the script manager once per process to load the core proxy package.
void loadCorePackage() {
  // Once the flag is set, later constructions skip the lock; this acquire pairs with the release
  // store below.
  if (g_coreRequested.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> guard(g_coreLock);
  // A thread that waited for the lock while another one loaded must look again, or it would load a
  // second time. Relaxed is enough because the mutex already orders the accesses.
  if (g_coreRequested.load(std::memory_order_relaxed)) return;
  mzComPtrT<mzScriptMgrExtI> manager = cadCreateScriptManager("brxtools.scriptmanager");
  if (!manager) {
    MZ_LOG(mzComLogLevel, 40000, "brxtools.scriptmanager not available: package.cadproxy.core not loaded");
    // The flag is still false here, which is what lets a later construction try again.
    return;
  }
  mzComPtrT<mzIUnknown> module, error;
  const int32_t status = manager->loadPackage(0, mzComStringC("package.cadproxy.core"), mzComStringC(), module, error);
  // Set only after the call returns, so concurrent constructions wait at the lock until the load
  // is over instead of running ahead of it.
  g_coreRequested.store(true, std::memory_order_release);
  if (status != 0) MZ_LOG(mzComLogLevel, 40000, "package.cadproxy.core could not be loaded");
}

}  // namespace

cadScriptingRootC::cadScriptingRootC() {
  cadLiveProxyEnter(this);
  try {
    mzComPtrT<mzIUnknown> matrix;
    // The status is ignored, so the package load below follows even when no matrix was created;
    // the pointer lets go of it at the end of the block.
    mzComCreateInstance("brxtools.matrix4x4", IID_mzIDispatch(), matrix.slot());
    loadCorePackage();
  } catch (...) {
    // Construction never fails: without its helpers the root still forwards.
    MZ_LOG(mzComLogLevel, 40000, "scripting root helpers failed");
  }
}

ProxyPtrT<cadObjectFactoryC> cadScriptingRootC::GetObjectFactory() {
  return ProxyPtrT<cadObjectFactoryC>(new cadObjectFactoryVBSC());
}

ProxyPtrT<cadConstantFactoryC> cadScriptingRootC::GetConstantFactory() {
  return ProxyPtrT<cadConstantFactoryC>(new cadConstantFactoryVBSC());
}
ProxyPtrT<cadAttributeUtilsC> cadScriptingRootC::GetAttributeUtils() {
  return ProxyPtrT<cadAttributeUtilsC>(new cadAttributeUtilsVBSC());
}
ProxyPtrT<cadDialogManagerC> cadScriptingRootC::GetDialogManager() {
  return ProxyPtrT<cadDialogManagerC>(
      new cadDialogManagerVBST<cadDialogManagerC>(createDispatchObject(mzComStringC("iface.cadassistdlgmgr"))));
}
ProxyPtrT<cadExportManagerC> cadScriptingRootC::GetExportManager() {
  return ProxyPtrT<cadExportManagerC>(
      new cadExportManagerVBST<cadExportManagerC>(createDispatchObject(mzComStringC("iface.cadexportmanager"))));
}

uint32_t cadInvokeWithObject(const mzIDispatchC& target, const mzComStringC& name, uint32_t flags,
                             const mzComVariantC& a, const mzComVariantC& b, const mzComVariantC& c,
                             const mzIDispatchC& object, mzComVariantC& result) {
  mzComVariantArrayC arguments;
  arguments.append(a).append(b).append(c).append(variantFromDispatch(object));
  return mzComInvokeByName(target, name, flags, arguments, result);
}

mzComPtrT<mzScriptMgrExtI> cadCreateScriptManager(const char* componentName) {
  mzComPtrT<mzIUnknown> made;
  if (mzComCreateInstance(componentName, IID_mzScriptMgrExtI(), made.slot()) != 0) return {};
  mzComPtrT<mzScriptMgrExtI> manager;
  // The single reference moves from one pointer to the other. The cast relies on the component
  // having been asked for IID_mzScriptMgrExtI above.
  manager.attach(static_cast<mzScriptMgrExtI*>(made.detach()));
  return manager;
}

mzComStringC cadTranslateResourceText(const mzComStringC& key) {
  return KorvCadComm::translateResourceText(key, KorvCadComm::getContextName());
}

bool cadCorePackageRequested() { return g_coreRequested.load(std::memory_order_acquire); }

}  // namespace KorvCadProxies
