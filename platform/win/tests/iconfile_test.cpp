/*
 * Feeds korvReadIconFile with files built in memory and checks both outcomes. One test reads a
 * mixed file and compares size, depth and PNG flag image by image. The other starts from a good
 * file, spoils or cuts it differently in each case, and expects a refusal with an error text.
 */
#include <gtest/gtest.h>

#include "icon_bytes.h"
#include "win/iconfile.h"

namespace {

TEST(IconFile, ReadsEveryImageWithItsSizeFromTheImageItself) {
  // The 256 x 256 image has zeros for its size in the directory, so the expected 256 can be read
  // from its PNG header.
  const auto bytes = iconFileBytes({{16, 16, 32}, {32, 32, 8}, {48, 48, 4}, {256, 256, 0}});
  korvIconFileS icon;
  std::string error;
  ASSERT_TRUE(korvReadIconFile(bytes.data(), bytes.size(), &icon, &error)) << error;
  ASSERT_EQ(icon.images.size(), 4u);
  EXPECT_FALSE(icon.cursor);
  const struct { int32_t w, h; uint16_t bits; bool png; } expected[] = {
      {16, 16, 32, false}, {32, 32, 8, false}, {48, 48, 4, false}, {256, 256, 32, true}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(icon.images[i].width, expected[i].w) << i;
    EXPECT_EQ(icon.images[i].height, expected[i].h) << i;
    EXPECT_EQ(icon.images[i].bitCount, expected[i].bits) << i;
    EXPECT_EQ(icon.images[i].png, expected[i].png) << i;
  }
}

// Each case spoils one field of a good two-image file (16 x 16 at 32 bits, then 32 x 32 at 8).
TEST(IconFile, RefusesMalformedInputWithoutReadingPastItsEnd) {
  const auto good = iconFileBytes({{16, 16, 32}, {32, 32, 8}});
  // The second entry starts at 6 + 16 = 22 and its size field 8 bytes later, at 30; its offset
  // field follows at 34.
  const uint32_t second = 6 + 16 + 8;  // the second directory entry's size field
  // The first body starts at 6 + 32 = 38, so the bitmap cases add the field's place in the header:
  // width at 4, height at 8, depth at 14, compression at 16. The height case turns the stored 32
  // into 33, which cannot be split evenly between colour and mask.
  const struct {
    const char* what;
    size_t at;
    std::vector<uint8_t> put;
    size_t cut;  // keep this many bytes (0: all)
  } cases[] = {
      {"empty", 0, {}, 1},
      {"header cut", 0, {}, 5},
      {"reserved not 0", 0, {1}, 0},
      {"type 3", 2, {3}, 0},
      {"no images", 4, {0}, 0},
      {"directory beyond the end", 4, {200}, 0},
      {"image size 0", second, {0, 0, 0, 0}, 0},
      {"image size past the end", second, {0xFF, 0xFF, 0, 0}, 0},
      {"offset past the end", second + 4, {0xFF, 0xFF, 0xFF, 0x7F}, 0},
      {"offset into the directory", second + 4, {10, 0, 0, 0}, 0},
      {"size and offset wrapping", second, {0xFF, 0xFF, 0xFF, 0xFF}, 0},
      {"file cut inside the last image", 0, {}, good.size() - 1},
      {"bitmap header size", 6 + 32, {12}, 0},
      {"bitmap height odd", 6 + 32 + 8, {33}, 0},
      {"bitmap depth 7", 6 + 32 + 14, {7}, 0},
      {"bitmap compressed", 6 + 32 + 16, {1}, 0},
      {"bitmap width 0", 6 + 32 + 4, {0}, 0},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = good;
    // The bytes are overwritten in place and the file does not grow, so a case's bytes must fit
    // inside the good file.
    std::copy(c.put.begin(), c.put.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.at));
    if (c.cut) bytes.resize(c.cut);
    // A copy of exactly the bytes given, so that a read past them is caught by the sanitizer.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    korvIconFileS icon;
    std::string error;
    // A cut of 1 marks the empty case, since 0 already means keep all; the length passed is then
    // 0.
    EXPECT_FALSE(korvReadIconFile(exact.get(), c.cut == 1 ? 0 : bytes.size(), &icon, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // This proves that the refusals above come from the spoilt fields, and that the error pointer
  // may be null.
  korvIconFileS icon;
  EXPECT_TRUE(korvReadIconFile(good.data(), good.size(), &icon, nullptr)) << "the unspoilt file reads";
}

}  // namespace
