// Point on surface: one occurrence per click on a planar face, its connection plane on the face,
// the click as the constraint's bias point so that the part lands near it.
#include "KorvCore/loader/mzlog.h"
#include "KorvMetaApi/model3d/m3dasm.h"
#include "ifaces/inventor/libs/geomcore/builderror.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "placement/invstrategies.h"

using namespace inventor;
using KorvCadXchg::cadPlacementC;

namespace PlacementStrategies {

namespace {

// Runs one placement from the picks to the constrained parts. The picked entities and points are
// filtered pairwise to planar faces, and the connection names are read before the first occurrence
// is added, so a refusal up to there leaves the assembly as it was. Each remaining face then gets
// its own occurrence of the insert file, a mate or flush constraint and the hole features of the
// negative members. The dialog is locked during that work and is told the result after it is
// unlocked. Errors thrown on the way are turned into a failed placement by Execute.
uint32_t executePointOnSurface(PointOnSurfaceStrategy& strategy, cadPlacementC& placement,
                               mzComStringC& pOutPlaceErrors) {
  mzComObjPtrT<invPlacementManager> manager = invPlacementManager::Instance();
  ApplicationPtr application = manager->hostApplication();
  DocumentPtr document = placementTarget(*manager, kAssemblyDocumentType, "Msg_placement_004", pOutPlaceErrors);
  if (!document) return 1;
  pageMemC<hostPtrC> points = strategy.getSelectedPoints();
  pageMemC<hostPtrC> entities = strategy.getSelectedEntities();
  // Entity i and point i belong to one click; what is no planar face goes from both lists.
  pageMemC<hostPtrC> faces, clicks;
  // The shorter list sets the bound, so an entity without a point, or a point without an entity,
  // is left out.
  for (int32_t i = 0; i < entities.count() && i < points.count(); ++i) {
    // The type is tested first because the next line treats the entity as a face proxy and asks
    // its native face for the surface type.
    if (queryHostObjectType(entities[i]) != kFaceProxyType) continue;
    if (FacePtr(FaceProxyPtr(entities[i]).NativeObject()).SurfaceType() != kPlaneSurface) continue;
    faces.add(entities[i]);
    clicks.add(points[i]);
  }
  if (faces.isEmpty()) {
    pOutPlaceErrors = placementText("Msg_placement_005");
    if (manager->selectionInteraction()) manager->selectionInteraction()->stop();
    manager->UnlockUI();
    manager->NotifyPlacementFinished(0);
    return 1;
  }
  pageMemC<negMemberS> negatives;
  int pathEntries = 0;
  placement.GetCountComponentPathEntries(pathEntries);
  // Negative members are read only for a placement with component path entries; otherwise the list
  // stays empty and is handed to createHoleFeatures that way.
  if (pathEntries > 0) getNegativeMembers(m3dAsmC(manager->GetM3dDocument().getNode(), 0), negatives);
  connectionNamesS names;
  if (strategy.readConnectionNames(placement, names) != 0) {
    manager->UnlockUI();
    manager->NotifyPlacementFinished(0);
    return 1;
  }

  manager->LockUI();
  MZ_LOG(mzComLogLevel, mzLOG_TRACE, "Enter PlaceComponent");
  AssemblyComponentDefinitionPtr definition = AssemblyDocumentPtr(document).ComponentDefinition();
  ComponentOccurrencesPtr occurrences = definition.Occurrences();
  AssemblyConstraintsPtr constraints = definition.Constraints();
  TransientGeometryPtr tg = application.TransientGeometry();
  MatrixPtr identity = tg.CreateMatrix();
  const _bstr_t file = strategy.getInsertFileName(placement);
  for (int32_t i = 0; i < faces.count(); ++i) {
    double offset = 0.0;
    manager->CalculatePartConnectionPlacementOffset(placement, 10.0, offset);
    // The bias point is the click in the coordinates of the part that holds the face.
    FaceProxyPtr face(faces[i]);
    PointPtr click(clicks[i]);
    PointPtr bias = tg.CreatePoint(click.X(), click.Y(), click.Z());
    MatrixPtr toPart = face.ContainingOccurrence().Transformation();
    // Transformation leads from the part to the assembly, and the click is an assembly point, so
    // the inverse is needed. With a part moved by (10, 0, 0), a click at (12, 3, 0) becomes the
    // bias point (2, 3, 0).
    toPart.Invert();
    bias.TransformBy(toPart);

    ComponentOccurrencePtr placed = occurrences.Add(file, identity);
    ComponentOccurrencePtr reached = strategy.walkComponentPath(placement, placed);
    // Raised as an exception, this leaves through tracedExecute, which unlocks the dialog and
    // reports the failure.
    if (!reached) _com_issue_error(E_POINTER);
    WorkPlanePtr plane = strategy.findConnectionPlane(reached.Definition().Document(), names);
    VARIANT made;
    VariantInit(&made);
    // The plane belongs to the part's own document; the constraint is made in the assembly and
    // needs the plane as seen through this occurrence.
    reached.CreateGeometryProxy(plane, &made);
    const hostPtrC planeProxy(_variant_t(made, false));
    MateConstraintPtr mate = constraints.AddMateConstraint(face, planeProxy, offset, kInferNone, kInferNone, bias,
                                                           hostMissing());
    // The mate is made first in both cases, with the bias point; a value of 0 then turns it into a
    // flush constraint on the same pair with the same offset.
    if (names.negative == 0) mate.ConvertToFlushConstraint(face, planeProxy, offset);
    // The occurrence was added at the identity matrix. The update lets the constraint move it, so
    // that the transformation read for the hole features below is the final position.
    document.Update();
    if (manager->selectionInteraction()) manager->selectionInteraction()->stop();
    createHoleFeatures(application, document, negatives, hostMatrixToMatrix(placed.Transformation()), pOutPlaceErrors);
  }
  manager->UnlockUI();
  manager->NotifyPlacementFinished(1);
  return 0;
}

}  // namespace

uint32_t PointOnSurfaceStrategy::Execute(cadPlacementC placement, mzComStringC& pOutPlaceErrors) {
  return tracedExecute(pOutPlaceErrors, __FILE__, __PRETTY_FUNCTION__, __LINE__, [&]() -> uint32_t {
    // This inner handler takes only errorC. Other exceptions, and one thrown while the handler
    // itself talks to the manager, pass to tracedExecute and get the general text.
    try {
      return executePointOnSurface(*this, placement, pOutPlaceErrors);
    } catch (const errorC& e) {
      // The build's own text reaches the dialog in place of the general failure text.
      pOutPlaceErrors = e.text();
      mzComObjPtrT<invPlacementManager> manager = invPlacementManager::Instance();
      manager->UnlockUI();
      manager->NotifyPlacementFinished(0);
      return 1;
    }
  });
}

}  // namespace PlacementStrategies
