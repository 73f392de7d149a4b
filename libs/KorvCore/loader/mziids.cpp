/*
 * Defines the constant identifier records and compares, builds and converts them. Length 0 marks a
 * name and any other length raw bytes, and comparison and text conversion branch on that first.
 * The functions that build a record from input fill a zeroed local one and assign it last, so
 * unused bytes are zero. Text written by mzIIDSToText is read back by the shared parser, which
 * serves both narrow and wide strings.
 */
#include "KorvCore/loader/mziids.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "win/sync.h"

// constinit guarantees that the records are set before any dynamic initialization, so constructors
// of static objects elsewhere can already use them.
#define MZ_IID_DEFINE(name) constinit const mzIIDS MZIID_##name = mzIIDSConst(#name);
MZ_IID_LIST(MZ_IID_DEFINE)
#undef MZ_IID_DEFINE

constinit const mzIIDS MZIID_MZIIDEMTPY = mzIIDSConst("MZIIDEMTPY");

namespace {

// Numbers the identifiers made by mzComUniqueId.
std::atomic<uint32_t> mzComUniqueIdCounter{1};

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Name of a length-0 record, bounded by the data field even when no terminator is present.
std::size_t nameLength(const mzIIDS& id) {
  std::size_t n = 0;
  while (n < sizeof(id.data) && id.data[n] != 0) ++n;
  return n;
}

int compareNamesNoCase(const mzIIDS& a, const mzIIDS& b) {
  const std::size_t la = nameLength(a), lb = nameLength(b);
  for (std::size_t i = 0; i < la && i < lb; ++i) {
    // The unsigned cast makes bytes above 0x7f sort after ASCII even where char is signed.
    const unsigned char ca = static_cast<unsigned char>(lowerAscii(a.data[i]));
    const unsigned char cb = static_cast<unsigned char>(lowerAscii(b.data[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return la == lb ? 0 : (la < lb ? -1 : 1);
}

// Returns -1 for anything but a hex digit. A negative char widens to a huge char32_t and so falls
// outside all three ranges.
int hexValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

template <class Ch>
std::size_t textLength(const Ch* text) {
  std::size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

template <class Ch>
bool parseText(mzIIDS& out, const Ch* text) {
  if (!text) return false;
  const std::size_t len = textLength(text);
  // The shortest valid text is "0000:", which gives an empty name.
  if (len < 5 || text[4] != ':') return false;
  if (text[0] == '0' && text[1] == '0' && text[2] == '0' && text[3] == '0') {
    // A name: a record holds at most 31 characters and its terminator.
    mzIIDS id{0, {}};
    for (std::size_t i = 0; i < 31 && 5 + i < len; ++i) {
      const Ch c = text[5 + i];
      if constexpr (sizeof(Ch) > 1) {
        // Without this test the cast to char below would silently drop the upper bits.
        if (static_cast<char32_t>(c) > 0x7f) return false;  // wide names must be plain ASCII
      }
      id.data[i] = static_cast<char>(c);
    }
    out = id;
    return true;
  }
  uint32_t length = 0;
  for (int i = 0; i < 4; ++i) {
    const int v = hexValue(static_cast<char32_t>(text[i]));
    if (v < 0) return false;
    // Each digit shifts the earlier ones up by four bits: "0012" becomes 0x12, that is 18 bytes.
    length = (length << 4) | static_cast<uint32_t>(v);
  }
  if (length > sizeof(out.data)) return false;
  // Checked before the loop so that no digit is read past the end: length 2 needs at least 9
  // characters.
  if (len < 5 + 2 * static_cast<std::size_t>(length)) return false;
  mzIIDS id{length, {}};
  for (uint32_t i = 0; i < length; ++i) {
    const int hi = hexValue(static_cast<char32_t>(text[5 + 2 * i]));
    const int lo = hexValue(static_cast<char32_t>(text[6 + 2 * i]));
    if (hi < 0 || lo < 0) return false;
    id.data[i] = static_cast<char>((hi << 4) | lo);
  }
  out = id;
  return true;
}

}  // namespace

bool mzIIDSEqual(const mzIIDS& a, const mzIIDS& b) {
  if (&a == &b) return true;
  if (a.length != b.length) return false;
  if (a.length > 0) {
    // The length field may be larger than the data array, so the comparison is capped at 32 bytes.
    const std::size_t n = a.length < sizeof(a.data) ? a.length : sizeof(a.data);
    return std::memcmp(a.data, b.data, n) == 0;
  }
  const std::size_t la = nameLength(a);
  // Only the name of `a` selects the exact comparison, so argument order matters: "mzIUnknown"
  // against "MZIUNKNOWN" is unequal, but swapped the two are equal.
  if (la >= 3 && a.data[0] == 'm' && a.data[1] == 'z' && a.data[2] == 'I') {
    return la == nameLength(b) && std::memcmp(a.data, b.data, la) == 0;
  }
  return compareNamesNoCase(a, b) == 0;
}

bool mzIIDSEqualName(const mzIIDS& id, const char* name) {
  if (!name || id.length != 0) return false;
  const std::size_t la = nameLength(id);
  std::size_t i = 0;
  for (; i < la; ++i) {
    // Testing for the terminator first stops the loop before it could read beyond a shorter
    // `name`.
    if (name[i] == 0 || lowerAscii(id.data[i]) != lowerAscii(name[i])) return false;
  }
  return name[i] == 0;
}

int mzIIDSCompare(const mzIIDS& a, const mzIIDS& b) {
  if (&a == &b) return 0;
  // Length decides first, so every name record sorts before every raw one.
  if (a.length != b.length) return a.length < b.length ? -1 : 1;
  if (a.length > 0) {
    const std::size_t n = a.length < sizeof(a.data) ? a.length : sizeof(a.data);
    const int c = std::memcmp(a.data, b.data, n);  // compares as unsigned bytes
    return c == 0 ? 0 : (c < 0 ? -1 : 1);
  }
  // Case is ignored for all names here, so 0 does not imply that mzIIDSEqual is true for names
  // beginning with "mzI".
  return compareNamesNoCase(a, b);
}

bool mzIIDSLess(const mzIIDS& a, const mzIIDS& b) { return mzIIDSCompare(a, b) < 0; }

void mzComNameRecord(mzIIDS& out, const char* text) {
  mzIIDS id{0, {}};
  if (text) {
    for (std::size_t i = 0; i < 31 && text[i] != 0; ++i) id.data[i] = text[i];
  }
  out = id;
}

void mzIIDSFromBytes(mzIIDS& out, const void* bytes, std::size_t count) {
  mzIIDS id{0, {}};
  const std::size_t n = count < sizeof(id.data) ? count : sizeof(id.data);
  if (bytes && n > 0) std::memcpy(id.data, bytes, n);
  // Null bytes, like a count of 0, give length 0, which is a record with an empty name.
  id.length = bytes ? static_cast<uint32_t>(n) : 0;
  out = id;
}

bool mzIIDSFromText(mzIIDS& out, const char* text) { return parseText(out, text); }
bool mzIIDSFromText(mzIIDS& out, const char16_t* text) { return parseText(out, text); }

std::string mzIIDSToText(const mzIIDS& id) {
  static constexpr char digits[] = "0123456789abcdef";
  if (id.length == 0) return "0000:" + std::string(id.data, nameLength(id));
  std::string text;
  const uint32_t length = id.length < sizeof(id.data) ? id.length : static_cast<uint32_t>(sizeof(id.data));
  text.reserve(5 + 2 * length);
  // Emits the length from the highest digit down, at shifts 12, 8, 4 and 0: 18 gives "0012".
  for (int shift = 12; shift >= 0; shift -= 4) text.push_back(digits[(id.length >> shift) & 0xf]);
  text.push_back(':');
  for (uint32_t i = 0; i < length; ++i) {
    // As a signed char, a byte such as 0xa5 would be negative and b >> 4 would index before the
    // digit table.
    const unsigned char b = static_cast<unsigned char>(id.data[i]);
    text.push_back(digits[b >> 4]);
    text.push_back(digits[b & 0xf]);
  }
  return text;
}

int32_t mzComUniqueId(const char* prefix, mzIIDS& out) {
  if (!prefix) prefix = "";
  if (std::strlen(prefix) > 6) return 1;
  char buffer[33] = {};
  const uint32_t counter = mzComUniqueIdCounter.fetch_add(1);
  // The widths are minimums, padded with spaces on the left: prefix "ab" and counter 1 give "
  // ab:", two 8-wide ids and "   1", 26 characters in all.
  std::snprintf(buffer, sizeof(buffer), "%3s:%8x:%8x:%4x", prefix, static_cast<unsigned>(GetCurrentProcessId()),
                static_cast<unsigned>(GetCurrentThreadId()), static_cast<unsigned>(counter));
  mzIIDSFromBytes(out, buffer, std::strlen(buffer));
  return 0;
}
