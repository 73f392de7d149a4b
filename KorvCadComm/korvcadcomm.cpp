/*
 * Starts and stops the engine for the add-in and holds the one process-wide state record behind
 * the accessors. The stop, the quit request and the environment check each fetch the engine or its
 * components afresh and keep no reference between calls. KorvCadCommTerm hands the registered
 * application object to the application manager before it undoes its start, because the manager is
 * reached through the engine. Failures are not displayed here.
 */
#include "KorvCadComm/korvcadcomm.h"

#include <string>

#include "KorvCore/loader/mzengine.h"
#include "KorvCore/loader/mzmodules.h"

namespace KorvCadComm {
namespace {

// Traces the engine's component server starting and stopping.
class KorvCadCommCleanupC : public mzComServerStateEventC {
 public:
  KorvCadCommCleanupC() : mzComServerStateEventC(0) {}
  unsigned int serverInit() override {
    traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "KorvCadComm Server Init", mzLOG_TRACE);
    return 0;
  }
  unsigned int serverDone() override {
    traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "KorvCadComm Server Done", mzLOG_TRACE);
    return 0;
  }
};

// Members are destroyed in reverse order of declaration, so cleanup goes first, while both object
// pointers still exist.
struct ConnectionStateS {
  mzComApiPtrT<mzIDispatchC> application;
  mzComApiPtrT<mzIDispatchC> menu;
  std::string contextName;
  bool initialised = false;
  KorvCadCommCleanupC cleanup;
};

ConnectionStateS g_state;

}  // namespace

// Returned by reference so that a caller can set or empty the holder in place; applicationObject
// gives only the object held at that moment.
mzComApiPtrT<mzIDispatchC>& applicationObjectPointer() { return g_state.application; }
mzIDispatchC applicationObject() { return g_state.application.get(); }
mzComApiPtrT<mzIDispatchC>& menuCache() { return g_state.menu; }
mzComStringC getContextName() { return mzComStringC(g_state.contextName.c_str()); }
void setContextName(const mzComStringC& name) { g_state.contextName = name.toStdString(); }
bool applicationInitialised() { return g_state.initialised; }
void setApplicationInitialised(bool value) { g_state.initialised = value; }

bool KorvCadCommInit(int startMode) {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "KorvCadCommInit", mzLOG_PROGRESS);
  char16_t path[1024] = {};
  mzModulePathOf(reinterpret_cast<const void*>(&KorvCadCommInit), path, 1024);
  KORV_COMM_LOG(mzLOG_PROGRESS, "Module:'" + mzComStringC(path) + "'");
  // A nonzero status ends here, also the one for an engine that already runs, so the marshaller
  // value below is set only by the call that started it.
  if (mzComEngineStart(startMode) != 0) return false;
  KORV_COMM_LOG(mzLOG_PROGRESS, mzComStringC("Engine startup complete"));
  mzComMarshallerSetValue(1);
  return true;
}

bool KorvCadCommTerm() {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "KorvCadCommTerm", mzLOG_PROGRESS);
  KORV_COMM_LOG(mzLOG_PROGRESS, mzComStringC("KorvCadCommTerm"));
  mzComPtrT<mzIComEngine> engine;
  // An unreachable engine or manager only skips the handover. The flag is still cleared and the
  // start undone, otherwise the start count would stay one too high.
  if (mzComGetEngineRemote(engine) == 0 && engine) {
    KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("Checkpoint"));
    mzComPtrT<mzIComApplicationManager> manager;
    if (applicationManagerOf(manager)) {
      KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("Checkpoint"));
      const mzIDispatchC application = applicationObject();
      manager->setApplicationObject(application.get(), 128);
    }
  }
  setApplicationInitialised(false);
  KORV_COMM_LOG(mzLOG_PROGRESS, mzComStringC("at shutdown"));
  return mzComEngineStop() == 0;
}

bool KorvCadCommServiceQuit() {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "KorvCadCommServiceQuit", mzLOG_TRACE);
  mzComPtrT<mzIComEngine> engine;
  if (mzComGetEngineRemote(engine) != 0 || !engine) return false;
  KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("Checkpoint"));
  mzComPtrT<mzIComApplicationManager> manager;
  if (!applicationManagerOf(manager)) return false;
  KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("Checkpoint"));
  mzComPtrT<mzIComServiceFramework> framework = serviceFrameworkInterfaceOf(manager.get());
  // Having no framework counts as success. With one, the log line below is written whatever quit
  // returned, so only the return value tells a refused request.
  if (!framework) return true;
  const int32_t status = framework->quit();
  KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("quit was send"));
  return status == 0;
}

bool KorvCadEnvironmentCheck() {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "check enviroment", mzLOG_TRACE);
  mzComPtrT<mzIDispatch> service;
  if (createServiceDispatch("iface.contextservice", 0, service) != 0) {
    KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("contextservice failed"));
    return false;
  }
  // Empties the holder before it takes the second component. Neither object is kept: only whether
  // it can be created matters.
  service.release();
  if (createServiceDispatch("iface.configservice", 0, service) != 0) {
    KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("configservice failed"));
    return false;
  }
  return true;
}

}  // namespace KorvCadComm
