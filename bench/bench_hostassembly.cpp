// The host's assemblies: 1,000 occurrences of 50 distinct parts (blocks with a hole, each part a
// different size) placed on a grid, turned in turn; saving the assembly with the STEP file of the
// placed bodies and without it; and the assembly's ray search over them (each occurrence pruned by
// its box before its faces are searched).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/inventor/testing/part_kit.h"

namespace {

using namespace hostPartKit;

constexpr int kParts = 50;
constexpr int kOccurrences = 1000;

struct sceneS {
  hostFixtureC fx;
  std::vector<std::u16string> files;
  ApplicationPtr app = fx.application();

  sceneS() {
    for (int i = 0; i < kParts; ++i) {
      partS p(fx);
      const double w = 2.0 + 0.05 * i;
      p.extrude(p.rectangle(p.plane(3), 0, 0, w, 3), 2.0);
      p.extrude(p.circle(p.plane(3), 1, 1, 0.4), 2.0, kCut);
      files.push_back(fx.target("P" + std::to_string(i) + ".ipt").u16string());
      p.doc.SaveAs(files.back(), false);
    }
  }

  // An assembly of the 1,000 occurrences on a 10 cm grid, every second one turned 90° about z.
  AssemblyDocumentPtr place() {
    AssemblyDocumentPtr doc(app.Documents().Add(12291, u"", false));
    ComponentOccurrencesPtr occurrences = doc.ComponentDefinition().Occurrences();
    TransientGeometryPtr tg = app.TransientGeometry();
    for (int i = 0; i < kOccurrences; ++i) {
      MatrixPtr m = tg.CreateMatrix();
      if (i % 2) {
        m.SetCell(1, 1, 0.0), m.SetCell(1, 2, -1.0), m.SetCell(2, 1, 1.0), m.SetCell(2, 2, 0.0);
      }
      m.SetCell(1, 4, 10.0 * (i % 40));
      m.SetCell(2, 4, 10.0 * (i / 40));
      occurrences.Add(files[static_cast<size_t>(i % kParts)], m);
    }
    return doc;
  }
};

sceneS& scene() {
  static sceneS* s = new sceneS();  // kept for the process: the parts are built once
  return *s;
}

void BM_PlaceOccurrences(benchmark::State& state) {
  sceneS& s = scene();
  for (auto _ : state) {
    AssemblyDocumentPtr doc = s.place();
    state.PauseTiming();
    doc.Close(true);
    state.ResumeTiming();
  }
  state.counters["occurrences"] = kOccurrences;
}
BENCHMARK(BM_PlaceOccurrences)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveAssembly(benchmark::State& state) {
  sceneS& s = scene();
  const bool step = state.range(0) != 0;
  AssemblyDocumentPtr doc = s.place();
  auto hook = s.fx.host().saveHooks().writeGeometry;
  if (!step) s.fx.host().saveHooks().writeGeometry = nullptr;
  const std::u16string file = s.fx.target(step ? "WithStep.iam" : "WithoutStep.iam").u16string();
  for (auto _ : state) doc.SaveAs(file, false);
  s.fx.host().saveHooks().writeGeometry = hook;
  doc.Close(true);
  state.SetLabel(step ? "with STEP" : "without STEP");
}
BENCHMARK(BM_SaveAssembly)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_AssemblyRaySearch(benchmark::State& state) {
  sceneS& s = scene();
  AssemblyDocumentPtr doc = s.place();
  AssemblyComponentDefinitionPtr def = doc.ComponentDefinition();
  TransientGeometryPtr tg = s.app.TransientGeometry();
  int i = 0;
  for (auto _ : state) {
    // Straight down onto occurrence i's block, near its corner.
    const int k = i++ % kOccurrences;
    VARIANT found, points;
    VariantInit(&found);
    VariantInit(&points);
    def.FindUsingRay(tg.CreatePoint(10.0 * (k % 40) + (k % 2 ? -0.2 : 0.2), 10.0 * (k / 40) + 0.2, 50),
                     tg.CreateUnitVector(0, 0, -1), 1e-6, &found, &points, true);
    VariantClear(&found);
    VariantClear(&points);
  }
  doc.Close(true);
}
BENCHMARK(BM_AssemblyRaySearch)->Unit(benchmark::kMillisecond);

}  // namespace
