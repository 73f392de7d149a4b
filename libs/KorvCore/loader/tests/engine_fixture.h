#pragma once
// Helpers for tests that talk to the engine: the engine is process-wide state (obtained once,
// started by count), so each case runs in a fresh process (a death test re-executing the binary)
// pointed at the build's install tree, and reports failed checks through its exit code. The
// engine library's test interface tells what the engine saw.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>

#include "KorvCore/loader/tests/fresh_process.h"
#include "KorvCore/loader/mzcombase.h"
#include "korvcore/engine.h"


namespace engine_fixture {

inline void runWithEngine(const std::function<void()>& body) {
  runInFreshProcess([&] {
    setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
    setenv("BRELLIX_NOSTARTENV", "1", 1);
    body();
  });
}

// The engine library's test interface (the library the loader loads from the install tree).
struct EngineProbeS {
  void (*stats)(korvEngineStatsS*) = nullptr;
  void (*reset)() = nullptr;
  void (*failExports)(int32_t) = nullptr;
  void (*failStarts)(int32_t, int32_t) = nullptr;
  int32_t (*pair)(int32_t, const char*, mzEngineIIDS*) = nullptr;
  int32_t (*post)(uint32_t, void (*)(void*), void*) = nullptr;
  uint32_t (*threadId)() = nullptr;

  korvEngineStatsS now() const {
    korvEngineStatsS s{};
    stats(&s);
    return s;
  }
};

inline const EngineProbeS& probe() {
  static const EngineProbeS p = [] {
    EngineProbeS r;
    const std::string path = std::string(KORV_TEST_ENGINE_DIR) + "/KorvCore.so";
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    CHILD_CHECK(module != nullptr);
    r.stats = reinterpret_cast<decltype(r.stats)>(dlsym(module, "korvEngineGetStats"));
    r.reset = reinterpret_cast<decltype(r.reset)>(dlsym(module, "korvEngineReset"));
    r.failExports = reinterpret_cast<decltype(r.failExports)>(dlsym(module, "korvEngineFailNextExports"));
    r.failStarts = reinterpret_cast<decltype(r.failStarts)>(dlsym(module, "korvEngineFailNextStarts"));
    r.pair = reinterpret_cast<decltype(r.pair)>(dlsym(module, "korvEngineMarshallerPair"));
    r.post = reinterpret_cast<decltype(r.post)>(dlsym(module, "korvEnginePost"));
    r.threadId = reinterpret_cast<decltype(r.threadId)>(dlsym(module, "korvEngineCurrentThreadId"));
    CHILD_CHECK(r.stats && r.reset && r.failExports && r.failStarts && r.pair && r.post && r.threadId);
    return r;
  }();
  return p;
}

// A framework object answering "mzIUnknown" and, optionally, one more interface name with itself.
class TestObjectC : public mzComBaseC {
 public:
  explicit TestObjectC(const char* answers = nullptr) : m_answers(answers) {}
  int32_t queryInterface(const mzIIDS& id, mzIUnknown*& out) override {
    if (m_answers && mzIIDSEqualName(id, m_answers)) {
      mzComSlotAssign(out, this);
      return 0;
    }
    return mzComBaseC::queryInterface(id, out);
  }

 private:
  const char* m_answers;
};

}  // namespace engine_fixture
