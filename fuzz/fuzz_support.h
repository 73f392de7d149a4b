#pragma once
// Shared by the fuzz targets: the build's install tree for the run-time loaded libraries, a check
// that stops the run with a message, and input text helpers.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace korvfuzz {

// Points the engine and tree loaders at the build's install tree; call once, before the first binding.
inline void useInstallTree() {
  setenv("BRELLIX", KORV_FUZZ_BRELLIX_DIR, 1);
  setenv("BRELLIX_NOSTARTENV", "1", 1);
  unsetenv("BRELLIX_INSTALLDIR");
  unsetenv("ENABLE_BASELOG");
}

// A broken invariant: report it and abort, so that the fuzzer keeps the input.
[[noreturn]] inline void fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n%s\n", what, detail.c_str());
  std::fflush(stderr);
  abort();
}
#define KORV_FUZZ_CHECK(cond, detail) \
  do {                                \
    if (!(cond)) ::korvfuzz::fail(#cond, (detail)); \
  } while (0)

inline std::string_view bytesOf(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace korvfuzz
