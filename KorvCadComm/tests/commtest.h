#pragma once
// Surroundings of the catalogue connection's tests: the engine library's test interfaces (the
// application manager's record, the log sink) and the catalogue-side scriptable objects.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "KorvCore/loader/mzlog.h"
#include "KorvCore/loader/tests/engine_fixture.h"
#include "KorvCore/loader/tests/scriptable_fixture.h"
#include "korvcore/application.h"
#include "korvcore/log_service.h"

namespace commtest {

// A string for the scriptable calls' arguments.
inline mzComStringC s(const std::string& text) { return mzComStringC(text.c_str()); }

inline void* engineModule() {
  static void* const module = dlopen(KORV_TEST_BRELLIX_DIR "/bin/x86/64/KorvCore.so", RTLD_NOW | RTLD_LOCAL);
  return module;
}

inline const korvApplicationApiS& app() {
  static const korvApplicationApiS* const table = [] {
    auto fn = reinterpret_cast<korvApplicationApiF>(dlsym(engineModule(), "korvApplicationApi"));
    const korvApplicationApiS* t = nullptr;
    if (fn) fn(&t);
    return t;
  }();
  if (!table) std::abort();
  return *table;
}

inline mzEngineUnknownI* asEngine(mzIUnknown* object) { return reinterpret_cast<mzEngineUnknownI*>(object); }

inline korvApplicationStateS appState() {
  korvApplicationStateS s{};
  app().state(&s);
  return s;
}

struct ShownS {
  int32_t kind;
  std::u16string text;
  bool operator==(const ShownS&) const = default;
};
inline std::vector<ShownS> shownMessages() {
  std::vector<ShownS> out;
  for (uint32_t i = 0; i < app().messageCount(); ++i) {
    int32_t kind = -1;
    const char16_t* text = nullptr;
    app().messageAt(i, &kind, &text);
    out.push_back({kind, text ? text : u""});
  }
  return out;
}

// The entries this library wrote (its general logging unit), read from the engine's log sink; the
// unit's level is set to `level` for the life of the capture and set back to nothing after.
class LogCapture {
 public:
  explicit LogCapture(int32_t level = mzLOG_TRACE) {
    m_setLevel = reinterpret_cast<SetLevelF>(dlsym(engineModule(), "korvLogSetLevel"));
    m_read = reinterpret_cast<ReadF>(dlsym(engineModule(), "korvLogSinkRead"));
    m_clear = reinterpret_cast<void (*)()>(dlsym(engineModule(), "korvLogSinkClear"));
    mzComLogAdmits(&mzComLogLevel, mzLOG_WARNING);  // registers the unit
    m_setLevel(&mzComLogLevel, level);
    m_clear();
  }
  ~LogCapture() { m_setLevel(&mzComLogLevel, mzLOG_NOTHING); }

  std::vector<std::u16string> texts() const {
    std::vector<std::u16string> out;
    m_read(
        [](void* context, const mzLogEntryS* e) {
          if (e->levelVariable == &mzComLogLevel)
            static_cast<std::vector<std::u16string>*>(context)->emplace_back(e->text, size_t(e->textLength));
        },
        &out);
    return out;
  }
  bool has(const std::u16string& text) const {
    for (const std::u16string& t : texts())
      if (t == text) return true;
    return false;
  }
  // The position of the first entry equal to text at or after `from`, -1 when none.
  int indexOf(const std::u16string& text, int from = 0) const {
    const std::vector<std::u16string> all = texts();
    for (int i = from; i < int(all.size()); ++i)
      if (all[size_t(i)] == text) return i;
    return -1;
  }
  void clear() { m_clear(); }

 private:
  using SetLevelF = int32_t (*)(int32_t*, int32_t);
  using ReadF = int32_t (*)(void (*)(void*, const mzLogEntryS*), void*);
  SetLevelF m_setLevel = nullptr;
  ReadF m_read = nullptr;
  void (*m_clear)() = nullptr;
};

// Fixture for tests that share one process: the engine library bound from the build's install
// tree, the scriptable classes and the application manager's record reset around each test.
class CommTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 0); }
  void SetUp() override {
    script_fixture::api().reset();
    app().reset();
    mzComLastErrorStore().get().release();
  }
  void TearDown() override {
    script_fixture::api().reset();
    app().reset();
  }
};

}  // namespace commtest
