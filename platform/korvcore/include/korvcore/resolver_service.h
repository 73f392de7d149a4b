#pragma once
// The engine's resolver service: a table of operations by position, handed out by the export
// "getResolverService".
//
// Resolving a text replaces the references to variables known to the engine by their values. The
// reference forms are those of the start environment: $NAME, $(NAME), ${NAME} and %NAME%, where a
// name of the $ forms is a run of letters, '_' and the digits 0 to 8 (a 9 ends it). Names compare
// ignoring case. Values are resolved again in the same way; a reference of a value to its own name
// becomes empty, and longer cycles stop after 32 passes with the remaining references left as
// written. A reference that no selected source knows, and one with an empty name, stays as written.
//
// Sources, selected by bits and asked in this order (the first that knows the name wins):
//   0x20  engine variables, set through korvResolverSetVariable;
//   0x10  installation values: BRELLIX, the installation folder that holds bin/x86/64 (or /32)
//         with this library (known only when the library lies in such a folder);
//   0x08  the process environment (exact name first, then ignoring case);
//   0x01  system values: OSNAME "x86", OSSIZE "64" or "32", OSDLLEXT "so".
// Bits 0x02 and 0x04 (the registry sources of the start environment) have no source in the engine.
// Callers pass 63 for every source.
#include <cstddef>
#include <cstdint>

#include "korvcore/exports.h"
#include "korvcore/value_types.h"

class mzComStringC;

enum : uint32_t {
  mzRESOLVE_SYSTEM = 0x01,
  mzRESOLVE_ENVIRONMENT = 0x08,
  mzRESOLVE_INSTALLATION = 0x10,
  mzRESOLVE_ENGINE = 0x20,
  mzRESOLVE_ALL = 63,
};

struct mzResolverServiceS {
  // 0 to 2: the service's own interface; the table is static (nothing answered, counts 1).
  int32_t (*serviceQuery)(const mzEngineIIDS* id, void** out);                            // 0
  int32_t (*serviceAddRef)();                                                             // 1
  int32_t (*serviceRelease)();                                                            // 2
  // *result receives the resolved text (filled into the caller's string object). 0 on success,
  // 1 for a null result.
  int32_t (*resolve)(const mzComStringC* text, mzComStringC* result, uint32_t bits);      // 3
  // 1 when a selected source knows the name (argument: const mzComStringC*), else 0.
  int64_t (*isKnown)(const void* name, uint64_t bits);                                    // 4
  // The number of references in the text (argument: const mzComStringC*) that the selected
  // sources leave unresolved; 0 means the text resolves completely.
  int64_t (*unresolvedCount)(const void* text, uint64_t bits);                            // 5
};

static_assert(offsetof(mzResolverServiceS, resolve) == 3 * sizeof(void*));
static_assert(offsetof(mzResolverServiceS, unresolvedCount) == 5 * sizeof(void*));

typedef void (*mzGetResolverServiceFn)(const mzResolverServiceS** out);
KORV_ENGINE_EXPORT void getResolverService(const mzResolverServiceS** out);

// Sets (value not null) or removes (value null) an engine variable; names are UTF-8 and compare
// ignoring case.
KORV_ENGINE_EXPORT void korvResolverSetVariable(const char* name, const char* value);
