/*
 * Turns a list of image specs into the bytes of a whole icon file. iconFileBytes writes the header
 * and directory, gets the bodies from iconImageBytes and appends them in directory order, so the
 * sizes and offsets in the entries match what follows. The put helpers fix the byte order whatever
 * the host's: little-endian for icon and bitmap fields, big-endian for PNG.
 */
#pragma once
// Icon files made in memory for the tests: a directory with bitmap images (colour bits and mask)
// and PNG images (signature and header chunk only).
#include <cstdint>
#include <vector>

struct iconImageSpecS {
  int width;
  int height;
  int bits;  // bitmap colour depth; 0: a PNG image
};

inline void putLe16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void putLe32(std::vector<uint8_t>& out, uint32_t v) {
  putLe16(out, v & 0xFFFF);
  putLe16(out, v >> 16);
}
inline void putBe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

inline std::vector<uint8_t> iconImageBytes(const iconImageSpecS& s) {
  std::vector<uint8_t> b;
  if (s.bits == 0) {
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    b.assign(signature, signature + 8);
    // The length counts the chunk's data only: width and height at 4 bytes each and five single
    // bytes make 13.
    putBe32(b, 13);
    b.insert(b.end(), {'I', 'H', 'D', 'R'});
    putBe32(b, static_cast<uint32_t>(s.width));
    putBe32(b, static_cast<uint32_t>(s.height));
    b.insert(b.end(), {8, 6, 0, 0, 0});  // depth 8, colour with alpha
    putBe32(b, 0);                       // the chunk's check value (not read)
    return b;
  }
  putLe32(b, 40);
  putLe32(b, static_cast<uint32_t>(s.width));
  // The height is doubled because the colour rows and the mask rows count as one stacked bitmap.
  putLe32(b, static_cast<uint32_t>(2 * s.height));
  putLe16(b, 1);
  putLe16(b, static_cast<uint32_t>(s.bits));
  for (int i = 0; i < 6; ++i) putLe32(b, 0);
  const size_t palette = s.bits <= 8 ? (1u << s.bits) * 4 : 0;
  // Rows are padded to whole 32-bit words. An image 48 wide at 4 bits has 192 bits, so 24 bytes a
  // row, and its mask row of 48 bits takes 8.
  const size_t colourRow = (static_cast<size_t>(s.width) * s.bits + 31) / 32 * 4;
  const size_t maskRow = (static_cast<size_t>(s.width) + 31) / 32 * 4;
  b.resize(b.size() + palette + (colourRow + maskRow) * s.height, 0);
  return b;
}

inline std::vector<uint8_t> iconFileBytes(const std::vector<iconImageSpecS>& images) {
  std::vector<uint8_t> out;
  putLe16(out, 0);
  putLe16(out, 1);
  putLe16(out, static_cast<uint32_t>(images.size()));
  std::vector<std::vector<uint8_t>> bodies;
  for (const auto& s : images) bodies.push_back(iconImageBytes(s));
  // The first body follows the 6-byte header and the 16-byte entries, so with two images it starts
  // at 38.
  uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    // A size has one byte here, so 256 is stored as 0, which the format reads as 256.
    out.push_back(static_cast<uint8_t>(images[i].width & 0xFF));
    out.push_back(static_cast<uint8_t>(images[i].height & 0xFF));
    out.push_back(0);
    out.push_back(0);
    putLe16(out, 1);
    putLe16(out, static_cast<uint32_t>(images[i].bits ? images[i].bits : 32));
    putLe32(out, static_cast<uint32_t>(bodies[i].size()));
    putLe32(out, offset);
    offset += static_cast<uint32_t>(bodies[i].size());
  }
  for (const auto& b : bodies) out.insert(out.end(), b.begin(), b.end());
  return out;
}
