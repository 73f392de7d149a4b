/*
 * Checks how an address inside the process is turned into the UTF-16 path of the module that
 * contains it, and how a file name is cut from a path. Expected paths come from the system itself:
 * the /proc/self/exe link for the program, and dladdr for a library loaded at run time. Lookups
 * are cached, so the order matters in the library test: the cache is filled before the library is
 * loaded.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "KorvCore/loader/mzmodules.h"
#include "win/unicode.h"

namespace {
std::u16string executablePath() {
  char buffer[4096];
  // readlink writes no terminator, so the length comes from its result; a failure gives the empty
  // text.
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  return korvUtf8ToUtf16(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0));
}
}  // namespace

TEST(ModulePaths, ThisModuleAndTheExecutable) {
  // The library is linked into the test program: its module is the executable.
  EXPECT_EQ(std::u16string(mzThisModulePath()), executablePath());
  EXPECT_EQ(std::u16string(mzThisModuleName()), u"loader_tests");
  EXPECT_EQ(mzThisModulePath(), mzThisModulePath());  // computed once, kept
  EXPECT_EQ(mzExecutablePath(), executablePath());
  EXPECT_EQ(mzExecutableName(), u"loader_tests");
  EXPECT_EQ(mzModulePathOf(reinterpret_cast<const void*>(&executablePath)), executablePath());
}

TEST(ModulePaths, ALibraryLoadedAfterTheFirstLookupIsFound) {
  ASSERT_FALSE(mzModulePathOf(reinterpret_cast<const void*>(&mzThisModulePath)).empty());  // cache filled
  // A library of the C run-time that nothing here links.
  const char* name = "libresolv.so.2";
  // RTLD_NOLOAD only asks whether the library is resident. If it were, the first lookup could have
  // cached it already and the test would show nothing.
  ASSERT_EQ(dlopen(name, RTLD_NOW | RTLD_NOLOAD), nullptr) << "already loaded";
  void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  void* function = dlsym(library, "__b64_ntop");
  ASSERT_NE(function, nullptr);
  Dl_info info{};
  ASSERT_NE(dladdr(function, &info), 0);
  EXPECT_EQ(mzModulePathOf(function), korvUtf8ToUtf16(info.dli_fname));
  EXPECT_EQ(mzModulePathOf(function), korvUtf8ToUtf16(info.dli_fname));  // now from the cache
  EXPECT_NE(korvUtf16ToUtf8(mzModulePathOf(function)).find("/libresolv.so.2"), std::string::npos);
  dlclose(library);
}

TEST(ModulePaths, AddressesOutsideEveryModuleGiveTheEmptyText) {
  EXPECT_EQ(mzModulePathOf(nullptr), u"");
  std::vector<int> heap(4);
  EXPECT_EQ(mzModulePathOf(heap.data()), u"");
  char16_t buffer[4] = {u'a', u'b', u'c', u'd'};
  // Without a module the buffer still gets a terminator in place of its old first character.
  mzModulePathOf(nullptr, buffer, 4);
  EXPECT_EQ(buffer[0], 0);
}

TEST(ModulePaths, ALongPathIsCutToTheCallersBuffer) {
  const std::u16string full = executablePath();
  ASSERT_GT(full.size(), 6u);
  char16_t buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  // Capacity 5 leaves room for four characters and the terminator.
  mzModulePathOf(reinterpret_cast<const void*>(&executablePath), buffer, 5);
  EXPECT_EQ(std::u16string(buffer), full.substr(0, 4));
  EXPECT_EQ(buffer[5], u'#');  // nothing written past the capacity
  mzModulePathOf(reinterpret_cast<const void*>(&executablePath), buffer, 0);
  // Still the first character from the previous call.
  EXPECT_EQ(buffer[0], full[0]);  // capacity 0: untouched
}

TEST(ModulePaths, FileNameFollowsTheLastSeparatorOfEitherKind) {
  const struct {
    const char16_t* path;
    const char16_t* name;
  } cases[] = {
      {u"C:\\dir/sub\\file.dll", u"file.dll"},
      {u"/usr\\odd/lib.so", u"lib.so"},
      {u"plain", u"plain"},
      {u"ends/", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(mzPathFileName(c.path), c.name) << korvUtf16ToUtf8(c.path);
}
