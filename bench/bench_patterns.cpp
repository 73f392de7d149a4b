// Feature patterns with thousands of positions: recognising circles, rows and grids among the
// positions, and expanding a part's pattern into its planes, sketch copies and body copies.
// Reported as time per position; it should stay flat as the count grows.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>

#include "KorvMetaApi/model3d/m3dpatterndetect.h"
#include "KorvMetaApi/model3d/m3dpatternresolve.h"

namespace {

void useInstallTree() {
  setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
  setenv("BRELLIX_NOSTARTENV", "1", 1);
}

const char* kIdentity = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1";

// Full precision: the circle test allows 1e-6 between the centres found from different points.
std::string point(double x, double y) {
  char buf[80];
  std::snprintf(buf, sizeof buf, " POINT { %.17g %.17g }", x, y);
  return buf;
}

// A free-standing pattern whose base sits at `base` and whose positions are `points`.
std::string patternText(double bx, double by, const std::string& points) {
  return "FEATPATTERN { NAME { \"Pat\" } FPBASEFEAT { NAME { \"Boss\" } POINT3D { " + std::to_string(bx) + " " +
         std::to_string(by) + " 0 } } FPSKETCH { MAT { " + kIdentity + " } FPSKETCHPOINTS {" + points + " } } }";
}

// The base at angle 0 of a circle of radius 100 and the other count - 1 positions at equal steps.
std::string circleText(int64_t count) {
  std::string pts;
  for (int64_t k = 1; k < count; ++k) {
    const double a = 2.0 * 3.141592653589793 * static_cast<double>(k) / static_cast<double>(count);
    pts += point(100.0 * std::cos(a), 100.0 * std::sin(a));
  }
  return patternText(100.0, 0.0, pts);
}

std::string rowText(int64_t count) {
  std::string pts;
  for (int64_t k = 1; k < count; ++k) pts += point(10.0 * static_cast<double>(k), 0.0);
  return patternText(0.0, 0.0, pts);
}

// A square grid of about `count` positions, the base at its corner.
std::string gridText(int64_t count) {
  const int64_t side = static_cast<int64_t>(std::lround(std::sqrt(static_cast<double>(count))));
  std::string pts;
  for (int64_t j = 0; j < side; ++j)
    for (int64_t i = 0; i < side; ++i)
      if (i || j) pts += point(10.0 * static_cast<double>(i), 5.0 * static_cast<double>(j));
  return patternText(0.0, 0.0, pts);
}

void setPerPosition(benchmark::State& state, int64_t positions) {
  state.counters["per_position"] = benchmark::Counter(
      static_cast<double>(positions), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Detection of one pattern: collecting the positions, detecting, and numbering them.
template <class Detector, class... Args>
void runDetection(benchmark::State& state, const std::string& text, int64_t positions, Args... args) {
  useInstallTree();
  const metaTreePtrT pattern = metaTreeFromString(mzComStringC(text.c_str()));
  {
    Detector probe(m3dFeatGenC(pattern, 0), 1, args...);
    if (!probe.detect()) state.SkipWithError("the positions were not recognised");
  }
  for (auto _ : state) {
    Detector d(m3dFeatGenC(pattern, 0), 1, args...);
    benchmark::DoNotOptimize(d.detect());
    pageMemC<int> indices;
    benchmark::DoNotOptimize(d.getPositionIndices(indices));
  }
  metaTreeReleaseNode(pattern);
  setPerPosition(state, positions);
}

// The builders' tolerance of 0.5 degrees allows at most 720 positions on a circle; a finer one
// keeps thousands of positions recognisable (up to 36000).
void BM_DetectCircle(benchmark::State& state) {
  runDetection<featPatternGeomCircleC>(state, circleText(state.range(0)), state.range(0), 0.01);
}

void BM_DetectRow(benchmark::State& state) {
  runDetection<featPatternGeomLinearC>(state, rowText(state.range(0)), state.range(0));
}

void BM_DetectGrid(benchmark::State& state) {
  const int64_t side = static_cast<int64_t>(std::lround(std::sqrt(static_cast<double>(state.range(0)))));
  runDetection<featPatternGeomLinearC>(state, gridText(state.range(0)), side * side);
}

BENCHMARK(BM_DetectCircle)->RangeMultiplier(4)->Range(256, 16384)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DetectRow)->RangeMultiplier(4)->Range(256, 65536)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DetectGrid)->RangeMultiplier(4)->Range(256, 65536)->Unit(benchmark::kMicrosecond);

// A part with a body on its sketch and a row pattern of it with `count` positions. With
// `sharedPlane` the body's sketch lies in the pattern plane, so that every copy's sketch lies in
// one plane; otherwise the sketch stands across the row and every copy needs a plane of its own.
std::string partText(int64_t count, bool sharedPlane) {
  const char* sketchMat = sharedPlane ? kIdentity : "0 1 0 0 0 0 1 0 1 0 0 0 0 0 0 1";
  std::string pts;
  for (int64_t k = 0; k < count; ++k) pts += point(10.0 * static_cast<double>(k + 1), 0.0);
  return std::string("PART { ITEMS { SKETCH { NAME { \"Sk\" } MAT { ") + sketchMat +
         " } LOOP { CIRCLE { POINT { 0 0 } RAD { 2 } } } } BASE { NAME { \"Boss\" } TYP { EXTRUDE } USED { \"Sk\" } "
         "PARAM { 10 0 0 } } " +
         patternText(0.0, 0.0, pts) + " } }";
}

void runExpansion(benchmark::State& state, bool sharedPlane) {
  useInstallTree();
  const int64_t count = state.range(0);
  const mzComStringC text(partText(count, sharedPlane).c_str());
  for (auto _ : state) {
    state.PauseTiming();
    const metaTreePtrT part = metaTreeFromString(text);
    state.ResumeTiming();
    if (m3dExpandPatternsOfParts(m3dDocumentC(part, 0)) != 1) state.SkipWithError("the pattern was not expanded");
    state.PauseTiming();
    metaTreeReleaseNode(part);
    state.ResumeTiming();
  }
  setPerPosition(state, count);
}

void BM_ExpandSharedPlane(benchmark::State& state) { runExpansion(state, true); }
void BM_ExpandPlanePerPosition(benchmark::State& state) { runExpansion(state, false); }

BENCHMARK(BM_ExpandSharedPlane)->RangeMultiplier(4)->Range(256, 4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandPlanePerPosition)->RangeMultiplier(4)->Range(256, 4096)->Unit(benchmark::kMillisecond);

}  // namespace
