#pragma once
// IDispatch, the late-bound automation interface, and IEnumVARIANT, the enumerator of collections
// (reached through DISPID_NEWENUM).
#include "com/variant.h"

class ITypeInfo;

class IDispatch : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                                  DISPID* ids) = 0;
  virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                           VARIANT* result, EXCEPINFO* exception, UINT* argError) = 0;

 protected:
  ~IDispatch() = default;
};
using LPDISPATCH = IDispatch*;

class IEnumVARIANT : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* items, ULONG* fetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** copy) = 0;

 protected:
  ~IEnumVARIANT() = default;
};

KORV_DEFINE_IID(IDispatch, "00020400-0000-0000-C000-000000000046");
KORV_DEFINE_IID(IEnumVARIANT, "00020404-0000-0000-C000-000000000046");

// An enumerator over copies of `count` values (taken at the call; Clone shares them and keeps its
// position). Next gives copies: S_OK when all asked for were given, S_FALSE when fewer. Skip past
// the end: S_FALSE. Result: S_OK; E_POINTER for a null out or null items with count > 0;
// E_OUTOFMEMORY, or the failure of copying a value.
KORVOLE_API HRESULT korvCreateEnumVARIANT(const VARIANT* items, ULONG count, IEnumVARIANT** enumerator);
