/*
 * Tests the wide-character C run-time calls and the folder lookups against real files and
 * environment variables. File tests work in a temporary folder that is removed afterwards. Checks
 * that need untouched process state, or that change the environment heavily, run in a child
 * process and report through its exit code, where 0 means success and each other number names the
 * step that failed.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "win/crt.h"
#include "win/environment.h"
#include "win/shell.h"

namespace fs = std::filesystem;

namespace {

// Owns a fresh folder under /tmp and deletes it with its contents when it goes out of scope.
class TempDir {
 public:
  TempDir() {
    // Must be a writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/korv-crt-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempDir() { fs::remove_all(path); }
  std::u16string wide(const std::string& relative = "") const {
    const std::string full = relative.empty() ? path : path + "/" + relative;
    return std::u16string(full.begin(), full.end());  // the temporary folder's name is ASCII
  }
  std::string path;
};

}  // namespace

TEST(Crt, OpensFilesByWidePathInTextModeButNotFolders) {
  TempDir dir;
  // The temporary stream closes at the end of this statement, so the content is on disk before the
  // file is opened. The name is written as UTF-8 bytes here and as UTF-16 below, which tests the
  // path conversion.
  std::ofstream(dir.path + "/f\xc3\xa9.txt") << "ab";
  const std::u16string file = dir.wide() + u"/f\u00e9.txt";
  // The mode is passed once as a narrow and once as a wide string, so both overloads are used.
  for (std::FILE* f : {_wfopen(file.c_str(), "rt"), _wfopen(file.c_str(), u"r,ccs=UTF-8")}) {
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 'a');
    std::fclose(f);
  }
  EXPECT_EQ(_wfopen(dir.wide().c_str(), "rt"), nullptr);  // a folder does not open as a file
  EXPECT_EQ(_wfopen((dir.wide() + u"/missing").c_str(), "r"), nullptr);

  // Mode 0 asks only whether the path exists, which a folder satisfies too; 6 asks for reading and
  // writing.
  EXPECT_EQ(_waccess(file.c_str(), 0), 0);
  EXPECT_EQ(_waccess(dir.wide().c_str(), 0), 0);
  EXPECT_EQ(_waccess(file.c_str(), 6), 0);
  EXPECT_EQ(_waccess((dir.wide() + u"/missing").c_str(), 0), -1);
}

TEST(Crt, MultibyteToWideOfOneLine) {
  // With a null destination only the length is computed, and the size of 0 does not matter. The
  // count is in UTF-16 units: 1 + 1 + 2 = 4.
  EXPECT_EQ(_mbstowcs16(nullptr, "a\xc3\xa9\xf0\x9f\x98\x80", 0), 4u);  // a, e acute, a surrogate pair
  char16_t out[8];
  EXPECT_EQ(_mbstowcs16(out, "a\xc3\xa9", 8), 2u);
  EXPECT_EQ(std::u16string(out), u"a\u00e9");
  // Fills the buffer with a known pattern so that a unit the call did not write still reads
  // 0xFFFF.
  std::memset(out, 0xFF, sizeof out);
  EXPECT_EQ(_mbstowcs16(out, "abcd", 2), 2u);  // no room for the terminator: none is written
  EXPECT_EQ(out[1], u'b');
  EXPECT_EQ(out[2], 0xFFFF);
  // A sequence cut off after its lead byte and a byte that cannot start one are both errors, not
  // replaced characters.
  EXPECT_EQ(_mbstowcs16(nullptr, "\xc3", 0), static_cast<size_t>(-1));
  EXPECT_EQ(_mbstowcs16(out, "\xfc", 8), static_cast<size_t>(-1));
}

// Exit code 0 when the copy behaves; each failure has its own code.
static int checkWideEnvironment() {
  setenv("KORV_CRT_BEFORE", "x", 1);
  // The wide copy must not exist yet, which holds only in a process where nothing has asked for it
  // before.
  if (_wenviron != nullptr) return 1;
  if (_wputenv(u"KORV_CRT_PUT=v\u00e9") != 0) return 2;
  if (_wenviron == nullptr) return 3;
  bool before = false, put = false;
  // Keeps the first copy's address, so that it can be read again after the removal below has
  // changed the environment.
  char16_t** first = _wenviron;
  for (char16_t** e = _wenviron; *e; ++e) {
    before |= std::u16string(*e) == u"KORV_CRT_BEFORE=x";
    put |= std::u16string(*e) == u"KORV_CRT_PUT=v\u00e9";
  }
  if (!before || !put) return 4;
  // The change must also reach the process environment, there as UTF-8.
  const char* process = getenv("KORV_CRT_PUT");
  if (!process || std::string(process) != "v\xc3\xa9") return 5;
  if (_wputenv(u"korv_crt_put=") != 0 || getenv("KORV_CRT_PUT")) return 6;  // removal, caseless
  for (char16_t** e = _wenviron; *e; ++e)
    if (std::u16string(*e).rfind(u"KORV_CRT_PUT=", 0) == 0) return 7;
  if (std::u16string(first[0]).empty()) return 8;  // the earlier copy is still readable
  // An empty name, a missing equals sign and a null pointer are each refused with -1.
  if (_wputenv(u"=x") != -1 || _wputenv(u"noequals") != -1 || _wputenv(nullptr) != -1) return 9;
  return 0;
}

TEST(Crt, WideEnvironmentCopyIsMadeOnDemandAndFollowsPutenv) {
  // In this style the child starts the test program anew, so _wenviron is still null there
  // whatever other tests have done.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(checkWideEnvironment()), ::testing::ExitedWithCode(0), "");
}

TEST(Shell, FoldersComeFromSettingsWithDefaults) {
  char16_t buffer[MAX_PATH];
  unsetenv("KORV_WINDOWS_DIR");
  // The path has 23 characters, and success returns the length without the terminator. A buffer of
  // 23 therefore lacks one place, and the next call returns 24.
  EXPECT_EQ(GetWindowsDirectoryW(buffer, MAX_PATH), 23u);
  EXPECT_EQ(std::u16string(buffer), u"/usr/share/korv-windows");
  EXPECT_EQ(GetWindowsDirectoryW(buffer, 23), 24u);  // too small: the size needed with the terminator
  setenv("KORV_WINDOWS_DIR", "/opt/w", 1);
  EXPECT_EQ(GetWindowsDirectoryW(buffer, MAX_PATH), 6u);
  EXPECT_EQ(std::u16string(buffer), u"/opt/w");
  unsetenv("KORV_WINDOWS_DIR");

  const char* oldTmp = getenv("TMPDIR");
  // Copied because the pointer from getenv may not survive the changes below; afterwards oldTmp
  // only tells whether the variable was set.
  const std::string savedTmp = oldTmp ? oldTmp : "";
  unsetenv("TMPDIR");
  EXPECT_EQ(GetTempPathW(MAX_PATH, buffer), 5u);
  EXPECT_EQ(std::u16string(buffer), u"/tmp/");
  setenv("TMPDIR", "/var/t", 1);
  // The separator is added when TMPDIR lacks it: 6 characters become 7, and the call with too
  // small a buffer reports 8, terminator included.
  EXPECT_EQ(GetTempPathW(MAX_PATH, buffer), 7u);
  EXPECT_EQ(std::u16string(buffer), u"/var/t/");
  EXPECT_EQ(GetTempPathW(3, buffer), 8u);
  if (oldTmp) setenv("TMPDIR", savedTmp.c_str(), 1);
  else unsetenv("TMPDIR");
}

TEST(Shell, RoamingApplicationData) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The fresh process makes its folder and removes it before it exits (exit runs no destructors).
  EXPECT_EXIT(std::exit([] {
                TempDir dir;
                const std::string folder = dir.path + "/cfg/new";
                char16_t path[MAX_PATH];
                auto is = [&](const std::string& expected) {
                  return std::u16string(path) == std::u16string(expected.begin(), expected.end());
                };
                // The folder does not exist, yet the call succeeds: without the create flag the
                // path is only reported.
                setenv("XDG_CONFIG_HOME", "/x/cfg", 1);
                if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path) != 0 || !is("/x/cfg"))
                  return 1;
                setenv("XDG_CONFIG_HOME", "relative", 1);  // ignored
                setenv("HOME", "/home/h", 1);
                if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, path) != 0 || !is("/home/h/.config")) return 2;
                // With neither variable set there is nothing to build a path from, so a negative
                // result is expected.
                unsetenv("XDG_CONFIG_HOME");
                unsetenv("HOME");
                if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, path) >= 0) return 3;
                if (SHGetFolderPathW(nullptr, 0x0005, nullptr, 0, path) >= 0) return 4;  // unknown folder
                // Neither cfg nor new exists yet, so the create flag has to make the parent folder
                // as well.
                setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
                if (SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path) != 0 || !is(folder) ||
                    !fs::is_directory(folder))
                  return 5;
                return 0;
              }()),
              ::testing::ExitedWithCode(0), "");
}
