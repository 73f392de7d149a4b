#include "korvcore/exports.h"

// Version of the engine stand-in, for diagnostics.
KORV_ENGINE_EXPORT const char* korvCoreVersion() { return "KorvCore stand-in 1"; }
