/*
 * Decides from one size table which types a VARIANT or a SAFEARRAY may hold: a size of 0 means
 * unsupported, and the other checks build on that.
 */
#include "vartypes.h"

namespace korvole {

ULONG elementSize(VARTYPE base) {
  switch (base) {
    case VT_I1:
    case VT_UI1: return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR: return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_DATE:
    case VT_CY: return 8;
    case VT_DECIMAL: return sizeof(DECIMAL);
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN: return sizeof(void*);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
  }
}

bool isArrayElementType(VARTYPE base) { return elementSize(base) != 0; }

bool isValueType(VARTYPE base) { return base == VT_EMPTY || base == VT_NULL || (base != VT_VARIANT && elementSize(base) != 0); }

bool isValidVariantType(VARTYPE vt) {
  if (vt & (VT_VECTOR | VT_RESERVED)) return false;
  const VARTYPE base = vt & VT_TYPEMASK;
  if (vt & VT_ARRAY) return isArrayElementType(base);
  // A reference may point to a VARIANT, though a VARIANT cannot hold one by value, so VT_BYREF |
  // VT_VARIANT passes and plain VT_VARIANT does not.
  if (vt & VT_BYREF) return base != VT_EMPTY && base != VT_NULL && isArrayElementType(base);
  return isValueType(base);
}

}  // namespace korvole
