// A module loaded privately, with its own copy of the stand-in, sees the program's windows,
// properties, formats and memory blocks: the state is one per process.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "win/clipboard.h"
#include "win/globalmem.h"
#include "win/window.h"

namespace {

TEST(ProcessState, AModuleWithItsOwnCopySeesTheProgramsWindowsAndBlocks) {
  // RTLD_LOCAL keeps the module's symbols out of the global scope, so the test reaches them
  // through dlsym alone. RTLD_NOW resolves its functions at once, so an unresolved one fails here.
  void* module = dlopen((std::string(KORV_TEST_WIN_FIXTURE_DIR) + "/korvwin_fixture_shared.so").c_str(),
                        RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  // The compiler cannot check these casts; each type has to match the function the module exports.
  auto getProp = reinterpret_cast<HANDLE (*)(HWND, LPCWSTR)>(dlsym(module, "korvFixtureGetProp"));
  auto isWindow = reinterpret_cast<BOOL (*)(HWND)>(dlsym(module, "korvFixtureIsWindow"));
  auto format = reinterpret_cast<UINT (*)(LPCWSTR)>(dlsym(module, "korvFixtureFormat"));
  auto alloc = reinterpret_cast<HGLOBAL (*)(SIZE_T)>(dlsym(module, "korvFixtureAlloc"));
  ASSERT_TRUE(getProp && isWindow && format && alloc);

  const HWND w = CreateWindowExW(0, u"Shared", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  int value = 0;
  SetPropW(w, u"KorvSharedProbe", &value);
  EXPECT_TRUE(isWindow(w));
  EXPECT_EQ(getProp(w, u"korvsharedprobe"), &value);
  EXPECT_EQ(format(u"KORV_SHARED_FORMAT"), RegisterClipboardFormatW(u"KORV_SHARED_FORMAT"));
  // The block is made by the module but measured and freed by the program, which works only if
  // both use one table.
  const HGLOBAL block = alloc(12);
  EXPECT_EQ(GlobalSize(block), 12u) << "a block of the module is the program's";
  EXPECT_EQ(GlobalFree(block), nullptr);
  DestroyWindow(w);
  // This calls into the module, so it has to come before dlclose.
  EXPECT_FALSE(isWindow(w));
  dlclose(module);
}

}  // namespace
