#pragma once
// Writing into engine strings in place, beside the string service: the export
// "getStringUnitsService".
//
// Writers of long texts (the tree library's text form) add their text to an existing string piece
// by piece. The string service's own operations take whole string objects, so every piece would be
// copied into a new object first (and once more on the way in); these operations copy the caller's
// units into the string itself, once, and the string keeps its storage (and the capacity it grew
// to) across clears.
//
// The rules of korvcore/string_service.h hold: a null handle fails, lengths are signed 32-bit
// counts of UTF-16 code units, and no operation throws. A failed call leaves the string unchanged.
#include <cstdint>

#include "korvcore/exports.h"
#include "korvcore/string_service.h"

struct mzStringUnitsServiceS {
  // Appends exactly count code units (NULs included); count 0 changes nothing. A negative count,
  // null units with a positive count, or a length past INT32_MAX fails.
  int32_t (*appendUnits)(mzStringHandle h, const char16_t* units, int32_t count);
};

typedef void (*mzGetStringUnitsServiceFn)(const mzStringUnitsServiceS** out);
KORV_ENGINE_EXPORT void getStringUnitsService(const mzStringUnitsServiceS** out);
