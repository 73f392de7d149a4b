#pragma once
// Shared helpers of the engine's log, path, environment, file, text-stream and resolver services:
// texts crossing as the callers' one-handle string objects, UTF-16/UTF-8 conversion, identifier
// matching for the service queries and a guard that keeps exceptions inside the library.
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "korvcore/string_service.h"
#include "korvcore/value_types.h"

namespace korv::services {

inline const mzStringServiceS* strings() {
  static const mzStringServiceS* const service = [] {
    const mzStringServiceS* s = nullptr;
    getStringService(&s);
    return s;
  }();
  return service;
}

// The string handle inside a caller's mzComStringC (its one member).
inline mzStringHandle handleIn(const mzComStringC* text) {
  return text ? *reinterpret_cast<const mzStringHandle*>(text) : nullptr;
}

// The text of a caller's string; a null string or handle reads as empty.
inline std::u16string readText(const mzComStringC* text) {
  std::u16string out;
  const mzStringServiceS* s = strings();
  mzStringHandle h = handleIn(text);
  if (!s || !h) return out;
  mzWCharSinkS sink{&out, [](void* receiver, const char16_t* data, int32_t count) -> int32_t {
                      try {
                        static_cast<std::u16string*>(receiver)->append(data, size_t(count));
                        return 0;
                      } catch (...) {
                        return 1;
                      }
                    }};
  if (s->toWideString(h, &sink) != 0) out.clear();
  return out;
}

// Stores text into a caller's string: into its object when it has one, else into a new object.
inline bool writeText(mzComStringC* target, std::u16string_view text) {
  const mzStringServiceS* s = strings();
  if (!s || !target || text.size() > size_t(std::numeric_limits<int32_t>::max())) return false;
  auto* slot = reinterpret_cast<mzStringHandle*>(target);
  if (!*slot) return s->createFromUnits(text.data(), int32_t(text.size()), slot) == 0;
  mzStringHandle fresh = nullptr;
  if (s->createFromUnits(text.data(), int32_t(text.size()), &fresh) != 0) return false;
  const bool ok = s->assign(*slot, fresh) == 0;
  s->release(&fresh);
  return ok;
}

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
inline std::string toUtf8(std::u16string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    uint32_t c = in[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Appends one code point as UTF-16.
inline void appendCodePoint(std::u16string& out, uint32_t c) {
  if (c >= 0x10000) {
    c -= 0x10000;
    out += char16_t(0xD800 + (c >> 10));
    out += char16_t(0xDC00 + (c & 0x3FF));
  } else {
    out += char16_t(c);
  }
}

// Decodes one UTF-8 sequence at in[i]. Returns the bytes used, 0 when the sequence is cut off by
// the end of the input (more bytes may follow); an invalid sequence yields U+FFFD for one byte.
inline size_t decodeUtf8(std::string_view in, size_t i, uint32_t& c) {
  const auto b0 = uint8_t(in[i]);
  if (b0 < 0x80) {
    c = b0;
    return 1;
  }
  size_t n;
  uint32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    c = 0xFFFD;
    return 1;
  }
  for (size_t k = 1; k < n; ++k) {
    if (i + k >= in.size()) return 0;
    const auto b = uint8_t(in[i + k]);
    if ((b & 0xC0) != 0x80) {
      c = 0xFFFD;
      return 1;
    }
    c = (c << 6) | (b & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  return n;
}

inline std::u16string fromUtf8(std::string_view in) {
  std::u16string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    uint32_t c = 0;
    size_t n = decodeUtf8(in, i, c);
    if (n == 0) {  // cut off at the end
      c = 0xFFFD;
      n = in.size() - i;
    }
    appendCodePoint(out, c);
    i += n;
  }
  return out;
}

// The path form the services keep: '\' becomes '/', runs of separators become one and a
// trailing separator is dropped (the root "/" stays).
inline std::u16string normalisedPath(std::u16string_view in) {
  std::u16string out;
  out.reserve(in.size());
  for (char16_t c : in) {
    if (c == u'\\') c = u'/';
    if (c == u'/' && !out.empty() && out.back() == u'/') continue;
    out += c;
  }
  if (out.size() > 1 && out.back() == u'/') out.pop_back();
  return out;
}

// The text with the variables known to the engine resolved (resolver_service.cpp).
std::u16string resolveVariables(std::u16string_view text, uint32_t bits);

// The file-system form of a path text (UTF-8, '/' separators).
inline std::string fsName(std::u16string_view path) { return toUtf8(normalisedPath(path)); }

// Serialises the services' reads and changes of the process environment.
inline std::mutex& environmentMutex() {
  static std::mutex m;
  return m;
}

inline bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A process environment variable: the exact name, then (when asked) the first name equal to it
// ignoring case. Caller holds environmentMutex().
std::optional<std::string> environmentValueLocked(const std::string& name, bool ignoreCase);

// Identifier matching of the framework: names beginning "mzI" compare exactly, others ignoring case.
inline bool idNames(const mzEngineIIDS* id, const char* name) {
  if (!id || id->length != 0) return false;
  const size_t n = strnlen(id->data, sizeof id->data);
  const std::string_view got(id->data, n);
  const std::string_view want(name);
  if (got.size() != want.size()) return false;
  if (got.substr(0, 3) == "mzI") return got == want;
  return equalIgnoringAsciiCase(got, want);
}

// Runs an operation; an exception (allocation failure) becomes the failure status.
template <class R = int32_t, class F>
R guarded(F&& f, R failure = R(1)) noexcept {
  try {
    return f();
  } catch (...) {
    return failure;
  }
}

inline int32_t putByte(uint8_t* out, bool value) {
  if (!out) return 1;
  *out = value ? 1 : 0;
  return 0;
}

}  // namespace korv::services
