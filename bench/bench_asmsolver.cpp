// The assembly solver with many occurrences: a grounded base and N free members, each held by one
// face mate (the members start off their faces, so every mate moves its member). Reported as time
// per constraint, solved as each is added (updates on) and all at once (updates deferred, then
// switched on); both should stay flat as N grows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/inventor/kernel/asmsolver.h"

namespace {

struct occurrencesS : hostAsmOccurrencesI {
  std::vector<hostAsmPlacementS> items;  // occurrence id - 1
  std::optional<hostAsmPlacementS> placement(uint32_t o) const override {
    if (o == 0 || o > items.size()) return std::nullopt;
    return items[o - 1];
  }
  void setTransformation(uint32_t o, const hostAsmMatrixT& t) override { items[o - 1].transformation = t; }
};

// Member k sits 3 cm above the base, a little turned, 10 cm further along x than member k - 1.
occurrencesS layout(int64_t n) {
  occurrencesS occ;
  occ.items.push_back({hostAsmMatrixT(), true});
  for (int64_t k = 0; k < n; ++k) {
    hostAsmMatrixT m;
    hostAsmMatrixT::setFromAxes(m, {10.0 * k, 0, 3}, {1, 0, 0}, {0, 0.96, 0.28});
    occ.items.push_back({m, false});
  }
  return occ;
}

hostAsmDraftS mate(uint32_t member) {
  hostAsmDraftS d;
  d.first = {1, hostAsmEntityKindE::plane, {0, 0, 0}, {0, 0, 1}, 0};
  d.second = {member, hostAsmEntityKindE::plane, {0, 0, 0}, {0, 0, -1}, 0};
  d.value = {"0", 0.0};
  return d;
}

void BM_SolveEachAsAdded(benchmark::State& state) {
  const int64_t n = state.range(0);
  for (auto _ : state) {
    occurrencesS occ = layout(n);
    hostAsmConstraintSetC set;
    for (int64_t k = 0; k < n; ++k) {
      set.add(mate(static_cast<uint32_t>(k + 2)));
      benchmark::DoNotOptimize(hostAsmUpdate(set, occ, false));
    }
  }
  state.counters["per constraint"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SolveEachAsAdded)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_SolveAllDeferred(benchmark::State& state) {
  const int64_t n = state.range(0);
  for (auto _ : state) {
    occurrencesS occ = layout(n);
    hostAsmConstraintSetC set;
    for (int64_t k = 0; k < n; ++k) {
      set.add(mate(static_cast<uint32_t>(k + 2)));
      hostAsmUpdate(set, occ, true);
    }
    benchmark::DoNotOptimize(hostAsmUpdate(set, occ, false));
  }
  state.counters["per constraint"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SolveAllDeferred)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
