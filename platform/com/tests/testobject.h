/*
 * Provides an object whose reference count tests can read directly, to see who holds it and
 * whether everything was given back. A variant passed to the constructor comes back through
 * Invoke, and with the default empty one the object has no value property.
 */
#pragma once
// A small automation object for the runtime's tests: counts its references, answers IUnknown,
// IDispatch and one extra interface, and gives `value` as its DISPID_VALUE property.
#include "com/ole.h"

inline constexpr IID IID_ITestExtra = korvGuid("{6A3B0E51-2C4D-4F1A-9E7B-1D2C3B4A5F60}");

class testObjectC final : public IDispatch {
 public:
  // The variant is taken bit by bit and not cleared later, so a value that owns memory stays the
  // caller's to free.
  explicit testObjectC(VARIANT value = {}) : m_value(value) {}
  ~testObjectC() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    // The extra interface is refused until a test sets `extra`, and is then answered with the same
    // IDispatch pointer.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
        (extra && IsEqualIID(riid, IID_ITestExtra))) {
      AddRef();
      *object = static_cast<IDispatch*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Reaching 0 deletes nothing, so the object can live on the stack.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }  // owned by the test
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                   UINT*) override {
    if (id != DISPID_VALUE || !(flags & DISPATCH_PROPERTYGET) || m_value.vt == VT_EMPTY) return DISP_E_MEMBERNOTFOUND;
    return VariantCopy(result, &m_value);
  }

  // Starts at 1 for the test's own reference, so a balanced test ends at 1 and not at 0.
  ULONG refs = 1;
  bool extra = false;

 private:
  VARIANT m_value;
};
