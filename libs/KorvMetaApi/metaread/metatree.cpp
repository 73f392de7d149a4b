#include "KorvMetaApi/metaread/metatree.h"

#include <atomic>

#include "KorvCore/loader/mzloader.h"

namespace {

// Filled by the library's export; never cleared, the interface lives as long as the process.
std::atomic<const iKorvMetaApi*> g_apiSlot{nullptr};
// The export's address, filled by the loader.
void* g_exportSlot = nullptr;

}  // namespace

std::atomic<const iKorvMetaApi*> metaTreeDetail::g_apiCache{nullptr};

const iKorvMetaApi* bindMetaTreeApi() {
  if (const iKorvMetaApi* api = g_apiSlot.load(std::memory_order_acquire)) return api;
  if (bindEngineService(u"KorvMetaApi", "getIMetaTreeApi", &g_exportSlot)) {
    auto entry = reinterpret_cast<mzGetIMetaTreeApiFn>(std::atomic_ref<void*>(g_exportSlot).load());
    // The export writes the interface; two threads binding at once publish the same pointer.
    const iKorvMetaApi* filled = nullptr;
    entry(&filled);
    if (filled) g_apiSlot.store(filled, std::memory_order_release);
  } else {
    showFatalStartupError("Error Load Service:getIMetaTreeApi");
  }
  return g_apiSlot.load(std::memory_order_acquire);
}

const iKorvMetaApi* metaTreeDetail::bindAndCache() {
  const iKorvMetaApi* api = bindMetaTreeApi();
  if (api) g_apiCache.store(api, std::memory_order_release);
  return api;
}

metaTreePtrT metaTreeNewVariantNode(const mzComVariantC& value) {
  metaTreePtrT node = metaTreeNewValueNode();
  if (node) metaTreeSetVariant(node, &value);
  return node;
}

void metaTreeReadNameInto(metaTreePtrT node, mzComStringC& out) {
  out.clear();
  if (const iKorvMetaApi* api = getMetaTreeApi()) api->readName(node, &out);
}

void metaTreeReadStringInto(metaTreePtrT node, mzComStringC& out) {
  out.clear();
  if (const iKorvMetaApi* api = getMetaTreeApi()) api->readString(node, &out);
}

mzComStringC metaTreeReadName(metaTreePtrT node) {
  mzComStringC out;
  metaTreeReadNameInto(node, out);
  return out;
}

mzComStringC metaTreeReadString(metaTreePtrT node) {
  mzComStringC out;
  metaTreeReadStringInto(node, out);
  return out;
}

mzComStringC metaTreeNodeText(metaTreePtrT node, int32_t layout, int32_t reserved) {
  mzComStringC out;
  if (const iKorvMetaApi* api = getMetaTreeApi()) api->nodeText(node, layout, reserved, &out);
  return out;
}
