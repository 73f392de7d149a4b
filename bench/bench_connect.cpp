// Connection points converted into host work geometry: a part text with N connection points
// (N = 100, 1000) read by the 3D reader with the connection handler, each point made into its
// seven named, hidden work features in the host stand-in. Every tenth name repeats an earlier one
// in another letter case, so the known-name check skips it; that check keeps each name lowered
// once, so its cost per point does not grow with the points before it.
//
// Counters (process CPU time): us_per_point and host_calls_per_point (dispatch calls into the
// host; about 4 transient objects, 7 creations, 7 names and 7 visibility puts, and the progress
// text, for a point that is built). BM_KnownNames measures the check alone (ns_per_name), for
// 1,000 and 100,000 names: flat when it does not depend on the names seen.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "KorvMetaApi/metaread/metatree.h"
#include "ifaces/inventor/libs/geomcore/build3ditems.h"
#include "ifaces/inventor/libs/geomcore/invreader3d.h"
#include "platform/inventor/testing/part_kit.h"
#include "bench/cpu_time.h"

namespace {

std::string num(double v) { return std::to_string(v); }

// N points along x, 1 cm apart, each with the identity frame; point i % 10 == 9 repeats the name of
// point i - 1 in upper case.
std::string partText(int n) {
  std::string points;
  for (int i = 0; i < n; ++i) {
    const std::string name = i % 10 == 9 ? "CP-" + std::to_string(i - 1) : "cp-" + std::to_string(i);
    points += "CONNPOINT { NAME { \"" + name + "\" } MAT { 1 0 0 0  0 1 0 0  0 0 1 0  " + num(i) + " 0 0 1 } } ";
  }
  return "PART { CONNECT { " + points + "} }";
}

struct connectReaderS : invReader3dC {
  connectReaderS() { registerHandler(new meta3dComConnectC); }
};

void useEngine() {
  setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
  setenv("BRELLIX_NOSTARTENV", "1", 1);
}

void BM_ConnectionPoints(benchmark::State& state) {
  useEngine();
  const int n = static_cast<int>(state.range(0));
  const std::string text = partText(n);
  hostFixtureC fx;
  double seconds = 0;
  uint64_t calls = 0;
  for (auto _ : state) {
    hostPartKit::partS p(fx);
    metaTreePtrT tree = metaTreeFromString(mzComStringC(text.c_str()));
    const uint64_t callsBefore = fx.host().callLog().total();
    const double t0 = cpuSeconds();
    {
      connectReaderS reader;
      reader.execute(metaTreeGetFirstChild(tree), p.doc.GetInterfacePtr());
    }
    seconds += cpuSeconds() - t0;
    calls += fx.host().callLog().total() - callsBefore;
    if (p.def.WorkPoints().Count() != 1 + n - n / 10) state.SkipWithError("not every point was built");
    metaTreeReleaseNode(tree);
    p.doc.Close(true);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["us_per_point"] = seconds * 1e6 / iterations / n;
  state.counters["host_calls_per_point"] = static_cast<double>(calls) / iterations / n;
}
BENCHMARK(BM_ConnectionPoints)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_KnownNames(benchmark::State& state) {
  useEngine();
  const int n = static_cast<int>(state.range(0));
  std::vector<mzComStringC> names;
  for (int i = 0; i < n; ++i) names.push_back(mzComStringC(("Connection_Point_" + std::to_string(i)).c_str()));
  double seconds = 0;
  for (auto _ : state) {
    meta3dComConnectC handler;
    const double t0 = cpuSeconds();
    for (const mzComStringC& name : names) benchmark::DoNotOptimize(handler.isKnownName(name));
    seconds += cpuSeconds() - t0;
  }
  state.counters["ns_per_name"] = seconds * 1e9 / static_cast<double>(state.iterations()) / n;
}
BENCHMARK(BM_KnownNames)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
