#pragma once
// The engine's data-stream service: a table of operations by position, handed out by the export
// "getDataStreamService".
//
// A data stream is a sequence of typed items with a read position. Writes append at the end; reads
// take the next unread item, which must be of the kind read: a read of another kind, or past the
// end, fails, leaves the destination and the read position unchanged and sets the status. Native
// value types write themselves as a sequence of items and read themselves back in the same order;
// doubles keep every bit (negative zero, NaN payloads).
//
// Status (position 23): 0 good, 1 a read ran past the end, 2 a read found another kind of item,
// 3 no stream (null handle), 4 a value could not be stored (a variant holding an interface
// pointer, or arrays nested more than 256 deep). The first failure sticks: later reads fail until the stream is discarded; writes still
// append. Position 24 tells whether every item has been read, 25 whether nothing was written.
//
// Every operation returns an int32_t status, 0 on success. Operations on a null stream handle fail
// (1) and change nothing; the status queries then give 3 / 1 / 1. Handle-valued reads fill an
// existing handle of the caller (a null handle fails).
//
// A copy (position 4) has the same items, read position and status; a derived stream (6) has the
// same items, read from the start, with status 0.
//
// The service accepts concurrent calls on distinct handles; one handle is used by one thread at a
// time.
#include <cstddef>
#include <cstdint>

#include "korvcore/exports.h"
#include "korvcore/string_service.h"
#include "korvcore/value_types.h"

enum : uint8_t {
  mzDS_GOOD = 0,
  mzDS_PAST_END = 1,
  mzDS_WRONG_KIND = 2,
  mzDS_NO_STREAM = 3,
  mzDS_NOT_STORABLE = 4,
};

struct mzDataStreamServiceS {
  int32_t (*serviceQuery)(const mzEngineIIDS* id, void** out);                   // 0
  int32_t (*serviceAddRef)();                                                    // 1
  int32_t (*serviceRelease)();                                                   // 2
  int32_t (*createEmpty)(mzDataStreamH* out);                                    // 3
  int32_t (*createCopy)(mzDataStreamH source, mzDataStreamH* out);               // 4
  int32_t (*release)(mzDataStreamH* h);  // 5: releases *h (null is fine) and nulls it
  int32_t (*derive)(mzDataStreamH h, mzDataStreamH* out);                        // 6
  int32_t (*writeString)(mzDataStreamH h, mzStringHandle value);                 // 7
  int32_t (*readString)(mzDataStreamH h, mzStringHandle value);                  // 8
  int32_t (*writeVariant)(mzDataStreamH h, mzVariantH value);                    // 9
  int32_t (*readVariant)(mzDataStreamH h, mzVariantH value);                     // 10
  int32_t (*writeBinary)(mzDataStreamH h, mzBinaryH value);                      // 11
  int32_t (*readBinary)(mzDataStreamH h, mzBinaryH value);                       // 12
  int32_t (*writeBool)(mzDataStreamH h, const bool* value);                      // 13
  int32_t (*readBool)(mzDataStreamH h, bool* value);                             // 14
  int32_t (*writeInt)(mzDataStreamH h, const int32_t* value);                    // 15
  int32_t (*readInt)(mzDataStreamH h, int32_t* value);                           // 16
  int32_t (*writeUInt)(mzDataStreamH h, const uint32_t* value);                  // 17
  int32_t (*readUInt)(mzDataStreamH h, uint32_t* value);                         // 18
  int32_t (*writeInt64)(mzDataStreamH h, const int64_t* value);                  // 19
  int32_t (*readInt64)(mzDataStreamH h, int64_t* value);                         // 20
  int32_t (*writeDouble)(mzDataStreamH h, const double* value);                  // 21
  int32_t (*readDouble)(mzDataStreamH h, double* value);                         // 22
  int32_t (*status)(mzDataStreamH h, uint8_t* out);                              // 23
  int32_t (*atEnd)(mzDataStreamH h, uint8_t* out);                               // 24
  int32_t (*isEmpty)(mzDataStreamH h, uint8_t* out);                             // 25
};

static_assert(offsetof(mzDataStreamServiceS, writeDouble) == 21 * sizeof(void*), "positions are fixed");
static_assert(offsetof(mzDataStreamServiceS, isEmpty) == 25 * sizeof(void*), "positions are fixed");

// The export: fills *out with the service's table (which lives as long as the library).
typedef void (*mzGetDataStreamServiceFn)(const mzDataStreamServiceS** out);
KORV_ENGINE_EXPORT void getDataStreamService(const mzDataStreamServiceS** out);
