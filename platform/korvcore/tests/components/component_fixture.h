#pragma once
// The engine library bound from the build's install tree, its components created by class name as
// dispatch handles of the add-in's client, and the catalogue-side scriptable objects.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "KorvCore/loader/mzcomdsp.h"
#include "KorvCore/loader/mzengine.h"
#include "KorvCore/loader/mzlasterror.h"
#include "KorvCore/loader/tests/scriptable_fixture.h"
#include "korvcore/application.h"

namespace component_fixture {

// The engine's application manager record, from the install tree's engine library.
inline const korvApplicationApiS& app() {
  static const korvApplicationApiS* const table = [] {
    void* module = dlopen(KORV_TEST_BRELLIX_DIR "/bin/x86/64/KorvCore.so", RTLD_NOW | RTLD_LOCAL);
    const korvApplicationApiS* t = nullptr;
    if (auto fn = reinterpret_cast<korvApplicationApiF>(dlsym(module, "korvApplicationApi"))) fn(&t);
    return t;
  }();
  return *table;
}

class ComponentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 0); }
  void SetUp() override {
    script_fixture::api().reset();
    mzComLastErrorStore().get().release();
  }
  void TearDown() override { script_fixture::api().reset(); }

  // A method call by name; the status.
  static uint32_t call(const mzIDispatchC& target, const char* name, const mzComVariantArrayC& arguments,
                       mzComVariantC& result) {
    return mzComInvokeByName(target, mzComStringC(name), 1, arguments, result);
  }
  template <class... V>
  static mzComVariantArrayC args(const V&... values) {
    mzComVariantArrayC out;
    (out.append(mzComVariantC(values)), ...);
    return out;
  }
};

}  // namespace component_fixture
