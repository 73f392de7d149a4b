#pragma once
// Globally unique identifiers (GUID, IID, CLSID), their text forms, and the binding of an
// interface type to its IID that `__uuidof` reads.
#include <cstring>
#include <type_traits>

#include "com/base.h"

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16, "GUID layout is the platform's");

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using LPGUID = GUID*;
using LPCLSID = CLSID*;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }

namespace korv_guid_detail {
constexpr int hexValue(char c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}
constexpr uint32_t hexField(const char* text, int at, int digits) {
  uint32_t value = 0;
  for (int i = 0; i < digits; ++i) {
    const int d = hexValue(text[at + i]);
    if (d < 0) throw "bad hex digit in GUID text";  // a compile-time error in constant evaluation
    value = value * 16 + static_cast<uint32_t>(d);
  }
  return value;
}
}  // namespace korv_guid_detail

// A GUID from its text "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", with or without braces, at compile
// time; malformed text does not compile.
constexpr GUID korvGuid(const char* text) {
  using namespace korv_guid_detail;
  const int o = text[0] == '{' ? 1 : 0;
  if (text[o + 8] != '-' || text[o + 13] != '-' || text[o + 18] != '-' || text[o + 23] != '-')
    throw "bad GUID text";
  GUID g{hexField(text, o, 8), static_cast<uint16_t>(hexField(text, o + 9, 4)),
         static_cast<uint16_t>(hexField(text, o + 14, 4)), {}};
  g.Data4[0] = static_cast<uint8_t>(hexField(text, o + 19, 2));
  g.Data4[1] = static_cast<uint8_t>(hexField(text, o + 21, 2));
  for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<uint8_t>(hexField(text, o + 24 + 2 * i, 2));
  return g;
}

inline constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr IID IID_NULL = GUID_NULL;
inline constexpr CLSID CLSID_NULL = GUID_NULL;

// The IID bound to an interface type. The primary template is left undefined: `__uuidof` of a type
// without a binding does not compile.
template <class T>
struct korvUuidTraitT;

template <class T>
constexpr const IID& korvUuidOf() {
  return korvUuidTraitT<std::remove_cv_t<T>>::value;
}

// `__uuidof(Interface)`: the interface's IID (types only).
#define __uuidof(T) ::korvUuidOf<T>()

// Binds `type` (a type name, qualified when in a namespace) to a constant IID object. Use at global
// scope.
#define KORV_BIND_UUID(type, iidObject)             \
  template <>                                       \
  struct korvUuidTraitT<type> {                     \
    static constexpr const IID& value = iidObject;  \
  }

// Declares the constant IID_<name> from its text and binds the interface <name> to it.
#define KORV_DEFINE_IID(name, text)                    \
  inline constexpr IID IID_##name = korvGuid(text);    \
  KORV_BIND_UUID(name, IID_##name)

// Text forms. The registry form is "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper case, braces).

// Parses the registry form (braces required, either case). S_OK; CO_E_CLASSSTRING for null or any
// other text (*clsid is then zeroed); E_INVALIDARG for a null out.
KORVOLE_API HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
// As CLSIDFromString for an interface id; failure: CO_E_IIDSTRING (*iid zeroed), E_INVALIDARG for a
// null out.
KORVOLE_API HRESULT IIDFromString(LPCOLESTR text, IID* iid);
// A new registry-form text allocated with CoTaskMemAlloc (the caller frees it with CoTaskMemFree):
// S_OK; E_INVALIDARG for a null out; E_OUTOFMEMORY.
KORVOLE_API HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);
KORVOLE_API HRESULT StringFromIID(REFIID iid, LPOLESTR* text);
// Writes the registry form with its NUL into buffer: the number of code units written including
// the NUL (39), or 0 when the buffer is null or shorter than 39.
KORVOLE_API int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int capacity);
