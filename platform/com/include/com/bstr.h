#pragma once
// COM strings: BSTR, a length-prefixed, NUL-terminated UTF-16 text, and the compiler support class
// _bstr_t that owns one.
//
// Memory layout of a BSTR: a 32-bit byte count, then the code units, then a NUL code unit; the
// BSTR points at the first code unit. The text may hold NULs; its length is the prefix, not the
// first NUL.
#include <cstdint>
#include <string_view>

#include "win/types.h"

using OLECHAR = WCHAR;
using BSTR = OLECHAR*;

// A new BSTR with the text up to its terminating NUL; null for a null text or when out of memory.
BSTR SysAllocString(const OLECHAR* text);
// A new BSTR of `length` code units copied from text (zero-filled when text is null); null when out
// of memory or when the length cannot be represented.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// Frees a BSTR made by the functions above; nothing for null.
void SysFreeString(BSTR text);
// Length in code units / in bytes; 0 for null.
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

// Owner of one BSTR (null when empty). Copies duplicate the text.
class _bstr_t {
 public:
  _bstr_t() noexcept = default;
  // The text up to its NUL; a null text gives an empty wrapper.
  _bstr_t(const OLECHAR* text);
  // A UTF-8 text, converted.
  _bstr_t(const char* text);
  // Takes `text` over (copy false) or duplicates it (copy true).
  _bstr_t(BSTR text, bool copy);
  _bstr_t(const _bstr_t& other);
  _bstr_t(_bstr_t&& other) noexcept;
  ~_bstr_t();

  _bstr_t& operator=(const _bstr_t& other);
  _bstr_t& operator=(_bstr_t&& other) noexcept;
  _bstr_t& operator=(const OLECHAR* text);
  _bstr_t& operator+=(const _bstr_t& other);

  // The wide text (null for an empty wrapper made without text).
  operator const OLECHAR*() const noexcept { return m_text; }
  const OLECHAR* GetBSTR() const noexcept { return m_text; }
  // Length in code units.
  UINT length() const noexcept { return SysStringLen(m_text); }
  // True when the wrapper holds no string.
  bool operator!() const noexcept { return m_text == nullptr; }
  // A new BSTR copy that the caller frees.
  BSTR copy() const;
  // Gives up the BSTR to the caller.
  BSTR Detach() noexcept;
  std::u16string_view view() const noexcept { return {m_text ? m_text : u"", length()}; }

  friend bool operator==(const _bstr_t& a, const _bstr_t& b) noexcept { return a.view() == b.view(); }

 private:
  BSTR m_text = nullptr;
};
