// The charset factory "mzICharsetFactory" and its converters (korvcore/charset.h).
#include "korvcore/charset.h"

#include <atomic>
#include <optional>
#include <string>

#include "engine_core.h"
#include "engine_scriptable.h"
#include "service_support.h"

namespace korv::engine {
namespace {

// Converts text between character sets by way of code points: decode turns the input into UTF-32,
// encode writes that in the target set. Texts in the byte-based sets travel as UTF-16 strings
// holding one byte (0 to 0xFF) per unit, while Utf16 uses the units as they are. The factory
// resolves both names once and gives a converter fixed to that pair. Input that is malformed or
// has no place in the target fails the whole conversion; nothing is replaced or skipped.
enum class SetE { Utf8, Latin1, Utf16Le, Utf16Be, Utf16 };

std::optional<SetE> setNamed(const char* name) {
  if (!name) return std::nullopt;
  const std::u16string n = services::fromUtf8(name);
  struct AliasS {
    const char16_t* name;
    SetE set;
  };
  // Several spellings may lead to one set. A name absent from this table makes getConverter fail.
  static const AliasS kNames[] = {
      {u"UTF-8", SetE::Utf8},        {u"UTF8", SetE::Utf8},         {u"ISO-8859-1", SetE::Latin1},
      {u"ISO8859-1", SetE::Latin1},  {u"Latin-1", SetE::Latin1},    {u"Latin1", SetE::Latin1},
      {u"UTF-16LE", SetE::Utf16Le},  {u"UTF-16BE", SetE::Utf16Be},  {u"UTF-16", SetE::Utf16},
  };
  for (const AliasS& a : kNames)
    if (script::sameName(n, a.name)) return a.set;
  return std::nullopt;
}

bool bytesOf(const std::u16string& units, std::string& out) {
  for (char16_t u : units) {
    // A unit above 0xFF cannot be a byte, so the input was not in the one-byte-per-unit form.
    if (u > 0xFF) return false;
    out.push_back(static_cast<char>(u));
  }
  return true;
}

bool decodeUtf8(const std::string& in, std::u32string& out) {
  // The index moves at the end of the body, by the length of the whole sequence. Example: E2 82 AC
  // has extra = 2 and c goes 0x2, 0x82, 0x20AC, then i advances by 3.
  for (size_t i = 0; i < in.size();) {
    const unsigned char b = static_cast<unsigned char>(in[i]);
    int extra = 0;
    char32_t c = 0;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F, extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F, extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07, extra = 3;
    } else {
      // A continuation byte (80 to BF) in lead position, or F8 and above.
      return false;
    }
    // Refuses a sequence cut off by the end of input: E2 at index 1 of 3 bytes gives 1 + 2 >= 3.
    // For a single byte the limit is raised by one, so the test cannot fail.
    if (i + size_t(extra) >= in.size() + (extra ? 0 : 1)) return false;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(in[i + size_t(k)]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    // Smallest code point that needs each number of extra bytes. C0 80 decodes to 0, below 0x80,
    // and is refused; F4 90 80 80 gives 0x110000, past the last code point.
    static const char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (c < kLeast[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;  // overlong, surrogate
    out.push_back(c);
    i += size_t(extra) + 1;
  }
  return true;
}

bool decodeUtf16(const std::u16string& units, std::u32string& out) {
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return false;
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The second unit is
      // consumed here, hence the extra step of i.
      out.push_back(0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return false;
    } else {
      out.push_back(u);
    }
  }
  return true;
}

std::optional<std::u32string> decode(SetE set, const std::u16string& input) {
  std::u32string text;
  std::string bytes;
  // Utf16 input is exempt because its units are real text and may exceed 0xFF.
  if (set != SetE::Utf16 && !bytesOf(input, bytes)) return std::nullopt;
  switch (set) {
    case SetE::Utf8:
      if (!decodeUtf8(bytes, text)) return std::nullopt;
      break;
    case SetE::Latin1:
      // The cast keeps bytes from 0x80 up positive; where char is signed, E9 would otherwise widen
      // to 0xFFFFFFE9.
      for (char b : bytes) text.push_back(static_cast<unsigned char>(b));
      break;
    case SetE::Utf16Le:
    case SetE::Utf16Be: {
      if (bytes.size() % 2 != 0) return std::nullopt;
      std::u16string units;
      for (size_t i = 0; i < bytes.size(); i += 2) {
        const unsigned lo = static_cast<unsigned char>(bytes[i]), hi = static_cast<unsigned char>(bytes[i + 1]);
        // lo and hi are named for little-endian order. For Utf16Be the first byte is the high one,
        // so 00 41 gives 0x0041. A byte order mark gets no special treatment and comes through as
        // a character.
        units.push_back(static_cast<char16_t>(set == SetE::Utf16Le ? (hi << 8 | lo) : (lo << 8 | hi)));
      }
      if (!decodeUtf16(units, text)) return std::nullopt;
      break;
    }
    case SetE::Utf16:
      if (!decodeUtf16(input, text)) return std::nullopt;
      break;
  }
  return text;
}

std::optional<std::u16string> encode(SetE set, const std::u32string& text) {
  std::u16string units;
  for (char32_t c : text) {
    if (c >= 0x10000) {
      // Splits a code point into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, giving D800 +
      // 0x3D and DC00 + 0x200.
      units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(c));
    }
  }
  std::u16string out;
  switch (set) {
    case SetE::Utf16:
      return units;
    case SetE::Latin1:
      for (char32_t c : text) {
        if (c > 0xFF) return std::nullopt;
        out.push_back(static_cast<char16_t>(c));
      }
      return out;
    case SetE::Utf8: {
      // Reading each byte as unsigned keeps the output units within 0 to 0xFF, the form bytesOf
      // accepts.
      for (unsigned char b : services::toUtf8(units)) out.push_back(b);
      return out;
    }
    case SetE::Utf16Le:
    case SetE::Utf16Be:
      for (char16_t u : units) {
        const char16_t lo = u & 0xFF, hi = u >> 8;
        out.push_back(set == SetE::Utf16Le ? lo : hi);
        out.push_back(set == SetE::Utf16Le ? hi : lo);
      }
      return out;
  }
  return std::nullopt;
}

constexpr mzEngineIIDS kUnknown = nameId("mzIUnknown");

template <class Derived, class Interface>
class CountedObjectT : public Interface {
 public:
  int32_t addRef() override { return ++m_count; }
  int32_t release() override {
    const int32_t count = --m_count;
    // Deleting as Derived runs the full destructor without relying on a virtual one in Interface.
    if (count == 0) delete static_cast<Derived*>(this);
    return count;
  }

 protected:
  bool answers(const mzEngineIIDS& id, const char* name, mzEngineUnknownI*& out) {
    if (!idEqual(id, kUnknown) && !idEqual(id, nameId(name))) return false;
    assignOut(out, this);
    return true;
  }

 private:
  std::atomic<int32_t> m_count{1};
};

class ConverterC final : public CountedObjectT<ConverterC, mzEngineCharsetConverterI> {
 public:
  ConverterC(SetE from, SetE to) : m_from(from), m_to(to) {}
  int32_t queryInterface(const mzEngineIIDS& id, mzEngineUnknownI*& out) override {
    return answers(id, "mzICharsetConverter", out) ? 0 : 1;
  }
  int32_t convert(const mzComStringC& input, mzComStringC& output) override {
    try {
      const std::optional<std::u32string> text = decode(m_from, script::textOf(input));
      if (!text) return 1;
      const std::optional<std::u16string> encoded = encode(m_to, *text);
      if (!encoded) return 1;
      // output is written only after both steps succeed, so a failed decode or encode leaves it
      // untouched.
      return services::writeText(&output, *encoded) ? 0 : 1;
    } catch (...) {
      return 1;
    }
  }

 private:
  SetE m_from, m_to;
};

class CharsetFactoryC final : public CountedObjectT<CharsetFactoryC, mzEngineCharsetFactoryI> {
 public:
  int32_t queryInterface(const mzEngineIIDS& id, mzEngineUnknownI*& out) override {
    return answers(id, "mzICharsetFactory", out) ? 0 : 1;
  }
  int32_t getConverter(const char* from, const char* to, mzEngineUnknownI*& out) override {
    const std::optional<SetE> a = setNamed(from), b = setNamed(to);
    if (!a || !b) {
      transferOut(out, nullptr);
      return 1;
    }
    transferOut(out, new ConverterC(*a, *b));
    return 0;
  }
};

}  // namespace

mzEngineUnknownI* createCharsetFactory(const mzEngineIIDS& classId) {
  // Null means "not mine" to createBuiltIn, which then goes on to its next source. The hidden test
  // comes first, so a hidden factory is not answered by a scripted class here either.
  if (!idEqual(classId, nameId("mzICharsetFactory")) || componentHidden(classId)) return nullptr;
  if (mzEngineUnknownI* scripted = createScriptable(classId)) return scripted;
  return new CharsetFactoryC();
}

}  // namespace korv::engine
