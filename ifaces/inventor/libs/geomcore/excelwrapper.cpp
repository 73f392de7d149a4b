/*
 * Drives a worksheet through late-bound automation calls that share one argument list and one
 * result, both held in m_call. The constructor keeps a reference to the worksheet and finds or
 * starts the application. The writers fetch one cell at a time and put text into it, and close
 * saves and closes the workbook. A call uses whatever arguments are listed at that moment, so they
 * are cleared and appended just before it. An object in the shared result needs its own reference
 * before the next call clears it.
 */
#include "ifaces/inventor/libs/geomcore/excelwrapper.h"

#include "com/classreg.h"
#include "com/com.h"
#include "com/rot.h"

excelWrapperC::excelWrapperC(IDispatch* worksheet) : m_worksheet(worksheet) {
  if (m_worksheet) m_worksheet->AddRef();
  // Balanced in the destructor when it took a count.
  m_oleInitialised = SUCCEEDED(OleInitialize(nullptr));
  CLSID clsid;
  // Each early return from here on leaves m_state at -1; it is set only once m_application is
  // held.
  if (FAILED(CLSIDFromProgID(u"Excel.Application", &clsid))) return;
  IUnknown* unknown = nullptr;
  int state = 0;
  if (FAILED(GetActiveObject(clsid, nullptr, &unknown)) || !unknown) {
    unknown = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, reinterpret_cast<void**>(&unknown))) ||
        !unknown)
      return;
    state = 1;
  }
  const HRESULT hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&m_application));
  unknown->Release();
  if (FAILED(hr) || !m_application) {
    m_application = nullptr;
    return;
  }
  m_state = state;
}

excelWrapperC::~excelWrapperC() {
  try {
    close();
  } catch (...) {
    // A destructor reports nothing; what close could not do stays undone.
  }
  // The result and arguments may still hold host objects. They are dropped here because m_call
  // itself is destroyed only after OleUninitialize below.
  m_call.clearResult();
  m_call.clearArguments();
  release(m_workbook);
  release(m_worksheet);
  release(m_application);
  if (m_oleInitialised) OleUninitialize();
}

void excelWrapperC::release(IDispatch*& object) noexcept {
  if (object) object->Release();
  object = nullptr;
}

HRESULT excelWrapperC::call(IDispatch* object, const char16_t* name, int flags) {
  _bstr_t member(name);
  if (!member.GetBSTR()) _com_issue_error(E_OUTOFMEMORY);
  m_call.clearResult();
  return m_call.invoke(object, member.GetBSTR(), flags);
}

IDispatch* excelWrapperC::resultObject() {
  VARIANT& r = m_call.result();
  if (r.vt == VT_DISPATCH) {
    IDispatch* d = r.pdispVal;
    // m_call keeps its own reference and drops it at the next call, so the caller gets a separate
    // one.
    if (d) d->AddRef();
    return d;
  }
  if (r.vt != VT_UNKNOWN || !r.punkVal) return nullptr;
  IDispatch* d = nullptr;
  const HRESULT hr = r.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d));
  if (hr == E_NOINTERFACE) return nullptr;
  if (FAILED(hr)) _com_issue_error(hr);
  return d;
}

void excelWrapperC::writeCells(pageMemC<_bstr_t>& values, int a, int b) {
  struct clearS {
    pageMemC<_bstr_t>& v;
    ~clearS() { v.clear(); }
  } clear{values};
  for (int32_t i = 0; i < values.count(); ++i) {
    m_call.clearArguments();
    m_call.appendArgument(_variant_t(a, VT_INT));
    m_call.appendArgument(_variant_t(b + i, VT_INT));
    if (FAILED(call(m_worksheet, u"Cells", DISPATCH_PROPERTYGET))) continue;
    IDispatch* cell = resultObject();
    if (cell) setCellValue(cell, values[i]);
  }
}

void excelWrapperC::appendColumn(pageMemC<_bstr_t>& values) {
  // The counter moves on before writing, so a column that fails is not handed out again.
  const int column = m_nextColumn++;
  writeCells(values, column, 1);
}

bool excelWrapperC::setCellValue(IDispatch* cell, const _bstr_t& value) {
  m_call.clearArguments();
  m_call.appendArgument(_variant_t(value));
  const HRESULT hr = call(cell, u"Value", DISPATCH_PROPERTYPUT);
  if (cell) cell->Release();
  return SUCCEEDED(hr);
}

void excelWrapperC::close() {
  if (!m_worksheet) return;
  struct releaseS {
    excelWrapperC& w;
    ~releaseS() {
      w.release(w.m_worksheet);
      w.release(w.m_workbook);
    }
  } done{*this};
  // The list still holds the last cell value written, while Parent, Save and Close are called
  // without arguments.
  m_call.clearArguments();
  if (SUCCEEDED(call(m_worksheet, u"Parent", DISPATCH_PROPERTYGET))) {
    release(m_workbook);
    m_workbook = resultObject();
    if (m_workbook && SUCCEEDED(call(m_workbook, u"Save", DISPATCH_METHOD))) call(m_workbook, u"Close", DISPATCH_METHOD);
  }
  if (m_state == 1) {
    call(m_application, u"Quit", DISPATCH_METHOD);
    release(m_application);
  }
}
