// Interactions, select events, select sets, selection priority, the context menu, and the command
// manager's selection and user-input members.
#include "platform/inventor/model/selection.h"

#include <algorithm>

#include "inventor/dispids.h"
#include "platform/inventor/model/application.h"
#include "platform/inventor/model/commands.h"
#include "platform/inventor/model/docevents.h"
#include "platform/inventor/model/document.h"
#include "platform/inventor/model/transient.h"
#include "platform/inventor/model/uistate.h"

extern const hostClassS kHostClass_InteractionEvents;
extern const hostClassS kHostClass_SelectEvents;
extern const hostClassS kHostClass_SelectSet;
extern const hostClassS kHostClass_ObjectCollection;

// ---- select events ----

hostSelectEventsC::hostSelectEventsC(hostApplicationC& app)
    : hostEventSourceC(kHostClass_SelectEvents, app, {IID_hostSelectEventsSink}) {}

void hostSelectEventsC::AddSelectionFilter(hostCallC& call) {
  const int32_t filter = call.i4(0);
  if (filter <= 0) throw hostErrorC(E_INVALIDARG, "Unknown selection filter " + std::to_string(filter));
  if (std::find(m_filters.begin(), m_filters.end(), filter) == m_filters.end()) m_filters.push_back(filter);
}

void hostSelectEventsC::ClearSelectionFilter(hostCallC&) { m_filters.clear(); }

void hostSelectEventsC::ResetSelections(hostCallC&) { m_selected.clear(); }

void hostSelectEventsC::getSelectedEntities(hostCallC& call) {
  auto* c = new hostObjectCollectionC(kHostClass_ObjectCollection, &app());
  call.setResultObject(c);
  for (const auto& o : m_selected) c->append(o.get());
}

int hostSelectEventsC::select(hostObjectC& entity, int32_t device, double x, double y, double z) {
  m_selected.emplace_back(&entity);
  auto just = hostRefT<hostObjectCollectionC>::adopt(new hostObjectCollectionC(kHostClass_ObjectCollection, &app()));
  just->append(&entity);
  auto point = hostRefT<hostPointC>::adopt(new hostPointC(app(), {x, y, z}));
  std::vector<_variant_t> args;
  args.emplace_back(static_cast<IDispatch*>(just.get()));
  args.emplace_back(static_cast<LONG>(device));
  args.emplace_back(static_cast<IDispatch*>(point.get()));
  return fire(IID_hostSelectEventsSink, "OnSelect", hostid::SelectEvents_OnSelect, std::move(args), -1);
}

// ---- interactions ----

hostInteractionEventsC::hostInteractionEventsC(hostApplicationC& app)
    : hostEventSourceC(kHostClass_InteractionEvents, app, {IID_hostInteractionEventsSink}),
      m_select(hostRefT<hostSelectEventsC>::adopt(new hostSelectEventsC(app))) {}

void hostInteractionEventsC::Start(hostCallC&) {
  if (m_running) return;
  hostEventStateC& state = app().eventState();
  hostRefT<hostInteractionEventsC> other(state.running());
  if (other) other->terminate();
  m_running = true;
  state.setRunning(this);
}

void hostInteractionEventsC::stop() {
  m_running = false;
  hostEventStateC& state = app().eventState();
  if (state.running() == this) state.setRunning(nullptr);
}

void hostInteractionEventsC::Stop(hostCallC&) { stop(); }

void hostInteractionEventsC::terminate() {
  hostRefT<hostInteractionEventsC> keep(this);
  fire(IID_hostInteractionEventsSink, "OnTerminate", hostid::InteractionEvents_OnTerminate, {}, -1);
  stop();
}

void hostInteractionEventsC::getSelectionActive(hostCallC& call) { call.setResult(m_selectionActive); }
void hostInteractionEventsC::putSelectionActive(hostCallC& call) { m_selectionActive = call.flag(0); }
void hostInteractionEventsC::getRunning(hostCallC& call) { call.setResult(m_running); }
void hostInteractionEventsC::getSelectEvents(hostCallC& call) {
  m_select->AddRef();
  call.setResultObject(m_select.get());
}

// ---- the command manager's members ----

void hostCommandManagerC::getUserInputEvents(hostCallC& call) {
  hostUserInputEventsC& e = app().eventState().userInputEvents();
  e.AddRef();
  call.setResultObject(&e);
}

void hostCommandManagerC::CreateInteractionEvents(hostCallC& call) {
  call.setResultObject(new hostInteractionEventsC(app()));
}


// ---- select set and selection priority ----

hostSelectSetC::hostSelectSetC(hostDocumentC& doc)
    : hostCollectionC(kHostClass_SelectSet, &doc.app(), &doc), m_doc(&doc) {}

void hostSelectSetC::checkAlive() const {
  if (m_doc->closed()) throw hostErrorC(E_FAIL, kHostDeletedText);
}

int32_t hostSelectSetC::itemCount() const { return static_cast<int32_t>(m_doc->selected().size()); }

hostObjectC* hostSelectSetC::itemAt(int32_t index) {
  hostObjectC* o = m_doc->selected()[static_cast<size_t>(index - 1)].get();
  o->AddRef();
  return o;
}

// Selecting what is selected already keeps its place.
void hostSelectSetC::Select(hostCallC& call) {
  hostObjectC* o = call.object<hostObjectC>(0);
  if (!o) throw hostErrorC(E_INVALIDARG, "An object to select is needed");
  auto& sel = m_doc->selected();
  for (const auto& s : sel)
    if (s.get() == o) return;
  sel.emplace_back(o);
}

void hostSelectSetC::Clear(hostCallC&) { m_doc->selected().clear(); }

void hostSelectSetC::Remove(hostCallC& call) {
  hostObjectC* o = call.object<hostObjectC>(0);
  auto& sel = m_doc->selected();
  auto it = std::find_if(sel.begin(), sel.end(), [&](const auto& s) { return s.get() == o; });
  if (it == sel.end()) throw hostErrorC(E_INVALIDARG, "The object is not selected");
  sel.erase(it);
}

void hostDocumentC::getSelectSet(hostCallC& call) { call.setResultObject(new hostSelectSetC(*this)); }
void hostDocumentC::getSelectionPriority(hostCallC& call) { call.setResult(m_selectionPriority); }
void hostDocumentC::putSelectionPriority(hostCallC& call) {
  const int32_t p = call.i4(0);
  if (p < kSelectionPriorityFirst || p > kSelectionPriorityLast)
    throw hostErrorC(E_INVALIDARG, "Unknown selection priority " + std::to_string(p));
  m_selectionPriority = p;
}

// ---- the context menu ----

hostRefT<hostCommandBarC> hostFireContextMenu(hostApplicationC& app, int32_t device) {
  const hostDocumentC* doc = app.activeDocument();
  const char16_t* name = !doc                                  ? u"ZeroDocContextMenu"
                         : doc->type() == kDocumentTypeAssembly ? u"AssemblyContextMenu"
                         : doc->type() == kDocumentTypeDrawing  ? u"DrawingContextMenu"
                                                                : u"PartContextMenu";
  auto menu = hostRefT<hostCommandBarC>::adopt(hostNewContextMenu(app, name));
  auto info = hostRefT<hostNameValueMapC>::adopt(new hostNameValueMapC(app));
  std::vector<_variant_t> args;
  args.emplace_back(static_cast<LONG>(device));
  args.emplace_back(static_cast<IDispatch*>(info.get()));
  args.emplace_back(static_cast<IDispatch*>(menu.get()));
  app.eventState().userInputEvents().fire(IID_hostUserInputEventsSink, "OnContextMenu",
                                          hostid::UserInputEvents_OnContextMenu, std::move(args), -1);
  return menu;
}
