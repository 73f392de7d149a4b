#include "KorvMetaApi/metaread/metawalk.h"

#include <atomic>

#include "KorvCore/loader/mzloader.h"
#include "KorvMetaApi/metaread/metatree.h"

namespace {

std::atomic<bool> g_walkApiMissing{false};
void* g_walkExportSlot = nullptr;

}  // namespace

std::atomic<const iKorvMetaWalkApi*> metaTreeDetail::g_walkApiCache{nullptr};

const iKorvMetaWalkApi* metaTreeDetail::bindWalkApi() {
  // The operation table first: without the library there is no walk interface either, and its
  // binding shows the start-up message once.
  if (!getMetaTreeApi()) return nullptr;
  if (g_walkApiMissing.load(std::memory_order_acquire)) return nullptr;
  if (!bindEngineService(u"KorvMetaApi", "getIMetaTreeWalkApi", &g_walkExportSlot)) {
    g_walkApiMissing.store(true, std::memory_order_release);
    return nullptr;
  }
  auto entry = reinterpret_cast<mzGetIMetaTreeWalkApiFn>(std::atomic_ref<void*>(g_walkExportSlot).load());
  const iKorvMetaWalkApi* filled = nullptr;
  entry(&filled);
  if (filled) g_walkApiCache.store(filled, std::memory_order_release);
  return filled;
}
