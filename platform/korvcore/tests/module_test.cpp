/*
 * Loads the engine library from the install tree, binding its symbols at once, and checks that it
 * exports korvCoreVersion.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

TEST(KorvCoreModule, LoadsFromTheInstallTree) {
  const std::string path = std::string(KORV_TEST_ENGINE_DIR) + "/KorvCore.so";
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  EXPECT_NE(dlsym(module, "korvCoreVersion"), nullptr);
  dlclose(module);
}
