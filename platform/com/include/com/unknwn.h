#pragma once
// The base interfaces IUnknown and IClassFactory.
//
// Interfaces are abstract classes without a virtual destructor: under the Itanium C++ ABI such a
// class's vtable is exactly the COM vtable (operations in declaration order, base first). One
// declaration serves both sides of every call. Implementations are final classes that delete
// themselves in Release.
#include "com/guid.h"

class IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;

 protected:
  ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

class IClassFactory : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};

KORV_DEFINE_IID(IUnknown, "00000000-0000-0000-C000-000000000046");
KORV_DEFINE_IID(IClassFactory, "00000001-0000-0000-C000-000000000046");
