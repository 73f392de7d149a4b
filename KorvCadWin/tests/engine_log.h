#pragma once
// Reading the engine's log sink in tests: entries of the library's general logging unit.
#include <dlfcn.h>

#include <string>
#include <vector>

#include "KorvCore/loader/mzlog.h"

namespace engine_log {

struct entryS {
  int32_t level;
  std::u16string text;
};

struct sinkS {
  int32_t (*read)(void (*)(void*, const mzLogEntryS*), void*) = nullptr;
  void (*clear)() = nullptr;
  int32_t (*setLevel)(int32_t*, int32_t) = nullptr;
};

inline const sinkS& sink() {
  static const sinkS s = [] {
    sinkS r;
    void* engine = dlopen(KORV_TEST_BRELLIX_DIR "/bin/x86/64/KorvCore.so", RTLD_NOW | RTLD_LOCAL);
    r.read = reinterpret_cast<decltype(r.read)>(dlsym(engine, "korvLogSinkRead"));
    r.clear = reinterpret_cast<decltype(r.clear)>(dlsym(engine, "korvLogSinkClear"));
    r.setLevel = reinterpret_cast<decltype(r.setLevel)>(dlsym(engine, "korvLogSetLevel"));
    return r;
  }();
  return s;
}

// Starts recording the general unit's entries from `level` on.
inline void record(int32_t level) {
  mzComLogAdmits(&mzComLogLevel, mzLOG_WARNING);  // registers the unit with the log service
  sink().setLevel(&mzComLogLevel, level);
  sink().clear();
}

inline std::vector<entryS> entries() {
  std::vector<entryS> out;
  sink().read(
      [](void* context, const mzLogEntryS* e) {
        if (e->levelVariable != &mzComLogLevel) return;
        static_cast<std::vector<entryS>*>(context)->push_back({e->level, std::u16string(e->text, size_t(e->textLength))});
      },
      &out);
  return out;
}

inline bool contains(const std::u16string& text) {
  for (const entryS& e : entries())
    if (e.text == text) return true;
  return false;
}

}  // namespace engine_log
