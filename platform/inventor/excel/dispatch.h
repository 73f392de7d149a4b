#pragma once
// The stand-in's member rows and the call a member handler receives (inside excel/ only).
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/inventor/excel/excel.h"

// What a handler throws: Invoke answers DISP_E_EXCEPTION with `hr` as the exception's scode.
class excelErrorC : public std::runtime_error {
 public:
  excelErrorC(HRESULT hr, const std::string& text) : std::runtime_error(text), m_hr(hr) {}
  HRESULT hr() const noexcept { return m_hr; }

 private:
  HRESULT m_hr;
};

// One call: the arguments in parameter order, converted to the row's types.
struct excelObjectC::callS {
  std::vector<_variant_t> args;
  _variant_t result;

  bool missing(size_t i) const { return i >= args.size() || (args[i].vt == VT_ERROR && args[i].scode == DISP_E_PARAMNOTFOUND); }
  int32_t i4(size_t i) const { return args[i].lVal; }
  bool flag(size_t i) const { return args[i].boolVal != VARIANT_FALSE; }
  std::u16string text(size_t i) const {
    if (missing(i) || args[i].vt != VT_BSTR || !args[i].bstrVal) return {};
    return std::u16string(args[i].bstrVal, SysStringLen(args[i].bstrVal));
  }
  // Takes over one reference (null gives a null dispatch).
  void setObject(IDispatch* object) { result = _variant_t(object, false); }
};
using excelCallS = excelObjectC::callS;

using excelHandlerF = void (*)(excelObjectC& self, excelCallS& call);

// A member row. `params` has one letter per parameter: i integer, s text, b boolean, v any plain
// value; an upper-case letter is optional. A property's `params` is the letter of its value.
struct excelObjectC::memberS {
  const char* name;
  DISPID id;
  enum class kindE : uint8_t { get, prop, method } kind;
  const char* params;
  excelHandlerF get;  // get or method
  excelHandlerF put;
};
using excelMemberS = excelObjectC::memberS;

template <class T, void (T::*F)(excelCallS&)>
void excelBind(excelObjectC& self, excelCallS& call) {
  (static_cast<T&>(self).*F)(call);
}

// The rows of a get, a property with put, and a method of class C.
#define EXCEL_GET(C, M, Id, P) {#M, Id, excelMemberS::kindE::get, P, &excelBind<C, &C::get##M>, nullptr}
#define EXCEL_PROP(C, M, Id, T) {#M, Id, excelMemberS::kindE::prop, T, &excelBind<C, &C::get##M>, &excelBind<C, &C::put##M>}
#define EXCEL_METHOD(C, M, Id, P) {#M, Id, excelMemberS::kindE::method, P, &excelBind<C, &C::M>, nullptr}
#define EXCEL_END {nullptr, 0, excelMemberS::kindE::get, "", nullptr, nullptr}

// Our ids.
namespace excelid {
inline constexpr DISPID Item = 0;  // DISPID_VALUE
inline constexpr DISPID Application = 0x7E0E0001;
inline constexpr DISPID Parent = 0x7E0E0002;
inline constexpr DISPID Count = 0x7E0E0003;
inline constexpr DISPID Add = 0x7E0E0004;
inline constexpr DISPID Name = 0x7E0E0005;
inline constexpr DISPID Workbooks = 0x7E0E0101;
inline constexpr DISPID ActiveWorkbook = 0x7E0E0102;
inline constexpr DISPID Visible = 0x7E0E0103;
inline constexpr DISPID Quit = 0x7E0E0104;
inline constexpr DISPID Open = 0x7E0E0201;
inline constexpr DISPID Worksheets = 0x7E0E0301;
inline constexpr DISPID Save = 0x7E0E0302;
inline constexpr DISPID SaveAs = 0x7E0E0303;
inline constexpr DISPID Close = 0x7E0E0304;
inline constexpr DISPID FullName = 0x7E0E0305;
inline constexpr DISPID Saved = 0x7E0E0306;
inline constexpr DISPID Cells = 0x7E0E0401;
inline constexpr DISPID Value = 0x7E0E0501;
inline constexpr DISPID Text = 0x7E0E0502;
inline constexpr DISPID Row = 0x7E0E0503;
inline constexpr DISPID Column = 0x7E0E0504;
}  // namespace excelid
