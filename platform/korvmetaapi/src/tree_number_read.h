#pragma once
// Numbers of the text form as the reader reads them, from UTF-8 bytes and UTF-16 units alike: short
// decimals in one vector step, longer ones of the fast paths by std::from_chars over a window, and
// for the general reader decimals of up to 19 digits whose value is exact in 64 bits; what these
// paths do not take is left to std::from_chars by the reader.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "tree_text_common.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvtree::textform {

// Powers of ten that are exact in a double.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

#if defined(__SIZEOF_INT128__)
constexpr int kFivePowerMin = -27, kFivePowerMax = 27;

// m * 10^q correctly rounded to a double (ties to even, as from_chars rounds), for 0 < m < 2^64 and
// kFivePowerMin <= q <= kFivePowerMax: the product of m with the leading bits of 5^q, after Eisel
// and Lemire. In this range the 128 bits of 5^q always decide the rounding (5^q < 2^128 for
// q >= 0; for q < 0, 5^-q < 2^64 and the reciprocal is exact enough), and the result is normal.
double lemireDecimal(uint64_t m, int q);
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

#if defined(__SSE2__)
// Eight units at q as 16-bit lanes (UTF-8 bytes widened).
template <typename C>
inline __m128i eightUnits(const C* q) {
  if constexpr (sizeof(C) == 2) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
  } else {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)), _mm_setzero_si128());
  }
}
// Of eight units: bits 0-7 mark the digits, bits 8-15 the points.
inline unsigned digitsAndPoints(__m128i u) {
  const __m128i digit = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(u, _mm_set1_epi16('0')), _mm_set1_epi16(9)),
                                        _mm_setzero_si128());
  const __m128i point = _mm_cmpeq_epi16(u, _mm_set1_epi16('.'));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(digit, point)));
}
#endif

// The decimal digits at q, at most eight: returns their count and sets *value to their value.
template <typename C>
int digitRun(const C* q, const C* end, uint64_t* value) {
#if defined(__SSE2__)
  if (end - q >= 8) {
    __m128i d;
    unsigned digit;
    if constexpr (sizeof(C) == 2) {
      d = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), _mm_set1_epi16('0'));
      const __m128i is = _mm_and_si128(_mm_cmpgt_epi16(d, _mm_set1_epi16(-1)), _mm_cmplt_epi16(d, _mm_set1_epi16(10)));
      digit = static_cast<unsigned>(_mm_movemask_epi8(is));
      d = _mm_packus_epi16(d, d);
    } else {
      d = _mm_sub_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)), _mm_set1_epi8('0'));
      const __m128i is = _mm_and_si128(_mm_cmpgt_epi8(d, _mm_set1_epi8(-1)), _mm_cmplt_epi8(d, _mm_set1_epi8(10)));
      digit = static_cast<unsigned>(_mm_movemask_epi8(is)) & 0xFF;
    }
    const int count = sizeof(C) == 2 ? (digit == 0xFFFF ? 8 : __builtin_ctz(~digit) / 2) : __builtin_ctz(~digit | 0x100u);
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
  for (; count < 8 && q + count < end && isDigit(unitOf(q[count])); ++count) v = v * 10 + (unitOf(q[count]) - '0');
  *value = v;
  return count;
}

// Decimal numbers of up to 19 significant digits whose value and power of ten are both exact in
// a double take one correctly rounded multiplication or division (the result from_chars gives);
// other mantissas with powers of ten up to 10^27 are rounded by lemireDecimal. The others, and
// anything unusual, go to from_chars. Reads the digits at q; returns the end of the number,
// or null when the text is not for this path.
template <typename C>
const C* simpleDecimal(const C* q, const C* end, double* out) {
  uint64_t mantissa = 0;
  int exponent = 0;
  bool any = false;
  // Digits in runs of up to eight, the whole part and then the fraction; a mantissa of 10^19 or
  // more leaves this path.
  bool fraction = false;
  for (;;) {
    uint64_t run = 0;
    const int k = digitRun(q, end, &run);
    if (k > 0) {
      any = true;
      if (mantissa >= kTenPowers[19 - k]) return nullptr;
      mantissa = mantissa * kTenPowers[k] + run;
      q += k;
      if (fraction) exponent -= k;
      if (k == 8) continue;
    }
    if (fraction || q == end || *q != '.') break;
    fraction = true;
    ++q;
  }
  if (!any) return nullptr;
  if (q < end && (*q == 'e' || *q == 'E')) {
    const C* e = q + 1;
    bool negative = false;
    if (e < end && (*e == '+' || *e == '-')) negative = *e++ == '-';
    int value = 0, count = 0;
    for (; e < end && isDigit(unitOf(*e)); ++e) {
      if (++count > 4) return nullptr;
      value = value * 10 + static_cast<int>(unitOf(*e) - '0');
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

// Decimals at q longer than eight units, ending within 24 units: read by std::from_chars (the
// correctly rounded value the general reader's conversions give too) from the window's bytes (UTF-16
// units narrowed: units above 0xFF become 0xFF, which no number holds). Null when the number does
// not end within the window or does not convert.
template <typename C>
__attribute__((noinline)) const C* longDecimal(const C* q, bool negative, double* out) {
  const char* from = reinterpret_cast<const char*>(q);
  char narrow[32];
  if constexpr (sizeof(C) == 2) {
#if defined(__SSE2__)
    const __m128i* u = reinterpret_cast<const __m128i*>(q);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(narrow), _mm_packus_epi16(_mm_loadu_si128(u), _mm_loadu_si128(u + 1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(narrow + 16), _mm_packus_epi16(_mm_loadu_si128(u + 2), _mm_setzero_si128()));
#else
    for (int i = 0; i < 24; ++i) narrow[i] = static_cast<char>(unitOf(q[i]) > 0xFF ? 0xFF : unitOf(q[i]));
#endif
    from = narrow;
  }
  double d;
  const auto r = std::from_chars(from, from + 24, d, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr - from >= 24) return nullptr;
  *out = negative ? -d : d;
  return q + (r.ptr - from);
}

// The decimal at q (q starts with a digit): digits with at most one point. A number that ends
// within eight units is read inline: its units are combined by multiply-adds with the weights
// for its digit counts and divided by the exact power of ten (a value of at most seven digits
// is exact, so this is the correctly rounded result). Longer ones go to longDecimal. Returns
// the end of the number, or null when the text is not for these paths. The value is negated
// when `negative`.
template <typename C>
__attribute__((always_inline)) inline const C* decimalAt(const C* q, bool negative, double* out) {
#if defined(__SSE2__)
  const __m128i u = eightUnits(q);
  const unsigned marks = digitsAndPoints(u);
  const unsigned digits = marks & 0xFF;
  const unsigned whole = static_cast<unsigned>(__builtin_ctz(~digits));  // 1..8
  const unsigned point = (marks >> (8 + whole)) & 1;
  const unsigned fraction = static_cast<unsigned>(__builtin_ctz(~(digits >> (whole + 1)))) & (0u - point);
  const unsigned length = whole + point + fraction;
  if (length >= 8 || (unitOf(q[length]) | 0x20) == 'e') return longDecimal(q, negative, out);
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

}  // namespace korvtree::textform
