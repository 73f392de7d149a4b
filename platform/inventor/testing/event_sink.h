#pragma once
// The COM side of a test's event sink: IUnknown and IDispatch for one sink interface, counted from
// one reference (the creator's). A sink class adds Invoke, which the sources call by event id.
#include "com/ole.h"

class hostTestSinkBaseC : public IDispatch {
 public:
  explicit hostTestSinkBaseC(const IID& iid) : m_iid(iid) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == m_iid) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }

 protected:
  virtual ~hostTestSinkBaseC() = default;

 private:
  IID m_iid;
  ULONG m_refs = 1;
};
