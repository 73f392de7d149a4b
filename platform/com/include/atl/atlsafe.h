#pragma once
// CComSafeArray<T>: owner of a one-dimensional SAFEARRAY of T (double, LONG, SHORT, BYTE, float,
// BSTR, VARIANT). While held, the array stays locked (so nobody else may free or resize it); the
// wrapper unlocks it around its own resizing and before it frees or hands it back.
#include <utility>

#include "atl/atlexcept.h"
#include "com/safearray.h"

template <class T>
struct korvSafeArrayTypeT;
template <>
struct korvSafeArrayTypeT<double> {
  static constexpr VARTYPE vt = VT_R8;
};
template <>
struct korvSafeArrayTypeT<float> {
  static constexpr VARTYPE vt = VT_R4;
};
template <>
struct korvSafeArrayTypeT<LONG> {
  static constexpr VARTYPE vt = VT_I4;
};
template <>
struct korvSafeArrayTypeT<SHORT> {
  static constexpr VARTYPE vt = VT_I2;
};
template <>
struct korvSafeArrayTypeT<BYTE> {
  static constexpr VARTYPE vt = VT_UI1;
};
template <>
struct korvSafeArrayTypeT<BSTR> {
  static constexpr VARTYPE vt = VT_BSTR;
};
template <>
struct korvSafeArrayTypeT<VARIANT> {
  static constexpr VARTYPE vt = VT_VARIANT;
};

template <class T>
class CComSafeArray {
 public:
  static constexpr VARTYPE kType = korvSafeArrayTypeT<T>::vt;

  CComSafeArray() noexcept = default;
  // A new array of `count` elements from `lowerBound`; raises CAtlException on failure.
  explicit CComSafeArray(ULONG count, LONG lowerBound = 0) {
    const HRESULT hr = Create(count, lowerBound);
    if (FAILED(hr)) AtlThrow(hr);
  }
  // A copy of an array of the same element type; raises CAtlException on failure.
  explicit CComSafeArray(const SAFEARRAY* source) {
    if (source) {
      const HRESULT hr = CopyFrom(source);
      if (FAILED(hr)) AtlThrow(hr);
    }
  }
  CComSafeArray(const CComSafeArray& other) : CComSafeArray(other.m_psa) {}
  CComSafeArray& operator=(const CComSafeArray& other) {
    if (this != &other) {
      CComSafeArray copy(other);
      std::swap(m_psa, copy.m_psa);
    }
    return *this;
  }
  ~CComSafeArray() { Destroy(); }

  // S_OK; E_OUTOFMEMORY when the array cannot be made; E_UNEXPECTED when one is held already.
  HRESULT Create(ULONG count = 0, LONG lowerBound = 0) {
    if (m_psa) return E_UNEXPECTED;
    SAFEARRAYBOUND bound{count, lowerBound};
    SAFEARRAY* array = SafeArrayCreate(kType, 1, &bound);
    if (!array) return E_OUTOFMEMORY;
    SafeArrayLock(array);
    m_psa = array;
    return S_OK;
  }
  // Frees the held array (none held: S_OK). On failure the array stays held.
  HRESULT Destroy() {
    if (!m_psa) return S_OK;
    SafeArrayUnlock(m_psa);
    const HRESULT hr = SafeArrayDestroy(m_psa);
    if (FAILED(hr)) {
      SafeArrayLock(m_psa);
      return hr;
    }
    m_psa = nullptr;
    return S_OK;
  }
  // Takes over an array of the element type (the held one is freed first): S_OK; E_INVALIDARG for
  // null, another element type or another dimension count.
  HRESULT Attach(SAFEARRAY* array) {
    VARTYPE vt = VT_EMPTY;
    if (!array || FAILED(SafeArrayGetVartype(array, &vt)) || vt != kType || SafeArrayGetDim(array) != 1)
      return E_INVALIDARG;
    const HRESULT hr = Destroy();
    if (FAILED(hr)) return hr;
    SafeArrayLock(array);
    m_psa = array;
    return S_OK;
  }
  // Gives the array up (unlocked) to the caller.
  SAFEARRAY* Detach() noexcept {
    SAFEARRAY* array = m_psa;
    if (array) SafeArrayUnlock(array);
    m_psa = nullptr;
    return array;
  }
  HRESULT CopyFrom(const SAFEARRAY* source) {
    SAFEARRAY* copy = nullptr;
    HRESULT hr = SafeArrayCopy(const_cast<SAFEARRAY*>(source), &copy);
    if (FAILED(hr)) return hr;
    hr = Attach(copy);
    if (FAILED(hr)) SafeArrayDestroy(copy);
    return hr;
  }

  // Bounds of the (only) dimension; raise CAtlException with the query's HRESULT.
  LONG GetLowerBound(UINT dim = 0) const {
    LONG bound = 0;
    const HRESULT hr = SafeArrayGetLBound(m_psa, dim + 1, &bound);
    if (FAILED(hr)) AtlThrow(hr);
    return bound;
  }
  LONG GetUpperBound(UINT dim = 0) const {
    LONG bound = 0;
    const HRESULT hr = SafeArrayGetUBound(m_psa, dim + 1, &bound);
    if (FAILED(hr)) AtlThrow(hr);
    return bound;
  }
  ULONG GetCount(UINT dim = 0) const { return static_cast<ULONG>(GetUpperBound(dim) - GetLowerBound(dim) + 1); }
  UINT GetDimensions() const noexcept { return SafeArrayGetDim(m_psa); }
  VARTYPE GetType() const noexcept { return kType; }

  // The element at `index`: raises CAtlException E_FAIL without an array, E_INVALIDARG for an index
  // outside the bounds.
  T& GetAt(LONG index) const {
    if (!m_psa) AtlThrow(E_FAIL);
    if (index < GetLowerBound() || index > GetUpperBound()) AtlThrow(E_INVALIDARG);
    return static_cast<T*>(m_psa->pvData)[index - m_psa->rgsabound[0].lLbound];
  }
  T& operator[](LONG index) const { return GetAt(index); }
  // Stores a copy of the value (BSTR and VARIANT are copied): S_OK; E_FAIL without an array;
  // E_INVALIDARG outside the bounds; E_OUTOFMEMORY.
  HRESULT SetAt(LONG index, const T& value) {
    if (!m_psa) return E_FAIL;
    if constexpr (kType == VT_BSTR)
      return SafeArrayPutElement(m_psa, &index, value);
    else
      return SafeArrayPutElement(m_psa, &index, const_cast<T*>(&value));
  }
  // Resizes to `count` elements from `lowerBound` (creating the array when none is held).
  HRESULT Resize(ULONG count, LONG lowerBound = 0) {
    if (!m_psa) return Create(count, lowerBound);
    SAFEARRAYBOUND bound{count, lowerBound};
    SafeArrayUnlock(m_psa);
    const HRESULT hr = SafeArrayRedim(m_psa, &bound);
    SafeArrayLock(m_psa);
    return hr;
  }
  // Appends a copy of the value as the new last element (creating the array, lower bound 0, when
  // none is held). The failure of creating, growing or storing is returned; the array is then as
  // before.
  HRESULT Add(const T& value) {
    HRESULT hr = m_psa ? S_OK : Create();
    if (FAILED(hr)) return hr;
    const LONG lower = m_psa->rgsabound[0].lLbound;
    const ULONG count = m_psa->rgsabound[0].cElements;
    hr = Resize(count + 1, lower);
    if (FAILED(hr)) return hr;
    hr = SetAt(static_cast<LONG>(lower + count), value);
    if (FAILED(hr)) Resize(count, lower);
    return hr;
  }

  operator SAFEARRAY*() const noexcept { return m_psa; }
  // The slot for an out parameter (the held array is freed first).
  SAFEARRAY** GetSafeArrayPtr() noexcept {
    Destroy();
    return &m_psa;
  }

  SAFEARRAY* m_psa = nullptr;
};
