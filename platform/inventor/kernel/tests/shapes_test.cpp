// The exchange format of a file: by content where it is recognised, else by extension.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/inventor/kernel/shapes.h"

namespace {

// Checks that a file's recognised content decides its shape format and that the extension decides
// when the file is empty or absent. Each case optionally writes a file into a scratch directory
// named after the process id, then asks for the format by path. EXPECT rather than ASSERT lets the
// remaining cases and the final clean-up run after a mismatch.
TEST(ShapeFormat, ContentWinsOverTheExtensionWhichDecidesOtherwise) {
  const auto dir = std::filesystem::temp_directory_path() / ("korv-shapeformat-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // 72 blanks put the S in column 73, and the record is 80 characters long before its newline.
  const std::string igesRecord = std::string(72, ' ') + "S      1\n";
  struct caseS {
    const char* name;
    const char* content;  // null: no file
    hostShapeFormatE expected;
  } const cases[] = {
      {"model.txt", "ISO-10303-21;\nHEADER;\n", hostShapeFormatE::step},
      {"model.dat", igesRecord.c_str(), hostShapeFormatE::iges},
      {"bodies.sat", "\nDBRep_DrawableShape\n\nCASCADE Topology V1\n", hostShapeFormatE::brep},
      {"bracket.sat", "700 0 1 0\n@7 unknown 12 ACIS\n", hostShapeFormatE::acis},
      {"bracket.SAB", "", hostShapeFormatE::acis},
      {"plan.dwg", "AC1027", hostShapeFormatE::dwg},
      {"housing.STEP", "", hostShapeFormatE::step},
      {"housing.ste", nullptr, hostShapeFormatE::step},
      {"panel.IGES", nullptr, hostShapeFormatE::iges},
      {"part.x_t", "**ABCDEFGHIJKLMNOPQRSTUVWXYZ", hostShapeFormatE::unknown},
      {"noextension", nullptr, hostShapeFormatE::unknown},
  };
  for (const caseS& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = dir / c.name;
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the format is asked for.
    if (c.content) std::ofstream(file, std::ios::binary) << c.content;
    EXPECT_EQ(hostShapeFormatOf(file.string()), c.expected);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
