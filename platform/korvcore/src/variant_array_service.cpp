// The variant-array service: ordered lists of values of the engine's value model behind handles.
#include "korvcore/variant_array_service.h"

#include "value_model.h"

using namespace korv::values;

namespace {

// A null value handle reads as this empty value (type code 0), so the entries that take a value
// need no null case of their own.
const Value kEmptyValue{};

const Value& valueOf(mzVariantH h) { return h ? h->value : kEmptyValue; }

// A null array handle counts as an empty list. The index checks below rely on this: with size 0 no
// index is in range, so index >= sizeOf(h) refuses a null handle before it is dereferenced.
size_t sizeOf(mzVariantArrayH h) { return h ? h->array.items.size() : 0; }

int32_t serviceQuery(const mzEngineIIDS*, void**) { return 1; }
int32_t serviceCount() { return 1; }

// Entries are found by position, counted from 0, so an entry must not be moved or dropped; nullptr
// keeps a place free. Status 0 means success and 1 failure.
const mzVariantArrayServiceS kService = {
    serviceQuery,
    serviceCount,
    serviceCount,
    // 3: create empty
    [](mzVariantArrayH* out) {
      return guarded([&] {
        if (!out) return 1;
        *out = new mzVariantArrayObjS{};
        return 0;
      });
    },
    // 4: create copy (a null source gives an empty array)
    [](mzVariantArrayH source, mzVariantArrayH* out) {
      return guarded([&] {
        if (!out) return 1;
        *out = source ? new mzVariantArrayObjS{source->array} : new mzVariantArrayObjS{};
        return 0;
      });
    },
    // 5: release
    [](mzVariantArrayH* h) -> int32_t {
      if (!h) return 1;
      delete *h;
      *h = nullptr;
      return 0;
    },
    // 6: copy assignment
    [](mzVariantArrayH h, mzVariantArrayH source) {
      return guarded([&] {
        if (!h) return 1;
        // Copying an array onto itself is skipped. A null source empties the target and also puts
        // its mode back to 0.
        if (h != source) h->array = source ? source->array : ArrayValue{};
        return 0;
      });
    },
    // 7: resize
    [](mzVariantArrayH h, uint32_t count) {
      return guarded([&] {
        if (!h) return 1;
        // Growing appends empty values, shrinking drops elements from the end; going from 2 to 5
        // leaves elements 2 to 4 with type code 0.
        h->array.items.resize(count);
        return 0;
      });
    },
    // 8: read element
    [](mzVariantArrayH h, uint32_t index, mzVariantH* out) {
      return guarded([&] {
        if (!out || index >= sizeOf(h)) return 1;
        const Value& item = h->array.items[index];
        // An existing value object is overwritten in place, so the caller's handle stays the same;
        // a null slot gets a new object that the caller has to release.
        if (*out)
          (*out)->value = item;
        else
          *out = new mzVariantObjS{item};
        return 0;
      });
    },
    // 9: write element
    [](mzVariantArrayH h, uint32_t index, mzVariantH value) {
      return guarded([&] {
        if (index >= sizeOf(h)) return 1;
        h->array.items[index] = valueOf(value);
        return 0;
      });
    },
    // 10: size
    [](mzVariantArrayH h, uint32_t* out) -> int32_t {
      if (!out) return 1;
      *out = uint32_t(sizeOf(h));
      return 0;
    },
    // 11: append
    [](mzVariantArrayH h, mzVariantH value) {
      return guarded([&] {
        // The size entry reports a uint32_t, so growth stops at the largest count it can express.
        if (!h || sizeOf(h) >= UINT32_MAX) return 1;
        korv::engine::SpareListsT<std::vector<Value>>::lend(h->array.items);
        h->array.items.push_back(valueOf(value));
        return 0;
      });
    },
    // 12: index of an equal element
    [](mzVariantArrayH h, mzVariantH value, int32_t* out) {
      return guarded([&] {
        if (!out) return 1;
        *out = -1;
        const size_t n = sizeOf(h);
        // Not found is status 0 with -1 in out. Flags 0 make the comparison case-sensitive but let
        // values of different kinds be equal. The second bound keeps the index within int32_t.
        for (size_t i = 0; i < n && i <= size_t(INT32_MAX); ++i) {
          if (equal(h->array.items[i], valueOf(value), 0)) {
            *out = int32_t(i);
            break;
          }
        }
        return 0;
      });
    },
    nullptr,
    nullptr,
    nullptr,
    // 16: range copy
    [](mzVariantArrayH source, uint32_t first, uint32_t count, mzVariantArrayH* out) {
      return guarded([&] {
        if (!out) return 1;
        auto* copy = new mzVariantArrayObjS{};
        const size_t n = sizeOf(source);
        if (first < n) {
          // The count is cut to what remains before it is added, so a huge count means "to the
          // end": with n = 5, first = 3 and count = UINT32_MAX, last is 3 + 2 = 5. A start past
          // the end gives an empty array with mode 0, not a failure.
          const size_t last = first + std::min<size_t>(count, n - first);
          copy->array.items.assign(source->array.items.begin() + first, source->array.items.begin() + last);
          copy->array.mode = source->array.mode;
        }
        *out = copy;
        return 0;
      });
    },
    // 17: clear
    [](mzVariantArrayH h) -> int32_t {
      if (!h) return 1;
      // Only the elements go; the mode stays, unlike assignment from a null source.
      h->array.items.clear();
      return 0;
    },
    // 18: remove a range
    [](mzVariantArrayH h, uint32_t first, uint32_t count) {
      return guarded([&] {
        const size_t n = sizeOf(h);
        // Unlike the range copy, a start at or past the end is a failure here, which also covers a
        // null handle. A count of 0 succeeds and removes nothing.
        if (first >= n) return 1;
        auto& items = h->array.items;
        items.erase(items.begin() + first, items.begin() + first + std::min<size_t>(count, n - first));
        return 0;
      });
    },
    // 19, 20: mode
    [](mzVariantArrayH h, uint32_t mode) -> int32_t {
      if (!h) return 1;
      h->array.mode = mode;
      return 0;
    },
    [](mzVariantArrayH h, uint32_t* out) -> int32_t {
      if (!out) return 1;
      *out = h ? h->array.mode : 0;
      return 0;
    },
};

}  // namespace

KORV_ENGINE_EXPORT void getVariantArrayService(const mzVariantArrayServiceS** out) {
  if (out) *out = &kService;
}
