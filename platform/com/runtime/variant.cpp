// VARIANT operations: initialisation, clearing, deep copies and the coercions between types.
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "com/dispatch.h"
#include "com/safearray.h"
#include "vartypes.h"

using korvole::isValidVariantType;

// Overwrites without releasing, so it suits only storage that owns nothing yet; a live value needs
// VariantClear.
void VariantInit(VARIANTARG* value) {
  if (!value) return;
  std::memset(value, 0, sizeof(VARIANT));
  value->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* value) {
  if (!value) return E_INVALIDARG;
  // With an unknown type there is no telling what the value owns, so it is left untouched.
  if (!isValidVariantType(value->vt)) return DISP_E_BADVARTYPE;
  // A by-reference value merely points at data owned elsewhere, so only the pointer is dropped.
  if (!(value->vt & VT_BYREF)) {
    // VT_ARRAY is a flag combined with the element type, so it must be tested before the switch,
    // whose cases match bare types only.
    if (value->vt & VT_ARRAY) {
      const HRESULT hr = SafeArrayDestroy(value->parray);
      // A locked array cannot be destroyed. The value is then kept whole, so the caller can unlock
      // it and try again.
      if (FAILED(hr)) return hr;
    } else {
      switch (value->vt) {
        case VT_BSTR: SysFreeString(value->bstrVal); break;
        case VT_DISPATCH:
          if (value->pdispVal) value->pdispVal->Release();
          break;
        case VT_UNKNOWN:
          if (value->punkVal) value->punkVal->Release();
          break;
        default: break;
      }
    }
  }
  // Resetting to VT_EMPTY drops the released pointers, so clearing again is harmless.
  VariantInit(value);
  return S_OK;
}

namespace {

// A deep copy of source into the uninitialised target. On failure target is VT_EMPTY.
HRESULT copyInto(VARIANT& target, const VARIANT& source) {
  VariantInit(&target);
  // The bitwise copy already suffices for plain values and by-reference pointers. Only owned data
  // is replaced or given a reference below, and target is assigned after that has succeeded.
  VARIANT copy = source;
  if (!(source.vt & VT_BYREF)) {
    if (source.vt & VT_ARRAY) {
      const HRESULT hr = SafeArrayCopy(source.parray, &copy.parray);
      if (FAILED(hr)) return hr;
    } else if (source.vt == VT_BSTR) {
      if (source.bstrVal) {
        // The byte length keeps embedded nulls and odd sizes, as in an array's strings.
        copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(source.bstrVal), SysStringByteLen(source.bstrVal));
        if (!copy.bstrVal) return E_OUTOFMEMORY;
      }
    } else if (source.vt == VT_DISPATCH || source.vt == VT_UNKNOWN) {
      // punkVal and pdispVal share the union slot and IDispatch derives from IUnknown, so one call
      // serves both types.
      if (source.punkVal) source.punkVal->AddRef();
    }
  }
  target = copy;
  return S_OK;
}

// The value a VT_BYREF variant refers to, as a by-value VARIANT sharing its data (no copy).
HRESULT dereference(const VARIANT& source, VARIANT& out) {
  VariantInit(&out);
  if (!(source.vt & VT_BYREF)) {
    // out now shares the source's strings, arrays and objects. The caller must not clear it, or
    // the source's data would be freed.
    out = source;
    return S_OK;
  }
  if (!source.byref) return E_INVALIDARG;
  const VARTYPE base = source.vt & ~VT_BYREF;
  if (base == VT_VARIANT) {
    const VARIANT& inner = *source.pvarVal;
    // Just one level of reference is followed; a reference to another by-reference variant is
    // refused.
    if (inner.vt & VT_BYREF) return E_INVALIDARG;
    out = inner;
    return S_OK;
  }
  out.vt = base;
  if (base & VT_ARRAY) {
    out.parray = *source.pparray;
    return S_OK;
  }
  switch (base) {
    // A DECIMAL overlays the whole VARIANT, including vt, so the type has to be written again
    // after the assignment.
    case VT_DECIMAL: out.decVal = *source.pdecVal; out.vt = VT_DECIMAL; break;
    case VT_BSTR: out.bstrVal = *source.pbstrVal; break;
    case VT_DISPATCH: out.pdispVal = *source.ppdispVal; break;
    case VT_UNKNOWN: out.punkVal = *source.ppunkVal; break;
    // The union members begin at the same address, so the bytes placed in llVal read back
    // correctly through the member of the actual type.
    default: std::memcpy(&out.llVal, source.byref, korvole::elementSize(base)); break;
  }
  return S_OK;
}

// ----- coercion -----

enum class numKind { integer, unsignedInteger, real };
// kind steers the later steps: real values are rounded before going to an integer type, and
// unsigned ones are printed through an unsigned conversion.
struct numberS {
  numKind kind;
  long double value;  // exact for every 64-bit integer and every double
};

// Dates, currency and booleans count as numbers here. VT_DECIMAL does not, so changeType refuses
// to convert between it and the other number types.
bool isNumericType(VARTYPE t) {
  switch (t) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_I8: case VT_UI8:
    case VT_INT: case VT_UINT: case VT_R4: case VT_R8: case VT_DATE: case VT_CY: case VT_BOOL:
      return true;
    default: return false;
  }
}

bool isIntegerType(VARTYPE t) {
  switch (t) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_I8: case VT_UI8:
    case VT_INT: case VT_UINT: return true;
    default: return false;
  }
}

bool isUnsignedType(VARTYPE t) { return t == VT_UI1 || t == VT_UI2 || t == VT_UI4 || t == VT_UI8 || t == VT_UINT; }

// Callers must make sure that the type is numeric, as any other type yields 0 without an error.
numberS numberOf(const VARIANT& v) {
  switch (v.vt) {
    case VT_I1: return {numKind::integer, static_cast<long double>(v.cVal)};
    case VT_UI1: return {numKind::unsignedInteger, static_cast<long double>(v.bVal)};
    case VT_I2: return {numKind::integer, static_cast<long double>(v.iVal)};
    case VT_UI2: return {numKind::unsignedInteger, static_cast<long double>(v.uiVal)};
    case VT_I4: return {numKind::integer, static_cast<long double>(v.lVal)};
    case VT_UI4: return {numKind::unsignedInteger, static_cast<long double>(v.ulVal)};
    case VT_INT: return {numKind::integer, static_cast<long double>(v.intVal)};
    case VT_UINT: return {numKind::unsignedInteger, static_cast<long double>(v.uintVal)};
    case VT_I8: return {numKind::integer, static_cast<long double>(v.llVal)};
    case VT_UI8: return {numKind::unsignedInteger, static_cast<long double>(v.ullVal)};
    case VT_R4: return {numKind::real, static_cast<long double>(v.fltVal)};
    case VT_R8:
    case VT_DATE: return {numKind::real, static_cast<long double>(v.dblVal)};
    // Currency is an integer count of ten-thousandths: 12345 stands for 1.2345.
    case VT_CY: return {numKind::real, static_cast<long double>(v.cyVal.int64) / 10000.0L};
    // A true boolean is worth -1, so converting it to VT_I4 gives -1 and not 1.
    case VT_BOOL: return {numKind::integer, v.boolVal ? -1.0L : 0.0L};
    default: return {numKind::integer, 0.0L};
  }
}

// The integral value of a number for an integer target: reals are rounded half to even.
HRESULT integralOf(const numberS& n, long double lo, long double hi, long double& out) {
  long double v = n.value;
  if (n.kind == numKind::real) {
    // NaN would pass both range comparisons, so it needs its own test. Infinities are caught by
    // the range check.
    if (std::isnan(v)) return DISP_E_OVERFLOW;
    // Rounding comes before the range check. In the default rounding mode 2.5 becomes 2 and 3.5
    // becomes 4; for VT_UI1, 255.4 fits as 255 while 255.5 becomes 256 and overflows.
    v = std::nearbyint(v);
  }
  if (v < lo || v > hi) return DISP_E_OVERFLOW;
  out = v;
  return S_OK;
}

// Takes the range from the type of the VARIANT member it is given, so each width gets its own
// limits. The member is written only on success.
template <class T>
HRESULT storeIntegral(const numberS& n, T& field) {
  long double v = 0;
  const HRESULT hr = integralOf(n, static_cast<long double>(std::numeric_limits<T>::min()),
                                static_cast<long double>(std::numeric_limits<T>::max()), v);
  if (SUCCEEDED(hr)) field = static_cast<T>(v);
  return hr;
}

HRESULT numberTo(const numberS& n, bool fromBool, VARTYPE vt, VARIANT& out) {
  // The type is set before the outcome is known. After a failure out may carry it without a valid
  // number, but number types own nothing, so callers can simply drop it.
  out.vt = vt;
  // A true VARIANT_BOOL is all bits set in every unsigned width, as on the platform.
  if (fromBool && isUnsignedType(vt)) {
    // These values are set directly because true is held as -1, which the range check in
    // storeIntegral would reject for an unsigned type.
    const bool on = n.value != 0;
    switch (vt) {
      case VT_UI1: out.bVal = on ? 0xFF : 0; break;
      case VT_UI2: out.uiVal = on ? 0xFFFF : 0; break;
      case VT_UI4: out.ulVal = on ? 0xFFFFFFFFu : 0; break;
      case VT_UINT: out.uintVal = on ? 0xFFFFFFFFu : 0; break;
      default: out.ullVal = on ? ~0ull : 0; break;
    }
    return S_OK;
  }
  switch (vt) {
    case VT_I1: return storeIntegral(n, out.cVal);
    case VT_UI1: return storeIntegral(n, out.bVal);
    case VT_I2: return storeIntegral(n, out.iVal);
    case VT_UI2: return storeIntegral(n, out.uiVal);
    case VT_I4: return storeIntegral(n, out.lVal);
    case VT_UI4: return storeIntegral(n, out.ulVal);
    case VT_INT: return storeIntegral(n, out.intVal);
    case VT_UINT: return storeIntegral(n, out.uintVal);
    case VT_I8: return storeIntegral(n, out.llVal);
    case VT_UI8: return storeIntegral(n, out.ullVal);
    case VT_R4: {
      // Only finite values can be out of range; infinities and NaN pass through, as they have
      // float forms. The VT_R8 case works likewise.
      if (std::isfinite(n.value) && std::fabs(n.value) > FLT_MAX) return DISP_E_OVERFLOW;
      out.fltVal = static_cast<float>(n.value);
      return S_OK;
    }
    case VT_R8:
    case VT_DATE: {
      if (std::isfinite(n.value) && std::fabs(n.value) > DBL_MAX) return DISP_E_OVERFLOW;
      out.dblVal = static_cast<double>(n.value);
      return S_OK;
    }
    case VT_CY: {
      // Keeps four decimals: 1.23456 scales to 12345.6 and is stored as 12346.
      const long double scaled = std::nearbyint(n.value * 10000.0L);
      // The upper comparison includes equality because 2^63 itself does not fit in 64 signed bits,
      // whereas -2^63 does.
      if (std::isnan(scaled) || scaled < -9223372036854775808.0L || scaled >= 9223372036854775808.0L)
        return DISP_E_OVERFLOW;
      out.cyVal.int64 = static_cast<LONGLONG>(scaled);
      return S_OK;
    }
    // Tests the unrounded value, so 0.5 is true.
    case VT_BOOL: out.boolVal = n.value != 0 ? VARIANT_TRUE : VARIANT_FALSE; return S_OK;
    default: return DISP_E_TYPEMISMATCH;
  }
}

// Numbers as text: integers in full, reals with 15 (R4: 7) significant digits, exponent in upper
// case, always in the C locale.
HRESULT numberText(const VARIANT& v, USHORT flags, VARIANT& out) {
  char buffer[64];
  std::to_chars_result r{};
  if (v.vt == VT_BOOL) {
    const char* text = (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL)) ? (v.boolVal ? "True" : "False")
                                                                        : (v.boolVal ? "-1" : "0");
    std::strcpy(buffer, text);
    r.ptr = buffer + std::strlen(text);
  } else if (isIntegerType(v.vt)) {
    const numberS n = numberOf(v);
    // The largest VT_UI8 values exceed long long, so the conversion has to follow the kind.
    if (n.kind == numKind::unsignedInteger)
      r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<unsigned long long>(n.value));
    else
      r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(n.value));
  } else {
    const double d = static_cast<double>(numberOf(v).value);
    // A float widened to double shows its representation error at 15 digits: 0.1 as VT_R4 would
    // print as 0.100000001490116, while 7 digits give 0.1. The general format drops trailing zeros
    // and uses an exponent for large values, so 1e20 becomes 1E+20.
    const int digits = v.vt == VT_R4 ? 7 : 15;
    r = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::general, digits);
    for (char* p = buffer; p < r.ptr; ++p)
      if (*p == 'e') *p = 'E';
  }
  // The buffer holds only ASCII, so widening each char gives the right UTF-16 text.
  const std::u16string wide(buffer, r.ptr);
  out.vt = VT_BSTR;
  out.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  return out.bstrVal ? S_OK : E_OUTOFMEMORY;
}

// Folds only A to Z, on both sides. b must be ASCII, as its chars are compared directly with
// UTF-16 units.
bool equalsIgnoringCase(std::u16string_view a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t c = a[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    char d = b[i];
    if (d >= 'A' && d <= 'Z') d = static_cast<char>(d - 'A' + 'a');
    if (c != static_cast<char16_t>(d)) return false;
  }
  return true;
}

// A number from text in the C locale: optional blanks around, an optional sign, digits with an
// optional fraction and exponent. Integers keep their full 64-bit value.
HRESULT parseNumber(BSTR text, numberS& out) {
  // A null BSTR counts as empty text, which is refused below as not being a number.
  std::u16string_view view(text ? text : u"", SysStringLen(text));
  while (!view.empty() && (view.front() == u' ' || view.front() == u'\t')) view.remove_prefix(1);
  while (!view.empty() && (view.back() == u' ' || view.back() == u'\t')) view.remove_suffix(1);
  if (view.empty() || view.size() > 400) return DISP_E_TYPEMISMATCH;
  std::string narrow;
  for (char16_t c : view) {
    // Refusing non-ASCII first means that the narrowing cast cannot turn another character into a
    // digit.
    if (c > 0x7F) return DISP_E_TYPEMISMATCH;
    narrow.push_back(static_cast<char>(c));
  }
  const char* first = narrow.data();
  const char* last = first + narrow.size();
  // from_chars does not accept a leading plus, so one is skipped. A lone plus or a second one is
  // refused on the next line.
  if (*first == '+') ++first;
  if (first == last || *first == '+') return DISP_E_TYPEMISMATCH;
  long long integer = 0;
  // Signed, unsigned and real are tried in that order, and each must consume the whole text.
  // "18446744073709551615" overflows the signed attempt but fits the unsigned one; "1.5" stops
  // both integer attempts at the point and becomes a real.
  auto ri = std::from_chars(first, last, integer);
  if (ri.ec == std::errc() && ri.ptr == last) {
    out = {numKind::integer, static_cast<long double>(integer)};
    return S_OK;
  }
  unsigned long long uinteger = 0;
  auto ru = std::from_chars(first, last, uinteger);
  if (ru.ec == std::errc() && ru.ptr == last) {
    out = {numKind::unsignedInteger, static_cast<long double>(uinteger)};
    return S_OK;
  }
  double real = 0;
  auto rr = std::from_chars(first, last, real, std::chars_format::general);
  if (rr.ptr != last) return DISP_E_TYPEMISMATCH;
  if (rr.ec == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
  // from_chars also reads "inf" and "nan", which are not accepted as numbers here.
  if (rr.ec != std::errc() || !std::isfinite(real)) return DISP_E_TYPEMISMATCH;
  out = {numKind::real, static_cast<long double>(real)};
  return S_OK;
}

// Declared ahead because valueOfObject and changeType call each other.
HRESULT changeType(VARIANT& out, const VARIANT& source, USHORT flags, VARTYPE vt);

// An object's value: its DISPID_VALUE property, converted.
HRESULT valueOfObject(IDispatch* object, USHORT flags, VARTYPE vt, VARIANT& out) {
  if (!object || (flags & VARIANT_NOVALUEPROP)) return DISP_E_TYPEMISMATCH;
  VARIANT value;
  VariantInit(&value);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  HRESULT hr = object->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &value,
                              nullptr, nullptr);
  // Whatever the object's own error was, the caller sees a type mismatch.
  if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
  if (value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN)
    hr = DISP_E_TYPEMISMATCH;  // no second round through another object
  else
    hr = changeType(out, value, flags, vt);
  // out has data of its own by now, so the property value can be released.
  VariantClear(&value);
  return hr;
}

// Expects a source already dereferenced and writes an independent value to out, whose old content
// is not released. The order of the tests matters, as later ones rely on the types excluded before
// them.
HRESULT changeType(VARIANT& out, const VARIANT& source, USHORT flags, VARTYPE vt) {
  VariantInit(&out);
  const VARTYPE from = source.vt;
  // Tested first so that arrays, VT_NULL and other types with no conversions can still be copied
  // to their own type.
  if (from == vt) return copyInto(out, source);
  if ((from | vt) & VT_ARRAY) return DISP_E_TYPEMISMATCH;

  // Every non-array value converts to VT_EMPTY, even VT_NULL, which converts to nothing else but
  // itself.
  if (vt == VT_EMPTY) return S_OK;
  if (from == VT_NULL || vt == VT_NULL) return DISP_E_TYPEMISMATCH;

  if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
    if (from != VT_DISPATCH && from != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
    out.vt = vt;
    // A null pointer succeeds and becomes a null pointer of the requested interface type.
    if (!source.punkVal) return S_OK;
    void* queried = nullptr;
    const HRESULT hr = source.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &queried);
    if (FAILED(hr)) {
      out.vt = VT_EMPTY;
      return hr;
    }
    // byref occupies the same union slot as pdispVal and punkVal. The reference QueryInterface
    // added now belongs to out.
    out.byref = queried;
    return S_OK;
  }
  if (from == VT_DISPATCH) return valueOfObject(source.pdispVal, flags, vt, out);
  if (from == VT_UNKNOWN) return DISP_E_TYPEMISMATCH;

  // Error codes travel only to and from the integer types.
  if (from == VT_ERROR) {
    if (vt != VT_I4 && vt != VT_UI4 && vt != VT_INT && vt != VT_UINT) return DISP_E_TYPEMISMATCH;
    VARIANT code;
    VariantInit(&code);
    code.vt = VT_I4;
    code.lVal = source.scode;
    return numberTo(numberOf(code), false, vt, out);
  }
  if (vt == VT_ERROR) {
    if (!isIntegerType(from)) return DISP_E_TYPEMISMATCH;
    VARIANT code;
    VariantInit(&code);
    // An unsigned source goes through VT_UI4 so that codes with the top bit set fit: 0x80004005
    // would overflow VT_I4. Reading lVal afterwards yields the same 32 bits as a signed code.
    const HRESULT hr = numberTo(numberOf(source), false, isUnsignedType(from) ? VT_UI4 : VT_I4, code);
    if (FAILED(hr)) return hr;
    out.vt = VT_ERROR;
    out.scode = code.lVal;
    return S_OK;
  }

  if (vt == VT_BSTR) {
    if (from == VT_EMPTY) {
      out.vt = VT_BSTR;
      // An empty value becomes an allocated string of length 0, not a null BSTR.
      out.bstrVal = SysAllocStringLen(u"", 0);
      return out.bstrVal ? S_OK : E_OUTOFMEMORY;
    }
    if (isNumericType(from)) return numberText(source, flags, out);
    return DISP_E_TYPEMISMATCH;
  }

  if (!isNumericType(vt)) return DISP_E_TYPEMISMATCH;
  if (from == VT_EMPTY) {
    out.vt = vt;  // zero of every numeric type, VARIANT_FALSE
    return S_OK;
  }
  if (from == VT_BSTR) {
    // The two words are recognised only for a boolean target. Other text must parse as a number,
    // so "0" gives false and "-1" gives true.
    if (vt == VT_BOOL) {
      const std::u16string_view text(source.bstrVal ? source.bstrVal : u"", SysStringLen(source.bstrVal));
      if (equalsIgnoringCase(text, "true") || equalsIgnoringCase(text, "false")) {
        out.vt = VT_BOOL;
        out.boolVal = equalsIgnoringCase(text, "true") ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
      }
    }
    numberS n{};
    const HRESULT hr = parseNumber(source.bstrVal, n);
    if (FAILED(hr)) return hr;
    return numberTo(n, false, vt, out);
  }
  // The boolean origin is passed on because numberOf has already reduced true to -1, and unsigned
  // targets need all bits set.
  if (isNumericType(from)) return numberTo(numberOf(source), from == VT_BOOL, vt, out);
  return DISP_E_TYPEMISMATCH;
}

}  // namespace

// The destination is cleared before the copy is made, so a failed copy leaves it VT_EMPTY.
// VariantCopyInd differs: it keeps the old value until the copy exists.
HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* source) {
  if (!dest || !source) return E_INVALIDARG;
  // Copying a value onto itself would otherwise clear the source before it is read.
  if (dest == source) return S_OK;
  if (!isValidVariantType(source->vt)) return DISP_E_BADVARTYPE;
  const HRESULT cleared = VariantClear(dest);
  if (FAILED(cleared)) return cleared;
  return copyInto(*dest, *source);
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANTARG* source) {
  if (!dest || !source) return E_INVALIDARG;
  if (!isValidVariantType(source->vt)) return DISP_E_BADVARTYPE;
  // Only borrows the source's data, so it must not be cleared on any path.
  VARIANT value;
  HRESULT hr = dereference(*source, value);
  if (FAILED(hr)) return hr;
  VARIANT copy;
  // The copy is complete before dest is cleared, since source may be dest itself or refer to data
  // that dest owns.
  hr = copyInto(copy, value);
  if (FAILED(hr)) return hr;
  hr = VariantClear(dest);
  if (FAILED(hr)) {
    // dest could not be cleared, for example because it holds a locked array, so the finished copy
    // is released and dest keeps its value.
    VariantClear(&copy);
    return hr;
  }
  *dest = copy;
  return S_OK;
}

// The locale argument is ignored, and numbers are read and written in the C locale. dest changes
// only once the conversion has succeeded.
HRESULT VariantChangeTypeEx(VARIANTARG* dest, const VARIANTARG* source, LCID, USHORT flags, VARTYPE vt) {
  if (!dest || !source) return E_INVALIDARG;
  if (!isValidVariantType(source->vt)) return DISP_E_BADVARTYPE;
  // The result must own its data, so a by-reference target type is refused.
  if ((vt & VT_BYREF) || !isValidVariantType(vt)) return DISP_E_BADVARTYPE;
  VARIANT value;
  HRESULT hr = dereference(*source, value);
  if (FAILED(hr)) return hr;
  VARIANT converted;
  hr = changeType(converted, value, flags, vt);
  if (FAILED(hr)) return hr;
  // The converted value owns its own data, so dest may be the source itself.
  hr = VariantClear(dest);
  if (FAILED(hr)) {
    VariantClear(&converted);
    return hr;
  }
  *dest = converted;
  return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* source, USHORT flags, VARTYPE vt) {
  return VariantChangeTypeEx(dest, source, LOCALE_USER_DEFAULT, flags, vt);
}
