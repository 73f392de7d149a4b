// Log client and trace frames against the engine's log service of the build's install tree, whose
// sink records every entry it writes; the fallback without a log export runs against an engine
// library that lacks it.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "KorvCore/loader/tests/fresh_process.h"
#include "KorvCore/loader/mzlog.h"
#include "KorvCore/loader/mzprocess.h"
#include "win/messagebox.h"


namespace {

// Holds its own copies of the strings, so entries can be compared after the sink has been cleared.
struct Entry {
  int32_t level;
  int32_t line;
  std::string file, signature;
  std::u16string text;
};

// The engine's test exports, reached through the library the loader mapped.
struct EngineSink {
  // Calls the function once per recorded entry, passing the context pointer through, and returns a
  // count.
  int32_t (*read)(void (*)(void*, const mzLogEntryS*), void*);
  void (*clear)();
  // Returns 0 for a level variable the service knows and 1 for one it does not.
  int32_t (*setLevel)(int32_t*, int32_t);

  static EngineSink& get() {
    // Initialised once per process. RTLD_NOLOAD finds the engine only if it is already mapped, so
    // something must bind the log service before the first call; otherwise the empty sink would be
    // kept and its null pointers never replaced.
    static EngineSink sink = [] {
      void* engine = dlopen(KORV_TEST_ENGINE_DIR "/KorvCore.so", RTLD_NOW | RTLD_NOLOAD);
      EngineSink s{};
      if (!engine) return s;
      s.read = reinterpret_cast<decltype(s.read)>(dlsym(engine, "korvLogSinkRead"));
      s.clear = reinterpret_cast<decltype(s.clear)>(dlsym(engine, "korvLogSinkClear"));
      s.setLevel = reinterpret_cast<decltype(s.setLevel)>(dlsym(engine, "korvLogSetLevel"));
      return s;
    }();
    return sink;
  }

  // The entries of the library's core unit since the last clear.
  std::vector<Entry> entries() const {
    std::vector<Entry> out;
    // A lambda without captures converts to the plain function pointer the export takes, so the
    // output vector travels through the context argument.
    read(
        [](void* context, const mzLogEntryS* e) {
          // The sink also receives entries of other units, which would upset the exact comparisons
          // in the tests.
          if (e->levelVariable != &mzComLogLevel) return;
          static_cast<std::vector<Entry>*>(context)->push_back(
              {e->level, e->line, e->sourceFile, e->signature, std::u16string(e->text, size_t(e->textLength))});
        },
        &out);
    return out;
  }
};

std::vector<std::u16string> texts(const std::vector<Entry>& entries) {
  std::vector<std::u16string> out;
  for (const Entry& e : entries) out.push_back(e.text);
  return out;
}

class MzLog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 0); }

  void SetUp() override {
    // The first level test binds the engine's service and registers the unit.
    mzComLogAdmits(&mzComLogLevel, mzLOG_WARNING);
    ASSERT_TRUE(mzComLogServiceIsEngine());
    ASSERT_NE(EngineSink::get().read, nullptr);
    // Comes last, so that entries from binding or from earlier tests are gone before the test body
    // starts.
    EngineSink::get().clear();
  }
  void TearDown() override { setLevel(mzLOG_NOTHING); }

  static void setLevel(int32_t level) { ASSERT_EQ(EngineSink::get().setLevel(&mzComLogLevel, level), 0); }
  static std::vector<Entry> entries() { return EngineSink::get().entries(); }
};

// ---- traced functions of the kind the framework writes --------------------------------------

int g_workDone = 0;

// The macro's last argument is a call of this same function. The counter stands behind the macro,
// so the tests can check that the work below runs once per call, traced or not.
int tracedLeaf(int x) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "tracedLeaf(x)", tracedLeaf(x));
  ++g_workDone;
  if (x < 0) throw std::runtime_error("negative");
  return x * 2;
}

// Only its address matters: the catching test compares pointers to see that the thrown value
// arrives unchanged.
const int g_thrown = 0;

void tracedThrowing() {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "tracedThrowing()", tracedThrowing());
  throw &g_thrown;
}

int tracedOuter(int x) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "tracedOuter(x)", tracedOuter(x));
  ++g_workDone;
  return tracedLeaf(x) + 1;
}

TEST_F(MzLog, UnitLevelDecidesWhichEntriesAreWritten) {
  struct Case {
    int32_t unitLevel;
    // At the progress level the frame is admitted but the checkpoint, logged at trace level, is
    // not.
    std::vector<std::u16string> expected;
  } cases[] = {
      {mzLOG_PROGRESS, {u"Enter Frame startUp()", u"Leave Frame startUp()"}},
      {mzLOG_TRACE, {u"Enter Frame startUp()", u"checkpoint", u"Leave Frame startUp()"}},
      {mzLOG_NOTHING, {}},
  };
  for (const Case& c : cases) {
    setLevel(c.unitLevel);
    EngineSink::get().clear();
    {
      // The leave entry is written when the frame is destroyed, so the inner block has to close
      // before the entries are read.
      traceFrameC frame("loader/startup.cpp", "int startUp()", 12, "startUp()", mzLOG_PROGRESS);
      MZ_LOG(mzComLogLevel, mzLOG_TRACE, "checkpoint");
    }
    EXPECT_EQ(texts(entries()), c.expected) << "unit level " << c.unitLevel;
  }
}

TEST_F(MzLog, EntryCarriesFileSignatureLineAndLevel) {
  setLevel(mzLOG_TRACE);
  { traceFrameC frame("loader/a.cpp", "void a(int)", 77, mzComStringC("a(n)"), mzLOG_TRACE); }
  const std::vector<Entry> got = entries();
  ASSERT_EQ(got.size(), 2u);
  for (const Entry& e : got) {
    EXPECT_EQ(e.file, "loader/a.cpp");
    EXPECT_EQ(e.signature, "void a(int)");
    EXPECT_EQ(e.line, 77);
    EXPECT_EQ(e.level, mzLOG_TRACE);
  }
}

TEST_F(MzLog, FrameAdmittedOnlyAtItsCloseWritesBareLeave) {
  setLevel(mzLOG_NOTHING);
  {
    // The frame opens while nothing is admitted and closes after the level was raised. No enter
    // entry exists, and the leave entry lacks the title "b()", while file, signature and line are
    // still there.
    traceFrameC frame("loader/b.cpp", "void b()", 5, "b()", mzLOG_TRACE);
    setLevel(mzLOG_TRACE);
  }
  const std::vector<Entry> got = entries();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, u"Leave Frame");
  EXPECT_EQ(got[0].file, "loader/b.cpp");
  EXPECT_EQ(got[0].signature, "void b()");
  EXPECT_EQ(got[0].line, 5);
}

TEST_F(MzLog, TracedFunctionLogsAndPassesOnItsException) {
  setLevel(mzLOG_TRACE);
  g_workDone = 0;
  try {
    tracedLeaf(-1);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "negative");
  }
  // The counter is raised before the throw, so 1 means the failing body ran exactly once and was
  // not repeated by the tracing.
  EXPECT_EQ(g_workDone, 1);
  const std::vector<Entry> got = entries();
  ASSERT_EQ(texts(got), (std::vector<std::u16string>{u"Enter Frame tracedLeaf(x)", u"Exception in tracedLeaf(x)",
                                                      u"Leave Frame tracedLeaf(x)"}));
  EXPECT_EQ(got[0].level, mzLOG_TRACE);
  // The exception entry is a warning although the frame around it is logged at trace level; it
  // carries the frame's line.
  EXPECT_EQ(got[1].level, mzLOG_WARNING);
  EXPECT_EQ(got[1].line, got[0].line);
  EXPECT_NE(got[0].signature.find("tracedLeaf"), std::string::npos);

  // The exception object itself reaches the caller.
  try {
    tracedThrowing();
    ADD_FAILURE() << "no exception";
  } catch (const int* e) {
    EXPECT_EQ(e, &g_thrown);
  }
}

TEST_F(MzLog, NestedTracedFunctionsKeepTheirFramesPaired) {
  setLevel(mzLOG_TRACE);
  g_workDone = 0;
  // tracedLeaf(3) gives 6 and the outer function adds 1. Each outer call raises the counter twice,
  // once per function, so two calls leave it at 4.
  EXPECT_EQ(tracedOuter(3), 7);
  EXPECT_EQ(tracedOuter(4), 9);
  EXPECT_EQ(g_workDone, 4);
  const std::vector<std::u16string> once = {u"Enter Frame tracedOuter(x)", u"Enter Frame tracedLeaf(x)",
                                            u"Leave Frame tracedLeaf(x)", u"Leave Frame tracedOuter(x)"};
  std::vector<std::u16string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(texts(entries()), twice);

  // Without the level the work runs once per call and nothing is written.
  setLevel(mzLOG_NOTHING);
  EngineSink::get().clear();
  EXPECT_EQ(tracedOuter(1), 3);
  // 1 * 2 + 1 = 3, and the counter goes from 4 to 6.
  EXPECT_EQ(g_workDone, 6);
  EXPECT_TRUE(entries().empty());
}

TEST(MzLogProcess, UnitsAreDeregisteredAtUnload) {
  runInFreshProcess([] {
    setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
    // Needs a fresh process: any earlier level test would already have fetched the level.
    CHILD_CHECK(mzComLogLevel == mzLOG_NOT_FETCHED);
    mzComLogAdmits(&mzComLogLevel, mzLOG_TRACE);
    CHILD_CHECK(mzComLogLevel != mzLOG_NOT_FETCHED);
    EngineSink& sink = EngineSink::get();
    CHILD_CHECK(sink.setLevel(&mzComLogLevel, mzLOG_TRACE) == 0);
    CHILD_CHECK(mzComLogLevel == mzLOG_TRACE);
    // Running the exit callbacks by hand allows the state after deregistration to be checked while
    // the process is still alive.
    mzRunExitCallbacks();
    // The service no longer knows the variable and never writes to it again.
    CHILD_CHECK(sink.setLevel(&mzComLogLevel, mzLOG_PROGRESS) == 1);
    CHILD_CHECK(mzComLogLevel == mzLOG_TRACE);
  });
}

TEST(MzLogProcess, WithoutLogExportNothingIsWrittenAndNoMessageIsShown) {
  runInFreshProcess([] {
    // This tree's engine library has no log export, so the client has to use its fallback.
    setenv("BRELLIX", KORV_TEST_BUILD_DIR "/test-trees/nolog", 1);
    setenv("BRELLIX_NOSTARTENV", "1", 1);
    korvResetMessageBoxes();
    g_workDone = 0;
    // 2 * 2 + 1 = 5. This call does two pieces of work and the throwing leaf call one more, which
    // gives the 3 checked below.
    CHILD_CHECK(tracedOuter(2) == 5);
    bool thrown = false;
    try {
      tracedLeaf(-1);
    } catch (const std::runtime_error&) {
      thrown = true;
    }
    CHILD_CHECK(thrown);
    MZ_LOG(mzComLogLevel, mzLOG_WARNING, "warning");
    CHILD_CHECK(g_workDone == 3);
    CHILD_CHECK(!mzComLogServiceIsEngine());
    CHILD_CHECK(mzComLogLevel == mzLOG_NOT_FETCHED);
    CHILD_CHECK(korvTakeMessageBoxes().empty());
    // The fallback answers for the log service's interface.
    const mzLogServiceS* service = mzComLogService();
    // Length 0 marks the identifier as a name.
    mzEngineIIDS id{0, "mzILogService"};
    void* out = nullptr;
    CHILD_CHECK(service->serviceQuery(&id, &out) == 0 && out == service);
    mzEngineIIDS other{0, "mzIComEngine"};
    CHILD_CHECK(service->serviceQuery(&other, &out) != 0);
    // The real engine, which serves the strings here, saw no entry.
    void* real = dlopen(KORV_TEST_ENGINE_DIR "/KorvCore.so", RTLD_NOW | RTLD_NOLOAD);
    CHILD_CHECK(real != nullptr);
    auto read = reinterpret_cast<int32_t (*)(void (*)(void*, const mzLogEntryS*), void*)>(dlsym(real, "korvLogSinkRead"));
    // Only the returned count matters here, so no callback is passed.
    CHILD_CHECK(read && read(nullptr, nullptr) == 0);
  });
}

}  // namespace
