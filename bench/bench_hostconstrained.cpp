// The host's constrained assemblies: 1,000 occurrences of 50 distinct saved parts (blocks with a
// hole, each a different size) placed on a grid half a centimetre too high, each held by one mate
// of its bottom face with the grounded base block's top, which the solver settles; then saved with
// the STEP file of the placed bodies and without it. Each run opens the 50 parts from their files.
// Beside it the floor: the kernel's own work for the same geometry (reading the 50 bodies from
// their STEP files, transforming them into the 1,000 placements, and with STEP writing the placed
// bodies). Counters: place_ms, constrain_ms and save_ms of one run, floor_ms and x_floor (the whole
// run over the floor).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/inventor/kernel/shapes.h"
#include "platform/inventor/testing/part_kit.h"

namespace {

using namespace hostPartKit;
using clockT = std::chrono::steady_clock;

constexpr int kParts = 50;
constexpr int kOccurrences = 1000;  // the base block and 999 mated on it

double since(clockT::time_point t0) { return std::chrono::duration<double>(clockT::now() - t0).count(); }

// Occurrence i's placement: a 10 cm grid, every second one turned 90° about z, `z` high.
hostMatrixT placementOf(int i, double z) {
  hostMatrixT m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, z}, {0, 0, 0, 1}}};
  if (i % 2) m[0][0] = 0, m[0][1] = -1, m[1][0] = 1, m[1][1] = 0;
  m[0][3] = 10.0 * (i % 40);
  m[1][3] = 10.0 * (i / 40);
  return m;
}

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
      files.push_back(fx.target("C" + std::to_string(i) + ".ipt").u16string());
      p.doc.SaveAs(files.back(), false);
      p.doc.Close(true);
    }
  }

  // A face of a definition found by a ray in its own space, seen through `occ`.
  hostPtrC faceThrough(const ComponentOccurrencePtr& occ, double z, double dz) const {
    PartComponentDefinitionPtr part(occ.Definition());
    TransientGeometryPtr tg = app.TransientGeometry();
    VARIANT found, points;
    VariantInit(&found);
    VariantInit(&points);
    part.FindUsingRay(tg.CreatePoint(1.5, 2.5, z), tg.CreateUnitVector(0, 0, dz), 1e-6, &found, &points, true);
    ObjectCollectionPtr hits(_variant_t(found, false));
    VariantClear(&points);
    VARIANT made;
    VariantInit(&made);
    occ.CreateGeometryProxy(hits.Item(1), &made);
    return hostPtrC(_variant_t(made, false));
  }

  struct timesS {
    double place = 0, constrain = 0, save = 0;
    bool settled = true;
  };

  // One run: place, constrain, save (with or without STEP), close the assembly and the parts.
  timesS run(bool step) {
    timesS t;
    auto t0 = clockT::now();
    AssemblyDocumentPtr doc(app.Documents().Add(12291, u"", false));
    AssemblyComponentDefinitionPtr def = doc.ComponentDefinition();
    ComponentOccurrencesPtr occurrences = def.Occurrences();
    TransientGeometryPtr tg = app.TransientGeometry();
    std::vector<ComponentOccurrencePtr> placed;
    placed.reserve(kOccurrences);
    for (int i = 0; i < kOccurrences; ++i) {
      const hostMatrixT p = placementOf(i, i == 0 ? 0.0 : 2.5);
      MatrixPtr m = tg.CreateMatrix();
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.SetCell(r + 1, c + 1, p[r][c]);
      placed.push_back(occurrences.Add(files[static_cast<size_t>(i % kParts)], m));
    }
    placed[0].putGrounded(true);
    t.place = since(t0);

    t0 = clockT::now();
    AssemblyConstraintsPtr constraints = def.Constraints();
    const hostPtrC top = faceThrough(placed[0], 10, -1);
    for (int i = 1; i < kOccurrences; ++i) constraints.AddMateConstraint(top, faceThrough(placed[i], -10, 1), 0.0);
    t.constrain = since(t0);
    // Settled: the last one's bottom on the base's top (z = 2).
    t.settled = std::fabs(MatrixPtr(placed.back().Transformation()).Cell(3, 4) - 2.0) < 1e-8;

    t0 = clockT::now();
    auto hook = fx.host().saveHooks().writeGeometry;
    if (!step) fx.host().saveHooks().writeGeometry = nullptr;
    doc.SaveAs(fx.target(step ? "ConstrainedStep.iam" : "Constrained.iam").u16string(), false);
    fx.host().saveHooks().writeGeometry = hook;
    t.save = since(t0);

    placed.clear();
    doc.Close(true);
    for (const std::u16string& f : files) DocumentPtr(app.Documents().ItemByName(f)).Close(true);
    return t;
  }
};

sceneS& scene() {
  static sceneS* s = new sceneS();  // kept for the process: the parts are built once
  return *s;
}

// The kernel's own work for the run's geometry.
double floorSeconds(bool step) {
  static double seconds[2] = {0, 0};
  double& s = seconds[step ? 1 : 0];
  if (s > 0) return s;
  sceneS& sc = scene();
  const std::string out = sc.fx.target("Floor.stp").string();
  const int runs = 2;
  const auto t0 = clockT::now();
  for (int r = 0; r < runs; ++r) {
    std::vector<hostShapeT> bodies;
    for (const std::u16string& f : sc.files) {
      const std::filesystem::path part(f);
      auto read = hostReadShapes((part.parent_path() / (part.filename().string() + ".stp")).string());
      if (!read || read.value.empty()) return s = -1;
      bodies.push_back(read.value.front());
    }
    std::vector<hostShapeT> placed;
    placed.reserve(kOccurrences);
    for (int i = 0; i < kOccurrences; ++i)
      placed.push_back(
          hostTransformShape(bodies[static_cast<size_t>(i % kParts)], placementOf(i, i == 0 ? 0.0 : 2.0)).value);
    if (step && !hostWriteShapes(placed, out, hostShapeFormatE::step).ok()) return s = -1;
  }
  return s = since(t0) / runs;
}

void BM_ConstrainedAssembly(benchmark::State& state) {
  const bool step = state.range(0) != 0;
  sceneS& s = scene();
  const double floor = floorSeconds(step);
  if (floor <= 0) {
    state.SkipWithError("the floor could not read or write the STEP files");
    return;
  }
  sceneS::timesS sum;
  for (auto _ : state) {
    const sceneS::timesS t = s.run(step);
    if (!t.settled) state.SkipWithError("the mates did not settle the occurrences");
    sum.place += t.place, sum.constrain += t.constrain, sum.save += t.save;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["place_ms"] = sum.place / n * 1e3;
  state.counters["constrain_ms"] = sum.constrain / n * 1e3;
  state.counters["save_ms"] = sum.save / n * 1e3;
  state.counters["floor_ms"] = floor * 1e3;
  state.counters["x_floor"] = (sum.place + sum.constrain + sum.save) / n / floor;
  state.SetLabel(step ? "with STEP" : "without STEP");
}
BENCHMARK(BM_ConstrainedAssembly)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
