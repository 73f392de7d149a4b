// The fault sweep over the part and the assembly samples: a clean conversion counts the host calls,
// then each call in turn fails (E_FAIL) in a fresh host, and after every run the conversion must
// not report success unless it warned of the failure, and the host and the target folder must be
// as a failed build may leave them: no temporary or half-written file, nothing saved past the
// failing call, user interaction on, no transaction open, the model events resumed. Documents
// left open are counted in the sweep's report line.
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ifaces/inventor/libs/geomcore/tests/samples/samples_kit.h"

using namespace inventor;
namespace fs = std::filesystem;

namespace {

struct eventsProbeS final : conversionEventsI {
  int suspended = 0, resumed = 0;
  void suspend() override { ++suspended; }
  void resume() override { ++resumed; }
};

// One fault: the rule, and the call it fails (index into the clean run's log; for save steps,
// the save's own index).
struct faultS {
  std::string rule;
  size_t at = 0;
  std::string call;
};

// What a run left: the outcome, the saves (call-log size when each committed, file name), the
// creation warnings given.
struct runS {
  samplesKit::outcomeS outcome;
  std::map<std::string, std::string> summaries;  // file: what its document gives
  std::vector<std::pair<size_t, std::string>> saves;
  int warnings = 0;
  uint64_t fired = 0;
  std::vector<hostCallEntryS> calls;
};

int creationWarnings(const commtest::LogCapture& log) {
  int n = 0;
  for (const std::u16string& t : log.texts()) n += t.rfind(u"Creation Warning: ", 0) == 0 && t != u"Creation Warning: No template";
  return n;
}

class FaultSweep : public commtest::CommTest {
 protected:
  void TearDown() override {
    setConversionEvents(nullptr);
    CommTest::TearDown();
  }

  // Converts the sample with the rule in force (none: the clean run), then checks every invariant
  // of a failed build against the clean run; each broken one is added to `broken`.
  runS run(const std::string& sample, const faultS* fault, const runS* clean, std::vector<std::string>& broken,
           int& leftOpen, int& absorbed, int& degraded) {
    samplesKit::conversionC c;
    eventsProbeS events;
    setConversionEvents(&events);
    runS r;
    c.fx().host().saveHooks().saved = [&](hostDocumentC&, const fs::path& target, const char*) {
      r.saves.emplace_back(c.fx().host().callLog().entries().size(), target.filename().string());
    };
    c.fx().host().callLog().clear();
    if (fault) {
      EXPECT_TRUE(c.fx().host().faults().add(fault->rule + "=E_FAIL \"swept\"")) << fault->rule;
    }
    {
      commtest::LogCapture log;
      r.outcome = c.convert(samplesKit::sampleFile(sample));
      r.warnings = creationWarnings(log);
    }
    r.fired = c.fx().host().faults().fired();
    c.fx().host().faults().clear();
    c.fx().host().saveHooks().saved = nullptr;
    setConversionEvents(nullptr);
    for (const std::string& name : c.fx().targetFiles()) {
      savedDocC saved(c.fx().target(name));
      if (!saved.ok()) continue;
      const auto g = saved.geometry();
      char text[160];
      std::snprintf(text, sizeof text, "%zu features, %zu threads, %zu occurrences, %zu constraints, volume %.9g",
                    saved.doc().featureList.size(), saved.doc().threads.size(), saved.doc().occurrences.size(),
                    saved.doc().constraints.size(), g ? g->volume : 0.0);
      r.summaries[name] = text;
    }
    if (!fault) {
      const auto& entries = c.fx().host().callLog().entries();
      r.calls.assign(entries.begin(), entries.end());
      return r;
    }
    const std::string where = "call " + std::to_string(fault->at) + " (" + fault->call + "): ";
    auto breaks = [&](const std::string& what) { broken.push_back(where + what); };

    if (r.fired == 0) breaks("the fault was not reached");
    const bool success = !r.outcome.threw && r.outcome.result == 1;
    // A success is sound when the host's refusal was one the build has another way around (the
    // documents are those of the clean run) or when the user was warned of what is missing.
    const bool same = r.summaries == clean->summaries;
    if (success && !same && r.warnings <= clean->warnings) {
      std::string diff;
      for (const auto& [file, text] : r.summaries)
        if (clean->summaries.count(file) && clean->summaries.at(file) != text)
          diff += " " + file + ": " + text + " instead of " + clean->summaries.at(file) + ";";
      breaks("the conversion reported success without a warning and saved something else:" + diff);
    }
    if (success) (same ? absorbed : degraded) += 1;
    if (!success && !r.outcome.threw && r.outcome.errorMessage.empty()) breaks("failed without an error message");

    // The target folder: saved documents only, each whole, exactly those the clean run had saved
    // before the failing call (all of them when the run went on after a warning).
    std::set<std::string> expected, got;
    const bool saveStep = fault->rule.rfind("Save:", 0) == 0;
    for (size_t i = 0; i < clean->saves.size(); ++i)
      if (success || (saveStep ? i + 1 < fault->at : clean->saves[i].first < fault->at))
        expected.insert(clean->saves[i].second);
    for (const std::string& name : c.fx().targetFiles()) {
      const fs::path file = c.fx().target(name);
      if (file.extension() == ".stp") continue;  // checked with its document
      if (name.rfind('.', 0) == 0 || file.extension() == ".tmp") {
        breaks("temporary file left: " + name);
        continue;
      }
      got.insert(name);
      savedDocC saved(file);
      if (!saved.ok()) {
        breaks("half-written file " + name + ": " + saved.error());
        continue;
      }
      if (saved.doc().type == "part" && saved.doc().features != static_cast<int>(saved.doc().featureList.size()))
        breaks("feature count of " + name + " differs from its features");
    }
    for (const std::string& name : c.fx().targetFiles())
      if (fs::path(name).extension() == ".stp" && !got.count(fs::path(name).stem().string()))
        breaks("STEP file without its document: " + name);
    if (got != expected) {
      std::string g, e;
      for (const auto& s : got) g += " " + s;
      for (const auto& s : expected) e += " " + s;
      breaks("saved files [" + g + " ] instead of [" + e + " ]");
    }

    // The host as the build found it.
    if (c.fx().application().InputSettings().InteractionOff()) breaks("user interaction left off");
    if (TransactionPtr(c.fx().application().TransactionManager().CurrentTransaction()))
      breaks("a transaction left open");
    if (events.suspended != events.resumed) breaks("model events not resumed");
    if (c.fx().application().Documents().Count() > 0) ++leftOpen;
    return r;
  }

  // The sweep: every `stride`-th host call of the clean run fails in turn, then each save step. A
  // shard runs every `shards`-th of these faults, starting at the `shard`-th.
  void sweep(const std::string& sample, size_t stride, size_t shard, size_t shards) {
    std::vector<std::string> broken;
    int leftOpen = 0, absorbed = 0, degraded = 0;
    const runS clean = run(sample, nullptr, nullptr, broken, leftOpen, absorbed, degraded);
    ASSERT_EQ(clean.outcome.result, 1) << clean.outcome.errorMessage << clean.outcome.thrown;
    ASSERT_FALSE(clean.calls.empty());

    // "Class.Member#n" names the n-th call of that member on objects of that class.
    std::vector<faultS> faults;
    std::map<std::string, int> seen;
    for (size_t k = 0; k < clean.calls.size(); ++k) {
      const hostCallEntryS& e = clean.calls[k];
      const std::string member = e.cls + "." + e.member;
      const int n = ++seen[member];
      if (k % stride == 0) faults.push_back({member + "#" + std::to_string(n), k, member});
    }
    for (size_t i = 1; i <= clean.saves.size(); ++i)
      for (const char* step : {"step", "write", "rename"})
        faults.push_back({std::string("Save:") + step + "#" + std::to_string(i), i, std::string("save ") + step});

    size_t injected = 0;
    for (size_t i = shard; i < faults.size(); i += shards, ++injected)
      run(sample, &faults[i], &clean, broken, leftOpen, absorbed, degraded);
    const int failed = static_cast<int>(injected) - absorbed - degraded;
    std::printf("sweep %s, shard %zu of %zu: %zu host calls, %zu of %zu faults injected (stride %zu, and the save "
                "steps): %d failed, %d built the same by another way, %d built less with a warning, %d left "
                "documents open, %zu broken invariants\n",
                sample.c_str(), shard + 1, shards, clean.calls.size(), injected, faults.size(), stride, failed,
                absorbed, degraded, leftOpen, broken.size());
    for (const std::string& b : broken) ADD_FAILURE() << sample << ": " << b;
  }
};

// The plain build fails every host call of the part and every fifth of the assembly. Under the
// sanitizers one conversion takes seconds, so there a fixed sample of the calls is failed.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t kPartStride = 17, kAssemblyStride = 31;
#else
constexpr size_t kPartStride = 1, kAssemblyStride = 5;
#endif

// Each sweep runs as eight shards, so that its conversions spread over the cores.
constexpr size_t kShards = 8;
class FaultSweepShard : public FaultSweep, public ::testing::WithParamInterface<size_t> {};

TEST_P(FaultSweepShard, ThePartSampleFailsCleanlyAtEachHostCall) { sweep("flange", kPartStride, GetParam(), kShards); }

TEST_P(FaultSweepShard, TheAssemblySampleFailsCleanlyAtEachFifthHostCall) {
  sweep("rack", kAssemblyStride, GetParam(), kShards);
}

INSTANTIATE_TEST_SUITE_P(Shards, FaultSweepShard, ::testing::Range<size_t>(0, kShards));

}  // namespace
