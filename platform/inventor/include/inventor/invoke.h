#pragma once
// Calling host members by dispatch id: the generic helpers every wrapper ends in.
//
// Arguments are given first parameter first and passed to Invoke last-to-first. A VARIANT* argument
// goes by reference (VT_BYREF|VT_VARIANT), for out parameters; an optional argument left out is
// hostMissing(). For DISPATCH_PROPERTYPUT the last argument is the value (named DISPID_PROPERTYPUT).
//
// hostInvoke returns Invoke's HRESULT and fills `result` (when given). hostCall raises _com_error
// on failure: for DISP_E_EXCEPTION with the exception's scode and the error object the host left
// (or one made from the EXCEPINFO), otherwise with the HRESULT alone.
#include <string>
#include <vector>

#include "com/ole.h"

namespace inventor {

inline constexpr WORD hostKindGet = DISPATCH_PROPERTYGET | DISPATCH_METHOD;
inline constexpr WORD hostKindMethod = DISPATCH_METHOD;
inline constexpr WORD hostKindPut = DISPATCH_PROPERTYPUT;

class hostPtrC;

// The value of a left-out optional argument.
inline _variant_t hostMissing() { return korvMissingArgument(); }
// A by-reference argument to `target` (the host writes an out value into it).
inline _variant_t hostByRef(VARIANT* target) {
  _variant_t v;
  v.vt = VT_BYREF | VT_VARIANT;
  v.pvarVal = target;
  return v;
}

HRESULT hostInvoke(IDispatch* object, DISPID id, WORD kind, const std::vector<_variant_t>& args,
                   VARIANT* result = nullptr, EXCEPINFO* exception = nullptr);
_variant_t hostCall(IDispatch* object, DISPID id, WORD kind, const std::vector<_variant_t>& args = {});

// The dispatch id of a member name (GetIDsOfNames, ignoring case), or DISPID_UNKNOWN.
DISPID hostIdOfName(IDispatch* object, const char16_t* name);

// ---- argument conversion for the variadic wrappers ----
inline _variant_t hostArg(const _variant_t& v) { return v; }
inline _variant_t hostArg(VARIANT* byRef) { return hostByRef(byRef); }
inline _variant_t hostArg(int value) { return _variant_t(static_cast<LONG>(value)); }
inline _variant_t hostArg(double value) { return _variant_t(value); }
inline _variant_t hostArg(bool value) { return _variant_t(value); }
inline _variant_t hostArg(const char16_t* text) { return _variant_t(text); }
inline _variant_t hostArg(const char* text) { return _variant_t(text); }
inline _variant_t hostArg(const std::u16string& text) { return _variant_t(text.c_str()); }
inline _variant_t hostArg(const _bstr_t& text) { return _variant_t(text); }
inline _variant_t hostArg(IDispatch* object) { return _variant_t(object); }
_variant_t hostArg(const hostPtrC& object);

template <class... A>
std::vector<_variant_t> hostArgs(const A&... a) {
  return std::vector<_variant_t>{hostArg(a)...};
}

}  // namespace inventor
