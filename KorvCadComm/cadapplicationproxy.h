#pragma once
// The application proxy the engine talks to, and the remote CAD connection's proxy targets.
#include "KorvCadComm/mzappmanager.h"
#include "KorvCore/loader/mzcomdsp.h"
#include "KorvCore/loader/mzserverstate.h"
#include "KorvCore/loader/mzunknown.h"
#include "KorvCore/loader/proxyfactory.h"
#include "KorvCore/loader/proxyobj.h"

namespace KorvCadComm {

// The script-callable object through which the catalogue's engine reaches the CAD side. The engine
// calls its members by name, connects its start-up and shut-down signals to the notification
// members and asks it for engine components by class name. The add-in shell derives its host
// application proxy from it and supplies the CAD name and version.
//
// Bases: proxyObjectC (reference counting, calls by name), a server-state listener of priority 0
// that does nothing, and the message interface of an application object, whose operations answer
// 1 (not handled). queryInterface answers "mzIComAppMessageIface" with that base.
class cadApplicationProxyC : public proxyObjectC, public mzComServerStateEventC, public mzIComAppMessageIface {
  PROXY_DECLARE_CLASS(cadApplicationProxyC)

 public:
  cadApplicationProxyC();
  ~cadApplicationProxyC() override;

  int32_t queryInterface(const mzIIDS& id, mzIUnknown*& out) override;
  int32_t addRef() override { return proxyObjectC::addRef(); }
  int32_t release() override { return proxyObjectC::release(); }

  // Status results: 0 done. An engine component of that class name asked for "mzIDispatch";
  // 1 with `out` empty when none could be made. getObject uses the running-object request.
  virtual uint32_t getObject(const mzComStringC& name, mzComPtrT<mzIDispatch>& out);
  virtual uint32_t createObject(const mzComStringC& name, mzComPtrT<mzIDispatch>& out);
  // The framework's signals; 0 each.
  virtual uint32_t onApplicationInitialized() { return 0; }
  virtual uint32_t onGuiInitialized() { return 0; }
  virtual uint32_t onScriptingInitialized() { return 0; }
  virtual uint32_t onCommandLineInitialized() { return 0; }
  virtual uint32_t onApplicationTerminated() { return 0; }
  // Supplied by the host proxy; the base gives no name (1, `out` untouched).
  virtual uint32_t cadName(mzComStringC& out);
  virtual uint32_t cadVersion(mzComStringC& out);

  unsigned int serverInit() override { return 0; }
  unsigned int serverDone() override { return 0; }

  mzIComAppMessageIface* messageInterface() { return static_cast<mzIComAppMessageIface*>(this); }
  int32_t showStatus(const mzComStringC&) override { return 1; }
  int32_t showMessage(const mzComStringC&) override { return 1; }

  // The framework's loops and its external connections; 1 when the framework cannot be reached
  // (before a complete setUserApplication, after KorvCadCommTerm). The count is 0 when the
  // property holds no integer, and is left alone on failure.
  uint32_t eventLoop();
  uint32_t serviceLoop();
  uint32_t getExternalConnectionCount(int& count);
};

// Registers the application object (possibly empty) with the engine and completes the engine's
// application start, showing a start-up window meanwhile. False on any failure of the engine;
// what was done stays done and applicationInitialised() stays false.
bool setUserApplication(const mzComPtrT<mzIDispatch>& application, const mzComStringC& applicationName,
                        const mzComStringC& version);
// The light form: stores the application object and the context name and sets the application
// info; no window, no signals, no initialisation.
bool loadEnvironment(const mzComPtrT<mzIDispatch>& application, const char* applicationName,
                     const mzComStringC& version);
// "%d.%d.%d Build %d".
mzComStringC formatVersionString(int major, int minor, int revision, int build);
// The engine's framework object once the application start completed; empty otherwise.
mzIDispatchC frameworkObject();

}  // namespace KorvCadComm
