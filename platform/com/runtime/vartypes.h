#pragma once
// What the runtime knows of each value type: which types a VARIANT and a SAFEARRAY may hold, and
// the size of an array element.
#include "com/variant.h"

namespace korvole {

// True for a base type (no flags) a VARIANT may hold by value.
bool isValueType(VARTYPE base);
// True for a base type a SAFEARRAY may hold.
bool isArrayElementType(VARTYPE base);
// True when vt (with its flags) is a valid VARIANT type.
bool isValidVariantType(VARTYPE vt);
// Element size of an array of `base`, 0 for an unsupported type.
ULONG elementSize(VARTYPE base);

}  // namespace korvole
