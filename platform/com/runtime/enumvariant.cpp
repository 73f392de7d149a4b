// Enumerators over copies of values, as collections hand them out for DISPID_NEWENUM.
#include <memory>
#include <new>
#include <vector>

#include "com/dispatch.h"
#include "refcounted.h"

namespace {

// Owns the copied values; clones share it.
struct valuesS {
  std::vector<VARIANT> items;
  ~valuesS() {
    // The vector frees only its own storage, so each VARIANT is cleared here. This runs when the
    // last enumerator sharing the values is gone.
    for (VARIANT& v : items) VariantClear(&v);
  }
};

// Each enumerator owns only its position. The shared values are const, so a clone copies no
// VARIANT and still moves independently.
class enumVariantC final : public IEnumVARIANT, public korvole::refCountedT<enumVariantC> {
 public:
  enumVariantC(std::shared_ptr<const valuesS> values, size_t position) : m_values(std::move(values)), m_position(position) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumVARIANT)) {
      addRefImpl();
      *object = static_cast<IEnumVARIANT*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  KORVOLE_REFCOUNT

  HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* items, ULONG* fetched) override {
    // A null fetched is accepted for at most one item, because S_OK or S_FALSE then already tells
    // whether it was delivered.
    if (!items || (count > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    for (; n < count && m_position < m_values->items.size(); ++n) {
      VariantInit(&items[n]);
      const HRESULT hr = VariantCopy(&items[n], &m_values->items[m_position]);
      if (FAILED(hr)) {
        // The caller is told that nothing was fetched and will not clear these items, so the
        // copies already made are cleared here.
        for (ULONG i = 0; i < n; ++i) VariantClear(&items[i]);
        if (fetched) *fetched = 0;
        return hr;
      }
      ++m_position;
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    // The step is capped at what is left, so the position never passes the end. With 5 values at
    // position 3, Skip(4) moves by 2 and returns S_FALSE.
    const size_t left = m_values->items.size() - m_position;
    m_position += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    m_position = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** copy) override {
    if (!copy) return E_POINTER;
    *copy = new (std::nothrow) enumVariantC(m_values, m_position);
    return *copy ? S_OK : E_OUTOFMEMORY;
  }

 private:
  std::shared_ptr<const valuesS> m_values;
  size_t m_position;
};

}  // namespace

HRESULT korvCreateEnumVARIANT(const VARIANT* items, ULONG count, IEnumVARIANT** enumerator) {
  if (!enumerator) return E_POINTER;
  *enumerator = nullptr;
  if (!items && count > 0) return E_POINTER;
  auto values = std::make_shared<valuesS>();
  values->items.reserve(count);
  for (ULONG i = 0; i < count; ++i) {
    VARIANT copy;
    VariantInit(&copy);
    const HRESULT hr = VariantCopy(&copy, &items[i]);
    // Values copied so far are cleared by the valuesS destructor when the shared pointer goes out
    // of scope.
    if (FAILED(hr)) return hr;
    values->items.push_back(copy);
  }
  *enumerator = new (std::nothrow) enumVariantC(std::move(values), 0);
  return *enumerator ? S_OK : E_OUTOFMEMORY;
}
