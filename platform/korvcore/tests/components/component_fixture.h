#pragma once
// The engine library bound from the build's install tree, its components created by class name as
// dispatch handles of the add-in's client, and the catalogue-side scriptable objects.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "KorvCore/loader/mzcomdsp.h"
#include "KorvCore/loader/mzengine.h"
#include "KorvCore/loader/mzlasterror.h"
#include "KorvCore/loader/tests/scriptable_fixture.h"

namespace component_fixture {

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
