#pragma once
// COM strings: BSTR, a length-prefixed, NUL-terminated UTF-16 text, and the compiler support class
// _bstr_t that owns one.
//
// Memory layout of a BSTR: a 32-bit byte count, then the code units, then a NUL code unit; the
// BSTR points at the first code unit. The text may hold NULs; its length is the prefix, not the
// first NUL. Every BSTR of a process comes from the runtime, so any module may free any BSTR.
#include <string_view>
#include <utility>

#include "com/base.h"

// A new BSTR with the text up to its terminating NUL; null for a null text or when out of memory.
KORVOLE_API BSTR SysAllocString(const OLECHAR* text);
// A new BSTR of `length` code units copied from text (zero-filled when text is null); null when out
// of memory or when the length cannot be represented.
KORVOLE_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// A new BSTR of `bytes` bytes copied from data (zero-filled when data is null); the byte length may
// be odd. Null when out of memory or too long.
KORVOLE_API BSTR SysAllocStringByteLen(const char* data, UINT bytes);
// Replaces *text with a new copy of `source` (up to its NUL / of `length` units): TRUE; FALSE (and
// *text unchanged) when out of memory or when text is null.
KORVOLE_API BOOL SysReAllocString(BSTR* text, const OLECHAR* source);
KORVOLE_API BOOL SysReAllocStringLen(BSTR* text, const OLECHAR* source, UINT length);
// Frees a BSTR made by the functions above; nothing for null.
KORVOLE_API void SysFreeString(BSTR text);
// Length in code units / in bytes; 0 for null.
KORVOLE_API UINT SysStringLen(BSTR text);
KORVOLE_API UINT SysStringByteLen(BSTR text);
// A new BSTR from UTF-8 text (invalid sequences become U+FFFD); null for null text or when out of
// memory.
KORVOLE_API BSTR korvSysAllocStringUtf8(const char* text);

// Owner of one BSTR (null when empty). Copies duplicate the text.
class _bstr_t {
 public:
  _bstr_t() noexcept = default;
  // The text up to its NUL; a null text gives an empty wrapper.
  _bstr_t(const OLECHAR* text) : m_text(SysAllocString(text)) {}
  // A UTF-8 text, converted.
  _bstr_t(const char* text) : m_text(korvSysAllocStringUtf8(text)) {}
  // Takes `text` over (copy false) or duplicates it (copy true).
  _bstr_t(BSTR text, bool copy) : m_text(copy ? duplicate(text) : text) {}
  _bstr_t(const _bstr_t& other) : m_text(other.copy()) {}
  _bstr_t(_bstr_t&& other) noexcept : m_text(std::exchange(other.m_text, nullptr)) {}
  ~_bstr_t() { SysFreeString(m_text); }

  _bstr_t& operator=(const _bstr_t& other) {
    if (this != &other) reset(other.copy());
    return *this;
  }
  _bstr_t& operator=(_bstr_t&& other) noexcept {
    if (this != &other) reset(std::exchange(other.m_text, nullptr));
    return *this;
  }
  _bstr_t& operator=(const OLECHAR* text) {
    reset(SysAllocString(text));
    return *this;
  }
  _bstr_t& operator=(const char* text) {
    reset(korvSysAllocStringUtf8(text));
    return *this;
  }
  // Appends; on allocation failure the text is unchanged.
  _bstr_t& operator+=(const _bstr_t& other) {
    const UINT a = length(), b = other.length();
    if (BSTR joined = SysAllocStringLen(nullptr, a + b)) {
      std::u16string_view(m_text ? m_text : u"", a).copy(joined, a);
      other.view().copy(joined + a, b);
      reset(joined);
    }
    return *this;
  }
  friend _bstr_t operator+(const _bstr_t& a, const _bstr_t& b) {
    _bstr_t joined(a);
    joined += b;
    return joined;
  }

  // The wide text (null for an empty wrapper made without text).
  operator const OLECHAR*() const noexcept { return m_text; }
  operator OLECHAR*() const noexcept { return m_text; }
  BSTR GetBSTR() const noexcept { return m_text; }
  // Frees the text and gives the address of the empty slot, for out parameters.
  BSTR* GetAddress() noexcept {
    reset(nullptr);
    return &m_text;
  }
  // Length in code units.
  UINT length() const noexcept { return SysStringLen(m_text); }
  // True when the wrapper holds no string.
  bool operator!() const noexcept { return m_text == nullptr; }
  // A new BSTR copy that the caller frees.
  BSTR copy() const { return duplicate(m_text); }
  // Takes over a BSTR (the previous one is freed).
  void Attach(BSTR text) noexcept { reset(text); }
  // Gives up the BSTR to the caller.
  BSTR Detach() noexcept { return std::exchange(m_text, nullptr); }
  std::u16string_view view() const noexcept { return {m_text ? m_text : u"", length()}; }

  friend bool operator==(const _bstr_t& a, const _bstr_t& b) noexcept { return a.view() == b.view(); }

 private:
  static BSTR duplicate(BSTR text) { return text ? SysAllocStringLen(text, SysStringLen(text)) : nullptr; }
  void reset(BSTR text) noexcept {
    SysFreeString(m_text);
    m_text = text;
  }

  BSTR m_text = nullptr;
};
