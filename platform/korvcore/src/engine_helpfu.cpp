// The helper component "brxtools.helpfu". It answers "mzIUnknown" and "mzIDispatch"; its one
// member is the method "MD5Calculate" (text, character set, digest length):
//   - text: the string whose UTF-8 bytes are hashed with MD5;
//   - character set: a string the caller names the text's characters with; it is checked to be a
//     string and does not change the digest;
//   - digest length: how many digest bytes to return, 1 to 16 (16: the whole digest).
// The result is a string of lowercase hexadecimal digits, two for each digest byte, so a call with
// length 16 gives the familiar 32-digit form of the MD5 digest.
#include <array>
#include <atomic>
#include <cstring>
#include <optional>
#include <string>

#include "engine_calls.h"
#include "engine_core.h"
#include "engine_scriptable.h"
#include "service_support.h"

namespace korv::engine {
namespace {

using values::Value;

constexpr mzEngineIIDS kHelpfuClass = nameId("brxtools.helpfu");
constexpr const char16_t* kClassName = u"brxtools.helpfu";

// ---- MD5 ---------------------------------------------------------------------------------------

class Md5C {
 public:
  // Collects input into 64-byte blocks and hashes each as it fills, so data may come in pieces of
  // any size. 100 bytes hash one block and leave 36 waiting; between calls m_fill is always below
  // 64.
  void update(const uint8_t* data, size_t size) {
    m_length += uint64_t(size);
    while (size > 0) {
      const size_t take = std::min(size, size_t(64) - m_fill);
      std::memcpy(m_block + m_fill, data, take);
      m_fill += take;
      data += take;
      size -= take;
      if (m_fill == 64) {
        transform(m_block);
        m_fill = 0;
      }
    }
  }

  // Ends the hash by padding, adding the length and writing out the state. The object is not
  // reset, so it serves for one digest.
  std::array<uint8_t, 16> finish() {
    // Must be read before padding, because update counts the padding bytes into m_length too.
    const uint64_t bits = m_length * 8;
    static const uint8_t kPad[64] = {0x80};
    // Pads with 0x80 and zeros until 8 bytes are left in a block, always adding at least one byte:
    // a fill of 3 takes 53, 55 takes 1, and 56 takes 64, running into another block. The most is
    // 64, the size of kPad.
    const size_t padding = m_fill < 56 ? 56 - m_fill : 120 - m_fill;
    update(kPad, padding);
    uint8_t tail[8];
    // The bit count goes in lowest byte first: 3 bytes of input are 24 bits, so 0x18 and seven
    // zeros. These 8 bytes complete the block, and update hashes it.
    for (int i = 0; i < 8; ++i) tail[i] = static_cast<uint8_t>(bits >> (8 * i));
    update(tail, 8);
    std::array<uint8_t, 16> digest{};
    // Each state word is written lowest byte first; 0x67452301 would give 01 23 45 67.
    for (int i = 0; i < 4; ++i)
      for (int b = 0; b < 4; ++b) digest[size_t(4 * i + b)] = static_cast<uint8_t>(m_state[i] >> (8 * b));
    return digest;
  }

 private:
  // Needs s from 1 to 31, since a shift by 32 is undefined; the table's shifts run from 4 to 23.
  static uint32_t rotl(uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

  void transform(const uint8_t* block) {
    static const uint32_t kK[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    static const int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                   5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                   4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                   6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    uint32_t m[16];
    // Building the words from single bytes gives the same little-endian values on any host and
    // needs no alignment of the block.
    for (int i = 0; i < 16; ++i)
      m[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 | uint32_t(block[4 * i + 2]) << 16 |
             uint32_t(block[4 * i + 3]) << 24;
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    // Four rounds of 16 steps, each with its own mixing function f and its own order g of the
    // message words. Step 16 uses word 1, step 32 word 5 and step 48 word 0.
    for (int i = 0; i < 64; ++i) {
      uint32_t f;
      int g;
      if (i < 16) {
        f = (b & c) | (~b & d);
        g = i;
      } else if (i < 32) {
        f = (d & b) | (~d & c);
        g = (5 * i + 1) % 16;
      } else if (i < 48) {
        f = b ^ c ^ d;
        g = (3 * i + 5) % 16;
      } else {
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
      }
      // The order matters: d is saved before it is overwritten, c takes the old b, and a is
      // replaced only after the sum has used it.
      const uint32_t next = d;
      d = c;
      c = b;
      b = b + rotl(a + f + kK[i] + m[g], kShift[i]);
      a = next;
    }
    // Added to the previous state, not stored over it, so each block depends on those before it;
    // the unsigned sums wrap at 32 bits as MD5 requires.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
  }

  uint32_t m_state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  uint8_t m_block[64] = {};
  size_t m_fill = 0;
  uint64_t m_length = 0;
};

// Expects a length from 1 to 16, which call checks first, as the digest is indexed without a test
// here. Each byte gives its high digit first, so 0x0A becomes "0a" and length 2 gives four digits.
std::u16string hexDigest(const std::string& bytes, int32_t length) {
  Md5C md5;
  md5.update(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  const std::array<uint8_t, 16> digest = md5.finish();
  static const char16_t kHex[] = u"0123456789abcdef";
  std::u16string out;
  for (int32_t i = 0; i < length; ++i) {
    out.push_back(kHex[digest[size_t(i)] >> 4]);
    out.push_back(kHex[digest[size_t(i)] & 0xF]);
  }
  return out;
}

// ---- the component -----------------------------------------------------------------------------

class HelpfuC final : public DispatchObjectC {
 public:
  const char16_t* className() const override { return kClassName; }

  uint32_t call(CallS& c) override {
    auto fail = [&](const char16_t* description) {
      return c.fail(u"'MD5Calculate' on object 'brxtools.helpfu'", description);
    };
    // Only a method call is accepted; reading the name as a property is answered as no member.
    if (!script::sameName(c.name, u"MD5Calculate") || (c.flags & 1u) == 0) return notMember(c);
    const values::ArrayValue* args = c.arguments;
    // The count is checked first because the items are then indexed directly.
    if (!args || args->items.size() != 3) return fail(u"wrong number of parameters");
    const std::optional<std::u16string> text = textArgument(args->items[0]);
    if (!text) return fail(u"type mismatch on parameter 1");
    // Only the type matters; the value is dropped, and the text is hashed as UTF-8 whatever it
    // names.
    if (!textArgument(args->items[1])) return fail(u"type mismatch on parameter 2");
    const std::optional<int32_t> length = values::toInt(args->items[2]);
    if (!length) return fail(u"type mismatch on parameter 3");
    // Keeps hexDigest within the 16 digest bytes; 0 is refused too instead of giving an empty
    // string.
    if (*length < 1 || *length > 16) return fail(u"parameter 3 out of range (1 to 16)");
    return c.answer(Value{hexDigest(services::toUtf8(*text), *length)});
  }

 private:
  // Private, so an instance cannot live on the stack or be deleted directly from outside.
  ~HelpfuC() override = default;

  // Strings only: a number is no text to hash.
  static std::optional<std::u16string> textArgument(const Value& v) {
    if (const auto* s = std::get_if<std::u16string>(&v.data)) return *s;
    return std::nullopt;
  }
};

}  // namespace

// Gives null both for another class id and when the object cannot be constructed, so no exception
// leaves the factory.
mzEngineUnknownI* createHelpfu(const mzEngineIIDS& classId) {
  if (!idEqual(classId, kHelpfuClass)) return nullptr;
  try {
    return new HelpfuC();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace korv::engine
