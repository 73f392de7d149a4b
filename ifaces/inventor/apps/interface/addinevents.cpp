// The add-in's host event handlers: the proxies start when the host is ready, the drop target and
// the document events follow the active document, menus are rebuilt on a reset of the user
// interface, the catalogue's context-menu entries join the assembly context menu, and modelling
// activity becomes the catalogue events "ModelChanged" and "ModelSaved".
#include <string>
#include <vector>

#include "KorvCadWin/invokehelper.h"
#include "KorvCore/loader/mzlog.h"
#include "hostbridge.h"
#include "libs/proxies/invproxies.h"

using namespace KorvCadProxies;
using namespace KorvCadProxies::Inv;

namespace {

int32_t g_documentChangeDepth = 0;
int32_t g_assemblyEventDepth = 0;

void logLine(const char* text) { mzComLogMessage(&mzComLogLevel, 5000, __FILE__, "hostbridge", __LINE__, text); }

std::u16string textOf(const _variant_t& v) {
  if (v.vt != VT_BSTR || !v.bstrVal) return {};
  return std::u16string(v.bstrVal);
}
std::u16string textOf(const _bstr_t& text) {
  const char16_t* p = static_cast<const char16_t*>(text);
  return p ? std::u16string(p) : std::u16string();
}

bool startsWith(const std::u16string& s, const char16_t* prefix) { return s.rfind(prefix, 0) == 0; }

// The texts of a context value holding an array of texts (one text counts as a list of one).
std::vector<std::u16string> textsOf(const _variant_t& value) {
  std::vector<std::u16string> out;
  if (value.vt == VT_BSTR) {
    out.push_back(textOf(value));
    return out;
  }
  if (!(value.vt & VT_ARRAY) || !value.parray) return out;
  SAFEARRAY* array = value.parray;
  LONG lower = 0, upper = -1;
  if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper))) return out;
  for (LONG i = lower; i <= upper; ++i) {
    if ((value.vt & VT_TYPEMASK) == VT_BSTR) {
      BSTR text = nullptr;
      if (SUCCEEDED(SafeArrayGetElement(array, &i, &text))) {
        out.emplace_back(text ? text : u"");
        SysFreeString(text);
      }
    } else {
      _variant_t element;
      if (SUCCEEDED(SafeArrayGetElement(array, &i, &element))) out.push_back(textOf(element));
    }
  }
  return out;
}

InvEventProxyC* ownEvent(const ProxyPtrT<cadEventC>& e) { return dynamic_cast<InvEventProxyC*>(e.get()); }

// Counts one handler run on this thread while it lasts.
struct depthS {
  explicit depthS(int32_t& d) : depth(d) { ++depth; }
  ~depthS() {
    if (depth > 0) --depth;
  }
  int32_t& depth;
};

}  // namespace

changeDecisionE decideDocumentChange(const std::u16string& name, const std::vector<std::u16string>& names) {
  if (name == u"CompositeChange") {
    for (const std::u16string& n : names) {
      if (n == u"Delete Feature") return changeDecisionE::fire;
      if (n == u"AMxBeginEditComponent") return changeDecisionE::beginEdit;
    }
    return changeDecisionE::none;
  }
  const bool prefixed = startsWith(name, u"Edit ") || startsWith(name, u"Create") || startsWith(name, u"T-Spline") ||
                        startsWith(name, u"Detach Sketch");
  if (prefixed && name != u"CreateSketchCircleBy3Geoms" && name != u"EditDimension") return changeDecisionE::fire;
  if (name == u"AMxStopEditComponent") return changeDecisionE::endEdit;
  return changeDecisionE::none;
}

HRESULT CKorvAdeskinvAddin::onUserInterfaceReset() {
  try {
    addAllEnvironmentMenus();
  } catch (...) {
    logLine("Event exception");
  }
  return S_OK;
}

HRESULT CKorvAdeskinvAddin::OnReady(LONG timing, IDispatch*, LONG* handling) {
  if (!handling) return E_POINTER;
  if (timing == kEventAfter) {
    try {
      InitializeProxies();
    } catch (...) {
      logLine("Event exception");
    }
  }
  return S_OK;
}

HRESULT CKorvAdeskinvAddin::onDocumentActivated(IDispatch* document, LONG timing, IDispatch*, LONG* handling) {
  if (!handling) return E_POINTER;
  if (timing != kEventAfter) return E_NOTIMPL;
  try {
    delete m_dropHandler;
    m_dropHandler = nullptr;
    const HWND view = reinterpret_cast<HWND>(static_cast<intptr_t>(m_application.ActiveView().HWND()));
    HWND target = GetWindow(view, GW_CHILD);
    if (!target) target = view;

    inventor::DocumentPtr doc(document);
    const std::u16string menuName = m_cadIfaceUI.getMenuName().toStdWString();
    inventor::BrowserPanesPtr panes = doc.BrowserPanes();
    for (int i = 1; i <= panes.Count(); ++i) {
      inventor::BrowserPanePtr pane(panes.Item(i));
      if (textOf(pane.Name()) != menuName) continue;
      _variant_t control;
      if (SUCCEEDED(pane.raw_Control(&control)) && control.vt == VT_DISPATCH && control.pdispVal) {
        KorvCadWin::invokeHelperC helper;
        _bstr_t method(u"setActiveWindowForCad");
        helper.invoke(control.pdispVal, method, DISPATCH_METHOD);
      }
    }

    m_dropHandler = new InvDropHandler(target);

    if (m_docEventsSource) {
      docSink::DispEventUnadvise(m_docEventsSource.GetInterfacePtr());
      docSink::m_dwEventCookie = KORV_ATL_NO_COOKIE;
    }
    m_docEventsSource = doc.DocumentEvents();
    const HRESULT hr = docSink::DispEventAdvise(m_docEventsSource.GetInterfacePtr());
    if (FAILED(hr)) return hr;
  } catch (const _com_error& e) {
    logLine("Event exception");
    return FAILED(e.Error()) ? e.Error() : E_FAIL;
  } catch (...) {
    logLine("Event exception");
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CKorvAdeskinvAddin::onContextMenu(LONG, IDispatch*, IDispatch* commandBar) {
  try {
    if (!m_uiManager || !commandBar) return S_OK;
    inventor::EnvironmentPtr environment = m_uiManager.ActiveEnvironment();
    if (!environment || textOf(environment.InternalName()) != u"AMxAssemblyEnvironment") return S_OK;
    KorvCadComm::cadIfaceUIC entries = m_cadIfaceUI.getMenuListForEnvironment(mzComStringC("context"));
    std::vector<int> keys;
    for (int i = 0; i < entries.getCount(); ++i) {
      const int key = entries.getItem(i).getKey();
      if (m_cadIfaceUI.testMenuItem(key, mzComStringC("context"))) keys.push_back(key);
    }
    // The catalogue's entries go to the top of the menu, in the catalogue's order: each one after
    // those placed before it (all at position 1 would reverse them).
    inventor::CommandBarControlsPtr controls = inventor::CommandBarPtr(commandBar).Controls();
    int32_t position = 1;
    for (int key : keys) {
      CCmdHandler* h = handler(key);
      if (!h || !h->definition()) continue;
      controls.AddButton(h->definition(), position++);
      h->definition().putEnabled(true);
    }
  } catch (...) {
    logLine("Event exception");
  }
  return S_OK;
}

void CKorvAdeskinvAddin::fireModelChanged() {
  if (auto* e = dynamic_cast<InvModelChangedEventProxyC*>(m_modelChanged.get())) e->fire();
}

HRESULT CKorvAdeskinvAddin::onDocumentChange(LONG reasons, LONG timing, IDispatch* context, LONG*) {
  if (g_documentChangeDepth > 0) return S_OK;
  depthS depth(g_documentChangeDepth);
  InvEventProxyC* changed = ownEvent(m_modelChanged);
  if (timing != kEventAfter || !(reasons == 1 || reasons == 2 || reasons == 17) || !changed || !changed->IsEnabled())
    return S_OK;
  bool busy = false;
  try {
    inventor::NameValueMapPtr values(context);
    const std::u16string name = textOf(values.Value(u"InternalName"));
    std::vector<std::u16string> names;
    if (name == u"CompositeChange") names = textsOf(values.Value(u"InternalNamesList"));
    switch (decideDocumentChange(name, names)) {
      case changeDecisionE::fire:
        if (hasModelContent()) {
          beginBusyStatus(_bstr_t(u"Starting Geosearch..."));
          busy = true;
          fireModelChanged();
          busy = false;
          endBusyStatus();
        }
        break;
      case changeDecisionE::beginEdit: {
        const HRESULT hr = asmSink::DispEventAdvise(m_asmEventsSource.GetInterfacePtr());
        if (FAILED(hr)) throw _com_error(hr);
        break;
      }
      case changeDecisionE::endEdit:
        disconnectAssemblyEvents();
        break;
      case changeDecisionE::none:
        break;
    }
  } catch (...) {
    if (busy) endBusyStatus();
    logLine("Event exception");
  }
  return S_OK;
}

HRESULT CKorvAdeskinvAddin::onDocumentSaved(LONG timing, IDispatch*, LONG*) {
  try {
    InvEventProxyC* saved = ownEvent(m_modelSaved);
    if (timing == kEventAfter && saved && saved->IsEnabled() && hasModelContent())
      if (auto* e = dynamic_cast<InvModelSavedEventProxyC*>(saved)) e->fire();
  } catch (...) {
    logLine("Event exception");
  }
  return S_OK;
}

// The exception path ends only a busy period this handler began, so an outer one (a catalogue
// request that switched the interaction off) keeps going.
HRESULT CKorvAdeskinvAddin::onAssemblyEvent(IDispatch* document, IDispatch*, LONG timing) {
  InvEventProxyC* changed = ownEvent(m_modelChanged);
  if (timing != kEventAfter || !changed) return S_OK;
  bool busy = false;
  try {
    if (changed->IsEnabled() && g_assemblyEventDepth <= 0) {
      depthS depth(g_assemblyEventDepth);
      if (isEditingInPlace()) {
        m_lastAssemblyEventDocument = inventor::DocumentPtr(document);
        beginBusyStatus(_bstr_t(u"Starting Geosearch..."));
        busy = true;
        fireModelChanged();
        busy = false;
        endBusyStatus();
      } else {
        disconnectAssemblyEvents();
      }
    }
  } catch (...) {
    if (busy) endBusyStatus();
    g_assemblyEventDepth = 0;
    logLine("Event exception");
  }
  return S_OK;
}
