#pragma once
// Helpers for tests that call the spreadsheet stand-in as the add-in's spreadsheet writer does:
// by name, with the arguments in list order (COM takes the last entry as the first parameter).
#include <string>
#include <vector>

#include "com/ole.h"
#include "platform/inventor/excel/excel.h"

namespace excelKit {

// Calls a member by name; `list` goes to Invoke as it is (so its last entry is the first parameter).
inline HRESULT byName(IDispatch* object, const char16_t* name, WORD flags, std::vector<_variant_t> list,
                      _variant_t* result = nullptr, EXCEPINFO* exception = nullptr, UINT* argError = nullptr) {
  if (!object) return E_POINTER;
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  const HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0x400, &id);
  if (FAILED(hr)) return hr;
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{list.empty() ? nullptr : static_cast<VARIANT*>(&list[0]), nullptr, static_cast<UINT>(list.size()), 0};
  if (flags == DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &put;
    params.cNamedArgs = 1;
  }
  VARIANT r;
  VariantInit(&r);
  EXCEPINFO local{};
  const HRESULT call = object->Invoke(id, IID_NULL, 0, flags, &params, &r, exception ? exception : &local, argError);
  if (!exception) {
    SysFreeString(local.bstrSource);
    SysFreeString(local.bstrDescription);
  }
  if (result) *result = _variant_t(r, false);
  else VariantClear(&r);
  return call;
}

// A property get or no-argument method; VT_EMPTY when it fails.
inline _variant_t get(IDispatch* object, const char16_t* name, std::vector<_variant_t> list = {}) {
  _variant_t r;
  if (FAILED(byName(object, name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, std::move(list), &r))) return {};
  return r;
}

// The object a get answers; empty when it fails or answers no object.
inline IDispatchPtr object(IDispatch* from, const char16_t* name, std::vector<_variant_t> list = {}) {
  const _variant_t v = get(from, name, std::move(list));
  return v.vt == VT_DISPATCH ? IDispatchPtr(v.pdispVal) : IDispatchPtr();
}

inline _variant_t intArg(int v) { return _variant_t(v, VT_INT); }

// The cell the writer addresses by listing (column, row).
inline IDispatchPtr cellAt(IDispatch* sheet, int column, int row) {
  return object(sheet, u"Cells", {intArg(column), intArg(row)});
}

inline HRESULT putValue(IDispatch* cell, const _variant_t& value) {
  return byName(cell, u"Value", DISPATCH_PROPERTYPUT, {value});
}

inline std::u16string text(IDispatch* object, const char16_t* name) {
  _variant_t v = get(object, name);
  return v.vt == VT_BSTR && v.bstrVal ? std::u16string(v.bstrVal, SysStringLen(v.bstrVal)) : std::u16string();
}

// The writer's way: attach to the running instance or start one; close saves and closes the sheet's
// book and quits only an instance it started.
struct writerS {
  IDispatchPtr app;
  bool started = false;

  writerS() {
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(u"Excel.Application", &clsid))) return;
    IUnknown* unknown = nullptr;
    if (SUCCEEDED(GetActiveObject(clsid, nullptr, &unknown)) && unknown) {
      started = false;
    } else if (SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                          reinterpret_cast<void**>(&unknown)))) {
      started = true;
    } else {
      return;
    }
    app = IDispatchPtr(unknown);
    unknown->Release();
  }
  // Writes `values` into column `column` from row `firstRow` down; false when a call failed.
  bool writeColumn(IDispatch* sheet, int column, int firstRow, const std::vector<std::u16string>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
      IDispatchPtr cell = cellAt(sheet, column, firstRow + static_cast<int>(i));
      if (!cell || FAILED(putValue(cell, _variant_t(values[i].c_str())))) return false;
    }
    return true;
  }
  // Parent, Save and Close; Quit when started here. False when a call failed.
  bool close(IDispatch* sheet) {
    IDispatchPtr book = object(sheet, u"Parent");
    if (!book || FAILED(byName(book, u"Save", DISPATCH_METHOD, {})) || FAILED(byName(book, u"Close", DISPATCH_METHOD, {})))
      return false;
    return !started || SUCCEEDED(byName(app, u"Quit", DISPATCH_METHOD, {}));
  }
};

}  // namespace excelKit
