#pragma once
// The engine the host tools' texts and calls by name need: this build's install tree, set before
// the first test runs.
#include <stdlib.h>

namespace toolsTestEnv {
inline const bool kEngineFolderSet = (setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 0), true);
}  // namespace toolsTestEnv
