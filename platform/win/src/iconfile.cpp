/*
 * Checks an icon or cursor file and describes its images without decoding their pixels.
 * korvReadIconFile reads the header, walks the directory, and passes each image to readPng or
 * readBitmap according to its first bytes; these take the size and colour depth from the image
 * itself. An image's range is checked against the file before its bytes are read. One bad image
 * fails the whole file, and the caller's result is written only on success.
 */
#include "win/iconfile.h"

#include <algorithm>

namespace {

// Built byte by byte, so neither the alignment of p nor the host's byte order matters.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
// PNG stores its numbers with the highest byte first, unlike the icon directory and bitmaps.
uint32_t be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         static_cast<uint32_t>(p[3]);
}

constexpr size_t kDirHeader = 6;
constexpr size_t kDirEntry = 16;
// Also keeps the row and size sums in readBitmap far below the 64-bit limit.
constexpr int32_t kMaxSide = 4096;
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

bool readPng(const uint8_t* p, uint32_t size, korvIconImageS* image, std::string* error) {
  // Signature, then the IHDR chunk: length 13, "IHDR", width, height, depth, colour type.
  if (size < 8 + 8 + 13) return fail(error, "PNG image too short");
  if (be32(p + 8) != 13 || p[12] != 'I' || p[13] != 'H' || p[14] != 'D' || p[15] != 'R')
    return fail(error, "PNG image without its header chunk");
  const uint32_t w = be32(p + 16), h = be32(p + 20);
  // Compared while still unsigned, so a value with its top bit set counts as too large and the
  // casts below cannot turn negative.
  if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return fail(error, "PNG image of a bad size");
  image->width = static_cast<int32_t>(w);
  image->height = static_cast<int32_t>(h);
  const uint8_t depth = p[24], colour = p[25];
  // Colour type 6 has four channels, 2 has three, 4 has two, and others count as one. Depth 8 with
  // type 6 gives 8 * 4 = 32 bits per pixel.
  const int channels = colour == 6 ? 4 : colour == 2 ? 3 : colour == 4 ? 2 : 1;
  image->bitCount = static_cast<uint16_t>(depth * channels);
  image->png = true;
  return true;
}

bool readBitmap(const uint8_t* p, uint32_t size, korvIconImageS* image, std::string* error) {
  if (size < 40) return fail(error, "bitmap header too short");
  const uint32_t headerSize = le32(p);
  // At least 40 bytes are needed for the fields read below. A longer header is accepted, and the
  // palette is then counted from its end.
  if (headerSize < 40 || headerSize > size) return fail(error, "bad bitmap header size");
  const auto w = static_cast<int32_t>(le32(p + 4));
  const auto h2 = static_cast<int32_t>(le32(p + 8));  // colour and mask bits: twice the height
  const uint16_t planes = le16(p + 12), bits = le16(p + 14);
  const uint32_t compression = le32(p + 16), coloursUsed = le32(p + 32);
  // A 32-pixel-high icon stores 64 here. An odd value cannot be split into colour and mask, and a
  // negative one is refused too.
  if (w <= 0 || w > kMaxSide || h2 <= 0 || h2 % 2 != 0 || h2 / 2 > kMaxSide) return fail(error, "bitmap of a bad size");
  if (planes != 1) return fail(error, "bitmap with more than one plane");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return fail(error, "bitmap of an unknown colour depth");
  if (compression != 0) return fail(error, "compressed bitmap in an icon");
  const int32_t h = h2 / 2;
  uint64_t palette = 0;
  if (bits <= 8) {
    // 0 colours used means a full palette: at 4 bits that is 16 colours, or 64 bytes.
    const uint64_t colours = coloursUsed ? coloursUsed : (1u << bits);
    if (colours > (1u << bits)) return fail(error, "bitmap palette larger than its depth");
    palette = colours * 4;
  }
  // Rows are padded to 4 bytes. For 32 x 32 at 8 bits with a 40-byte header and a full palette, a
  // colour row takes 32 bytes and a mask row 4, so needed is 40 + 1024 + 36 * 32 = 2216.
  const uint64_t colourRow = (static_cast<uint64_t>(w) * bits + 31) / 32 * 4;
  const uint64_t maskRow = (static_cast<uint64_t>(w) + 31) / 32 * 4;
  const uint64_t needed = headerSize + palette + (colourRow + maskRow) * static_cast<uint64_t>(h);
  if (needed > size) return fail(error, "bitmap bits beyond the image's bytes");
  image->width = w;
  image->height = h;
  image->bitCount = bits;
  return true;
}

}  // namespace

bool korvReadIconFile(const uint8_t* data, size_t size, korvIconFileS* icon, std::string* error) {
  if (!data || size < kDirHeader) return fail(error, "file too short for an icon header");
  if (le16(data) != 0) return fail(error, "not an icon file (reserved field)");
  const uint16_t type = le16(data + 2);
  if (type != 1 && type != 2) return fail(error, "not an icon file (type)");
  const uint16_t count = le16(data + 4);
  if (count == 0) return fail(error, "icon file without images");
  // Images must start at or after this point, so none can overlap the directory.
  const size_t directoryEnd = kDirHeader + kDirEntry * count;
  if (directoryEnd > size) return fail(error, "icon directory beyond the end of the file");
  korvIconFileS out;
  out.cursor = type == 2;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* e = data + kDirHeader + kDirEntry * i;
    korvIconImageS image;
    image.size = le32(e + 8);
    image.offset = le32(e + 12);
    const std::string which = "icon image " + std::to_string(i + 1) + ": ";
    // The order matters: offset is known to be within size before it is subtracted, so the
    // difference cannot wrap. With a 100-byte file and offset 90, an image of 20 bytes is refused
    // because only 10 are left.
    if (image.size == 0 || image.offset < directoryEnd || image.offset > size || image.size > size - image.offset)
      return fail(error, which + "bytes outside the file");
    const uint8_t* p = data + image.offset;
    // The length test comes first, so the comparison never reads past a shorter image.
    const bool png = image.size >= 8 && std::equal(kPngSignature, kPngSignature + 8, p);
    std::string why;
    if (!(png ? readPng(p, image.size, &image, &why) : readBitmap(p, image.size, &image, &why)))
      return fail(error, which + why);
    out.images.push_back(image);
  }
  // A null icon makes the call a plain check of the file.
  if (icon) *icon = std::move(out);
  return true;
}
