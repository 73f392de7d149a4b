// Module resources read from the file beside the library: strings, typed resources, the version
// block, and the failures of a missing or malformed file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "win/error.h"
#include "win/library.h"
#include "win/resource.h"
#include "win/unicode.h"

namespace fs = std::filesystem;

namespace {

// A data line starts with a bar, which is dropped; the rest is kept with its leading spaces and a
// newline is added. Because this is a raw string, the \n in string 101 reaches the file as two
// characters, and the reader turns it into a newline.
const char* kGood = R"(; a comment
[strings]
100=hostbridge
101=two\nlines

[version]
FileVersion=11.0.19.4809
ProductVersion=11.0.10.0
Translation=0x0409 1252
text.ProductName=KORVAsuite
text.OriginalFilename=good.dll

[resource TYPELIB 1]
|library one
|  interface two
[resource 24 2]
|<assembly/>
)";

// Copies of a small library, each with the resource file a test gives it, in a folder of its own.
class Resources : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("korvwin-rsrc-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                       "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run may have left, because copying a library onto an existing
    // file would fail.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    // The fixture frees what library() loaded, so tests must not free those modules themselves.
    for (HMODULE m : loaded) FreeLibrary(m);
    fs::remove_all(dir);
  }
  // Loads "<name>.so" with `resources` as its "<name>.rsrc" (none when null).
  HMODULE library(const std::string& name, const char* resources) {
    // Each call gets its own copy because the loader treats repeated loads of one file as the same
    // module, while every case needs separate resources. A name can be used only once per test:
    // copy_file does not overwrite.
    fs::copy_file(fs::path(KORV_TEST_WIN_FIXTURE_DIR) / "libkorvwinfixturedep.so", dir / (name + ".so"));
    // Written before the library is loaded, so that the resources are in place whenever the module
    // first looks for them.
    if (resources) std::ofstream(dir / (name + ".rsrc")) << resources;
    HMODULE m = LoadLibraryW(korvUtf8ToUtf16((dir / (name + ".so")).string()).c_str());
    if (m) loaded.push_back(m);
    return m;
  }
  std::u16string path(const std::string& name) { return korvUtf8ToUtf16((dir / (name + ".so")).string()); }

  fs::path dir;
  std::vector<HMODULE> loaded;
};

// The length comes from SizeofResource, since resource data is plain bytes and need not end in a
// zero.
std::string bytesOf(HMODULE m, HRSRC r) {
  const char* p = static_cast<const char*>(LockResource(LoadResource(m, r)));
  return std::string(p, SizeofResource(m, r));
}

TEST_F(Resources, StringsTypedResourcesAndTheVersionBlock) {
  HMODULE m = library("good", kGood);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(korvResourceError(m), "");

  WCHAR buf[64];
  EXPECT_EQ(LoadStringW(m, 100, buf, 64), 10);
  EXPECT_EQ(std::u16string(buf), u"hostbridge");
  // Room for 5 units means 4 characters and the terminator; the result counts the characters
  // copied, not the full length of 10.
  EXPECT_EQ(LoadStringW(m, 100, buf, 5), 4);  // cut to the buffer, terminated
  EXPECT_EQ(std::u16string(buf), u"host");
  EXPECT_EQ(LoadStringW(m, 101, buf, 64), 9);
  EXPECT_EQ(std::u16string(buf), u"two\nlines");
  const WCHAR* direct = nullptr;
  // With a size of 0 nothing is copied: the call stores a pointer to the module's own text where
  // the buffer argument points. That text need not be terminated, so the returned length is used
  // to read it.
  EXPECT_EQ(LoadStringW(m, 100, reinterpret_cast<LPWSTR>(&direct), 0), 10);
  EXPECT_EQ(std::u16string(direct, 10), u"hostbridge");
  EXPECT_EQ(LoadStringW(m, 7, buf, 64), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));

  HRSRC typelib = FindResourceW(m, MAKEINTRESOURCEW(1), u"typelib");  // type names ignore case
  ASSERT_NE(typelib, nullptr);
  EXPECT_EQ(bytesOf(m, typelib), "library one\n  interface two\n");
  HRSRC manifest = FindResourceW(m, MAKEINTRESOURCEW(2), RT_MANIFEST);
  ASSERT_NE(manifest, nullptr);
  EXPECT_EQ(bytesOf(m, manifest), "<assembly/>\n");
  // Manifests exist but not with id 1, so the name is reported as missing. For REGISTRY below
  // there is no resource of that type at all, which gives a different error.
  EXPECT_EQ(FindResourceW(m, MAKEINTRESOURCEW(1), RT_MANIFEST), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(FindResourceW(m, MAKEINTRESOURCEW(1), u"REGISTRY"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));

  // Starts at 7 to show that the call itself writes the 0.
  DWORD handle = 7;
  const DWORD size = GetFileVersionInfoSizeW(path("good").c_str(), &handle);
  EXPECT_EQ(handle, 0u);
  ASSERT_GT(size, sizeof(VS_FIXEDFILEINFO));
  std::vector<unsigned char> block(size);
  // One byte too small has to fail outright and not return a cut block.
  EXPECT_FALSE(GetFileVersionInfoW(path("good").c_str(), 0, size - 1, block.data()));
  ASSERT_TRUE(GetFileVersionInfoW(path("good").c_str(), 0, size, block.data()));
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
  // Each DWORD packs two of the four numbers, the first in the high half: 11.0.19.4809 becomes 11
  // and 0 here, then 19 and 4809 in the LS field.
  EXPECT_EQ(fixed->dwFileVersionMS, (11u << 16) | 0u);
  EXPECT_EQ(fixed->dwFileVersionLS, (19u << 16) | 4809u);
  EXPECT_EQ(fixed->dwProductVersionMS, (11u << 16) | 0u);
  EXPECT_EQ(fixed->dwProductVersionLS, 10u << 16);
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
  // The length is in bytes here, two WORDs, but in characters for the strings below.
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(static_cast<const WORD*>(value)[0], 0x0409);
  EXPECT_EQ(static_cast<const WORD*>(value)[1], 1252);
  // The table name is the translation pair in hex: 0x0409 gives 0409 and code page 1252 is 04E4.
  // Another pair finds nothing, even for an entry that exists here.
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904E4\\ProductName", &value, &length));
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(value)), u"KORVAsuite");
  EXPECT_EQ(length, 11u);  // with the terminator
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040704B0\\ProductName", &value, &length));
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904E4\\CompanyName", &value, &length));
  const unsigned char junk[64] = {};
  EXPECT_FALSE(VerQueryValueW(junk, u"\\", &value, &length));
  // The same text checked without a module (what the fuzz target reads).
  EXPECT_EQ(korvCheckResourceText(kGood), "");
  EXPECT_EQ(korvCheckResourceText("[strings]\nx=1\n"), "text line 2: string id \"x\" is not a number up to 65535");
}

TEST_F(Resources, MissingOrMalformedFilesFailWithTheReason) {
  // Each text is wrong in one place, and reason is only the part of the message that must appear.
  // In "big", 70000 does not fit the 16 bits a version number has; in "twice", 2 and 0x2 are the
  // same id, so ids are compared as numbers.
  const struct {
    const char* name;
    const char* text;  // null: no file
    const char* reason;
  } cases[] = {
      {"missing", nullptr, "no resource file"},
      {"outside", "100=hostbridge\n", "line 1: a line outside the [strings] and [version] sections"},
      {"unknown", "[icons]\n", "line 1: unknown section [icons]"},
      {"header", "[strings\n", "line 1: a section header without ']'"},
      {"stringid", "[strings]\nname=x\n", "line 2: string id \"name\" is not a number up to 65535"},
      {"noequals", "[strings]\n100\n", "line 2: a line without name=value"},
      {"version", "[version]\nFileVersion=11.0.19\n", "line 2: FileVersion \"11.0.19\" is not four numbers a.b.c.d"},
      {"big", "[version]\nFileVersion=11.0.70000.1\n", "is not four numbers"},
      {"entry", "[version]\nColour=red\n", "line 2: unknown version entry \"Colour\""},
      {"control", "[version]\ntext.Product\001Name=x\n", "holds a control character"},
      {"data", "[strings]\n|text\n", "line 2: a data line outside a [resource] section"},
      {"twice", "[resource 24 2]\n|a\n[resource 24 0x2]\n", "line 3: resource 24 0x2 given twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HMODULE m = library(c.name, c.text);
    // The library loads even when its resource file is missing or broken; the failure shows only
    // when resources are asked for.
    ASSERT_NE(m, nullptr);
    EXPECT_NE(korvResourceError(m).find(c.reason), std::string::npos) << korvResourceError(m);
    // Callers can tell a module without resources from one whose file is broken. The lookup and
    // the string load must report the same code.
    const DWORD expected = c.text ? ERROR_INVALID_DATA : ERROR_RESOURCE_DATA_NOT_FOUND;
    EXPECT_EQ(FindResourceW(m, MAKEINTRESOURCEW(2), RT_MANIFEST), nullptr);
    EXPECT_EQ(GetLastError(), expected);
    WCHAR buf[16] = {u'x'};
    EXPECT_EQ(LoadStringW(m, 100, buf, 16), 0);
    EXPECT_EQ(GetLastError(), expected);
    EXPECT_EQ(GetFileVersionInfoSizeW(path(c.name).c_str(), nullptr), 0u);
  }
  // A well-formed file without a version block.
  library("noversion", "[strings]\n100=x\n");
  // The file is valid, so the missing block is reported as absent data and not as invalid data.
  EXPECT_EQ(GetFileVersionInfoSizeW(path("noversion").c_str(), nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
}

}  // namespace
