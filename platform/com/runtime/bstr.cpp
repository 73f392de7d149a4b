#include "com/bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "win/unicode.h"

namespace {

uint32_t* prefixOf(BSTR text) { return reinterpret_cast<uint32_t*>(text) - 1; }

// A block for `bytes` bytes of text plus the prefix and a NUL code unit; null when the byte count
// does not fit the 32-bit prefix or memory is short.
BSTR allocateBytes(const void* data, size_t bytes) {
  if (bytes > std::numeric_limits<uint32_t>::max() - sizeof(uint32_t) - sizeof(OLECHAR)) return nullptr;
  auto* block = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) + bytes + sizeof(OLECHAR) + 1));
  if (!block) return nullptr;
  *block = static_cast<uint32_t>(bytes);
  auto* base = reinterpret_cast<char*>(block + 1);
  if (data)
    std::memcpy(base, data, bytes);
  else
    std::memset(base, 0, bytes);
  // NUL code unit after the text (one extra byte when the byte count is odd).
  std::memset(base + bytes, 0, sizeof(OLECHAR) + 1);
  return reinterpret_cast<BSTR>(base);
}

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  if (length > (std::numeric_limits<uint32_t>::max() - sizeof(uint32_t) - sizeof(OLECHAR)) / sizeof(OLECHAR))
    return nullptr;
  return allocateBytes(text, static_cast<size_t>(length) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* data, UINT bytes) { return allocateBytes(data, bytes); }

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(std::char_traits<OLECHAR>::length(text)));
}

BOOL SysReAllocStringLen(BSTR* text, const OLECHAR* source, UINT length) {
  if (!text) return FALSE;
  BSTR fresh = SysAllocStringLen(source, length);
  if (!fresh) return FALSE;
  SysFreeString(*text);
  *text = fresh;
  return TRUE;
}

BOOL SysReAllocString(BSTR* text, const OLECHAR* source) {
  return SysReAllocStringLen(text, source, source ? static_cast<UINT>(std::char_traits<OLECHAR>::length(source)) : 0);
}

void SysFreeString(BSTR text) {
  if (text) std::free(prefixOf(text));
}

UINT SysStringByteLen(BSTR text) { return text ? *prefixOf(text) : 0; }
UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

BSTR korvSysAllocStringUtf8(const char* text) {
  if (!text) return nullptr;
  const std::u16string wide = korvUtf8ToUtf16(text);
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}
