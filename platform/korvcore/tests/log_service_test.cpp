// The log service, through its exported table and the engine-side controls: unit levels, entry
// fields, the log file, deregistration and logging from many threads.
#include <atomic>
#include <cstring>
#include <map>
#include <thread>

#include "service_tables.h"

namespace {

// Level variables of two units, module globals as the units' own are (the service names a unit by
// the module holding its variable).
int32_t unit = mzLOG_NOT_FETCHED;
int32_t other = mzLOG_NOT_FETCHED;

struct SeenEntry {
  uint64_t sequence;
  int32_t level, line;
  std::string sourceFile, signature, category;
  std::u16string text;
  int64_t value1, value2;
  const int32_t* levelVariable;
  uint32_t processId, threadId;
};

// Levels, settings and the in-memory sink belong to the library and outlast a test, so SetUp and
// TearDown both reset them. Entries written through write are checked against the level in a
// unit's variable; entries reads back what passed.
class LogServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& t = ServiceTables::get();
    log = t.log;
    ASSERT_NE(log, nullptr);
    sinkRead = t.exported<decltype(sinkRead)>("korvLogSinkRead");
    sinkClear = t.exported<decltype(sinkClear)>("korvLogSinkClear");
    setLevel = t.exported<decltype(setLevel)>("korvLogSetLevel");
    setDefault = t.exported<decltype(setDefault)>("korvLogSetDefaultLevel");
    reload = t.exported<decltype(reload)>("korvLogReloadSettings");
    ASSERT_TRUE(sinkRead && sinkClear && setLevel && setDefault && reload);
    env.set("KORV_LOG_LEVEL", nullptr);  // the engine's defaults, whatever the caller's settings
    env.set("KORV_LOG_FILE", nullptr);
    // The reload takes its settings from the environment, so both variables must be cleared before
    // it runs.
    reload();
    sinkClear();
    unit = other = mzLOG_NOT_FETCHED;
  }
  void TearDown() override {
    // The variables are forgotten first so that the final reload does not write to them; the
    // environment is restored before that reload so that it takes the caller's settings again.
    log->forgetLevel(&unit);
    log->forgetLevel(&other);
    sinkClear();
    env.restore();
    reload();
  }

  // The service may store a new level from another thread, so the variable is read atomically;
  // relaxed order is enough because no other data depends on it.
  static int32_t read(const int32_t* variable) { return __atomic_load_n(variable, __ATOMIC_RELAXED); }

  // Returns the service's status: 0 for a written entry, 1 for one the unit's level held back. The
  // log file test looks for this fixed source name, line and signature.
  int64_t write(int32_t level, const char* text, int32_t* variable = nullptr) {
    Str t(text);
    return log->writeEntry(variable ? variable : &unit, level, "libs/KorvCore/loader/mzcom.cpp",
                           "int mzComDemo(int)", 42, t.cptr());
  }

  std::vector<SeenEntry> entries() {
    std::vector<SeenEntry> out;
    // The callback is a plain function pointer, so the lambda captures nothing and gets the vector
    // through the context argument. The text is copied by its stated length, not up to a null.
    sinkRead(
        [](void* context, const mzLogEntryS* e) {
          static_cast<std::vector<SeenEntry>*>(context)->push_back(
              {e->sequence, e->level, e->line, e->sourceFile, e->signature, e->category,
               std::u16string(e->text, size_t(e->textLength)), e->value1, e->value2, e->levelVariable,
               e->processId, e->threadId});
        },
        &out);
    return out;
  }

  const mzLogServiceS* log = nullptr;
  int32_t (*sinkRead)(void (*)(void*, const mzLogEntryS*), void*) = nullptr;
  void (*sinkClear)() = nullptr;
  int32_t (*setLevel)(int32_t*, int32_t) = nullptr;
  void (*setDefault)(int32_t) = nullptr;
  void (*reload)() = nullptr;
  EnvScope env;
};

TEST_F(LogServiceTest, QueryAnswersTheLogInterface) {
  mzEngineIIDS id{};
  std::strcpy(id.data, "mzILogService");
  void* out = nullptr;
  EXPECT_EQ(log->serviceQuery(&id, &out), 0);
  EXPECT_EQ(out, log);
  std::strcpy(id.data, "mzIPathService2");
  EXPECT_EQ(log->serviceQuery(&id, &out), 1);
}

// Fetching replaces mzLOG_NOT_FETCHED with the level in force, here mzLOG_NOTHING, so even a
// warning is refused with status 1.
TEST_F(LogServiceTest, FetchWritesTheDefaultLevelWhichWritesNothing) {
  ASSERT_EQ(log->fetchLevel(&unit), 0);
  EXPECT_EQ(read(&unit), mzLOG_NOTHING);
  EXPECT_EQ(write(mzLOG_WARNING, "dropped"), 1);
  EXPECT_TRUE(entries().empty());
  EXPECT_EQ(log->fetchLevel(nullptr), 1);
}

TEST_F(LogServiceTest, UnitLevelFiltersEntries) {
  // An entry passes when its level is at least that of the unit: with mzLOG_PROGRESS the trace
  // entry is dropped and the other two are kept. mzLOG_NOTHING lies above all three.
  const struct {
    int32_t unitLevel;
    std::vector<int32_t> written;
  } cases[] = {{mzLOG_PROGRESS, {mzLOG_PROGRESS, mzLOG_WARNING}},
               {mzLOG_TRACE, {mzLOG_TRACE, mzLOG_PROGRESS, mzLOG_WARNING}},
               {mzLOG_NOTHING, {}}};
  ASSERT_EQ(log->fetchLevel(&unit), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unitLevel);
    sinkClear();
    ASSERT_EQ(setLevel(&unit, c.unitLevel), 0);
    EXPECT_EQ(read(&unit), c.unitLevel) << "the level is written into the unit's variable";
    for (int32_t level : {mzLOG_TRACE, mzLOG_PROGRESS, mzLOG_WARNING}) {
      const bool admitted = level >= c.unitLevel;
      EXPECT_EQ(write(level, "x"), admitted ? 0 : 1);
    }
    std::vector<int32_t> levels;
    for (const auto& e : entries()) levels.push_back(e.level);
    EXPECT_EQ(levels, c.written);
  }
}

TEST_F(LogServiceTest, EntriesKeepEveryField) {
  log->fetchLevel(&unit);
  setLevel(&unit, mzLOG_TRACE);
  Str text(u"Enter Frame exeNode(node,data,forceClass) \u00e4\u03a9");
  ASSERT_EQ(log->writeEntry(&unit, 5000, "libs/KorvMetaApi/metaread/reader.cpp",
                            "int metaReaderC::exeNode(metaTreePtrT,void*,bool)", 311, text.cptr()),
            0);
  Str extra("checkpoint");
  // The value 1 << 40 does not fit in 32 bits, so a narrowed field would lose it.
  ASSERT_EQ(log->writeEntryEx(&unit, 40000, "a.cpp", "void f()", 7, extra.cptr(), "proxyobj", -5, 1ll << 40), 0);
  ASSERT_EQ(log->writeEntry(&unit, 5000, nullptr, nullptr, 0, nullptr), 0) << "null texts read as empty";

  const auto seen = entries();
  ASSERT_EQ(seen.size(), 3u);
  const SeenEntry& e = seen[0];
  EXPECT_EQ(e.level, 5000);
  EXPECT_EQ(e.sourceFile, "libs/KorvMetaApi/metaread/reader.cpp");
  EXPECT_EQ(e.signature, "int metaReaderC::exeNode(metaTreePtrT,void*,bool)");
  EXPECT_EQ(e.line, 311);
  EXPECT_EQ(e.text, u"Enter Frame exeNode(node,data,forceClass) \u00e4\u03a9");
  EXPECT_EQ(e.category, "");
  EXPECT_EQ(e.levelVariable, &unit);
  EXPECT_EQ(e.processId, uint32_t(getpid()));
  EXPECT_EQ(e.threadId, uint32_t(gettid()));
  EXPECT_EQ(seen[1].category, "proxyobj");
  EXPECT_EQ(seen[1].value1, -5);
  EXPECT_EQ(seen[1].value2, 1ll << 40);
  EXPECT_EQ(seen[1].text, u"checkpoint");
  EXPECT_LT(seen[0].sequence, seen[1].sequence);
  EXPECT_EQ(seen[2].sourceFile, "");
  EXPECT_EQ(seen[2].text, u"");
}

TEST_F(LogServiceTest, SettingsGiveDefaultAndModuleLevels) {
  log->fetchLevel(&unit);
  // Parts are split at semicolons and blanks around them are dropped. The bare 40000 is the
  // default, korvcore_tests has its own 5000, and the parts junk= and x have no effect.
  env.set("KORV_LOG_LEVEL", " 40000 ; korvcore_tests = 5000;junk=;x");
  reload();
  EXPECT_EQ(read(&unit), 5000) << "the level of the module holding the variable";
  // A comma separates parts as well. No part names this module now, so the unit takes the default
  // 10000.
  env.set("KORV_LOG_LEVEL", "10000,otherModule=5000");
  reload();
  EXPECT_EQ(read(&unit), 10000);
  setLevel(&unit, 5000);
  setDefault(40000);
  EXPECT_EQ(read(&unit), 5000) << "a unit's own level outlives a new default";
  log->fetchLevel(&other);
  EXPECT_EQ(read(&other), 40000);
  env.set("KORV_LOG_LEVEL", nullptr);
  reload();
  EXPECT_EQ(read(&unit), mzLOG_NOTHING) << "reloading drops the units' own levels";
  EXPECT_EQ(read(&other), mzLOG_NOTHING);
}

TEST_F(LogServiceTest, EntriesAreAppendedToTheLogFile) {
  ScratchDir dir;
  const std::string file = dir / "korv.log";
  writeFile(file, "earlier\n");
  env.set("KORV_LOG_FILE", file.c_str());
  reload();
  log->fetchLevel(&unit);
  setLevel(&unit, mzLOG_TRACE);
  // The line break inside the text is written as a backslash and n, so an entry keeps to one line;
  // hence three line ends in total, one from the earlier text and two from entries.
  write(5000, "Leave Frame two\nlines");
  write(40000, "Exception in f");
  env.set("KORV_LOG_FILE", nullptr);
  // Without a file name the reload ends file output, so the next entry must not appear in the
  // file.
  reload();
  write(40000, "only in memory");

  const std::string content = readFile(file);
  EXPECT_EQ(content.rfind("earlier\n", 0), 0u) << content;
  EXPECT_NE(content.find(" 5000 libs/KorvCore/loader/mzcom.cpp(42) int mzComDemo(int): Leave Frame two\\nlines\n"),
            std::string::npos)
      << content;
  EXPECT_NE(content.find(" 40000 libs/KorvCore/loader/mzcom.cpp(42) int mzComDemo(int): Exception in f\n"),
            std::string::npos)
      << content;
  EXPECT_EQ(content.find("only in memory"), std::string::npos);
  EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 3);
}

// Once forgotten, the variable must keep 1234 through setLevel, setDefault and reload, which write
// levels into registered variables.
TEST_F(LogServiceTest, ForgottenVariablesAreNeverWrittenAgain) {
  log->fetchLevel(&unit);
  setLevel(&unit, mzLOG_TRACE);
  ASSERT_EQ(log->forgetLevel(&unit), 0);
  __atomic_store_n(&unit, 1234, __ATOMIC_RELAXED);  // the address may hold something else now
  EXPECT_EQ(setLevel(&unit, mzLOG_PROGRESS), 1);
  setDefault(mzLOG_WARNING);
  env.set("KORV_LOG_LEVEL", "5000");
  reload();
  EXPECT_EQ(read(&unit), 1234);
  EXPECT_EQ(log->forgetLevel(&unit), 1);
}

TEST_F(LogServiceTest, ConcurrentWritersLoseNoEntries) {
  constexpr int kThreads = 8, kEach = 500;
  log->fetchLevel(&unit);
  setLevel(&unit, mzLOG_TRACE);
  std::atomic<bool> stop{false};
  // Registration and level changes of another unit run while the writers write.
  std::thread churn([&] {
    for (int i = 0; !stop.load(); ++i) {
      log->fetchLevel(&other);
      // Just the default changes here; unit has its own mzLOG_TRACE level, so the writers' entries
      // must still be accepted.
      setDefault(i % 2 ? mzLOG_TRACE : mzLOG_NOTHING);
      log->forgetLevel(&other);
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([&, t] {
      for (int n = 0; n < kEach; ++n) {
        const std::string text = std::to_string(t) + ":" + std::to_string(n);
        EXPECT_EQ(write(5000, text.c_str()), 0);
        (void)read(&unit);
      }
    });
  for (auto& w : writers) w.join();
  // The churn thread is stopped after the writers have been joined, so it keeps running during
  // their writes.
  stop = true;
  churn.join();
  setDefault(mzLOG_NOTHING);

  const auto seen = entries();
  ASSERT_EQ(seen.size(), size_t(kThreads * kEach));
  std::map<int, int> next;  // per writer, the next number expected
  for (const auto& e : seen) {
    const std::string text(e.text.begin(), e.text.end());
    // The first stoi stops at the colon: "3:17" gives writer 3 and number 17.
    const int t = std::stoi(text), n = std::stoi(text.substr(text.find(':') + 1));
    // A writer not seen before starts at 0 in the map, so a lost, doubled or swapped entry breaks
    // the count here.
    EXPECT_EQ(n, next[t]++) << "entries of one thread keep their order";
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kEach);
}

}  // namespace
