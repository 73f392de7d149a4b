#include "KorvMetaApi/metaread/metatree.h"

#include <atomic>

#include "KorvCore/loader/mzloader.h"

namespace {

// Filled by the library's export; never cleared, the interface lives as long as the process.
std::atomic<const iKorvMetaApi*> g_apiSlot{nullptr};
// The export's address, filled by the loader.
void* g_exportSlot = nullptr;
// The library's export of the last load error, bound on its first use; null when not exported.
void* g_lastErrorSlot = nullptr;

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

mzComStringC metaTreeLastLoadError() {
  // A separate export beside the table, so that the table's positions stay as every caller has them.
  if (!getMetaTreeApi() || !bindEngineService(u"KorvMetaApi", "getMetaTreeLastError", &g_lastErrorSlot))
    return mzComStringC();
  auto entry = reinterpret_cast<int32_t (*)(char*, int32_t)>(std::atomic_ref<void*>(g_lastErrorSlot).load());
  char text[512];
  const int32_t length = entry(text, static_cast<int32_t>(sizeof text));
  if (length <= 0) return mzComStringC();
  return mzComStringC(text);
}

mzComStringC metaTreeNodeText(metaTreePtrT node, int32_t layout, int32_t reserved) {
  mzComStringC out;
  if (const iKorvMetaApi* api = getMetaTreeApi()) api->nodeText(node, layout, reserved, &out);
  return out;
}
