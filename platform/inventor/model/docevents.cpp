// Document, assembly and user-input events, the change events' command names, the in-place edit.
#include "platform/inventor/model/docevents.h"

#include <algorithm>
#include <cstring>

#include "inventor/dispids.h"
#include "platform/inventor/model/application.h"
#include "platform/inventor/model/assembly.h"
#include "platform/inventor/model/document.h"
#include "platform/inventor/model/part.h"
#include "platform/inventor/model/selection.h"
#include "platform/inventor/model/session.h"
#include "platform/inventor/model/transient.h"

// Declared extern because a const at namespace scope is otherwise private to its own source file.
// The change table below needs only the addresses of these descriptors.
extern const hostClassS kHostClass_DocumentEvents;
extern const hostClassS kHostClass_AssemblyEvents;
extern const hostClassS kHostClass_UserInputEvents;
extern const hostClassS kHostClass_SketchCircles;
extern const hostClassS kHostClass_SketchLines;
extern const hostClassS kHostClass_SketchArcs;
extern const hostClassS kHostClass_SketchPoints;
extern const hostClassS kHostClass_SketchSplines;
extern const hostClassS kHostClass_SketchEllipses;
extern const hostClassS kHostClass_GeometricConstraints;
extern const hostClassS kHostClass_DimensionConstraints;
extern const hostClassS kHostClass_PlanarSketches;
extern const hostClassS kHostClass_Profiles;
extern const hostClassS kHostClass_Sketch;
extern const hostClassS kHostClass_SketchEntity;
extern const hostClassS kHostClass_Parameter;
extern const hostClassS kHostClass_UserParameters;
extern const hostClassS kHostClass_PartFeature;
extern const hostClassS kHostClass_FeaturePatternElement;
extern const hostClassS kHostClass_ComponentOccurrences;
extern const hostClassS kHostClass_ComponentOccurrence;
extern const hostClassS kHostClass_AssemblyConstraints;
extern const hostClassS kHostClass_AssemblyConstraint;
extern const hostClassS kHostClass_AssemblyConstraintParameter;
extern const hostClassS kHostClass_ConstraintLimits;
extern const hostClassS kHostClass_PropertySets;
extern const hostClassS kHostClass_PropertySet;
extern const hostClassS kHostClass_Property;
extern const hostClassS kHostClass_Document;
extern const hostClassS kHostClass_PartDocument;
extern const hostClassS kHostClass_UnitsOfMeasure;

// ---- sources ----

hostDocumentEventsC::hostDocumentEventsC(hostApplicationC& app)
    : hostEventSourceC(kHostClass_DocumentEvents, app, {IID_hostDocumentEventsSink}) {}
hostAssemblyEventsC::hostAssemblyEventsC(hostApplicationC& app)
    : hostEventSourceC(kHostClass_AssemblyEvents, app, {IID_hostAssemblyEventsSink}) {}
hostUserInputEventsC::hostUserInputEventsC(hostApplicationC& app)
    : hostEventSourceC(kHostClass_UserInputEvents, app, {IID_hostUserInputEventsSink}) {}

// ---- state ----

hostEventStateC::hostEventStateC(hostApplicationC& app) : m_app(app) {}

// Running shutdown a second time does no harm: the source pointers are null by then, and a source
// created again in between is released here.
hostEventStateC::~hostEventStateC() { shutdown(); }

// Created on first use and kept as a raw pointer whose reference belongs to this state until
// shutdown releases it. The returned reference is borrowed, so a caller that hands the source out
// adds its own, as getAssemblyEvents does.
hostAssemblyEventsC& hostEventStateC::assemblyEvents() {
  if (!m_assemblyEvents) m_assemblyEvents = new hostAssemblyEventsC(m_app);
  return *m_assemblyEvents;
}

// Same lazy creation and ownership as assemblyEvents.
hostUserInputEventsC& hostEventStateC::userInputEvents() {
  if (!m_userInputEvents) m_userInputEvents = new hostUserInputEventsC(m_app);
  return *m_userInputEvents;
}


// The top assembly of the running in-place edit, or null. This is more than a getter: an edit
// whose assembly was closed, or whose occurrence can no longer be found, is ended here. Call it
// before editPath(), because ending the edit empties the path.
hostDocumentC* hostEventStateC::editTop() {
  if (!m_editTop) return nullptr;
  // The closed test comes first, so no occurrence is looked up in a closed document.
  if (m_editTop->closed() || !hostFindOccurrence(*m_editTop, m_editPath)) {
    endEdit();
    return nullptr;
  }
  return m_editTop.get();
}

// Replaces whatever edit was set before, without asking; refusing a second edit is the job of
// hostComponentOccurrenceC::Edit. The state holds a reference on the assembly, so the object stays
// valid until endEdit.
void hostEventStateC::beginEdit(hostDocumentC& top, std::vector<uint64_t> path) {
  m_editTop = hostRefT<hostDocumentC>(&top);
  m_editPath = std::move(path);
}

// The assembly and the path are reset together, since the path only has meaning within that
// assembly.
void hostEventStateC::endEdit() {
  m_editTop = {};
  m_editPath.clear();
}

// Holds a reference on the interaction until another one is set or shutdown drops it.
void hostEventStateC::setRunning(hostInteractionEventsC* interaction) {
  m_running = hostRefT<hostInteractionEventsC>(interaction);
}

// Quiet is set before anything is let go, so a change noted while references are being dropped is
// ignored by noteChange.
void hostEventStateC::shutdown() {
  m_quiet = true;
  m_changed.clear();
  endEdit();
  m_running = {};
  // The cast gives both pointers the one type the list needs. Either may be null if its source was
  // never asked for.
  for (hostEventSourceC* s : {static_cast<hostEventSourceC*>(m_assemblyEvents), static_cast<hostEventSourceC*>(m_userInputEvents)})
    if (s) {
      // Sinks are disconnected before the release because a client may still hold the source,
      // which would then live on with its connections.
      s->points().disconnectAll();
      s->Release();
    }
  // Cleared so that neither accessor returns a released object and a second shutdown skips them.
  m_assemblyEvents = nullptr;
  m_userInputEvents = nullptr;
}

// ---- the document's side ----

hostEventSourceC* hostDocumentC::events() {
  // A closed document creates no new source but still answers one it already has. The result can
  // therefore be null, which fireChange and hostFireSave check for.
  if (!m_events && !m_closed) m_events = hostRefT<hostEventSourceC>::adopt(new hostDocumentEventsC(app()));
  return m_events.get();
}

void hostDocumentC::getDocumentEvents(hostCallC& call) {
  hostEventSourceC* e = events();
  e->AddRef();
  call.setResultObject(e);
}

// Only remembers that this document changed; the event goes out later, when hostChangeScopeC::fire
// empties the list. Outside a host call the depth is 0 and nothing is noted, so changes made there
// have to be reported another way, such as hostFireUserChange.
void hostDocumentC::noteChange() noexcept {
  hostEventStateC& state = app().eventState();
  if (state.quiet() || m_closed || state.callDepth() == 0) return;
  auto& changed = state.changed();
  // A document is listed once per call, so a call that notes three changes to it still leads to
  // one OnChange.
  for (const auto& d : changed)
    if (d.get() == this) return;
  changed.emplace_back(this);
}

void hostApplicationC::getAssemblyEvents(hostCallC& call) {
  hostAssemblyEventsC& e = eventState().assemblyEvents();
  // The result takes over one reference, so one is added for it and the state keeps its own.
  e.AddRef();
  call.setResultObject(&e);
}

// ---- the command names ----

namespace {

// The assembly event that follows a call in addition to the document's OnChange.
enum class asmEventE { none, added, deleted, changed };

// One row: the calls of `member` (exact; "Add*": every member starting with "Add"; "*": every one)
// on objects of class `cls` or a class derived from it, or, when `cls` is null, on every class
// whose name ends with `suffix`. The first row that matches names the call.
struct changeRowS {
  // When set, suffix is unused and stays null in the table; when null, suffix must be given.
  const hostClassS* cls;
  const char* suffix;
  const char* member;
  const char* name;  // null: the row's resolver below names it
  const char* list;  // a composite change: the commands inside it
  // Sent to the sinks as the first argument of OnChange.
  int32_t reasons;
  asmEventE assembly;
};

// Name of the rows whose actual command is in `list`: deleting a sketch is reported as
// "CompositeChange" with "Delete Sketch" in the names list.
constexpr const char* kComposite = "CompositeChange";

// Order matters: a specific member must stand above the "*" row of its class. If the SketchLines
// "*" row came first, AddAsTwoPointRectangle would be reported as "SketchLine" instead of
// "SketchRectangle". A row with neither a name nor a class takes its name from the class name, and
// a row with a class but no name is treated as a parameter, both in hostChangeNameOf.
const changeRowS kChangeTable[] = {
    // sketches
    {&kHostClass_SketchCircles, nullptr, "*", "CreateSketchCircleBy3Geoms", nullptr, kChangeShape, asmEventE::none},
    {&kHostClass_SketchLines, nullptr, "AddAsTwoPointRectangle", "SketchRectangle", nullptr, kChangeShape, asmEventE::none},
    {&kHostClass_SketchLines, nullptr, "*", "SketchLine", nullptr, kChangeShape, asmEventE::none},
    {&kHostClass_SketchArcs, nullptr, "*", "SketchArc", nullptr, kChangeShape, asmEventE::none},
    {&kHostClass_SketchPoints, nullptr, "*", "SketchPoint", nullptr, kChangeShape, asmEventE::none},
    {&kHostClass_SketchSplines, nullptr, "*", "SketchSpline", nullptr, kChangeShape, asmEventE::none},
    {&kHostClass_SketchEllipses, nullptr, "*", "SketchEllipse", nullptr, kChangeShape, asmEventE::none},
    {&kHostClass_GeometricConstraints, nullptr, "*", "SketchConstraint", nullptr, kChangeShape, asmEventE::none},
    {&kHostClass_DimensionConstraints, nullptr, "*", "SketchDimension", nullptr, kChangeShape, asmEventE::none},
    {&kHostClass_PlanarSketches, nullptr, "*", "Create Sketch", nullptr, kChangeShape, asmEventE::none},
    {&kHostClass_Profiles, nullptr, "*", "Sketch Profile", nullptr, kChangeDisplay, asmEventE::none},
    {&kHostClass_Sketch, nullptr, "Delete", kComposite, "Delete Sketch", kChangeComposite, asmEventE::none},
    {&kHostClass_Sketch, nullptr, "*", "Sketch Properties", nullptr, kChangeDisplay, asmEventE::none},
    {&kHostClass_SketchEntity, nullptr, "*", "Sketch Properties", nullptr, kChangeDisplay, asmEventE::none},
    // parameters: a sketch dimension's value is "EditDimension", any other "Edit Parameter"
    {&kHostClass_Parameter, nullptr, "*", nullptr, nullptr, kChangeShape, asmEventE::none},
    {&kHostClass_UserParameters, nullptr, "*", "Create Parameter", nullptr, kChangeDisplay, asmEventE::none},
    // features: "Create" and the kind ("CreateExtrude", "CreateHole", ...)
    {&kHostClass_PartFeature, nullptr, "Delete", kComposite, "Delete Feature", kChangeComposite, asmEventE::none},
    {&kHostClass_PartFeature, nullptr, "*", "Edit Feature", nullptr, kChangeShape, asmEventE::none},
    {&kHostClass_FeaturePatternElement, nullptr, "*", "Edit Feature", nullptr, kChangeShape, asmEventE::none},
    {nullptr, "Features", "Add*", nullptr, nullptr, kChangeShape, asmEventE::none},
    // assemblies
    {&kHostClass_ComponentOccurrences, nullptr, "Add", "Place Component", nullptr, kChangeAssembly, asmEventE::added},
    {&kHostClass_ComponentOccurrence, nullptr, "Delete", "Delete Component", nullptr, kChangeAssembly, asmEventE::deleted},
    {&kHostClass_ComponentOccurrence, nullptr, "Edit", kComposite, "AMxBeginEditComponent", kChangeComposite, asmEventE::none},
    {&kHostClass_ComponentOccurrence, nullptr, "ExitEdit", "AMxStopEditComponent", nullptr, kChangeAssembly, asmEventE::none},
    {&kHostClass_ComponentOccurrence, nullptr, "Transformation", "Move Component", nullptr, kChangeAssembly, asmEventE::changed},
    {&kHostClass_ComponentOccurrence, nullptr, "SetTransformation", "Move Component", nullptr, kChangeAssembly, asmEventE::changed},
    {&kHostClass_ComponentOccurrence, nullptr, "Replace", "Replace Component", nullptr, kChangeAssembly, asmEventE::changed},
    {&kHostClass_ComponentOccurrence, nullptr, "*", "Component Properties", nullptr, kChangeDisplay, asmEventE::changed},
    {&kHostClass_AssemblyConstraints, nullptr, "Add*", "Place Constraint", nullptr, kChangeAssembly, asmEventE::none},
    {&kHostClass_AssemblyConstraint, nullptr, "Delete", "Delete Constraint", nullptr, kChangeAssembly, asmEventE::none},
    {&kHostClass_AssemblyConstraint, nullptr, "*", "Edit Constraint", nullptr, kChangeAssembly, asmEventE::none},
    {&kHostClass_AssemblyConstraintParameter, nullptr, "*", "Edit Constraint", nullptr, kChangeAssembly, asmEventE::none},
    {&kHostClass_ConstraintLimits, nullptr, "*", "Edit Constraint", nullptr, kChangeAssembly, asmEventE::none},
    // document properties and settings
    {&kHostClass_PropertySets, nullptr, "*", "Edit Properties", nullptr, kChangeProperties, asmEventE::none},
    {&kHostClass_PropertySet, nullptr, "*", "Edit Properties", nullptr, kChangeProperties, asmEventE::none},
    {&kHostClass_Property, nullptr, "*", "Edit Properties", nullptr, kChangeProperties, asmEventE::none},
    {&kHostClass_PartDocument, nullptr, "Active*", "Edit Appearance", nullptr, kChangeDisplay, asmEventE::none},
    {&kHostClass_Document, nullptr, "*", "Document Settings", nullptr, kChangeProperties, asmEventE::none},
    {&kHostClass_UnitsOfMeasure, nullptr, "*", "Document Settings", nullptr, kChangeProperties, asmEventE::none},
};

// A trailing star compares only the characters before it: "Add*" tests three characters, and "*"
// tests none and so accepts every member. Without a star the whole name must be equal, so the
// "Add" row of ComponentOccurrences does not cover a longer name that starts with Add.
bool memberMatches(const char* pattern, const char* member) {
  const size_t n = std::strlen(pattern);
  // The length test keeps an empty pattern from reading before its first character.
  if (n && pattern[n - 1] == '*') return std::strncmp(pattern, member, n - 1) == 0;
  return std::strcmp(pattern, member) == 0;
}

// The text must be longer than the suffix, so a class named just "Features" does not match and the
// "Create" name always has a kind after it.
bool endsWith(const char* text, const char* suffix) {
  const size_t a = std::strlen(text), b = std::strlen(suffix);
  return a > b && std::strcmp(text + a - b, suffix) == 0;
}

// The result points into the static table and stays valid; null means that no row covers the call.
const changeRowS* rowOf(const hostClassS& cls, const char* member) {
  for (const changeRowS& r : kChangeTable) {
    const bool classMatches = r.cls ? hostIsA(cls, *r.cls) : endsWith(cls.name, r.suffix);
    if (classMatches && memberMatches(r.member, member)) return &r;
  }
  return nullptr;
}

// A parameter made by a sketch dimension.
bool isSketchDimension(hostObjectC& self) {
  // The exact name test is what permits the cast below; any other class answers false.
  if (self.hostClass().name != std::string_view("Parameter")) return false;
  auto& p = static_cast<hostParameterC&>(self);
  // The record may be missing and the owner may be something other than a sketch; both count as an
  // ordinary parameter.
  const hostParameterS* record = p.model().parameter(p.id());
  return record && record->owner && p.model().sketch(record->owner);
}

std::u16string u16(const char* text) { return hostUtf16(text); }

// Packs the texts into a zero-based array of BSTRs. An empty list gives an array with no elements;
// a failed allocation gives an empty variant.
_variant_t textArray(const std::vector<std::u16string>& texts) {
  SAFEARRAY* sa = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(texts.size()));
  if (!sa) return {};
  for (LONG i = 0; i < static_cast<LONG>(texts.size()); ++i) {
    _bstr_t b(texts[static_cast<size_t>(i)].c_str());
    // The array stores its own copy of the string, so the one in `b` is freed at the end of each
    // pass.
    SafeArrayPutElement(sa, &i, static_cast<BSTR>(b));
  }
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_BSTR;
  v.parray = sa;
  _variant_t out;
  // Attach takes over the array without copying it, so the returned variant is the one that frees
  // it.
  out.Attach(v);
  return out;
}

// Fires one assembly event with the assembly, the occurrence and the "after" timing. With no sink
// connected it returns before building any arguments.
void fireAssembly(hostApplicationC& app, const char* member, int32_t id, hostDocumentC& top, hostObjectC* object) {
  hostAssemblyEventsC& source = app.eventState().assemblyEvents();
  if (!source.points().connectionCount(IID_hostAssemblyEventsSink)) return;
  std::vector<_variant_t> args;
  args.emplace_back(static_cast<IDispatch*>(&top));
  args.emplace_back(static_cast<IDispatch*>(object));
  args.emplace_back(static_cast<LONG>(kEventAfter));
  // The last argument is -1 here, where the list has no empty variant; fireChange and hostFireSave
  // pass the zero-based position of theirs.
  source.fire(IID_hostAssemblyEventsSink, member, id, std::move(args), -1);
}

void fireOccurrenceEvent(hostApplicationC& app, asmEventE kind, hostObjectC* occurrence) {
  hostDocumentC* top = nullptr;
  hostOccPathT path;
  // Nothing fires when there is no object, as when an adding call answered none, or when the
  // object cannot be traced to an occurrence. Only the assembly found here is used afterwards, not
  // the path.
  if (!occurrence || !hostOccurrenceOf(occurrence, &top, &path)) return;
  switch (kind) {
    case asmEventE::added:
      fireAssembly(app, "OnNewOccurrence", hostid::AssemblyEvents_OnNewOccurrence, *top, occurrence);
      break;
    case asmEventE::deleted:
      fireAssembly(app, "OnDeleteOccurrence", hostid::AssemblyEvents_OnDeleteOccurrence, *top, occurrence);
      break;
    case asmEventE::changed:
      fireAssembly(app, "OnOccurrenceChange", hostid::AssemblyEvents_OnOccurrenceChange, *top, occurrence);
      break;
    case asmEventE::none: break;
  }
}

// Sends OnChange to the sinks of one document. The name goes into the context map both as a single
// text and as the list of commands.
void fireChange(hostDocumentC& doc, const hostChangeNameS& change) {
  hostEventSourceC* source = doc.events();
  if (!source || !source->points().connectionCount(IID_hostDocumentEventsSink)) return;
  auto context = hostRefT<hostNameValueMapC>::adopt(new hostNameValueMapC(doc.app()));
  context->set(u"InternalName", _variant_t(change.name.c_str()));
  context->set(u"InternalNamesList", textArray(change.list));
  std::vector<_variant_t> args;
  args.emplace_back(static_cast<LONG>(change.reasons));
  args.emplace_back(static_cast<LONG>(kEventAfter));
  args.emplace_back(static_cast<IDispatch*>(context.get()));
  // The empty variant is argument 3 counting from 0, the index passed to fire below.
  args.emplace_back();
  source->fire(IID_hostDocumentEventsSink, "OnChange", hostid::DocumentEvents_OnChange, std::move(args), 3);
}

}  // namespace

// Turns a call into the name, reasons and command list of its change event. It only reads, and it
// must run while `self` is still intact, because a parameter's name depends on its record.
hostChangeNameS hostChangeNameOf(hostObjectC& self, const hostMemberS& member) {
  hostChangeNameS out;
  const hostClassS& cls = self.hostClass();
  const changeRowS* row = rowOf(cls, member.name);
  if (!row) {
    // A call without a row is still reported, as "Class.Member" with the display reason.
    out.name = u16(cls.name) + u"." + u16(member.name);
    out.reasons = kChangeDisplay;
  } else if (row->name) {
    out.name = u16(row->name);
    out.reasons = row->reasons;
  } else if (!row->cls) {
    // "<Kind>Features.Add...": "Create<Kind>"
    const std::string name = cls.name;
    // "ExtrudeFeatures" has 15 characters and "Features" 8, so the first 7 remain and the name
    // becomes "CreateExtrude".
    out.name = u"Create" + u16(name.substr(0, name.size() - std::strlen(row->suffix)).c_str());
    out.reasons = row->reasons;
  } else {
    // In the table only the Parameter row has a class but no name, so `self` is a parameter here.
    out.name = isSketchDimension(self) ? u"EditDimension" : u"Edit Parameter";
    out.reasons = row->reasons;
  }
  // The list always ends up with one entry: the command inside a composite, or else the name
  // itself.
  if (row && row->list)
    out.list.push_back(u16(row->list));
  else
    out.list.push_back(out.name);
  return out;
}

// ---- the change hook ----

hostChangeScopeC::hostChangeScopeC(hostApplicationC& app) : m_app(app) {
  // The pending changes of an enclosing call are set aside, so a call made from within another,
  // for instance by a sink, reports only its own.
  m_outer.swap(app.eventState().changed());
  // A depth above 0 is what lets noteChange record anything.
  ++app.eventState().callDepth();
}

// Puts the enclosing call's list back and drops whatever this scope still holds. If fire was not
// called, the changes noted in this scope therefore produce no event.
hostChangeScopeC::~hostChangeScopeC() {
  hostEventStateC& state = m_app.eventState();
  --state.callDepth();
  state.changed() = std::move(m_outer);
}

void hostChangeScopeC::fire(hostObjectC& self, const hostMemberS& member, bool, const VARIANT& result) {
  hostEventStateC& state = m_app.eventState();
  std::vector<hostRefT<hostDocumentC>> changed;
  // The list is taken out before any sink runs, so documents noted meanwhile cannot disturb the
  // loop below.
  changed.swap(state.changed());
  if (changed.empty() || state.quiet()) return;
  // Worked out before the first sink runs, since a sink may alter or delete the object the name
  // depends on.
  const hostChangeNameS change = hostChangeNameOf(self, member);
  // Hold the object the call answered while sinks run.
  hostRefT<hostObjectC> answered(result.vt == VT_DISPATCH ? hostObjectC::fromUnknown(result.pdispVal) : nullptr);
  for (const auto& doc : changed) {
    // A sink called for an earlier document may have closed this one.
    if (doc->closed()) continue;
    fireChange(*doc, change);
    // A change of the definition edited in place is a change of its occurrence.
    if (hostDocumentC* top = state.editTop()) {
      hostOccurrenceS* edited = hostFindOccurrence(*top, state.editPath());
      // Compares the changed document with the definition being edited; a change to any other
      // document is not reported as a change of the occurrence.
      if (edited && edited->definition.get() == doc.get()) {
        hostRefT<hostObjectC> occ = hostRefT<hostObjectC>::adopt(hostOccurrenceObject(*top, state.editPath()));
        fireAssembly(m_app, "OnOccurrenceChange", hostid::AssemblyEvents_OnOccurrenceChange, *top, occ.get());
      }
    }
  }
  // Runs once per call, after every document's OnChange. An adding call is made on the collection,
  // so the new occurrence is the call's answer; for the other kinds the occurrence is the object
  // the call was made on.
  if (const changeRowS* row = rowOf(self.hostClass(), member.name); row && row->assembly != asmEventE::none)
    fireOccurrenceEvent(m_app, row->assembly, row->assembly == asmEventE::added ? answered.get() : &self);
}

// Reports a change at once, without the pending list or a running host call. The document is
// marked dirty first, so sinks already find it so.
void hostFireUserChange(hostDocumentC& doc, const hostChangeNameS& change) {
  if (doc.app().eventState().quiet() || doc.closed()) return;
  doc.markDirty();
  fireChange(doc, change);
}

// ---- activation and saves ----

void hostFireActivateDocument(hostApplicationC& app, hostDocumentC& doc, int32_t timing) {
  hostEventSourceC& source = app.events();
  if (!source.points().connectionCount(IID_hostApplicationEventsSink)) return;
  auto context = hostRefT<hostNameValueMapC>::adopt(new hostNameValueMapC(app));
  std::vector<_variant_t> args;
  args.emplace_back(static_cast<IDispatch*>(&doc));
  args.emplace_back(static_cast<LONG>(timing));
  // The context map is passed without entries, unlike those of OnChange and OnSave.
  args.emplace_back(static_cast<IDispatch*>(context.get()));
  args.emplace_back();
  source.fire(IID_hostApplicationEventsSink, "OnActivateDocument", hostid::ApplicationEvents_OnActivateDocument,
              std::move(args), 3);
}

// Sends OnSave with the file name in the context map. The timing is passed on as the caller gives
// it.
void hostFireSave(hostDocumentC& doc, int32_t timing, const std::u16string& file) {
  if (doc.app().eventState().quiet()) return;
  hostEventSourceC* source = doc.events();
  if (!source || !source->points().connectionCount(IID_hostDocumentEventsSink)) return;
  auto context = hostRefT<hostNameValueMapC>::adopt(new hostNameValueMapC(doc.app()));
  context->set(u"FileName", _variant_t(file.c_str()));
  std::vector<_variant_t> args;
  args.emplace_back(static_cast<LONG>(timing));
  args.emplace_back(static_cast<IDispatch*>(context.get()));
  args.emplace_back();
  source->fire(IID_hostDocumentEventsSink, "OnSave", hostid::DocumentEvents_OnSave, std::move(args), 2);
}

// ---- the in-place edit ----

hostDocumentC* hostInPlaceEditDocument(hostApplicationC& app) {
  // Answers the document of the edited component, not the assembly the edit was started in; null
  // when no edit is running.
  hostEventStateC& state = app.eventState();
  hostDocumentC* top = state.editTop();
  if (!top) return nullptr;
  hostOccurrenceS* occ = hostFindOccurrence(*top, state.editPath());
  return occ ? occ->definition.get() : nullptr;
}

// Finds an assembly that uses this document. The one through which it is being edited in place is
// preferred; otherwise it is the first open assembly, in the order of the application's documents,
// that contains it directly. The answer is null if there is none.
void hostDocumentC::getReferencingDocument(hostCallC& call) {
  hostDocumentC* holder = nullptr;
  hostEventStateC& state = app().eventState();
  if (hostDocumentC* top = state.editTop(); top && hostInPlaceEditDocument(app()) == this) {
    // Edited in place: the assembly the edited occurrence lies in.
    const hostOccPathT& path = state.editPath();
    // A path of one id lies directly in the top assembly. For a path {4, 7} the parent is the
    // occurrence at {4}, and its definition is the holder.
    if (path.size() == 1) {
      holder = top;
    } else if (hostOccurrenceS* parent = hostFindOccurrence(*top, hostOccPathT(path.begin(), path.end() - 1))) {
      holder = parent->definition.get();
    }
  }
  // Skipped when the edit has already given a holder, and left as soon as one is found; the break
  // below only leaves the inner loop.
  for (size_t i = 0; !holder && i < app().documents().size(); ++i) {
    hostDocumentC* doc = app().documents()[i].get();
    // Documents without an assembly state have no occurrences to search.
    if (doc == this || doc->closed() || !doc->assemblyState()) continue;
    for (const hostOccurrenceS& occ : doc->assemblyState()->occurrences)
      if (occ.definition.get() == this) {
        holder = doc;
        break;
      }
  }
  // The holder is borrowed from the edit or the document list, so the result needs a reference of
  // its own.
  if (holder) holder->AddRef();
  call.setResultObject(holder);
}

// Starts the in-place edit of this occurrence. All checks come before beginEdit, so a refused call
// leaves the state as it was.
void hostComponentOccurrenceC::Edit(hostCallC&) {
  hostEventStateC& state = app().eventState();
  if (app().activeDocument() != &top())
    throw hostErrorC(E_FAIL, "Only a component of the active assembly can be edited in place");
  if (hostDocumentC* editing = state.editTop()) {
    // Repeating the call on the same occurrence succeeds quietly and notes no change, so no second
    // event is sent.
    if (editing == &top() && state.editPath() == path()) return;  // already being edited
    throw hostErrorC(E_FAIL, "Another component is being edited in place; exit that edit first");
  }
  if (occurrence().suppressed) throw hostErrorC(E_FAIL, "A suppressed component cannot be edited");
  state.beginEdit(top(), path());
  // The change is noted on the assembly, not on the edited component; the table reports it as a
  // composite holding "AMxBeginEditComponent".
  top().noteChange();
}

// Only the occurrence being edited can end the edit: both the assembly and the full path must
// match, so another occurrence of the same component is refused.
void hostComponentOccurrenceC::ExitEdit(hostCallC&) {
  hostEventStateC& state = app().eventState();
  if (state.editTop() != &top() || state.editPath() != path())
    throw hostErrorC(E_FAIL, "The component is not being edited in place");
  state.endEdit();
  top().noteChange();
}

// Answers only for the assembly in which the edit was started. A subassembly on the path gets
// null, even though the edited occurrence lies within it.
void hostAssemblyComponentDefinitionC::getActiveOccurrence(hostCallC& call) {
  hostEventStateC& state = app().eventState();
  // hostOccurrenceObject hands over a reference of its own, so none is added here.
  call.setResultObject(state.editTop() == &doc() ? hostOccurrenceObject(doc(), state.editPath()) : nullptr);
}
