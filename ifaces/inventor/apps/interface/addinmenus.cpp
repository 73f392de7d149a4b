// The catalogue's menus in the host: one button definition per entry key, a pop-up menu with
// sub-menus in each environment's menu bar, a ribbon tab with panels in each environment, the
// context-menu buttons, and their removal.
#include <string>
#include <vector>

#include "KorvCadComm/korvcadcommmenu.h"
#include "KorvCore/loader/mzlog.h"
#include "com/dataobject.h"
#include "com/picture.h"
#include "hostbridge.h"
#include "win/file.h"
#include "win/globalmem.h"
#include "win/handle.h"

namespace {

constexpr int32_t kPopupBarType = 43266;
constexpr int32_t kSubMenuBarType = 43269;
const char16_t* const kBarPrefix = u"KORV:ADDIN:CMDBAR:";

struct environmentS {
  const char16_t* ribbon;
  const char16_t* menuBar;
  const char* list;
};
constexpr environmentS kEnvironments[] = {
    {u"ZeroDoc", u"AppMenuBar", "app"},
    {u"Part", u"PartMenuBar", "part"},
    {u"Assembly", u"AssemblyMenuBar", "asm"},
    {u"Drawing", u"DrawingMangerMenuBar", "draw"},
    {u"iFeatures", u"iFeatureMenuBar", "part"},
};

void logLine(const std::string& text) {
  mzComLogMessage(&mzComLogLevel, 5000, __FILE__, "hostbridge", __LINE__, text.c_str());
}

_bstr_t bstrOf(const mzComStringC& text) { return _bstr_t(text.toStdWString().c_str()); }
std::u16string textOf(const _bstr_t& text) {
  const char16_t* p = static_cast<const char16_t*>(text);
  return p ? std::u16string(p) : std::u16string();
}
bool isOwnName(const _bstr_t& name) { return textOf(name).rfind(u"KORV", 0) == 0; }

// A read that may fail: the object, or empty.
template <class P, class F>
P tryRead(F&& read) {
  _variant_t v;
  if (FAILED(read(&v)) || v.vt != VT_DISPATCH || !v.pdispVal) return P();
  return P(inventor::hostPtrC(v));
}
bool tryText(HRESULT hr, const _variant_t& v, _bstr_t& out) {
  if (FAILED(hr) || v.vt != VT_BSTR) return false;
  out = _bstr_t(v.bstrVal);
  return true;
}

// The number after the last ':' of a name; -1 when it is not a decimal number.
int barNumber(const std::u16string& name) {
  const size_t colon = name.rfind(u':');
  const std::u16string digits = colon == std::u16string::npos ? name : name.substr(colon + 1);
  if (digits.empty() || digits.size() > 6) return -1;
  int n = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') return -1;
    n = n * 10 + (c - u'0');
  }
  return n;
}

// The add-in's entry key, or -1 (logged) for a key the handler table has no slot for.
int slotOf(const KorvCadComm::cadIfaceUIEntryC& entry) {
  const int key = entry.getKey();
  if (key < 0 || key >= CKorvAdeskinvAddin::kHandlerSlots) {
    logLine("catalogue entry key " + std::to_string(key) + " is outside 0-39: left out");
    return -1;
  }
  return key;
}

bool g_entryRunning = false;

}  // namespace

// ---- button handlers ----------------------------------------------------------------------------

void CCmdHandler::FinalRelease() {
  if (buttonSink::m_dwEventCookie != KORV_ATL_NO_COOKIE)
    buttonSink::DispEventUnadvise(m_definition.GetInterfacePtr());
  m_definition = nullptr;
}

IPictureDisp* CCmdHandler::loadIconPicture(const mzComStringC& path) {
  if (path.isEmpty()) return nullptr;
  const std::u16string file = path.toStdWString();
  HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  std::vector<unsigned char> bytes;
  unsigned char chunk[4096];
  DWORD read = 0;
  while (ReadFile(h, chunk, sizeof chunk, &read, nullptr) && read > 0) bytes.insert(bytes.end(), chunk, chunk + read);
  CloseHandle(h);
  if (bytes.empty()) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!block) return nullptr;
  if (void* p = GlobalLock(block)) {
    std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(block);
  }
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(block, TRUE, &stream))) {
    GlobalFree(block);
    return nullptr;
  }
  IPictureDisp* picture = nullptr;
  if (FAILED(OleLoadPicture(stream, static_cast<LONG>(bytes.size()), FALSE, IID_IPictureDisp,
                            reinterpret_cast<void**>(&picture))))
    picture = nullptr;
  stream->Release();
  return picture;
}

HRESULT CCmdHandler::CreateButtonDefinition(CKorvAdeskinvAddin* addin, const inventor::ApplicationPtr& application,
                                            int32_t index, int32_t key, const _bstr_t& displayName,
                                            const _bstr_t& internalName, int32_t commandType, const _bstr_t& clientId,
                                            const _bstr_t& description, const _bstr_t& tooltip,
                                            const mzComStringC& smallIconPath, const mzComStringC& largeIconPath,
                                            int32_t buttonDisplay) {
  m_index = index;
  m_addin = addin;
  m_key = key;
  _variant_t window;
  HRESULT hr = application.raw_MainFrameHWND(&window);
  if (FAILED(hr)) return hr;
  m_mainWindow = window.vt == VT_I4 ? window.lVal : 0;

  IPictureDisp* small = loadIconPicture(smallIconPath);
  IPictureDisp* large = loadIconPicture(largeIconPath);
  auto pictureArg = [](IPictureDisp* p) { return p ? _variant_t(static_cast<IDispatch*>(p)) : _variant_t(); };
  inventor::ControlDefinitionsPtr definitions = application.CommandManager().ControlDefinitions();
  _variant_t made;
  hr = definitions.raw_AddButtonDefinition(&made, displayName, internalName, commandType, clientId, description,
                                           tooltip, pictureArg(small), pictureArg(large), buttonDisplay);
  if (small) small->Release();
  if (large) large->Release();
  if (FAILED(hr)) {
    // The host keeps definitions from an earlier activation in this session: ours is used again.
    _variant_t existing;
    if (FAILED(definitions.raw_Item(&existing, internalName)) || existing.vt != VT_DISPATCH) return hr;
    inventor::ControlDefinitionPtr found{inventor::hostPtrC(existing)};
    _variant_t owner;
    if (FAILED(found.raw_ClientId(&owner)) || owner.vt != VT_BSTR || textOf(_bstr_t(owner.bstrVal)) != textOf(clientId))
      return hr;
    made = existing;
  }
  m_definition = inventor::ButtonDefinitionPtr(inventor::hostPtrC(made));
  return buttonSink::DispEventAdvise(m_definition.GetInterfacePtr());
}

HRESULT CCmdHandler::OnExecute(IDispatch*) {
  try {
    if (m_addin) m_addin->executeMenuScriptCallback(m_key);
  } catch (...) {
    logLine("Event exception");
  }
  return S_OK;
}

// ---- menus and ribbon ---------------------------------------------------------------------------

void CKorvAdeskinvAddin::addAllEnvironmentMenus() {
  for (const environmentS& e : kEnvironments)
    if (addEnvironmentMenus(mzComStringC(e.list), e.menuBar, e.ribbon) < 0) break;
  createContextMenuButtons();
}

int CKorvAdeskinvAddin::addEnvironmentMenus(const mzComStringC& list, const char16_t* menuBar,
                                            const char16_t* environment) {
  const _bstr_t menuName = bstrOf(m_cadIfaceUI.getMenuName());
  KorvCadComm::cadIfaceUIC entries = m_cadIfaceUI.getMenuListForEnvironment(list);
  if (entries.getCount() <= 0) return 0;
  inventor::CommandBarPtr popup;
  AddToMenuBar(menuBar, menuName, popup);
  inventor::RibbonTabPtr tab;
  if (FAILED(AddToRibbonBar(environment, menuName, tab))) tab = nullptr;
  for (int i = 0; i < entries.getCount(); ++i) {
    KorvCadComm::cadIfaceUIEntryC entry = entries.getItem(i);
    const int key = slotOf(entry);
    if (key < 0) continue;
    if (!m_handlers[key]) CreateCommandButton(m_handlers[key], entry, key);
    if (!m_handlers[key]) continue;
    if (popup) AddMenuItem(popup, inventor::CommandBarPtr(), m_handlers[key], entry);
    if (tab) AddRibbonItem(tab, m_handlers[key], entry);
  }
  return 0;
}

HRESULT CKorvAdeskinvAddin::AddToMenuBar(const char16_t* menuBar, const _bstr_t& menuName,
                                         inventor::CommandBarPtr& bar) {
  inventor::CommandBarsPtr bars = m_uiManager.CommandBars();
  _bstr_t name;
  HRESULT hr = CreateCommandBar(kPopupBarType, bar, _bstr_t(u""), name);
  if (FAILED(hr)) return hr;
  if (!bar) {
    _variant_t made;
    hr = bars.raw_Add(&made, menuName, name, kPopupBarType, kAddinClientId);
    if (FAILED(hr)) return hr;
    bar = inventor::CommandBarPtr(inventor::hostPtrC(made));
  }
  bar.putDisplayName(menuName);
  inventor::CommandBarPtr host = tryRead<inventor::CommandBarPtr>([&](VARIANT* v) { return bars.raw_Item(v, menuBar); });
  if (host) {
    inventor::CommandBarControlPtr control;
    AddPopUpToCommandBar(bar, host, control);
  }
  return S_OK;
}

HRESULT CKorvAdeskinvAddin::AddPopUpToCommandBar(const inventor::CommandBarPtr& popup,
                                                 const inventor::CommandBarPtr& parent,
                                                 inventor::CommandBarControlPtr& control) {
  _variant_t made;
  const HRESULT hr = parent.Controls().raw_AddPopup(&made, popup, 0);
  if (SUCCEEDED(hr)) control = inventor::CommandBarControlPtr(inventor::hostPtrC(made));
  return hr;
}

HRESULT CKorvAdeskinvAddin::CreateCommandBar(int32_t type, inventor::CommandBarPtr& bar, const _bstr_t& wanted,
                                             _bstr_t& name) {
  bar = nullptr;
  name = _bstr_t(u"");
  inventor::CommandBarsPtr bars = m_uiManager.CommandBars();
  for (int i = 1; i <= bars.Count(); ++i) {
    inventor::CommandBarPtr candidate(bars.Item(i));
    if (candidate.Type() != type) continue;
    _variant_t v;
    _bstr_t internalName;
    if (!tryText(candidate.raw_InternalName(&v), v, internalName) || !isOwnName(internalName)) continue;
    if (textOf(candidate.DisplayName()).empty() || textOf(internalName) == textOf(wanted)) {
      bar = candidate;
      name = internalName;
      return S_OK;
    }
  }
  return CreateCommandBarName(name);
}

// The first free number: numbers outside 0-99 (a bar of another origin may carry one) count for
// nothing.
HRESULT CKorvAdeskinvAddin::CreateCommandBarName(_bstr_t& name) {
  int taken[kCommandBarNumbers] = {};
  inventor::CommandBarsPtr bars = m_uiManager.CommandBars();
  for (int i = 1; i <= bars.Count(); ++i) {
    inventor::CommandBarPtr bar(bars.Item(i));
    _variant_t v;
    _bstr_t internalName;
    if (!tryText(bar.raw_InternalName(&v), v, internalName) || !isOwnName(internalName)) continue;
    const int n = barNumber(textOf(internalName));
    if (n >= 0 && n < kCommandBarNumbers) ++taken[n];
  }
  for (int k = 0; k < kCommandBarNumbers; ++k) {
    if (taken[k]) continue;
    const std::string digits = std::to_string(k);
    name = _bstr_t((std::u16string(kBarPrefix) + std::u16string(digits.begin(), digits.end())).c_str());
    return S_OK;
  }
  logLine("no free command bar number");
  return E_FAIL;
}

HRESULT CKorvAdeskinvAddin::CreateCommandButton(CCmdHandler*& slot, const KorvCadComm::cadIfaceUIEntryC& entry,
                                                int32_t key) {
  CComObject<CCmdHandler>* made = nullptr;
  if (FAILED(CComObject<CCmdHandler>::CreateInstance(&made)) || !made) return E_OUTOFMEMORY;
  made->AddRef();
  slot = made;
  const std::string digits = std::to_string(key);
  const std::u16string internalName = u"KORV:CustomUI:CMD:" + std::u16string(digits.begin(), digits.end());
  const _bstr_t help = bstrOf(entry.getHelpText());
  return made->CreateButtonDefinition(this, m_application, key, key, bstrOf(entry.getDisplayText()),
                                      _bstr_t(internalName.c_str()), 2, kAddinClientId, help, help,
                                      entry.getSmallIcon(), entry.getExtraLargeIcon(), 43011);
}

HRESULT CKorvAdeskinvAddin::AddMenuItem(const inventor::CommandBarPtr& popup, const inventor::CommandBarPtr&,
                                        CCmdHandler* handler, const KorvCadComm::cadIfaceUIEntryC& entry) {
  const _bstr_t parent = bstrOf(entry.getParent());
  inventor::CommandBarPtr target = popup;
  if (!textOf(parent).empty()) {
    HRESULT hr = AddSubMenuItem(popup, parent, target);
    if (FAILED(hr) || !target) return FAILED(hr) ? hr : E_FAIL;
  }
  inventor::CommandBarControlPtr control;
  const HRESULT hr = AddCommandButtonToCommandBar(handler, target, control);
  if (SUCCEEDED(hr) && control && textOf(parent).empty() && entry.isSeparator()) control.putGroupStart(true);
  return hr;
}

HRESULT CKorvAdeskinvAddin::AddSubMenuItem(const inventor::CommandBarPtr& parent, const _bstr_t& name,
                                           inventor::CommandBarPtr& subMenu) {
  inventor::CommandBarControlsPtr controls = parent.Controls();
  for (int i = 1; i <= controls.Count(); ++i) {
    inventor::CommandBarControlPtr control(controls.Item(i));
    inventor::CommandBarPtr bar =
        tryRead<inventor::CommandBarPtr>([&](VARIANT* v) { return control.raw_CommandBar(v); });
    if (bar && textOf(bar.DisplayName()) == textOf(name)) {
      subMenu = bar;
      return S_OK;
    }
  }
  _bstr_t internalName;
  HRESULT hr = CreateCommandBar(kSubMenuBarType, subMenu, _bstr_t(u""), internalName);
  if (FAILED(hr)) return hr;
  if (!subMenu) {
    _variant_t made;
    hr = m_uiManager.CommandBars().raw_Add(&made, name, internalName, kSubMenuBarType, kAddinClientId);
    if (FAILED(hr)) return hr;
    subMenu = inventor::CommandBarPtr(inventor::hostPtrC(made));
  }
  subMenu.putDisplayName(name);
  inventor::CommandBarControlPtr control;
  return AddPopUpToCommandBar(subMenu, parent, control);
}

HRESULT CKorvAdeskinvAddin::AddCommandButtonToCommandBar(CCmdHandler* handler, const inventor::CommandBarPtr& bar,
                                                         inventor::CommandBarControlPtr& control) {
  if (!handler || !handler->definition()) return E_POINTER;
  const std::u16string internalName = textOf(handler->definition().InternalName());
  inventor::CommandBarControlsPtr controls = bar.Controls();
  for (int i = 1; i <= controls.Count(); ++i) {
    inventor::CommandBarControlPtr existing(controls.Item(i));
    if (textOf(existing.InternalName()) == internalName) {
      control = existing;
      return S_OK;
    }
  }
  _variant_t made;
  const HRESULT hr = controls.raw_AddButton(&made, handler->definition(), 0);
  if (SUCCEEDED(hr)) control = inventor::CommandBarControlPtr(inventor::hostPtrC(made));
  return hr;
}

HRESULT CKorvAdeskinvAddin::AddToRibbonBar(const char16_t* environment, const _bstr_t& menuName,
                                           inventor::RibbonTabPtr& tab) {
  tab = nullptr;
  inventor::RibbonPtr ribbon =
      tryRead<inventor::RibbonPtr>([&](VARIANT* v) { return m_uiManager.Ribbons().raw_Item(v, environment); });
  if (!ribbon) return E_FAIL;
  const std::u16string env(environment);
  _variant_t made;
  HRESULT hr = ribbon.RibbonTabs().raw_Add(&made, menuName, (u"KORV:RIBBON:" + env).c_str(), kAddinClientId, u"",
                                           false, false);
  if (FAILED(hr)) return hr;
  tab = inventor::RibbonTabPtr(inventor::hostPtrC(made));
  _variant_t panel;
  return tab.RibbonPanels().raw_Add(&panel, menuName, (u"KORV:RIBBON:PANEL" + env).c_str(), kAddinClientId, u"",
                                    false);
}

HRESULT CKorvAdeskinvAddin::AddRibbonItem(const inventor::RibbonTabPtr& tab, CCmdHandler* handler,
                                          const KorvCadComm::cadIfaceUIEntryC& entry) {
  if (!handler || !handler->definition()) return E_POINTER;
  inventor::RibbonPanelsPtr panels = tab.RibbonPanels();
  const std::u16string parent = entry.getParent().toStdWString();
  inventor::RibbonPanelPtr panel;
  if (!parent.empty()) {
    for (int i = 1; i <= panels.Count() && !panel; ++i) {
      inventor::RibbonPanelPtr candidate(panels.Item(i));
      if (textOf(candidate.DisplayName()) == parent) panel = candidate;
    }
    if (!panel) {
      _variant_t made;
      if (SUCCEEDED(panels.raw_Add(&made, parent.c_str(), (u"KORV:RIBBON:PANEL" + parent).c_str(), kAddinClientId,
                                   u"", false)))
        panel = inventor::RibbonPanelPtr(inventor::hostPtrC(made));
    }
  }
  if (!panel) panel = tryRead<inventor::RibbonPanelPtr>([&](VARIANT* v) { return panels.raw_Item(v, 1); });
  if (!panel) return E_FAIL;
  _variant_t made;
  return panel.CommandControls().raw_AddButton(&made, handler->definition(), false, true, u"", false);
}

int CKorvAdeskinvAddin::createContextMenuButtons() {
  KorvCadComm::cadIfaceUIC entries = m_cadIfaceUI.getMenuListForEnvironment(mzComStringC("context"));
  for (int i = 0; i < entries.getCount(); ++i) {
    KorvCadComm::cadIfaceUIEntryC entry = entries.getItem(i);
    const int key = slotOf(entry);
    if (key >= 0 && !m_handlers[key]) CreateCommandButton(m_handlers[key], entry, key);
  }
  return 0;
}

void CKorvAdeskinvAddin::executeMenuScriptCallback(int32_t key) {
  InitializeProxies();
  if (g_entryRunning) return;
  g_entryRunning = true;
  struct resetS {
    ~resetS() { g_entryRunning = false; }
  } reset;
  KorvCadComm::getCadIfaceUI().executeMenuItem(key);
}

HRESULT CKorvAdeskinvAddin::CleanupMenu() {
  if (!m_uiManager) return S_OK;
  inventor::CommandBarsPtr bars = m_uiManager.CommandBars();
  for (int i = 1; i <= bars.Count(); ++i) {
    inventor::CommandBarPtr bar = tryRead<inventor::CommandBarPtr>([&](VARIANT* v) { return bars.raw_Item(v, i); });
    if (!bar) continue;
    _variant_t v;
    _bstr_t internalName;
    if (!tryText(bar.raw_InternalName(&v), v, internalName)) continue;
    _variant_t controlsValue;
    HRESULT hr = bar.raw_Controls(&controlsValue);
    if (FAILED(hr)) return hr;
    inventor::CommandBarControlsPtr controls{inventor::hostPtrC(controlsValue)};
    if (isOwnName(internalName)) {
      std::string name;
      for (char16_t c : textOf(internalName)) name += static_cast<char>(c);
      logLine("Clean:" + name);
      bar.putDisplayName(u"");
      while (controls.Count() > 0) inventor::CommandBarControlPtr(controls.Item(1)).Delete();
    }
    for (int j = 1; j <= controls.Count();) {
      inventor::CommandBarControlPtr control(controls.Item(j));
      inventor::CommandBarPtr leads =
          tryRead<inventor::CommandBarPtr>([&](VARIANT* r) { return control.raw_CommandBar(r); });
      _variant_t n;
      _bstr_t leadsName;
      if (leads && tryText(leads.raw_InternalName(&n), n, leadsName) && isOwnName(leadsName)) {
        control.Delete();
        continue;
      }
      ++j;
    }
  }
  // Every build removes its tabs, so that a later activation in the same session does not meet
  // tabs of the same internal names.
  for (const environmentS& e : kEnvironments) DeleteRibbonTabs(e.ribbon);
  return S_OK;
}

HRESULT CKorvAdeskinvAddin::DeleteRibbonTabs(const char16_t* environment) {
  _variant_t ribbonValue;
  HRESULT hr = m_uiManager.Ribbons().raw_Item(&ribbonValue, environment);
  if (FAILED(hr)) return hr;
  inventor::RibbonPtr ribbon{inventor::hostPtrC(ribbonValue)};
  _variant_t tabsValue;
  hr = ribbon.raw_RibbonTabs(&tabsValue);
  if (FAILED(hr)) return hr;
  inventor::RibbonTabsPtr tabs{inventor::hostPtrC(tabsValue)};
  const std::u16string client(kAddinClientId);
  for (int i = 1; i <= tabs.Count();) {
    inventor::RibbonTabPtr tab(tabs.Item(i));
    if (textOf(tab.ClientId()) == client) {
      tab.Delete();
      continue;
    }
    ++i;
  }
  return S_OK;
}

_bstr_t CKorvAdeskinvAddin::GetEnvironmentCommandBarName(const char16_t* environment) {
  try {
    inventor::EnvironmentPtr env(m_uiManager.Environments().Item(environment));
    return env.DefaultMenuBar().InternalName();
  } catch (...) {
    return _bstr_t(u"");
  }
}
