/*
 * Loads, searches and frees shared objects through the Windows calls and checks the handles
 * against what dladdr reports, then does the same kind of comparison for the current directory
 * with getcwd and realpath. Paths go in as UTF-16, some with backslashes, and the directory comes
 * back with slashes.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "win/library.h"
#include "win/unicode.h"

namespace {

std::u16string wide(const std::string& text) { return korvUtf8ToUtf16(text); }

// Replacing single bytes before the conversion is sound because in UTF-8 a slash byte never occurs
// inside a longer character.
std::u16string withBackslashes(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return wide(path);
}

const std::string kEngine = std::string(KORV_TEST_ENGINE_DIR) + "/KorvCore.so";
const std::string kFixtures = KORV_TEST_WIN_FIXTURE_DIR;

}  // namespace

TEST(LoadLibrary, ModuleIsItsBaseAddressAndLoadsAreCounted) {
  HMODULE module = LoadLibraryExW(withBackslashes(kEngine).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(module, nullptr);
  FARPROC entry = GetProcAddress(module, "korvCoreVersion");
  ASSERT_NE(entry, nullptr);
  // dladdr finds the base of the object that holds the function, which gives a value for the
  // handle that does not depend on LoadLibraryExW.
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(entry), &info), 0);
  EXPECT_EQ(info.dli_fbase, static_cast<void*>(module));
  EXPECT_EQ(GetProcAddress(module, "noSuchExport"), nullptr);

  EXPECT_EQ(LoadLibraryW(wide(kEngine).c_str()), module);  // same module, second load
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_NE(GetProcAddress(module, "korvCoreVersion"), nullptr);  // still loaded once
  EXPECT_TRUE(FreeLibrary(module));
  // Two loads were balanced by two frees, so the handle names no loaded module now and a third
  // free is refused.
  EXPECT_FALSE(FreeLibrary(module));
}

TEST(LoadLibrary, FailuresGiveNull) {
  EXPECT_EQ(LoadLibraryW((wide(kFixtures) + u"/missing.so").c_str()), nullptr);
  EXPECT_EQ(LoadLibraryW(u""), nullptr);
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "korvCoreVersion"), nullptr);
  EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST(LoadLibrary, AlteredSearchPathFindsDependenciesNextToTheLibrary) {
  // The load without the flag has to come first: once the dependency is in the process, the
  // dynamic loader could reuse it and the plain load would succeed.
  const std::u16string user = withBackslashes(kFixtures + "/korvwin_fixture_user.so");
  // Without the flag the dependency is not on the search path.
  ASSERT_EQ(LoadLibraryExW(user.c_str(), nullptr, 0), nullptr);

  HMODULE module = LoadLibraryExW(user.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(module, nullptr);
  auto value = reinterpret_cast<int (*)()>(GetProcAddress(module, "korvFixtureUserValue"));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value(), 4712);
  EXPECT_TRUE(FreeLibrary(module));
}

// The C library's own function, which no sanitizer runtime replaces (they do replace dlopen).
TEST(LoadLibrary, FindsExportsOfModulesLoadedOtherwise) {
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&gnu_get_libc_version), &info), 0);
  EXPECT_NE(GetProcAddress(reinterpret_cast<HMODULE>(info.dli_fbase), "gnu_get_libc_version"), nullptr);
}

TEST(CurrentDirectory, SetAndGetWithWindowsSeparators) {
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/korv_cwd_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  char resolved[4096];
  // The system reports the directory with links resolved, so the expected path is resolved too in
  // case /tmp is a link.
  ASSERT_NE(realpath(pattern, resolved), nullptr);
  const std::u16string target = wide(resolved);

  ASSERT_TRUE(SetCurrentDirectoryW(withBackslashes(resolved).c_str()));
  // A size of 0 asks for the room needed, terminator included, while a call that succeeds returns
  // the length without it. A path of 20 characters gives 21 here and 20 below.
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  EXPECT_EQ(needed, target.size() + 1);
  std::u16string small(3, u'x');
  EXPECT_EQ(GetCurrentDirectoryW(3, small.data()), needed);  // too small: size needed
  std::u16string buffer(needed, 0);
  EXPECT_EQ(GetCurrentDirectoryW(needed, buffer.data()), target.size());
  EXPECT_EQ(std::u16string(buffer.c_str()), target);

  EXPECT_FALSE(SetCurrentDirectoryW((target + u"/missing").c_str()));
  EXPECT_FALSE(SetCurrentDirectoryW(u""));
  // The directory belongs to the whole process, so it is put back for later tests before the
  // temporary one is removed.
  ASSERT_TRUE(SetCurrentDirectoryW(wide(saved).c_str()));
  rmdir(resolved);
}
