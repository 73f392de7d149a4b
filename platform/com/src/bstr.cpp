/*
 * Builds BSTR strings and the _bstr_t wrapper that owns one. Each string is one malloc block: a
 * 32-bit byte count, the UTF-16 units and a terminating zero, with the BSTR pointing at the first
 * unit. For "abc" the count is 6 and the block takes 4 + 6 + 2 = 12 bytes. SysFreeString steps
 * back over the count to reach the start of the block, so a pointer from another allocator must
 * not be passed in.
 */
#include "com/bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "win/unicode.h"

namespace {

uint32_t* prefixOf(BSTR text) { return reinterpret_cast<uint32_t*>(text) - 1; }

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  // The byte count must fit the 32-bit prefix.
  if (length > (std::numeric_limits<uint32_t>::max() - sizeof(uint32_t) - sizeof(OLECHAR)) / sizeof(OLECHAR))
    return nullptr;
  const size_t bytes = static_cast<size_t>(length) * sizeof(OLECHAR);
  auto* block = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) + bytes + sizeof(OLECHAR)));
  if (!block) return nullptr;
  *block = static_cast<uint32_t>(bytes);
  auto* units = reinterpret_cast<OLECHAR*>(block + 1);
  if (text)
    std::memcpy(units, text, bytes);
  else
    std::memset(units, 0, bytes);
  units[length] = 0;
  return units;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(std::char_traits<OLECHAR>::length(text)));
}

void SysFreeString(BSTR text) {
  if (text) std::free(prefixOf(text));
}

UINT SysStringByteLen(BSTR text) { return text ? *prefixOf(text) : 0; }
UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

_bstr_t::_bstr_t(const OLECHAR* text) : m_text(SysAllocString(text)) {}

_bstr_t::_bstr_t(const char* text) {
  if (!text) return;
  const std::u16string wide = korvUtf8ToUtf16(text);
  m_text = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// With copy false the wrapper takes over the caller's BSTR, which the caller must then not free.
_bstr_t::_bstr_t(BSTR text, bool copy) : m_text(copy && text ? SysAllocStringLen(text, SysStringLen(text)) : text) {}

_bstr_t::_bstr_t(const _bstr_t& other) : m_text(other.copy()) {}

_bstr_t::_bstr_t(_bstr_t&& other) noexcept : m_text(std::exchange(other.m_text, nullptr)) {}

_bstr_t::~_bstr_t() { SysFreeString(m_text); }

_bstr_t& _bstr_t::operator=(const _bstr_t& other) {
  if (this != &other) {
    BSTR fresh = other.copy();
    SysFreeString(m_text);
    m_text = fresh;
  }
  return *this;
}

_bstr_t& _bstr_t::operator=(_bstr_t&& other) noexcept {
  if (this != &other) {
    SysFreeString(m_text);
    m_text = std::exchange(other.m_text, nullptr);
  }
  return *this;
}

_bstr_t& _bstr_t::operator=(const OLECHAR* text) {
  // Allocate before freeing, since text may point into the string held now.
  BSTR fresh = SysAllocString(text);
  SysFreeString(m_text);
  m_text = fresh;
  return *this;
}

_bstr_t& _bstr_t::operator+=(const _bstr_t& other) {
  // Joining into a separate string first lets a string be appended to itself. If the allocation
  // fails, the old text stays.
  const std::u16string joined = std::u16string(view()) + std::u16string(other.view());
  BSTR fresh = SysAllocStringLen(joined.data(), static_cast<UINT>(joined.size()));
  if (fresh) {
    SysFreeString(m_text);
    m_text = fresh;
  }
  return *this;
}

BSTR _bstr_t::copy() const { return m_text ? SysAllocStringLen(m_text, SysStringLen(m_text)) : nullptr; }

// The caller now owns the BSTR and must free it.
BSTR _bstr_t::Detach() noexcept { return std::exchange(m_text, nullptr); }
