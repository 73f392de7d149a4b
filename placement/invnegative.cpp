// Negative parts: the placed model's negative geometry built into the active part at each pick.
#include "placement/invstrategies.h"

namespace PlacementStrategies {

uint32_t NegOnSurfaceStrategy::Execute(KorvCadXchg::cadPlacementC, mzComStringC&) { return 1; }
uint32_t NegOnEdgeStrategy::Execute(KorvCadXchg::cadPlacementC, mzComStringC&) { return 1; }

}  // namespace PlacementStrategies
