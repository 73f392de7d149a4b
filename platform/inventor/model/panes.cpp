// Browser panes and their controls, file locations, the template lookup, progress bars.
#include "platform/inventor/model/panes.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>

#include "platform/inventor/model/application.h"
#include "platform/inventor/model/document.h"

// Serves the browser panes, file locations, template lookup and progress bars that callers reach
// from a document or the application. Panes, recorded control calls and progress bars are kept in
// the application's ui() state, so collection and location objects can be made anew for each
// request and still see the same lists. Adding a pane looks up the table registered for its class
// id, wraps it in a control and stores the pane; a call on that control then goes from name to id
// and from id to table entry. A table must therefore be registered before the pane is added.
extern const hostClassS kHostClass_BrowserPanes;
extern const hostClassS kHostClass_BrowserPane;
extern const hostClassS kHostClass_FileLocations;
extern const hostClassS kHostClass_FileManager;
extern const hostClassS kHostClass_ProgressBar;

namespace {

// The control a pane hosts: answers the members of its class's table by name and records each call.
class paneControlC final : public IDispatch {
 public:
  // Keeps its own copy of the table, so ids handed out by GetIDsOfNames stay valid for this
  // control even if the class id is registered again later. The reference taken on the application
  // is given back by the destructor.
  paneControlC(hostApplicationC& app, std::u16string classId, hostPaneControlTableT table)
      : m_app(&app), m_classId(std::move(classId)), m_table(std::move(table)) {
    m_app->AddRef();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG n = --m_refs;
    if (n == 0) delete this;
    return n;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // A member's id is its position in the table counted from 1, so the second entry gets 2. Just
  // names[0] can be a member; further names would be argument names, which these members do not
  // have, so they get DISPID_UNKNOWN and turn the answer into DISP_E_UNKNOWNNAME.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
      ids[i] = DISPID_UNKNOWN;
      if (i > 0 || !names[i]) {
        hr = DISP_E_UNKNOWNNAME;
        continue;
      }
      DISPID id = 1;
      for (auto it = m_table.begin(); it != m_table.end(); ++it, ++id)
        if (it->first == names[i]) ids[i] = id;
      if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                   UINT*) override {
    // Ids outside 1 to the table's size must be refused here, because advancing the iterator past
    // the end is undefined.
    if (id < 1 || id > static_cast<DISPID>(m_table.size())) return DISP_E_MEMBERNOTFOUND;
    auto it = m_table.begin();
    std::advance(it, id - 1);
    std::vector<_variant_t> args;
    // IDispatch passes arguments last first: for f(a, b), rgvarg[0] is b and rgvarg[1] is a.
    // Counting down gives the member its arguments in written order.
    if (params)
      for (UINT i = params->cArgs; i-- > 0;) args.emplace_back(params->rgvarg[i]);
    // Recorded before the member runs, so a call that then fails is in the list too.
    m_app->ui().paneCalls.push_back(m_classId + u"." + it->first);
    _variant_t r;
    // A host error has to leave as an HRESULT, since a C++ exception must not cross a COM call.
    try {
      r = it->second(args);
    } catch (const hostErrorC& e) {
      return e.hr();
    }
    // The caller's VARIANT is treated as uninitialised and takes over the content of r without a
    // copy. With a null result pointer the value is dropped and r frees it.
    if (result) {
      VariantInit(result);
      *result = r.Detach();
    }
    return S_OK;
  }

 private:
  // Private, so the object can end just through Release().
  ~paneControlC() { m_app->Release(); }
  hostApplicationC* m_app;
  std::u16string m_classId;
  hostPaneControlTableT m_table;
  // Starts at 1: that reference belongs to whoever created the control.
  std::atomic<ULONG> m_refs{1};
};

// Changes ASCII letters and nothing else, which is enough for the hex digits of a class id.
// Registration and lookup both go through it, so the two spellings of an id meet at one key.
std::u16string upper(std::u16string text) {
  for (auto& c : text)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return text;
}

// Writes `list` as a count and two zero-based text arrays into out arguments 0, 1 and 2.
void putLocations(hostCallC& call, const std::vector<hostFileLocationS>& list) {
  call.setOut(0, _variant_t(static_cast<LONG>(list.size())));
  for (size_t k = 0; k < 2; ++k) {
    // An empty list still yields two arrays, of zero elements, beside the count 0.
    SAFEARRAY* sa = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(list.size()));
    if (!sa) throw hostErrorC(E_OUTOFMEMORY, "out of memory");
    for (LONG i = 0; i < static_cast<LONG>(list.size()); ++i) {
      const auto& l = list[static_cast<size_t>(i)];
      BSTR text = SysAllocString((k == 0 ? l.name : l.path).c_str());
      // SafeArrayPutElement stores a copy of the string, so the local one is freed in each round.
      SafeArrayPutElement(sa, &i, text);
      SysFreeString(text);
    }
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_BSTR;
    v.parray = sa;
    _variant_t owned;
    // Attach takes over the array without copying it; from here on the variant frees it.
    owned.Attach(v);
    call.setOut(k + 1, std::move(owned));
  }
}

}  // namespace

// Registering a class id again replaces its table for panes added later; controls already made
// keep the copy they have.
void hostRegisterPaneControl(hostApplicationC& app, const std::u16string& classId, hostPaneControlTableT table) {
  app.ui().paneControls[upper(classId)] = std::move(table);
}

// ---- browser panes ----

void hostDocumentC::getBrowserPanes(hostCallC& call) { call.setResultObject(new hostBrowserPanesC(*this)); }

hostBrowserPanesC::hostBrowserPanesC(hostDocumentC& doc)
    : hostCollectionC(kHostClass_BrowserPanes, &doc.app(), &doc), m_doc(&doc) {}
void hostBrowserPanesC::checkAlive() const {
  if (m_doc->closed()) throw hostErrorC(E_FAIL, kHostDeletedText);
}
int32_t hostBrowserPanesC::itemCount() const { return static_cast<int32_t>(app().ui().panesOf(*m_doc).size()); }
hostObjectC* hostBrowserPanesC::itemAt(int32_t index) {
  // Collection indexes count from 1, the vector from 0. The caller must keep index within 1 to
  // itemCount().
  hostObjectC* p = app().ui().panesOf(*m_doc)[static_cast<size_t>(index - 1)].get();
  p->AddRef();
  return p;
}
hostObjectC* hostBrowserPanesC::itemByName(const std::u16string& name) {
  for (const auto& p : app().ui().panesOf(*m_doc))
    if (p->name() == name) {
      p->AddRef();
      return p.get();
    }
  return nullptr;
}

// Takes the name and the class id. The checks all come before anything is created, so a refused
// call leaves the list of panes as it was.
void hostBrowserPanesC::Add(hostCallC& call) {
  const std::u16string name = call.text(0);
  const std::u16string classId = upper(call.text(1));
  CLSID clsid;
  if (name.empty()) throw hostErrorC(E_INVALIDARG, "A browser pane needs a name");
  if (FAILED(CLSIDFromString(classId.c_str(), &clsid)))
    throw hostErrorC(E_INVALIDARG, "\"" + hostUtf8(call.text(1)) + "\" is not a class id");
  auto& ui = app().ui();
  auto& panes = ui.panesOf(*m_doc);
  for (const auto& p : panes)
    if (p->name() == name) throw hostErrorC(E_INVALIDARG, "A browser pane named \"" + hostUtf8(name) + "\" already exists");
  IDispatch* control = nullptr;
  auto table = ui.paneControls.find(classId);
  if (table != ui.paneControls.end()) control = new paneControlC(app(), classId, table->second);
  auto pane = hostRefT<hostBrowserPaneC>::adopt(new hostBrowserPaneC(*m_doc, name, classId, control));
  // The pane's constructor took a reference of its own, so the creator's reference is given back
  // here and the pane's destructor releases the control.
  if (control) control->Release();
  // The list keeps one reference and the detached one goes to the caller, so the pane stays in the
  // list after the caller lets go of it.
  panes.push_back(pane);
  call.setResultObject(pane.detach());
}

hostBrowserPaneC::hostBrowserPaneC(hostDocumentC& doc, std::u16string name, std::u16string classId, IDispatch* control)
    : hostObjectC(kHostClass_BrowserPane, &doc.app(), &doc),
      m_doc(&doc),
      m_name(std::move(name)),
      m_classId(std::move(classId)),
      m_control(control) {
  if (m_control) m_control->AddRef();
}
hostBrowserPaneC::~hostBrowserPaneC() {
  if (m_control) m_control->Release();
}
void hostBrowserPaneC::checkAlive() const {
  if (m_doc->closed()) throw hostErrorC(E_FAIL, kHostDeletedText);
}
void hostBrowserPaneC::getName(hostCallC& call) { call.setResult(m_name); }
void hostBrowserPaneC::getControl(hostCallC& call) {
  // The false below tells _variant_t not to add a reference, so the one for the caller is added
  // here. A pane without a control answers a null object.
  if (m_control) m_control->AddRef();
  call.setResult(_variant_t(m_control, false));
}
void hostBrowserPaneC::getActive(hostCallC& call) { call.setResult(m_active); }
void hostBrowserPaneC::Activate(hostCallC&) {
  // One pass sets this pane and clears the others, so at most one pane of the document is active.
  for (const auto& p : app().ui().panesOf(*m_doc)) p->setActive(p.get() == this);
}

// ---- file locations, templates ----

void hostApplicationC::getFileLocations(hostCallC& call) { call.setResultObject(new hostFileLocationsC(*this)); }
void hostApplicationC::getFileManager(hostCallC& call) { call.setResultObject(new hostFileManagerC(*this)); }

hostFileLocationsC::hostFileLocationsC(hostApplicationC& app) : hostObjectC(kHostClass_FileLocations, &app) {}
void hostFileLocationsC::Workgroups(hostCallC& call) { putLocations(call, app().ui().workgroups); }
void hostFileLocationsC::Libraries(hostCallC& call) { putLocations(call, app().ui().libraries); }

hostFileManagerC::hostFileManagerC(hostApplicationC& app) : hostObjectC(kHostClass_FileManager, &app) {}

// The template of the document type in the host's template folder; the system of measure and the
// drafting standard choose nothing (the folder holds one template per type).
void hostFileManagerC::GetTemplateFile(hostCallC& call) {
  const int32_t type = call.i4(0);
  const char* name = type == kDocumentTypePart       ? "Standard.ipt"
                     : type == kDocumentTypeAssembly ? "Standard.iam"
                     : type == kDocumentTypeDrawing  ? "Standard.idw"
                                                     : nullptr;
  if (!name) throw hostErrorC(E_INVALIDARG, "Unknown document type " + std::to_string(type));
  const std::filesystem::path& dir = app().options().templatesDir;
  std::error_code ec;
  // An empty folder is refused first, because the bare file name would otherwise be looked up in
  // the current directory. The error_code form makes a file system error count as a missing
  // template instead of throwing.
  if (dir.empty() || !std::filesystem::is_regular_file(dir / name, ec))
    throw hostErrorC(E_FAIL, std::string("No template ") + name + " in the template folder");
  call.setResult((dir / name).u16string());
}

// ---- progress bars ----

void hostApplicationC::CreateProgressBar(hostCallC& call) {
  const int32_t steps = call.i4(1);
  if (steps < 1) throw hostErrorC(E_INVALIDARG, "A progress bar needs at least one step");
  auto bar = hostRefT<hostProgressBarC>::adopt(new hostProgressBarC(*this, call.flag(0), steps, call.text(2), call.flag(3)));
  // The application keeps a reference as well, so the bar's messages and counts can still be read
  // after the caller has released it.
  ui().progressBars.push_back(bar);
  call.setResultObject(bar.detach());
}

hostProgressBarC::hostProgressBarC(hostApplicationC& app, bool statusBar, int32_t steps, std::u16string title,
                                   bool cancel)
    : hostObjectC(kHostClass_ProgressBar, &app),
      m_statusBar(statusBar),
      m_steps(steps),
      m_title(std::move(title)),
      m_cancel(cancel) {}
void hostProgressBarC::checkAlive() const {
  if (m_closed) throw hostErrorC(E_FAIL, "The progress bar has been closed");
}
void hostProgressBarC::getMessage(hostCallC& call) { call.setResult(m_message); }
void hostProgressBarC::putMessage(hostCallC& call) {
  m_message = call.text(0);
  m_messages.push_back(m_message);
  draw();
}
void hostProgressBarC::UpdateProgress(hostCallC&) {
  // The count stops at m_steps: with 3 steps, a fourth update redraws 3/3.
  if (m_updates < m_steps) ++m_updates;
  draw();
}
void hostProgressBarC::Close(hostCallC&) {
  m_closed = true;
  // draw() leaves the cursor on the bar's line, so closing ends that line before other output
  // follows.
  if (isatty(STDERR_FILENO)) std::fputs("\n", stderr);
}
void hostProgressBarC::draw() const {
  if (!isatty(STDERR_FILENO)) return;
  // The carriage return goes back to the start of the line, so each state is written over the one
  // before.
  std::fprintf(stderr, "\r%s: %s [%d/%d]", hostUtf8(m_title).c_str(), hostUtf8(m_message).c_str(), m_updates, m_steps);
  std::fflush(stderr);
}
