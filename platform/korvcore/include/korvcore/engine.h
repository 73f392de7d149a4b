#pragma once
// The engine object's entry point.
#include <cstdint>

#include "korvcore/exports.h"

// Places the engine object (an interface answering "mzIComEngine", with one reference for the
// caller) into *engine and returns 0; returns 1 with *engine null when no engine is available.
KORV_ENGINE_EXPORT int32_t mzComGetEngineRemote(void** engine);
using mzComGetEngineRemoteF = int32_t (*)(void** engine);

// Diagnostics: the process's current folder at the moment the library was loaded (UTF-8).
KORV_ENGINE_EXPORT const char* korvCoreLoadFolder();
