#pragma once
// Steps of IDispatch that the host's objects and the spreadsheet stand-in's objects take alike:
// member names without case, our object behind an interface pointer, the arguments of a property
// put, a left-out argument, and the error a failed call leaves to its caller. Header only: the
// spreadsheet stand-in does not link the host.
#include <string>

#include "com/ole.h"

// Whether an ASCII member name and a name asked for are the same, ignoring ASCII case.
inline bool hostSameNameNoCase(const char* ascii, const char16_t* wide) {
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
  for (; *ascii && *wide; ++ascii, ++wide)
    if (lower(static_cast<char16_t>(static_cast<unsigned char>(*ascii))) != lower(*wide)) return false;
  return *ascii == 0 && *wide == 0;
}

// Our object of base class T behind `object` (answering `iid` with itself), or null for a foreign
// object or null. The caller holds its own reference to `object`.
template <class T>
T* hostOwnObjectOf(IUnknown* object, REFIID iid) noexcept {
  if (!object) return nullptr;
  void* p = nullptr;
  if (FAILED(object->QueryInterface(iid, &p)) || !p) return nullptr;
  auto* o = static_cast<T*>(static_cast<IDispatch*>(p));
  o->Release();
  return o;
}

// The arguments of a property put: the value alone, named DISPID_PROPERTYPUT.
inline HRESULT hostCheckPutParams(const DISPPARAMS& params) {
  if (params.cNamedArgs != 1 || !params.rgdispidNamedArgs || params.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
    return DISP_E_PARAMNOTFOUND;
  if (params.cArgs != 1) return DISP_E_BADPARAMCOUNT;
  return S_OK;
}

// Whether a positional argument is left out (not passed, or passed as the missing marker).
inline bool hostArgLeftOut(const VARIANT* a) { return !a || (a->vt == VT_ERROR && a->scode == DISP_E_PARAMNOTFOUND); }

// Fills EXCEPINFO (when given) and the thread's error object with `source` and `description`;
// `scode` goes to EXCEPINFO, `guid` (when given) to the error object.
inline void hostRaiseDispatchError(const char16_t* source, const std::u16string& description, HRESULT scode,
                                   EXCEPINFO* exception, const GUID* guid = nullptr) {
  if (exception) {
    *exception = EXCEPINFO{};
    exception->bstrSource = SysAllocString(source);
    exception->bstrDescription = SysAllocString(description.c_str());
    exception->scode = scode;
  }
  ICreateErrorInfo* create = nullptr;
  if (FAILED(CreateErrorInfo(&create))) return;
  create->SetSource(const_cast<LPOLESTR>(source));
  std::u16string text = description;
  create->SetDescription(text.data());
  if (guid) create->SetGUID(*guid);
  IErrorInfo* info = nullptr;
  if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
    SetErrorInfo(0, info);
    info->Release();
  }
  create->Release();
}
