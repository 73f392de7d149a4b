// The configuration file component "brxtools.config".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "KorvCore/loader/tests/test_env.h"
#include "component_fixture.h"

namespace {

// The component answers most calls with an integer, 1 for done and 0 for not done, while the call
// itself succeeds. The helpers keep those answers apart from failed calls.
class ConfigFile : public component_fixture::ComponentTest {
 protected:
  // Only names the file; nothing is read until a test calls LoadConfig.
  static mzIDispatchC open(const std::string& path) {
    const mzIDispatchC config = mzIDispatchC::createObject("brxtools.config");
    mzComVariantC ignored;
    call(config, "SetConfigName", args(mzComStringC(path.c_str())), ignored);
    return config;
  }
  // Gives -1 for a failed call, so it cannot be mistaken for the component's own 0.
  static int intCall(const mzIDispatchC& config, const char* name, const mzComVariantArrayC& arguments) {
    mzComVariantC result;
    if (call(config, name, arguments, result) != 0) return -1;
    int value = -1;
    result.getInt(value);
    return value;
  }
  // The status is not checked: a missing entry simply reads as empty text.
  static std::string entry(const mzIDispatchC& config, const char* section, const char* key) {
    mzComVariantC result;
    call(config, "GetEntry", args(mzComStringC(section), mzComStringC(key)), result);
    return result.asString().toStdString();
  }
};

// Entries are written through one component and read through a second one, so the values must have
// passed through the file.
TEST_F(ConfigFile, EntriesSurviveASaveAndALoad) {
  TempDir folder;
  const std::string file = folder / "c.ini";
  const mzIDispatchC config = open(file);
  EXPECT_EQ(intCall(config, "LoadConfig", mzComVariantArrayC()), 0);  // no file yet
  EXPECT_EQ(intCall(config, "AddEntry", args(mzComStringC("Runs"), mzComStringC("Export"), mzComStringC("1"))), 1);
  EXPECT_EQ(intCall(config, "AddEntry", args(mzComStringC("runs"), mzComStringC("EXPORT"), mzComStringC("2"))), 1);
  // The backslash and the line break would upset a line-based file if written raw; both must come
  // back unchanged.
  EXPECT_EQ(intCall(config, "AddEntry", args(mzComStringC("Text"), mzComStringC("Lines"), mzComStringC("a\\b\nc"))), 1);
  // The number 12 is accepted as a value and reads back as the text "12".
  EXPECT_EQ(intCall(config, "AddEntry", args(mzComStringC("Text"), mzComStringC("Number"), 12)), 1);
  EXPECT_EQ(intCall(config, "SaveConfig", mzComVariantArrayC()), 1);

  const mzIDispatchC again = open(file);
  EXPECT_EQ(intCall(again, "LoadConfig", mzComVariantArrayC()), 1);
  EXPECT_EQ(entry(again, "RUNS", "export"), "2");  // overwritten, names ignore case
  EXPECT_EQ(entry(again, "Text", "Lines"), "a\\b\nc");
  EXPECT_EQ(entry(again, "Text", "Number"), "12");
  EXPECT_EQ(intCall(again, "EntryExists", args(mzComStringC("Text"), mzComStringC("Lines"))), 1);
  EXPECT_EQ(intCall(again, "EntryExists", args(mzComStringC("Text"), mzComStringC("Other"))), 0);
  EXPECT_EQ(entry(again, "Text", "Other"), "");
  // One file, no temporary left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()), 1);
}

// A component without a file name and one whose folder does not exist both answer 0 and do not
// fail the call.
TEST_F(ConfigFile, FailuresAreZeroResults) {
  const mzIDispatchC unnamed = mzIDispatchC::createObject("brxtools.config");
  EXPECT_EQ(intCall(unnamed, "LoadConfig", mzComVariantArrayC()), 0);
  EXPECT_EQ(intCall(unnamed, "SaveConfig", mzComVariantArrayC()), 0);
  TempDir folder;
  const mzIDispatchC unwritable = open(folder / "missing/sub/c.ini");
  // Puts an entry in memory first, so that the save has something to write.
  intCall(unwritable, "AddEntry", args(mzComStringC("a"), mzComStringC("b"), mzComStringC("c")));
  EXPECT_EQ(intCall(unwritable, "SaveConfig", mzComVariantArrayC()), 0);
  // The failed save must not have created the missing folders on its way.
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
  mzComVariantC result;
  // Integers in place of the section and key texts are a failed call, unlike the 0 answers above.
  EXPECT_NE(call(unnamed, "GetEntry", args(1, 2), result), 0u);  // no texts
}

}  // namespace
