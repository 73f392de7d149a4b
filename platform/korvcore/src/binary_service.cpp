// The binary-data service: blocks of bytes behind handles.
#include "korvcore/binary_service.h"

#include <cstring>

#include "value_model.h"

using namespace korv::values;

namespace {

// The table is static, so there is no interface to answer and no lifetime to count: the query
// fails and both count operations report a constant 1.
int32_t serviceQuery(const mzEngineIIDS*, void**) { return 1; }
int32_t serviceCount() { return 1; }

// Entries are found by position, so their order is part of the contract; the two null entries hold
// places 10 and 11 and keep assignment at 12.
const mzBinaryServiceS kService = {
    serviceQuery,
    serviceCount,
    serviceCount,
    // 3: create empty
    [](mzBinaryH* out) {
      return guarded([&] {
        if (!out) return 1;
        *out = new mzBinaryObjS{};
        return 0;
      });
    },
    // 4: create copy (a null source gives an empty block)
    [](mzBinaryH source, mzBinaryH* out) {
      return guarded([&] {
        if (!out) return 1;
        *out = source ? new mzBinaryObjS{source->bytes} : new mzBinaryObjS{};
        return 0;
      });
    },
    // 5: create from bytes
    [](const void* bytes, uint32_t count, mzBinaryH* out) {
      return guarded([&] {
        // A null address is accepted only together with count 0, which gives an empty block.
        if (!out || (!bytes && count)) return 1;
        const auto* b = static_cast<const uint8_t*>(bytes);
        *out = new mzBinaryObjS{count ? std::vector<uint8_t>(b, b + count) : std::vector<uint8_t>{}};
        return 0;
      });
    },
    // 6: release
    [](mzBinaryH* h) -> int32_t {
      if (!h) return 1;
      // Deleting null does nothing, so a slot that holds a null handle also succeeds; nulling the
      // slot keeps a second release through it from deleting twice.
      delete *h;
      *h = nullptr;
      return 0;
    },
    // 7: size
    [](mzBinaryH h, uint32_t* out) -> int32_t {
      if (!out) return 1;
      *out = h ? uint32_t(h->bytes.size()) : 0;
      return 0;
    },
    // 8: replace contents (the source may lie inside the block: copy first)
    [](mzBinaryH h, const void* bytes, uint32_t count) {
      return guarded([&] {
        if (!h || (!bytes && count)) return 1;
        const auto* b = static_cast<const uint8_t*>(bytes);
        std::vector<uint8_t> fresh(b, b + count);
        // The block changes only once the copy is complete, so an allocation that throws leaves
        // the old bytes in place.
        h->bytes.swap(fresh);
        return 0;
      });
    },
    // 9: address of the bytes
    [](mzBinaryH h, void** out) -> int32_t {
      // An empty block and a null handle both answer null. The address holds only until the block
      // is replaced, assigned to or released.
      if (!out) return 1;
      *out = h && !h->bytes.empty() ? h->bytes.data() : nullptr;
      return 0;
    },
    nullptr,
    nullptr,
    // 12: assignment
    [](mzBinaryH h, mzBinaryH source) {
      return guarded([&] {
        if (!h) return 1;
        // Assigning a block to itself is skipped; a null source empties the block.
        if (h != source) h->bytes = source ? source->bytes : std::vector<uint8_t>{};
        return 0;
      });
    },
};

}  // namespace

KORV_ENGINE_EXPORT void getBinaryService(const mzBinaryServiceS** out) {
  if (out) *out = &kService;
}
