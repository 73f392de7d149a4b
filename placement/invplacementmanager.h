#pragma once
// The host placement manager: the add-in's one client of the catalogue's place-manager dialog. It
// registers the six host strategies, keeps the attachment to the running host and the selection
// interaction through which the user picks target geometry. The host strategy base fixes what
// every host strategy does around an execution and shares the geometry helpers the strategies use.
#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <vector>

#include "KorvCadXchg/cadplacementmanager.h"
#include "KorvCadXchg/cadplacementstrategy.h"
#include "ifaces/inventor/libs/geomcore/build3d.h"
#include "inventor/wrappers.h"
#include "libs/proxies/invmeasure.h"

namespace PlacementStrategies {
class ManualPlaceStrategy;
}

class invPlacementManager : public KorvCadXchg::cadPlacementManager2C {
 public:
  invPlacementManager();
  ~invPlacementManager() override;

  // The singleton: created and initialised on first call. `root` is the scripting root whose
  // command manager is the place-manager dialog; empty: the host scripting root.
  static mzComObjPtrT<invPlacementManager> InitInstance(
      ProxyPtrT<KorvCadProxies::cadScriptingRootC> root = ProxyPtrT<KorvCadProxies::cadScriptingRootC>());
  static mzComObjPtrT<invPlacementManager> Instance();
  static void Teardown();

  uint32_t Initialize(ProxyPtrT<KorvCadProxies::cadScriptingRootC> root);
  uint32_t Deinitialize();

  // A copy of the host attachment; attached to the running host first when it has none.
  invCreation3dS getHostSession();
  // The host application of the session; E_POINTER when there is none.
  inventor::ApplicationPtr hostApplication();
  // Places a file with the host's interactive place command (the manual strategy).
  uint32_t PlaceDocument(const _bstr_t& documentPath);

  invSelectInteractionS* selectionInteraction() const { return m_interaction.get(); }
  PlacementStrategies::ManualPlaceStrategy* manualStrategy() const { return m_manual; }

 private:
  invCreation3dS m_hostSession;
  std::unique_ptr<invSelectInteractionS> m_interaction;
  PlacementStrategies::ManualPlaceStrategy* m_manual = nullptr;
};

namespace PlacementStrategies {

// Host codes the strategies compare with.
inline constexpr int32_t kPartDocumentType = 12290;
inline constexpr int32_t kAssemblyDocumentType = 12291;
inline constexpr int32_t kFullCircleCurve = 5124;
inline constexpr int32_t kPlaneSurface = 5890;
inline constexpr int32_t kCylinderSurface = 5891;
inline constexpr int32_t kSphereSurface = 5893;
inline constexpr int32_t kFaceType = 67119408;
inline constexpr int32_t kEdgeType = 67120176;
inline constexpr int32_t kFaceProxyType = 67119520;
inline constexpr int32_t kEdgeProxyType = 67120288;
inline constexpr int32_t kCircularPatternType = 83909632;
inline constexpr int32_t kRectangularPatternType = 83913728;
inline constexpr int32_t kInferNone = 24833;
inline constexpr int32_t kInferLine = 24834;
inline constexpr int32_t kInferPoint = 24835;
inline constexpr int32_t kTouchSelectionPriority = 67587;

// A hole pattern found for a picked edge: the pattern feature, the picked edge's index (0-based)
// and the seed edge at which a part must sit for a feature-based pattern (empty: the picked edge).
struct patternRecordS {
  inventor::PartFeaturePtr pattern;
  int32_t edgeIndex = 0;
  inventor::EdgePtr seedEdge;
};

// The names of the placed part's connection: work point, axis and plane, and whether the
// connection direction is reversed. The plane is named as the part builder names it; a part saved
// with the plane normal to Y spelt the other way round carries `planeAlias` instead.
struct connectionNamesS {
  mzComStringC point;
  mzComStringC axis;
  mzComStringC plane;
  mzComStringC planeAlias;  // empty when the plane has one spelling
  int32_t negative = 0;
};

// The translation of a placement message key.
mzComStringC placementText(const char* key);

// A full-circle edge and planar face tests that answer false for anything else.
bool isFullCircle(const inventor::hostPtrC& edge);
int32_t surfaceTypeOf(const inventor::hostPtrC& face);

// Every occurrence of the document, sub-occurrences included, depth first.
std::vector<inventor::ComponentOccurrencePtr> collectAssemblyOccurrences(const inventor::DocumentPtr& document);

class InventorPlacementStrategyBaseC : public KorvCadXchg::cadPlacementStrategyC {
 public:
  InventorPlacementStrategyBaseC() = default;
  ~InventorPlacementStrategyBaseC() override;

  uint32_t GetDoExecuteImmediate(int& pOutResult) override;
  uint32_t PrepareExecute(bool& pOutResult) override;
  uint32_t EndExecute() override;

  // Finishes the occurrences a placement added: adjustable for an adjustable assembly, else the
  // mass properties updated; the selection priority back to normal.
  void MakeOccsAdjustable();

  // The file of a family member (part or assembly factory); empty when the document is no family
  // or no row matches. A member cache that is no folder, or a member file that is not there, is
  // E_FAIL. A document the user had open stays open.
  static _bstr_t getFamilyMemberFile(const inventor::ApplicationPtr& application, const _bstr_t& fileName,
                                     const mzComStringC& familyInstanceName);
  // Patterns the new occurrence along the feature pattern as seen through the edge's occurrence.
  static inventor::FeatureBasedOccurrencePatternPtr addFeatureBasedPattern(
      const inventor::ComponentOccurrencePtr& edgeOccurrence, const inventor::ComponentOccurrencePtr& newOccurrence,
      const inventor::PartFeaturePtr& patternFeature, const inventor::AssemblyComponentDefinitionPtr& definition);

  // ---- placement geometry helpers
  static pageMemC<inventor::hostPtrC> getSelectedEntities();
  static pageMemC<inventor::hostPtrC> getSelectedPoints();
  // 0 when "PointName", "DirectionName" (exactly X, Y or Z) and "DirectionNegative" were read.
  static uint32_t readConnectionNames(const KorvCadXchg::cadPlacementC& placement, connectionNamesS& names);
  // The connection plane in the part document: by its name, else by its other spelling; null
  // when the part has neither.
  static inventor::WorkPlanePtr findConnectionPlane(const inventor::DocumentPtr& part, const connectionNamesS& names);
  static _bstr_t getInsertFileName(const KorvCadXchg::cadPlacementC& placement);
  static inventor::PartFeaturePtr findPatternOfFeature(const inventor::PartFeaturePtr& feature);
  static void findPatternSeedEdge(const inventor::EdgePtr& edge, inventor::PartFeaturePtr& pattern,
                                  inventor::EdgePtr& seedEdge);
  static int32_t collectPatternEdges(const pageMemC<inventor::hostPtrC>& edges, std::list<patternRecordS>& records);

  // The reached occurrence of a placed assembly: down the placement's component path.
  static inventor::ComponentOccurrencePtr walkComponentPath(const KorvCadXchg::cadPlacementC& placement,
                                                            inventor::ComponentOccurrencePtr occurrence);

 protected:
  // The occurrences that were in the target when the strategy was prepared.
  std::vector<inventor::ComponentOccurrencePtr> m_recordedOccurrences;
};

}  // namespace PlacementStrategies
