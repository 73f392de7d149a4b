// Installs the tear-off creator of proxyObjectC when the module is loaded. Kept apart from the
// tear-offs themselves: the module links this library whole, programs that pick single parts of it
// install the creator where they need it.
#include "KorvCore/loader/proxytearoff.h"

namespace {
const bool g_tearOffsInstalled = (proxySetTearOffFactory(&mzProxyCreateTearOff), true);
}  // namespace
