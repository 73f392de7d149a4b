#pragma once
// The engine's environment service: a table of operations by position, handed out by the export
// "getEnvService".
//
// An environment object names one variable of the process environment; it reads and changes the
// live environment, not a copy. Names are looked up exactly first and, where asked, then ignoring
// case (the first such match wins). Every operation returns 0 on success and 1 on failure. The
// service's own reads and changes of the environment are serialised; the process environment is
// shared with all other code of the process.
#include <cstddef>
#include <cstdint>

#include "korvcore/exports.h"
#include "korvcore/value_types.h"

class mzComStringC;
typedef struct mzEnvObjS* mzEnvH;

struct mzEnvServiceS {
  // 0 to 2: the service's own interface; the table is static (nothing answered, counts 1).
  int32_t (*serviceQuery)(const mzEngineIIDS* id, void** out);                        // 0
  int32_t (*serviceAddRef)();                                                         // 1
  int32_t (*serviceRelease)();                                                        // 2
  // An object for the variable called name (UTF-16). Fails for a null or empty name and for a
  // name holding '=' or a NUL character.
  int32_t (*create)(const mzComStringC* name, mzEnvH* out);                           // 3
  // Frees the object (nothing for null); the caller clears its handle.
  int32_t (*destroy)(mzEnvH h);                                                       // 4
  // Sets the variable to value; a null value removes it. A value holding a NUL fails.
  int32_t (*assign)(mzEnvH h, const mzComStringC* value);                             // 5
  // Whether the variable is set with a value of at least minLength code units.
  int32_t (*isSet)(mzEnvH h, bool ignoreCase, int32_t minLength, uint8_t* out);       // 6
  // The variable's value: 0 and the value, or 1 and the empty text when it is not set.
  int32_t (*value)(mzEnvH h, bool ignoreCase, mzComStringC* out);                     // 7
};

static_assert(offsetof(mzEnvServiceS, create) == 3 * sizeof(void*));
static_assert(offsetof(mzEnvServiceS, isSet) == 6 * sizeof(void*));

typedef void (*mzGetEnvServiceFn)(const mzEnvServiceS** out);
KORV_ENGINE_EXPORT void getEnvService(const mzEnvServiceS** out);
