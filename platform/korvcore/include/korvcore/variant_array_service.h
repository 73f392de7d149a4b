#pragma once
// The engine's variant-array service: a table of operations by position, handed out by the export
// "getVariantArrayService".
//
// An array handle owns an ordered list of variant values (value model: variant_service.h). Elements
// are held by value: writing or appending stores a copy of the variant, reading gives a new copy.
// Indexes count from 0. Every operation returns an int32_t status, 0 on success; a null array handle
// has size 0, and operations that would change it do nothing and return 1. An index at or past the
// end fails (1) and changes nothing. A null variant handle given as a value stores an empty element.
//
// The mode (position 19) is a word the array carries along with copies; the engine gives it no
// meaning of its own (callers pass 0).
//
// The service accepts concurrent calls on distinct handles; one handle is used by one thread at a
// time.
#include <cstddef>
#include <cstdint>

#include "korvcore/exports.h"
#include "korvcore/value_types.h"

struct mzVariantArrayServiceS {
  int32_t (*serviceQuery)(const mzEngineIIDS* id, void** out);                   // 0
  int32_t (*serviceAddRef)();                                                    // 1
  int32_t (*serviceRelease)();                                                   // 2
  int32_t (*createEmpty)(mzVariantArrayH* out);                                  // 3
  int32_t (*createCopy)(mzVariantArrayH source, mzVariantArrayH* out);           // 4
  int32_t (*release)(mzVariantArrayH* h);  // 5: releases *h (null is fine) and nulls it
  int32_t (*assign)(mzVariantArrayH h, mzVariantArrayH source);                  // 6
  int32_t (*resize)(mzVariantArrayH h, uint32_t count);  // 7: new elements are empty
  // 8: a copy of element `index` into *out (created when *out is null, else assigned into it).
  int32_t (*getElement)(mzVariantArrayH h, uint32_t index, mzVariantH* out);
  int32_t (*setElement)(mzVariantArrayH h, uint32_t index, mzVariantH value);    // 9
  int32_t (*size)(mzVariantArrayH h, uint32_t* out);                             // 10
  int32_t (*append)(mzVariantArrayH h, mzVariantH value);                        // 11
  // 12: index of the first element equal to value (comparison flags 0), -1 when none.
  int32_t (*indexOf)(mzVariantArrayH h, mzVariantH value, int32_t* out);
  void* reserved13;                                                              // 13
  void* reserved14;                                                              // 14
  void* reserved15;                                                              // 15
  // 16: a new array with up to `count` elements from `first` on (clipped to the end).
  int32_t (*copyRange)(mzVariantArrayH source, uint32_t first, uint32_t count, mzVariantArrayH* out);
  int32_t (*clear)(mzVariantArrayH h);                                           // 17
  // 18: removes up to `count` elements from `first` on; fails when first is past the end.
  int32_t (*removeRange)(mzVariantArrayH h, uint32_t first, uint32_t count);
  int32_t (*setMode)(mzVariantArrayH h, uint32_t mode);                          // 19
  int32_t (*getMode)(mzVariantArrayH h, uint32_t* out);                          // 20
};

static_assert(offsetof(mzVariantArrayServiceS, size) == 10 * sizeof(void*), "positions are fixed");
static_assert(offsetof(mzVariantArrayServiceS, setMode) == 19 * sizeof(void*), "positions are fixed");

// The export: fills *out with the service's table (which lives as long as the library).
typedef void (*mzGetVariantArrayServiceFn)(const mzVariantArrayServiceS** out);
KORV_ENGINE_EXPORT void getVariantArrayService(const mzVariantArrayServiceS** out);
