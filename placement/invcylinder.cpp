// Constrain by cylinder: the part goes into picked holes, its connection axis on the hole's axis and
// its connection plane on the face around the hole; a hole pattern can be filled by a feature-based
// component pattern from the pattern's seed hole.
#include <set>

#include "KorvCadComm/invokehelpers.h"
#include "KorvCadWin/scriptingproxy.h"
#include "KorvCore/loader/mzlog.h"
#include "KorvMetaApi/model3d/m3dasm.h"
#include "ifaces/inventor/libs/geomcore/builderror.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "placement/invstrategies.h"

using namespace inventor;
using KorvCadXchg::cadPlacementC;

namespace PlacementStrategies {

namespace {

// The placement stops: the dialog is unlocked and told that it failed.
uint32_t stopped(invPlacementManager& manager) {
  // Returns 1 so that callers can end with "return stopped(...)". The 0 passed on marks failure;
  // the successful and the cancelled ending in executeSteps pass 1.
  manager.UnlockUI();
  manager.NotifyPlacementFinished(0);
  return 1;
}

// The host edges of the dialog's preselections ("GetInvEdge" of each selected object).
void preselectedEdges(KorvCadXchg::cadPlacementStrategyC& strategy, pageMemC<hostPtrC>& edges) {
  // Selections that yield no host edge are skipped silently. If none yields one, the list stays
  // empty and executeSteps reports that.
  pageMemC<ProxyPtrT<KorvCadProxies::cadSelectionC>> selections = strategy.getPreselectionObjects();
  for (int32_t i = 0; i < selections.count(); ++i) {
    if (!selections[i]) continue;
    ProxyPtrT<KorvCadProxies::cadObjectC> object = selections[i]->GetObject();
    if (!object) continue;
    mzComPtrT<mzIDispatch> edgeObject;
    if (proxyInvoke0ForDispatch(mzComPtrT<mzIDispatch>(object->getDispatch().get()),
                                             mzComStringC("GetInvEdge"), proxyKindCall, edgeObject) != 0)
      continue;
    IDispatch* edge = nullptr;
    if (KorvCadWin::resolveScriptingProxy(mzIDispatchC(edgeObject.get()), edge) && edge) edges.add(hostPtrC(edge, false));
  }
}

}  // namespace

uint32_t ConstrainByCylinderStrategy::Execute(cadPlacementC placement, mzComStringC& pOutPlaceErrors) {
  return tracedExecute(pOutPlaceErrors, __FILE__, __PRETTY_FUNCTION__, __LINE__, [&] {
    // The work runs inside tracedExecute with the arguments captured by reference; the by-value
    // placement lives until that call returns.
    MZ_LOG(mzComLogLevel, mzLOG_TRACE, "Enter PlaceComponent");
    return executeSteps(placement, pOutPlaceErrors);
  });
}

uint32_t ConstrainByCylinderStrategy::executeSteps(cadPlacementC& placement, mzComStringC& pOutPlaceErrors) {
  mzComObjPtrT<invPlacementManager> manager = invPlacementManager::Instance();
  DocumentPtr document = placementTarget(*manager, kAssemblyDocumentType, "Msg_placement_004", pOutPlaceErrors);
  if (!document) return 1;
  pageMemC<hostPtrC> edges;
  // Preselected objects take the place of picking, so the selection interaction is read and
  // stopped just in the other branch.
  if (HasPreselections()) {
    preselectedEdges(*this, edges);
  } else {
    edges = getSelectedEntities();
    if (manager->selectionInteraction()) manager->selectionInteraction()->stop();
  }
  if (edges.isEmpty()) {
    pOutPlaceErrors = placementText("Msg_placement_010");
    return stopped(*manager);
  }
  // All edges are checked before the first placement, so a wrong pick among them stops the run
  // with the assembly still unchanged.
  for (int32_t i = 0; i < edges.count(); ++i) {
    if (queryHostObjectType(edges[i]) != kEdgeProxyType) {
      MZ_LOG(mzComLogLevel, mzLOG_TRACE, "placeComponent Execption");
      pOutPlaceErrors = placementText("Msg_placement_010");
      return stopped(*manager);
    }
  }
  std::list<patternRecordS> records;
  collectPatternEdges(edges, records);
  if (!records.empty()) {
    int answer = -1;
    // A failed dialog or a negative answer counts as cancelling: nothing is placed, yet the run
    // ends as finished without error.
    if (manager->DisplayFillPatternChoiceDialog(answer) != 0 || answer < 0) {
      manager->UnlockUI();
      manager->NotifyPlacementFinished(1);
      return 0;
    }
    // With any other non-negative answer the records are ignored, and the last loop places a part
    // at each picked edge.
    if (answer == 1) {
      // One placement per pattern: later records of a pattern already kept are dropped, and so
      // are their picked edges, which the pattern fills.
      std::set<mzComStringC> kept;
      for (auto it = records.begin(); it != records.end();) {
        // The insertion fails for a name already kept. With edges 0 and 1 in pattern P and edge 2
        // in Q, edge 1 is emptied and its record erased, leaving records for edges 0 and 2.
        if (!kept.insert(mzComStringC(it->pattern.Name())).second) {
          edges[it->edgeIndex] = hostPtrC();
          it = records.erase(it);
        } else {
          ++it;
        }
      }
      for (const patternRecordS& record : records) {
        const uint32_t status = PlaceAtCylinder(placement, EdgeProxyPtr(edges[record.edgeIndex]), document,
                                                pOutPlaceErrors, record.pattern, record.seedEdge);
        if (status != 0) return stopped(*manager);
        // Emptied so that the loop below does not place a second part there.
        edges[record.edgeIndex] = hostPtrC();
      }
    }
  }
  for (int32_t i = 0; i < edges.count(); ++i) {
    if (!edges[i] || queryHostObjectType(edges[i]) != kEdgeProxyType) continue;
    const uint32_t status =
        PlaceAtCylinder(placement, EdgeProxyPtr(edges[i]), document, pOutPlaceErrors, PartFeaturePtr(), EdgePtr());
    if (status != 0) return stopped(*manager);
  }
  manager->UnlockUI();
  manager->NotifyPlacementFinished(1);
  return 0;
}

uint32_t ConstrainByCylinderStrategy::PlaceAtCylinder(const cadPlacementC& placement, EdgeProxyPtr edge,
                                                      const DocumentPtr& target, mzComStringC& pOutPlaceErrors,
                                                      const PartFeaturePtr& patternFeature, const EdgePtr& seedEdge) {
  mzComObjPtrT<invPlacementManager> manager = invPlacementManager::Instance();
  ComponentOccurrencePtr holder = edge.ContainingOccurrence();
  if (patternFeature) {
    // The part goes to the pattern's seed hole, from where the component pattern repeats it.
    VARIANT made;
    VariantInit(&made);
    // The seed edge, or the picked edge's native object when there is none, belongs to the part;
    // the proxy expresses it in the assembly through the holding occurrence.
    holder.CreateGeometryProxy(seedEdge ? hostPtrC(seedEdge) : hostPtrC(edge.NativeObject()), &made);
    // The false makes _variant_t take over the contents of made without a copy, so made itself
    // must not be cleared afterwards.
    edge = EdgeProxyPtr(hostPtrC(_variant_t(made, false)));
  }
  if (!target) _com_issue_error(E_POINTER);
  AssemblyComponentDefinitionPtr definition = AssemblyDocumentPtr(target).ComponentDefinition();
  ComponentOccurrencesPtr occurrences = definition.Occurrences();
  ApplicationPtr application = manager->hostApplication();
  // Parts are inserted at the assembly's origin without rotation; the constraints then bring them
  // into position.
  MatrixPtr identity = application.TransientGeometry().CreateMatrix();

  std::vector<FacePtr> faces;
  if (edge.CurveType() == kFullCircleCurve) {
    // Taken from the native edge, so these faces belong to the part and need a proxy of their own
    // before they can be constrained.
    FacesPtr around = EdgePtr(edge.NativeObject()).Faces();
    // Host collections count from 1.
    const int32_t n = around.Count();
    for (int32_t i = 1; i <= n; ++i) {
      FacePtr face(around.Item(i));
      if (face.SurfaceType() == kPlaneSurface) faces.push_back(face);
    }
  }
  // Also reached when the edge is no full circle, as faces are gathered for that curve type alone.
  if (faces.empty()) {
    pOutPlaceErrors = placementText("Msg_placement_011");
    if (manager->selectionInteraction()) manager->selectionInteraction()->stop();
    return 1;
  }
  connectionNamesS names;
  if (readConnectionNames(placement, names) != 0) return 1;

  manager->LockUI();
  pageMemC<negMemberS> negatives;
  int pathEntries = 0;
  placement.GetCountComponentPathEntries(pathEntries);
  if (pathEntries > 0) getNegativeMembers(m3dAsmC(manager->GetM3dDocument().getNode(), 0), negatives);

  const _bstr_t file = getInsertFileName(placement);
  AssemblyConstraintsPtr constraints = definition.Constraints();
  ComponentOccurrencePtr placed;
  // Each planar face gets its own occurrence, so an edge between two planar faces receives two
  // parts.
  for (const FacePtr& face : faces) {
    double offset = 0.0;
    manager->CalculatePartConnectionPlacementOffset(placement, 10.0, offset);
    placed = occurrences.Add(file, identity);
    ComponentOccurrencePtr reached = walkComponentPath(placement, placed);
    if (!reached) break;
    DocumentPtr reachedDocument = reached.Definition().Document();
    WorkPlanePtr plane = findConnectionPlane(reachedDocument, names);
    WorkAxisPtr axis = findWorkAxisByName(reachedDocument, names.axis);
    VARIANT made;
    VariantInit(&made);
    reached.CreateGeometryProxy(plane, &made);
    const hostPtrC planeProxy(_variant_t(made, false));
    // The previous contents now belong to planeProxy; resetting made keeps the next call from
    // meeting a pointer it no longer owns.
    VariantInit(&made);
    holder.CreateGeometryProxy(face, &made);
    const hostPtrC faceProxy(_variant_t(made, false));
    // Mate sets the two planes facing each other, flush makes them face the same way; the
    // connection's negative flag chooses.
    if (names.negative) constraints.AddMateConstraint(faceProxy, planeProxy, offset, kInferNone, kInferNone);
    else constraints.AddFlushConstraint(faceProxy, planeProxy, offset);
    VariantInit(&made);
    reached.CreateGeometryProxy(axis, &made);
    const hostPtrC axisProxy(_variant_t(made, false));
    // The circular edge counts as a point and the work axis as a line, so the axis passes through
    // the hole's centre while the plane constraint sets its direction.
    constraints.AddMateConstraint(edge, axisProxy, 0.0, kInferPoint, kInferLine);
    if (manager->selectionInteraction()) manager->selectionInteraction()->stop();
    // Comes after the constraints because it reads the occurrence's transformation, which was the
    // identity at insertion.
    createHoleFeatures(application, target, negatives, hostMatrixToMatrix(placed.Transformation()), pOutPlaceErrors);
  }
  // Repeats the occurrence placed last, and just for a pattern call; single placements pass an
  // empty feature.
  if (patternFeature && placed) addFeatureBasedPattern(holder, placed, patternFeature, definition);
  return 0;
}

}  // namespace PlacementStrategies
