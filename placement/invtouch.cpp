// Touch surface: a curved face of the part on a picked curved face of the target, cylinder on
// cylinder (coaxial) or sphere on sphere of the same radius (concentric); a picked hole of a
// pattern can fill the pattern with a feature-based component pattern.
#include <cmath>
#include <set>

#include "KorvCore/loader/mzlog.h"
#include "ifaces/inventor/libs/geomcore/build3ditems.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "ifaces/libs/KorvCadProxies/cadnativevalues.h"
#include "placement/invstrategies.h"

using namespace inventor;
using KorvCadXchg::cadPlacementC;

namespace PlacementStrategies {

namespace {

// Places a part with its contact face on each picked sphere or cylinder. The contact point comes
// from the request and is looked up in the inserted part, so the part is added first and deleted
// again if the two faces do not fit. For a picked hole that belongs to feature patterns the user
// is asked once whether to fill them; the answer and the names of the patterns already filled
// carry over from pick to pick. Refusals after the lock leave through `stopped`, and exceptions
// through tracedExecute.
constexpr double kSphereRadiusTolerance = 0.000001;

// Ends a refused placement after LockUI: sets the text, unlocks, reports failure. It returns 1 so
// that a caller can leave with `return stopped(...)`.
uint32_t stopped(invPlacementManager& manager, mzComStringC& errors, const char* key) {
  errors = placementText(key);
  manager.UnlockUI();
  manager.NotifyPlacementFinished(0);
  return 1;
}

// Gives a face of a part's definition as the assembly sees it through this occurrence, the form
// the constraints take. The variant is handed to _variant_t without a copy, which then owns the
// reference and releases it.
hostPtrC proxyIn(const ComponentOccurrencePtr& occurrence, const hostPtrC& native) {
  VARIANT made;
  VariantInit(&made);
  occurrence.CreateGeometryProxy(native, &made);
  return hostPtrC(_variant_t(made, false));
}

// The face of the seed edge the pattern's part must touch: of the contact face's kind, the last in
// host order; the picked face when the seed edge has none.
FacePtr seedTargetFace(const EdgePtr& seedEdge, int32_t kind, const FacePtr& picked) {
  FacePtr target = picked;
  FacesPtr faces = seedEdge.Faces();
  const int32_t n = faces.Count();
  // Host collections count from 1. There is no early exit, so with the faces plane, cylinder,
  // cylinder the third one is returned.
  for (int32_t i = 1; i <= n; ++i) {
    FacePtr face(faces.Item(i));
    if (face.SurfaceType() == kind) target = face;
  }
  return target;
}

uint32_t executeTouch(TouchSurfaceStrategy& strategy, cadPlacementC& placement, mzComStringC& pOutPlaceErrors) {
  KorvCadXchg::cadPlacementParameterC contactParameter;
  placement.GetParameter(mzComStringC("ConnectionPointPositionInPart_0"), contactParameter);
  // Without the contact point there is nothing to align. This is tested before the dialog is
  // locked, so a plain return is enough.
  if (!contactParameter.handle()) return 1;
  mzComVariantC contactValue;
  contactParameter.GetValue(contactValue);
  const vectorC3d<double> contactPoint = KorvCadProxies::vectorFromVariant(contactValue);
  KorvCadXchg::cadPlacementParameterC isMate;
  placement.GetParameter(mzComStringC("IsMate_0"), isMate);

  mzComObjPtrT<invPlacementManager> manager = invPlacementManager::Instance();
  ApplicationPtr application = manager->hostApplication();
  DocumentPtr document = placementTarget(*manager, kAssemblyDocumentType, "Msg_placement_004", pOutPlaceErrors);
  if (!document) return 1;
  manager->LockUI();
  MZ_LOG(mzComLogLevel, mzLOG_TRACE, "Enter PlaceComponent");
  AssemblyComponentDefinitionPtr definition = AssemblyDocumentPtr(document).ComponentDefinition();
  ComponentOccurrencesPtr occurrences = definition.Occurrences();
  AssemblyConstraintsPtr constraints = definition.Constraints();
  MatrixPtr identity = application.TransientGeometry().CreateMatrix();

  pageMemC<hostPtrC> entities = strategy.getSelectedEntities();
  // The picks have been copied into `entities` above, so the interaction can end before the first
  // part is added.
  if (manager->selectionInteraction()) manager->selectionInteraction()->stop();
  if (entities.isEmpty()) return stopped(*manager, pOutPlaceErrors, "Msg_placement_039");
  std::vector<FaceProxyPtr> curved;
  for (int32_t i = 0; i < entities.count(); ++i) {
    if (getHostObjectType(entities[i]) != kFaceProxyType) continue;
    const int32_t type = FacePtr(FaceProxyPtr(entities[i]).NativeObject()).SurfaceType();
    // Other picks, such as edges and planar faces, are dropped silently; only when no curved face
    // is left does the placement stop with a text.
    if (type == kSphereSurface || type == kCylinderSurface) curved.push_back(FaceProxyPtr(entities[i]));
  }
  if (curved.empty()) return stopped(*manager, pOutPlaceErrors, "Msg_placement_032");

  const _bstr_t file = strategy.getInsertFileName(placement);
  std::set<mzComStringC> filled;
  int answer = -2;  // not asked yet
  for (const FaceProxyPtr& picked : curved) {
    FacePtr native = picked.NativeObject();
    ComponentOccurrencePtr holder = picked.ContainingOccurrence();
    // The patterns the picked hole belongs to, one record a pattern.
    std::vector<patternRecordS> records;
    // A hole's face can have several edges of the same pattern. The set lets only the first of
    // them make a record, so a pattern found on both rims of a hole is filled once.
    std::set<mzComStringC> names;
    EdgesPtr edges = native.Edges();
    const int32_t edgeCount = edges.Count();
    for (int32_t i = 1; i <= edgeCount; ++i) {
      EdgePtr edge(edges.Item(i));
      PartFeaturePtr pattern;
      EdgePtr seed;
      strategy.findPatternSeedEdge(edge, pattern, seed);
      if (!pattern || !names.insert(mzComStringC(pattern.Name())).second) continue;
      // The index is stored counting from 0, while the host's counts from 1. Where no seed edge
      // was found, the picked hole's own edge stands in for it.
      records.push_back({pattern, i - 1, seed ? seed : edge});
    }
    // The start value -2 makes the question appear at the first hole with a pattern and not again.
    // A failed dialog or a negative answer ends the run as finished, not as an error, and parts
    // placed for earlier picks stay.
    if (!records.empty() && answer == -2) {
      if (manager->DisplayFillPatternChoiceDialog(answer) != 0 || answer < 0) {
        manager->UnlockUI();
        manager->NotifyPlacementFinished(1);
        return 0;
      }
    }
    // Only the answer 1 fills. Any other answer places single parts, as do picks without a
    // pattern, whatever was answered.
    const bool fill = !records.empty() && answer == 1;
    if (fill) {
      bool anyOpen = false;
      for (const patternRecordS& r : records) anyOpen = anyOpen || !filled.count(mzComStringC(r.pattern.Name()));
      // Two picked holes of one pattern show the case: the first fills the pattern and records its
      // name, the second finds nothing open and adds no part.
      if (!anyOpen) continue;  // a pattern filled already holds a part in this hole
    }

    ComponentOccurrencePtr placed = occurrences.Add(file, identity);
    ComponentOccurrencePtr reached = strategy.walkComponentPath(placement, placed);
    if (!reached) _com_issue_error(E_POINTER);
    // The search runs in the part's own definition, so the result is a native face and needs
    // proxyIn before it can be constrained.
    FacePtr contact = findFaceAtPoint(contactPoint, hostPtrC(reached.Definition()));
    const int32_t contactType = contact.SurfaceType();
    const int32_t pickedType = native.SurfaceType();
    const char* refused = nullptr;
    if (contactType == kSphereSurface) {
      // Spheres must agree in radius within the tolerance: 5.0 and 5.0000005 fit, 5.0 and 5.00001
      // do not. Cylinders are not compared by radius, only by type.
      if (pickedType != kSphereSurface) refused = "Msg_placement_033";
      else if (std::fabs(SpherePtr(contact.Geometry()).Radius() - SpherePtr(native.Geometry()).Radius()) >
               kSphereRadiusTolerance)
        refused = "Msg_placement_034";
    } else if (contactType == kCylinderSurface) {
      if (pickedType != kCylinderSurface) refused = "Msg_placement_036";
    } else {
      refused = "Msg_placement_038";
    }
    if (refused) {
      // Takes back only the part just added for this pick; those placed for earlier picks remain.
      placed.Delete();
      return stopped(*manager, pOutPlaceErrors, refused);
    }
    const hostPtrC contactProxy = proxyIn(reached, contact);
    if (fill) {
      for (const patternRecordS& record : records) {
        const mzComStringC name(record.pattern.Name());
        if (filled.count(name)) continue;
        const FacePtr target = seedTargetFace(record.seedEdge, contactType, native);
        // The part is constrained at the seed edge, not at the picked hole, before the component
        // pattern is built from it; the pattern then brings parts to the other holes.
        constraints.AddMateConstraint(contactProxy, proxyIn(holder, target), 0.0, kInferNone, kInferNone);
        strategy.addFeatureBasedPattern(holder, placed, record.pattern, definition);
        filled.insert(name);
      }
      // The filled pattern covers the picked hole as well, so the single mate below would be one
      // too many.
      continue;
    }
    constraints.AddMateConstraint(contactProxy, proxyIn(holder, native), 0.0, kInferNone, kInferNone);
  }
  manager->UnlockUI();
  manager->NotifyPlacementFinished(1);
  return 0;
}

}  // namespace

uint32_t TouchSurfaceStrategy::Execute(cadPlacementC placement, mzComStringC& pOutPlaceErrors) {
  return tracedExecute(pOutPlaceErrors, __FILE__, __PRETTY_FUNCTION__, __LINE__,
                       [&] { return executeTouch(*this, placement, pOutPlaceErrors); });
}

}  // namespace PlacementStrategies
