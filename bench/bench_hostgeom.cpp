// The host's geometry kernel on a part of ten features (block, four holes, a boss, a revolved
// collar, a loft, a tapered pad, a slot): building the model, evaluating it and saving it, with
// and without the STEP file; and the geometry library's own operations for the same part as the
// floor. Each kernel benchmark runs the floor in the same iteration, right after the kernel (process
// CPU time of both, timed in turns, so that the ratio does not follow the machine's load), and
// reports "x_floor": its time over the floor's.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "cpu_time.h"
#include "platform/inventor/geom/floor.h"
#include "platform/inventor/kernel/kernel.h"
#include "platform/inventor/testing/host_fixture.h"

namespace {

hostIdT rectangle(hostPartModelC& p, hostVec2 a, hostVec2 b) {
  const hostIdT s = p.addSketchOnPlane(p.originPlane(2)).value;
  p.addSketchRectangle(s, a, b);
  return p.addProfile(s).value;
}

hostIdT circle(hostPartModelC& p, hostIdT plane, hostVec2 c, double r) {
  const hostIdT s = p.addSketchOnPlane(plane).value;
  p.addSketchCircle(s, c, r);
  return p.addProfile(s).value;
}

void buildPart(hostPartModelC& p) {
  const hostIdT xy = p.originPlane(2);
  p.addExtrude(rectangle(p, {0, 0}, {20, 12}), "20 mm", hostDirectionPositive, hostOperationJoin);
  for (const hostVec2 c : {hostVec2{2, 2}, hostVec2{18, 2}, hostVec2{2, 10}, hostVec2{18, 10}})
    p.addExtrude(circle(p, xy, c, 0.6), "50 mm", hostDirectionSymmetric, hostOperationCut);
  const hostIdT top = p.addWorkPlaneOffset(xy, "20 mm").value;
  p.addExtrude(circle(p, top, {6, 6}, 2), "30 mm", hostDirectionPositive, hostOperationJoin);
  // A collar round the boss: its section on the plane parallel to XZ through the boss's axis
  // (sketch x along the model's z, sketch y along its x).
  const hostIdT s = p.addSketchOnPlane(p.addWorkPlaneOffset(p.originPlane(1), "60 mm").value).value;
  p.addSketchRectangle(s, {2, 8}, {3, 9});
  const hostIdT axisLine = p.addSketchLine(s, hostVec2{0, 6}, hostVec2{10, 6}).value;
  p.setSketchEntityConstruction(s, axisLine, true);
  p.addRevolveFull(p.addProfile(s).value, {s, axisLine, 0}, hostOperationJoin);
  const hostIdT high = p.addWorkPlaneOffset(xy, "60 mm").value;
  p.addLoft({{circle(p, top, {14, 6}, 1.5), 0}, {circle(p, high, {14, 6}, 0.8), 0}}, hostOperationJoin);
  p.addExtrude(rectangle(p, {1, 4}, {4, 8}), "10 mm", hostDirectionNegative, hostOperationJoin, "5 deg");
  p.addExtrude(rectangle(p, {8, 5}, {12, 7}), "50 mm", hostDirectionSymmetric, hostOperationCut);
}

std::string stepFile() { return (std::filesystem::temp_directory_path() / "korv_bench_hostgeom.stp").string(); }

// True when every feature of the part builds.
bool partIsHealthy() {
  hostPartModelC p;
  buildPart(p);
  const auto k = hostMakeOcctKernel(p);
  for (hostIdT f : p.features())
    if (k->featureHealth(f) != hostHealthOk) return false;
  return p.features().size() == 10;
}

void kernelRun(benchmark::State& state, bool step) {
  if (!partIsHealthy()) {
    state.SkipWithError("a feature of the part is in error");
    return;
  }
  const std::string file = stepFile();
  hostPartModelC floorPart;
  buildPart(floorPart);
  double kernel = 0, floor = 0;
  for (auto _ : state) {
    const double t0 = cpuSeconds();
    {
      hostPartModelC p;
      buildPart(p);
      const auto k = hostMakeOcctKernel(p);
      benchmark::DoNotOptimize(k->massProperties(1.0).value.volume);
      benchmark::DoNotOptimize(k->summary().value.faces);
      if (step && !k->writeStep(file).ok()) state.SkipWithError("the STEP file was not written");
    }
    const double t1 = cpuSeconds();
    benchmark::DoNotOptimize(hostRunOcctFloor(floorPart, step ? file : std::string()).volume);
    const double t2 = cpuSeconds();
    kernel += t1 - t0;
    floor += t2 - t1;
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["kernel_ms"] = kernel * 1e3 / iterations;
  state.counters["floor_ms"] = floor * 1e3 / iterations;
  state.counters["x_floor"] = floor > 0 ? kernel / floor : 0;
}

void BM_KernelBuildEvaluate(benchmark::State& state) { kernelRun(state, false); }
void BM_KernelBuildEvaluateStep(benchmark::State& state) { kernelRun(state, true); }

void BM_OcctFloor(benchmark::State& state) {
  hostPartModelC p;
  buildPart(p);
  for (auto _ : state) benchmark::DoNotOptimize(hostRunOcctFloor(p, {}).volume);
}
void BM_OcctFloorStep(benchmark::State& state) {
  hostPartModelC p;
  buildPart(p);
  const std::string file = stepFile();
  for (auto _ : state) benchmark::DoNotOptimize(hostRunOcctFloor(p, file).volume);
}

// A parameter change of the last feature: only it is rebuilt.
void BM_KernelParameterChangeLastFeature(benchmark::State& state) {
  hostPartModelC p;
  buildPart(p);
  const auto k = hostMakeOcctKernel(p);
  k->evaluate();
  const hostIdT last = p.features().back();
  const hostIdT d = p.feature(last)->distance;
  int i = 0;
  for (auto _ : state) {
    p.setParameterExpression(d, (i++ % 2) ? "50 mm" : "40 mm");
    benchmark::DoNotOptimize(k->massProperties(1.0).value.volume);
  }
}

// The same kind of part through the COM wrappers: a block with a hole, its volume and a face query,
// in a new part document each time (what the add-in's calls cost on top of the kernel).
void BM_ComBlockWithHole(benchmark::State& state) {
  hostFixtureC fx;
  inventor::ApplicationPtr app = fx.application();
  inventor::TransientGeometryPtr tg = app.TransientGeometry();
  for (auto _ : state) {
    inventor::PartDocumentPtr doc(app.Documents().Add(12290, u"", true));
    inventor::PartComponentDefinitionPtr def = doc.ComponentDefinition();
    const inventor::WorkPlanePtr xy(def.WorkPlanes().Item(3));
    inventor::PlanarSketchPtr s = def.Sketches().Add(xy);
    s.SketchLines().AddAsTwoPointRectangle(tg.CreatePoint2d(0, 0), tg.CreatePoint2d(20, 12));
    def.Features().ExtrudeFeatures().AddByDistanceExtent(s.Profiles().AddForSolid(), 2.0, hostDirectionPositive,
                                                         hostOperationJoin);
    inventor::PlanarSketchPtr h = def.Sketches().Add(xy);
    h.SketchCircles().AddByCenterRadius(tg.CreatePoint2d(10, 6), 1.0);
    def.Features().ExtrudeFeatures().AddByDistanceExtent(h.Profiles().AddForSolid(), 10.0, hostDirectionSymmetric,
                                                         hostOperationCut);
    benchmark::DoNotOptimize(def.MassProperties().Volume());
    benchmark::DoNotOptimize(inventor::SurfaceBodyPtr(def.SurfaceBodies().Item(1)).Faces().Count());
    doc.Close();
  }
}

BENCHMARK(BM_KernelBuildEvaluate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelBuildEvaluateStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OcctFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OcctFloorStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelParameterChangeLastFeature)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComBlockWithHole)->Unit(benchmark::kMillisecond);

}  // namespace
