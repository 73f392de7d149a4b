/*
 * Converts GUIDs to and from the braced text form of 38 characters. The public functions are thin
 * wrappers: both parsers go through fromString, which differs only in the error code for malformed
 * text, and all formatting ends in formatGuid. Parsing and formatting use the same fixed character
 * positions, so a change to one must be matched in the other.
 */
#include "com/guid.h"

#include <cstring>

#include "com/classreg.h"

namespace {

constexpr int kTextLength = 38;  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"

// Returns -1 for anything that is not a hex digit, including the terminating zero, and accepts
// both cases.
int hexDigit(OLECHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// At most 8 digits fit the 32-bit value; more would push the first ones out.
bool readHex(const OLECHAR* text, int digits, uint32_t& value) {
  value = 0;
  for (int i = 0; i < digits; ++i) {
    const int d = hexDigit(text[i]);
    if (d < 0) return false;
    value = value * 16 + static_cast<uint32_t>(d);
  }
  return true;
}

// Parses exactly the registry form; anything after the closing brace is an error.
bool parseGuid(LPCOLESTR text, GUID& out) {
  if (!text || text[0] != u'{') return false;
  // A shorter string must be rejected before the fixed positions below are read, or they would lie
  // past its end.
  for (int i = 1; i < kTextLength; ++i)
    if (text[i] == 0) return false;
  if (text[37] != u'}' || text[38] != 0) return false;
  if (text[9] != u'-' || text[14] != u'-' || text[19] != u'-' || text[24] != u'-') return false;
  uint32_t v = 0;
  if (!readHex(text + 1, 8, out.Data1)) return false;
  if (!readHex(text + 10, 4, v)) return false;
  out.Data2 = static_cast<uint16_t>(v);
  if (!readHex(text + 15, 4, v)) return false;
  out.Data3 = static_cast<uint16_t>(v);
  // Offsets of the digit pairs of Data4. They step by 2 except from 22 to 25, where the dash at 24
  // is skipped.
  const int at[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!readHex(text + at[i], 2, v)) return false;
    out.Data4[i] = static_cast<uint8_t>(v);
  }
  return true;
}

void writeHex(OLECHAR* out, uint32_t value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  // Fills from the right and pads with zeros: 0x2F in 4 digits becomes "002F".
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = static_cast<OLECHAR>(kDigits[value & 0xF]);
    value >>= 4;
  }
}

void formatGuid(REFGUID g, OLECHAR* out) {
  out[0] = u'{';
  writeHex(out + 1, g.Data1, 8);
  out[9] = u'-';
  writeHex(out + 10, g.Data2, 4);
  out[14] = u'-';
  writeHex(out + 15, g.Data3, 4);
  out[19] = u'-';
  writeHex(out + 20, g.Data4[0], 2);
  writeHex(out + 22, g.Data4[1], 2);
  out[24] = u'-';
  for (int i = 0; i < 6; ++i) writeHex(out + 25 + 2 * i, g.Data4[2 + i], 2);
  out[37] = u'}';
  out[38] = 0;
}

HRESULT fromString(LPCOLESTR text, GUID* out, HRESULT malformed) {
  if (!out) return E_INVALIDARG;
  // Parsing goes into a local, because parseGuid may fail with some fields already written. The
  // caller gets either a whole GUID or GUID_NULL.
  GUID parsed{};
  if (!parseGuid(text, parsed)) {
    *out = GUID_NULL;
    return malformed;
  }
  *out = parsed;
  return S_OK;
}

HRESULT toString(REFGUID guid, LPOLESTR* text) {
  if (!text) return E_INVALIDARG;
  *text = static_cast<LPOLESTR>(CoTaskMemAlloc((kTextLength + 1) * sizeof(OLECHAR)));
  if (!*text) return E_OUTOFMEMORY;
  formatGuid(guid, *text);
  return S_OK;
}

}  // namespace

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) { return fromString(text, clsid, CO_E_CLASSSTRING); }

HRESULT IIDFromString(LPCOLESTR text, IID* iid) { return fromString(text, iid, CO_E_IIDSTRING); }

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) { return toString(clsid, text); }

HRESULT StringFromIID(REFIID iid, LPOLESTR* text) { return toString(iid, text); }

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int capacity) {
  // The buffer needs 39 characters, and the returned length counts the terminator too. Nothing is
  // written when it is too small.
  if (!buffer || capacity < kTextLength + 1) return 0;
  formatGuid(guid, buffer);
  return kTextLength + 1;
}
