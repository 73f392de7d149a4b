#pragma once
// The engine's binary-data service: a table of operations by position, handed out by the export
// "getBinaryService".
//
// A binary handle owns a block of bytes. Every operation returns an int32_t status, 0 on success. A
// null handle has size 0 and no data; operations that would change it do nothing and return 1 (an
// assignment has no creation step). Release accepts the address of a null handle.
//
// The address given by position 9 points into the block; it stays valid until the block is changed
// or released, and is null for an empty block.
//
// The service accepts concurrent calls on distinct handles; one handle is used by one thread at a
// time.
#include <cstddef>
#include <cstdint>

#include "korvcore/exports.h"
#include "korvcore/value_types.h"

struct mzBinaryServiceS {
  int32_t (*serviceQuery)(const mzEngineIIDS* id, void** out);                   // 0
  int32_t (*serviceAddRef)();                                                    // 1
  int32_t (*serviceRelease)();                                                   // 2
  int32_t (*createEmpty)(mzBinaryH* out);                                        // 3
  int32_t (*createCopy)(mzBinaryH source, mzBinaryH* out);                       // 4
  // 5: a new block holding a copy of `count` bytes (bytes may be null only when count is 0).
  int32_t (*createFrom)(const void* bytes, uint32_t count, mzBinaryH* out);
  int32_t (*release)(mzBinaryH* h);  // 6: releases *h (null is fine) and nulls it
  int32_t (*size)(mzBinaryH h, uint32_t* out);                                   // 7
  // 8: replaces the contents by a copy of `count` bytes; the bytes may lie inside the block itself.
  int32_t (*setData)(mzBinaryH h, const void* bytes, uint32_t count);
  int32_t (*data)(mzBinaryH h, void** out);                                      // 9
  void* reserved10;                                                              // 10
  void* reserved11;                                                              // 11
  int32_t (*assign)(mzBinaryH h, mzBinaryH source);                              // 12
};

static_assert(offsetof(mzBinaryServiceS, assign) == 12 * sizeof(void*), "positions are fixed");

// The export: fills *out with the service's table (which lives as long as the library).
typedef void (*mzGetBinaryServiceFn)(const mzBinaryServiceS** out);
KORV_ENGINE_EXPORT void getBinaryService(const mzBinaryServiceS** out);
