#pragma once
// A saved STEP file read back with the geometry library's document reader (names and colours), as a
// CAD viewer reads it: the product of the file's shape with its name, and the names of the products
// its components refer to; the surface colours of its solids and faces (components 0-255). Compiled
// apart (stepread.cpp): the library's headers and the platform's COM headers both declare GUID.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace stepread {

using rgbT = std::array<int, 3>;

struct productS {
  bool read = false;
  std::string name;
  std::vector<std::string> components;  // the names of the products the components refer to
  std::vector<rgbT> solidColors;        // per solid, where it has one
  std::vector<rgbT> faceColors;         // per face that has one of its own
};

// The file's single top product as read; read is false when the file cannot be read or has more
// than one.
productS read(const std::filesystem::path& file);

}  // namespace stepread
