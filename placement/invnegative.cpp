// Negative parts: the placed model's negative geometry is built into the active part at each pick,
// on a full-circle edge (NegOnEdge) or a planar face (NegOnSurface).
#include "KorvCore/loader/mzlog.h"
#include "KorvMetaApi/metaread/metatree.h"
#include "KorvMetaApi/model3d/m3dpart.h"
#include "KorvMetaApi/modelparam/m3dparamlocation.h"
#include "ifaces/inventor/libs/geomcore/build3d.h"
#include "ifaces/inventor/libs/geomcore/builderror.h"
#include "ifaces/inventor/libs/geomcore/invpart3d.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "ifaces/libs/KorvCadProxies/cadnativevalues.h"
#include "placement/invstrategies.h"

using namespace inventor;
using KorvCadXchg::cadPlacementC;

namespace PlacementStrategies {

namespace {

struct pickS {
  hostPtrC entity;
  PointPtr point;
};

// The connection point's place in the placed model; the identity when the parameter holds none.
matrixC4x4<double> connectionMatrix(const cadPlacementC& placement) {
  matrixC4x4<double> m;
  KorvCadXchg::cadPlacementParameterC parameter;
  placement.GetParameter(mzComStringC("ConnectionPointPositionInWorld"), parameter);
  if (!parameter.handle()) return m;
  mzComVariantC value;
  parameter.GetValue(value);
  const int32_t type = KorvCadProxies::cadNativeTypeId(KorvCadProxies::matrixNativeTypeRecord);
  matrixC4x4<double> read;
  if (type != 0 && value.getNative(type, &read) == 0) m = read;
  return m;
}

// A free copy of the placed part, in unit base 10, with base and cut features swapped: what one
// pick builds. Each pick builds from its own copy, so every pick cuts and the placement manager's
// document stays as the dialog gave it.
class negativeModelC {
 public:
  explicit negativeModelC(metaTreePtrT placed) : m_node(metaTreeCopyNode(placed)) {
    m3dPartC part(m_node, 0);
    part.convertUnitBase(10.0, true);
    part.swapBaseAndCutFeatures();
  }
  ~negativeModelC() { metaTreeReleaseNode(m_node); }
  negativeModelC(const negativeModelC&) = delete;
  negativeModelC& operator=(const negativeModelC&) = delete;
  m3dPartC part() const { return m3dPartC(m_node, 0); }

 private:
  metaTreePtrT m_node;
};

uint32_t executeNegative(InventorPlacementStrategyBaseC& strategy, cadPlacementC& placement,
                         mzComStringC& pOutPlaceErrors, bool onSurface) {
  mzComObjPtrT<invPlacementManager> manager = invPlacementManager::Instance();
  ApplicationPtr application = manager->hostApplication();
  DocumentPtr document = placementTarget(*manager, kPartDocumentType, "Msg_placement_027", pOutPlaceErrors);
  if (!document) return 1;
  pageMemC<hostPtrC> points = strategy.getSelectedPoints();
  pageMemC<hostPtrC> entities = strategy.getSelectedEntities();
  if (manager->selectionInteraction()) manager->selectionInteraction()->stop();

  // Entity i and point i belong to one pick; what does not qualify leaves both.
  const int32_t entityType = onSurface ? kFaceType : kEdgeType;
  std::vector<pickS> picks;
  for (int32_t i = 0; i < entities.count() && i < points.count(); ++i) {
    if (queryHostObjectType(entities[i]) != entityType) continue;
    const bool fits = onSurface ? FacePtr(entities[i]).SurfaceType() == kPlaneSurface
                                : EdgePtr(entities[i]).CurveType() == kFullCircleCurve;
    if (fits) picks.push_back({entities[i], PointPtr(points[i])});
  }
  if (picks.empty()) {
    pOutPlaceErrors = placementText(onSurface ? "Msg_placement_005" : "Msg_placement_011");
    manager->UnlockUI();
    manager->NotifyPlacementFinished(0);
    return 1;
  }
  connectionNamesS names;
  if (strategy.readConnectionNames(placement, names) != 0) {
    manager->UnlockUI();
    manager->NotifyPlacementFinished(0);
    return 1;
  }
  matrixC4x4<double> connection = connectionMatrix(placement);
  if (names.negative == 0) connection = connection * rotationMatrixFromAngles(180.0, 0.0, 0.0);
  matrixC4x4<double> inverse;
  connection.invertRigid(inverse);
  const metaTreePtrT placed = manager->GetM3dDocument().getNode();
  if (!placed) _com_issue_error(E_POINTER);

  manager->LockUI();
  MZ_LOG(mzComLogLevel, mzLOG_TRACE, "Enter PlaceComponent");
  TransientGeometryPtr tg = application.TransientGeometry();
  invCreation3dS session = manager->getHostSession();
  PartComponentDefinitionPtr definition = PartDocumentPtr(document).ComponentDefinition();
  invTargetPlanesS targetPlanes;  // read once for all picks, then only the planes each cut adds
  for (const pickS& pick : picks) {
    placementPickS record;
    record.object = pick.entity;
    record.type = entityType;
    record.point[0] = pick.point.X();
    record.point[1] = pick.point.Y();
    record.point[2] = pick.point.Z();
    matrixC4x4<double> frame;
    frame.setTranslation(vectorC3d<double>(record.point[0], record.point[1], record.point[2]));
    hostPtrC planeTarget;
    ComponentDefinitionPtr buildDefinition;
    ComponentOccurrencePtr occurrence;
    ObjectCollectionPtr collection = application.TransientObjects().CreateObjectCollection();
    try {
      if (!resolveNegativeTarget(application, record, planeTarget, buildDefinition, occurrence, frame, collection,
                                 nullptr))
        continue;
    } catch (const errorC&) {
      continue;  // the pick spans no frame
    }
    if (onSurface) {
      UserCoordinateSystemDefinitionPtr ucs = definition.UserCoordinateSystems().CreateDefinition();
      ucs.putTransformation(matrixToHostMatrix(frame, tg));
      UserCoordinateSystemPtr made = definition.UserCoordinateSystems().Add(ucs);
      made.putVisible(false);
    }
    negativeModelC model(placed);
    buildNegativ3d(session, model.part(), document, frame * inverse, targetPlanes);
  }
  manager->UnlockUI();
  manager->NotifyPlacementFinished(1);
  return 0;
}

}  // namespace

uint32_t NegOnSurfaceStrategy::Execute(cadPlacementC placement, mzComStringC& pOutPlaceErrors) {
  return tracedExecute(pOutPlaceErrors, __FILE__, __PRETTY_FUNCTION__, __LINE__,
                       [&] { return executeNegative(*this, placement, pOutPlaceErrors, true); });
}

uint32_t NegOnEdgeStrategy::Execute(cadPlacementC placement, mzComStringC& pOutPlaceErrors) {
  return tracedExecute(pOutPlaceErrors, __FILE__, __PRETTY_FUNCTION__, __LINE__,
                       [&] { return executeNegative(*this, placement, pOutPlaceErrors, false); });
}

}  // namespace PlacementStrategies
