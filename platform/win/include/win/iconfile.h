#pragma once
// The icon file format (.ico; cursors .cur share it): a directory of images, each a device-
// independent bitmap (header, palette, colour bits, mask bits) or a PNG stream. The reader checks
// the whole structure against the input's size and never reads past its end; it decodes no pixels.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct korvIconImageS {
  int32_t width = 0;   // pixels, from the image itself
  int32_t height = 0;
  uint16_t bitCount = 0;  // colour depth (PNG: from its header; 32 for colour types with alpha)
  bool png = false;
  uint32_t offset = 0;  // the image's bytes in the file
  uint32_t size = 0;
};

struct korvIconFileS {
  bool cursor = false;  // type 2
  std::vector<korvIconImageS> images;  // directory order
};

// Reads an icon file held in memory. false with a reason in *error (when given) for anything
// that is not a well-formed icon file: a short header, a reserved field not 0, a type other than
// 1 or 2, no images, a directory or image beyond the input, images overlapping the directory, a
// bitmap whose header, palette or bits do not fit its entry, an unknown depth, a PNG without its
// signature and header, a size of 0 or above 4096 pixels.
bool korvReadIconFile(const uint8_t* data, size_t size, korvIconFileS* icon, std::string* error);
