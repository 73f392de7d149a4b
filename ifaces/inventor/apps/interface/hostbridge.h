#pragma once
// The add-in module: the add-in class the host creates through the module's class factory, its
// button handlers and its drop handler. The host drives the add-in through IKorvAdeskinvAddin
// (the member ids of the host's add-in server interface) and calls its event sinks; all of it runs
// on the host's user-interface thread.
#include <cstdint>
#include <string>
#include <vector>

#include "KorvCadComm/korvcadcommmenu.h"
#include "KorvCadWin/dragdrop.h"
#include "KorvCore/loader/mzstring.h"
#include "ifaces/libs/KorvCadProxies/cadserviceproxies.h"
#include "atl/atlcom.h"
#include "com/comdef.h"
#include "com/picture.h"
#include "inventor/events.h"
#include "inventor/wrappers.h"
#include "win/cursor.h"
#include "win/window.h"

#include "libs/proxies/appproxy.h"

// ---- the type library's identities --------------------------------------------------------------
inline constexpr GUID LIBID_hostbridgeLib = korvGuid("{1588C71C-762C-4B96-B716-90E0A898C4EB}");
inline constexpr CLSID CLSID_KorvAdeskinvAddin = korvGuid("{357305CF-EEF0-43AA-8383-B71AE33F4280}");
inline constexpr CLSID CLSID_InteractionEventHandler = korvGuid("{D23654A5-4C68-4848-9FA8-31912999E247}");
inline constexpr CLSID CLSID_SelectEventHandler = korvGuid("{5BE046DF-CCD9-4CE6-904D-9C17B367DBEC}");
inline constexpr GUID kAddinAppId = korvGuid("{68884D2C-66EB-44CD-AA44-A79A50BC52F1}");
// The host's type library, to which the event sinks are bound.
inline constexpr GUID LIBID_hostTypeLibrary = korvGuid("{D98A091D-3A0F-4C3E-B36E-61F62068D488}");
// The client id of everything the add-in adds to the host's user interface.
inline constexpr const char16_t* kAddinClientId = u"{357305CF-EEF0-43AA-8383-B71AE33F4280}";

class IKorvAdeskinvAddin : public IDispatch {
 public:
  virtual HRESULT STDMETHODCALLTYPE Activate(IDispatch* pDisp, VARIANT_BOOL FirstTime) = 0;
  virtual HRESULT STDMETHODCALLTYPE Deactivate() = 0;
  virtual HRESULT STDMETHODCALLTYPE ExecuteCommand(LONG CommandID) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Automation(IDispatch** pResult) = 0;

 protected:
  ~IKorvAdeskinvAddin() = default;
};
KORV_DEFINE_IID(IKorvAdeskinvAddin, "92F62EEC-A444-4ECD-9882-5BB1F55953AD");

KORV_BEGIN_DISPATCH_TYPE(IKorvAdeskinvAddin)
KORV_DISPATCH_METHOD(Activate, 0x03001201)
KORV_DISPATCH_METHOD(Deactivate, 0x03001202)
KORV_DISPATCH_METHOD(ExecuteCommand, 0x03001203)
KORV_DISPATCH_PROPGET(Automation, 0x03001204)
KORV_END_DISPATCH_TYPE()

// ---- module functions ---------------------------------------------------------------------------
// The text translated with the build's file name (e.g. "hostbridge2021_64") as context.
mzComStringC translateModuleText(const mzComStringC& text);
// The method called by name with the text as its only argument; an empty value on failure.
mzComVariantC invokeWithTextArgument(const mzIDispatchC& object, const mzComStringC& method, const mzComStringC& text);
// "brxtools.adeskinv" followed by the build's host release.
mzComStringC addinServiceName();
// "11.0.0 Build 194809".
mzComStringC addinVersionText();

// What a document change does to the catalogue: fire "ModelChanged", begin or end watching an
// in-place edit, or nothing; `names` is the change's list of command names.
enum class changeDecisionE { none, fire, beginEdit, endEdit };
changeDecisionE decideDocumentChange(const std::u16string& name, const std::vector<std::u16string>& names);

class CKorvAdeskinvAddin;

// The handler of one catalogue entry's button: it owns the host button definition and runs the
// entry when the button is pressed.
class CCmdHandler : public CComObjectRootEx<CComSingleThreadModel>,
                    public IUnknown,
                    public IDispEventImpl<1, CCmdHandler, &IID_hostButtonDefinitionEventsSink, &LIBID_hostTypeLibrary,
                                          1, 0> {
 public:
  using buttonSink = IDispEventImpl<1, CCmdHandler, &IID_hostButtonDefinitionEventsSink, &LIBID_hostTypeLibrary, 1, 0>;

  BEGIN_COM_MAP(CCmdHandler)
  COM_INTERFACE_ENTRY(IUnknown)
  END_COM_MAP()

  BEGIN_SINK_MAP(CCmdHandler)
  SINK_ENTRY_EX(1, IID_hostButtonDefinitionEventsSink, hostid::ButtonDefinitionSink_OnExecute, &CCmdHandler::OnExecute)
  END_SINK_MAP()

  void FinalRelease();

  HRESULT CreateButtonDefinition(CKorvAdeskinvAddin* addin, const inventor::ApplicationPtr& application, int32_t index,
                                 int32_t key, const _bstr_t& displayName, const _bstr_t& internalName,
                                 int32_t commandType, const _bstr_t& clientId, const _bstr_t& description,
                                 const _bstr_t& tooltip, const mzComStringC& smallIconPath,
                                 const mzComStringC& largeIconPath, int32_t buttonDisplay);
  // Runs the entry of the key; never fails towards the host.
  HRESULT STDMETHODCALLTYPE OnExecute(IDispatch* context);
  // The owner goes: presses no longer reach it.
  void detach() { m_addin = nullptr; }

  const inventor::ButtonDefinitionPtr& definition() const { return m_definition; }
  int32_t key() const { return m_key; }

  // A picture of the icon file, or null (empty path, missing file, not a picture).
  static IPictureDisp* loadIconPicture(const mzComStringC& path);

 private:
  int32_t m_mainWindow = 0;
  inventor::ButtonDefinitionPtr m_definition;
  int32_t m_index = -1;
  int32_t m_key = -1;
  CKorvAdeskinvAddin* m_addin = nullptr;
};

// The add-in's drop target on a host view window: takes the catalogue's export format.
class InvDropHandler : public KorvCadWin::KorvDropHandlerC {
 public:
  explicit InvDropHandler(HWND window);
  ~InvDropHandler() override;
  bool onFormatDrop(const mzComStringC& format, void* data) override;
};

// The add-in the host loads.
class CKorvAdeskinvAddin
    : public CComObjectRootEx<CComSingleThreadModel>,
      public CComCoClass<CKorvAdeskinvAddin, &CLSID_KorvAdeskinvAddin>,
      public IDispatchImpl<IKorvAdeskinvAddin, &__uuidof(IKorvAdeskinvAddin), &LIBID_hostbridgeLib, 1, 0>,
      public IDispEventImpl<1, CKorvAdeskinvAddin, &IID_hostUserInterfaceEventsSink, &LIBID_hostTypeLibrary, 1, 0>,
      public IDispEventImpl<2, CKorvAdeskinvAddin, &IID_hostApplicationEventsSink, &LIBID_hostTypeLibrary, 1, 0>,
      public IDispEventImpl<3, CKorvAdeskinvAddin, &IID_hostUserInputEventsSink, &LIBID_hostTypeLibrary, 1, 0>,
      public IDispEventImpl<4, CKorvAdeskinvAddin, &IID_hostDocumentEventsSink, &LIBID_hostTypeLibrary, 1, 0>,
      public IDispEventImpl<5, CKorvAdeskinvAddin, &IID_hostAssemblyEventsSink, &LIBID_hostTypeLibrary, 1, 0>,
      public appProxyOwnerI {
 public:
  using uiSink = IDispEventImpl<1, CKorvAdeskinvAddin, &IID_hostUserInterfaceEventsSink, &LIBID_hostTypeLibrary, 1, 0>;
  using appSink = IDispEventImpl<2, CKorvAdeskinvAddin, &IID_hostApplicationEventsSink, &LIBID_hostTypeLibrary, 1, 0>;
  using inputSink = IDispEventImpl<3, CKorvAdeskinvAddin, &IID_hostUserInputEventsSink, &LIBID_hostTypeLibrary, 1, 0>;
  using docSink = IDispEventImpl<4, CKorvAdeskinvAddin, &IID_hostDocumentEventsSink, &LIBID_hostTypeLibrary, 1, 0>;
  using asmSink = IDispEventImpl<5, CKorvAdeskinvAddin, &IID_hostAssemblyEventsSink, &LIBID_hostTypeLibrary, 1, 0>;

  static constexpr int kHandlerSlots = 40;
  static constexpr int kCommandBarNumbers = 100;

  BEGIN_COM_MAP(CKorvAdeskinvAddin)
  COM_INTERFACE_ENTRY(IKorvAdeskinvAddin)
  COM_INTERFACE_ENTRY2(IDispatch, IKorvAdeskinvAddin)
  END_COM_MAP()

  BEGIN_SINK_MAP(CKorvAdeskinvAddin)
  SINK_ENTRY_EX(1, IID_hostUserInterfaceEventsSink, hostid::UserInterfaceEvents_OnResetUserInterface,
                &CKorvAdeskinvAddin::onUserInterfaceReset)
  SINK_ENTRY_EX(2, IID_hostApplicationEventsSink, hostid::ApplicationEvents_OnActivateDocument,
                &CKorvAdeskinvAddin::onDocumentActivated)
  SINK_ENTRY_EX(2, IID_hostApplicationEventsSink, hostid::ApplicationEvents_OnReady, &CKorvAdeskinvAddin::OnReady)
  SINK_ENTRY_EX(3, IID_hostUserInputEventsSink, hostid::UserInputEvents_OnContextMenu,
                &CKorvAdeskinvAddin::onContextMenu)
  SINK_ENTRY_EX(4, IID_hostDocumentEventsSink, hostid::DocumentEvents_OnChange, &CKorvAdeskinvAddin::onDocumentChange)
  SINK_ENTRY_EX(4, IID_hostDocumentEventsSink, hostid::DocumentEvents_OnSave, &CKorvAdeskinvAddin::onDocumentSaved)
  SINK_ENTRY_EX(5, IID_hostAssemblyEventsSink, hostid::AssemblyEvents_OnNewOccurrence,
                &CKorvAdeskinvAddin::onAssemblyEvent)
  SINK_ENTRY_EX(5, IID_hostAssemblyEventsSink, hostid::AssemblyEvents_OnDeleteOccurrence,
                &CKorvAdeskinvAddin::onAssemblyEvent)
  SINK_ENTRY_EX(5, IID_hostAssemblyEventsSink, hostid::AssemblyEvents_OnOccurrenceChange,
                &CKorvAdeskinvAddin::onAssemblyEvent)
  END_SINK_MAP()

  CKorvAdeskinvAddin();
  virtual ~CKorvAdeskinvAddin();

  // ---- the add-in server ----
  HRESULT STDMETHODCALLTYPE Activate(IDispatch* pDisp, VARIANT_BOOL FirstTime) override;
  HRESULT STDMETHODCALLTYPE Deactivate() override;
  HRESULT STDMETHODCALLTYPE ExecuteCommand(LONG CommandID) override;
  HRESULT STDMETHODCALLTYPE get_Automation(IDispatch** pResult) override;

  // ---- event handlers ----
  virtual HRESULT STDMETHODCALLTYPE onDocumentActivated(IDispatch* document, LONG timing, IDispatch* context,
                                                        LONG* handling);
  virtual HRESULT STDMETHODCALLTYPE OnReady(LONG timing, IDispatch* context, LONG* handling);
  virtual HRESULT STDMETHODCALLTYPE onContextMenu(LONG device, IDispatch* information, IDispatch* commandBar);
  virtual HRESULT STDMETHODCALLTYPE onDocumentChange(LONG reasons, LONG timing, IDispatch* context, LONG* handling);
  virtual HRESULT STDMETHODCALLTYPE onDocumentSaved(LONG timing, IDispatch* context, LONG* handling);
  virtual HRESULT STDMETHODCALLTYPE onAssemblyEvent(IDispatch* document, IDispatch* object, LONG timing);
  virtual HRESULT STDMETHODCALLTYPE onUserInterfaceReset();

  // One-time start of the catalogue-side proxies (does nothing once they are started).
  void InitializeProxies();
  bool proxiesStarted() const { return m_proxiesStarted; }

  // ---- menus, command bars and ribbon ----
  void addAllEnvironmentMenus();
  int addEnvironmentMenus(const mzComStringC& list, const char16_t* menuBar, const char16_t* environment);
  HRESULT AddToMenuBar(const char16_t* menuBar, const _bstr_t& menuName, inventor::CommandBarPtr& bar);
  HRESULT AddToRibbonBar(const char16_t* environment, const _bstr_t& menuName, inventor::RibbonTabPtr& tab);
  HRESULT AddRibbonItem(const inventor::RibbonTabPtr& tab, CCmdHandler* handler,
                        const KorvCadComm::cadIfaceUIEntryC& entry);
  HRESULT AddMenuItem(const inventor::CommandBarPtr& popup, const inventor::CommandBarPtr& unused, CCmdHandler* handler,
                      const KorvCadComm::cadIfaceUIEntryC& entry);
  HRESULT AddSubMenuItem(const inventor::CommandBarPtr& parent, const _bstr_t& name, inventor::CommandBarPtr& subMenu);
  HRESULT AddPopUpToCommandBar(const inventor::CommandBarPtr& popup, const inventor::CommandBarPtr& parent,
                               inventor::CommandBarControlPtr& control);
  HRESULT AddCommandButtonToCommandBar(CCmdHandler* handler, const inventor::CommandBarPtr& bar,
                                       inventor::CommandBarControlPtr& control);
  HRESULT CreateCommandBar(int32_t type, inventor::CommandBarPtr& bar, const _bstr_t& wanted, _bstr_t& name);
  HRESULT CreateCommandBarName(_bstr_t& name);
  HRESULT CreateCommandButton(CCmdHandler*& slot, const KorvCadComm::cadIfaceUIEntryC& entry, int32_t key);
  void executeMenuScriptCallback(int32_t key);
  int createContextMenuButtons();
  HRESULT CleanupMenu();
  HRESULT DeleteRibbonTabs(const char16_t* environment);
  _bstr_t GetEnvironmentCommandBarName(const char16_t* environment);

  // ---- busy indication and model state ----
  int beginBusyStatus(const _bstr_t& text) override;
  int endBusyStatus() override;
  bool hasModelContent();
  bool isEditingInPlace();
  // The document the catalogue works on: the in-place edited one while an edit lasts, else the
  // active one; null when there is none.
  inventor::DocumentPtr getCurrentDocument() override;

  // ---- what the application proxy asks of its owner ----
  inventor::ApplicationPtr hostApplication() override { return m_application; }
  inventor::UserInterfaceManagerPtr hostUserInterfaceManager() override { return m_uiManager; }
  mzComStringC catalogueMenuName() override { return m_cadIfaceUI.getMenuName(); }
  mzIDispatchC placementManager() override;
  uint32_t placeDocument(const _bstr_t& path) override;

  // ---- what the application proxy and tests read ----
  const inventor::ApplicationPtr& application() const { return m_application; }
  const inventor::UserInterfaceManagerPtr& userInterfaceManager() const { return m_uiManager; }
  const KorvCadComm::cadIfaceUIC& cadIfaceUI() const { return m_cadIfaceUI; }
  CCmdHandler* handler(int key) const { return key >= 0 && key < kHandlerSlots ? m_handlers[key] : nullptr; }
  InvDropHandler* dropHandler() const { return m_dropHandler; }
  uint32_t objectTableRegistration() const { return m_rotRegistration; }
  int busyDepth() const { return m_busyDepth; }

 private:
  HRESULT activate(IDispatch* pDisp);
  void stopConnection();
  void disconnectAssemblyEvents();
  void releaseHandlers();
  void fireModelChanged();
  void stopProxies();

  // Sink cookies live in the sink bases; the rest in declaration order of the add-in's state.
  inventor::DocumentPtr m_lastAssemblyEventDocument;
  ProxyPtrT<KorvCadProxies::cadEventC> m_modelChanged;  // "ModelChanged", empty until the proxies start
  ProxyPtrT<KorvCadProxies::cadEventC> m_modelSaved;    // "ModelSaved"
  HCURSOR m_savedCursor = nullptr;
  int32_t m_busyDepth = 0;
  bool m_busyLocked = false;  // the outermost busy period switched the host's interaction off
  _bstr_t m_savedStatusText;
  bool m_proxiesStarted = false;
  KorvCadComm::cadIfaceUIC m_cadIfaceUI;
  CCmdHandler* m_handlers[kHandlerSlots] = {};
  uint32_t m_rotRegistration = 0;
  inventor::ApplicationEventsPtr m_appEventsSource;
  inventor::UserInterfaceEventsPtr m_uiEventsSource;
  inventor::UserInputEventsPtr m_inputEventsSource;
  inventor::DocumentEventsPtr m_docEventsSource;
  inventor::AssemblyEventsPtr m_asmEventsSource;
  inventor::ApplicationPtr m_application;
  inventor::ApplicationAddInSitePtr m_site;
  inventor::UserInterfaceManagerPtr m_uiManager;
  inventor::CommandManagerPtr m_commandManager;
  InvDropHandler* m_dropHandler = nullptr;
  myAppProxy* m_appProxy = nullptr;  // one reference held while active
  bool m_connectionOpen = false;     // this add-in's start of the catalogue connection is held
};

// The module's exports, forwarded by each build's entry points.
HRESULT hostbridgeDllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out);
HRESULT hostbridgeDllCanUnloadNow();
BOOL hostbridgeDllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
