// The add-in module and the add-in's life: activation, the start of the catalogue-side proxies once
// the host is ready, deactivation, and the busy indication the proxies and event handlers share.
#include <string>

#include "KorvCadComm/cadapplicationproxy.h"
#include "KorvCadComm/globaloptions.h"
#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/korvcadcommui.h"
#include "KorvCore/loader/mzbuildprofile.h"
#include "KorvCore/loader/mzengine.h"
#include "KorvCore/loader/mzlog.h"
#include "hostbridge.h"
#include "ifaces/inventor/libs/geomcore/build3d.h"
#include "libs/proxies/appproxy.h"
#include "libs/proxies/invproxies.h"
#include "placement/invplacementmanager.h"
#include "win/messagebox.h"

using namespace KorvCadProxies;
using namespace KorvCadProxies::Inv;

namespace {

void logLine(const mzComStringC& text) {
  mzComLogMessage(&mzComLogLevel, 5000, __FILE__, "hostbridge", __LINE__, text.toStdString().c_str());
}

// Filled by hostbridgeDllMain on each call, so it is null until the module's first DllMain
// notification.
HINSTANCE g_moduleInstance = nullptr;

// The model events suspended and resumed around a conversion.
class addinConversionEventsC final : public conversionEventsI {
 public:
  // Two empty pointers, as stopProxies passes them, make suspend and resume do nothing, because
  // events() then finds no proxy to list.
  void set(ProxyPtrT<cadEventC> changed, ProxyPtrT<cadEventC> saved) {
    m_changed = std::move(changed);
    m_saved = std::move(saved);
  }
  void suspend() override {
    for (InvEventProxyC* e : events()) e->suspend();
  }
  void resume() override {
    for (InvEventProxyC* e : events()) e->resume();
  }

 private:
  // Built anew on each call from the two members. The cast drops an empty pointer and a proxy of
  // another class, so with only m_saved set the list has one entry. The raw pointers are for use
  // at once, before set() can replace the members.
  std::vector<InvEventProxyC*> events() {
    std::vector<InvEventProxyC*> out;
    for (const ProxyPtrT<cadEventC>* e : {&m_changed, &m_saved})
      if (auto* own = dynamic_cast<InvEventProxyC*>(e->get())) out.push_back(own);
    return out;
  }
  ProxyPtrT<cadEventC> m_changed, m_saved;
};
// Has static lifetime because setConversionEvents is given its address; stopProxies withdraws that
// address before it empties the object.
addinConversionEventsC g_conversionEvents;

// A COM error, or any other exception, ends an entry point with a failing result: nothing raised
// inside the add-in crosses back into the host.
template <class F>
HRESULT guarded(const char* what, F&& body) {
  try {
    return body();
  } catch (const _com_error& e) {
    logLine(mzComStringC((std::string("Event exception in ") + what).c_str()));
    // An error object can carry a success code: one holding S_FALSE would otherwise report success
    // after an exception, so it becomes E_FAIL.
    return FAILED(e.Error()) ? e.Error() : E_FAIL;
  } catch (...) {
    logLine(mzComStringC((std::string("Event exception in ") + what).c_str()));
    return E_FAIL;
  }
}

// A tear-down step whose failure is logged: the steps after it still run.
template <class F>
void quietly(const char* what, F&& step) {
  try {
    step();
  } catch (...) {
    // The failure ends here: the caller gets no result and the log line holds only the step's
    // name, not the error code.
    logLine(mzComStringC((std::string(what) + " failed").c_str()));
  }
}

}  // namespace

// ---- module functions ---------------------------------------------------------------------------

mzComStringC translateModuleText(const mzComStringC& text) {
  return mzComStringC::translate(text, mzComStringC(mzBuildProfile().variantName));
}

// A null object gives back the default-constructed variant without any call being made.
mzComVariantC invokeWithTextArgument(const mzIDispatchC& object, const mzComStringC& method, const mzComStringC& text) {
  mzComVariantArrayC arguments;
  arguments.append(mzComVariantC(text));
  mzComVariantC result;
  if (!object) return result;
  mzComInvokeByName(object, method, 1, arguments, result);
  return result;
}

// The profile's release number is appended to a fixed prefix: a hostRelease of 25 would give
// "brxtools.adeskinv25".
mzComStringC addinServiceName() {
  mzComStringC name("brxtools.adeskinv");
  name += mzComStringC::number(mzBuildProfile().hostRelease);
  return name;
}

mzComStringC addinVersionText() { return KorvCadComm::formatVersionString(11, 0, 0, 194809); }

// ---- the module ---------------------------------------------------------------------------------

class ChostbridgeModule : public CAtlDllModuleT<ChostbridgeModule> {
 public:
  DECLARE_LIBID(LIBID_hostbridgeLib)
  DECLARE_REGISTRY_APPID_RESOURCEID(0, "{68884D2C-66EB-44CD-AA44-A79A50BC52F1}")
};
ChostbridgeModule _AtlModule;

// Enters the class in ATL's object map, which is where _AtlModule looks up the class id passed to
// hostbridgeDllGetClassObject.
OBJECT_ENTRY_AUTO(CLSID_KorvAdeskinvAddin, CKorvAdeskinvAddin)

BOOL hostbridgeDllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  g_moduleInstance = instance;
  return _AtlModule.DllMain(reason, reserved);
}
HRESULT hostbridgeDllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out) {
  return _AtlModule.DllGetClassObject(clsid, iid, out);
}
HRESULT hostbridgeDllCanUnloadNow() { return _AtlModule.DllCanUnloadNow(); }

// ---- the drop handler ---------------------------------------------------------------------------

InvDropHandler::InvDropHandler(HWND window) : KorvCadWin::KorvDropHandlerC(window) {
  registerFormatHandler(mzComStringC("KORV_EXPORT"));
  enable();
}
InvDropHandler::~InvDropHandler() { disable(); }
// Both arguments are ignored and the answer is true for every format and any data.
bool InvDropHandler::onFormatDrop(const mzComStringC&, void*) { return true; }

// ---- the add-in ---------------------------------------------------------------------------------

CKorvAdeskinvAddin::CKorvAdeskinvAddin() = default;

CKorvAdeskinvAddin::~CKorvAdeskinvAddin() {
  delete m_dropHandler;
  m_dropHandler = nullptr;
  // A sink still connected would be called after the object is gone.
  if (docSink::m_dwEventCookie != KORV_ATL_NO_COOKIE) docSink::DispEventUnadvise(m_docEventsSource.GetInterfacePtr());
  // disconnectAssemblyEvents resets this cookie, so a sink it has already disconnected is not
  // unadvised a second time here.
  if (asmSink::m_dwEventCookie != KORV_ATL_NO_COOKIE) asmSink::DispEventUnadvise(m_asmEventsSource.GetInterfacePtr());
  releaseHandlers();
  if (m_appProxy) {
    // The proxy was built with a pointer to this add-in, and release gives up only our own
    // reference. Others were handed the proxy too and may keep it longer, so it is detached first.
    m_appProxy->detach();
    m_appProxy->release();
    m_appProxy = nullptr;
  }
}

// Forwards to activate(), which uses COM wrappers that throw. The second argument is ignored: each
// activation that gets as far as the menus removes and adds them again.
HRESULT CKorvAdeskinvAddin::Activate(IDispatch* pDisp, VARIANT_BOOL) {
  return guarded("Activate", [&] { return activate(pDisp); });
}

// Works from the host inwards: site, application, catalogue connection, version and environment
// checks, then service name, menus, event sinks and proxies. The two checks come after the
// connection is opened, so their refusals go through stopConnection before returning.
HRESULT CKorvAdeskinvAddin::activate(IDispatch* pDisp) {
  if (!pDisp) return E_INVALIDARG;
  IDispatch* site = nullptr;
  HRESULT hr = pDisp->QueryInterface(IID_hostApplicationAddInSite, reinterpret_cast<void**>(&site));
  if (FAILED(hr)) return hr;
  // False makes the smart pointer take over the reference that QueryInterface added; true would
  // add a second one that nobody releases.
  m_site = inventor::ApplicationAddInSitePtr(site, false);
  _variant_t app;
  hr = m_site.raw_Application(&app);
  if (FAILED(hr)) return hr;
  m_application = inventor::ApplicationPtr(app);

  // Zero stands for "not registered"; Deactivate revokes only a non-zero value.
  m_rotRegistration = 0;
  // A false result from the init call alone does not stop activation. It is refused only if the
  // engine start count is zero as well; with a count of 1 it goes on.
  if (!KorvCadComm::KorvCadCommInit(1) && mzComEngineStartCount() == 0) {
    MessageBoxW(nullptr, u"Error in initAddin", u"KORVAsuite", MB_OK);
    return E_ABORT;
  }
  // Set before the checks below, because stopConnection does nothing while this flag is false.
  m_connectionOpen = true;

  // Deactivate leaves the proxy in place and the destructor releases it, so a second activation of
  // the same object reuses it.
  if (!m_appProxy) {
    m_appProxy = new myAppProxy(this);
    m_appProxy->addRef();
  }
  KorvCadComm::setUserApplication(mzIDispatchC(m_appProxy), mzComStringC("hostbridge"), addinVersionText());

  // The major versions must be equal, so a newer host is refused just like an older one: a profile
  // for 25 does not accept 26.
  if (m_application.SoftwareVersion().Major() != mzBuildProfile().hostMajorVersion) {
    KorvCadComm::showBRXMessageBox(mzComStringC("KORVAsuite"), mzComStringC("Wrong Interface Version registered"),
                                   mzComStringC("ok"), mzComStringC("critical"), mzComStringC(), mzComStringC());
    stopConnection();
    return E_ABORT;
  }
  if (!KorvCadComm::KorvCadEnvironmentCheck()) {
    const mzComStringC text =
        translateModuleText(mzComStringC("KORVAsuite Umgebung ist nicht vorhanden, Schnittstelle deaktiviert."));
    MessageBoxW(nullptr, text.toStdWString().c_str(), u"KORVAsuite", MB_OK);
    stopConnection();
    // S_FALSE is a success code, so a host testing with SUCCEEDED sees no error here, unlike the
    // E_ABORT of the version check.
    return S_FALSE;
  }

  // The name is cut to 31 characters for registration. The prefix takes 17, leaving 14 for the
  // number, so a four-digit release (21 in all) stays whole.
  const mzComStringC service = addinServiceName();
  uint32_t cookie = 0;
  mzIDispatchC proxyDispatch(m_appProxy);
  // The cookie is kept only when registration returns 0. A failure is not fatal: activation goes
  // on and there is nothing to revoke later.
  if (proxyDispatch &&
      mzComRegisterObjectByName(proxyDispatch.get(), service.left(31).toStdString().c_str(), 4, cookie) == 0)
    m_rotRegistration = cookie;
  mzComStringC logged("Service Name Is: ");
  logged += service;
  logLine(logged);

  KorvCadComm::setUIParentWindow(m_application.MainFrameHWND());
  m_cadIfaceUI = KorvCadComm::getCadIfaceUI();

  // The drop handler needs the active view's window, so none is made here without an open
  // document. One left from an earlier activation is deleted first.
  if (m_application.ActiveDocument()) {
    const HWND view = reinterpret_cast<HWND>(static_cast<intptr_t>(m_application.ActiveView().HWND()));
    delete m_dropHandler;
    m_dropHandler = new InvDropHandler(view);
  }

  m_uiManager = m_application.UserInterfaceManager();
  m_commandManager = m_application.CommandManager();

  // Leftovers of an earlier activation go before new menus are added; Deactivate does not itself
  // call releaseHandlers, so m_handlers may still be filled.
  CleanupMenu();
  releaseHandlers();
  addAllEnvironmentMenus();

  // Each event source is kept in a member because DispEventUnadvise needs the same source again
  // when Deactivate disconnects the sink.
  m_appEventsSource = m_application.ApplicationEvents();
  hr = appSink::DispEventAdvise(m_appEventsSource.GetInterfacePtr());
  if (FAILED(hr)) return hr;
  // Only fetched here, not advised; disconnectAssemblyEvents and the destructor use it to unadvise
  // asmSink.
  m_asmEventsSource = m_application.AssemblyEvents();
  m_uiEventsSource = m_uiManager.UserInterfaceEvents();
  hr = uiSink::DispEventAdvise(m_uiEventsSource.GetInterfacePtr());
  if (FAILED(hr)) return hr;
  m_inputEventsSource = m_commandManager.UserInputEvents();
  hr = inputSink::DispEventAdvise(m_inputEventsSource.GetInterfacePtr());
  if (FAILED(hr)) return hr;

  // If the host is not ready yet, the proxies are left for a later call. Exceptions while starting
  // them are caught inside InitializeProxies, so the add-in stays active without them.
  if (m_application.Ready()) InitializeProxies();
  return S_OK;
}

// Undoes what a refused activation started: the catalogue connection with the application handed
// over, so that nothing stays started or registered.
void CKorvAdeskinvAddin::stopConnection() {
  // The flag makes this safe to repeat: Deactivate after a refused activation does not terminate
  // the connection twice.
  if (m_connectionOpen) KorvCadComm::KorvCadCommTerm();
  m_connectionOpen = false;
}

// A start that fails (the catalogue's script packages missing, a command refused) is logged and
// leaves nothing half started; the next ready event or button press tries again.
void CKorvAdeskinvAddin::InitializeProxies() {
  if (m_proxiesStarted) return;
  logLine(mzComStringC("APICTXENTRY"));
  // Declared outside the try block so that it is still in scope for the teardown calls in the
  // handler.
  KorvCadComm::apiContextEntryC context;
  try {
    ProxyPtrT<InvScriptingRootProxyC> ownRoot = InvScriptingRootProxyC::InitInstance();
    ProxyPtrT<cadScriptingRootC> root(ownRoot.get());
    invPlacementManager::InitInstance();
    // A null root, command manager, command or event manager is skipped rather than treated as a
    // failure; only an exception leads to the teardown below.
    if (root) {
      ProxyPtrT<cadCommandManagerC> commands = root->GetCommandManager();
      if (commands) {
        ProxyPtrT<cadCommandC> command = commands->GetCommand(root, mzComStringC("RegisterCadInstance"));
        if (command) command->Execute();
      }
      ProxyPtrT<InvEventManagerProxyC> events = InvEventManagerProxyC::InitInstance(root);
      if (events) {
        m_modelChanged = events->GetEvent(mzComStringC("ModelChanged"));
        m_modelSaved = events->GetEvent(mzComStringC("ModelSaved"));
      }
    }
  } catch (...) {
    logLine(mzComStringC("the catalogue proxies could not be started"));
    // The event references are dropped before their manager is torn down, and the three teardowns
    // run in the reverse order of the starts above.
    m_modelChanged = nullptr;
    m_modelSaved = nullptr;
    quietly("InvEventManagerProxyC::Teardown", [] { InvEventManagerProxyC::Teardown(); });
    quietly("invPlacementManager::Teardown", [] { invPlacementManager::Teardown(); });
    quietly("InvScriptingRootProxyC::Teardown", [] { InvScriptingRootProxyC::Teardown(); });
    return;
  }
  // The object is filled before it is handed out, so a conversion never finds it half set.
  g_conversionEvents.set(m_modelChanged, m_modelSaved);
  setConversionEvents(&g_conversionEvents);
  // Set last, so that a failed start leaves it false and a later call is not turned away by the
  // check at the top.
  m_proxiesStarted = true;
}

void CKorvAdeskinvAddin::stopProxies() {
  if (!m_proxiesStarted) return;
  logLine(mzComStringC("APICTXENTRY"));
  KorvCadComm::apiContextEntryC context;
  // Withdrawn first, so that no conversion starting from here on can reach event proxies that are
  // being released.
  setConversionEvents(nullptr);
  g_conversionEvents.set({}, {});
  m_modelChanged = nullptr;
  m_modelSaved = nullptr;
  quietly("InvEventManagerProxyC::Teardown", [] { InvEventManagerProxyC::Teardown(); });
  ProxyPtrT<InvScriptingRootProxyC> ownRoot = InvScriptingRootProxyC::Instance();
  ProxyPtrT<cadScriptingRootC> root(ownRoot.get());
  if (root) {
    // Needs a live root, so it runs before the root's teardown; wrapped so that a failing command
    // does not prevent that teardown.
    quietly("UnregisterCadInstance", [&] {
      ProxyPtrT<cadCommandManagerC> commands = root->GetCommandManager();
      ProxyPtrT<cadCommandC> command =
          commands ? commands->GetCommand(root, mzComStringC("UnregisterCadInstance")) : ProxyPtrT<cadCommandC>();
      if (command) command->Execute();
    });
  }
  // Both local references are given up before Teardown, so that this function does not keep the
  // root alive past it.
  root = nullptr;
  ownRoot = nullptr;
  quietly("invPlacementManager::Teardown", [] { invPlacementManager::Teardown(); });
  quietly("InvScriptingRootProxyC::Teardown", [] { InvScriptingRootProxyC::Teardown(); });
  m_proxiesStarted = false;
}

// The proxies stop first and the connection closes last, because stopping them still runs a
// catalogue command. The results of both guarded calls are dropped, so the host gets S_OK even
// when one of them failed.
HRESULT CKorvAdeskinvAddin::Deactivate() {
  guarded("Deactivate", [&] {
    stopProxies();
    return S_OK;
  });
  if (m_rotRegistration) mzComRevokeObject(m_rotRegistration);
  m_rotRegistration = 0;
  guarded("Deactivate", [&] { return CleanupMenu(); });
  uiSink::DispEventUnadvise(m_uiEventsSource.GetInterfacePtr());
  appSink::DispEventUnadvise(m_appEventsSource.GetInterfacePtr());
  inputSink::DispEventUnadvise(m_inputEventsSource.GetInterfacePtr());
  // Each sink base has its own cookie; all three are marked as disconnected whatever the unadvise
  // calls returned.
  uiSink::m_dwEventCookie = appSink::m_dwEventCookie = inputSink::m_dwEventCookie = KORV_ATL_NO_COOKIE;
  m_application = nullptr;
  stopConnection();
  return S_OK;
}

HRESULT CKorvAdeskinvAddin::ExecuteCommand(LONG) { return S_OK; }

// The out pointer is cleared before the refusal, so a caller that ignores the result does not use
// a stale value.
HRESULT CKorvAdeskinvAddin::get_Automation(IDispatch** pResult) {
  if (!pResult) return E_POINTER;
  *pResult = nullptr;
  return E_NOTIMPL;
}

void CKorvAdeskinvAddin::releaseHandlers() {
  // The loop variable refers to the slot itself, so clearing it empties m_handlers and a repeated
  // call finds nothing to release.
  for (CCmdHandler*& h : m_handlers) {
    if (!h) continue;
    h->detach();
    h->Release();
    h = nullptr;
  }
}

// ---- busy indication ----------------------------------------------------------------------------

int CKorvAdeskinvAddin::beginBusyStatus(const _bstr_t& text) {
  // Only the outermost begin saves the host's state; a nested one would save the busy text and
  // wait cursor as if they were the host's own.
  if (m_busyDepth == 0) {
    // Remembers whether the host accepted the lock, so that endBusyStatus lifts only a lock that
    // was set here.
    m_busyLocked = SUCCEEDED(m_uiManager.raw_putUserInteractionDisabled(true));
    m_savedCursor = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    _variant_t status;
    // _bstr_t copies the string, so it outlives the local variant. If the text cannot be read, an
    // empty one is restored later.
    m_savedStatusText = SUCCEEDED(m_application.raw_StatusBarText(&status)) && status.vt == VT_BSTR
                            ? _bstr_t(status.bstrVal)
                            : _bstr_t(u"");
  }
  m_application.raw_putStatusBarText(text);
  return ++m_busyDepth;
}

// The outermost end gives the host its interaction, status text and cursor back, whatever cursor
// the busy period replaced.
int CKorvAdeskinvAddin::endBusyStatus() {
  // An end without a begin changes nothing, so the depth never drops below zero.
  if (m_busyDepth == 0) return 0;
  // After two begins the depth is 2: the first end returns 1 and leaves the inner status text
  // showing, the second returns 0 and restores the host's state.
  if (--m_busyDepth > 0) return m_busyDepth;
  if (m_busyLocked) m_uiManager.raw_putUserInteractionDisabled(false);
  m_busyLocked = false;
  m_application.raw_putStatusBarText(m_savedStatusText);
  SetCursor(m_savedCursor);
  m_savedCursor = nullptr;
  return 0;
}

// ---- model state --------------------------------------------------------------------------------

bool CKorvAdeskinvAddin::hasModelContent() {
  if (!m_application) return false;
  inventor::DocumentPtr doc = m_application.ActiveDocument();
  if (!doc) return false;
  // Type 12290 is read as a part and needs at least one surface body; 12291 is read as an assembly
  // and needs at least one occurrence. Any other type counts as having no content.
  switch (doc.DocumentType()) {
    case 12290:
      return inventor::PartDocumentPtr(doc).ComponentDefinition().SurfaceBodies().Count() > 0;
    case 12291:
      return inventor::AssemblyDocumentPtr(doc).ComponentDefinition().Occurrences().Count() > 0;
    default:
      return false;
  }
}

bool CKorvAdeskinvAddin::isEditingInPlace() {
  if (!m_application) return false;
  inventor::DocumentPtr doc = m_application.ActiveDocument();
  if (!doc || doc.DocumentType() != 12291) return false;
  _variant_t active;
  // The raw form returns a failure code instead of throwing, so a failed query counts as "not
  // editing". Success still needs a non-null object in the variant.
  if (FAILED(inventor::AssemblyDocumentPtr(doc).ComponentDefinition().raw_ActiveOccurrence(&active))) return false;
  return active.vt == VT_DISPATCH && active.pdispVal;
}

// Not a plain getter. While an occurrence is being edited in place it returns the remembered
// assembly event document; once that editing has ended, it disconnects the assembly events,
// forgets that document and returns the active one.
inventor::DocumentPtr CKorvAdeskinvAddin::getCurrentDocument() {
  if (!m_application) return {};
  inventor::DocumentPtr active = m_application.ActiveDocument();
  if (!active) return {};
  if (!m_lastAssemblyEventDocument) return active;
  if (isEditingInPlace()) return m_lastAssemblyEventDocument;
  disconnectAssemblyEvents();
  return active;
}

void CKorvAdeskinvAddin::disconnectAssemblyEvents() {
  asmSink::DispEventUnadvise(m_asmEventsSource.GetInterfacePtr());
  // Keeps the destructor from unadvising the same sink again.
  asmSink::m_dwEventCookie = KORV_ATL_NO_COOKIE;
  m_lastAssemblyEventDocument = nullptr;
}

// Without a placement manager the caller gets an empty dispatch, whereas placeDocument throws in
// the same state.
mzIDispatchC CKorvAdeskinvAddin::placementManager() {
  mzComObjPtrT<invPlacementManager> manager = invPlacementManager::Instance();
  return manager ? mzIDispatchC(manager.get()) : mzIDispatchC();
}

uint32_t CKorvAdeskinvAddin::placeDocument(const _bstr_t& path) {
  mzComObjPtrT<invPlacementManager> manager = invPlacementManager::Instance();
  // Callers must be ready for a _com_error, as the return value has no way to report a missing
  // manager.
  if (!manager) throw _com_error(E_POINTER);
  return manager->PlaceDocument(path);
}
