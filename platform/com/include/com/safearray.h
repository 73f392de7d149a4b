#pragma once
// SAFEARRAY: the automation array, a descriptor with its bounds and a block of elements.
//
// Elements are stored with the first index varying fastest. As on the platform, rgsabound holds the
// bounds right to left: rgsabound[0] is the last dimension, rgsabound[cDims-1] the first, while the
// functions below take and give dimensions numbered from 1 (left) and index arrays in left-to-right
// order. Element types: VT_I1, VT_UI1, VT_I2, VT_UI2, VT_I4, VT_UI4, VT_INT, VT_UINT, VT_I8, VT_UI8,
// VT_R4, VT_R8, VT_DATE, VT_BOOL, VT_ERROR, VT_BSTR, VT_VARIANT, VT_DISPATCH, VT_UNKNOWN.
#include "com/variant.h"

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  PVOID pvData;
  SAFEARRAYBOUND rgsabound[1];
};
using LPSAFEARRAY = SAFEARRAY*;

// fFeatures.
inline constexpr USHORT FADF_AUTO = 0x0001;
inline constexpr USHORT FADF_STATIC = 0x0002;
inline constexpr USHORT FADF_EMBEDDED = 0x0004;
inline constexpr USHORT FADF_FIXEDSIZE = 0x0010;
inline constexpr USHORT FADF_RECORD = 0x0020;
inline constexpr USHORT FADF_HAVEIID = 0x0040;
inline constexpr USHORT FADF_HAVEVARTYPE = 0x0080;
inline constexpr USHORT FADF_BSTR = 0x0100;
inline constexpr USHORT FADF_UNKNOWN = 0x0200;
inline constexpr USHORT FADF_DISPATCH = 0x0400;
inline constexpr USHORT FADF_VARIANT = 0x0800;

// A new array of `dims` dimensions (bounds left to right), its elements zeroed (VT_EMPTY
// variants, null BSTRs and interfaces). Null for an unsupported type, dims 0, a null bounds array,
// a size that does not fit 32 bits, or when out of memory.
KORVOLE_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds);
// A new one-dimensional array; null as SafeArrayCreate.
KORVOLE_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
// Frees the elements (BSTRs, variants, interface references) and the array. S_OK (also for null);
// DISP_E_ARRAYISLOCKED when locked (nothing freed).
KORVOLE_API HRESULT SafeArrayDestroy(SAFEARRAY* array);
// Number of dimensions; 0 for null.
KORVOLE_API UINT SafeArrayGetDim(SAFEARRAY* array);
// Size of one element in bytes; 0 for null.
KORVOLE_API UINT SafeArrayGetElemsize(SAFEARRAY* array);
// Bounds of dimension `dim` (1 = left). S_OK; E_INVALIDARG for null arguments; DISP_E_BADINDEX for
// a dimension outside 1..cDims. The upper bound of an empty dimension is lower bound - 1.
KORVOLE_API HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
KORVOLE_API HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
// The element type. S_OK; E_INVALIDARG for null arguments.
KORVOLE_API HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
// Lock count: while locked the array cannot be destroyed or resized. S_OK; E_INVALIDARG for null;
// E_UNEXPECTED when unlocking an unlocked array.
KORVOLE_API HRESULT SafeArrayLock(SAFEARRAY* array);
KORVOLE_API HRESULT SafeArrayUnlock(SAFEARRAY* array);
// Locks the array and gives its data block / unlocks it again. Results as SafeArrayLock.
KORVOLE_API HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
KORVOLE_API HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
// The address of one element (indices left to right, one per dimension). S_OK; E_INVALIDARG for
// null arguments; DISP_E_BADINDEX for an index outside its bounds.
KORVOLE_API HRESULT SafeArrayPtrOfIndex(SAFEARRAY* array, LONG* indices, void** element);
// Copies one element out: a new BSTR for VT_BSTR, a copied variant for VT_VARIANT, an AddRef'd
// interface for VT_DISPATCH/VT_UNKNOWN, the bytes otherwise. S_OK; E_INVALIDARG; DISP_E_BADINDEX;
// E_OUTOFMEMORY.
KORVOLE_API HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value);
// Stores a copy of *value into one element, freeing what it held (for VT_BSTR, value is the BSTR
// itself; for the interface types, the interface pointer). Results as SafeArrayGetElement.
KORVOLE_API HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value);
// Changes the last (right-most) dimension to *bound: new elements are zeroed, elements cut off are
// freed, the data keep their indices. S_OK; E_INVALIDARG for null arguments; DISP_E_ARRAYISLOCKED
// when locked; E_INVALIDARG for a fixed-size array; E_OUTOFMEMORY (array unchanged).
KORVOLE_API HRESULT SafeArrayRedim(SAFEARRAY* array, SAFEARRAYBOUND* bound);
// A deep copy (new BSTRs, copied variants, AddRef'd interfaces); a null source gives a null copy.
// S_OK; E_INVALIDARG for a null out; E_OUTOFMEMORY.
KORVOLE_API HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy);
