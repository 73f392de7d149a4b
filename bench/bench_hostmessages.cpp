// The host's error report: collecting the messages of an XML report nested 1,000 and 10,000 levels
// deep (one tag a level, each with a message) through the engine's XML component, and of a flat
// report with as many tags beside it. The "per_tag_ns" counter is the time per tag; it stays about
// the same from 1,000 to 10,000 levels and beside the flat report when the walk is linear.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>

#include "ifaces/inventor/libs/geomcore/invtools.h"

namespace {

mzComStringC report(int tags, bool nested) {
  std::string xml = "<Errors>";
  for (int i = 0; i < tags; ++i) xml += "<E Message=\"step " + std::to_string(i) + " failed\"" + (nested ? ">" : "/>");
  if (nested)
    for (int i = 0; i < tags; ++i) xml += "</E>";
  xml += "</Errors>";
  return mzComStringC(xml.c_str());
}

void run(benchmark::State& state, bool nested) {
  setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
  setenv("BRELLIX_NOSTARTENV", "1", 1);
  const int tags = static_cast<int>(state.range(0));
  const mzComStringC text = report(tags, nested);
  int lines = 0;
  for (auto _ : state) {
    const mzComStringC messages = messagesFromXmlText(text);
    lines = messages.length();
    benchmark::DoNotOptimize(lines);
  }
  if (lines == 0) state.SkipWithError("no messages collected");
  // Tags per nanosecond, inverted: nanoseconds per tag.
  state.counters["per_tag_ns"] = benchmark::Counter(double(state.iterations()) * tags / 1e9,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_NestedReport(benchmark::State& state) { run(state, true); }
void BM_FlatReport(benchmark::State& state) { run(state, false); }

BENCHMARK(BM_NestedReport)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatReport)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
