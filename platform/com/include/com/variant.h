#pragma once
// VARIANT, the automation value, with its accessors and the runtime's operations on it; the
// argument records of IDispatch::Invoke (DISPPARAMS, EXCEPINFO) and their constants.
#include "com/bstr.h"
#include "com/unknwn.h"

class IDispatch;
class IRecordInfo;
struct SAFEARRAY;

// Value types. VT_BYREF and VT_ARRAY are flags on a base type.
enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_DECIMAL = 14,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_VOID = 24,
  VT_HRESULT = 25,
  VT_PTR = 26,
  VT_SAFEARRAY = 27,
  VT_CARRAY = 28,
  VT_USERDEFINED = 29,
  VT_LPSTR = 30,
  VT_LPWSTR = 31,
  VT_RECORD = 36,
  VT_INT_PTR = 37,
  VT_UINT_PTR = 38,
  VT_VECTOR = 0x1000,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_RESERVED = 0x8000,
  VT_ILLEGAL = 0xFFFF,
  VT_ILLEGALMASKED = 0x0FFF,
  VT_TYPEMASK = 0x0FFF,
};

struct CY {
  LONGLONG int64;
};

struct DECIMAL {
  USHORT wReserved;
  BYTE scale;
  BYTE sign;
  ULONG Hi32;
  ULONGLONG Lo64;
};

// The automation value: a type tag and a union. The nameless members give the platform's field
// names (v.vt, v.lVal, v.bstrVal, ...).
struct VARIANT {
  union {
    struct {
      VARTYPE vt;
      WORD wReserved1;
      WORD wReserved2;
      WORD wReserved3;
      union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        FLOAT* pfltVal;
        DOUBLE* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        CY* pcyVal;
        DATE* pdate;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        PVOID byref;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        DECIMAL* pdecVal;
        CHAR* pcVal;
        USHORT* puiVal;
        ULONG* pulVal;
        ULONGLONG* pullVal;
        INT* pintVal;
        UINT* puintVal;
        struct {
          PVOID pvRecord;
          IRecordInfo* pRecInfo;
        } brecVal;
      };
    };
    DECIMAL decVal;
  };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;
using LPVARIANTARG = VARIANT*;
static_assert(sizeof(VARIANT) == (sizeof(void*) == 8 ? 24 : 16), "VARIANT layout is the platform's");

// Accessors in the platform's macro style; each names the field as an lvalue.
#define V_VT(v) ((v)->vt)
#define V_ISBYREF(v) ((V_VT(v) & VT_BYREF) != 0)
#define V_ISARRAY(v) ((V_VT(v) & VT_ARRAY) != 0)
#define V_UNION(v, field) ((v)->field)
#define V_I1(v) ((v)->cVal)
#define V_UI1(v) ((v)->bVal)
#define V_I2(v) ((v)->iVal)
#define V_UI2(v) ((v)->uiVal)
#define V_I4(v) ((v)->lVal)
#define V_UI4(v) ((v)->ulVal)
#define V_I8(v) ((v)->llVal)
#define V_UI8(v) ((v)->ullVal)
#define V_INT(v) ((v)->intVal)
#define V_UINT(v) ((v)->uintVal)
#define V_R4(v) ((v)->fltVal)
#define V_R8(v) ((v)->dblVal)
#define V_CY(v) ((v)->cyVal)
#define V_DATE(v) ((v)->date)
#define V_BSTR(v) ((v)->bstrVal)
#define V_DISPATCH(v) ((v)->pdispVal)
#define V_UNKNOWN(v) ((v)->punkVal)
#define V_ERROR(v) ((v)->scode)
#define V_BOOL(v) ((v)->boolVal)
#define V_ARRAY(v) ((v)->parray)
#define V_BYREF(v) ((v)->byref)
#define V_I2REF(v) ((v)->piVal)
#define V_I4REF(v) ((v)->plVal)
#define V_R8REF(v) ((v)->pdblVal)
#define V_BOOLREF(v) ((v)->pboolVal)
#define V_BSTRREF(v) ((v)->pbstrVal)
#define V_DISPATCHREF(v) ((v)->ppdispVal)
#define V_UNKNOWNREF(v) ((v)->ppunkVal)
#define V_ARRAYREF(v) ((v)->pparray)
#define V_VARIANTREF(v) ((v)->pvarVal)
#define V_DECIMAL(v) ((v)->decVal)

// Flags of VariantChangeType.
inline constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
inline constexpr USHORT VARIANT_ALPHABOOL = 0x02;
inline constexpr USHORT VARIANT_NOUSEROVERRIDE = 0x04;
inline constexpr USHORT VARIANT_LOCALBOOL = 0x10;

// Dispatch ids with a fixed meaning.
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;
inline constexpr DISPID DISPID_NEWENUM = -4;
inline constexpr DISPID DISPID_EVALUATE = -5;
inline constexpr DISPID DISPID_CONSTRUCTOR = -6;
inline constexpr DISPID DISPID_DESTRUCTOR = -7;
inline constexpr DISPID DISPID_COLLECT = -8;

// wFlags of IDispatch::Invoke.
inline constexpr WORD DISPATCH_METHOD = 0x1;
inline constexpr WORD DISPATCH_PROPERTYGET = 0x2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

// The arguments of one Invoke: rgvarg holds them last-to-first (rgvarg[cArgs-1] is the first
// parameter); the first cNamedArgs of rgvarg are the named ones, with their ids in
// rgdispidNamedArgs.
struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

// What a failing Invoke reports with DISP_E_EXCEPTION. The caller frees the BSTRs.
struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  PVOID pvReserved;
  HRESULT(STDMETHODCALLTYPE* pfnDeferredFillIn)(EXCEPINFO*);
  SCODE scode;
};
using LPEXCEPINFO = EXCEPINFO*;

// Makes the value VT_EMPTY without reading it.
KORVOLE_API void VariantInit(VARIANTARG* value);
// Frees what the value owns (BSTR, array, interface reference; nothing for VT_BYREF) and makes it
// VT_EMPTY. S_OK; E_INVALIDARG for null; DISP_E_BADVARTYPE for an unknown type (value unchanged);
// DISP_E_ARRAYISLOCKED for a locked owned array (value unchanged).
KORVOLE_API HRESULT VariantClear(VARIANTARG* value);
// Clears dest, then makes it a deep copy of source (new BSTR, copied array, AddRef'd interface;
// VT_BYREF values are copied as references). S_OK; E_INVALIDARG for null; DISP_E_BADVARTYPE;
// E_OUTOFMEMORY (dest is then VT_EMPTY).
KORVOLE_API HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* source);
// As VariantCopy, but a VT_BYREF source is copied as the value it refers to (one level).
KORVOLE_API HRESULT VariantCopyInd(VARIANT* dest, const VARIANTARG* source);
// Converts source to type vt into dest (dest may be source). A VT_BYREF source is read through.
// Conversions between VT_EMPTY (zero, "", false), VT_I1/UI1/I2/UI2/I4/UI4/INT/UINT/I8/UI8, VT_R4,
// VT_R8, VT_DATE (a double), VT_CY, VT_BOOL (VARIANT_TRUE for non-zero, all bits set in unsigned
// types; to text "True"/"False" with VARIANT_ALPHABOOL, else "-1"/"0"; from text also
// "True"/"False"), VT_BSTR (numbers written and read in the C locale, 15 significant digits for
// reals, surrounding blanks allowed), VT_ERROR (to and from the integer types), VT_DISPATCH and
// VT_UNKNOWN (between each other by QueryInterface, a null interface stays null; an object to a
// value type through its DISPID_VALUE property unless VARIANT_NOVALUEPROP). Anything converts to
// VT_EMPTY; the same type is a copy. Results: S_OK; DISP_E_TYPEMISMATCH for a value or pair of
// types that does not convert (text that is no number, an interface to text or a number without
// a value property, VT_NULL to any other type, arrays to another type); DISP_E_OVERFLOW for a
// number outside the target's range (reals are rounded half to even first; NaN overflows);
// E_NOINTERFACE when the QueryInterface fails; DISP_E_BADVARTYPE for an unknown source type or
// target type; E_INVALIDARG for null arguments or a broken reference; E_OUTOFMEMORY. On failure
// dest is unchanged.
KORVOLE_API HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* source, USHORT flags, VARTYPE vt);
// VariantChangeType with a locale; every locale converts like the C locale.
KORVOLE_API HRESULT VariantChangeTypeEx(VARIANTARG* dest, const VARIANTARG* source, LCID lcid, USHORT flags,
                                        VARTYPE vt);
