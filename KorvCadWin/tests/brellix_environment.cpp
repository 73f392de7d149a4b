// Every test of this program may reach the engine: BRELLIX names the build's install tree unless
// the environment already names one. Set before any test runs, since the engine is bound once per
// process.
#include <cstdlib>

namespace {
const int s_brellix = setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 0);
}  // namespace
