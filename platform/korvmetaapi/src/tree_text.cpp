// Text form and file form of meta trees: writer and parser. The README of this library documents
// the grammar.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

// fmt is used header-only, with the full table of powers for its shortest digits.
#ifndef FMT_HEADER_ONLY
#define FMT_HEADER_ONLY
#endif
#define FMT_USE_FULL_CACHE_DRAGONBOX 1
#include <fmt/format.h>

#include "tree_core.h"
#include "tree_pool.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvtree {

namespace {

constexpr std::string_view kHeader = "!KORVMETA 1";
constexpr std::string_view kTrailer = "!END";
constexpr uint64_t kQuietNanMantissa = 0x8000000000000ull;
constexpr int kMaxIndent = 64;
constexpr size_t kPieceBytes = 32 * 1024;

constexpr bool isIdentStart(uint32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
constexpr bool isIdentChar(uint32_t c) {
  return isIdentStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}
inline bool isSpace(uint32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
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

const char kHex[] = "0123456789ABCDEF";

constexpr uint64_t kTenPowers[] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull,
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

// The key texts a writer met last, by token (interned key texts never move). Short texts are also
// kept in the slot, where they can be copied with one fixed-size copy.
class NameCache {
 public:
  static constexpr size_t kShort = 16;
  struct Slot {
    uint32_t token = kNoName;
    uint32_t length = 0;
    bool ident = false;
    const char* text = nullptr;
    char inl[kShort] = {};
  };

  const Slot& slot(uint32_t token) {
    Slot& slot = slots_[token & (kSlots - 1)];
    if (slot.token != token) {
      bool id = false;
      const std::string_view t = keyText(token, &id);
      slot.token = token;
      slot.length = static_cast<uint32_t>(t.size());
      slot.ident = id;
      slot.text = t.data();
      if (t.size() <= kShort) std::memcpy(slot.inl, t.data(), t.size());
    }
    return slot;
  }

 private:
  static constexpr uint32_t kSlots = 256;
  Slot slots_[kSlots];
};

// Output of the writer: appends into a std::string through a raw cursor, growing the string ahead of
// the cursor; finish() (or the destructor) cuts the string to what was written.
class Out {
 public:
  explicit Out(std::string& buffer) : buf_(buffer) {
    const size_t used = buf_.size();
    buf_.resize(used + kAhead);
    p_ = buf_.data() + used;
    end_ = buf_.data() + buf_.size();
  }
  // Scratch use: writes from the start of `storage`, whose size is kept (grown when needed) so that
  // the next use starts without filling it again; view() gives what was written.
  struct Scratch {};
  Out(std::string& storage, Scratch) : buf_(storage), keepSize_(true) {
    if (buf_.size() < kAhead) buf_.resize(kAhead);
    p_ = buf_.data();
    end_ = buf_.data() + buf_.size();
  }
  ~Out() { finish(); }
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;

  NameCache* names = nullptr;  // set by writers of whole trees

  void finish() {
    if (keepSize_) return;
    buf_.resize(size());
    end_ = p_;
  }
  size_t size() const { return static_cast<size_t>(p_ - buf_.data()); }
  bool empty() const { return p_ == buf_.data(); }
  char back() const { return p_[-1]; }
  void pop_back() { --p_; }
  void clear() { p_ = buf_.data(); }
  std::string_view view() const { return std::string_view(buf_.data(), size()); }

  // Room for n more bytes at the cursor; advance() takes what was written there.
  char* room(size_t n) {
    if (static_cast<size_t>(end_ - p_) < n) grow(n);
    return p_;
  }
  void advance(size_t n) { p_ += n; }
  // The cursor, for writers that fill room() through a pointer of their own and set it back.
  char* cursor() const { return p_; }
  void setCursor(char* p) { p_ = p; }

  void push_back(char c) {
    room(1);
    *p_++ = c;
  }
  void append(const char* s, size_t n) {
    std::memcpy(room(n), s, n);
    p_ += n;
  }
  void append(std::string_view s) { append(s.data(), s.size()); }
  void append(size_t n, char c) {
    std::memset(room(n), c, n);
    p_ += n;
  }
  // n blanks (indentation), written sixteen at a time.
  void blanks(size_t n) {
    static constexpr char k16[] = "                ";
    char* at = room(n + 16);
    for (size_t i = 0; i < n; i += 16) std::memcpy(at + i, k16, 16);
    p_ += n;
  }
  Out& operator+=(std::string_view s) {
    append(s);
    return *this;
  }
  Out& operator+=(const char* s) {
    append(std::string_view(s));
    return *this;
  }

 private:
  static constexpr size_t kAhead = 256;

  void grow(size_t n) {
    const size_t used = size();
    buf_.resize(std::max(2 * buf_.size(), used + n + kAhead));
    p_ = buf_.data() + used;
    end_ = buf_.data() + buf_.size();
  }

  std::string& buf_;
  char* p_;
  char* end_;
  bool keepSize_ = false;
};

void appendHex(Out& out, uint64_t v) {
  char buf[16];
  int n = 0;
  do {
    buf[n++] = kHex[v & 0xF];
    v >>= 4;
  } while (v);
  while (n) out.push_back(buf[--n]);
}

void appendCodeEscape(Out& out, uint32_t cp) {
  out += "\\u{";
  appendHex(out, cp);
  out.push_back('}');
}

// Decodes one UTF-8 sequence (surrogate code points allowed) at p; returns its length, 0 when the
// bytes are not a valid sequence.
int decodeUtf8(const unsigned char* p, const unsigned char* e, uint32_t* cp) {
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

void appendUtf8(std::string& out, uint32_t cp) {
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

// Writes s between quotes. Printable text, including non-ASCII characters, is written as it is;
// quotes, backslashes, control characters, surrogate code points and bytes that are not UTF-8 are
// escaped.
// Bytes written as they are between quotes: printable ASCII but the backslash (bit 0: within
// '...', bit 1: within "...").
constexpr std::array<uint8_t, 256> makePlainBytes() {
  std::array<uint8_t, 256> t{};
  for (int c = 0x20; c < 0x7F; ++c) t[c] = c == '\\' ? 0 : (c == '\'' ? 2 : (c == '"' ? 1 : 3));
  return t;
}
constexpr std::array<uint8_t, 256> kPlainBytes = makePlainBytes();

void appendQuoted(Out& out, std::string_view s, char quote) {
  out.push_back(quote);
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* e = p + s.size();
  const uint8_t plain = quote == '\'' ? 1 : 2;
  // Eight bytes at a time while none of them needs care: below 0x20, 0x7F and above, the
  // backslash or the quote.
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  const uint64_t quotes = kOnes * static_cast<unsigned char>(quote), slashes = kOnes * '\\';
  auto hasZero = [&](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  while (p < e) {
    const auto* run = p;
    while (e - p >= 8) {
      uint64_t x;
      std::memcpy(&x, p, sizeof x);
      if (((x - kOnes * 0x20) | x | (x + kOnes)) & kHigh) break;
      if (hasZero(x ^ quotes) | hasZero(x ^ slashes)) break;
      p += 8;
    }
    while (p < e && (kPlainBytes[*p] & plain)) ++p;
    out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
    if (p == e) break;
    unsigned char c = *p;
    if (c == '\\' || c == static_cast<unsigned char>(quote)) {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
      ++p;
    } else if (c == '\n') {
      out += "\\n";
      ++p;
    } else if (c == '\r') {
      out += "\\r";
      ++p;
    } else if (c == '\t') {
      out += "\\t";
      ++p;
    } else if (c < 0x80) {
      appendCodeEscape(out, c);
      ++p;
    } else {
      uint32_t cp = 0;
      int len = decodeUtf8(p, e, &cp);
      if (len == 0) {
        out += "\\x";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
        ++p;
      } else if ((cp >= 0x80 && cp <= 0x9F) || (cp >= 0xD800 && cp <= 0xDFFF)) {
        appendCodeEscape(out, cp);
        p += len;
      } else {
        out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(len));
        p += len;
      }
    }
  }
  out.push_back(quote);
}

void appendName(Out& out, uint32_t token) {
  if (out.names) {
    const NameCache::Slot& slot = out.names->slot(token);
    if (slot.ident && slot.length <= NameCache::kShort) {
      std::memcpy(out.room(NameCache::kShort), slot.inl, NameCache::kShort);
      out.advance(slot.length);
    } else if (slot.ident) {
      out.append(slot.text, slot.length);
    } else {
      appendQuoted(out, std::string_view(slot.text, slot.length), '\'');
    }
    return;
  }
  bool ident = false;
  std::string_view s = keyText(token, &ident);
  if (ident) {
    out.append(s);
  } else {
    appendQuoted(out, s, '\'');
  }
}

// Decimal digits of v (1 for 0).
inline int digitCount(uint64_t v) {
  const int bits = 64 - __builtin_clzll(v | 1);
  const int guess = (bits * 1233) >> 12;  // floor(log10(2^bits)), within one of the answer
  return guess + (v >= kTenPowers[guess] ? 1 : 0) + (v == 0 ? 1 : 0);
}

// The eight decimal digits of v < 10^8 (leading zeros included) as ASCII, the first digit in the
// lowest byte: the halves, quarters and eighths are split in parallel lanes of one word.
[[gnu::always_inline]] inline uint64_t eightDigits(uint32_t v) {
  uint64_t y = (v / 10000) | (static_cast<uint64_t>(v % 10000) << 32);
  uint64_t q = ((y * 10486) >> 20) & 0x0000007F0000007Full;  // each lane / 100, exact below 10^4
  y = q | ((y - q * 100) << 16);
  q = ((y * 103) >> 10) & 0x000F000F000F000Full;  // each lane / 10, exact below 100
  y = q | ((y - q * 10) << 8);
  return y | 0x3030303030303030ull;
}

// Writes the n digits of v < 10^17 at `text` with stores of eight bytes (text has room for 24).
inline void writeDigits(char* text, uint64_t v, int n) {
  auto store = [](char* at, uint64_t word) { std::memcpy(at, &word, sizeof word); };
  if (n <= 8) {
    store(text, eightDigits(static_cast<uint32_t>(v)) >> (8 * (8 - n)));
    return;
  }
  const auto low = static_cast<uint32_t>(v % 100000000);
  v /= 100000000;
  if (n <= 16) {
    store(text, eightDigits(static_cast<uint32_t>(v)) >> (8 * (16 - n)));
  } else {
    text[0] = static_cast<char>('0' + v / 100000000);
    store(text + 1, eightDigits(static_cast<uint32_t>(v % 100000000)));
  }
  store(text + n - 8, eightDigits(low));
}

// The characters std::to_chars(d) writes: the shortest decimal that reads back as d, the closest
// to d among those (ties to even), in fixed notation unless scientific is shorter. Short decimals
// are found directly, other digits with the Dragonbox algorithm of the fmt library, which finds
// exactly that decimal; the layout is the one std::to_chars writes. Whole numbers from 2^53 on that may be written in fixed notation
// are left to std::to_chars, which writes their exact value there rather than the shortest digits
// and zeros. Writes at most 26 characters (`at` has room for 64) and returns their end; null for
// the values it leaves.
char* writeShortest(char* at, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  if ((bits << 1) == 0) {  // zeros
    if (bits >> 63) *at++ = '-';
    *at++ = '0';
    return at;
  }
  // |d| reads as digits * 10^exponent.
  uint64_t digits;
  int exponent;
  // Most model values are short decimals. When |d| is the double nearest to m * 10^-8 for a whole
  // m below 10^15, that decimal reads back as d and no other one of at most 15 digits does (such
  // decimals lie further apart than the reals that read as d), so m without its trailing zeros
  // has the shortest digits. Other values take the general search.
  const double magnitude = std::fabs(d);
  const double scaled = magnitude * 1e8;
  const uint64_t m = scaled < 1e15 ? static_cast<uint64_t>(scaled + 0.5) : 0;
  if (m != 0 && static_cast<double>(m) / 1e8 == magnitude) {
    const auto whole = static_cast<uint32_t>(m / 100000000);  // below 10^7
    const auto fraction = static_cast<uint32_t>(m % 100000000);
    // With decimals and a whole part, or at most two zeros after the point, fixed notation is the
    // shorter: the whole part, the point and the eight decimals but their trailing zeros.
    if (fraction != 0 && (whole != 0 || fraction >= 100000)) {
      const uint64_t decimals = eightDigits(fraction);
      const int zeros = __builtin_clzll(decimals ^ 0x3030303030303030ull) / 8;  // the last digits are the high bytes
      const int k = digitCount(whole);
      char* o = at;
      if (bits >> 63) *o++ = '-';
      const uint64_t wholeDigits = eightDigits(whole) >> (8 * (8 - k));
      std::memcpy(o, &wholeDigits, sizeof wholeDigits);
      o += k;
      *o++ = '.';
      std::memcpy(o, &decimals, sizeof decimals);
      return o + 8 - zeros;
    }
    // Whole numbers below 10^5 are written with all their digits (as short as in scientific
    // notation at worst).
    if (fraction == 0 && whole < 100000) {
      const int k = digitCount(whole);
      char* o = at;
      if (bits >> 63) *o++ = '-';
      const uint64_t wholeDigits = eightDigits(whole) >> (8 * (8 - k));
      std::memcpy(o, &wholeDigits, sizeof wholeDigits);
      return o + k;
    }
    digits = m;
    exponent = -8;
    if (digits % 100000000 == 0) {
      digits /= 100000000;
      exponent += 8;
    }
    if (digits % 10000 == 0) {
      digits /= 10000;
      exponent += 4;
    }
    if (digits % 100 == 0) {
      digits /= 100;
      exponent += 2;
    }
    if (digits % 10 == 0) {
      digits /= 10;
      exponent += 1;
    }
  } else {
    const auto decimal = fmt::detail::dragonbox::to_decimal(magnitude);
    digits = decimal.significand;
    exponent = decimal.exponent;
  }
  const int n = digitCount(digits);
  const int sci = n - 1 + exponent;
  const int fixedLength = exponent >= 0 ? n + exponent : (sci >= 0 ? n + 1 : n + 1 - sci);
  const int sciLength = n + (n > 1 ? 1 : 0) + 2 + (sci <= -100 || sci >= 100 ? 3 : 2);
  // |d| >= 2^53, and fixed notation (by the shortest digits, or by the exact whole value, which
  // may have one digit less) not clearly longer.
  if (((bits >> 52) & 0x7FF) >= 1075 && fixedLength <= sciLength + 1) return nullptr;
  char text[48];
  writeDigits(text, digits, n);
  char* o = at;
  if (bits >> 63) *o++ = '-';
  if (fixedLength <= sciLength) {
    if (sci < 0) {
      *o++ = '0';
      *o++ = '.';
      for (int i = -sci - 1; i > 0; --i) *o++ = '0';
    }
    // The point goes after digit sci when it falls inside the digits. The copies are of a fixed
    // 24 bytes (the caller's room covers them); only n characters are kept.
    if (exponent < 0 && sci >= 0) {
      const int whole = sci + 1;
      std::memcpy(o, text, 24);
      o += whole;
      *o++ = '.';
      std::memcpy(o, text + whole, 24);
      o += n - whole;
    } else {
      std::memcpy(o, text, 24);
      o += n;
    }
    for (int i = exponent; i > 0; --i) *o++ = '0';
  } else {
    *o++ = text[0];
    if (n > 1) {
      *o++ = '.';
      std::memcpy(o, text + 1, 24);
      o += n - 1;
    }
    *o++ = 'e';
    *o++ = sci < 0 ? '-' : '+';
    const int a = sci < 0 ? -sci : sci;
    if (a >= 100) *o++ = static_cast<char>('0' + a / 100);
    *o++ = static_cast<char>('0' + a / 10 % 10);
    *o++ = static_cast<char>('0' + a % 10);
  }
  return o;
}

// Writes the number's text at `at`, which has room for kNumberRoom bytes; returns its end.
constexpr size_t kNumberRoom = 64;  // writeShortest's fixed-size stores reach past the text itself
char* putNumber(char* at, double d) {
  if (std::isnan(d)) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    std::memcpy(at, std::signbit(d) ? "-nan" : "+nan", 4);
    at += 4;
    uint64_t mantissa = bits & 0xFFFFFFFFFFFFFull;
    if (mantissa != kQuietNanMantissa) {
      std::memcpy(at, "(0x", 3);
      at += 3;
      char buf[16];
      int n = 0;
      do {
        buf[n++] = kHex[mantissa & 0xF];
        mantissa >>= 4;
      } while (mantissa);
      while (n) *at++ = buf[--n];
      *at++ = ')';
    }
    return at;
  }
  if (std::isinf(d)) {
    std::memcpy(at, d < 0 ? "-inf" : "+inf", 4);
    return at + 4;
  }
  char* end = writeShortest(at, d);
  return end ? end : std::to_chars(at, at + 32, d).ptr;
}

void appendNumber(Out& out, double d) {
  char* at = out.room(kNumberRoom);
  out.advance(static_cast<size_t>(putNumber(at, d) - at));
}

void appendVariant(Out& out, const VariantValue& v) {
  switch (v.kind) {
    case VarKind::Empty: out += "%empty"; break;
    case VarKind::Null: out += "%null"; break;
    case VarKind::Bool: out += v.b ? "%bool(true)" : "%bool(false)"; break;
    case VarKind::Int:
    case VarKind::Int64: {
      out += v.kind == VarKind::Int ? "%int(" : "%int64(";
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, v.i);
      out.append(buf, static_cast<size_t>(r.ptr - buf));
      out.push_back(')');
      break;
    }
    case VarKind::Double:
      out += "%double(";
      appendNumber(out, v.d);
      out.push_back(')');
      break;
    case VarKind::String:
      out += "%string(";
      appendQuoted(out, v.s, '"');
      out.push_back(')');
      break;
    case VarKind::Opaque: out += "%opaque"; break;
  }
}

void appendValue(Out& out, const Node* n) {
  switch (n->kind) {
    case Kind::None: break;
    case Kind::Number: appendNumber(out, n->v.num); break;
    case Kind::String: appendQuoted(out, stringValue(n), '"'); break;
    case Kind::KeyToken:
      out.push_back('@');
      appendName(out, n->v.token);
      break;
    case Kind::Variant: appendVariant(out, *n->v.var); break;
  }
}

void appendNodeText(Out& out, const Node* n) {
  if (n->name != kNoName) {
    appendName(out, n->name);
    if (n->kind != Kind::None) {
      out += " = ";
      appendValue(out, n);
    }
  } else if (n->kind != Kind::None) {
    appendValue(out, n);
  } else {
    out.push_back('~');
  }
}

// Children that are all leaves, few and short are written on their parent's line.
bool childrenFitOnLine(const Node* n) {
  int count = 0;
  for (const Node* c = n->first; c; c = c->next) {
    if (c->first || ++count > 8) return false;
    if (c->kind == Kind::String && stringValue(c).size() > 32) return false;
    if (c->kind == Kind::Variant) return false;
  }
  return true;
}

// Writes a node whose text is short for sure at `o` (room for kNumberRoom + NameCache::kShort + 3
// bytes): no value or a number, and no name or one that is an identifier kept in the cache slot.
// Returns the text's end; null, with nothing written, for other nodes.
inline char* putShortNode(char* o, const Node* n, NameCache& names) {
  if (n->kind != Kind::None && n->kind != Kind::Number) return nullptr;
  if (n->name != kNoName) {
    const NameCache::Slot& slot = names.slot(n->name);
    if (!slot.ident || slot.length > NameCache::kShort) return nullptr;
    std::memcpy(o, slot.inl, NameCache::kShort);
    o += slot.length;
    if (n->kind == Kind::None) return o;
    std::memcpy(o, " = ", 3);
    o += 3;
  } else if (n->kind == Kind::None) {
    *o++ = '~';
    return o;
  }
  return putNumber(o, n->v.num);
}

// Writes the node and its subtree; returns the number of nodes written. With a sink, the text is
// handed over in pieces of about kPieceBytes (always whole lines or nodes) and `out` holds only the
// rest; *refused is set, and writing stops, when the sink refuses a piece.
uint64_t writeTreeCounted(Out& out, const Node* root, WriteOptions opts, const TextSink* sink = nullptr,
                          bool* refused = nullptr) {
  if (!root) return 0;
  NameCache names;
  out.names = &names;
  uint64_t count = 0;
  const char eol = opts.pretty ? '\n' : ' ';
  int depth = 0;
  // Each line is written through a local cursor into room taken once for the line: indentation,
  // the braces and the nodes that are short for sure (most); other nodes go through the checked
  // appends, after which the room is taken again.
  constexpr size_t kNodeRoom = kNumberRoom + NameCache::kShort + 4;
  constexpr size_t kLineRoom = 2 * kMaxIndent + 16 + 10 * kNodeRoom;  // a line of at most 9 nodes
  char* o = out.room(kLineRoom);
  auto line = [&] {
    out.setCursor(o);
    o = out.room(kLineRoom);
  };
  auto indent = [&](int d) {
    if (!opts.pretty) return;
    static constexpr char k16[] = "                ";
    const int n = 2 * (d < kMaxIndent ? d : kMaxIndent);
    for (int i = 0; i < n; i += 16) std::memcpy(o + i, k16, 16);
    o += n;
  };
  auto node = [&](const Node* n) {
    if (char* end = putShortNode(o, n, names)) {
      o = end;
    } else {
      out.setCursor(o);
      appendNodeText(out, n);
      o = out.room(kLineRoom);
    }
  };
  const Node* s = root;
  for (;;) {
    // Pieces leave before a node is written, so the compact form's final blank stays here.
    line();
    if (sink && out.size() >= kPieceBytes) {
      if (!sink->take(sink->context, out.view())) {
        out.names = nullptr;
        *refused = true;
        return count;
      }
      out.clear();
      o = out.room(kLineRoom);
    }
    indent(depth);
    node(s);
    ++count;
    if (!s->first) {
      *o++ = eol;
    } else if (childrenFitOnLine(s)) {
      *o++ = ' ';
      *o++ = '{';
      for (const Node* c = s->first; c; c = c->next) {
        *o++ = ' ';
        node(c);
        ++count;
      }
      *o++ = ' ';
      *o++ = '}';
      *o++ = eol;
    } else {
      *o++ = ' ';
      *o++ = '{';
      *o++ = eol;
      s = s->first;
      ++depth;
      continue;
    }
    while (s != root && !s->next) {
      s = s->parent;
      --depth;
      line();
      indent(depth);
      *o++ = '}';
      *o++ = eol;
    }
    if (s == root) break;
    s = s->next;
  }
  out.setCursor(o);
  if (!opts.pretty && !out.empty() && out.back() == ' ') out.pop_back();
  out.names = nullptr;
  return count;
}

// ---- parser -----------------------------------------------------------------------------------
// The parser reads UTF-8 (files, byte text) and UTF-16 (engine strings, read in place) alike; the
// grammar is ASCII, so only quoted text, error positions and the names of bad characters depend on
// the unit type.
struct Fail {};

inline bool isDigit(uint32_t c) { return c - '0' < 10; }

// Powers of ten that are exact in a double.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

#if defined(__SIZEOF_INT128__)
// 5^q for -27 <= q <= 27 in 128 bits, its top bit set: truncated for q >= 0 (exact up to 5^55),
// and for q < 0 the quotient 2^b / 5^-q plus one, with b the bits that keep 128 of them.
constexpr int kFivePowerMin = -27, kFivePowerMax = 27;
constexpr uint64_t kFivePowers[][2] = {
    {0x9E74D1B791E07E48ull, 0x775EA264CF55347Eull},
    {0xC612062576589DDAull, 0x95364AFE032A819Eull},
    {0xF79687AED3EEC551ull, 0x3A83DDBD83F52205ull},
    {0x9ABE14CD44753B52ull, 0xC4926A9672793543ull},
    {0xC16D9A0095928A27ull, 0x75B7053C0F178294ull},
    {0xF1C90080BAF72CB1ull, 0x5324C68B12DD6339ull},
    {0x971DA05074DA7BEEull, 0xD3F6FC16EBCA5E04ull},
    {0xBCE5086492111AEAull, 0x88F4BB1CA6BCF585ull},
    {0xEC1E4A7DB69561A5ull, 0x2B31E9E3D06C32E6ull},
    {0x9392EE8E921D5D07ull, 0x3AFF322E62439FD0ull},
    {0xB877AA3236A4B449ull, 0x09BEFEB9FAD487C3ull},
    {0xE69594BEC44DE15Bull, 0x4C2EBE687989A9B4ull},
    {0x901D7CF73AB0ACD9ull, 0x0F9D37014BF60A11ull},
    {0xB424DC35095CD80Full, 0x538484C19EF38C95ull},
    {0xE12E13424BB40E13ull, 0x2865A5F206B06FBAull},
    {0x8CBCCC096F5088CBull, 0xF93F87B7442E45D4ull},
    {0xAFEBFF0BCB24AAFEull, 0xF78F69A51539D749ull},
    {0xDBE6FECEBDEDD5BEull, 0xB573440E5A884D1Cull},
    {0x89705F4136B4A597ull, 0x31680A88F8953031ull},
    {0xABCC77118461CEFCull, 0xFDC20D2B36BA7C3Eull},
    {0xD6BF94D5E57A42BCull, 0x3D32907604691B4Dull},
    {0x8637BD05AF6C69B5ull, 0xA63F9A49C2C1B110ull},
    {0xA7C5AC471B478423ull, 0x0FCF80DC33721D54ull},
    {0xD1B71758E219652Bull, 0xD3C36113404EA4A9ull},
    {0x83126E978D4FDF3Bull, 0x645A1CAC083126EAull},
    {0xA3D70A3D70A3D70Aull, 0x3D70A3D70A3D70A4ull},
    {0xCCCCCCCCCCCCCCCCull, 0xCCCCCCCCCCCCCCCDull},
    {0x8000000000000000ull, 0x0000000000000000ull},
    {0xA000000000000000ull, 0x0000000000000000ull},
    {0xC800000000000000ull, 0x0000000000000000ull},
    {0xFA00000000000000ull, 0x0000000000000000ull},
    {0x9C40000000000000ull, 0x0000000000000000ull},
    {0xC350000000000000ull, 0x0000000000000000ull},
    {0xF424000000000000ull, 0x0000000000000000ull},
    {0x9896800000000000ull, 0x0000000000000000ull},
    {0xBEBC200000000000ull, 0x0000000000000000ull},
    {0xEE6B280000000000ull, 0x0000000000000000ull},
    {0x9502F90000000000ull, 0x0000000000000000ull},
    {0xBA43B74000000000ull, 0x0000000000000000ull},
    {0xE8D4A51000000000ull, 0x0000000000000000ull},
    {0x9184E72A00000000ull, 0x0000000000000000ull},
    {0xB5E620F480000000ull, 0x0000000000000000ull},
    {0xE35FA931A0000000ull, 0x0000000000000000ull},
    {0x8E1BC9BF04000000ull, 0x0000000000000000ull},
    {0xB1A2BC2EC5000000ull, 0x0000000000000000ull},
    {0xDE0B6B3A76400000ull, 0x0000000000000000ull},
    {0x8AC7230489E80000ull, 0x0000000000000000ull},
    {0xAD78EBC5AC620000ull, 0x0000000000000000ull},
    {0xD8D726B7177A8000ull, 0x0000000000000000ull},
    {0x878678326EAC9000ull, 0x0000000000000000ull},
    {0xA968163F0A57B400ull, 0x0000000000000000ull},
    {0xD3C21BCECCEDA100ull, 0x0000000000000000ull},
    {0x84595161401484A0ull, 0x0000000000000000ull},
    {0xA56FA5B99019A5C8ull, 0x0000000000000000ull},
    {0xCECB8F27F4200F3Aull, 0x0000000000000000ull},
};

// m * 10^q correctly rounded to a double (ties to even, as from_chars rounds), for 0 < m < 2^64 and
// kFivePowerMin <= q <= kFivePowerMax: the product of m with the leading bits of 5^q, after Eisel
// and Lemire. In this range the 128 bits of 5^q always decide the rounding (5^q < 2^128 for
// q >= 0; for q < 0, 5^-q < 2^64 and the reciprocal is exact enough), and the result is normal.
double lemireDecimal(uint64_t m, int q) {
  using u128 = unsigned __int128;
  const int lz = __builtin_clzll(m);
  m <<= lz;
  const uint64_t* five = kFivePowers[q - kFivePowerMin];
  const u128 first = static_cast<u128>(m) * five[0];
  uint64_t high = static_cast<uint64_t>(first >> 64), low = static_cast<uint64_t>(first);
  if ((high & 0x1FF) == 0x1FF) {  // the bits below the rounding bit may carry: the next word too
    const auto next = static_cast<uint64_t>((static_cast<u128>(m) * five[1]) >> 64);
    low += next;
    high += low < next;
  }
  const int upper = static_cast<int>(high >> 63);
  const int shift = upper + 9;  // keeps 54 bits: the mantissa and the rounding bit
  uint64_t mantissa = high >> shift;
  int biased = (((152170 + 65536) * q) >> 16) + 63 + upper - lz + 1023;
  // Exactly halfway between two doubles (possible only where 5^q is exact): ties to even.
  if (low <= 1 && q >= -4 && q <= 23 && (mantissa & 3) == 1 && (mantissa << shift) == high) mantissa &= ~uint64_t{1};
  mantissa += mantissa & 1;
  mantissa >>= 1;
  if (mantissa >= uint64_t{2} << 52) {
    mantissa = uint64_t{1} << 52;
    ++biased;
  }
  const uint64_t bits = (static_cast<uint64_t>(biased) << 52) | (mantissa & ((uint64_t{1} << 52) - 1));
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}
#endif

// The weights that give the value of a number of up to seven digits in eight units, by the count
// of its whole digits w (1..7) and fraction digits f (row w * 8 + f): each unit's factor (1 or 10;
// 0 for the point and the units after the number) and each pair of units' power of ten.
struct alignas(16) ShortWeights {
  int16_t units[8];
  uint32_t pairs[4];
};
struct ShortWeightTable {
  ShortWeights rows[64];
};
constexpr ShortWeightTable makeShortWeights() {
  ShortWeightTable t{};
  for (int whole = 1; whole < 8; ++whole) {
    for (int fraction = 0; whole + 1 + fraction <= 8; ++fraction) {
      int exponent[8] = {};
      for (int i = 0; i < 8; ++i) {
        exponent[i] = i < whole ? whole - 1 - i + fraction : i > whole && i <= whole + fraction ? whole + fraction - i : -1;
      }
      ShortWeights& row = t.rows[whole * 8 + fraction];
      for (int j = 0; j < 4; ++j) {
        const int a = exponent[2 * j], b = exponent[2 * j + 1];
        if (a < 0 && b < 0) continue;
        const int base = a < 0 ? b : b < 0 ? a : std::min(a, b);
        row.pairs[j] = static_cast<uint32_t>(kTenPowers[base]);
        row.units[2 * j] = static_cast<int16_t>(a < 0 ? 0 : kTenPowers[a - base]);
        row.units[2 * j + 1] = static_cast<int16_t>(b < 0 ? 0 : kTenPowers[b - base]);
      }
    }
  }
  return t;
}
constexpr ShortWeightTable kShortWeights = makeShortWeights();

template <typename C>
class Parser {
 public:
  Parser(std::basic_string_view<C> text, ParseError* error, uint32_t firstLine, bool fast)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()),
        lineStart_(text.data()), line_(firstLine), error_(error), fast_(fast) {
#if defined(__SSE2__)
    for (NameSlot& slot : nameSlots_) slot = NameSlot{_mm_set1_epi8(-1), _mm_setzero_si128(), 0, 0};
#endif
  }

  // Parses one top-level node with its subtree. With a trailer, a line "!END <count>" must follow.
  Node* run(bool trailer) {
    Node* root = nullptr;
    try {
      root = parseDocument(trailer);
    } catch (const Fail&) {
      // The nodes made so far enter the live count before they are released; every failure
      // comes after the reader brought made_ up to date.
      td_.pool.addLive(static_cast<int64_t>(made_));
      releaseNode(root ? root : pending_);
      return nullptr;
    }
    return root;
  }

 private:
  static constexpr bool kWide = sizeof(C) == 2;
  static uint32_t unit(C c) { return static_cast<std::make_unsigned_t<C>>(c); }
  static bool isHigh(uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
  static bool isLow(uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

  [[noreturn]] void fail(const C* at, std::string message) {
    if (error_) {
      // `at` may lie on an earlier line than the scanner (a trailer checked after blank lines).
      const C* ls = lineStart_;
      uint32_t line = line_;
      if (at < ls) {
        for (const C* q = at; q < lineStart_; ++q) line -= *q == '\n';
        ls = at;
        while (ls > begin_ && ls[-1] != '\n') --ls;
      }
      // Columns count characters: UTF-8 lead bytes, UTF-16 units but the second half of a pair.
      uint32_t column = 1;
      for (const C* q = ls; q < at; ++q) {
        if constexpr (kWide) {
          if (!(isLow(unit(*q)) && q > ls && isHigh(unit(q[-1])))) ++column;
        } else {
          if ((unit(*q) & 0xC0) != 0x80) ++column;
        }
      }
      error_->line = line;
      error_->column = column;
      error_->message = std::move(message);
    }
    throw Fail{};
  }

  std::string describe(const C* at) {
    if (at >= end_) return "end of text";
    uint32_t c = unit(*at);
    if (c >= 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
    if constexpr (kWide) {
      // The first byte of the character's UTF-8 form.
      if (c >= 0x80) {
        if (c < 0x800) {
          c = 0xC0 | (c >> 6);
        } else if (isHigh(c) && at + 1 < end_ && isLow(unit(at[1]))) {
          c = 0xF0 | ((0x10000 + ((c - 0xD800) << 10)) >> 18);
        } else {
          c = 0xE0 | (c >> 12);
        }
      }
    }
    std::string s = "byte 0x";
    s.push_back(kHex[c >> 4]);
    s.push_back(kHex[c & 0xF]);
    return s;
  }

  // True when the text at p_ starts with the ASCII word.
  bool rest(std::string_view w) const {
    if (static_cast<size_t>(end_ - p_) < w.size()) return false;
    for (size_t i = 0; i < w.size(); ++i) {
      if (unit(p_[i]) != static_cast<unsigned char>(w[i])) return false;
    }
    return true;
  }

  // std::from_chars over the units from `from` on (at most `limit` of them); `*stop` receives the
  // first unit not taken. Wide text is narrowed first: the run of units that a number may hold.
  template <typename T, typename... Args>
  std::errc fromChars(const C* from, size_t limit, T& value, const C** stop, Args... args) {
    size_t n = std::min(limit, static_cast<size_t>(end_ - from));
    if constexpr (kWide) {
      size_t k = 0;
      while (k < n) {
        uint32_t c = unit(from[k]);
        if (!(isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '+' ||
              c == '-')) {
          break;
        }
        ++k;
      }
      narrow_.resize(k);
      for (size_t i = 0; i < k; ++i) narrow_[i] = static_cast<char>(from[i]);
      auto r = std::from_chars(narrow_.data(), narrow_.data() + k, value, args...);
      *stop = from + (r.ptr - narrow_.data());
      return r.ec;
    } else {
      auto r = std::from_chars(from, from + n, value, args...);
      *stop = r.ptr;
      return r.ec;
    }
  }

  // The end of the run of blanks at q.
  const C* blanksEnd(const C* q) const {
#if defined(__SSE2__)
    if constexpr (kWide) {
      const __m128i blanks = _mm_set1_epi16(' ');
      while (end_ - q >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, blanks)));
        if (same != 0xFFFF) return q + __builtin_ctz(~same) / 2;
        q += 8;
      }
    } else {
      const __m128i blanks = _mm_set1_epi8(' ');
      while (end_ - q >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, blanks)));
        if (same != 0xFFFF) return q + __builtin_ctz(~same);
        q += 16;
      }
    }
#endif
    while (q < end_ && *q == ' ') ++q;
    return q;
  }

  // blanksEnd for q at most kLookahead - 16 units before the end: the first sixteen units are
  // looked at without a check.
  const C* indentEnd(const C* q) const {
#if defined(__SSE2__)
    __m128i same;
    if constexpr (kWide) {
      const __m128i blanks = _mm_set1_epi16(' ');
      same = _mm_packs_epi16(_mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), blanks),
                             _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 8)), blanks));
    } else {
      same = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), _mm_set1_epi8(' '));
    }
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(same));  // one bit a unit
    if (mask != 0xFFFF) return q + __builtin_ctz(~mask);
    return blanksEnd(q + 16);
#else
    return blanksEnd(q);
#endif
  }

  void skipSpace() {
    // The cursor in a local: the compiler keeps it in a register.
    const C* p = p_;
    const C* const end = end_;
    while (p < end) {
      const uint32_t c = unit(*p);
      if (c > ' ') {
        if (c != '#') break;
        const C* nl = std::char_traits<C>::find(p, static_cast<size_t>(end - p), C('\n'));
        p = nl ? nl : end;
      } else if (c == ' ') {
        // One blank between tokens, or a run of them (indentation).
        ++p;
        if (p < end && *p == ' ') p = blanksEnd(p);
      } else if (c == '\n') {
        ++p;
        ++line_;
        lineStart_ = p;
      } else if (c == '\t' || c == '\r') {
        ++p;
      } else {
        break;
      }
    }
    p_ = p;
  }

  void expectDelimiter(const char* what) {
    if (p_ < end_ && !isDelimiter(unit(*p_))) {
      fail(p_, std::string(what) + ": unexpected " + describe(p_));
    }
  }

  // The document's structure is read with the cursor, line and line start in locals (the members
  // are brought up to date before every call of the general readers below, which report errors,
  // and read back after). Nodes in the common forms (a name of up to 16 identifier characters, a
  // decimal number) are read by fast paths that look at most kLookahead units ahead of the cursor
  // without checking the end; anything else, and the last units of the text, take the general
  // readers from the node's start, so every text gives the same tree or the same error.
  // A fast path reads at most 44 units from a node's start: a name of up to 15 characters, three
  // separators, a sign, a window of 24 units for the number and the two units after it.
  static constexpr ptrdiff_t kLookahead = 48;

  Node* parseDocument(bool trailer) {
    Node* root = nullptr;
    Node* parent = nullptr;
    uint64_t depth = 0, count = 0;
    const C* p = p_;
    const C* const end = end_;
    const C* const fastEnd = fast_ && end - begin_ > kLookahead ? end - kLookahead : begin_;
    uint32_t line = line_;
    const C* lineStart = lineStart_;
    auto sync = [&] {
      p_ = p;
      line_ = line;
      lineStart_ = lineStart;
      made_ = count;
    };
    auto reload = [&] {
      p = p_;
      line = line_;
      lineStart = lineStart_;
    };
    // Blanks and line ends up to the next token, in the part of the text where the fast paths
    // look ahead: false where the general skipSpace must go on (comments, tabs, the end).
    auto blanks = [&]() __attribute__((always_inline)) -> bool {
      while (p < fastEnd) {
        uint32_t c = unit(*p);
        if (c == '\n') {
          ++line;
          lineStart = ++p;
          p = indentEnd(p);  // the next line's indentation
          if (p >= fastEnd) break;
          c = unit(*p);
        }
        if (c > ' ' && c != '#') return true;
        if (c == ' ') {
          ++p;
          if (*p == ' ') p = blanksEnd(p);
        } else if (c != '\n') {
          break;
        }
      }
      return false;
    };
    // Blanks, line ends and comments up to the next token.
    auto skip = [&]() __attribute__((always_inline)) {
      if (blanks()) return;
      sync();
      skipSpace();
      reload();
    };
    for (;;) {
      if (!blanks()) {
        sync();
        skipSpace();
        reload();
        if (p == end) break;
      }
      const C c = *p;
      if (c == '}') {
        if (depth == 0) {
          sync();
          fail(p, "unexpected '}' without an open '{'");
        }
        ++p;
        parent = parent->parent;
        --depth;
        continue;
      }
      if (depth == 0) {
        sync();
        if (root) {
          if (trailer && c == '!') {
            readTrailer(count);
            td_.pool.addLive(static_cast<int64_t>(count));
            return root;
          }
          fail(p, "a document holds one top-level node; found another at " + describe(p));
        }
        if (c == '!' && trailer) fail(p, "the document has no node");
      }
      Node* n = newChild(td_, depth == 0 ? nullptr : parent, line);
      if (depth == 0) {
        root = n;
        pending_ = n;
      }
      ++count;
      Read read = Read::Head;
      if (const C* after = p < fastEnd ? fastHead(n, p, line, count, read) : nullptr) {
        p = after;
        if (read == Read::Leaf) continue;  // "NAME { value }": no '{' of its own may follow
        if (read == Read::Open) {
          parent = n;
          ++depth;
          continue;
        }
      } else {
        sync();
        parseHead(n);
        reload();
      }
      skip();
      if (p < end && *p == '{') {
        ++p;
        parent = n;
        ++depth;
      }
    }
    sync();
    if (depth > 0) {
      fail(end_, "missing '}': " + std::to_string(depth) + " open '{' at the end of the text");
    }
    if (!root) fail(p_, "the document has no node");
    if (trailer) fail(end_, "the document is truncated: the '!END' line is missing");
    td_.pool.addLive(static_cast<int64_t>(count));
    return root;
  }

  // What fastHead read besides a node's head.
  enum class Read : uint8_t { Head, Leaf, Open };

  // A node's head in its common forms: a short identifier name, followed by a blank and '{' or
  // '}', or by '=' and a number; or a number or a plain quoted text alone. A name whose braces
  // hold one number or plain quoted text on the same line ("NAME { 1.5 }", as the writer writes
  // leaves) is read with its child at once.
  // Returns the cursor after what it read (count holds the nodes made; `read` tells whether a
  // leaf's braces or the opening brace were read too), or null (the node untouched) when the
  // general reader must read the head. p lies before fastEnd.
  __attribute__((always_inline)) const C* fastHead(Node* n, const C* p, uint32_t line, uint64_t& count, Read& read) {
    const uint32_t c = unit(*p);
    if (!isIdentStart(c)) {
      if (c != '"') return fastNumber(n, p);
      const C* close = plainText(p);
      if (!close || close + 1 == end_ || !isDelimiter(unit(close[1]))) return nullptr;
      assignText(n, p, close);
      return close + 1;
    }
    uint32_t len, token;
    if (!shortName(p, &len, &token)) return nullptr;
    const C* q = p + len;
    if ((word(q) & kThreeUnits) == kOpenLeaf) {  // " { "
      n->name = token;
      double d;
      const C* after = numberAt(q + 3, &d);
      if (after && (word(after) & kTwoUnits) == kCloseLeaf) {  // " }"
        Node* child = newFirstChild(td_, n, line);
        ++count;
        child->v.num = d;
        child->kind = Kind::Number;
        read = Read::Leaf;
        return after + 2;
      }
      if (q[3] == '"') {  // "NAME { "text" }"
        const C* close = plainText(q + 3);
        if (close && end_ - close >= 3 && close[1] == ' ' && close[2] == '}') {
          Node* child = newFirstChild(td_, n, line);
          ++count;
          assignText(child, q + 3, close);
          read = Read::Leaf;
          return close + 3;
        }
      }
      read = Read::Open;
      return q + 2;
    }
    if (*q == ' ') ++q;
    if (*q == '{') {
      n->name = token;
      read = Read::Open;
      return q + 1;
    }
    if (*q == '}') {
      n->name = token;
      return q;
    }
    if (*q != '=') return nullptr;
    ++q;
    if (*q == ' ') ++q;
    if (!(q = fastNumber(n, q))) return nullptr;
    n->name = token;
    return q;
  }

  // The closing quote of the quoted text at p when the text is printable ASCII without escapes;
  // null for the others, which are left to the general reader.
  const C* plainText(const C* p) const {
    const C* q = p + 1;
#if defined(__SSE2__)
    // Eight units (sixteen bytes) at a time: the first quote, backslash, control or non-ASCII unit.
    constexpr ptrdiff_t kUnits = 16 / sizeof(C);
    for (; end_ - q >= kUnits; q += kUnits) {
      const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      __m128i stop;
      if constexpr (kWide) {
        const __m128i plain = _mm_cmpeq_epi16(
            _mm_subs_epu16(_mm_sub_epi16(u, _mm_set1_epi16(0x20)), _mm_set1_epi16(0x5F)), _mm_setzero_si128());
        stop = _mm_or_si128(_mm_andnot_si128(plain, _mm_set1_epi16(-1)),
                            _mm_or_si128(_mm_cmpeq_epi16(u, _mm_set1_epi16('"')), _mm_cmpeq_epi16(u, _mm_set1_epi16('\\'))));
      } else {
        const __m128i plain = _mm_cmpeq_epi8(
            _mm_subs_epu8(_mm_sub_epi8(u, _mm_set1_epi8(0x20)), _mm_set1_epi8(0x5F)), _mm_setzero_si128());
        stop = _mm_or_si128(_mm_andnot_si128(plain, _mm_set1_epi8(-1)),
                            _mm_or_si128(_mm_cmpeq_epi8(u, _mm_set1_epi8('"')), _mm_cmpeq_epi8(u, _mm_set1_epi8('\\'))));
      }
      const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stop));
      if (mask) {
        q += __builtin_ctz(mask) / sizeof(C);
        break;
      }
    }
#endif
    for (; q < end_; ++q) {
      const uint32_t c = unit(*q);
      if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
    }
    return q < end_ && *q == '"' ? q : nullptr;
  }
  // The text between the quotes at `open` and `close` (as plainText found them) as n's value.
  void assignText(Node* n, const C* open, const C* close) {
    const C* s = open + 1;
    if constexpr (kWide) {
      scratch_.resize(static_cast<size_t>(close - s));
      for (size_t i = 0; i < scratch_.size(); ++i) scratch_[i] = static_cast<char>(s[i]);
      assignString(n, scratch_);
    } else {
      assignString(n, std::string_view(s, static_cast<size_t>(close - s)));
    }
  }

  // The first four units at q (UTF-16) or bytes (UTF-8), the first in the lowest bits, and masks and
  // words of ASCII characters to compare them with.
#if defined(__BYTE_ORDER__)
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "word() reads the units little-endian");
#endif
  using Word = std::conditional_t<kWide, uint64_t, uint32_t>;
  static Word word(const C* q) {
    Word w;
    std::memcpy(&w, q, sizeof w);
    return w;
  }
  static constexpr Word wordOf(std::string_view s) {
    Word w = 0;
    for (size_t i = 0; i < s.size(); ++i) w |= static_cast<Word>(static_cast<unsigned char>(s[i])) << (8 * sizeof(C) * i);
    return w;
  }
  static constexpr Word kTwoUnits = static_cast<Word>(~Word{0} >> (8 * sizeof(Word) - 16 * sizeof(C)));
  static constexpr Word kThreeUnits = static_cast<Word>(~Word{0} >> (8 * sizeof(Word) - 24 * sizeof(C)));
  static constexpr Word kOpenLeaf = wordOf(" { ");
  static constexpr Word kCloseLeaf = wordOf(" }");

  // A decimal number that the simple conversion takes, followed by a delimiter; null otherwise.
  const C* fastNumber(Node* n, const C* p) const {
    double d;
    const C* stop = numberAt(p, &d);
    if (!stop || (stop < end_ && !isDelimiter(unit(*stop)))) return nullptr;
    n->v.num = d;
    n->kind = Kind::Number;
    return stop;
  }

  // A number at p (p lies before fastEnd) in the forms decimalAt and simpleDecimal take, maybe
  // negative: returns its end, or null. The caller checks what follows it. A '+' (which the
  // writer never writes) is left to the general reader.
  __attribute__((always_inline)) const C* numberAt(const C* p, double* out) const {
    const bool negative = *p == '-';
    const C* q = p + negative;
    if (!isDigit(unit(*q))) return nullptr;
    return decimalAt(q, negative, out);
  }

#if defined(__SSE2__)
  // Eight units at q as 16-bit lanes (UTF-8 bytes widened).
  static __m128i eightUnits(const C* q) {
    if constexpr (kWide) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    } else {
      return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)), _mm_setzero_si128());
    }
  }
  // Of eight units: bits 0-7 mark the digits, bits 8-15 the points.
  static unsigned digitsAndPoints(__m128i u) {
    const __m128i digit = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(u, _mm_set1_epi16('0')), _mm_set1_epi16(9)),
                                          _mm_setzero_si128());
    const __m128i point = _mm_cmpeq_epi16(u, _mm_set1_epi16('.'));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(digit, point)));
  }
  // The digit values of eight units, one a byte, the first in the lowest (other units give other
  // bytes).
  static uint64_t digitBytes(__m128i u) {
    uint64_t x;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&x), _mm_packus_epi16(_mm_sub_epi16(u, _mm_set1_epi16('0')), u));
    return x;
  }
#endif

  // The decimal at q (q starts with a digit): digits with at most one point. A number that ends
  // within eight units is read inline: its units are combined by multiply-adds with the weights
  // for its digit counts and divided by the exact power of ten (a value of at most seven digits
  // is exact, so this is the correctly rounded result). Longer ones go to longDecimal. Returns
  // the end of the number, or null when the text is not for these paths. The value is negated
  // when `negative`.
  __attribute__((always_inline)) const C* decimalAt(const C* q, bool negative, double* out) const {
#if defined(__SSE2__)
    const __m128i u = eightUnits(q);
    const unsigned marks = digitsAndPoints(u);
    const unsigned digits = marks & 0xFF;
    const unsigned whole = static_cast<unsigned>(__builtin_ctz(~digits));  // 1..8
    const unsigned point = (marks >> (8 + whole)) & 1;
    const unsigned fraction = static_cast<unsigned>(__builtin_ctz(~(digits >> (whole + 1)))) & (0u - point);
    const unsigned length = whole + point + fraction;
    if (length >= 8 || (unit(q[length]) | 0x20) == 'e') return longDecimal(q, negative, out);
    // Each digit times its power of ten: pairs of units by 1 or 10 (0 for the point and what
    // follows the number), then each pair by its power.
    const ShortWeights& w = kShortWeights.rows[whole * 8 + fraction];
    const __m128i pairs = _mm_madd_epi16(_mm_sub_epi16(u, _mm_set1_epi16('0')),
                                         _mm_load_si128(reinterpret_cast<const __m128i*>(w.units)));
    const __m128i powers = _mm_load_si128(reinterpret_cast<const __m128i*>(w.pairs));
    const __m128i sum = _mm_add_epi64(_mm_mul_epu32(pairs, powers),
                                      _mm_mul_epu32(_mm_srli_epi64(pairs, 32), _mm_srli_epi64(powers, 32)));
    const int mantissa = _mm_cvtsi128_si32(_mm_add_epi64(sum, _mm_unpackhi_epi64(sum, sum)));  // below 10^7
    const double d = static_cast<double>(mantissa) / kExactPowers[fraction];
    *out = negative ? -d : d;
    return q + length;
#else
    return longDecimal(q, negative, out);
#endif
  }

  // Decimals at q longer than eight units: digits with at most one point, ending within 24 units,
  // with up to 19 significant digits (a leading "0." aside). Their value is exact in 64 bits and is
  // rounded as simpleDecimal rounds; others (and numbers with an exponent) go to simpleDecimal,
  // where they end within the window too.
  __attribute__((noinline)) const C* longDecimal(const C* q, bool negative, double* out) const {
    double d;
    const C* stop = windowDecimal(q, &d);
    if (!stop) {
      stop = simpleDecimal(q, &d);
      if (!stop || stop - q > 24) return nullptr;
    }
    *out = negative ? -d : d;
    return stop;
  }
  const C* windowDecimal(const C* q, double* out) const {
#if defined(__SSE2__) && defined(__SIZEOF_INT128__)
    const __m128i u0 = eightUnits(q), u1 = eightUnits(q + 8), u2 = eightUnits(q + 16);
    const uint32_t m0 = digitsAndPoints(u0), m1 = digitsAndPoints(u1), m2 = digitsAndPoints(u2);
    const uint32_t digits = (m0 & 0xFF) | (m1 & 0xFF) << 8 | (m2 & 0xFF) << 16;
    const uint32_t points = (m0 >> 8) | (m1 >> 8) << 8 | (m2 >> 8) << 16;
    const int whole = __builtin_ctz(~digits);  // 1..24
    int fraction = 0, length = whole;
    if ((points >> whole) & 1) {
      fraction = __builtin_ctz(~(digits >> (whole + 1)));
      length = whole + 1 + fraction;
    }
    const bool leadingZero = whole == 1 && *q == '0';
    if (length >= 24 || fraction > 19 || (whole + fraction > 19 && !leadingZero) || (unit(q[length]) | 0x20) == 'e') {
      return nullptr;
    }
    uint64_t bytes[4] = {digitBytes(u0), digitBytes(u1), digitBytes(u2), 0};
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    const uint64_t mantissa = digitsValue(b, whole) * kTenPowers[fraction] + digitsValue(b + whole + 1, fraction);
    if (mantissa <= (uint64_t{1} << 53)) {
      *out = static_cast<double>(mantissa) / kExactPowers[fraction];
    } else {
      *out = lemireDecimal(mantissa, -fraction);
    }
    return q + length;
#else
    (void)q;
    (void)out;
    return nullptr;
#endif
  }

  // The value of n (0..19) digit values, one a byte from b on (b[0] the first).
  __attribute__((always_inline)) static uint64_t digitsValue(const unsigned char* b, int n) {
    const auto at = [b](int i) {
      uint64_t x;
      std::memcpy(&x, b + i, sizeof x);
      return x;
    };
    if (n == 0) return 0;
    if (n <= 8) return eightDigits(at(0), n);
    if (n <= 16) return eightDigits(at(0), n - 8) * 100000000ull + eightDigits(at(n - 8), 8);
    return (eightDigits(at(0), n - 16) * 100000000ull + eightDigits(at(n - 16), 8)) * 100000000ull +
           eightDigits(at(n - 8), 8);
  }
  // The value of the first n (1..8) digit values in x, combined in three multiplications.
  __attribute__((always_inline)) static uint64_t eightDigits(uint64_t x, int n) {
    x <<= 8 * (8 - n);  // the digits past n are shifted out, leaving leading zeros
    x = x * 10 + (x >> 8);
    x = (((x & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
         (((x >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
        32;
    return static_cast<uint32_t>(x);
  }

#if defined(__SSE2__)
  static constexpr uint32_t kNameSlotBits = 8;
  struct NameSlot {
    __m128i units;  // the name's units and its delimiter, zero past them (all ones when empty)
    __m128i mask;   // all ones over those units (zero in an empty slot)
    uint32_t len;
    uint32_t token;
  };
#endif

  // The identifier at p (its first character is an identifier start), followed by a delimiter, when
  // it is at most 15 characters long: sets its length and token, or returns false. Names met
  // before are recognised from the slot of their first four units by one masked comparison of
  // the 16 bytes at p with the name and the delimiter that followed it (so the identifier is
  // exactly that name); other names are classified and their slot refilled. An empty slot
  // never matches: its mask is zero and its units are not. Reads 16 units at p.
  __attribute__((always_inline)) bool shortName(const C* p, uint32_t* len, uint32_t* token) {
#if defined(__SSE2__)
    NameSlot& slot = nameSlots_[nameSlotOf(p)];
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(units, slot.mask), slot.units)) == 0xFFFF) {
      *len = slot.len;
      *token = slot.token;
      return true;
    }
    return newName(p, slot, len, token);
#else
    uint64_t key[2];
    *len = identPrefix(p, key);
    if (*len == 0 || !isDelimiter(unit(p[*len]))) return false;
    *token = cachedKey(key, *len);
    return true;
#endif
  }

#if defined(__SSE2__)
  // The slot of the name at p, from its first four units.
  static uint32_t nameSlotOf(const C* p) {
    uint64_t first = 0;
    std::memcpy(&first, p, 4 * sizeof(C));
    return static_cast<uint32_t>((first * 0x9E3779B97F4A7C15ull) >> (64 - kNameSlotBits));
  }

  // shortName for a name not in its slot; one that fits in 16 bytes with its delimiter takes the
  // slot.
  __attribute__((noinline)) bool newName(const C* p, NameSlot& slot, uint32_t* len, uint32_t* token) {
    uint64_t key[2];
    const uint32_t n = identPrefix(p, key);
    if (n == 0 || !isDelimiter(unit(p[n]))) return false;
    *len = n;
    *token = cachedKey(key, n);
    if ((n + 1) * sizeof(C) <= 16) {
      const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
      slot.mask = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>((n + 1) * sizeof(C))), index);
      slot.units = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), slot.mask);
      slot.len = n;
      slot.token = *token;
    }
    return true;
  }
#endif

  // The identifier at p (its first character is an identifier start) when it is at most 16
  // characters long: returns its length and its characters in key[] (one byte each, zero-padded),
  // or 0 when it is longer. Reads 16 units at p.
  uint32_t identPrefix(const C* p, uint64_t key[2]) const {
#if defined(__SSE2__)
    __m128i bytes;
    unsigned ident;
    if constexpr (kWide) {
      const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      ident = identUnits16(lo);
      if (ident == 0xFF) {  // a longer name: the next eight units too
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
        ident |= identUnits16(hi) << 8;
        bytes = _mm_packus_epi16(lo, hi);  // identifier characters are ASCII
      } else {
        bytes = _mm_packus_epi16(lo, _mm_setzero_si128());
      }
    } else {
      bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      ident = identBytes(bytes);
    }
    if (ident == 0xFFFF) return 0;
    const uint32_t len = static_cast<uint32_t>(__builtin_ctz(~ident));
    const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    bytes = _mm_and_si128(bytes, _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(len)), index));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(key), bytes);
    return len;
#else
    unsigned char text[16] = {};
    uint32_t len = 0;
    while (len < 16 && unit(p[len]) < 128 && kIdentChars[unit(p[len])]) {
      text[len] = static_cast<unsigned char>(p[len]);
      ++len;
    }
    if (len == 16) return 0;
    std::memcpy(key, text, sizeof text);
    return len;
#endif
  }

#if defined(__SSE2__)
  // One bit per unit (of eight) that is an identifier character: [A-Za-z0-9_.-].
  static unsigned identUnits16(__m128i u) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i letter = _mm_sub_epi16(_mm_or_si128(u, _mm_set1_epi16(0x20)), _mm_set1_epi16('a'));
    const __m128i digit = _mm_sub_epi16(u, _mm_set1_epi16('0'));
    __m128i is = _mm_or_si128(_mm_cmpeq_epi16(_mm_subs_epu16(letter, _mm_set1_epi16(25)), zero),
                              _mm_cmpeq_epi16(_mm_subs_epu16(digit, _mm_set1_epi16(9)), zero));
    is = _mm_or_si128(is, _mm_or_si128(_mm_cmpeq_epi16(u, _mm_set1_epi16('_')),
                                       _mm_or_si128(_mm_cmpeq_epi16(u, _mm_set1_epi16('.')),
                                                    _mm_cmpeq_epi16(u, _mm_set1_epi16('-')))));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(is, zero)));
  }
  // The same for sixteen bytes.
  static unsigned identBytes(__m128i u) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(u, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i digit = _mm_sub_epi8(u, _mm_set1_epi8('0'));
    __m128i is = _mm_or_si128(_mm_cmpeq_epi8(_mm_subs_epu8(letter, _mm_set1_epi8(25)), zero),
                              _mm_cmpeq_epi8(_mm_subs_epu8(digit, _mm_set1_epi8(9)), zero));
    is = _mm_or_si128(is, _mm_or_si128(_mm_cmpeq_epi8(u, _mm_set1_epi8('_')),
                                       _mm_or_si128(_mm_cmpeq_epi8(u, _mm_set1_epi8('.')),
                                                    _mm_cmpeq_epi8(u, _mm_set1_epi8('-')))));
    return static_cast<unsigned>(_mm_movemask_epi8(is));
  }
#endif

  // The token of a short identifier from its characters, through a table of the keys met so far
  // in this text (keys repeat a great deal within one document).
  uint32_t cachedKey(const uint64_t key[2], uint32_t len) {
    const uint64_t h = (key[0] * 0x9E3779B97F4A7C15ull) ^ (key[1] * 0xC2B2AE3D27D4EB4Full);
    ShortKey& slot = shortKeys_[(h >> 40) & (kShortKeys - 1)];
    if (slot.len == len && slot.key[0] == key[0] && slot.key[1] == key[1]) return slot.token;
    const uint32_t token = internKey(std::string_view(reinterpret_cast<const char*>(key), len));
    slot = ShortKey{{key[0], key[1]}, len, token};
    return token;
  }

  void readTrailer(uint64_t count) {
    const C* at = p_;
    if (!rest(kTrailer)) fail(at, "expected the '!END' line");
    p_ += kTrailer.size();
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t')) ++p_;
    uint64_t stated = 0;
    const C* stop = p_;
    if (fromChars(p_, SIZE_MAX, stated, &stop) != std::errc()) fail(p_, "expected the node count after '!END'");
    p_ = stop;
    skipSpace();
    if (p_ != end_) fail(p_, "unexpected " + describe(p_) + " after the '!END' line");
    if (stated != count) {
      fail(at, "the document is damaged: '!END' states " + std::to_string(stated) +
                   " nodes, the text holds " + std::to_string(count));
    }
  }

  void parseHead(Node* n) {
    uint32_t c = unit(*p_);
    if (isIdentStart(c) || c == '\'') {
      n->name = c == '\'' ? internKey(scanQuoted('\'')) : scanIdentToken();
      expectDelimiter("name");
      skipSpace();
      if (p_ < end_ && *p_ == '=') {
        ++p_;
        skipSpace();
        parseValue(n);
      }
      return;
    }
    if (c == '~') {
      ++p_;
      expectDelimiter("empty node");
      return;
    }
    parseValue(n);
  }

  void parseValue(Node* n) {
    if (p_ == end_) fail(p_, "a value is missing at the end of the text");
    uint32_t c = unit(*p_);
    if (isDigit(c) || c == '+' || c == '-' || c == '.') {
      n->v.num = scanNumber();
      n->kind = Kind::Number;
      expectDelimiter("number");
    } else if (c == '"') {
      assignString(n, scanQuoted('"'));
      expectDelimiter("string");
    } else if (c == '@') {
      ++p_;
      uint32_t token = 0;
      if (p_ < end_ && *p_ == '\'') {
        token = internKey(scanQuoted('\''));
      } else if (p_ < end_ && isIdentStart(unit(*p_))) {
        token = scanIdentToken();
      } else {
        fail(p_, "a key name must follow '@'");
      }
      n->kind = Kind::KeyToken;
      n->v.token = token;
      expectDelimiter("key");
    } else if (c == '%') {
      assignVariant(n, scanVariant());
      expectDelimiter("variant");
    } else {
      fail(p_, "unexpected " + describe(p_));
    }
  }

  // The decimal digits at q, at most eight: returns their count and sets *value to their value.
  int digitRun(const C* q, uint64_t* value) const {
#if defined(__SSE2__)
    if (end_ - q >= 8) {
      __m128i d;
      unsigned digit;
      if constexpr (kWide) {
        d = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), _mm_set1_epi16('0'));
        const __m128i is = _mm_and_si128(_mm_cmpgt_epi16(d, _mm_set1_epi16(-1)), _mm_cmplt_epi16(d, _mm_set1_epi16(10)));
        digit = static_cast<unsigned>(_mm_movemask_epi8(is));
        d = _mm_packus_epi16(d, d);
      } else {
        d = _mm_sub_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)), _mm_set1_epi8('0'));
        const __m128i is = _mm_and_si128(_mm_cmpgt_epi8(d, _mm_set1_epi8(-1)), _mm_cmplt_epi8(d, _mm_set1_epi8(10)));
        digit = static_cast<unsigned>(_mm_movemask_epi8(is)) & 0xFF;
      }
      const int count = kWide ? (digit == 0xFFFF ? 8 : __builtin_ctz(~digit) / 2) : __builtin_ctz(~digit | 0x100u);
      if (count == 0) return 0;
      // Eight digit values, the first in the lowest byte; the ones past the run are shifted out,
      // leaving leading zeros, and the eight are combined in three multiplications.
      uint64_t x;
      _mm_storel_epi64(reinterpret_cast<__m128i*>(&x), d);
      x <<= 8 * (8 - count);
      x = x * 10 + (x >> 8);
      x = (((x & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
           (((x >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
          32;
      *value = static_cast<uint32_t>(x);
      return count;
    }
#endif
    int count = 0;
    uint64_t v = 0;
    for (; count < 8 && q + count < end_ && isDigit(unit(q[count])); ++count) v = v * 10 + (unit(q[count]) - '0');
    *value = v;
    return count;
  }

  // Decimal numbers of up to 19 significant digits whose value and power of ten are both exact in
  // a double take one correctly rounded multiplication or division (the result from_chars gives);
  // other mantissas with powers of ten up to 10^27 are rounded by lemireDecimal. The others, and
  // anything unusual, go to from_chars. Reads the digits at q; returns the end of the number,
  // or null when the text is not for this path.
  const C* simpleDecimal(const C* q, double* out) const {
    uint64_t mantissa = 0;
    int exponent = 0;
    bool any = false;
    // Digits in runs of up to eight, the whole part and then the fraction; a mantissa of 10^19 or
    // more leaves this path.
    bool fraction = false;
    for (;;) {
      uint64_t run = 0;
      const int k = digitRun(q, &run);
      if (k > 0) {
        any = true;
        if (mantissa >= kTenPowers[19 - k]) return nullptr;
        mantissa = mantissa * kTenPowers[k] + run;
        q += k;
        if (fraction) exponent -= k;
        if (k == 8) continue;
      }
      if (fraction || q == end_ || *q != '.') break;
      fraction = true;
      ++q;
    }
    if (!any) return nullptr;
    if (q < end_ && (*q == 'e' || *q == 'E')) {
      const C* e = q + 1;
      bool negative = false;
      if (e < end_ && (*e == '+' || *e == '-')) negative = *e++ == '-';
      int value = 0, count = 0;
      for (; e < end_ && isDigit(unit(*e)); ++e) {
        if (++count > 4) return nullptr;
        value = value * 10 + static_cast<int>(unit(*e) - '0');
      }
      if (count == 0) return nullptr;
      exponent += negative ? -value : value;
      q = e;
    }
    if (mantissa == 0) {
      *out = 0.0;
    } else if (mantissa <= (uint64_t{1} << 53) && exponent >= -22 && exponent <= 22) {
      double m = static_cast<double>(mantissa);
      *out = exponent < 0 ? m / kExactPowers[-exponent] : m * kExactPowers[exponent];
    } else {
#if defined(__SIZEOF_INT128__)
      if (exponent < kFivePowerMin || exponent > kFivePowerMax) return nullptr;
      *out = lemireDecimal(mantissa, exponent);
#else
      return nullptr;
#endif
    }
    return q;
  }

  double scanNumber() {
    const C* start = p_;
    bool negative = false;
    if (*p_ == '+' || *p_ == '-') {
      negative = *p_ == '-';
      ++p_;
    }
    if (p_ > start && rest("inf")) {
      p_ += 3;
      return negative ? -HUGE_VAL : HUGE_VAL;
    }
    if (p_ > start && rest("nan")) {
      p_ += 3;
      uint64_t mantissa = kQuietNanMantissa;
      if (p_ < end_ && *p_ == '(') {
        if (!rest("(0x")) fail(p_, "a NaN payload is written as (0x...)");
        p_ += 3;
        const C* stop = p_;
        std::errc ec = fromChars(p_, SIZE_MAX, mantissa, &stop, 16);
        if (ec != std::errc() || stop == end_ || *stop != ')' || mantissa == 0 ||
            mantissa > 0xFFFFFFFFFFFFFull) {
          fail(p_, "bad NaN payload");
        }
        p_ = stop + 1;
      }
      uint64_t bits = (negative ? 0x8000000000000000ull : 0) | 0x7FF0000000000000ull | mantissa;
      double d;
      std::memcpy(&d, &bits, sizeof d);
      return d;
    }
    if (p_ == end_ || !(isDigit(unit(*p_)) || *p_ == '.')) fail(start, "bad number");
    double d = 0;
    if (const C* stop = simpleDecimal(p_, &d)) {
      p_ = stop;
      return negative ? -d : d;
    }
    const C* stop = p_;
    std::errc ec = fromChars(p_, SIZE_MAX, d, &stop, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) fail(start, "number out of range");
    if (ec != std::errc()) fail(start, "bad number");
    p_ = stop;
    return negative ? -d : d;
  }

  uint32_t scanIdentToken() {
    const C* s = p_;
    const C* p = s + 1;  // the caller saw an identifier's first character
    while (p < end_ && unit(*p) < 128 && kIdentChars[unit(*p)]) ++p;
    p_ = p;
    auto len = static_cast<uint32_t>(p - s);
    // Keys repeat a great deal within one document: a small table of the keys met so far saves
    // the shared lookup. Its slot comes from the length and the first, second and last characters.
    const uint32_t h = (unit(s[0]) * 31u + unit(s[len > 1 ? 1 : 0])) * 31u + unit(s[len - 1]) + len * 0x9E37u;
    for (uint32_t probe = 0; probe < 8; ++probe) {
      KeySlot& slot = keys_[(h + probe) & (kKeySlots - 1)];
      if (!slot.text) {
        slot.text = s;
        slot.length = len;
        slot.token = internKey(identText(s, len));
        return slot.token;
      }
      if (slot.length == len && sameUnits(slot.text, s, len)) return slot.token;
    }
    return internKey(identText(s, len));
  }

  // Identifiers are short: compared in place, eight bytes at a time; `a` lies before `b` in the
  // text, so where eight bytes follow b they follow a too and a shorter one is compared masked.
  bool sameUnits(const C* a, const C* b, uint32_t len) const {
    const size_t bytes = len * sizeof(C);
    const char* x = reinterpret_cast<const char*>(a);
    const char* y = reinterpret_cast<const char*>(b);
    uint64_t u, v;
    if (bytes >= 8) {
      for (size_t i = 0; i + 8 < bytes; i += 8) {
        std::memcpy(&u, x + i, 8);
        std::memcpy(&v, y + i, 8);
        if (u != v) return false;
      }
      std::memcpy(&u, x + bytes - 8, 8);  // the last eight, overlapping the ones before
      std::memcpy(&v, y + bytes - 8, 8);
      return u == v;
    }
    if (reinterpret_cast<const char*>(end_) - y >= 8) {
      std::memcpy(&u, x, 8);
      std::memcpy(&v, y, 8);
      return ((u ^ v) & (~uint64_t{0} >> (64 - 8 * bytes))) == 0;
    }
    return std::memcmp(x, y, bytes) == 0;
  }

  // The UTF-8 text of an identifier (ASCII).
  std::string_view identText(const C* s, uint32_t len) {
    if constexpr (kWide) {
      narrow_.resize(len);
      for (uint32_t i = 0; i < len; ++i) narrow_[i] = static_cast<char>(s[i]);
      return narrow_;
    } else {
      return std::string_view(s, len);
    }
  }

  // Appends the character at p_ (not ASCII) to scratch_ in UTF-8 and moves past it.
  void takeNonAscii() {
    if constexpr (kWide) {
      uint32_t c = unit(*p_++);
      if (isHigh(c) && p_ < end_ && isLow(unit(*p_))) c = 0x10000 + ((c - 0xD800) << 10) + (unit(*p_++) - 0xDC00);
      appendUtf8(scratch_, c);  // an unpaired surrogate keeps its three-byte form
    } else {
      uint32_t cp = 0;
      int len = decodeUtf8(reinterpret_cast<const unsigned char*>(p_),
                           reinterpret_cast<const unsigned char*>(end_), &cp);
      if (len == 0) fail(p_, "invalid UTF-8 in quoted text");
      scratch_.append(p_, static_cast<size_t>(len));
      p_ += len;
    }
  }

  // Reads a quoted text starting at the opening quote; the result (UTF-8) stays valid until the
  // next call.
  std::string_view scanQuoted(char quote) {
    const C* open = p_;
    ++p_;
    const C* s = p_;
    while (p_ < end_) {
      uint32_t c = unit(*p_);
      if (c == static_cast<unsigned char>(quote)) {
        if constexpr (kWide) {
          scratch_.resize(static_cast<size_t>(p_ - s));
          for (size_t i = 0; i < scratch_.size(); ++i) scratch_[i] = static_cast<char>(s[i]);
          ++p_;
          return scratch_;
        } else {
          ++p_;
          return std::string_view(s, static_cast<size_t>(p_ - 1 - s));
        }
      }
      if (c == '\\' || c < 0x20 || c >= 0x80) break;
      ++p_;
    }
    if constexpr (kWide) {
      scratch_.resize(static_cast<size_t>(p_ - s));
      for (size_t i = 0; i < scratch_.size(); ++i) scratch_[i] = static_cast<char>(s[i]);
    } else {
      scratch_.assign(s, p_);
    }
    while (p_ < end_) {
      uint32_t c = unit(*p_);
      if (c == static_cast<unsigned char>(quote)) {
        ++p_;
        return scratch_;
      }
      if (c < 0x20) fail(p_, "control character in quoted text; write it as an escape");
      if (c >= 0x80) {
        takeNonAscii();
        continue;
      }
      if (c != '\\') {
        scratch_.push_back(static_cast<char>(c));
        ++p_;
        continue;
      }
      const C* esc = p_;
      ++p_;
      if (p_ == end_) break;
      uint32_t e = unit(*p_++);
      switch (e) {
        case '\\': scratch_.push_back('\\'); break;
        case '"': scratch_.push_back('"'); break;
        case '\'': scratch_.push_back('\''); break;
        case 'n': scratch_.push_back('\n'); break;
        case 'r': scratch_.push_back('\r'); break;
        case 't': scratch_.push_back('\t'); break;
        case 'x': {
          unsigned v = 0;
          const C* stop = p_;
          std::errc ec = fromChars(p_, 2, v, &stop, 16);
          if (ec != std::errc() || stop != p_ + 2) fail(esc, "\\x takes two hex digits");
          scratch_.push_back(static_cast<char>(v));
          p_ += 2;
          break;
        }
        case 'u': {
          if (p_ == end_ || *p_ != '{') fail(esc, "\\u is written as \\u{hex}");
          ++p_;
          uint32_t cp = 0;
          const C* stop = p_;
          std::errc ec = fromChars(p_, SIZE_MAX, cp, &stop, 16);
          if (ec != std::errc() || stop == end_ || *stop != '}' || stop - p_ > 6 || cp > 0x10FFFF) {
            fail(esc, "bad \\u{...} escape");
          }
          p_ = stop + 1;
          appendUtf8(scratch_, cp);
          break;
        }
        default:
          fail(esc, std::string("unknown escape \\") + (e >= 0x20 && e < 0x7F ? std::string(1, static_cast<char>(e)) : "?"));
      }
    }
    fail(open, "unterminated quoted text");
  }

  int64_t scanInteger(int64_t lo, int64_t hi) {
    const C* s = p_;
    if (p_ < end_ && *p_ == '+') ++p_;
    int64_t v = 0;
    const C* stop = p_;
    std::errc ec = fromChars(p_, SIZE_MAX, v, &stop);
    if (ec != std::errc() || v < lo || v > hi) fail(s, "bad integer");
    p_ = stop;
    return v;
  }

  VariantValue scanVariant() {
    const C* at = p_;
    ++p_;
    const C* s = p_;
    while (p_ < end_ && isIdentChar(unit(*p_))) ++p_;
    const std::string kind(identText(s, static_cast<uint32_t>(p_ - s)));
    VariantValue v;
    auto open = [&] {
      if (p_ == end_ || *p_ != '(') fail(p_, "'(' expected after %" + kind);
      ++p_;
    };
    auto close = [&] {
      if (p_ == end_ || *p_ != ')') fail(p_, "')' expected");
      ++p_;
    };
    if (kind == "empty") {
      v.kind = VarKind::Empty;
    } else if (kind == "null") {
      v.kind = VarKind::Null;
    } else if (kind == "opaque") {
      // Engine values without a text form read back as an empty variant.
      v.kind = VarKind::Empty;
    } else if (kind == "bool") {
      open();
      v.kind = VarKind::Bool;
      if (rest("true")) {
        v.b = true;
        p_ += 4;
      } else if (rest("false")) {
        p_ += 5;
      } else {
        fail(p_, "true or false expected");
      }
      close();
    } else if (kind == "int") {
      open();
      v.kind = VarKind::Int;
      v.i = scanInteger(INT32_MIN, INT32_MAX);
      close();
    } else if (kind == "int64") {
      open();
      v.kind = VarKind::Int64;
      v.i = scanInteger(INT64_MIN, INT64_MAX);
      close();
    } else if (kind == "double") {
      open();
      v.kind = VarKind::Double;
      if (p_ == end_) fail(p_, "number expected");
      v.d = scanNumber();
      close();
    } else if (kind == "string") {
      open();
      v.kind = VarKind::String;
      if (p_ == end_ || *p_ != '"') fail(p_, "quoted text expected");
      v.s = std::string(scanQuoted('"'));
      close();
    } else {
      fail(at, "unknown variant kind %" + kind);
    }
    return v;
  }

  static constexpr uint32_t kShortKeys = 512;
  struct ShortKey {
    uint64_t key[2];
    uint32_t len;
    uint32_t token;
  };
  static constexpr uint32_t kKeySlots = 1024;
  struct KeySlot {
    const C* text = nullptr;
    uint32_t length = 0;
    uint32_t token = 0;
  };

  const C* begin_;
  const C* p_;
  const C* end_;
  const C* lineStart_;
  uint32_t line_;
  ParseError* error_;
  bool fast_;
  Node* pending_ = nullptr;
  uint64_t made_ = 0;  // nodes made, up to the last hand-over to the general readers
  ThreadData& td_ = threadData();
  std::string scratch_;
  std::string narrow_;
  KeySlot keys_[kKeySlots];
  ShortKey shortKeys_[kShortKeys] = {};
#if defined(__SSE2__)
  NameSlot nameSlots_[1u << kNameSlotBits];  // made empty by the constructor
#endif
};

template <typename C>
Node* parseFileForm(std::basic_string_view<C> bytes, ParseError* error, bool fast = true) {
  size_t skip = kHeader.size();
  bool headerOk = bytes.size() > kHeader.size() && startsWithHeader(bytes);
  if (headerOk) {
    if (bytes[skip] == '\r' && skip + 1 < bytes.size()) ++skip;
    headerOk = bytes[skip] == '\n';
  }
  if (!headerOk) {
    if (error) {
      error->line = 1;
      error->column = 1;
      error->message = "not a meta document: the first line must be '!KORVMETA 1'";
    }
    return nullptr;
  }
  Parser<C> parser(bytes.substr(skip + 1), error, 2, fast);
  return parser.run(true);
}

template <typename C>
Node* parseTextForm(std::basic_string_view<C> text, ParseError* error, bool fast = true) {
  // A text that holds a whole file (read by the caller) is taken in the file form.
  if (startsWithHeader(text)) return parseFileForm(text, error, fast);
  Parser<C> parser(text, error, 1, fast);
  return parser.run(false);
}

thread_local std::string tlLastError;

}  // namespace

bool isIdentifier(std::string_view s) {
  bool ident = !s.empty() && isIdentStart(static_cast<unsigned char>(s[0]));
  for (size_t i = 1; ident && i < s.size(); ++i) ident = isIdentChar(static_cast<unsigned char>(s[i]));
  return ident;
}

std::string ParseError::text() const {
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
}

void appendNodeText(std::string& out, const Node* n) {
  if (!n) return;
  Out o(out);
  appendNodeText(o, n);
}

std::string_view nodeText(const Node* n, std::string& scratch) {
  if (!n) return {};
  Out o(scratch, Out::Scratch{});
  appendNodeText(o, n);
  return o.view();
}

void writeTree(std::string& out, const Node* root, WriteOptions opts) {
  Out o(out);
  writeTreeCounted(o, root, opts);
}

Node* parseText(std::string_view utf8, ParseError* error) { return parseTextForm(utf8, error); }
Node* parseText(std::u16string_view utf16, ParseError* error) { return parseTextForm(utf16, error); }
Node* parseTextGeneral(std::string_view utf8, ParseError* error) { return parseTextForm(utf8, error, false); }
Node* parseTextGeneral(std::u16string_view utf16, ParseError* error) { return parseTextForm(utf16, error, false); }

bool writeTree(const Node* root, WriteOptions opts, const TextSink& sink) {
  std::string buffer;
  buffer.reserve(kPieceBytes + 1024);
  Out piece(buffer);
  bool refused = false;
  writeTreeCounted(piece, root, opts, &sink, &refused);
  return !refused && (piece.empty() || sink.take(sink.context, piece.view()));
}

namespace {

// The file form: header, tree, trailer with the node count.
bool writeFileForm(const Node* root, const TextSink& sink) {
  std::string buffer;
  buffer.reserve(kPieceBytes + 1024);
  Out piece(buffer);
  piece.append(kHeader);
  piece.push_back('\n');
  bool refused = false;
  uint64_t count = writeTreeCounted(piece, root, WriteOptions{true}, &sink, &refused);
  if (refused) return false;
  piece.append(kTrailer);
  piece.push_back(' ');
  piece += std::to_string(count);
  piece.push_back('\n');
  return sink.take(sink.context, piece.view());
}

}  // namespace

std::string fileForm(const Node* root) {
  std::string out;
  TextSink sink{&out, [](void* context, std::string_view piece) {
                  static_cast<std::string*>(context)->append(piece);
                  return true;
                }};
  writeFileForm(root, sink);
  return out;
}

Node* parseFile(std::string_view bytes, ParseError* error) { return parseFileForm(bytes, error); }

bool saveFile(const std::string& path, const Node* root) {
  if (!root) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  TextSink sink{f, [](void* context, std::string_view piece) {
                  return std::fwrite(piece.data(), 1, piece.size(), static_cast<std::FILE*>(context)) == piece.size();
                }};
  bool ok = writeFileForm(root, sink);
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

Node* loadFile(const std::string& path, ParseError* error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (error) {
      error->line = 0;
      error->column = 0;
      error->message = "cannot open the file";
    }
    return nullptr;
  }
  std::string bytes;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  bool readError = std::ferror(f) != 0;
  std::fclose(f);
  if (readError) {
    if (error) {
      error->line = 0;
      error->column = 0;
      error->message = "cannot read the file";
    }
    return nullptr;
  }
  return parseFile(bytes, error);
}

const std::string& lastLoadError() { return tlLastError; }
void setLastLoadError(std::string text) { tlLastError = std::move(text); }

}  // namespace korvtree
