/*
 * Publishes the CAD side to the engine as an object callable by member name, and runs the
 * application start that registers it. Calls arrive through the member table, whose stubs unpack
 * the parameters, call a virtual member of the proxy and pack the answer into a result variant.
 * setUserApplication stores the application object, then goes through engine, manager and
 * framework in a fixed order and marks the application initialised as its last step.
 * frameworkObject answers empty until that mark is set, so the loops and the connection count
 * return 1 before then. loadEnvironment leaves the mark alone.
 */
#include "KorvCadComm/cadapplicationproxy.h"

#include <string>

#include "KorvCadComm/invokehelpers.h"
#include "KorvCadComm/korvcadcomm.h"
#include "win/window.h"

namespace KorvCadComm {

// ---- member table ---------------------------------------------------------------------------------
namespace {

using ProxyC = cadApplicationProxyC;

// Adapts a notification member to the call form of the table. The signature is handed out before
// the object is looked at, so a caller passing a null object learns the parameter types without
// running anything. The other stubs keep the same order.
template <uint32_t (ProxyC::*Notify)()>
void notificationStub(void* object, proxyAutoParaListC&, proxyAutoTypeCastC& result, proxySignatureT* signatureSlot,
                      bool) {
  static const proxySignatureT signature = proxySignatureOf<int32_t*>();
  if (signatureSlot) *signatureSlot = signature;
  if (!object) return;
  // A call through a pointer to a virtual member still reaches the override of a derived proxy, so
  // this one table also serves classes derived from ProxyC.
  setResultInt(result.value, static_cast<int>((static_cast<ProxyC*>(object)->*Notify)()));
}

// The operation fills a string; its status is not looked at.
template <uint32_t (ProxyC::*Read)(mzComStringC&)>
void textStub(void* object, proxyAutoParaListC&, proxyAutoTypeCastC& result, proxySignatureT* signatureSlot, bool) {
  static const proxySignatureT signature = proxySignatureOf<mzComStringC*>();
  if (signatureSlot) *signatureSlot = signature;
  if (!object) return;
  // Passed on whatever the status. The base cadName returns 1 and leaves the text alone, so the
  // script then gets an empty string and no error.
  mzComStringC text;
  (static_cast<ProxyC*>(object)->*Read)(text);
  setResultString(result.value, text);
}

// The object the operation gave, or an empty object; its status is not looked at.
template <uint32_t (ProxyC::*Make)(const mzComStringC&, mzComPtrT<mzIDispatch>&)>
void objectStub(void* object, proxyAutoParaListC& parameters, proxyAutoTypeCastC& result,
                proxySignatureT* signatureSlot, bool lenient) {
  static const proxySignatureT signature = proxySignatureOf<mzComPtrT<mzIDispatch>*, mzComStringC*>();
  if (signatureSlot) *signatureSlot = signature;
  if (!object) return;
  mzComStringC name;
  // Runs before Make: a parameter that cannot be read as a string ends the call with the type cast
  // exception, and no component is asked for.
  proxyParamToString(parameters.at(0), name, lenient);
  mzComPtrT<mzIDispatch> made;
  (static_cast<ProxyC*>(object)->*Make)(name, made);
  const mzIDispatchC handle(made);
  setResultObject(result.value, handle.get());
}

// Each row holds the member name, the kind of access, the number of parameters and the stub. The
// number has to match what the stub reads: objectStub takes parameter 0, so its rows say 1. The
// row of null values ends the table and must stay last.
const proxyMethodS kApplicationMembers[] = {
    {"OnApplicationInitialized", proxyKindCall, 0, &notificationStub<&ProxyC::onApplicationInitialized>},
    {"OnGuiInitialized", proxyKindCall, 0, &notificationStub<&ProxyC::onGuiInitialized>},
    {"OnScriptingInitialized", proxyKindCall, 0, &notificationStub<&ProxyC::onScriptingInitialized>},
    {"OnCommandLineInitialized", proxyKindCall, 0, &notificationStub<&ProxyC::onCommandLineInitialized>},
    {"OnApplicationTerminated", proxyKindCall, 0, &notificationStub<&ProxyC::onApplicationTerminated>},
    {"CadName", proxyKindGet, 0, &textStub<&ProxyC::cadName>},
    {"CadVersion", proxyKindGet, 0, &textStub<&ProxyC::cadVersion>},
    {"GetObject", proxyKindCall, 1, &objectStub<&ProxyC::getObject>},
    {"CreateObject", proxyKindCall, 1, &objectStub<&ProxyC::createObject>},
    {nullptr, 0, 0, nullptr},
};

}  // namespace

PROXY_DEFINE_CLASS(cadApplicationProxyC, proxyObjectC, "cadApplicationProxyC", kApplicationMembers)
static proxyAutoRegisterT<cadApplicationProxyC> s_register_cadApplicationProxyC;

// ---- the proxy --------------------------------------------------------------------------------------
cadApplicationProxyC::cadApplicationProxyC() : mzComServerStateEventC(0) {
  KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("INIT CADAPPLICATIONPROXYC"));
}

cadApplicationProxyC::~cadApplicationProxyC() { KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("DONE CADAPPLICATIONPROXYC")); }

int32_t cadApplicationProxyC::queryInterface(const mzIIDS& id, mzIUnknown*& out) {
  if (mzIIDSEqual(id, IID_mzIComAppMessageIface())) {
    // Going through messageInterface() picks the message base of this object, whose address can
    // differ from that of the proxyObjectC base. A pointer to the wrong base would send calls into
    // another virtual table.
    mzComSlotAssign(out, static_cast<mzIUnknown*>(messageInterface()));
    return 0;
  }
  return proxyObjectC::queryInterface(id, out);
}

uint32_t cadApplicationProxyC::createObject(const mzComStringC& name, mzComPtrT<mzIDispatch>& out) {
  KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("cadApplicationProxyC::createObject"));
  // The temporary std::string lives until the end of the statement, so the character pointer stays
  // valid during the call.
  out = mzIDispatchC::createObject(name.toStdString().c_str());
  return out ? 0 : 1;
}

uint32_t cadApplicationProxyC::getObject(const mzComStringC& name, mzComPtrT<mzIDispatch>& out) {
  KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("cadApplicationProxyC::getObject"));
  out = mzIDispatchC::createObjectEx(name.toStdString().c_str(), 0);
  return out ? 0 : 1;
}

uint32_t cadApplicationProxyC::cadName(mzComStringC&) { return 1; }
uint32_t cadApplicationProxyC::cadVersion(mzComStringC&) { return 1; }

uint32_t cadApplicationProxyC::eventLoop() {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "eventLoop", mzLOG_TRACE);
  const mzIDispatchC framework = frameworkObject();
  if (!framework) return 1;
  mzComVariantC result;
  // The result is dropped: the 0 below tells that the framework was found and called, not what the
  // call answered.
  invokeNoArgs(framework, result, mzComStringC("EventLoop"));
  return 0;
}

uint32_t cadApplicationProxyC::serviceLoop() {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "serviceLoop", mzLOG_TRACE);
  const mzIDispatchC framework = frameworkObject();
  if (!framework) return 1;
  mzComVariantC result;
  invokeNoArgs(framework, result, mzComStringC("ServiceLoop"));
  return 0;
}

uint32_t cadApplicationProxyC::getExternalConnectionCount(int& count) {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "getExternalConnectionCount", mzLOG_TRACE);
  const mzIDispatchC framework = frameworkObject();
  if (!framework) return 1;
  count = variantIntValue(framework.getProperty(mzComStringC("externalConnectionCount")));
  KORV_COMM_LOG(mzLOG_TRACE, "Connections:" + mzComStringC::number(count, 10));
  return 0;
}

// ---- start-up window ----------------------------------------------------------------------------------
namespace {

// A small pop-up in the middle of the foreground window (or the desktop) that shows the progress
// of the application start as dots behind its title.
class startupWindowC {
 public:
  explicit startupWindowC(const char16_t* title) {
    HWND reference = GetForegroundWindow();
    if (!reference) reference = GetDesktopWindow();
    RECT rect{0, 0, 0, 0};
    GetWindowRect(reference, &rect);
    // Half of the 150 by 40 window is taken off the centre of the reference window. For one
    // spanning 0 to 1920 and 0 to 1080 this gives left 960 - 75 = 885 and top 540 - 20 = 520.
    const int left = rect.left + (rect.right - rect.left) / 2 - 75;
    const int top = rect.top + (rect.bottom - rect.top) / 2 - 20;
    // The button class is registered by the system, so no window class or window procedure is
    // needed here.
    m_window = CreateWindowExW(0, u"button", title, WS_POPUP | WS_VISIBLE | BS_FLAT, left, top, 150, 40,
                               GetDesktopWindow(), nullptr, nullptr, nullptr);
    addDot();
  }
  // Runs on every return from setUserApplication, so a failed start leaves no pop-up behind.
  // Windows lets only the creating thread destroy a window, so the object must stay on its thread.
  ~startupWindowC() {
    if (!m_window) return;
    ShowWindow(m_window, SW_HIDE);
    DestroyWindow(m_window);
  }
  // A copy would destroy the same window a second time.
  startupWindowC(const startupWindowC&) = delete;
  startupWindowC& operator=(const startupWindowC&) = delete;

  // The window's own title is the only record of the progress. A complete start adds five dots,
  // one from the constructor and four from registerApplication, ending at "KORVAsuite.....".
  void addDot() {
    if (!m_window) return;
    char16_t text[1024 + 2] = {};
    GetWindowTextW(m_window, text, 1024);
    std::u16string next(text);
    next += u'.';
    setText(next.c_str());
  }
  void setText(const char16_t* text) {
    if (!m_window) return;
    SetWindowTextW(m_window, text);
    SetForegroundWindow(m_window);
    // Paints at once, since registerApplication runs no message loop between its steps.
    UpdateWindow(m_window);
  }

 private:
  HWND m_window = nullptr;
};

// The framework signals and the members they call, in the order they are connected.
constexpr const char* kSignals[5][2] = {
    {"commandLineInitialized()", "OncommandLineInitialized"},
    {"guiInitialized()", "OnGuiInitialized"},
    {"scriptingInitialized()", "OnScriptingInitialized"},
    {"applicationInitialized()", "OnApplicationInitialized"},
    {"applicationTerminated()", "OnApplicationTerminated"},
};

// Writes out only on success, so a failure leaves the caller the framework it already holds. The
// manager must not be empty.
bool frameworkOf(mzComPtrT<mzIComApplicationManager>& manager, mzIDispatchC& out) {
  mzComPtrT<mzIUnknown> object;
  if (manager->getFramework(object.slot()) != 0 || !object) return false;
  out = mzIDispatchC(object);
  return true;
}

// The first failing step ends the start, except for the signal connections. The framework comes
// from frameworkOf because frameworkObject still answers empty at this stage.
bool registerApplication(const mzComPtrT<mzIDispatch>& application, const mzComStringC& applicationName,
                         const mzComStringC& version, startupWindowC& window) {
  mzComPtrT<mzIComEngine> engine;
  if (mzComGetEngineRemote(engine) != 0 || !engine) return false;
  KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("engine OK"));
  mzComPtrT<mzIComApplicationManager> manager;
  if (!applicationManagerOf(manager)) return false;
  window.addDot();
  mzIDispatchC framework;
  if (!frameworkOf(manager, framework)) return false;
  KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("Framework ok"));
  if (application) {
    if (manager->setApplicationObject(application.get(), 0) != 0) return false;
    KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("Application Object OK"));
    // Fetched again now that the application object is set; if that fails, the framework obtained
    // above stays in use.
    frameworkOf(manager, framework);
    for (const auto& signal : kSignals) {
      mzComVariantArrayC arguments;
      arguments.append(mzComVariantC(mzComStringC(signal[0])));
      mzComAppendObjectArg(arguments, mzComPtrT<mzIUnknown>(application));
      arguments.append(mzComVariantC(mzComStringC(signal[1])));
      mzComVariantC result;
      // One round calls connectsignal("guiInitialized()", application, "OnGuiInitialized"):
      // signal, receiver, member. A failed connection is displayed and the loop goes on.
      if (mzComInvokeByName(framework, mzComStringC("connectsignal"), 1, arguments, result) != 0)
        displayLastInvokeException();
    }
  } else {
    KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("Skip Application Proxy"));
  }
  window.addDot();
  if (manager->setApplicationInfo(applicationName, version, mzComStringC("korv"), mzComStringC("ifaces"),
                                  applicationName) != 0)
    return false;
  window.addDot();
  // Follows the accepted application info, so a refusal above leaves the former context name in
  // place.
  setContextName(applicationName);
  KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("Application Info OK"));
  if (manager->initApplication(0) != 0) return false;
  window.addDot();
  KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("Init Application Done"));
  // Must come last: from here on frameworkObject hands out the framework, which a failed start
  // must not allow.
  setApplicationInitialised(true);
  return true;
}

}  // namespace

bool setUserApplication(const mzComPtrT<mzIDispatch>& application, const mzComStringC& applicationName,
                        const mzComStringC& version) {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "setUserApplication", mzLOG_PROGRESS);
  startupWindowC window(u"KORVAsuite");
  // Stored before the engine is contacted, and kept when the registration fails.
  applicationObjectPointer().set(mzIDispatchC(application));
  return registerApplication(application, applicationName, version, window);
}

bool loadEnvironment(const mzComPtrT<mzIDispatch>& application, const char* applicationName,
                     const mzComStringC& version) {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "loadEnvironment", mzLOG_PROGRESS);
  const mzComStringC name(applicationName ? applicationName : "");
  applicationObjectPointer().set(mzIDispatchC(application));
  // Set before the engine is contacted, unlike in registerApplication, so the name holds even when
  // this function returns false.
  setContextName(name);
  mzComPtrT<mzIComEngine> engine;
  if (mzComGetEngineRemote(engine) != 0 || !engine) return false;
  KORV_COMM_LOG(mzLOG_PROGRESS, mzComStringC("engine OK"));
  mzComPtrT<mzIComApplicationManager> manager;
  if (!applicationManagerOf(manager)) return false;
  return manager->setApplicationInfo(name, version, mzComStringC("korv"), mzComStringC("ifaces"), name) == 0;
}

// The numbers are not padded: 2, 5, 1 and 340 give "2.5.1 Build 340".
mzComStringC formatVersionString(int major, int minor, int revision, int build) {
  return mzComStringC::number(major, 10) + "." + mzComStringC::number(minor, 10) + "." +
         mzComStringC::number(revision, 10) + " Build " + mzComStringC::number(build, 10);
}

mzIDispatchC frameworkObject() {
  if (!applicationInitialised()) return mzIDispatchC();
  mzComPtrT<mzIComApplicationManager> manager;
  if (!applicationManagerOf(manager)) return mzIDispatchC();
  mzIDispatchC framework;
  // The status can be ignored, as a failure leaves framework empty. Nothing is cached; each call
  // asks the manager anew.
  frameworkOf(manager, framework);
  return framework;
}

}  // namespace KorvCadComm
