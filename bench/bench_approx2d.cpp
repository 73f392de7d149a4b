// Approximation of interpolated curves by lines, arcs and circles: the classification removes the
// points that each piece passes through, so its cost must stay linear in the number of points
// (collinear runs, long arcs and noisy curves alike). Also the tessellation of a circle at a fine
// step.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>

#include "KorvMetaApi/model2d/mbaseshape2d.h"

namespace {

enum CurveKind { kCollinear, kArc, kNoisy };

void useInstallTree() {
  setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
  setenv("BRELLIX_NOSTARTENV", "1", 1);
}

// A free curve of n points of the kind.
metaTreePtrT makeCurve(CurveKind kind, int64_t n) {
  mBaseIntCrv2dC curve = mBaseIntCrv2dC::createDetached(0);
  uint32_t seed = 12345;
  for (int64_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(n);
    vectorC2d p;
    switch (kind) {
      case kCollinear:
        p = {t * 100.0, t * 50.0};
        break;
      case kArc:  // three quarters of a circle: one arc
        p = {10.0 * std::cos(4.71 * t), 10.0 * std::sin(4.71 * t)};
        break;
      case kNoisy:
        seed = seed * 1664525u + 1013904223u;
        p = {t * 100.0, static_cast<double>(seed >> 8) / 16777216.0};
        break;
    }
    appendPoint2d(curve.getNode(), p);
  }
  return curve.getNode();
}

void BM_ApproximateCurve(benchmark::State& state) {
  useInstallTree();
  const CurveKind kind = static_cast<CurveKind>(state.range(0));
  const int64_t n = state.range(1);
  metaTreePtrT curveNode = makeCurve(kind, n);
  mBaseIntCrv2dC curve(curveNode, 1);
  int64_t pieces = 0;
  for (auto _ : state) {
    metaObjectC target(mzComStringC("TARGET"), 1);
    pieces = curve.approximatePoints(1e-5, target);
    benchmark::DoNotOptimize(pieces);
  }
  state.counters["pieces"] = static_cast<double>(pieces);
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ApproximateCurve)
    ->ArgsProduct({{kCollinear, kArc, kNoisy}, {1000, 10000, 100000}})
    ->Unit(benchmark::kMillisecond);

void BM_TessellateCircle(benchmark::State& state) {
  useInstallTree();
  mBaseCircle2dC circle(metaObjectC(mzComStringC("CIRCLE"), 0).getNodeOfBase(), 1);
  circle.setRadius(5.0);
  const double step = 1.0 / static_cast<double>(state.range(0));
  pageMemC<vectorC2d> points;
  for (auto _ : state) benchmark::DoNotOptimize(circle.tessellate(points, step));
  state.counters["points"] = static_cast<double>(points.count());
}
BENCHMARK(BM_TessellateCircle)->Arg(100)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
