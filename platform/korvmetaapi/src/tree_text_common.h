#pragma once
// What the text form's reader and writer share: the file form's framing, the character classes of
// the grammar, UTF-8 sequences and small tables.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace korvtree::textform {

constexpr std::string_view kHeader = "!KORVMETA 1";
constexpr std::string_view kTrailer = "!END";
constexpr uint64_t kQuietNanMantissa = 0x8000000000000ull;

constexpr bool isIdentStart(uint32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
constexpr bool isIdentChar(uint32_t c) {
  return isIdentStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}
// Characters after an identifier's first one, by ASCII code.
constexpr std::array<bool, 128> makeIdentChars() {
  std::array<bool, 128> t{};
  for (uint32_t c = 0; c < 128; ++c) t[c] = isIdentChar(c);
  return t;
}
constexpr std::array<bool, 128> kIdentChars = makeIdentChars();

constexpr bool isDelimiterChar(uint32_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '{' || c == '}' || c == '=' || c == '#';
}
constexpr std::array<bool, 128> makeDelimiters() {
  std::array<bool, 128> t{};
  for (uint32_t c = 0; c < 128; ++c) t[c] = isDelimiterChar(c);
  return t;
}
constexpr std::array<bool, 128> kDelimiters = makeDelimiters();
inline bool isDelimiter(uint32_t c) { return c < 128 && kDelimiters[c]; }

inline constexpr char kHex[] = "0123456789ABCDEF";

inline constexpr uint64_t kTenPowers[] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull,
                                   100000000ull, 1000000000ull, 10000000000ull, 100000000000ull,
                                   1000000000000ull, 10000000000000ull, 100000000000000ull,
                                   1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
                                   1000000000000000000ull, 10000000000000000000ull};

// True when the text starts with the file form's header line.
template <typename C>
bool startsWithHeader(std::basic_string_view<C> text) {
  if (text.size() < kHeader.size()) return false;
  for (size_t i = 0; i < kHeader.size(); ++i) {
    if (text[i] != static_cast<C>(kHeader[i])) return false;
  }
  return true;
}

inline bool isDigit(uint32_t c) { return c - '0' < 10; }

// A text unit (UTF-8 byte or UTF-16 unit) as an unsigned value.
template <typename C>
inline uint32_t unitOf(C c) {
  return static_cast<std::make_unsigned_t<C>>(c);
}

// Decodes one UTF-8 sequence (surrogate code points allowed) at p; returns its length, 0 when the
// bytes are not a valid sequence.
inline int decodeUtf8(const unsigned char* p, const unsigned char* e, uint32_t* cp) {
  unsigned char c = *p;
  int extra = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xC2 && c <= 0xDF ? 1 : -1;
  if (extra < 0 || e - p <= extra) return 0;
  uint32_t v = c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    v = (v << 6) | (p[k] & 0x3F);
  }
  if ((extra == 2 && v < 0x800) || (extra == 3 && (v < 0x10000 || v > 0x10FFFF))) return 0;
  *cp = v;
  return extra + 1;
}

inline void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace korvtree::textform
