// SAFEARRAY: descriptors, element storage, bounds, element access, resizing and copies.
//
// Each descriptor is preceded by a 16-byte header whose last 4 bytes hold the element type (as on
// the platform, flagged by FADF_HAVEVARTYPE).
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "com/safearray.h"
#include "vartypes.h"

namespace {

// The SAFEARRAY pointer handed out lies this many bytes into its heap block, so freeDescriptor
// must step back by the same amount. At 16 the descriptor also keeps the alignment malloc gives
// the block.
constexpr size_t kHeader = 16;
// Arrays larger than this many bytes are refused, on both pointer sizes.
constexpr uint64_t kMaxBytes = 0x7FFFFFFFull;

// SAFEARRAY already contains one bound, so only dims - 1 more are added: 3 dimensions need 2 extra
// bounds. dims must be at least 1, which allocate checks before calling.
size_t descriptorSize(UINT dims) { return sizeof(SAFEARRAY) + (dims - 1) * sizeof(SAFEARRAYBOUND); }

// Refers to the last 4 header bytes, just in front of the descriptor. They are meaningful only
// when FADF_HAVEVARTYPE is set, so readers go through typeOf, which tests the flag first.
VARTYPE& storedType(SAFEARRAY* array) {
  return *reinterpret_cast<VARTYPE*>(reinterpret_cast<char*>(array) - sizeof(DWORD));
}

USHORT featuresOf(VARTYPE vt) {
  switch (vt) {
    case VT_BSTR: return FADF_HAVEVARTYPE | FADF_BSTR;
    case VT_VARIANT: return FADF_HAVEVARTYPE | FADF_VARIANT;
    case VT_DISPATCH: return FADF_HAVEVARTYPE | FADF_DISPATCH;
    case VT_UNKNOWN: return FADF_HAVEVARTYPE | FADF_UNKNOWN;
    default: return FADF_HAVEVARTYPE;
  }
}

// Uses the header only when the flag says it is filled in, and otherwise derives the type from the
// ownership flags. An array with none of these flags yields VT_EMPTY, which copyElement and
// releaseElements treat as plain bytes that own nothing.
VARTYPE typeOf(SAFEARRAY* array) {
  if (array->fFeatures & FADF_HAVEVARTYPE) return storedType(array);
  if (array->fFeatures & FADF_BSTR) return VT_BSTR;
  if (array->fFeatures & FADF_VARIANT) return VT_VARIANT;
  if (array->fFeatures & FADF_DISPATCH) return VT_DISPATCH;
  if (array->fFeatures & FADF_UNKNOWN) return VT_UNKNOWN;
  return VT_EMPTY;
}

// Number of elements, or -1 when it exceeds the size limit.
int64_t elementCount(const SAFEARRAYBOUND* bounds, UINT dims, ULONG elementSize) {
  // The limit is tested after every factor, not once at the end, so that the product cannot wrap
  // before it is seen to be too large. For 4-byte elements and bounds 65536 x 65536, the first
  // pass gives 262144 bytes and goes on, the second gives 2^34 bytes and returns -1.
  uint64_t count = 1;
  for (UINT i = 0; i < dims; ++i) {
    count *= bounds[i].cElements;
    if (count * elementSize > kMaxBytes) return -1;
  }
  return static_cast<int64_t>(count);
}

int64_t elementCount(SAFEARRAY* array) { return elementCount(array->rgsabound, array->cDims, array->cbElements); }

// Frees what elements [first, first + count) own and zeroes them.
void releaseElements(SAFEARRAY* array, int64_t first, int64_t count) {
  // An array without elements has no storage, and a count of -1 from elementCount is also turned
  // away here.
  if (!array->pvData || count <= 0) return;
  char* data = static_cast<char*>(array->pvData) + first * array->cbElements;
  switch (typeOf(array)) {
    case VT_BSTR:
      for (int64_t i = 0; i < count; ++i) SysFreeString(reinterpret_cast<BSTR*>(data)[i]);
      break;
    case VT_VARIANT:
      for (int64_t i = 0; i < count; ++i) VariantClear(reinterpret_cast<VARIANT*>(data) + i);
      break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      for (int64_t i = 0; i < count; ++i)
        if (IUnknown* object = reinterpret_cast<IUnknown**>(data)[i]) object->Release();
      break;
    default: break;
  }
  // Zeroed slots read as null pointers or VT_EMPTY, so releasing them a second time frees nothing.
  // SafeArrayRedim needs this: if its realloc fails after a release, the old bounds still cover
  // these slots.
  std::memset(data, 0, static_cast<size_t>(count) * array->cbElements);
}

// Copies one element's value from `from` into the zeroed slot `to` of an array of type vt.
HRESULT copyElement(VARTYPE vt, ULONG size, void* to, const void* from) {
  switch (vt) {
    case VT_BSTR: {
      BSTR source = *static_cast<const BSTR*>(from);
      BSTR copy = nullptr;
      // Copying by byte length keeps embedded nulls and odd byte counts. A null BSTR stays null
      // and is not taken for a failed allocation.
      if (source && !(copy = SysAllocStringByteLen(reinterpret_cast<const char*>(source), SysStringByteLen(source))))
        return E_OUTOFMEMORY;
      *static_cast<BSTR*>(to) = copy;
      return S_OK;
    }
    case VT_VARIANT: {
      auto* target = static_cast<VARIANT*>(to);
      // VariantCopy clears its target first, so the slot must hold a valid VARIANT by then.
      // SafeArrayGetElement passes the caller's buffer here, whose former content is therefore
      // overwritten and not released.
      VariantInit(target);
      return VariantCopy(target, static_cast<const VARIANT*>(from));
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      IUnknown* object = *static_cast<IUnknown* const*>(from);
      // The copy shares the object and holds a reference of its own, which releaseElements or the
      // receiver of the value gives back.
      if (object) object->AddRef();
      *static_cast<IUnknown**>(to) = object;
      return S_OK;
    }
    default: std::memcpy(to, from, size); return S_OK;
  }
}

// Builds header, descriptor and zeroed element storage, or returns null with nothing left
// allocated. The bounds come in left-to-right order, the reverse of how the descriptor keeps them.
SAFEARRAY* allocate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* leftToRight) {
  // cDims is a 16-bit field, hence the upper limit on dims. A count of zero must be refused before
  // descriptorSize subtracts 1 from it.
  if (dims == 0 || dims > 0xFFFF || !leftToRight || !korvole::isArrayElementType(vt) || vt == VT_DECIMAL) return nullptr;
  const ULONG size = korvole::elementSize(vt);
  const int64_t count = elementCount(leftToRight, dims, size);
  if (count < 0) return nullptr;
  // calloc leaves the lock count at 0 and pvData null, so neither is set explicitly below.
  char* block = static_cast<char*>(std::calloc(1, kHeader + descriptorSize(dims)));
  if (!block) return nullptr;
  auto* array = reinterpret_cast<SAFEARRAY*>(block + kHeader);
  array->cDims = static_cast<USHORT>(dims);
  array->fFeatures = featuresOf(vt);
  array->cbElements = size;
  storedType(array) = vt;
  // Bounds are stored right to left.
  for (UINT i = 0; i < dims; ++i) array->rgsabound[dims - 1 - i] = leftToRight[i];
  // An array with a zero bound is valid and keeps pvData null. Otherwise zeroed storage is already
  // a proper initial value for each owning type: null BSTR, null interface pointer, VT_EMPTY
  // variant.
  if (count > 0) {
    array->pvData = std::calloc(static_cast<size_t>(count), size);
    if (!array->pvData) {
      std::free(block);
      return nullptr;
    }
  }
  return array;
}

// The heap block starts at the header, so the descriptor's own address must not be passed to free.
void freeDescriptor(SAFEARRAY* array) { std::free(reinterpret_cast<char*>(array) - kHeader); }

// dim counts from 1 at the left-most dimension, while the bounds are stored right to left: with 3
// dimensions, dim 1 is rgsabound[2] and dim 3 is rgsabound[0]. On failure bound is left unchanged.
HRESULT boundOf(SAFEARRAY* array, UINT dim, SAFEARRAYBOUND*& bound) {
  if (!array) return E_INVALIDARG;
  if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
  bound = &array->rgsabound[array->cDims - dim];
  return S_OK;
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) { return allocate(vt, dims, bounds); }

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
  // The structure takes the element count first and the lower bound second, the opposite of the
  // parameter order.
  SAFEARRAYBOUND bound{elements, lowerBound};
  return allocate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (!array) return S_OK;
  // A lock means someone may hold a pointer into the storage, so a locked array is left wholly
  // intact.
  if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  // The elements go first because finding what they own needs the storage, the bounds and the type
  // in the header. The descriptor goes last because it holds pvData.
  releaseElements(array, 0, elementCount(array));
  std::free(array->pvData);
  freeDescriptor(array);
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) { return array ? array->cDims : 0; }

UINT SafeArrayGetElemsize(SAFEARRAY* array) { return array ? array->cbElements : 0; }

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (!bound) return E_INVALIDARG;
  SAFEARRAYBOUND* b = nullptr;
  const HRESULT hr = boundOf(array, dim, b);
  if (SUCCEEDED(hr)) *bound = b->lLbound;
  return hr;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (!bound) return E_INVALIDARG;
  SAFEARRAYBOUND* b = nullptr;
  const HRESULT hr = boundOf(array, dim, b);
  // The sum is formed in 64 bits so that large bounds do not overflow on the way. Lower bound 1
  // with 5 elements gives 5; an empty dimension gives one less than its lower bound, such as -1
  // for 0.
  if (SUCCEEDED(hr)) *bound = static_cast<LONG>(static_cast<int64_t>(b->lLbound) + b->cElements - 1);
  return hr;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) {
  if (!array || !vt) return E_INVALIDARG;
  *vt = typeOf(array);
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array) {
  if (!array) return E_INVALIDARG;
  // Wrapping to 0 would make a locked array look unlocked to SafeArrayDestroy and SafeArrayRedim.
  if (array->cLocks == std::numeric_limits<ULONG>::max()) return E_UNEXPECTED;
  ++array->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
  if (!array) return E_INVALIDARG;
  if (array->cLocks == 0) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

// Each success holds one lock until SafeArrayUnaccessData, which keeps the array from being
// destroyed or resized while the pointer is in use. An array without elements succeeds with a null
// pointer.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
  if (!array || !data) return E_INVALIDARG;
  const HRESULT hr = SafeArrayLock(array);
  if (SUCCEEDED(hr)) *data = array->pvData;
  return hr;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) { return SafeArrayUnlock(array); }

// Takes no lock, so the pointer lasts only until the array is resized or destroyed. For bounds 3 x
// 4 with lower bounds 0, indices {2, 1} give 2 * 1 + 1 * 3 = 5, the sixth element.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* array, LONG* indices, void** element) {
  if (!array || !indices || !element) return E_INVALIDARG;
  int64_t offset = 0;
  int64_t stride = 1;
  // indices[0] is the left-most dimension, which varies fastest and is stored last.
  for (UINT d = 0; d < array->cDims; ++d) {
    const SAFEARRAYBOUND& b = array->rgsabound[array->cDims - 1 - d];
    // In 64 bits the difference cannot overflow, even for a large index and a negative lower
    // bound.
    const int64_t at = static_cast<int64_t>(indices[d]) - b.lLbound;
    // A dimension with zero elements refuses every index, so a null pvData is not reached below.
    if (at < 0 || at >= static_cast<int64_t>(b.cElements)) return DISP_E_BADINDEX;
    offset += at * stride;
    stride *= b.cElements;
  }
  *element = static_cast<char*>(array->pvData) + offset * array->cbElements;
  return S_OK;
}

// The caller receives an independent value: a new BSTR, an added interface reference or a copied
// VARIANT, which it must release itself.
HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value) {
  if (!array || !indices || !value) return E_INVALIDARG;
  void* element = nullptr;
  const HRESULT hr = SafeArrayPtrOfIndex(array, indices, &element);
  if (FAILED(hr)) return hr;
  return copyElement(typeOf(array), array->cbElements, value, element);
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value) {
  if (!array || !indices) return E_INVALIDARG;
  const VARTYPE vt = typeOf(array);
  // For these types value is the pointer to store, not the address of one, so null is a legal
  // value that empties the slot.
  const bool byPointer = vt == VT_BSTR || vt == VT_DISPATCH || vt == VT_UNKNOWN;
  if (!value && !byPointer) return E_INVALIDARG;
  void* element = nullptr;
  HRESULT hr = SafeArrayPtrOfIndex(array, indices, &element);
  if (FAILED(hr)) return hr;
  // VariantCopy releases the element's former content itself.
  if (vt == VT_VARIANT) return VariantCopy(static_cast<VARIANT*>(element), static_cast<VARIANT*>(value));
  if (byPointer) {
    // The value is the BSTR or interface pointer itself.
    void* fresh = nullptr;
    // The new value is made before the old one is released. A failed allocation then leaves the
    // element as it was, and storing the element's own current pointer works too.
    hr = copyElement(vt, array->cbElements, &fresh, &value);
    if (FAILED(hr)) return hr;
    void* old = *static_cast<void**>(element);
    *static_cast<void**>(element) = fresh;
    if (vt == VT_BSTR)
      SysFreeString(static_cast<BSTR>(old));
    else if (old)
      static_cast<IUnknown*>(old)->Release();
    return S_OK;
  }
  std::memcpy(element, value, array->cbElements);
  return S_OK;
}

// Replaces only the right-most bound. On failure the old bounds stay, though a shrink may already
// have released and zeroed the elements beyond the new end.
HRESULT SafeArrayRedim(SAFEARRAY* array, SAFEARRAYBOUND* bound) {
  if (!array || !bound) return E_INVALIDARG;
  if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  if (array->fFeatures & FADF_FIXEDSIZE) return E_INVALIDARG;
  // The right-most dimension (stored first) varies slowest, so resizing it keeps every element's
  // place.
  int64_t perSlice = 1;
  // perSlice is the number of elements for one step of the right-most dimension. Resizing 3 x 4 to
  // 3 x 6 gives perSlice 3, oldCount 12 and wanted 18, so 6 zeroed elements are appended.
  for (UINT d = 1; d < array->cDims; ++d) perSlice *= array->rgsabound[d].cElements;
  const int64_t oldCount = perSlice * array->rgsabound[0].cElements;
  const int64_t wanted = perSlice * bound->cElements;
  if (static_cast<uint64_t>(wanted) * array->cbElements > kMaxBytes) return E_OUTOFMEMORY;
  // The strings and references in the cut-off tail must be released while the storage still holds
  // them.
  if (wanted < oldCount) releaseElements(array, wanted, oldCount - wanted);
  // With an equal count only the bound changes, for instance to shift the lower bound.
  if (wanted != oldCount) {
    void* data = nullptr;
    if (wanted > 0) {
      data = std::realloc(array->pvData, static_cast<size_t>(wanted) * array->cbElements);
      if (!data) return E_OUTOFMEMORY;
      if (wanted > oldCount)
        std::memset(static_cast<char*>(data) + oldCount * array->cbElements, 0,
                    static_cast<size_t>(wanted - oldCount) * array->cbElements);
    } else {
      // Zero elements are handled by free, as the result of realloc with size 0 varies between C
      // libraries.
      std::free(array->pvData);
    }
    array->pvData = data;
  }
  // Written last, so that the bounds do not claim elements the storage lacks.
  array->rgsabound[0] = *bound;
  return S_OK;
}

// Makes a deep copy with its own strings and references, starting unlocked whatever the source's
// lock count. A null source succeeds and yields a null copy.
HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy) {
  if (!copy) return E_INVALIDARG;
  *copy = nullptr;
  if (!source) return S_OK;
  const VARTYPE vt = typeOf(source);
  const UINT dims = source->cDims;
  std::vector<SAFEARRAYBOUND> bounds(dims);
  // allocate expects left-to-right bounds, so the stored order is reversed here.
  for (UINT i = 0; i < dims; ++i) bounds[i] = source->rgsabound[dims - 1 - i];
  SAFEARRAY* target = allocate(vt, dims, bounds.data());
  if (!target) return E_OUTOFMEMORY;
  const int64_t count = elementCount(source);
  // Both arrays have the same bounds and layout, so the elements can be walked as one flat run
  // without indices.
  for (int64_t i = 0; i < count; ++i) {
    const HRESULT hr = copyElement(vt, source->cbElements, static_cast<char*>(target->pvData) + i * target->cbElements,
                                   static_cast<const char*>(source->pvData) + i * source->cbElements);
    if (FAILED(hr)) {
      // Slots not yet reached are still zero, so this releases just the elements already copied.
      SafeArrayDestroy(target);
      return hr;
    }
  }
  *copy = target;
  return S_OK;
}
