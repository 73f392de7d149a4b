#pragma once
#include <functional>
// The six host placement strategies the placement manager offers the place-manager dialog, in
// their registration order: manual, constrain by cylinder, point on surface, touch surface, and
// the two negative-part strategies (on a surface, on an edge).
#include "placement/invplacementmanager.h"

namespace PlacementStrategies {

// The translation of a literal text in the module's own translation domain (named after the
// module file); the text itself when the domain holds none.
mzComStringC translateModuleText(const char* text);

class ManualPlaceStrategy : public InventorPlacementStrategyBaseC {
 public:
  uint32_t GetName(mzComStringC& pOutResult) override;
  uint32_t GetInternalName(mzComStringC& pOutResult) override;
  uint32_t GetDescription(mzComStringC& pOutResult) override;
  uint32_t GetIconName(mzComStringC& pOutResult) override;
  uint32_t GetDoExecuteImmediate(int& pOutResult) override;
  uint32_t Supports(KorvCadXchg::cadPlacementC placement, bool& pOutResult) override;
  uint32_t Execute(KorvCadXchg::cadPlacementC placement, mzComStringC& pOutPlaceErrors) override;
  uint32_t EndExecute() override;
  // Starts the host's interactive place command for the file; always 0.
  uint32_t Place(const _bstr_t& documentPath);
};

class ConstrainByCylinderStrategy : public InventorPlacementStrategyBaseC {
 public:
  uint32_t GetName(mzComStringC& pOutResult) override;
  uint32_t GetInternalName(mzComStringC& pOutResult) override;
  uint32_t GetDescription(mzComStringC& pOutResult) override;
  uint32_t GetIconName(mzComStringC& pOutResult) override;
  uint32_t Supports(KorvCadXchg::cadPlacementC placement, bool& pOutResult) override;
  uint32_t Execute(KorvCadXchg::cadPlacementC placement, mzComStringC& pOutPlaceErrors) override;
  // One occurrence per planar face at the circular edge, patterned when a pattern is given.
  uint32_t PlaceAtCylinder(const KorvCadXchg::cadPlacementC& placement, inventor::EdgeProxyPtr edge,
                           const inventor::DocumentPtr& target, mzComStringC& pOutPlaceErrors,
                           const inventor::PartFeaturePtr& patternFeature, const inventor::EdgePtr& seedEdge);

 private:
  uint32_t executeSteps(KorvCadXchg::cadPlacementC& placement, mzComStringC& pOutPlaceErrors);
};

class PointOnSurfaceStrategy : public InventorPlacementStrategyBaseC {
 public:
  uint32_t GetName(mzComStringC& pOutResult) override;
  uint32_t GetInternalName(mzComStringC& pOutResult) override;
  uint32_t GetDescription(mzComStringC& pOutResult) override;
  uint32_t GetIconName(mzComStringC& pOutResult) override;
  uint32_t GetIconPreviewName(mzComStringC& pOutResult) override;
  uint32_t Supports(KorvCadXchg::cadPlacementC placement, bool& pOutResult) override;
  uint32_t Execute(KorvCadXchg::cadPlacementC placement, mzComStringC& pOutPlaceErrors) override;
};

class TouchSurfaceStrategy : public InventorPlacementStrategyBaseC {
 public:
  TouchSurfaceStrategy();
  uint32_t GetName(mzComStringC& pOutResult) override;
  uint32_t GetInternalName(mzComStringC& pOutResult) override;
  uint32_t GetDescription(mzComStringC& pOutResult) override;
  uint32_t Supports(KorvCadXchg::cadPlacementC placement, bool& pOutResult) override;
  uint32_t PrepareExecute(bool& pOutResult) override;
  uint32_t Execute(KorvCadXchg::cadPlacementC placement, mzComStringC& pOutPlaceErrors) override;
  uint32_t EndExecute() override;
};

class NegOnSurfaceStrategy : public InventorPlacementStrategyBaseC {
 public:
  NegOnSurfaceStrategy();
  uint32_t GetName(mzComStringC& pOutResult) override;
  uint32_t GetInternalName(mzComStringC& pOutResult) override;
  uint32_t GetDescription(mzComStringC& pOutResult) override;
  uint32_t Supports(KorvCadXchg::cadPlacementC placement, bool& pOutResult) override;
  uint32_t Execute(KorvCadXchg::cadPlacementC placement, mzComStringC& pOutPlaceErrors) override;
};

class NegOnEdgeStrategy : public InventorPlacementStrategyBaseC {
 public:
  NegOnEdgeStrategy();
  uint32_t GetName(mzComStringC& pOutResult) override;
  uint32_t GetInternalName(mzComStringC& pOutResult) override;
  uint32_t GetDescription(mzComStringC& pOutResult) override;
  uint32_t Supports(KorvCadXchg::cadPlacementC placement, bool& pOutResult) override;
  uint32_t Execute(KorvCadXchg::cadPlacementC placement, mzComStringC& pOutPlaceErrors) override;
};

// The tests of Supports shared by the strategies: an assembly target (with at least one occurrence
// when `needsOccurrences`) without catalogue identification, for a request of `type` that is no
// negative placement.
bool supportsAssemblyPlacement(const KorvCadXchg::cadPlacementC& placement, const char* type, bool needsOccurrences);
// A negative placement of type "BRX_CP_PLACE_PA" into an active part that can take it.
bool supportsNegativePlacement(const KorvCadXchg::cadPlacementC& placement);

// The steps every host strategy ends a failed placement with: "placeComponent Execption" in the log,
// "Msg_placement_016" for the user, the dialog unlocked and told of the failure; 1.
uint32_t placementFailed(mzComStringC& pOutPlaceErrors, const char* file, const char* function, int line);
// The active document a strategy places into, when it is of `documentType`. Otherwise the
// placement stops: without an active document it ends (EndPlace); another type gives the text of
// `wrongType` as the placement's error. Empty when it stopped.
inventor::DocumentPtr placementTarget(invPlacementManager& manager, int32_t documentType, const char* wrongType,
                                      mzComStringC& pOutPlaceErrors);
// A strategy's Execute: `steps` in the trace frame "Execute(placement, pOutPlaceErrors)" under the
// caller's file, function and line; an exception leaving `steps` becomes the dialog's failure
// (placementFailed), so none reaches the dialog.
uint32_t tracedExecute(mzComStringC& pOutPlaceErrors, const char* file, const char* function, int line,
                       const std::function<uint32_t()>& steps);

}  // namespace PlacementStrategies
