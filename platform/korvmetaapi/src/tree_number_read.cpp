// Number reading of the text form: the correctly rounded product of a decimal mantissa with a
// power of ten.
#include "tree_number_read.h"

#include <cstring>

namespace korvtree::textform {

#if defined(__SIZEOF_INT128__)
// 5^q for -27 <= q <= 27 in 128 bits, its top bit set: truncated for q >= 0 (exact up to 5^55),
// and for q < 0 the quotient 2^b / 5^-q plus one, with b the bits that keep 128 of them.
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

}  // namespace korvtree::textform
