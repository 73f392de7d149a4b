// The application object and the host's state.
#include "platform/inventor/model/application.h"

#include <algorithm>

#include "inventor/dispids.h"
#include "platform/inventor/model/addins.h"
#include "platform/inventor/model/docevents.h"
#include "platform/inventor/model/document.h"
#include "platform/inventor/model/events.h"
#include "platform/inventor/model/part.h"
#include "platform/inventor/model/transactions.h"
#include "platform/inventor/model/transient.h"
#include "platform/inventor/model/uistate.h"
#include "platform/inventor/model/windows.h"

// Holds the state behind the application object, from its creation through document activation and
// events to an ordered teardown. The document list holds references, while the active document is
// a plain pointer that must be cleared or moved when its document leaves. User interface, windows
// and event objects are built on first use. The handlers at the end answer from these fields or
// hand out new objects.
extern const hostClassS kHostClass_Application;

// Faults are parsed before the add-ins are made, so a bad fault text ends in shutdown and an error
// without the application ever being registered. Registration comes last, so a client that finds
// the running object sees its add-ins in place.
hostRefT<hostApplicationC> hostApplicationC::create(const hostOptionsS& options) {
  auto app = hostRefT<hostApplicationC>::adopt(new hostApplicationC(options));
  std::string error;
  if (!options.faults.empty() && !app->m_faults.add(options.faults, &error)) {
    app->shutdown();
    throw hostErrorC(E_INVALIDARG, error);
  }
  hostAddTranslatorAddIns(*app);
  if (options.registerRunning) app->registerRunning();
  return app;
}

hostApplicationC::hostApplicationC(const hostOptionsS& options)
    : hostObjectC(kHostClass_Application, nullptr), m_options(options), m_thread(std::this_thread::get_id()),
      m_log(options.callLogCapacity) {
  if (options.geometry) m_saveHooks.writeGeometry = hostWritePartGeometry;
}

// Defined here, where the included headers complete the types that the unique_ptr members delete.
hostApplicationC::~hostApplicationC() = default;

// User interface and commands.
hostUiStateC& hostApplicationC::ui() {
  if (!m_ui) m_ui = std::make_unique<hostUiStateC>(*this);
  return *m_ui;
}

// The host's windows.
hostWindowsC& hostApplicationC::windows() {
  if (!m_windows) m_windows = std::make_unique<hostWindowsC>();
  return *m_windows;
}

// Keeps the report a single Errors element and adds one Error child per call. Text a<b is stored
// as Message="a&lt;b".
void hostApplicationC::reportError(const std::u16string& text) {
  static const std::u16string kOpen = u"<Errors>", kClose = u"</Errors>";
  // An empty report, or one without its closing tag, starts afresh; the insertion below relies on
  // finding that tag.
  if (m_errorReport.size() < kOpen.size() + kClose.size() || m_errorReport.rfind(kClose) == std::u16string::npos)
    m_errorReport = kOpen + kClose;
  size_t entries = 0;
  // The blank after Error keeps the opening Errors tag out of the count. Messages cannot add to it
  // either, since their < is escaped.
  for (size_t at = m_errorReport.find(u"<Error "); at != std::u16string::npos; at = m_errorReport.find(u"<Error ", at + 1))
    ++entries;
  // A full report keeps its earliest entries and drops the new one.
  if (entries >= static_cast<size_t>(kErrorReportEntries)) return;
  std::u16string escaped;
  for (char16_t c : text) {
    switch (c) {
      case u'&': escaped += u"&amp;"; break;
      case u'<': escaped += u"&lt;"; break;
      case u'>': escaped += u"&gt;"; break;
      case u'"': escaped += u"&quot;"; break;
      default: escaped += c;
    }
  }
  m_errorReport.insert(m_errorReport.rfind(kClose), u"<Error Message=\"" + escaped + u"\"/>");
}

// Failures are not reported. Each success is remembered separately, so shutdown undoes just what
// was registered.
void hostApplicationC::registerRunning() {
  if (SUCCEEDED(korvRegisterProgID(u"Inventor.Application", CLSID_hostApplication))) m_progIdRegistered = true;
  DWORD cookie = 0;
  if (SUCCEEDED(RegisterActiveObject(static_cast<IDispatch*>(this), CLSID_hostApplication, 0, &cookie)))
    m_rotCookie = cookie;
}

void hostApplicationC::shutdown() {
  // Revoking the registration or releasing members may drop the last outside reference; this one
  // keeps the object alive to the end of the function.
  hostRefT<hostApplicationC> keep(this);
  eventState().shutdown();  // nothing fires from here on
  if (m_rotCookie) {
    RevokeActiveObject(m_rotCookie, nullptr);
    m_rotCookie = 0;
  }
  if (m_progIdRegistered) {
    korvUnregisterProgID(u"Inventor.Application");
    m_progIdRegistered = false;
  }
  m_transactions.clear();
  // The loop that follows ends only if close() takes the document off m_documents, so that must
  // stay part of closing.
  m_committed.clear();  // undo
  while (!m_documents.empty()) m_documents.back()->close();
  m_active = nullptr;
  m_addIns.clear();
  m_ui.reset();  // the user interface and commands, with their sinks
  m_windows.reset();  // the host's windows go with its documents
  if (m_events) {
    // Clients may still hold the events object after the Release, so its sinks are disconnected
    // first.
    m_events->points().disconnectAll();
    m_events->Release();
    m_events = nullptr;
  }
}

void hostApplicationC::addDocument(hostDocumentC* doc, bool activate) {
  m_documents.emplace_back(doc);
  // The first document becomes active even when activate is false, so the application is not left
  // without an active one.
  if (activate || !m_active) setActive(doc);
}

void hostApplicationC::removeDocument(hostDocumentC* doc) {
  auto it = std::find_if(m_documents.begin(), m_documents.end(), [&](const auto& d) { return d.get() == doc; });
  // Cleared before the list entry goes, because m_active holds no reference. It also lets the
  // fallback below choose another document.
  if (m_active == doc) m_active = nullptr;
  // Ends the edit session of the leaving document but carries over the two interaction switches,
  // which are not tied to a document.
  if (m_session.editDocument == doc) m_session = {m_session.interactionOff, m_session.userInteractionDisabled};
  // Erasing the entry may drop the last reference, yet doc is still passed to dropDocument below.
  hostRefT<hostDocumentC> keep;
  if (it != m_documents.end()) {
    keep = *it;
    m_documents.erase(it);
  }
  // The last remaining document takes over: with A, B and C open and C active, removing C
  // activates B.
  if (!m_active && !m_documents.empty()) setActive(m_documents.back().get());
  if (m_windows) m_windows->dropDocument(doc);  // the document's view windows
}

void hostApplicationC::addAddIn(hostApplicationAddInC* addIn) { m_addIns.emplace_back(addIn); }

// A pointer that is not in the list, null included, changes nothing.
void hostApplicationC::activate(hostDocumentC* doc) {
  for (const auto& d : m_documents)
    if (d.get() == doc) setActive(doc);
}

// ---- events and selection ----

hostEventStateC& hostApplicationC::eventState() {
  if (!m_eventState) m_eventState = std::make_unique<hostEventStateC>(*this);
  return *m_eventState;
}

void hostApplicationC::setActive(hostDocumentC* doc) {
  if (doc == m_active) return;
  // Decided once, so the before and after events come as a pair even if a handler changes the
  // document's visibility. Clearing the active document or choosing an invisible one fires
  // nothing.
  const bool fires = doc && doc->visible() && !(m_eventState && m_eventState->quiet());
  // A handler of the before event could release the document; this reference keeps it valid until
  // the after event is done.
  hostRefT<hostDocumentC> keep(doc);
  if (fires) hostFireActivateDocument(*this, *doc, kEventBefore);
  m_active = doc;
  if (fires) hostFireActivateDocument(*this, *doc, kEventAfter);
}

hostApplicationEventsC& hostApplicationC::events() {
  // The application keeps the reference that new gives and releases it in shutdown.
  if (!m_events) m_events = new hostApplicationEventsC(*this);
  return *m_events;
}

int hostApplicationC::fireOnReady() {
  auto context = hostRefT<hostNameValueMapC>::adopt(new hostNameValueMapC(*this));
  std::vector<_variant_t> args;
  args.emplace_back(static_cast<LONG>(kEventAfter));
  args.emplace_back(static_cast<IDispatch*>(context.get()));
  args.emplace_back();
  return events().fire(IID_hostApplicationEventsSink, "OnReady", hostid::ApplicationEvents_OnReady, std::move(args), 2);
}

// ---- handlers ----

void hostApplicationC::getActiveDocument(hostCallC& call) {
  // The new objects in the handlers below are passed on with their first reference, so an existing
  // object needs one added for the caller.
  if (m_active) m_active->AddRef();
  call.setResultObject(m_active);
}
void hostApplicationC::getDocuments(hostCallC& call) { call.setResultObject(new hostDocumentsC(*this)); }
void hostApplicationC::getApplicationAddIns(hostCallC& call) { call.setResultObject(new hostApplicationAddInsC(*this)); }
void hostApplicationC::getTransactionManager(hostCallC& call) { call.setResultObject(new hostTransactionManagerC(*this)); }
void hostApplicationC::getSilentOperation(hostCallC& call) { call.setResult(m_silent); }
void hostApplicationC::putSilentOperation(hostCallC& call) { m_silent = call.flag(0); }
// The sketch in edit, else the definition of a component edited in place, else the active document.
void hostApplicationC::getActiveEditObject(hostCallC& call) {
  hostDocumentC* doc = nullptr;
  uint32_t sketch = 0;
  if (hostEditSketch(*this, &doc, &sketch)) {
    call.setResultObject(hostSketchObject(*doc, sketch));
    return;
  }
  // A component edited in place: its definition document.
  if (hostDocumentC* edited = hostInPlaceEditDocument(*this)) {
    edited->AddRef();
    call.setResultObject(edited);
    return;
  }
  getActiveDocument(call);
}
void hostApplicationC::getTransientGeometry(hostCallC& call) { call.setResultObject(new hostTransientGeometryC(*this)); }
void hostApplicationC::getTransientObjects(hostCallC& call) { call.setResultObject(new hostTransientObjectsC(*this)); }
void hostApplicationC::getStatusBarText(hostCallC& call) { call.setResult(m_status); }
void hostApplicationC::putStatusBarText(hostCallC& call) { m_status = call.text(0); }
void hostApplicationC::getReady(hostCallC& call) {
  // Each early poll uses up one false answer: with readyAfter 2, the first two calls return false
  // and the third returns true.
  if (m_readyPolls < m_options.readyAfter) {
    ++m_readyPolls;
    call.setResult(false);
    return;
  }
  call.setResult(true);
}
void hostApplicationC::getErrorManager(hostCallC& call) { call.setResultObject(new hostErrorManagerC(*this)); }
void hostApplicationC::getSoftwareVersion(hostCallC& call) { call.setResultObject(new hostSoftwareVersionC(*this)); }
void hostApplicationC::getApplicationEvents(hostCallC& call) {
  // Callers share one events object, so the sinks they connect are the ones fireOnReady reaches.
  events().AddRef();
  call.setResultObject(&events());
}
void hostApplicationC::getCaption(hostCallC& call) {
  call.setResult(hostUtf16("Host " + std::to_string(m_options.release)));
}

void hostApplicationC::getMeasureTools(hostCallC& call) { call.setResultObject(new hostMeasureToolsC(*this)); }
