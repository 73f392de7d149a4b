#pragma once
// The reader's fast paths: nodes in the common forms (a name of up to 15 identifier characters, a
// decimal number, a plain quoted text, a leaf's braces on its line) read with vector steps that
// look at most kLookahead units ahead without checking the end. The general reader
// (tree_text_reader.cpp) hands them every node that starts before its last kLookahead units and
// reads what they leave, so every text gives the same tree or the same error.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "tree_core.h"
#include "tree_number_read.h"
#include "tree_pool.h"
#include "tree_text_common.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvtree::textform {

template <typename C>
class FastReader {
 protected:
  explicit FastReader(const C* end) : end_(end) {
#if defined(__SSE2__)
    for (NameSlot& slot : nameSlots_) slot = NameSlot{_mm_set1_epi8(-1), _mm_setzero_si128(), 0, 0};
#endif
  }

  static constexpr bool kWide = sizeof(C) == 2;
  static uint32_t unit(C c) { return static_cast<std::make_unsigned_t<C>>(c); }
  static bool isHigh(uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
  static bool isLow(uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

  // A fast path reads at most 44 units from a node's start: a name of up to 15 characters, three
  // separators, a sign, a window of 24 units for the number and the two units after it.
  static constexpr ptrdiff_t kLookahead = 48;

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

  // A number at p (p lies before fastEnd) in the forms decimalAt takes, maybe
  // negative: returns its end, or null. The caller checks what follows it. A '+' (which the
  // writer never writes) is left to the general reader.
  __attribute__((always_inline)) const C* numberAt(const C* p, double* out) const {
    const bool negative = *p == '-';
    const C* q = p + negative;
    if (!isDigit(unit(*q))) return nullptr;
    return decimalAt(q, negative, out);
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

  static constexpr uint32_t kShortKeys = 512;
  struct ShortKey {
    uint64_t key[2];
    uint32_t len;
    uint32_t token;
  };

  const C* const end_;
  ThreadData& td_ = threadData();
  std::string scratch_;
  ShortKey shortKeys_[kShortKeys] = {};
#if defined(__SSE2__)
  NameSlot nameSlots_[1u << kNameSlotBits];  // made empty by the constructor
#endif
};

}  // namespace korvtree::textform
