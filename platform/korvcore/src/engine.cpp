#include "korvcore/engine.h"

#include <unistd.h>

#include <string>

namespace {

// Recorded while the library is being loaded: the loader switches the current folder to the
// engine folder for the duration of the load.
const std::string& loadFolder() {
  static const std::string folder = [] {
    char buffer[4096];
    return std::string(getcwd(buffer, sizeof buffer) ? buffer : "");
  }();
  return folder;
}

[[maybe_unused]] const std::string& recordedAtLoad = loadFolder();

}  // namespace

KORV_ENGINE_EXPORT int32_t mzComGetEngineRemote(void** engine) {
  // The engine object itself is not available yet.
  if (engine) *engine = nullptr;
  return 1;
}

KORV_ENGINE_EXPORT const char* korvCoreLoadFolder() { return loadFolder().c_str(); }
