// Number writing of the text form: the characters std::to_chars writes for the shortest round
// trip, found faster for the values models hold.
#include "tree_number_write.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

// fmt is used header-only, with the full table of powers for its shortest digits.
#ifndef FMT_HEADER_ONLY
#define FMT_HEADER_ONLY
#endif
#define FMT_USE_FULL_CACHE_DRAGONBOX 1
#include <fmt/format.h>

#include "tree_text_common.h"

namespace korvtree::textform {

namespace {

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
[[gnu::always_inline]] inline void writeDigits(char* text, uint64_t v, int n) {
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
  // A value that reads as m * 10^-8 has |d| * 10^8 within a few units in the last place of m (a
  // relative 2^-52 at most), so others are told apart without the division.
  if (m != 0 && std::fabs(scaled - static_cast<double>(m)) <= scaled * 0x1p-50 &&
      static_cast<double>(m) / 1e8 == magnitude) {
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
  // The digits are written in place (a copy through a buffer would read back stores it cannot
  // take whole, a stall per number).
  char* o = at;
  if (bits >> 63) *o++ = '-';
  if (fixedLength <= sciLength) {
    if (sci < 0) {
      *o++ = '0';
      *o++ = '.';
      for (int i = -sci - 1; i > 0; --i) *o++ = '0';
    }
    if (exponent < 0 && sci >= 0) {
      // The point falls inside the digits: the whole part and the fraction (its leading zeros
      // included) are written on either side of it.
      const int whole = sci + 1, fraction = n - whole;
      // The whole part from |d|, which lies within one of it (d and the decimal differ by less
      // than a unit in the last place), corrected by the digits.
      const uint64_t scale = kTenPowers[fraction];
      auto high = static_cast<uint64_t>(magnitude);
      if (high * scale > digits) {
        --high;
      } else if ((high + 1) * scale <= digits) {
        ++high;
      }
      writeDigits(o, high, whole);
      o += whole;
      *o++ = '.';
      writeDigits(o, digits - high * scale, fraction);
      o += fraction;
    } else {
      writeDigits(o, digits, n);
      o += n;
    }
    for (int i = exponent; i > 0; --i) *o++ = '0';
  } else {
    // The digits one place on; the first moves in front of the point.
    writeDigits(o + 1, digits, n);
    o[0] = o[1];
    if (n > 1) {
      o[1] = '.';
      o += n + 1;
    } else {
      o += 1;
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

}  // namespace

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

}  // namespace korvtree::textform
