/*
 * Lets the user place catalogue parts in the running CAD host through a single manager object and
 * a set of placement strategies. The manager holds the host session and the select interaction,
 * and the strategies reach both through Instance(). Around an execution, the strategy base starts
 * the picking, records the occurrences already present in an adjustable assembly, and at the end
 * stops the picking and treats whatever was not recorded as newly placed. Static helpers turn the
 * placement's parameters into a file to insert and into work geometry names, and trace a picked
 * circular edge back to the feature pattern it belongs to. That search runs from edge to face to
 * creating feature, and then to the pattern or its seed edge.
 */
#include "placement/invplacementmanager.h"

#include <map>
#include <tuple>
#include <unordered_set>

#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/korvcadcommui.h"
#include "KorvCadComm/xchgcallbacks.h"
#include "KorvCore/loader/mzlog.h"
#include "KorvCore/loader/mzpath.h"
#include "KorvMetaApi/modelexchange/mcreaopts.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "libs/proxies/invproxies.h"
#include "placement/invstrategies.h"

using namespace inventor;

namespace {

// Null before InitInstance and again after Teardown, so Instance() can return null at either end
// of the add-in's life.
mzComObjPtrT<invPlacementManager> g_manager;

// The type a feature's parent has to report before findPatternOfFeature treats it as a part
// definition and walks its features.
constexpr int32_t kPartDefinitionType = 83886592;

// The "adjustable" creation option of a placed assembly; 0 for a part, or when it is missing.
int32_t adjustableOption(m3dDocumentC& document) {
  if (!document.isValid() || metaObjectC(document.getNode(), 0).getKeyName() != mzComStringC("ASSEMBLY")) return 0;
  const metaTreePtrT options = metaObjectC(document.getNode(), 0).findChild(mDocumentCreationOptionsC::keyName());
  if (!options) return 0;
  mDocumentCreationOptionsC opts(options, 0);
  return opts.getSetting(mzComStringC("adjustable"), false).getValueInt(0);
}

// Appends to out without clearing it, each parent ahead of its children. For A with subs B and C,
// followed by D, the order is A, B, C, D. Host collections count from 1, here and in the loops
// below.
void collectOccurrences(const ComponentOccurrencesPtr& occurrences, std::vector<ComponentOccurrencePtr>& out) {
  const int32_t n = occurrences.Count();
  for (int32_t i = 1; i <= n; ++i) {
    ComponentOccurrencePtr occurrence(occurrences.Item(i));
    out.push_back(occurrence);
    ComponentOccurrencesPtr subs = occurrence.SubOccurrences();
    if (subs && subs.Count() > 0) collectOccurrences(subs, out);
  }
}

// The string value of a placement parameter; false when the placement has no such parameter.
bool parameterText(const KorvCadXchg::cadPlacementC& placement, const char* name, mzComStringC& out) {
  KorvCadXchg::cadPlacementParameterC parameter;
  placement.GetParameter(mzComStringC(name), parameter);
  // A missing parameter shows as an empty handle. out is untouched on this path, so
  // getInsertFileName can ignore the result and still find its string empty.
  if (!parameter.handle()) return false;
  mzComVariantC value;
  parameter.GetValue(value);
  out = mzComStringC();
  value.toString(out);
  return true;
}

bool documentIsOpen(const ApplicationPtr& application, const _bstr_t& fileName) {
  DocumentsPtr documents = application.Documents();
  const int32_t n = documents.Count();
  for (int32_t i = 1; i <= n; ++i)
    if (mzComStringC(DocumentPtr(documents.Item(i)).FullFileName()) == mzComStringC(fileName)) return true;
  return false;
}

// The member file in the factory's cache folder; a cache that is no folder, or a member that was
// not written there, cannot be inserted.
_bstr_t memberFileIn(const _bstr_t& cacheFolder, const mzComStringC& memberFile) {
  const mzComPathC folder{mzComStringC(cacheFolder)};
  // This raises a _com_error, which passes through the catch block of getFamilyMemberFile, so the
  // factory document is still closed when it was opened there.
  if (!folder.isDirectory()) _com_issue_error(E_FAIL);
  const mzComPathC file = folder.join(memberFile);
  if (!file.isFile()) _com_issue_error(E_FAIL);
  return file.toString().toBstr();
}

}  // namespace

// ---- the manager ---------------------------------------------------------------------------------

invPlacementManager::invPlacementManager() {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "invPlacementManager CTOR", mzLOG_TRACE);
}

invPlacementManager::~invPlacementManager() {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "~invPlacementManager", mzLOG_TRACE);
  if (g_manager.get() == this) Teardown();
}

// root counts on the call that creates the manager; a later call returns the existing one and
// ignores its argument.
mzComObjPtrT<invPlacementManager> invPlacementManager::InitInstance(ProxyPtrT<KorvCadProxies::cadScriptingRootC> root) {
  if (!g_manager) {
    mzComObjPtrT<invPlacementManager> made(new invPlacementManager());
    // Published before Initialize runs, so that Instance() already answers for code reached during
    // the initialisation.
    g_manager = made;
    made->Initialize(root);
  }
  return g_manager;
}

mzComObjPtrT<invPlacementManager> invPlacementManager::Instance() { return g_manager; }

void invPlacementManager::Teardown() {
  mzComObjPtrT<invPlacementManager> manager = g_manager;
  if (!manager) return;
  // The global is cleared before the shutdown: Instance() is null while Deinitialize runs, and a
  // nested or repeated Teardown returns at the test above. The local reference keeps the object
  // usable for the call below.
  g_manager = mzComObjPtrT<invPlacementManager>();
  manager->Deinitialize();
}

uint32_t invPlacementManager::Initialize(ProxyPtrT<KorvCadProxies::cadScriptingRootC> root) {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "invPlacementManager::Initialize()", mzLOG_TRACE);
  if (!root) root = ProxyPtrT<KorvCadProxies::cadScriptingRootC>(KorvCadProxies::Inv::invScriptingRootInstance().get());
  InternalInitialize(root, 1, 1);
  using namespace PlacementStrategies;
  mzComObjPtrT<ManualPlaceStrategy> manual(new ManualPlaceStrategy());
  // A plain pointer that keeps nothing alive. The local reference ends with this method, so
  // m_manual is valid just as long as the registration below holds the strategy.
  m_manual = manual.get();
  RegisterStrategy(mzComObjPtrT<KorvCadXchg::cadPlacementStrategyC>(manual.get()));
  RegisterStrategy(mzComObjPtrT<KorvCadXchg::cadPlacementStrategyC>(new ConstrainByCylinderStrategy()));
  RegisterStrategy(mzComObjPtrT<KorvCadXchg::cadPlacementStrategyC>(new PointOnSurfaceStrategy()));
  RegisterStrategy(mzComObjPtrT<KorvCadXchg::cadPlacementStrategyC>(new TouchSurfaceStrategy()));
  RegisterStrategy(mzComObjPtrT<KorvCadXchg::cadPlacementStrategyC>(new NegOnSurfaceStrategy()));
  RegisterStrategy(mzComObjPtrT<KorvCadXchg::cadPlacementStrategyC>(new NegOnEdgeStrategy()));
  m_interaction = std::make_unique<invSelectInteractionS>();
  return 0;
}

uint32_t invPlacementManager::Deinitialize() {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "invPlacementManager::Deinitialize()", mzLOG_TRACE);
  // There is no interaction if Initialize never ran. Picking is stopped before the base shutdown,
  // so no selection is still active when that begins.
  if (m_interaction) m_interaction->stop();
  return InternalDeinitialize();
}

// Attaches on first need. A session that has an application is kept as it is, while an attempt
// that produced none is repeated on the next call.
invCreation3dS invPlacementManager::getHostSession() {
  if (!m_hostSession.application) m_hostSession = invCreation3dS::createForLocal(120);
  return m_hostSession;
}

// Raises a _com_error instead of returning null, so callers use the result without testing it.
ApplicationPtr invPlacementManager::hostApplication() {
  ApplicationPtr application = getHostSession().application;
  if (!application) _com_issue_error(E_POINTER);
  return application;
}

// Without a registered manual strategy this does nothing and returns 0.
uint32_t invPlacementManager::PlaceDocument(const _bstr_t& documentPath) {
  return m_manual ? m_manual->Place(documentPath) : 0;
}

// ---- the strategy base ---------------------------------------------------------------------------

namespace PlacementStrategies {

mzComStringC placementText(const char* key) {
  return KorvCadComm::translateResourceText(mzComStringC(key), KorvCadComm::getContextName());
}

bool isFullCircle(const hostPtrC& edge) {
  int32_t type = queryHostObjectType(edge);
  // The type is tested before the conversion, so CurveType is asked of edges and edge proxies
  // alone; a picked face gets false here.
  if (type != kEdgeType && type != kEdgeProxyType) return false;
  return EdgePtr(edge).CurveType() == kFullCircleCurve;
}

// Converts without testing the type first, unlike isFullCircle, so the caller has to know that it
// holds a face.
int32_t surfaceTypeOf(const hostPtrC& face) { return FacePtr(face).SurfaceType(); }

std::vector<ComponentOccurrencePtr> collectAssemblyOccurrences(const DocumentPtr& document) {
  std::vector<ComponentOccurrencePtr> out;
  // A null document or one that is no assembly gives an empty list, so callers can pass the active
  // document unchecked.
  if (!document || document.DocumentType() != kAssemblyDocumentType) return out;
  collectOccurrences(AssemblyDocumentPtr(document).ComponentDefinition().Occurrences(), out);
  return out;
}

InventorPlacementStrategyBaseC::~InventorPlacementStrategyBaseC() { m_recordedOccurrences.clear(); }

// The answer is 0 in every case; the real work is the side effect of starting the user's picking,
// which EndExecute stops again.
uint32_t InventorPlacementStrategyBaseC::GetDoExecuteImmediate(int& pOutResult) {
  mzComObjPtrT<invPlacementManager> manager = invPlacementManager::Instance();
  if (manager && manager->selectionInteraction()) {
    invSelectInteractionS* interaction = manager->selectionInteraction();
    // The interaction receives its copy of the host session once and reuses it in later
    // executions. It has to be there before start().
    if (!interaction->buildRecord.application) interaction->buildRecord = manager->getHostSession();
    interaction->start();
  }
  pOutResult = 0;
  return 0;
}

uint32_t InventorPlacementStrategyBaseC::PrepareExecute(bool& pOutResult) {
  mzComObjPtrT<invPlacementManager> manager = invPlacementManager::Instance();
  if (manager) {
    m3dDocumentC document = manager->GetM3dDocument();
    // The snapshot is taken before anything is inserted, because MakeOccsAdjustable finds the new
    // occurrences by comparing against it. With the option at 0 that comparison is not made, so
    // the walk through the assembly is saved.
    if (adjustableOption(document) != 0)
      m_recordedOccurrences = collectAssemblyOccurrences(manager->hostApplication().ActiveDocument());
  }
  // Preparation reports success even when there is no manager.
  pOutResult = true;
  return 0;
}

uint32_t InventorPlacementStrategyBaseC::EndExecute() {
  mzComObjPtrT<invPlacementManager> manager = invPlacementManager::Instance();
  if (manager && manager->selectionInteraction()) {
    // The selections are dropped and picking is stopped first, so the finishing work on the
    // occurrences runs with no interaction active.
    manager->selectionInteraction()->resetSelections();
    manager->selectionInteraction()->stop();
  }
  MakeOccsAdjustable();
  return 0;
}

void InventorPlacementStrategyBaseC::MakeOccsAdjustable() {
  mzComObjPtrT<invPlacementManager> manager = invPlacementManager::Instance();
  if (!manager) return;
  m3dDocumentC document = manager->GetM3dDocument();
  if (!document.isValid() || metaObjectC(document.getNode(), 0).getKeyName() != mzComStringC("ASSEMBLY")) return;
  ApplicationPtr application = manager->hostApplication();
  DocumentPtr active = application.ActiveDocument();
  if (adjustableOption(document) != 0) {
    std::unordered_set<IDispatch*> recorded;
    // Identity is the raw interface pointer. m_recordedOccurrences holds references to these
    // objects, so an address in the set cannot pass to a new occurrence in the meantime. With A
    // and B recorded and A, B, C and C1 present now, the loop below changes C and C1.
    for (const ComponentOccurrencePtr& o : m_recordedOccurrences) recorded.insert(o.GetInterfacePtr());
    for (const ComponentOccurrencePtr& occurrence : collectAssemblyOccurrences(active)) {
      if (recorded.count(occurrence.GetInterfacePtr())) continue;
      // The raw_ form returns an HRESULT instead of throwing, so one occurrence that refuses the
      // flag leads to a warning and the rest are still handled.
      if (FAILED(occurrence.raw_putAdjustable(true)))
        KorvCadXchg::displayCreationWarningI(KorvCadXchg::warnMajor, mzComStringC("Placement Error"),
                                             placementText("Konnte das Flexible Flag nicht aktivieren"),
                                             KorvCadComm::getContextName(), __FILE__, __PRETTY_FUNCTION__, __LINE__);
    }
  } else {
    // An assembly without the adjustable option gets its mass properties refreshed through the
    // host's own command, if the host knows it by this name.
    ControlDefinitionPtr update(application.CommandManager().ControlDefinitions().Item(u"AppUpdateMassPropertiesCmd"));
    if (update) update.Execute(true);
  }
  // Reached after either branch, but not after the early returns above, which leave the selection
  // priority as it is.
  if (active) active.putSelectionPriority(kNormalSelectionPriority);
}

_bstr_t InventorPlacementStrategyBaseC::getFamilyMemberFile(const ApplicationPtr& application, const _bstr_t& fileName,
                                                           const mzComStringC& familyInstanceName) {
  // Has to be asked before Open, since afterwards the file is in the document list either way.
  const bool wasOpen = documentIsOpen(application, fileName);
  // Opened without a visible window, as the document is needed for its factory table alone.
  DocumentPtr document = application.Documents().Open(fileName, false);
  // Stays empty when the document has no factory or no row matches; getInsertFileName takes that
  // as the sign to use the placed file itself.
  _bstr_t result(u"");
  try {
    const int32_t type = document.DocumentType();
    if (type == kPartDocumentType || type == kAssemblyDocumentType) {
      iPartFactoryPtr factory;
      if (type == kPartDocumentType) {
        PartComponentDefinitionPtr definition = PartDocumentPtr(document).ComponentDefinition();
        if (definition.IsiPartFactory()) factory = definition.iPartFactory();
      } else {
        AssemblyComponentDefinitionPtr definition = AssemblyDocumentPtr(document).ComponentDefinition();
        if (definition.IsiAssemblyFactory()) factory = definition.iAssemblyFactory();
      }
      if (factory) {
        CollectionPtr rows = factory.TableRows();
        const int32_t n = rows.Count();
        for (int32_t i = 1; i <= n; ++i) {
          iPartTableRowPtr row(rows.Item(i));
          const mzComStringC memberName(row.MemberName());
          // A row matches when its member name contains the requested name, and the first such row
          // in table order wins. A request for "M8" therefore accepts a row named "M8x20" if that
          // comes first.
          if (!memberName.contains(familyInstanceName)) continue;
          // The member has to be generated before its path is looked up, because memberFileIn
          // fails on a file that does not exist yet.
          factory.CreateMember(row);
          const _bstr_t cache = factory.MemberCacheDir();
          // A part row carries its file name. For an assembly the name is built from the member
          // name, so "Frame-01" becomes "Frame-01.iam".
          result = type == kPartDocumentType ? memberFileIn(cache, mzComStringC(row.MemberFileName()))
                                             : memberFileIn(cache, memberName + mzComStringC(".iam"));
          break;
        }
      }
    }
  } catch (...) {
    // Both ways out close the document under the same condition; this one covers errors from the
    // host and from memberFileIn, which then travel on to the caller.
    if (!wasOpen) document.Close(true);
    throw;
  }
  // Only a document opened here is closed: one the user had open keeps its unsaved changes.
  if (!wasOpen) document.Close(true);
  return result;
}

FeatureBasedOccurrencePatternPtr InventorPlacementStrategyBaseC::addFeatureBasedPattern(
    const ComponentOccurrencePtr& edgeOccurrence, const ComponentOccurrencePtr& newOccurrence,
    const PartFeaturePtr& patternFeature, const AssemblyComponentDefinitionPtr& definition) {
  VARIANT made;
  VariantInit(&made);
  // The feature belongs to the part, while the pattern is created in the assembly. The proxy
  // expresses the feature through the occurrence whose edge was picked.
  edgeOccurrence.CreateGeometryProxy(patternFeature, &made);
  // With false the variant is attached rather than copied, so the temporary releases the reference
  // and no VariantClear is needed.
  PartFeaturePtr proxy(_variant_t(made, false));
  ApplicationPtr application = invPlacementManager::Instance()->hostApplication();
  ObjectCollectionPtr parents = application.TransientObjects().CreateObjectCollection();
  parents.Add(newOccurrence);
  return definition.OccurrencePatterns().AddFeatureBasedPattern(parents, proxy);
}

pageMemC<hostPtrC> InventorPlacementStrategyBaseC::getSelectedEntities() {
  mzComObjPtrT<invPlacementManager> manager = invPlacementManager::Instance();
  // No manager, no interaction and no sink all look like an empty selection to the caller.
  if (!manager || !manager->selectionInteraction() || !manager->selectionInteraction()->sink) return {};
  return manager->selectionInteraction()->sink->selectedEntities;
}

pageMemC<hostPtrC> InventorPlacementStrategyBaseC::getSelectedPoints() {
  mzComObjPtrT<invPlacementManager> manager = invPlacementManager::Instance();
  if (!manager || !manager->selectionInteraction() || !manager->selectionInteraction()->sink) return {};
  return manager->selectionInteraction()->sink->pickPoints;
}

// Names are filled in as the reading goes on, so after a return of 1 they may be partly set and
// should not be used.
uint32_t InventorPlacementStrategyBaseC::readConnectionNames(const KorvCadXchg::cadPlacementC& placement,
                                                            connectionNamesS& names) {
  mzComStringC point;
  if (!parameterText(placement, "PointName", point)) return 1;
  const int comma = point.lastIndexOf(mzComStringC(","));
  // Keeps what follows the last comma: "GROUP,P1" gives "P1", and a name without a comma is taken
  // whole.
  if (comma >= 0) point = point.mid(comma + 1);
  names.point = point;
  mzComStringC direction;
  if (!parameterText(placement, "DirectionName", direction)) return 1;
  // The plane is the one normal to the chosen axis. For point P1, X gives P1_X and P1_YZ, Y gives
  // P1_Y and P1_ZX with the alias P1_XZ, and Z gives P1_Z and P1_XY. Other text, a signed
  // direction included, is refused, because the sign comes from its own parameter.
  if (direction == mzComStringC("X")) {
    names.axis = point + mzComStringC("_X");
    names.plane = point + mzComStringC("_YZ");
  } else if (direction == mzComStringC("Y")) {
    names.axis = point + mzComStringC("_Y");
    names.plane = point + mzComStringC("_ZX");
    names.planeAlias = point + mzComStringC("_XZ");
  } else if (direction == mzComStringC("Z")) {
    names.axis = point + mzComStringC("_Z");
    names.plane = point + mzComStringC("_XY");
  } else {
    return 1;
  }
  KorvCadXchg::cadPlacementParameterC negative;
  placement.GetParameter(mzComStringC("DirectionNegative"), negative);
  if (!negative.handle()) return 1;
  mzComVariantC value;
  negative.GetValue(value);
  int flag = 0;
  value.toInt(flag);
  names.negative = flag;
  return 0;
}

WorkPlanePtr InventorPlacementStrategyBaseC::findConnectionPlane(const DocumentPtr& part,
                                                                const connectionNamesS& names) {
  WorkPlanePtr plane = findWorkPlaneByName(part, names.plane);
  // Just the Y direction sets an alias, so for X and Z a failed first lookup is final.
  if (!plane && !names.planeAlias.isEmpty()) plane = findWorkPlaneByName(part, names.planeAlias);
  return plane;
}

_bstr_t InventorPlacementStrategyBaseC::getInsertFileName(const KorvCadXchg::cadPlacementC& placement) {
  mzComObjPtrT<invPlacementManager> manager = invPlacementManager::Instance();
  mzComStringC instance;
  parameterText(placement, "FamilyInstanceName", instance);
  const mzComStringC placed = manager->GetCadPlacedDocumentFileName();
  // A member file is looked for when an instance is named and it differs from the model definition
  // already placed. Otherwise the placed document is itself the right file, and opening the
  // factory is avoided.
  if (!instance.isEmpty() && instance != manager->GetCadPlacedModelDefinitionName()) {
    const _bstr_t member = getFamilyMemberFile(manager->hostApplication(), placed.toBstr(), instance);
    if (member.length() > 0) return member;
  }
  return placed.toBstr();
}

PartFeaturePtr InventorPlacementStrategyBaseC::findPatternOfFeature(const PartFeaturePtr& feature) {
  const mzComStringC name(feature.Name());
  hostPtrC parent(feature.Parent());
  // The conversion to a part definition below depends on this test; a feature owned by anything
  // else counts as having no pattern.
  if (queryHostObjectType(parent) != kPartDefinitionType) return PartFeaturePtr();
  PartFeaturesPtr features = PartComponentDefinitionPtr(parent).Features();
  const int32_t n = features.Count();
  // Returns the first rectangular or circular pattern, in feature order, that lists the given
  // feature among its parents. Features are compared by name, which is enough here because the
  // search stays within one part.
  for (int32_t i = 1; i <= n; ++i) {
    PartFeaturePtr candidate(features.Item(i));
    const int32_t type = queryHostObjectType(candidate);
    ObjectCollectionPtr parents;
    if (type == kRectangularPatternType) parents = RectangularPatternFeaturePtr(candidate).ParentFeatures();
    else if (type == kCircularPatternType) parents = CircularPatternFeaturePtr(candidate).ParentFeatures();
    else continue;
    const int32_t m = parents.Count();
    for (int32_t j = 1; j <= m; ++j)
      if (mzComStringC(PartFeaturePtr(parents.Item(j)).Name()) == name) return candidate;
  }
  return PartFeaturePtr();
}

namespace {

bool isPattern(const hostPtrC& feature) {
  const int32_t type = queryHostObjectType(feature);
  return type == kRectangularPatternType || type == kCircularPatternType;
}

// Anything not rectangular is treated as circular, so the caller must have passed the feature
// through isPattern first.
ObjectCollectionPtr patternParents(const PartFeaturePtr& pattern) {
  return queryHostObjectType(pattern) == kRectangularPatternType ? RectangularPatternFeaturePtr(pattern).ParentFeatures()
                                                                 : CircularPatternFeaturePtr(pattern).ParentFeatures();
}

// The faces that share an edge with a face of the feature and are not the feature's own.
std::vector<FacePtr> borderingFaces(const PartFeaturePtr& feature) {
  std::vector<FacePtr> out;
  std::unordered_set<IDispatch*> own, seen;
  FacesPtr faces = feature.Faces();
  const int32_t n = faces.Count();
  // The feature's own faces are all gathered before the neighbours are examined; otherwise a face
  // later in the list could be mistaken for a neighbour. For a plain through hole the set holds
  // the cylinder, and the result is the two plate faces that its end circles touch.
  for (int32_t i = 1; i <= n; ++i) own.insert(hostPtrC(faces.Item(i)).GetInterfacePtr());
  for (int32_t i = 1; i <= n; ++i) {
    EdgesPtr edges = FacePtr(faces.Item(i)).Edges();
    const int32_t m = edges.Count();
    for (int32_t j = 1; j <= m; ++j) {
      FacesPtr around = EdgePtr(edges.Item(j)).Faces();
      const int32_t k = around.Count();
      for (int32_t l = 1; l <= k; ++l) {
        FacePtr face(around.Item(l));
        IDispatch* key = face.GetInterfacePtr();
        if (own.count(key) || !seen.insert(key).second) continue;
        out.push_back(face);
      }
    }
  }
  return out;
}

// The seed edge of a pattern instance: the circle of the picked radius, on a face coplanar with a
// planar face of the picked edge, nearest the centre of the pattern's parent feature.
EdgePtr searchSeedEdge(const EdgePtr& edge, const PartFeaturePtr& pattern, double radius) {
  EdgePtr seed;
  double seedDistance = 0.0;
  FacesPtr faces = edge.Faces();
  const int32_t n = faces.Count();
  for (int32_t i = 1; i <= n; ++i) {
    FacePtr picked(faces.Item(i));
    if (picked.SurfaceType() != kPlaneSurface) continue;
    PlanePtr pickedPlane(picked.Geometry());
    ObjectCollectionPtr parents = patternParents(pattern);
    const int32_t m = parents.Count();
    for (int32_t j = 1; j <= m; ++j) {
      PartFeaturePtr parent(parents.Item(j));
      // A parent that is itself a pattern is passed over, so the seed is searched around real
      // features and not around another pattern's instances.
      if (isPattern(parent)) continue;
      BoxPtr box = parent.RangeBox();
      PointPtr lo = box.MinPoint(), hi = box.MaxPoint();
      // The middle of the range box stands for the feature's position: corners (0,0,0) and (2,2,4)
      // give (1,1,2).
      const vectorC3d<double> centre(0.5 * (lo.X() + hi.X()), 0.5 * (lo.Y() + hi.Y()), 0.5 * (lo.Z() + hi.Z()));
      for (const FacePtr& face : borderingFaces(parent)) {
        if (face.SurfaceType() != kPlaneSurface) continue;
        if (!pickedPlane.IsCoplanarTo(PlanePtr(face.Geometry()), 0.0001)) continue;
        EdgesPtr edges = face.Edges();
        const int index = findNearestCircularEdge(edges, centre, radius);
        if (index < 0) continue;
        const double distance = std::fabs(pickedPlane.DistanceTo(face.PointOnFace()));
        // The test for an empty seed lets the first candidate in, as no distance is below the
        // initial 0.0. After that a candidate must be strictly closer to the picked plane, so
        // among equals the first one found stays.
        if (!seed || distance < seedDistance) {
          seed = EdgePtr(edges.Item(index));
          seedDistance = distance;
        }
      }
    }
  }
  return seed;
}

// Seed edges already found in one collection, by pattern, planar face and radius: the instances of
// a pattern on one face share their seed, and each search walks every edge of the face.
struct seedKeyS {
  IDispatch* pattern;
  IDispatch* face;
  double radius;
  // The radius is compared exactly. Two radii that differ by rounding get separate entries, which
  // costs a second search but does not change the result.
  bool operator<(const seedKeyS& o) const {
    return std::tie(pattern, face, radius) < std::tie(o.pattern, o.face, o.radius);
  }
};
using seedCacheT = std::map<seedKeyS, EdgePtr>;

EdgePtr findSeedEdge(const EdgePtr& edge, const PartFeaturePtr& pattern, seedCacheT* cache) {
  // Needs a circular edge; findPatternSeedEdgeCached has already turned away other curves.
  const double radius = CirclePtr(edge.Geometry()).Radius();
  IDispatch* planarFace = nullptr;
  if (cache) {
    FacesPtr faces = edge.Faces();
    // Stops at the first planar face. An edge without one is stored under a null face.
    for (int32_t i = 1; i <= faces.Count() && !planarFace; ++i) {
      FacePtr face(faces.Item(i));
      if (face.SurfaceType() == kPlaneSurface) planarFace = face.GetInterfacePtr();
    }
    const auto found = cache->find({pattern.GetInterfacePtr(), planarFace, radius});
    if (found != cache->end()) return found->second;
  }
  EdgePtr seed = searchSeedEdge(edge, pattern, radius);
  // An empty seed is stored as well, so a search that found nothing is not repeated for the next
  // edge with the same key.
  if (cache) (*cache)[{pattern.GetInterfacePtr(), planarFace, radius}] = seed;
  return seed;
}

// Declared ahead because the public findPatternSeedEdge below calls it before its definition.
void findPatternSeedEdgeCached(const EdgePtr& edge, PartFeaturePtr& pattern, EdgePtr& seedEdge, seedCacheT* cache);

}  // namespace

void InventorPlacementStrategyBaseC::findPatternSeedEdge(const EdgePtr& edge, PartFeaturePtr& pattern, EdgePtr& seedEdge) {
  findPatternSeedEdgeCached(edge, pattern, seedEdge, nullptr);
}

namespace {
void findPatternSeedEdgeCached(const EdgePtr& edge, PartFeaturePtr& pattern, EdgePtr& seedEdge, seedCacheT* cache) {
  // Both outputs are cleared first, so a caller that reuses its variables does not see the result
  // of an earlier edge.
  pattern = PartFeaturePtr();
  seedEdge = EdgePtr();
  if (edge.CurveType() != kFullCircleCurve) return;
  FacesPtr faces = edge.Faces();
  const int32_t n = faces.Count();
  for (int32_t i = 1; i <= n; ++i) {
    PartFeaturePtr feature = FacePtr(faces.Item(i)).CreatedByFeature();
    if (!feature) continue;
    // A face created by the pattern lies on a copy, so the matching edge on the original feature
    // has to be found. If there is none, the edge's next face is tried.
    if (isPattern(feature)) {
      EdgePtr seed = findSeedEdge(edge, feature, cache);
      if (seed) {
        pattern = feature;
        seedEdge = seed;
        return;
      }
      continue;
    }
    PartFeaturePtr found = InventorPlacementStrategyBaseC::findPatternOfFeature(feature);
    if (found) {
      // Here the face belongs to the original feature that a pattern repeats. The picked edge
      // already is the seed, which the empty seedEdge tells the caller.
      pattern = found;
      return;
    }
  }
}
}  // namespace

int32_t InventorPlacementStrategyBaseC::collectPatternEdges(const pageMemC<hostPtrC>& edges,
                                                           std::list<patternRecordS>& records) {
  seedCacheT seeds;
  for (int32_t i = 0; i < edges.count(); ++i) {
    // Other picks are skipped but still counted, so edgeIndex refers to the full selection. With a
    // face at 0 and patterned edges at 1 and 2, the records carry 1 and 2.
    if (queryHostObjectType(edges[i]) != kEdgeProxyType) continue;
    PartFeaturePtr pattern;
    EdgePtr seed;
    // The native edge is the one inside the part, where its faces lead to the features and
    // patterns searched here. One cache serves the whole selection.
    findPatternSeedEdgeCached(EdgeProxyPtr(edges[i]).NativeObject(), pattern, seed, &seeds);
    if (pattern) records.push_back({pattern, i, seed});
  }
  // Counts everything in records, including entries the caller had there before, since the list is
  // not cleared.
  return static_cast<int32_t>(records.size());
}

ComponentOccurrencePtr InventorPlacementStrategyBaseC::walkComponentPath(const KorvCadXchg::cadPlacementC& placement,
                                                                        ComponentOccurrencePtr occurrence) {
  int count = 0;
  placement.GetCountComponentPathEntries(count);
  for (int k = 0; k < count && occurrence; ++k) {
    ComponentOccurrencesPtr subs = occurrence.SubOccurrences();
    // An occurrence without children stays the result, and the remaining path entries are passed
    // over.
    if (!subs || subs.Count() == 0) continue;
    int entry = 0;
    placement.GetComponentPathEntry(k, entry);
    // Path entries count from 0 and the host from 1. The path 1, 0 leads to the second child and
    // then to that child's first.
    occurrence = ComponentOccurrencePtr(subs.Item(entry + 1));
  }
  return occurrence;
}

}  // namespace PlacementStrategies
