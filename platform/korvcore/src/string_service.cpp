// The engine's string service: string objects on the heap holding UTF-16 text, reached through
// the function table of korvcore/string_service.h.
//
// Each object is independent and the service keeps no shared mutable state, so calls on distinct
// handles can run concurrently without locks.
#include "korvcore/string_service.h"
#include "korvcore/string_units.h"
#include "handle_cache.h"


#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
// GCC 12 reports false "may be used uninitialized" warnings inside <regex>'s std::function under
// sanitizer builds; they concern the library's own code (clang has no such warning group).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

// Holds one UTF-16 text, and a handle is a plain pointer to this object. The create, mid, arg and
// number operations build a Text and pass it to emit, which allocates the object; the caller owns
// it until svcRelease deletes it. Readers go through textOf, so a null handle reads as empty text,
// while operations that change a text refuse a null handle. Positions and lengths count UTF-16
// units, not characters. Operations that may allocate run inside guarded, which turns an exception
// into the failed status.
struct mzStringObjectS {
  std::u16string text;
  KORV_HANDLE_CACHED(mzStringObjectS)
};

// The translation registry's text for a key in a context (resources.cpp).
bool korvTranslationLookup(std::u16string_view domain, std::u16string_view key, std::u16string& out);

namespace {

using Text = std::u16string;
using TextView = std::u16string_view;

constexpr int32_t kOk = MZ_STRING_OK;
constexpr int32_t kFailed = MZ_STRING_FAILED;

// The view borrows the object's storage, so it is valid only until that text is changed or the
// object is released. Operations that change a text therefore copy their other arguments first.
TextView textOf(mzStringHandle h) { return h ? TextView(h->text) : TextView(); }

// The null check comes before the allocation, so a missing output leaks nothing. The previous
// value of *out is overwritten without being released, so a caller must not pass a variable that
// still owns an object.
int32_t emit(Text text, mzStringHandle* out) {
  if (!out) return kFailed;
  *out = new mzStringObjectS{std::move(text)};
  return kOk;
}

// No exception (allocation failure, regex engine limits) may leave the table's operations.
template <class F>
int32_t guarded(F&& f) noexcept {
  try {
    return f();
  } catch (...) {
    return kFailed;
  }
}

// The table reports lengths as int32_t, so a longer text reads as INT32_MAX instead of wrapping to
// a negative number.
int32_t clampLength(size_t n) { return n > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(n); }

// ---- encodings --------------------------------------------------------------------------------

constexpr char32_t kReplacement = 0xFFFD;

// The lead byte carries the sequence length and the top bits, and each following byte carries six
// more. U+20AC takes the three-byte branch: 0xE0 | 2 = E2, 0x80 | 0x02 = 82, 0x80 | 0x2C = AC.
// Callers must have replaced surrogates and values above 0x10FFFF already, because nothing is
// checked here.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Code points from 0x10000 up become a surrogate pair holding ten bits in each half. For U+1F600
// the remainder is 0xF600, giving 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 = DE00.
void appendUtf16(Text& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

// Decodes UTF-16 into code points; a lone surrogate becomes U+FFFD.
template <class Sink>
void forEachCodePoint(TextView text, Sink&& sink) {
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // The bounds test comes before the read of the next unit, so a high surrogate at the very end
    // falls through to the branch for lone surrogates.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      // The low half has been consumed with the high one; without this step the loop would meet it
      // again and report it as a lone surrogate.
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    sink(c);
  }
}

std::string toUtf8(TextView text) {
  std::string out;
  out.reserve(text.size());
  forEachCodePoint(text, [&](char32_t c) { appendUtf8(out, c); });
  return out;
}

// Invalid, overlong or truncated sequences and encoded surrogates become U+FFFD, one per
// offending byte sequence.
Text fromUtf8(std::string_view bytes) {
  // Works through one sequence per round: the lead byte fixes the expected length, the
  // continuation bytes are gathered, and the value is checked before it is stored. Every round
  // advances i by at least one byte, so malformed input cannot stall the loop.
  Text out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out += static_cast<char16_t>(b);
      ++i;
      continue;
    }
    int extra = 0;
    char32_t c = 0;
    // Smallest value that needs a sequence of this length; anything below it is an overlong form.
    // C0 80, for example, decodes to 0, which is under 0x80 and is rejected.
    char32_t min = 0;
    if ((b & 0xE0) == 0xC0) {
      extra = 1, c = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2, c = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3, c = b & 0x07, min = 0x10000;
    } else {
      // A stray continuation byte or a lead byte of F8 and above starts no sequence, so it is
      // replaced alone and decoding resumes at the next byte.
      out += static_cast<char16_t>(kReplacement);
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < extra; ++k, ++j) {
      // On failure j stays on the byte that broke the sequence, so that byte is not swallowed. In
      // E2 82 41 the loop stops at 41, one U+FFFD is written for the first two bytes, and 'A' is
      // then decoded normally.
      if (j >= bytes.size() || (static_cast<unsigned char>(bytes[j]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      // Each continuation byte adds six bits: E2 82 AC runs from 0x2 through 0x82 to 0x20AC.
      c = (c << 6) | (static_cast<unsigned char>(bytes[j]) & 0x3F);
    }
    if (!ok || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out += static_cast<char16_t>(kReplacement);
      // A complete sequence with a forbidden value is skipped whole, whereas a broken one is
      // skipped only up to the byte that interrupted it.
      i = ok ? j : std::max(j, i + 1);
      continue;
    }
    appendUtf16(out, c);
    i = j;
  }
  return out;
}

Text fromLatin1(std::string_view bytes) {
  Text out;
  out.reserve(bytes.size());
  // The step through unsigned char matters where char is signed: byte E9 would otherwise be
  // sign-extended to 0xFFE9 instead of becoming U+00E9.
  for (char b : bytes) out += static_cast<char16_t>(static_cast<unsigned char>(b));
  return out;
}

// Gives the regular expression engine one element per code point, so that '.' or a character class
// matches a character outside the 16-bit range as a whole instead of half a surrogate pair. The
// assertion stops the build where wchar_t is narrower.
std::wstring toCodePoints(TextView text) {
  static_assert(sizeof(wchar_t) == 4, "regular expressions run over 32-bit code points");
  std::wstring out;
  out.reserve(text.size());
  forEachCodePoint(text, [&](char32_t c) { out += static_cast<wchar_t>(c); });
  return out;
}

Text fromCodePoints(const std::wstring& points) {
  Text out;
  out.reserve(points.size());
  for (wchar_t w : points) {
    const auto c = static_cast<char32_t>(w);
    // A regular expression replacement can rearrange its input, so each element is checked again
    // and values that are not valid code points become U+FFFD.
    appendUtf16(out, c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? kReplacement : c);
  }
  return out;
}

// A negative length means the text ends at its first NUL, and a null pointer gives an empty view
// whatever the length says. The view borrows the caller's memory.
std::string_view charText(const char* text, int32_t length) {
  if (!text) return {};
  return length < 0 ? std::string_view(text) : std::string_view(text, static_cast<size_t>(length));
}

// ---- characters -------------------------------------------------------------------------------

char16_t lowerOf(char16_t c) {
  // Case mapping is one unit to one unit, so changing case never alters a text's length. Units
  // outside the Latin, Greek and Cyrillic ranges below, surrogates included, come back unchanged.
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
  // 0xD7 is the multiplication sign, which sits among the capital letters but has no lower case.
  if (c < 0x100) return (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? char16_t(c + 32) : c;
  if (c < 0x180) {
    if (c == 0x130) return u'i';
    if (c == 0x178) return 0xFF;
    // In this block upper and lower case alternate, but the parity differs by range: U+0100 lowers
    // to U+0101, while U+0139 lowers to U+013A. Units in the gaps between the ranges, such as
    // U+0138 and U+0149, have no neighbour of the other case and stay as they are.
    const bool evenUpper = (c < 0x130) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (evenUpper && c % 2 == 0) return char16_t(c + 1);
    if (oddUpper && c % 2 == 1) return char16_t(c + 1);
    return c;
  }
  // The accented Greek capitals are not at a constant distance from their small letters, so they
  // have their own offsets: 0x388 + 37 = 0x3AD and 0x38E + 63 = 0x3CD, whereas the plain letters
  // use 32, as in 0x391 to 0x3B1. 0x3A2 is an unassigned gap.
  if (c >= 0x386 && c <= 0x3AB) {
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return char16_t(c + 37);
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return char16_t(c + 63);
    if (c >= 0x391 && c != 0x3A2) return char16_t(c + 32);
    return c;
  }
  // Cyrillic has two distances: U+0400 to U+040F lie 80 below their small letters, the main
  // alphabet from U+0410 lies 32 below.
  if (c >= 0x400 && c <= 0x40F) return char16_t(c + 80);
  if (c >= 0x410 && c <= 0x42F) return char16_t(c + 32);
  return c;
}

// Not an exact inverse of lowerOf: final sigma U+03C2 becomes U+03A3, which lowers to U+03C3, and
// the micro sign U+00B5 becomes Greek U+039C. Sharp s, U+00DF, stays unchanged because its capital
// form would need two letters.
char16_t upperOf(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
  if (c < 0x100) {
    if (c == 0xB5) return 0x39C;
    if (c == 0xFF) return 0x178;
    return (c >= 0xE0 && c <= 0xFE && c != 0xF7) ? char16_t(c - 32) : c;
  }
  if (c < 0x180) {
    if (c == 0x131) return u'I';
    if (c == 0x17F) return u'S';
    const bool evenUpper = (c < 0x130) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (evenUpper && c % 2 == 1) return char16_t(c - 1);
    if (oddUpper && c % 2 == 0 && c != 0x138) return char16_t(c - 1);
    return c;
  }
  if (c >= 0x3AC && c <= 0x3CE) {
    if (c == 0x3AC) return 0x386;
    if (c >= 0x3AD && c <= 0x3AF) return char16_t(c - 37);
    if (c == 0x3C2) return 0x3A3;
    if (c == 0x3CC) return 0x38C;
    if (c == 0x3CD || c == 0x3CE) return char16_t(c - 63);
    if (c >= 0x3B1 && c <= 0x3CB) return char16_t(c - 32);
    return c;
  }
  if (c >= 0x430 && c <= 0x44F) return char16_t(c - 32);
  if (c >= 0x450 && c <= 0x45F) return char16_t(c - 80);
  return c;
}

// Counts the no-break spaces U+00A0 and U+202F as space, so trimming and number parsing strip them
// from the ends too. The zero-width space U+200B is not included.
bool isSpace(char16_t c) {
  return c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Accepts ASCII digits only; the number parser and the marker scan rely on this when they subtract
// '0' to get a value from 0 to 9.
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Letters of Latin, Greek and Cyrillic script and of the common Hebrew, Arabic, kana, CJK and
// Hangul blocks.
bool isLetter(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
  if (c < 0x100) return c == 0xAA || c == 0xB5 || c == 0xBA || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
  // Tests a single unit, so characters stored as surrogate pairs do not count as letters.
  return (c <= 0x24F) || c == 0x386 || (c >= 0x388 && c <= 0x38A) || c == 0x38C ||
         (c >= 0x38E && c <= 0x3FF && c != 0x3A2) || (c >= 0x400 && c <= 0x481) ||
         (c >= 0x48A && c <= 0x52F) || (c >= 0x5D0 && c <= 0x5EA) || (c >= 0x620 && c <= 0x64A) ||
         (c >= 0x3041 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3);
}

// The ASCII part takes in symbols such as '$', '+' and '<' as well as true punctuation; beyond
// ASCII just the listed marks count.
bool isPunct(char16_t c) {
  if (c < 0x80) return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
                       (c >= 0x7B && c <= 0x7E);
  return c == 0xA1 || c == 0xA7 || c == 0xAB || c == 0xB6 || c == 0xB7 || c == 0xBB || c == 0xBF;
}

// Derived from the case table: a unit is upper case when lowering changes it. Capitals outside the
// ranges of lowerOf therefore test false.
bool isUpper(char16_t c) { return lowerOf(c) != c; }

// Case is ignored by lowering both sides, so two units that share only an upper case form stay
// different: U+03C2 and U+03C3 do not match.
bool unitsEqual(char16_t a, char16_t b, bool caseSensitive) {
  return a == b || (!caseSensitive && lowerOf(a) == lowerOf(b));
}

bool matchesAt(TextView text, size_t pos, TextView needle, bool caseSensitive) {
  // This bound keeps the loop inside the text. An empty needle matches at any position up to and
  // including the end.
  if (pos + needle.size() > text.size()) return false;
  for (size_t k = 0; k < needle.size(); ++k)
    if (!unitsEqual(text[pos + k], needle[k], caseSensitive)) return false;
  return true;
}

int32_t findForward(TextView text, TextView needle, int32_t from, bool caseSensitive) {
  const auto len = static_cast<int64_t>(text.size());
  int64_t start = from;
  // A negative start counts back from the end and stops at the beginning: in a text of 10 units -3
  // starts at 7 and -20 starts at 0.
  if (start < 0) start = std::max<int64_t>(0, start + len);
  // A start equal to the length is allowed, so an empty needle can still be found at the very end.
  if (start > len) return -1;
  if (caseSensitive) {
    const size_t p = text.find(needle, static_cast<size_t>(start));
    return p == TextView::npos ? -1 : static_cast<int32_t>(p);
  }
  // The positions are 64-bit, so adding the needle's size cannot overflow for a start near
  // INT32_MAX.
  for (int64_t p = start; p + static_cast<int64_t>(needle.size()) <= len; ++p)
    if (matchesAt(text, static_cast<size_t>(p), needle, false)) return static_cast<int32_t>(p);
  return -1;
}

int32_t findBackward(TextView text, TextView needle, int32_t from, bool caseSensitive) {
  const auto len = static_cast<int64_t>(text.size());
  int64_t start = from;
  // Here a negative start that reaches past the beginning finds nothing, unlike the forward
  // search, which begins at 0.
  if (start < 0) start += len;
  if (start < 0) return -1;
  // The start is the last position where a match may begin, so it is pulled back to where the
  // needle still fits: in 10 units with a needle of 3, -1 gives 9 and then 7. A needle longer than
  // the text makes the start negative and the loop does not run.
  start = std::min<int64_t>(start, len - static_cast<int64_t>(needle.size()));
  for (int64_t p = start; p >= 0; --p)
    if (matchesAt(text, static_cast<size_t>(p), needle, caseSensitive)) return static_cast<int32_t>(p);
  return -1;
}

// ---- numbers ----------------------------------------------------------------------------------

int32_t validBase(int32_t base) { return (base >= 2 && base <= 36) ? base : 10; }

Text digitsOf(uint64_t magnitude, bool negative, int32_t base) {
  base = validBase(base);
  // Base 2 needs up to 64 digits plus a sign, so 72 bytes are enough for every base.
  char buffer[72];
  char* end = buffer + sizeof buffer;
  char* p = end;
  // Digits are produced from the last to the first, so they are written backwards from the end of
  // the buffer: 255 in base 16 yields 'f', then 'f'. Testing after the step makes zero come out as
  // "0" instead of empty text.
  do {
    *--p = "0123456789abcdefghijklmnopqrstuvwxyz"[magnitude % static_cast<uint64_t>(base)];
    magnitude /= static_cast<uint64_t>(base);
  } while (magnitude != 0);
  if (negative) *--p = '-';
  return Text(p, end);
}

Text signedText(int64_t value, int32_t base) {
  const bool negative = value < 0;
  // Negating as unsigned is defined even for INT64_MIN, whose magnitude does not fit in int64_t. A
  // negative number is written as a sign and magnitude in every base, so -255 in base 16 is "-ff".
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return digitsOf(magnitude, negative, base);
}

// A negative precision means the default of 6 and the upper limit of 1000 bounds the buffer below.
// Format letters not listed in the switch give general notation in lower case.
Text doubleText(double value, char format, int32_t precision) {
  if (precision < 0) precision = 6;
  precision = std::min(precision, 1000);
  std::chars_format how = std::chars_format::general;
  bool upper = false;
  switch (format) {
    case 'f': case 'F': how = std::chars_format::fixed; upper = format == 'F'; break;
    case 'e': case 'E': how = std::chars_format::scientific; upper = format == 'E'; break;
    case 'G': upper = true; break;
    default: break;
  }
  // Fixed notation of the largest doubles needs 309 digits before the point.
  std::string buffer(static_cast<size_t>(precision) + 400, '\0');
  // std::to_chars ignores the process locale, so the decimal separator is a point everywhere. If
  // it fails, the result is empty text.
  const auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, how, precision);
  if (r.ec != std::errc()) return u"";
  Text out;
  for (const char* p = buffer.data(); p != r.ptr; ++p) {
    // Upper-casing the finished text covers the exponent letter as well as "inf" and "nan".
    const char c = upper && *p >= 'a' && *p <= 'z' ? char(*p - 32) : *p;
    out += static_cast<char16_t>(c);
  }
  return out;
}

// Both loops are bounded by the other end, so a text of nothing but spaces gives an empty view.
// The result points into the argument's storage.
TextView trimmedView(TextView text) {
  size_t b = 0, e = text.size();
  while (b < e && isSpace(text[b])) ++b;
  while (e > b && isSpace(text[e - 1])) --e;
  return text.substr(b, e - b);
}

// Reads decimal digits with an optional sign after trimming spaces. Empty text, a sign alone, any
// other character and a value outside T's range give no result, so a partly numeric text such as
// "12px" is refused whole.
template <class T>
std::optional<T> parseInteger(TextView text) {
  text = trimmedView(text);
  bool negative = false;
  size_t i = 0;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  if (i == text.size()) return std::nullopt;
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (!isDigit(text[i])) return std::nullopt;
    const uint64_t d = text[i] - u'0';
    // Checks before multiplying, since unsigned overflow would wrap unnoticed. With
    // 1844674407370955161 gathered so far, a next digit of 5 gives exactly the largest uint64_t
    // and passes, while 6 is refused.
    if (magnitude > (std::numeric_limits<uint64_t>::max() - d) / 10) return std::nullopt;
    magnitude = magnitude * 10 + d;
  }
  if constexpr (std::is_signed_v<T>) {
    const auto max = static_cast<uint64_t>(std::numeric_limits<T>::max());
    // The negative range reaches one further than the positive: for int16_t "-32768" is accepted
    // and "32768" is not.
    if (magnitude > max + (negative ? 1 : 0)) return std::nullopt;
    return static_cast<T>(negative ? 0 - magnitude : magnitude);
  } else {
    // An unsigned target still accepts "-0", but no other negative number.
    if (negative && magnitude != 0) return std::nullopt;
    if (magnitude > std::numeric_limits<T>::max()) return std::nullopt;
    return static_cast<T>(magnitude);
  }
}

std::optional<double> parseDouble(TextView text) {
  text = trimmedView(text);
  std::string ascii;
  for (char16_t c : text) {
    if (c >= 0x80) return std::nullopt;
    ascii += static_cast<char>(c);
  }
  const char* b = ascii.data();
  const char* e = b + ascii.size();
  // std::from_chars does not accept a leading '+', so it is skipped here. In "+-5" the plus is
  // kept on purpose, which makes the parse fail instead of reading -5.
  if (b != e && *b == '+' && (b + 1 == e || b[1] != '-')) ++b;
  if (b == e) return std::nullopt;
  double value = 0.0;
  const auto r = std::from_chars(b, e, value, std::chars_format::general);
  // The number must use up the whole text, so "1.5x" fails, and so does a value out of a double's
  // range such as "1e999".
  if (r.ec != std::errc() || r.ptr != e) return std::nullopt;
  return value;
}

// Both outputs are optional. On failure *out keeps its old value and only the status and *ok tell
// the caller, so a default stored beforehand survives.
template <class T>
int32_t readInteger(mzStringHandle h, T* out, bool* ok) {
  return guarded([&] {
    const auto v = parseInteger<T>(textOf(h));
    if (ok) *ok = v.has_value();
    if (!v) return kFailed;
    if (out) *out = *v;
    return kOk;
  });
}

// ---- place markers ----------------------------------------------------------------------------

// Pads value to |width| with fill: in front for a positive width, behind for a negative one. With
// a zero fill in front, a number's sign stays first.
Text padded(Text value, int32_t width, char16_t fill, bool numeric) {
  // Widened before negation, because the magnitude of INT32_MIN does not fit in int32_t.
  const int64_t w = width < 0 ? -static_cast<int64_t>(width) : width;
  if (static_cast<int64_t>(value.size()) >= w) return value;
  const auto n = static_cast<size_t>(w - static_cast<int64_t>(value.size()));
  if (width < 0) return value.append(n, fill);
  // Zeros go between the sign and the digits: "-5" at width 4 becomes "-005", not "00-5".
  if (numeric && fill == u'0' && !value.empty() && value[0] == u'-') {
    value.insert(1, n, fill);
    return value;
  }
  value.insert(0, n, fill);
  return value;
}

// Marker numbers 1..99: '%' then a digit 1-9 and an optional second digit.
int markerAt(TextView text, size_t i, size_t* length) {
  // A '%' followed by anything but 1 to 9, such as "%0" or "%%", is ordinary text. The result is
  // then 0 and *length is left untouched.
  if (text[i] != u'%' || i + 1 >= text.size() || text[i + 1] < u'1' || text[i + 1] > u'9') return 0;
  int number = text[i + 1] - u'0';
  *length = 2;
  // The second digit is always taken when present: "%12" is marker 12, and "%123" is marker 12
  // followed by the character '3'.
  if (i + 2 < text.size() && isDigit(text[i + 2])) {
    number = number * 10 + (text[i + 2] - u'0');
    *length = 3;
  }
  return number;
}

// Fills every occurrence of the lowest-numbered marker, so successive calls fill markers in rising
// order: "%2 of %1" with "7" gives "%2 of 7", and the next value replaces %2. The source object
// stays unchanged. An inserted value is not scanned in the same call, but markers inside it count
// in the next one.
int32_t fillMarker(mzStringHandle h, const Text& value, mzStringHandle* out) {
  const TextView text = textOf(h);
  int lowest = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    size_t n = 0;
    const int m = markerAt(text, i, &n);
    if (m != 0 && (lowest == 0 || m < lowest)) lowest = m;
  }
  // Without a marker the value is dropped and the caller still receives a copy of the text.
  if (lowest == 0) return emit(Text(text), out);
  Text result;
  result.reserve(text.size() + value.size());
  for (size_t i = 0; i < text.size();) {
    size_t n = 0;
    if (markerAt(text, i, &n) == lowest) {
      result += value;
      i += n;
    } else {
      // Higher markers pass through one unit at a time, which is safe for their digits because a
      // marker can only begin at '%'.
      result += text[i++];
    }
  }
  return emit(std::move(result), out);
}

// ---- the table's operations -------------------------------------------------------------------

int32_t svcQueryInterface(const void*, void**) { return kFailed; }
// The service is a static table, so no references are counted and the result is a constant.
int32_t svcAddRef() { return 1; }
int32_t svcReleaseService() { return 1; }
int32_t svcUnused() { return kFailed; }

int32_t svcCreateEmpty(mzStringHandle* out) { return guarded([&] { return emit(Text(), out); }); }
int32_t svcCreateCopy(mzStringHandle source, mzStringHandle* out) {
  return guarded([&] { return emit(Text(textOf(source)), out); });
}
int32_t svcAssign(mzStringHandle target, mzStringHandle source) {
  return guarded([&] {
    if (!target) return kFailed;
    // The copy is complete before the target changes, so a failed allocation leaves the old text
    // in place. A null source empties the target.
    if (target != source) target->text = Text(textOf(source));
    return kOk;
  });
}
// Takes the address of the handle so that it can be cleared: releasing the same variable again
// deletes null, which does nothing. Other copies of the handle are left dangling.
int32_t svcRelease(mzStringHandle* handle) {
  if (!handle) return kFailed;
  delete *handle;
  *handle = nullptr;
  return kOk;
}

int32_t svcCreateFromLatin1(const char* text, int32_t length, mzStringHandle* out) {
  return guarded([&] { return emit(fromLatin1(charText(text, length)), out); });
}
int32_t svcCreateFromWide(const char16_t* text, int32_t length, mzStringHandle* out) {
  return guarded([&] {
    // A null pointer makes an empty text and a negative length means NUL-terminated input.
    if (!text) return emit(Text(), out);
    return emit(length < 0 ? Text(text) : Text(text, static_cast<size_t>(length)), out);
  });
}
int32_t svcCreateFromPair(const void*, const void*, int32_t, mzStringHandle* out) {
  return guarded([&] {
    emit(Text(), out);
    return kFailed;
  });
}
// Backs both createFromLocal8Bit and createFromChars, so text given as local 8-bit is read as
// UTF-8 whatever the locale.
int32_t svcCreateFromChars(const char* text, int32_t length, mzStringHandle* out) {
  return guarded([&] { return emit(fromUtf8(charText(text, length)), out); });
}
int32_t svcCreateFromUnits(const char16_t* units, int32_t count, mzStringHandle* out) {
  return guarded([&] {
    // Unlike svcCreateFromWide, a negative count is not a request to look for a NUL: it gives an
    // empty text.
    if (!units || count < 0) return emit(Text(), out);
    return emit(Text(units, static_cast<size_t>(count)), out);
  });
}

template <class Sink, class CharT>
int32_t deliver(const Sink* sink, const CharT* data, size_t size) {
  if (!sink || !sink->receive) return kFailed;
  // The sink's count is an int32_t, so longer data goes out in pieces of at most 2^30 elements. A
  // sink must append each piece, and a piece boundary may fall inside a multi-unit character.
  constexpr size_t kPiece = 1u << 30;
  size_t done = 0;
  // The body runs at least once, so an empty text still reaches the sink as one call with a count
  // of 0. A non-zero answer from the sink ends the delivery as failed.
  do {
    const size_t n = std::min(kPiece, size - done);
    if (sink->receive(sink->receiver, data + done, static_cast<int32_t>(n)) != 0) return kFailed;
    done += n;
  } while (done < size);
  return kOk;
}

int32_t svcToUtf8(mzStringHandle h, const mzByteSinkS* sink) {
  return guarded([&] {
    // The bytes exist only for the duration of this call, so the sink must copy what it wants to
    // keep.
    const std::string bytes = toUtf8(textOf(h));
    return deliver(sink, bytes.data(), bytes.size());
  });
}
int32_t svcToUtf16(mzStringHandle h, const mzWCharSinkS* sink) {
  return guarded([&] {
    const TextView text = textOf(h);
    // Hands out the object's own storage without a copy, so the sink must not change or release
    // this string while it is receiving.
    return deliver(sink, text.data(), text.size());
  });
}
int32_t svcToByteStringWith(mzStringHandle, int64_t, const mzByteSinkS*) { return kFailed; }

int32_t svcAppend(mzStringHandle h, mzStringHandle other) {
  return guarded([&] {
    if (!h) return kFailed;
    // Copied first because both handles may name the same object, whose storage can move while it
    // grows.
    const Text tail(textOf(other));
    h->text += tail;
    return kOk;
  });
}
int32_t svcPrepend(mzStringHandle h, mzStringHandle other) {
  return guarded([&] {
    if (!h) return kFailed;
    const Text head(textOf(other));
    h->text.insert(0, head);
    return kOk;
  });
}
int32_t svcMid(mzStringHandle h, int32_t position, int32_t length, mzStringHandle* out) {
  return guarded([&] {
    const TextView text = textOf(h);
    // Clamped because substr throws for a position past the end; such a position gives an empty
    // text instead. A negative position counts as 0 without shortening the length.
    const size_t pos = position < 0 ? 0 : std::min(static_cast<size_t>(position), text.size());
    const size_t n = length < 0 ? TextView::npos : static_cast<size_t>(length);
    return emit(Text(text.substr(pos, n)), out);
  });
}
int32_t svcLeft(mzStringHandle h, int32_t n, mzStringHandle* out) {
  return guarded([&] {
    const TextView text = textOf(h);
    // A negative count, like one that is too large, asks for the whole text.
    if (n < 0 || static_cast<size_t>(n) >= text.size()) return emit(Text(text), out);
    return emit(Text(text.substr(0, static_cast<size_t>(n))), out);
  });
}
int32_t svcRight(mzStringHandle h, int32_t n, mzStringHandle* out) {
  return guarded([&] {
    const TextView text = textOf(h);
    if (n < 0 || static_cast<size_t>(n) >= text.size()) return emit(Text(text), out);
    return emit(Text(text.substr(text.size() - static_cast<size_t>(n))), out);
  });
}
int32_t svcLength(mzStringHandle h, int32_t* out) {
  if (!out) return kFailed;
  *out = clampLength(textOf(h).size());
  return kOk;
}
int32_t svcIntegerQuery(mzStringHandle, int32_t* out) {
  if (out) *out = 0;
  return kFailed;
}

int32_t svcArgString(mzStringHandle h, mzStringHandle value, int32_t width, char16_t fill, mzStringHandle* out) {
  // The value is passed as not numeric, so a zero fill goes in front of everything: the text "-5"
  // at width 4 becomes "00-5".
  return guarded([&] { return fillMarker(h, padded(Text(textOf(value)), width, fill, false), out); });
}
int32_t svcArgDouble(mzStringHandle h, double value, int32_t width, char format, int32_t precision, char16_t fill,
                     mzStringHandle* out) {
  return guarded([&] { return fillMarker(h, padded(doubleText(value, format, precision), width, fill, true), out); });
}
int32_t svcArgInt(mzStringHandle h, int32_t value, int32_t width, int32_t base, char16_t fill, mzStringHandle* out) {
  return guarded([&] { return fillMarker(h, padded(signedText(value, base), width, fill, true), out); });
}
int32_t svcArgUInt(mzStringHandle h, uint32_t value, int32_t width, int32_t base, char16_t fill, mzStringHandle* out) {
  return guarded([&] { return fillMarker(h, padded(digitsOf(value, false, base), width, fill, true), out); });
}
int32_t svcArgInt64(mzStringHandle h, int64_t value, int32_t width, int32_t base, char16_t fill, mzStringHandle* out) {
  return guarded([&] { return fillMarker(h, padded(signedText(value, base), width, fill, true), out); });
}

int32_t svcReplaceText(mzStringHandle h, mzStringHandle before, mzStringHandle after, int32_t caseSensitive) {
  return guarded([&] {
    if (!h) return kFailed;
    // Both texts are copied because either handle may be the string being changed.
    const Text from(textOf(before));
    const Text to(textOf(after));
    // An empty search text would match at every position without moving i forward, so the loop
    // would not end.
    if (from.empty()) return kOk;
    const TextView text = h->text;
    Text result;
    size_t i = 0;
    for (;;) {
      const int32_t p = findForward(text, from, static_cast<int32_t>(std::min<size_t>(i, INT32_MAX)), caseSensitive != 0);
      if (p < 0) break;
      result.append(text.substr(i, static_cast<size_t>(p) - i));
      result += to;
      // The search resumes behind the match in the original text, so replacements are not searched
      // again and matches do not overlap: replacing "aa" with "b" in "aaa" gives "ba".
      i = static_cast<size_t>(p) + from.size();
    }
    result.append(text.substr(std::min(i, text.size())));
    // The view above points into this text, so the result is built separately and moved in only at
    // the end; if an allocation fails, the string is unchanged.
    h->text = std::move(result);
    return kOk;
  });
}
int32_t svcReplaceRange(mzStringHandle h, int32_t position, int32_t count, mzStringHandle other) {
  return guarded([&] {
    if (!h) return kFailed;
    const Text with(textOf(other));
    // A position past the end turns the call into an append, a count of 0 into an insertion, and a
    // negative count replaces everything to the end.
    const size_t pos = position < 0 ? 0 : std::min(static_cast<size_t>(position), h->text.size());
    const size_t n = count < 0 ? Text::npos : static_cast<size_t>(count);
    h->text.replace(pos, n, with);
    return kOk;
  });
}
int32_t svcClear(mzStringHandle h) {
  if (!h) return kFailed;
  h->text.clear();
  return kOk;
}
// Orders by the numeric value of UTF-16 units, not by any language's rules, and writes -1, 0 or 1.
// When one text is a prefix of the other, the shorter comes first: "ab" sorts before "abc". A null
// handle equals an empty text.
int32_t svcCompare(mzStringHandle h, mzStringHandle other, int32_t caseSensitive, int32_t* out) {
  if (!out) return kFailed;
  const TextView a = textOf(h), b = textOf(other);
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = caseSensitive ? a[i] : lowerOf(a[i]);
    const char16_t y = caseSensitive ? b[i] : lowerOf(b[i]);
    if (x != y) {
      *out = x < y ? -1 : 1;
      return kOk;
    }
  }
  *out = a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
  return kOk;
}

int32_t svcCopyReserved(mzStringHandle h, mzStringHandle* out) {
  return guarded([&] {
    emit(Text(textOf(h)), out);
    return kFailed;
  });
}
int32_t svcReserved36(mzStringHandle, char16_t, int32_t) { return kFailed; }
int32_t svcReservedInt(mzStringHandle, int32_t) { return kFailed; }

int32_t svcNumberDouble(double value, char format, int32_t precision, mzStringHandle* out) {
  return guarded([&] { return emit(doubleText(value, format, precision), out); });
}
int32_t svcNumberUInt(uint32_t value, int32_t base, mzStringHandle* out) {
  return guarded([&] { return emit(digitsOf(value, false, base), out); });
}
int32_t svcNumberInt(int32_t value, int32_t base, mzStringHandle* out) {
  return guarded([&] { return emit(signedText(value, base), out); });
}
int32_t svcNumberInt64(int64_t value, int32_t base, mzStringHandle* out) {
  return guarded([&] { return emit(signedText(value, base), out); });
}

int32_t svcTrimmed(mzStringHandle h, mzStringHandle* out) {
  return guarded([&] { return emit(Text(trimmedView(textOf(h))), out); });
}
// Finding nothing is not a failure: the status is ok and *out is -1.
int32_t svcIndexOf(mzStringHandle h, mzStringHandle needle, int32_t from, int32_t caseSensitive, int32_t* out) {
  if (!out) return kFailed;
  *out = findForward(textOf(h), textOf(needle), from, caseSensitive != 0);
  return kOk;
}
int32_t svcLastIndexOf(mzStringHandle h, mzStringHandle needle, int32_t from, int32_t caseSensitive, int32_t* out) {
  if (!out) return kFailed;
  *out = findBackward(textOf(h), textOf(needle), from, caseSensitive != 0);
  return kOk;
}
int32_t svcRemove(mzStringHandle h, int32_t position, int32_t count) {
  if (!h) return kFailed;
  // A position outside the text leaves it unchanged and still succeeds; negative positions are not
  // counted from the end here, as the searches do. A negative count removes everything from the
  // position on.
  if (position < 0 || static_cast<size_t>(position) >= h->text.size()) return kOk;
  h->text.erase(static_cast<size_t>(position), count < 0 ? Text::npos : static_cast<size_t>(count));
  return kOk;
}

int32_t svcToDouble(mzStringHandle h, double* out, bool* ok) {
  return guarded([&] {
    const auto v = parseDouble(textOf(h));
    if (ok) *ok = v.has_value();
    if (!v) return kFailed;
    if (out) *out = *v;
    return kOk;
  });
}
// The type of out selects the template instance and with it the accepted range, so "40000"
// succeeds here but fails in svcToShort.
int32_t svcToInt(mzStringHandle h, int32_t* out, bool* ok) { return readInteger(h, out, ok); }
int32_t svcToUInt(mzStringHandle h, uint32_t* out, bool* ok) { return readInteger(h, out, ok); }
int32_t svcToShort(mzStringHandle h, int16_t* out, bool* ok) { return readInteger(h, out, ok); }
int32_t svcToInt64(mzStringHandle h, int64_t* out, bool* ok) { return readInteger(h, out, ok); }

int32_t svcCharToUpper(char16_t* cell) {
  if (!cell) return kFailed;
  *cell = upperOf(*cell);
  return kOk;
}
int32_t svcCharToLower(char16_t* cell) {
  if (!cell) return kFailed;
  *cell = lowerOf(*cell);
  return kOk;
}
int32_t svcMakeUpper(mzStringHandle h) {
  if (!h) return kFailed;
  // The mapping keeps the length, so the text is rewritten in place without allocating, and no
  // guard is needed.
  for (char16_t& c : h->text) c = upperOf(c);
  return kOk;
}
int32_t svcMakeLower(mzStringHandle h) {
  if (!h) return kFailed;
  for (char16_t& c : h->text) c = lowerOf(c);
  return kOk;
}
int32_t svcToUpper(mzStringHandle h, mzStringHandle* out) {
  return guarded([&] {
    Text t(textOf(h));
    for (char16_t& c : t) c = upperOf(c);
    return emit(std::move(t), out);
  });
}
int32_t svcToLower(mzStringHandle h, mzStringHandle* out) {
  return guarded([&] {
    Text t(textOf(h));
    for (char16_t& c : t) c = lowerOf(c);
    return emit(std::move(t), out);
  });
}

int32_t svcCharAt(mzStringHandle h, int32_t index, char16_t* out) {
  if (!out) return kFailed;
  const TextView text = textOf(h);
  // The output is set to 0 before failing, so the caller's cell is defined whenever out is not
  // null.
  if (index < 0 || static_cast<size_t>(index) >= text.size()) {
    *out = 0;
    return kFailed;
  }
  *out = text[static_cast<size_t>(index)];
  return kOk;
}
int32_t svcSetCharAt(mzStringHandle h, int32_t index, char16_t character) {
  if (!h || index < 0 || static_cast<size_t>(index) >= h->text.size()) return kFailed;
  h->text[static_cast<size_t>(index)] = character;
  return kOk;
}

// The test is a template argument, so each predicate yields its own plain function that fits a
// table entry, with no state to carry.
template <bool (*Test)(char16_t)>
int32_t svcCharTest(char16_t character, uint8_t* out) {
  if (!out) return kFailed;
  *out = Test(character) ? 1 : 0;
  return kOk;
}
bool isLetterOrDigit(char16_t c) { return isLetter(c) || isDigit(c); }
int32_t svcCharDigitValue(char16_t character, int32_t* out) {
  // A character that is no digit gives -1 with an ok status, so callers must look at the value.
  if (!out) return kFailed;
  *out = isDigit(character) ? character - u'0' : -1;
  return kOk;
}

// There is no translation registry in this engine yet: the translation of a text is the text
// itself, whatever the context.
// A key without a text in its context stays as it is, as a catalogue without that translation shows it.
int32_t svcTranslate(mzStringHandle text, mzStringHandle context, mzStringHandle* out) {
  return guarded([&] {
    Text translated;
    // The context serves as the lookup's domain and the text as its key. When the lookup reports
    // no match, the caller gets a copy of the key as a new object and an ok status.
    if (korvTranslationLookup(textOf(context), textOf(text), translated)) return emit(std::move(translated), out);
    return emit(Text(textOf(text)), out);
  });
}
int32_t svcReserved71(mzStringHandle a, mzStringHandle, mzStringHandle, mzStringHandle* out) {
  return svcCopyReserved(a, out);
}
int32_t svcReserved72(mzStringHandle a, mzStringHandle, mzStringHandle* out) { return svcCopyReserved(a, out); }

// Patterns come from settings and documents, so matching must stay bounded: the polynomial
// (breadth-first) executor takes time polynomial in pattern and text where backtracking can take
// exponential time and stack depth in the text's length. It refuses back-references, and an
// alternation matches its longest branch rather than its first.
int32_t svcReplaceRegExp(mzStringHandle h, mzStringHandle pattern, mzStringHandle replacement) {
  return guarded([&] {
    if (!h) return kFailed;
    try {
      const std::wregex re(toCodePoints(textOf(pattern)),
                           std::regex_constants::ECMAScript | std::regex_constants::__polynomial);
      // The replacement follows the ECMAScript format rules, so "$1" inserts the first group and a
      // literal dollar sign is written "$$".
      const std::wstring result = std::regex_replace(toCodePoints(h->text), re, toCodePoints(textOf(replacement)));
      // Assigned only after compiling, matching and converting have succeeded, so an invalid
      // pattern leaves the text as it was. On success the whole text has passed through code
      // points, so lone surrogates become U+FFFD even outside the matches.
      h->text = fromCodePoints(result);
      return kOk;
    } catch (const std::regex_error&) {
      return kFailed;
    }
  });
}

// Constant and of static duration, so callers may keep the pointer for the life of the library.
// Designated initialisers must follow the order of the struct's members, and a member left out
// would be a null function pointer.
const mzStringServiceS kStringService = {
    .queryInterface = svcQueryInterface,
    .addRef = svcAddRef,
    .releaseService = svcReleaseService,
    .createEmpty = svcCreateEmpty,
    .createCopy = svcCreateCopy,
    .assign = svcAssign,
    .release = svcRelease,
    .createFromLatin1 = svcCreateFromLatin1,
    .createFromWide = svcCreateFromWide,
    .createFromPair = svcCreateFromPair,
    .createFromLocal8Bit = svcCreateFromChars,
    .createFromChars = svcCreateFromChars,
    .createFromUnits = svcCreateFromUnits,
    .toByteString = svcToUtf8,
    .toWideString = svcToUtf16,
    .toByteStringWith = svcToByteStringWith,
    .toEncodedString = svcToUtf8,
    .toStdString = svcToUtf8,
    .toBstrText = svcToUtf16,
    .append = svcAppend,
    .prepend = svcPrepend,
    .mid = svcMid,
    .left = svcLeft,
    .right = svcRight,
    .length = svcLength,
    .integerQuery = svcIntegerQuery,
    .argString = svcArgString,
    .argDouble = svcArgDouble,
    .argInt = svcArgInt,
    .argUInt = svcArgUInt,
    .replaceText = svcReplaceText,
    .replaceRange = svcReplaceRange,
    .clear = svcClear,
    .compare = svcCompare,
    .reserved34 = svcCopyReserved,
    .reserved35 = svcCopyReserved,
    .reserved36 = svcReserved36,
    .numberDouble = svcNumberDouble,
    .numberUInt = svcNumberUInt,
    .numberInt = svcNumberInt,
    .trimmed = svcTrimmed,
    .indexOf = svcIndexOf,
    .lastIndexOf = svcLastIndexOf,
    .reserved43 = svcUnused,
    .remove = svcRemove,
    .reserved45 = svcReservedInt,
    .reserved46 = svcReservedInt,
    .toDouble = svcToDouble,
    .toInt = svcToInt,
    .toUInt = svcToUInt,
    .toShort = svcToShort,
    .toLong = svcToInt,
    .charToUpper = svcCharToUpper,
    .makeUpper = svcMakeUpper,
    .charToLower = svcCharToLower,
    .makeLower = svcMakeLower,
    .toUpper = svcToUpper,
    .toLower = svcToLower,
    .charAt = svcCharAt,
    .setCharAt = svcSetCharAt,
    .charIsSpace = svcCharTest<isSpace>,
    .charIsDigit = svcCharTest<isDigit>,
    .charIsLetterOrDigit = svcCharTest<isLetterOrDigit>,
    .charIsPunct = svcCharTest<isPunct>,
    .charDigitValue = svcCharDigitValue,
    .charIsUpper = svcCharTest<isUpper>,
    .charIsLetter = svcCharTest<isLetter>,
    .reserved67 = svcUnused,
    .reserved68 = svcUnused,
    .reserved69 = svcCopyReserved,
    .translate = svcTranslate,
    .reserved71 = svcReserved71,
    .reserved72 = svcReserved72,
    .reserved73 = svcCopyReserved,
    .reserved74 = svcCopyReserved,
    .reserved75 = svcCopyReserved,
    .reserved76 = svcCopyReserved,
    .reserved77 = svcCopyReserved,
    .reserved78 = svcCopyReserved,
    .replaceRegExp = svcReplaceRegExp,
    .argInt64 = svcArgInt64,
    .toInt64 = svcToInt64,
    .numberInt64 = svcNumberInt64,
};

}  // namespace

// Hands out a shared constant table that the caller does not own; a null argument is ignored.
KORV_ENGINE_EXPORT void getStringService(const mzStringServiceS** out) {
  if (out) *out = &kStringService;
}

// ---- writing in place ---------------------------------------------------------------------------
namespace {

// Extends the string directly from caller memory, without first making a second string object as
// svcAppend requires.
int32_t unitsAppend(mzStringHandle h, const char16_t* units, int32_t count) {
  return guarded([&] {
    // A null pointer is accepted only together with a count of 0, which appends nothing.
    if (!h || count < 0 || (!units && count > 0)) return kFailed;
    // Keeps the total within int32_t, so the length and positions of the grown text can still be
    // expressed exactly through the string table. A refused append leaves the text unchanged.
    if (h->text.size() + static_cast<size_t>(count) > static_cast<size_t>(INT32_MAX)) return kFailed;
    h->text.append(units, static_cast<size_t>(count));
    return kOk;
  });
}

const mzStringUnitsServiceS kStringUnitsService = {
    .appendUnits = unitsAppend,
};

}  // namespace

KORV_ENGINE_EXPORT void getStringUnitsService(const mzStringUnitsServiceS** out) {
  if (out) *out = &kStringUnitsService;
}
