#pragma once
// Rich error information: the error object (IErrorInfo, filled through ICreateErrorInfo) and the
// calling thread's error slot that a failing call leaves it in.
#include "com/unknwn.h"

class IErrorInfo : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE GetGUID(GUID* guid) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSource(BSTR* source) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDescription(BSTR* description) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR* helpFile) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD* helpContext) = 0;

 protected:
  ~IErrorInfo() = default;
};

class ICreateErrorInfo : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE SetGUID(REFGUID guid) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSource(LPOLESTR source) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDescription(LPOLESTR description) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHelpFile(LPOLESTR helpFile) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHelpContext(DWORD helpContext) = 0;

 protected:
  ~ICreateErrorInfo() = default;
};

// Offered by objects that leave error information for the calls of an interface.
class ISupportErrorInfo : public IUnknown {
 public:
  // S_OK when the interface's calls set error information, S_FALSE otherwise.
  virtual HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) = 0;

 protected:
  ~ISupportErrorInfo() = default;
};

KORV_DEFINE_IID(IErrorInfo, "1CF2B120-547D-101B-8E65-08002B2BD119");
KORV_DEFINE_IID(ICreateErrorInfo, "22F03340-547D-101B-8E65-08002B2BD119");
KORV_DEFINE_IID(ISupportErrorInfo, "DF0B3D60-548F-101B-8E65-08002B2BD119");

// A new, empty error object (its IErrorInfo through QueryInterface); texts are copied on Set*.
// S_OK; E_INVALIDARG for a null out; E_OUTOFMEMORY.
KORVOLE_API HRESULT CreateErrorInfo(ICreateErrorInfo** info);
// Puts `info` (AddRef'd; null clears) into the calling thread's slot, releasing what it held.
// S_OK.
KORVOLE_API HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
// Takes the calling thread's error object out of its slot (the caller owns the reference; the slot
// is then empty). S_OK with the object; S_FALSE with null when the slot is empty; E_INVALIDARG for
// a null out.
KORVOLE_API HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info);
