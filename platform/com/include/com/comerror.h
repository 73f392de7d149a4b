#pragma once
// _com_error, the exception of the compiler support classes: an HRESULT with the error object
// that the failing call left, and the functions that raise it.
#include <string>
#include <utility>

#include "com/bstr.h"
#include "com/errorinfo.h"

// The system's message text of an HRESULT ("Unspecified error", "Type mismatch.", ...;
// "Unknown error 0x8xxxxxxx" for others), written with its NUL into buffer as far as it fits.
// Returns the text's full length in code units (without the NUL).
KORVOLE_API UINT korvHResultText(HRESULT hr, OLECHAR* buffer, UINT capacity);

class KORV_COM_VISIBLE _com_error {
 public:
  // Takes over the reference to `info` unless addRef is true (then adds one).
  explicit _com_error(HRESULT hr, IErrorInfo* info = nullptr, bool addRef = false) noexcept
      : m_hr(hr), m_info(info) {
    if (m_info && addRef) m_info->AddRef();
  }
  _com_error(const _com_error& other) noexcept : m_hr(other.m_hr), m_info(other.m_info) {
    if (m_info) m_info->AddRef();
  }
  _com_error& operator=(const _com_error& other) noexcept {
    if (this != &other) {
      if (other.m_info) other.m_info->AddRef();
      if (m_info) m_info->Release();
      m_hr = other.m_hr;
      m_info = other.m_info;
      m_message.clear();
    }
    return *this;
  }
  virtual ~_com_error() {
    if (m_info) m_info->Release();
  }

  HRESULT Error() const noexcept { return m_hr; }
  WORD WCode() const noexcept { return HRESULTToWCode(m_hr); }
  // The error object, AddRef'd (the caller releases it), or null.
  IErrorInfo* ErrorInfo() const noexcept {
    if (m_info) m_info->AddRef();
    return m_info;
  }
  // Texts of the error object; empty without one.
  _bstr_t Description() const { return text(&IErrorInfo::GetDescription); }
  _bstr_t Source() const { return text(&IErrorInfo::GetSource); }
  _bstr_t HelpFile() const { return text(&IErrorInfo::GetHelpFile); }
  DWORD HelpContext() const noexcept {
    DWORD context = 0;
    if (m_info) m_info->GetHelpContext(&context);
    return context;
  }
  ::GUID GUID() const noexcept {
    ::GUID guid = GUID_NULL;
    if (m_info) m_info->GetGUID(&guid);
    return guid;
  }
  // The system's message text of the HRESULT.
  const OLECHAR* ErrorMessage() const {
    if (m_message.empty()) {
      m_message.resize(korvHResultText(m_hr, nullptr, 0) + 1);
      korvHResultText(m_hr, m_message.data(), static_cast<UINT>(m_message.size()));
      m_message.pop_back();
    }
    return m_message.c_str();
  }

  static HRESULT WCodeToHRESULT(WORD code) noexcept {
    return code >= 0xFE00 ? korvHResult(0x8004FE00u) : korvHResult(0x80040200u + code);
  }
  static WORD HRESULTToWCode(HRESULT hr) noexcept {
    const uint32_t v = static_cast<uint32_t>(hr);
    return v >= 0x80040200u && v <= 0x8004FFFFu ? static_cast<WORD>(v - 0x80040200u) : 0;
  }

 private:
  _bstr_t text(HRESULT (STDMETHODCALLTYPE IErrorInfo::*get)(BSTR*)) const {
    BSTR value = nullptr;
    if (m_info && SUCCEEDED((m_info->*get)(&value))) return _bstr_t(value, false);
    return _bstr_t();
  }

  HRESULT m_hr;
  IErrorInfo* m_info;
  mutable std::u16string m_message;
};

// Raises _com_error(hr) without error object.
[[noreturn]] inline void _com_issue_error(HRESULT hr) { throw _com_error(hr); }
// Raises _com_error(hr) with the calling thread's error object when `object` says (through
// ISupportErrorInfo) that calls of `riid` leave one; without it, as _com_issue_error.
[[noreturn]] inline void _com_issue_errorex(HRESULT hr, IUnknown* object, REFIID riid) {
  IErrorInfo* info = nullptr;
  ISupportErrorInfo* support = nullptr;
  if (object && SUCCEEDED(object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support))) &&
      support) {
    if (support->InterfaceSupportsErrorInfo(riid) == S_OK && GetErrorInfo(0, &info) != S_OK) info = nullptr;
    support->Release();
  }
  throw _com_error(hr, info);
}
