// The generic invoke helpers of the client side.
#include "inventor/invoke.h"

#include "inventor/wrappers.h"

namespace inventor {

_variant_t hostArg(const hostPtrC& object) { return _variant_t(object.GetInterfacePtr()); }

HRESULT hostInvoke(IDispatch* object, DISPID id, WORD kind, const std::vector<_variant_t>& args, VARIANT* result,
                   EXCEPINFO* exception) {
  // Reported as a code here, while hostCall raises the same case as an exception.
  if (!object) return E_POINTER;
  std::vector<VARIANT> rg(args.size());
  // Invoke expects the arguments last to first: for {a, b, c} rg[2] is a and rg[0] is c.
  for (size_t i = 0; i < args.size(); ++i) rg[args.size() - 1 - i] = args[i];  // shallow: args own them
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{rg.data(), nullptr, static_cast<UINT>(rg.size()), 0};
  // A put must name its new value with DISPID_PROPERTYPUT. The value is the last of args, so it
  // sits in rg[0], where the single named argument is expected.
  if (kind & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    params.rgdispidNamedArgs = &put;
    params.cNamedArgs = 1;
  }
  UINT argError = 0;
  return object->Invoke(id, IID_NULL, 0, kind, &params, result, exception, &argError);
}

_variant_t hostCall(IDispatch* object, DISPID id, WORD kind, const std::vector<_variant_t>& args) {
  if (!object) _com_issue_error(E_POINTER);
  _variant_t result;
  EXCEPINFO exception{};
  const HRESULT hr = hostInvoke(object, id, kind, args, &result, &exception);
  if (SUCCEEDED(hr)) return result;
  // Other codes are raised as they are, without error text. The strings are freed in case the
  // callee set them, and freeing a null BSTR does nothing.
  if (hr != DISP_E_EXCEPTION) {
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    _com_issue_error(hr);
  }
  // A callee may leave scode at zero. E_FAIL keeps the exception from carrying a success code.
  const HRESULT scode = exception.scode ? exception.scode : E_FAIL;
  IErrorInfo* info = nullptr;
  // The thread's own error object is preferred, and one is built from the exception's strings when
  // there is none.
  if (GetErrorInfo(0, &info) != S_OK || !info) {
    info = nullptr;
    ICreateErrorInfo* create = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&create))) {
      // The strings are used here, so they can be freed only after this block.
      create->SetSource(exception.bstrSource);
      create->SetDescription(exception.bstrDescription);
      create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
      create->Release();
    }
  }
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  // The reference in info passes to the exception, so it is not released here. It is null if no
  // error object could be made.
  throw _com_error(scode, info);
}

DISPID hostIdOfName(IDispatch* object, const char16_t* name) {
  if (!object || !name) return DISPID_UNKNOWN;
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  // Every failure becomes DISPID_UNKNOWN, so a caller tests one value and needs no exception
  // handling.
  if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, 0x400, &id))) return DISPID_UNKNOWN;
  return id;
}

}  // namespace inventor
