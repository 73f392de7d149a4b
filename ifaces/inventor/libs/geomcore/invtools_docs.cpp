// Document utilities and small document tools of the host tools (see invtools.h).
#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/korvcadcommui.h"
#include "KorvCore/loader/mzlog.h"
#include "KorvCore/loader/mzpath.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "ifaces/inventor/libs/geomcore/invtools_values.h"

using namespace inventor;
using namespace invtoolsValues;

namespace {

// Serves host documents: silent mode, snapshots of occurrences, opening and viewing, and questions
// about what a part or assembly holds. The type number of a document decides whether it is read as
// a part or as an assembly, and the number is compared before the conversion. A snapshot taken as
// an occurrenceNameMapC can later be handed to newOccurrencesSince, which leaves what was added in
// between. The body count and the body test share one walk over the occurrences and call
// themselves again for each document that the walk reaches.
constexpr int32_t kPartDocument = 12290;
constexpr int32_t kAssemblyDocument = 12291;
constexpr int32_t kPlanarSketchType = 0x05009700;

void showMessage(const char* key) {
  KorvCadComm::showBRXMessageBox(mzComStringC("KORVAsuite"),
                                 KorvCadComm::translateResourceText(mzComStringC(key), KorvCadComm::getContextName()),
                                 mzComStringC("ok"), mzComStringC("critical"), mzComStringC(""), mzComStringC(""));
}

void traceDetail(const char* text) { MZ_LOG(mzComLogLevel, mzLOG_TRACE, text); }

}  // namespace

// ---- document utilities ----

applicationFlagGuardC::applicationFlagGuardC(const ApplicationPtr& app, bool value) : m_app(app) {
  // The old value is read before the new one is written, so nested guards unwind to the state each
  // of them found.
  m_saved = m_app.SilentOperation();
  m_app.putSilentOperation(value);
}

applicationFlagGuardC::~applicationFlagGuardC() {
  m_app.raw_putSilentOperation(m_saved);  // a destructor raises nothing
}

occurrenceNameMapC::occurrenceNameMapC(const DocumentPtr& doc) { collectOccurrencesByName(*this, doc); }

void collectOccurrencesByName(occurrenceNameMapC& map, const DocumentPtr& doc) {
  // Cleared before the document is looked at: when the type is neither part nor assembly, the
  // error is raised with the map already empty.
  map.clear();
  const int32_t type = doc.DocumentType();
  ComponentDefinitionPtr definition;
  if (type == kPartDocument)
    definition = PartDocumentPtr(doc).ComponentDefinition();
  else if (type == kAssemblyDocument)
    definition = AssemblyDocumentPtr(doc).ComponentDefinition();
  else
    _com_issue_error(E_POINTER);
  ComponentOccurrencesPtr occurrences = definition.Occurrences();
  const int32_t n = occurrences.Count();
  // Host collections count from 1, so the loop runs up to and including n.
  for (int32_t i = 1; i <= n; ++i) {
    ComponentOccurrencePtr occurrence(occurrences.Item(i));
    map.emplace(mzComStringC(occurrence.Name()), occurrence);  // equal names keep the collection's order
  }
}

// Compares by name only. An added occurrence that carries a name already present in the earlier
// snapshot is therefore not reported.
occurrenceNameMapC newOccurrencesSince(const occurrenceNameMapC& earlier, const DocumentPtr& doc) {
  occurrenceNameMapC now(doc);
  // One erase by key removes all entries of that name, so upper_bound jumps to the next distinct
  // name. With earlier names A, A, B the loop erases A once and then B.
  for (auto it = earlier.begin(); it != earlier.end(); it = earlier.upper_bound(it->first)) now.erase(it->first);
  return now;
}

void exitSketchEdit(const ApplicationPtr& app) {
  const mzComStringC environment(app.UserInterfaceManager().ActiveEnvironmentName());
  // In another environment nothing is touched, so the call may be made without knowing whether a
  // sketch is open.
  if (environment != mzComStringC("PMxPartSketchEnvironment")) return;
  ObjectPtr edited = app.ActiveEditObject();
  // The type number is compared before the conversion to a planar sketch; an empty edit object or
  // another kind of object is left in its edit.
  if (edited && getHostObjectType(edited) == kPlanarSketchType) PlanarSketchPtr(edited).ExitEdit();
}

// Returns 1 only for a modifiable part with at least one body. Refusals the user can act on show a
// message and return 0, while a document that is not a part raises an error instead.
int checkNegativeTargetDocument(short flag, const DocumentPtr& doc) {
  // Tested ahead of the document, so with this flag the document may be empty.
  if (flag == -1) {
    showMessage("Msg_placement_048");
    return 0;
  }
  if (!doc) {
    showMessage("Msg_3dExport_006");
    return 0;
  }
  if (doc.DocumentType() != kPartDocument) _com_issue_error(E_POINTER);
  PartComponentDefinitionPtr definition = PartDocumentPtr(doc).ComponentDefinition();
  // Having no body and not being modifiable share one message, so the caller cannot tell the two
  // apart.
  if (definition.SurfaceBodies().Count() > 0 && doc.IsModifiable()) return 1;
  showMessage("Msg_placement_027");
  return 0;
}

// Each object is required before the next is asked of it, and the trace line after each check
// shows how far the opening got.
void OpenInvDoc(const DocumentsPtr& documents, const mzComStringC& fileName) {
  requireObject(documents);
  traceDetail("Documents object is valid");
  DocumentPtr doc = documents.Open(fileName.toBstr(), true);
  requireObject(doc);
  traceDetail("Document object is valid");
  ViewsPtr views = doc.Views();
  requireObject(views);
  traceDetail("Views object is valid");
  // A document without a view stays open; only the camera setup is left out.
  if (views.Count() < 1) return;
  ViewPtr view(views.Item(1));
  requireObject(view);
  traceDetail("First view is valid");
  CameraPtr camera = view.Camera();
  requireObject(camera);
  traceDetail("Camera object is valid");
  // The orientation is set on the camera object and reaches the view through Apply, so the order
  // of these calls matters.
  camera.putViewOrientation(kStandardViewOrientation);
  camera.Apply();
  view.Update(true);
}

// ---- small document tools ----

void showFirstView(const ViewsPtr& views, bool flag) {
  // An existing view only has its visibility changed and keeps its zoom. Without a view one is
  // added and fitted, even when the flag is false.
  if (views.Count() > 0) {
    ViewPtr(views.Item(1)).putVisible(flag);
    return;
  }
  ViewPtr view = views.Add();
  view.Fit();
  view.putVisible(flag);
}

void setViewOrientation(const ViewsPtr& views, int32_t orientation) {
  ViewPtr view;
  // Only a view created here is shown and fitted; a view that already exists gets the new
  // orientation but keeps its visibility.
  if (views.Count() > 0) {
    view = ViewPtr(views.Item(1));
  } else {
    view = views.Add();
    view.putVisible(true);
    view.Fit();
  }
  CameraPtr camera = view.Camera();
  camera.putViewOrientation(orientation);
  camera.Apply();
}

void readDefinitionValue(const PartDocumentPtr& partDocument) {
  MassPropertiesPtr mass = partDocument.ComponentDefinition().MassProperties();
  requireObject(mass);
  mass.raw_Mass(nullptr);  // the read warms the host's mass properties; its answer is not needed
}

mzComStringC getIoFilePath() {
  // The order is the preference: the first entry that resolves to an existing directory wins. If
  // the first two resolve to none and $HOME does, the file is placed in the home directory.
  for (const char* folder : {"$TEMP", "$(BRELLIX_USER)", "$HOME", "$TMP"}) {
    const mzComPathC path{mzComStringC(folder)};
    const mzComPathC derived = path.derived();
    if (!derived.isEmpty() && derived.isDirectory()) return derived.join(mzComStringC("brellix.io")).toString();
  }
  // Fixed last resort, returned without a check that the location exists.
  return mzComStringC("c:/brellix.io");
}

// ---- host and list operations ----

namespace {

constexpr int32_t kDocumentObjectType = 0x03000200;
constexpr int32_t kVirtualDefinitionType = 0x06001B00;
constexpr int32_t kWeldsDefinitionType = 0x06002E00;

// `visit(document)` for the document of each occurrence of the assembly whose definition is a real
// component; stops when it returns true.
template <class F>
bool anyOccurrenceDocument(const DocumentPtr& assembly, F&& visit) {
  ComponentOccurrencesPtr occurrences = AssemblyDocumentPtr(assembly).ComponentDefinition().Occurrences();
  const int32_t n = occurrences.Count();
  for (int32_t i = 1; i <= n; ++i) {
    ComponentDefinitionPtr definition = ComponentOccurrencePtr(occurrences.Item(i)).Definition();
    const int type = getHostObjectType(definition);
    // Comes before Document() is asked for, so these two kinds never reach the visitor and do not
    // count in any result built on this walk.
    if (type == kVirtualDefinitionType || type == kWeldsDefinitionType) continue;
    if (visit(definition.Document())) return true;
  }
  return false;
}

}  // namespace

// When this returns false, out keeps its former value.
bool getActiveAssembly(const ApplicationPtr& app, DocumentPtr& out) {
  DocumentPtr doc = app.ActiveDocument();
  if (!doc || doc.DocumentType() != kAssemblyDocument) return false;
  out = doc;
  // An assembly that references the active one takes its place in the result. Only this one step
  // up is made, not a climb to the topmost assembly.
  ObjectPtr referencing = doc.ReferencingDocument();
  if (referencing && getHostObjectType(referencing) == kDocumentObjectType &&
      DocumentPtr(referencing).DocumentType() == kAssemblyDocument)
    out = DocumentPtr(referencing);
  return true;
}

// Counts surface bodies once per occurrence, not once per file: a part with 2 bodies placed 3
// times gives 6. Documents of other types count as 0.
int countFeatures(const DocumentPtr& doc) {
  const int32_t type = doc.DocumentType();
  if (type == kPartDocument) return PartDocumentPtr(doc).ComponentDefinition().SurfaceBodies().Count();
  if (type != kAssemblyDocument) return 0;
  int sum = 0;
  anyOccurrenceDocument(doc, [&](const DocumentPtr& d) {
    sum += countFeatures(d);
    // False keeps the walk going, since the sum needs every occurrence.
    return false;
  });
  return sum;
}

// Same recursion as countFeatures, but the walk ends at the first document with a body.
int hasFeatures(const DocumentPtr& doc) {
  const int32_t type = doc.DocumentType();
  if (type == kPartDocument) return PartDocumentPtr(doc).ComponentDefinition().SurfaceBodies().Count() > 0 ? 1 : 0;
  if (type != kAssemblyDocument) return 0;
  return anyOccurrenceDocument(doc, [](const DocumentPtr& d) { return hasFeatures(d) != 0; }) ? 1 : 0;
}

int containsDocumentOccurrence(const AssemblyDocumentPtr& assembly, const ComponentOccurrencePtr& occurrence) {
  // The document is identified by its full file name, and only direct occurrences are compared;
  // subassemblies are not entered.
  const mzComStringC wanted(occurrence.Definition().Document().FullFileName());
  return anyOccurrenceDocument(assembly,
                               [&](const DocumentPtr& d) { return mzComStringC(d.FullFileName()) == wanted; })
             ? 1
             : 0;
}

// The one name serves twice, as the name of the property set and as the name of the property
// inside it.
mzComStringC getPropertyText(const PropertySetsPtr& propertySets, const mzComStringC& name) {
  const _bstr_t key = name.toBstr();
  // A missing set yields an empty text, which looks the same to the caller as an empty property
  // value.
  if (!propertySets.PropertySetExists(key)) return mzComStringC();
  PropertySetPtr set(propertySets.Item(key));
  _variant_t value = PropertyPtr(set.Item(key)).Value();
  // Numbers and other convertible values become text here; a value with no text form raises.
  value.ChangeType(VT_BSTR);
  return mzComStringC(_bstr_t(value));
}

// Only the list entries are lowered, so the caller must pass text already in lower case.
uint32_t indexOfLowerText(const pageMemC<mzComStringC>& list, const mzComStringC& text) {
  for (int32_t i = 0; i < list.count(); ++i)
    if (list[i].toLower() == text) return static_cast<uint32_t>(i);
  // Cannot collide with a real index, because the list's count is a signed 32-bit number.
  return 0xFFFFFFFFu;
}

// Unlike indexOfLowerText, neither side is lowered before the comparison.
int containsString(const mzComStringC& text, const pageMemC<mzComStringC>& list) {
  for (int32_t i = 0; i < list.count(); ++i)
    if (list[i] == text) return 1;
  return 0;
}
