#pragma once
// The tree library's walk interface (export "getIMetaTreeWalkApi"): one call for a node's links,
// name token, location and value kind, and the node's own text form as UTF-8. Walkers over whole
// trees use it; the name tokens serve as dispatch keys.
//
// Bound on first use beside the operation table and kept for the process. A library without the
// export gives null; callers then take the operation table's way.
#include <atomic>

#include "korvmetaapi/tree_walk_api.h"

namespace metaTreeDetail {
extern std::atomic<const iKorvMetaWalkApi*> g_walkApiCache;
const iKorvMetaWalkApi* bindWalkApi();
}  // namespace metaTreeDetail

inline const iKorvMetaWalkApi* getMetaTreeWalkApi() {
  if (const iKorvMetaWalkApi* api = metaTreeDetail::g_walkApiCache.load(std::memory_order_acquire)) return api;
  return metaTreeDetail::bindWalkApi();
}
