// The host's geometry kernel on a plate with N round holes (N = 10, 100, 1000 on a grid 1 cm
// apart), made one by one (each added and checked as the host's feature calls do) and as one
// rectangular pattern of one hole, as extruded round cuts and as drilled holes; each evaluated
// (volume) and saved as STEP. In every iteration
// the geometry library's own single cut with the same tools (and the same STEP file) is timed in
// turn with the kernel (each going first in every other iteration). Counters (process CPU time, steadier than wall time on a shared machine):
// ms_per_hole, the floor's floor_ms_per_hole and x_floor.
//
// Targets: ms_per_hole at N = 1000 within twice that at N = 10; x_floor within 1.5; the pattern
// no dearer than the holes one by one.
#include <benchmark/benchmark.h>


#include <filesystem>
#include <string>

#include "platform/inventor/geom/floor.h"
#include "platform/inventor/kernel/kernel.h"
#include "bench/cpu_time.h"

namespace {

struct gridS {
  int cols, rows;
};
gridS gridOf(int64_t n) { return n == 10 ? gridS{5, 2} : n == 100 ? gridS{10, 10} : gridS{40, 25}; }

std::string stepFile(const char* what) {
  return (std::filesystem::temp_directory_path() / (std::string("korv_bench_hostplate_") + what + ".stp")).string();
}

hostIdT plate(hostPartModelC& p, const gridS& g) {
  const hostIdT s = p.addSketchOnPlane(p.originPlane(2)).value;
  p.addSketchRectangle(s, {0, 0}, {static_cast<double>(g.cols), static_cast<double>(g.rows)});
  return p.addExtrude(p.addProfile(s).value, "5 mm", hostDirectionPositive, hostOperationJoin).value;
}

hostIdT hole(hostPartModelC& p, double x, double y) {
  const hostIdT s = p.addSketchOnPlane(p.originPlane(2)).value;
  p.addSketchCircle(s, {x, y}, 0.3);
  return p.addExtrude(p.addProfile(s).value, "20 mm", hostDirectionSymmetric, hostOperationCut).value;
}

// A flat-bottomed drilled hole from the plate's top face, deeper than the plate.
hostIdT drilled(hostPartModelC& p, double x, double y) {
  hostHoleSpecS h;
  h.points = {{x, y, 0.5}};
  h.direction = {0, 0, -1};
  h.diameter = "6 mm";
  h.depth = "10 mm";
  return p.addHole(h).value;
}

using holeT = hostIdT (*)(hostPartModelC&, double, double);

// Adds a feature as the host does: snapshot, add, check, restore on failure.
template <class F>
bool addChecked(hostPartModelC& p, hostKernelC& k, F add) {
  const hostPartModelC before = p;
  const hostKernelStateT derived = k.snapshot();
  const hostIdT id = add();
  if (id && k.checkNewFeature(id).ok()) return true;
  p = before;
  k.restore(derived);
  return false;
}

template <holeT H>
bool buildOneByOne(hostPartModelC& p, hostKernelC& k, const gridS& g) {
  if (!addChecked(p, k, [&] { return plate(p, g); })) return false;
  for (int j = 0; j < g.rows; ++j)
    for (int i = 0; i < g.cols; ++i)
      if (!addChecked(p, k, [&] { return H(p, 0.5 + i, 0.5 + j); })) return false;
  return true;
}

template <holeT H>
bool buildPattern(hostPartModelC& p, hostKernelC& k, const gridS& g) {
  hostIdT seed = 0;
  if (!addChecked(p, k, [&] { return plate(p, g); }) || !addChecked(p, k, [&] { return seed = H(p, 0.5, 0.5); }))
    return false;
  return addChecked(p, k, [&] {
    hostPartModelC::rectangularPatternS r;
    r.parents = {seed};
    r.direction[0] = {p.originAxis(0), {}, {}};
    r.direction[1] = {p.originAxis(1), {}, {}};
    r.count[0] = std::to_string(g.cols);
    r.count[1] = std::to_string(g.rows);
    r.spacing[0] = r.spacing[1] = "1 cm";
    return p.addRectangularPattern(r).value;
  });
}

using builderT = bool (*)(hostPartModelC&, hostKernelC&, const gridS&);

void plateRun(benchmark::State& state, builderT build, bool batching) {
  const int64_t n = state.range(0);
  const gridS g = gridOf(n);
  const std::string kernelFile = stepFile("kernel"), floorFile = stepFile("floor");
  const double analytic = g.cols * g.rows * 0.5 * (1 - 3.14159265358979323846 * 0.09);
  double kernelSeconds = 0, floorSeconds = 0;
  bool floorFirst = false;  // the two take turns going first (the STEP writer's session warms up)
  for (auto _ : state) {
    hostPartModelC p;
    const auto k = hostMakeOcctKernel(p);
    double volume = 0;
    hostFloorResultS floor;
    auto runKernel = [&] {
      const double t0 = cpuSeconds();
      k->setBatching(batching);
      const bool built = build(p, *k, g);
      volume = built ? k->massProperties(1.0).value.volume : 0;
      const bool written = built && k->writeStep(kernelFile).ok();
      kernelSeconds += cpuSeconds() - t0;
      return written;
    };
    auto runFloor = [&] {
      const double t0 = cpuSeconds();
      floor = hostRunOcctBatchFloor(p, floorFile);
      floorSeconds += cpuSeconds() - t0;
    };
    if (floorFirst) {
      // The floor needs the part: build the model (untimed) on a scratch kernel first.
      hostPartModelC scratch;
      const auto sk = hostMakeOcctKernel(scratch);
      if (!build(scratch, *sk, g)) return state.SkipWithError("a feature was refused");
      const double t0 = cpuSeconds();
      floor = hostRunOcctBatchFloor(scratch, floorFile);
      floorSeconds += cpuSeconds() - t0;
      if (!runKernel()) return state.SkipWithError("a feature was refused or the STEP file was not written");
    } else {
      if (!runKernel()) return state.SkipWithError("a feature was refused or the STEP file was not written");
      runFloor();
    }
    floorFirst = !floorFirst;
    if (!floor.ok || std::abs(volume - analytic) > 1e-9 * analytic || std::abs(floor.volume - analytic) > 1e-9 * analytic)
      state.SkipWithError("the volume is not the plate's less its holes");
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["ms_per_hole"] = kernelSeconds / iterations / static_cast<double>(n) * 1e3;
  state.counters["floor_ms_per_hole"] = floorSeconds / iterations / static_cast<double>(n) * 1e3;
  state.counters["x_floor"] = kernelSeconds / floorSeconds;
}

void BM_PlateHolesOneByOne(benchmark::State& state) { plateRun(state, buildOneByOne<hole>, true); }
void BM_PlateHolesPattern(benchmark::State& state) { plateRun(state, buildPattern<hole>, true); }
void BM_PlateDrilledOneByOne(benchmark::State& state) { plateRun(state, buildOneByOne<drilled>, true); }
void BM_PlateDrilledPattern(benchmark::State& state) { plateRun(state, buildPattern<drilled>, true); }
// For comparison: each hole its own boolean.
void BM_PlateHolesOneByOneUnbatched(benchmark::State& state) { plateRun(state, buildOneByOne<hole>, false); }

BENCHMARK(BM_PlateHolesOneByOne)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlateHolesOneByOne)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PlateHolesPattern)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlateHolesPattern)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PlateDrilledOneByOne)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlateDrilledOneByOne)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PlateDrilledPattern)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlateDrilledPattern)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PlateHolesOneByOneUnbatched)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
