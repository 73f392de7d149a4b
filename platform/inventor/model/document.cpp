// Documents, the documents collection, units of measure, property sets and properties.
#include "platform/inventor/model/document.h"

#include <algorithm>

#include "platform/inventor/model/application.h"
#include "platform/inventor/model/docevents.h"
#include "platform/inventor/model/drawing.h"
#include "platform/inventor/model/assembly.h"
#include "platform/inventor/model/constraints.h"
#include "platform/inventor/model/imports.h"
#include "platform/inventor/model/occpatterns.h"
#include "platform/inventor/model/part.h"
#include "platform/inventor/model/views.h"
#include "platform/inventor/store/saveform.h"
#include "platform/inventor/store/worksave.h"

// Holds open documents as plain data models and hands out thin objects over them to callers. Add
// and Open build an empty document first, then fill its model with keys drawn from that document,
// and register it with the application as the last step. Property set and property objects store
// keys rather than pointers and look their data up again on each use, so they notice when it is
// gone. The document remembers which of those objects are alive, so that a repeated request gets
// the same one. Edits to the model mark the document changed, and a save that is not a copy clears
// the mark.
extern const hostClassS kHostClass_PartDocument;
extern const hostClassS kHostClass_AssemblyDocument;
extern const hostClassS kHostClass_DrawingDocument;
extern const hostClassS kHostClass_Documents;
extern const hostClassS kHostClass_UnitsOfMeasure;
extern const hostClassS kHostClass_PropertySets;
extern const hostClassS kHostClass_PropertySet;
extern const hostClassS kHostClass_Property;

namespace fs = std::filesystem;

namespace {

// Any value other than assembly or drawing gets the part class, so a caller that takes a type from
// outside has to reject unknown ones first, as Documents.Add does.
const hostClassS& classOfType(int32_t type) {
  switch (type) {
    case kDocumentTypeAssembly: return kHostClass_AssemblyDocument;
    case kDocumentTypeDrawing: return kHostClass_DrawingDocument;
    default: return kHostClass_PartDocument;
  }
}

// Folds only the letters A to Z; other characters must match exactly. That is enough for the GUID
// texts used as internal names, whose hex digits may come in either case.
bool equalNoCase(std::u16string_view a, std::u16string_view b) {
  auto low = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return low(x) == low(y); });
}

// One built-in property set; the pairs hold a property's name and its id.
struct defaultSetS {
  const char16_t* name;
  const char16_t* internalName;
  const char16_t* displayName;
  std::vector<std::pair<const char16_t*, int32_t>> properties;
};

// Ids are unique within a set only: 5 is Keywords in the first set and Part Number in the third.
// The last two sets start without properties.
const defaultSetS kDefaultSets[] = {
    {u"Summary Information", u"{F29F85E0-4FF9-1068-AB91-08002B27B3D9}", u"Summary Information",
     {{u"Title", 2}, {u"Subject", 3}, {u"Author", 4}, {u"Keywords", 5}, {u"Comments", 6}}},
    {u"Document Summary Information", u"{D5CDD502-2E9C-101B-9397-08002B2CF9AE}", u"Document Summary Information",
     {{u"Category", 2}, {u"Manager", 14}, {u"Company", 15}}},
    {u"Design Tracking Properties", u"{32853F0F-3444-11D1-9E93-0060B03C1CA6}", u"Design Tracking Properties",
     {{u"Description", 29}, {u"Part Number", 5}, {u"Stock Number", 55}, {u"Material", 20}}},
    {u"User Defined Properties", u"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}", u"User Defined Properties", {}},
    {u"Catalogue Properties", u"{B9600981-DEE8-4547-8D7C-E525B3A1727A}", u"Catalogue Properties", {}},
};

// Builds the model of a document from what a file held. `keys` must be the document that will own
// the model, because its counter supplies the keys.
hostDocModelS modelFromSaved(const hostSavedDocS& saved, hostDocumentC* keys) {
  hostDocModelS m;
  m.sets = saved.sets;
  m.marker = saved.marker;
  m.modelStateFlags = saved.modelStateFlags;
  m.lengthUnits = saved.lengthUnits;
  m.angleUnits = saved.angleUnits;
  for (hostPropertySetS& s : m.sets) {
    // The key in the saved data is overwritten. Sets and properties draw on one counter because
    // their objects share one lookup by key alone; two equal keys would return the wrong object.
    s.key = keys->newKey();
    for (hostPropertyS& p : s.properties) p.key = keys->newKey();
  }
  // recorded views and settings
  m.views = saved.state.views;
  for (hostViewS& v : m.views) v.key = keys->newKey();
  m.bomStructure = saved.state.bomStructure;
  m.allowSectioning = saved.state.allowSectioning;
  return m;
}

}  // namespace

// Builds the model for a document made without a template. The caller supplies the key source as a
// plain function with a context pointer, so the keys come from the document that will hold the
// model.
hostDocModelS hostDefaultDocModel(uint64_t (*nextKey)(void*), void* context) {
  hostDocModelS m;
  for (const defaultSetS& d : kDefaultSets) {
    hostPropertySetS s;
    s.key = nextKey(context);
    s.name = d.name;
    s.internalName = d.internalName;
    s.displayName = d.displayName;
    for (const auto& [name, id] : d.properties) {
      hostPropertyS p;
      p.key = nextKey(context);
      p.name = name;
      p.id = id;
      p.value = _variant_t(u"");
      s.properties.push_back(std::move(p));
      // Keeps the next free id above the largest one, whatever the order of the list: with 29, 5,
      // 55 and 20 the result is at least 56, and the 20 that comes last does not lower it.
      s.nextId = std::max(s.nextId, id + 1);
    }
    m.sets.push_back(std::move(s));
  }
  return m;
}

// Returns a pointer into the vector, or null when no set has the key. Adding or removing a set can
// invalidate the pointer, so keep the key and not the pointer.
hostPropertySetS* hostDocModelS::findSet(uint64_t key) {
  for (hostPropertySetS& s : sets)
    if (s.key == key) return &s;
  return nullptr;
}

// Null when either the set or the property is gone; the pointer is good only until the set's
// properties or the sets change.
hostPropertyS* hostDocModelS::findProperty(uint64_t setKey, uint64_t key) {
  hostPropertySetS* s = findSet(setKey);
  if (!s) return nullptr;
  for (hostPropertyS& p : s->properties)
    if (p.key == key) return &p;
  return nullptr;
}

// ---- document ----

hostDocumentC::hostDocumentC(hostApplicationC& app, int32_t type, hostDocModelS model)
    : hostObjectC(classOfType(type), &app), m_type(type), m_model(std::move(model)) {
  // Which of the three states exist decides what the document can do; other methods test these
  // pointers instead of the type.
  if (type == kDocumentTypePart) m_part = std::make_unique<hostPartS>(app.options().geometry);
  if (type == kDocumentTypeDrawing) m_drawing = std::make_unique<hostDrawingS>();
  // An assembly: its occurrences, and a part state of its own for its origin and work geometry.
  if (type == kDocumentTypeAssembly) {
    m_part = std::make_unique<hostPartS>(app.options().geometry);
    m_assembly = std::make_unique<hostAssemblyS>();
  }
  // Starts the counter at the highest key in the given model, so newKey cannot repeat one. With an
  // empty model, as Add and Open pass, there is nothing to scan, and the model assigned later
  // takes its keys from newKey.
  for (const hostPropertySetS& s : m_model.sets) {
    m_keys = std::max(m_keys, s.key);
    for (const hostPropertyS& p : s.properties) m_keys = std::max(m_keys, p.key);
  }
}

hostDocumentC::~hostDocumentC() = default;

// A part and an assembly both answer with their part state, a drawing with the sketch state inside
// its drawing state.
hostPartS* hostDocumentC::sketchState() const noexcept {
  if (m_part) return m_part.get();
  return m_drawing ? &m_drawing->sketches : nullptr;
}

void hostDocumentC::getComponentDefinition(hostCallC& call) {
  // The assembly test has to come first: an assembly has a part state as well and would otherwise
  // answer with a part component definition.
  if (m_assembly) {
    call.setResultObject(hostAssemblyDefinitionObject(*this));
    return;
  }
  if (!m_part) throw hostErrorC(E_FAIL, "Only a part document has a part component definition");
  call.setResultObject(hostLiveObject(*m_part, 1, [&] { return new hostPartComponentDefinitionC(*this); }));
}

const char* hostDocumentC::typeName() const noexcept {
  switch (m_type) {
    case kDocumentTypeAssembly: return "assembly";
    case kDocumentTypeDrawing: return "drawing";
    default: return "part";
  }
}

// The counter only goes up, so the key of a deleted property is not given out again and an object
// still holding it cannot end up on a newer property.
uint64_t hostDocumentC::newKey() { return ++m_keys; }

// A name that was set wins, then the file name without its folder, then the type with a fixed 1:
// an unsaved drawing reads "Drawing1".
std::u16string hostDocumentC::displayName() const {
  if (!m_displayName.empty()) return m_displayName;
  if (!m_fullFileName.empty()) return m_fullFileName.filename().u16string();
  return std::u16string(m_type == kDocumentTypeAssembly ? u"Assembly" : m_type == kDocumentTypeDrawing ? u"Drawing" : u"Part") +
         u"1";
}

void hostDocumentC::checkAlive() const {
  if (m_closed) throw hostErrorC(E_FAIL, kHostDeletedText);
}

// Returns the living object for a key with a reference added for the caller, or null when the
// caller has to make one.
hostObjectC* hostDocumentC::liveObject(uint64_t key) const {
  auto it = m_live.find(key);
  if (it == m_live.end()) return nullptr;
  it->second->AddRef();
  return it->second;
}

// Stores the bare pointer without adding a reference, so the map does not keep the object alive.
// The object must take itself out through dropLiveObject when it is destroyed.
void hostDocumentC::setLiveObject(uint64_t key, hostObjectC* object) { m_live[key] = object; }

void hostDocumentC::dropLiveObject(uint64_t key, hostObjectC* object) {
  auto it = m_live.find(key);
  // The pointer is compared as well as the key, so an object that dies late cannot remove a newer
  // one registered under the same key.
  if (it != m_live.end() && it->second == object) m_live.erase(it);
}

void hostDocumentC::getDisplayName(hostCallC& call) { call.setResult(displayName()); }
// The name lies outside the model and setting it does not mark the document changed. An empty text
// brings back the file name or the default name.
void hostDocumentC::putDisplayName(hostCallC& call) { m_displayName = call.text(0); }
void hostDocumentC::getFullFileName(hostCallC& call) { call.setResult(m_fullFileName.u16string()); }
void hostDocumentC::getDocumentType(hostCallC& call) { call.setResult(m_type); }
void hostDocumentC::getMarkerText(hostCallC& call) { call.setResult(m_model.marker); }
void hostDocumentC::putMarkerText(hostCallC& call) {
  m_model.marker = call.text(0);
  markDirty();
}
void hostDocumentC::getRequiresUpdate(hostCallC& call) { call.setResult(m_model.requiresUpdate); }
// Brings the document up to date: a part's features are built (those that cannot be stay in error).
void hostDocumentC::Update(hostCallC&) {
  // An assembly passes here too, since it has a part state for its own origin and work geometry.
  if (m_part) hostCheck(m_part->kernel->evaluate());
  hostUpdateOccurrencePatterns(*this);  // occurrence patterns follow their features
  // Cleared last: an exception from the steps above leaves the document still asking for an
  // update.
  m_model.requiresUpdate = false;
}
void hostDocumentC::getModelStateFlags(hostCallC& call) { call.setResult(m_model.modelStateFlags); }
void hostDocumentC::putModelStateFlags(hostCallC& call) {
  m_model.modelStateFlags = call.i4(0);
  markDirty();
}
void hostDocumentC::getIsModifiable(hostCallC& call) { call.setResult(true); }
void hostDocumentC::getDirty(hostCallC& call) { call.setResult(m_dirty); }
void hostDocumentC::getVisible(hostCallC& call) { call.setResult(m_visible); }
void hostDocumentC::Activate(hostCallC&) { app().activate(this); }

void hostDocumentC::getPropertySets(hostCallC& call) { call.setResultObject(new hostPropertySetsC(*this)); }
void hostDocumentC::getUnitsOfMeasure(hostCallC& call) { call.setResultObject(new hostUnitsOfMeasureC(*this)); }

// Writes first and changes the document's state afterwards, so an exception from the write leaves
// the old file name and the changed mark in place. A copy leaves both alone even when it succeeds.
void hostDocumentC::saveTo(const fs::path& file, bool copy) {
  hostSaveDocument(app(), *this, file);
  if (!copy) {
    m_fullFileName = fs::absolute(file);
    m_dirty = false;
  }
}

void hostDocumentC::Save(hostCallC&) {
  // Tested before any event, so a document without a file fires no OnSave at all.
  if (m_fullFileName.empty()) throw hostErrorC(E_FAIL, "The document has no file name yet: use SaveAs");
  // Save events: OnSave before and, when the save succeeded, after.
  const std::u16string file = m_fullFileName.u16string();
  hostFireSave(*this, kEventBefore, file);
  // An exception here skips the event after the save. Passing the member that saveTo reassigns is
  // fine, because fs::absolute builds a new path before the assignment.
  saveTo(m_fullFileName, false);
  hostFireSave(*this, kEventAfter, file);
}

void hostDocumentC::SaveAs(hostCallC& call) {
  // The events carry this text as the caller gave it, while saveTo stores the absolute path.
  const std::u16string name = call.text(0);
  if (name.empty()) throw hostErrorC(E_INVALIDARG, "A file name is needed");
  // Save events: OnSave before and, when the save succeeded, after.
  hostFireSave(*this, kEventBefore, name);
  // A copy under a ".dwf" name is the DWF form, as the DWF translator writes it.
  if (call.flag(1) && hostIsDwfName(fs::path(name))) {
    // Goes past saveTo, so the document keeps its file name and its changed mark, as with any
    // other copy.
    hostSaveDocument(app(), *this, fs::path(name), "dwf");
  } else {
    // Without the copy flag a ".dwf" name gets no special treatment and becomes the document's own
    // file name.
    saveTo(fs::path(name), call.flag(1));
  }
  hostFireSave(*this, kEventAfter, name);
}

void hostDocumentC::close() {
  if (m_closed) return;
  // Set before anything else, so that a second close reached from the steps below returns at once.
  m_closed = true;
  // The application's list may hold the last reference; this one keeps the document alive until
  // the members below have been cleared.
  hostRefT<hostDocumentC> keep(this);
  app().removeDocument(this);
  // Events and selection refer back to the document: they go with it.
  if (m_events) m_events->points().disconnectAll();
  m_events = {};
  m_selected.clear();
}

// Close(SkipSave): unless skipped, a changed document that has a file is saved to it first (a
// failed save leaves it open); one never saved has nowhere to go and closes as it is.
void hostDocumentC::Close(hostCallC& call) {
  // Calls saveTo directly and not Save, so this method fires no OnSave. An exception from it
  // leaves before close() runs.
  if (!call.flag(0) && m_dirty && !m_fullFileName.empty()) saveTo(m_fullFileName, false);
  close();
}

// ---- documents ----

hostDocumentsC::hostDocumentsC(hostApplicationC& app) : hostCollectionC(kHostClass_Documents, &app) {}

int32_t hostDocumentsC::itemCount() const { return static_cast<int32_t>(app().documents().size()); }

// Positions count from 1, so item 1 is element 0. The index is not tested here and must already
// lie between 1 and itemCount(). The added reference belongs to the caller.
hostObjectC* hostDocumentsC::itemAt(int32_t index) {
  hostDocumentC* d = app().documents()[static_cast<size_t>(index - 1)].get();
  d->AddRef();
  return d;
}

hostObjectC* hostDocumentsC::itemByName(const std::u16string& name) {
  // Compares the full path exactly, including case. Documents without a file are passed over, so
  // an empty name finds nothing.
  for (const auto& d : app().documents())
    if (!d->fullFileName().empty() && d->fullFileName().u16string() == name) {
      d->AddRef();
      return d.get();
    }
  return nullptr;
}

void hostDocumentsC::getItemByName(hostCallC& call) {
  const std::u16string name = call.text(0);
  hostObjectC* d = itemByName(name);
  if (!d) throw hostErrorC(E_INVALIDARG, "No open document is called \"" + hostUtf8(name) + "\"");
  call.setResultObject(d);
}

void hostDocumentsC::Add(hostCallC& call) {
  const int32_t type = call.i4(0);
  // Has to stay ahead of the construction, where an unknown type would quietly become a part.
  if (type != kDocumentTypePart && type != kDocumentTypeAssembly && type != kDocumentTypeDrawing)
    throw hostErrorC(E_INVALIDARG, "Unknown document type " + std::to_string(type));
  const std::u16string templ = call.text(1);
  const bool visible = call.flag(2);
  fs::path file;
  if (!templ.empty()) {
    file = fs::path(templ);
    std::error_code ec;
    // A template the caller names must exist. The error code form reports a path that cannot be
    // examined as "not a file" instead of throwing.
    if (!fs::is_regular_file(file, ec)) throw hostErrorC(E_INVALIDARG, "template not found");
  } else if (!app().options().templatesDir.empty()) {
    const char* name = type == kDocumentTypeAssembly ? "Standard.iam" : type == kDocumentTypeDrawing ? "Standard.idw" : "Standard.ipt";
    std::error_code ec;
    // The standard template is optional: when the folder lacks it, `file` stays empty and the
    // built-in property sets are used.
    if (fs::is_regular_file(app().options().templatesDir / name, ec)) file = app().options().templatesDir / name;
  }
  hostRefT<hostDocumentC> doc;
  if (!file.empty()) {
    std::string error;
    auto saved = hostReadSavedDocument(file, &error);
    if (!saved) throw hostErrorC(E_INVALIDARG, "template not readable: " + error);
    // Made with an empty model because modelFromSaved needs the document's own key counter, which
    // exists only once the document does.
    doc = hostRefT<hostDocumentC>::adopt(new hostDocumentC(app(), type, {}));
    doc->model() = modelFromSaved(*saved, doc.get());
    if (std::string why; !hostApplySavedDrawing(*doc, saved->drawing, &why))
      throw hostErrorC(E_INVALIDARG, "template not readable: " + why);
  } else {
    doc = hostRefT<hostDocumentC>::adopt(new hostDocumentC(app(), type, {}));
    // A lambda that captures nothing can be passed as a plain function pointer; the document
    // reaches it through the context argument.
    doc->model() = hostDefaultDocModel([](void* d) { return static_cast<hostDocumentC*>(d)->newKey(); }, doc.get());
  }
  doc->setVisible(visible);
  // Runs after the model is loaded, so a template that brings its own views does not get an extra
  // one.
  if (visible && doc->model().views.empty()) hostAddView(*doc);  // a shown document has its view
  app().addDocument(doc.get(), visible);
  call.setResultObject(doc.detach());
}

namespace {

// A reopened part's own work geometry (every element but the origin's), fixed where it was saved,
// with its name and visibility: what assembly constraints and later features find by name.
void restoreWorkGeometry(hostPartModelC& model, const std::string& xml) {
  for (const hostSavedWorkS& w : hostParseWorkGeometry(xml)) {
    if (w.definition == "origin") continue;
    hostResultT<hostIdT> made;
    if (w.kind == "plane") made = model.addWorkPlaneFixed(w.origin, w.xAxis, w.yAxis);
    else if (w.kind == "axis") made = model.addWorkAxisFixed(w.origin, w.direction);
    else if (w.kind == "point") made = model.addWorkPointFixed(w.origin);
    else continue;
    // Thrown before Open has registered the document, so one element that cannot be made stops the
    // opening and the partly filled document is released.
    if (!made) throw hostErrorC(E_FAIL, "Cannot open the work geometry " + w.name + ": " + made.message);
    model.setWorkFeatureName(made.value, w.name);
    model.setWorkFeatureVisible(made.value, w.visible);
  }
}

}  // namespace

// Rebuilds in order of dependence: model, drawing, work geometry, occurrences, constraints, then
// occurrence patterns. Moving a step ahead of one it refers to would leave it without its targets.
void hostDocumentsC::Open(hostCallC& call) {
  const fs::path file = fs::path(call.text(0));
  const bool visible = call.flag(1);
  // STEP and IGES files (and the other exchange formats) open as new parts holding their solids.
  if (hostIsExchangeFile(file)) {
    // Returns before the search among the open documents, which applies only to the host's own
    // files.
    call.setResultObject(hostOpenExchangeFile(app(), file, visible));
    return;
  }
  std::error_code ec;
  // Made absolute so that a relative name finds a document already open under its full path. The
  // comparison is on the path's text; links are not resolved.
  const fs::path full = fs::absolute(file, ec);
  for (const auto& d : app().documents())
    if (d->fullFileName() == full) {
      if (visible) app().activate(d.get());
      // The same file gives the document already open, with a reference added for the result, and
      // nothing is read again.
      d->AddRef();
      call.setResultObject(d.get());
      return;
    }
  std::string error;
  auto saved = hostReadSavedDocument(file, &error);
  if (!saved) throw hostErrorC(E_FAIL, "Cannot open " + error);
  // The type comes from the file itself, not from its extension or the caller.
  auto doc = hostRefT<hostDocumentC>::adopt(new hostDocumentC(app(), hostDocumentTypeOf(saved->type), {}));
  doc->model() = modelFromSaved(*saved, doc.get());
  if (std::string why; !hostApplySavedDrawing(*doc, saved->drawing, &why)) throw hostErrorC(E_FAIL, "Cannot open " + why);
  if (hostPartS* part = doc->partState()) restoreWorkGeometry(part->model, saved->workGeometryXml);
  if (doc->assemblyState()) hostRestoreOccurrences(*doc, saved->occurrences);  // reopens their definitions
  // Assembly constraints, rebuilt on the restored occurrences.
  if (doc->assemblyState()) {
    try {
      hostRestoreAssemblyConstraints(*doc, saved->constraints);
    } catch (const hostErrorC& e) {
      // Puts the name of the file being opened in front, since the inner message speaks only of
      // the constraint step.
      throw hostErrorC(E_FAIL, "Cannot open " + full.string() + ": " + e.what());
    }
  }
  if (doc->assemblyState()) hostRestoreOccurrencePatterns(*doc, saved->occurrencePatternsXml);  // occurrence patterns
  doc->setOpened(full);
  doc->setVisible(visible);
  if (visible && doc->model().views.empty()) hostAddView(*doc);  // a shown document has its view
  // Registered only once everything is rebuilt: an error in any step above leaves the
  // application's list without this document, and the local reference frees it.
  app().addDocument(doc.get(), visible);
  call.setResultObject(doc.detach());
}

// ---- units ----

hostUnitsOfMeasureC::hostUnitsOfMeasureC(hostDocumentC& doc)
    : hostObjectC(kHostClass_UnitsOfMeasure, &doc.app(), &doc), m_doc(doc) {}
void hostUnitsOfMeasureC::checkAlive() const {
  if (m_doc.closed()) throw hostErrorC(E_FAIL, kHostDeletedText);
}
void hostUnitsOfMeasureC::getLengthUnits(hostCallC& call) { call.setResult(m_doc.model().lengthUnits); }
void hostUnitsOfMeasureC::putLengthUnits(hostCallC& call) {
  const int32_t u = call.i4(0);
  // Both ends are allowed, so 11266 and 11279 pass while 11265 and 11280 fail. The test precedes
  // the assignment, so a refused value leaves the old unit and the changed mark alone.
  if (u < 11266 || u > 11279) throw hostErrorC(E_INVALIDARG, "Unknown length unit " + std::to_string(u));
  m_doc.model().lengthUnits = u;
  m_doc.markDirty();
}
void hostUnitsOfMeasureC::getAngleUnits(hostCallC& call) { call.setResult(m_doc.model().angleUnits); }
void hostUnitsOfMeasureC::putAngleUnits(hostCallC& call) {
  m_doc.model().angleUnits = call.i4(0);
  m_doc.markDirty();
}

// ---- property sets ----

hostObjectC* hostPropertySetObject(hostDocumentC& doc, uint64_t setKey) {
  // While an object for the set lives, callers share it. Otherwise a new one is registered, and
  // its first reference goes to the caller, not to the map.
  if (hostObjectC* live = doc.liveObject(setKey)) return live;
  auto* o = new hostPropertySetC(doc, setKey);
  doc.setLiveObject(setKey, o);
  return o;
}

hostObjectC* hostPropertyObject(hostDocumentC& doc, uint64_t setKey, uint64_t key) {
  if (hostObjectC* live = doc.liveObject(key)) return live;
  // A property's parent is its set's object, which is found or made first. The local reference
  // holds it while the property object is being built and is released on return.
  hostRefT<hostObjectC> set = hostRefT<hostObjectC>::adopt(hostPropertySetObject(doc, setKey));
  auto* o = new hostPropertyC(doc, static_cast<hostPropertySetC&>(*set.get()), setKey, key);
  doc.setLiveObject(key, o);
  return o;
}

hostPropertySetsC::hostPropertySetsC(hostDocumentC& doc)
    : hostCollectionC(kHostClass_PropertySets, &doc.app(), &doc), m_doc(doc) {}

void hostPropertySetsC::checkAlive() const {
  if (m_doc.closed()) throw hostErrorC(E_FAIL, kHostDeletedText);
}

int32_t hostPropertySetsC::itemCount() const { return static_cast<int32_t>(m_doc.model().sets.size()); }

hostObjectC* hostPropertySetsC::itemAt(int32_t index) {
  return hostPropertySetObject(m_doc, m_doc.model().sets[static_cast<size_t>(index - 1)].key);
}

hostObjectC* hostPropertySetsC::itemByName(const std::u16string& name) {
  // The name must match exactly, the internal name in any case:
  // "{d5cdd505-2e9c-101b-9397-08002b2cf9ae}" finds "User Defined Properties".
  for (const hostPropertySetS& s : m_doc.model().sets)
    if (s.name == name || equalNoCase(s.internalName, name)) return hostPropertySetObject(m_doc, s.key);
  return nullptr;
}

void hostPropertySetsC::Add(hostCallC& call) {
  const std::u16string name = call.text(0);
  std::u16string internal = call.text(1);
  if (name.empty()) throw hostErrorC(E_INVALIDARG, "A property set needs a name");
  // An empty internal name is not compared, since it means that one is to be generated below.
  for (const hostPropertySetS& s : m_doc.model().sets)
    if (s.name == name || (!internal.empty() && equalNoCase(s.internalName, internal)))
      throw hostErrorC(E_INVALIDARG, "The property set \"" + hostUtf8(name) + "\" exists already");
  if (internal.empty()) {
    // A GUID in braces takes 38 characters and the closing zero, 39 in all, so 40 is enough.
    OLECHAR buf[40];
    GUID g = hostOurIid(static_cast<int32_t>(m_doc.app().nextSerial()), hostUtf8(name).c_str());
    StringFromGUID2(g, buf, 40);
    internal = buf;
  }
  hostPropertySetS s;
  s.key = m_doc.newKey();
  s.name = name;
  s.internalName = internal;
  s.displayName = name;
  m_doc.model().sets.push_back(std::move(s));
  m_doc.markDirty();
  // Read back from the vector because `s` was moved into it and no longer holds reliable contents.
  call.setResultObject(hostPropertySetObject(m_doc, m_doc.model().sets.back().key));
}

void hostPropertySetsC::FlushToFile(hostCallC&) {}

void hostPropertySetsC::PropertySetExists(hostCallC& call) {
  const std::u16string name = call.text(0);
  bool found = false;
  for (const hostPropertySetS& s : m_doc.model().sets)
    if (s.name == name || equalNoCase(s.internalName, name)) found = true;
  call.setResult(found);
}

hostPropertySetC::hostPropertySetC(hostDocumentC& doc, uint64_t key)
    : hostCollectionC(kHostClass_PropertySet, &doc.app(), &doc), m_doc(doc), m_key(key) {}

// Takes the object out of the document's map, which would otherwise keep a dangling pointer. It
// reaches into the document, so the document must still exist at this point.
hostPropertySetC::~hostPropertySetC() { m_doc.dropLiveObject(m_key, this); }

void hostPropertySetC::checkAlive() const {
  // The object can outlive its data: it counts as deleted once the document is closed or the set
  // is no longer in the model.
  if (m_doc.closed() || !m_doc.model().findSet(m_key)) throw hostErrorC(E_FAIL, kHostDeletedText);
}

// Looks the set up on each call, because adding a set can move the vector's elements. Use the
// returned reference at once and do not store it.
hostPropertySetS& hostPropertySetC::set() const {
  hostPropertySetS* s = m_doc.model().findSet(m_key);
  if (!s) throw hostErrorC(E_FAIL, kHostDeletedText);
  return *s;
}

int32_t hostPropertySetC::itemCount() const { return static_cast<int32_t>(set().properties.size()); }

hostObjectC* hostPropertySetC::itemAt(int32_t index) {
  return hostPropertyObject(m_doc, m_key, set().properties[static_cast<size_t>(index - 1)].key);
}

hostObjectC* hostPropertySetC::itemByName(const std::u16string& name) {
  for (const hostPropertyS& p : set().properties)
    if (p.name == name) return hostPropertyObject(m_doc, m_key, p.key);
  return nullptr;
}

void hostPropertySetC::getInternalName(hostCallC& call) { call.setResult(set().internalName); }
void hostPropertySetC::getName(hostCallC& call) { call.setResult(set().name); }
void hostPropertySetC::getDisplayName(hostCallC& call) { call.setResult(set().displayName); }

// Searches by the property's id, which is not its position: in "Design Tracking Properties" the id
// 5 is Part Number, the second item.
void hostPropertySetC::getItemByPropId(hostCallC& call) {
  const int32_t id = call.i4(0);
  for (const hostPropertyS& p : set().properties)
    if (p.id == id) {
      call.setResultObject(hostPropertyObject(m_doc, m_key, p.key));
      return;
    }
  throw hostErrorC(E_INVALIDARG, "No property with the id " + std::to_string(id));
}

// Arguments are the value, the name and an optional id. Both duplicate tests finish before
// anything is changed, so a refused call leaves the set as it was.
void hostPropertySetC::Add(hostCallC& call) {
  hostPropertySetS& s = set();
  const std::u16string name = call.text(1);
  int32_t id = 0;
  if (!call.isMissing(2)) {
    id = call.i4(2);
  } else {
    id = s.nextId;
  }
  for (const hostPropertyS& p : s.properties) {
    if (!name.empty() && p.name == name)
      throw hostErrorC(E_INVALIDARG, "The property \"" + hostUtf8(name) + "\" exists already");
    if (p.id == id) throw hostErrorC(E_INVALIDARG, "A property with the id " + std::to_string(id) + " exists already");
  }
  hostPropertyS p;
  p.key = m_doc.newKey();
  // A property without a name is called after its id: id 56 gives "Property56".
  p.name = name.empty() ? u"Property" + hostUtf16(std::to_string(id)) : name;
  p.id = id;
  p.value = _variant_t(call.arg(0));
  // A given id above the counter moves it on, a lower one does not: with the counter at 16, id 20
  // makes it 21 and id 3 leaves it at 16.
  s.nextId = std::max(s.nextId, id + 1);
  s.properties.push_back(std::move(p));
  m_doc.markDirty();
  call.setResultObject(hostPropertyObject(m_doc, m_key, s.properties.back().key));
}

hostPropertyC::hostPropertyC(hostDocumentC& doc, hostPropertySetC& parent, uint64_t setKey, uint64_t key)
    : hostObjectC(kHostClass_Property, &doc.app(), &parent), m_doc(doc), m_setKey(setKey), m_key(key) {}

// Only the object goes; the property itself stays in the model, and a later request makes a new
// object for it.
hostPropertyC::~hostPropertyC() { m_doc.dropLiveObject(m_key, this); }

void hostPropertyC::checkAlive() const {
  // Fails after Delete as well, because the key is then no longer found in the set.
  if (m_doc.closed() || !m_doc.model().findProperty(m_setKey, m_key)) throw hostErrorC(E_FAIL, kHostDeletedText);
}

hostPropertyS& hostPropertyC::property() const {
  hostPropertyS* p = m_doc.model().findProperty(m_setKey, m_key);
  if (!p) throw hostErrorC(E_FAIL, kHostDeletedText);
  return *p;
}

void hostPropertyC::getValue(hostCallC& call) { call.setResult(property().value); }
void hostPropertyC::putValue(hostCallC& call) {
  property().value = _variant_t(call.arg(0));
  m_doc.markDirty();
}
void hostPropertyC::getName(hostCallC& call) { call.setResult(property().name); }
void hostPropertyC::getPropId(hostCallC& call) { call.setResult(property().id); }

void hostPropertyC::Delete(hostCallC&) {
  hostPropertySetS* s = m_doc.model().findSet(m_setKey);
  auto& props = s->properties;
  // Later properties move up one position but keep their keys, so objects held for them still find
  // their data. The set's next id is not lowered, so default ids continue from where they were.
  props.erase(std::remove_if(props.begin(), props.end(), [&](const hostPropertyS& p) { return p.key == m_key; }), props.end());
  m_doc.markDirty();
}
