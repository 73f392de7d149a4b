// A catalogue assembly of 1,000 members of 50 distinct parts (blocks of different sizes on a 10 cm
// grid, every second one turned 90 degrees about z) converted into the host: the assembly text
// read by the 3D reader with the assembly handler and a part handler that builds each distinct
// block once (a sketch and an extrusion, saved), then the assembly made, its members placed and
// grounded, and saved; with the STEP file of the placed bodies and without it.
// The floor, in the same iteration: the host's own work for the same result, called directly (the
// 50 parts built and saved, the 1,000 occurrences added, the assembly saved).
//
// Counters (process CPU time): ms, floor_ms, x_floor, host_calls_per_member. Goal: under one
// second without STEP.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "KorvMetaApi/metaread/metatree.h"
#include "bench/cpu_time.h"
#include "ifaces/inventor/libs/geomcore/build3dassembly.h"
#include "ifaces/inventor/libs/geomcore/invreader3d.h"
#include "platform/inventor/testing/part_kit.h"

namespace {

using namespace hostPartKit;

constexpr int kParts = 50;
constexpr int kMembers = 1000;

double widthOf(int part) { return 2.0 + 0.05 * part; }
std::string partFile(int part) { return "P" + std::to_string(part) + ".ipt"; }

std::string option(const std::string& key, const std::string& value) {
  return "CREAOPTSET { KEY { \"" + key + "\" } VAL { \"" + value + "\" } } ";
}

std::string assemblyText(const std::string& pool) {
  std::string members;
  for (int i = 0; i < kMembers; ++i) {
    const int part = i % kParts;
    const std::string x = std::to_string(10.0 * (i % 40)), y = std::to_string(10.0 * (i / 40));
    const std::string axes = i % 2 ? "0 1 0 0 -1 0 0 0 " : "1 0 0 0 0 1 0 0 ";
    members += "MEMBER { MAT { " + axes + "0 0 1 0 " + x + " " + y + " 0 1 } PART { NAME { \"" + partFile(part) +
               "\" } PARTPREFS { UNITBASE { 10 } } CREAOPTS { CREAOPTSETS { " + option("FileName", partFile(part)) +
               option("poolPath", pool) + option("Width", std::to_string(widthOf(part))) + "} } } } ";
  }
  return "ASSEMBLY { ASMPREFS { UNITBASE { 10 } } CREAOPTS { CREAOPTSETS { " + option("FileName", "Top.iam") +
         option("poolPath", pool) + "} } " + members + "}";
}

mzComStringC optionOf(metaTreePtrT docNode, const char* key) {
  mDocumentCreationOptionsC options(metaObjectC(docNode, 0).getOrCreateChild(mDocumentCreationOptionsC::keyName()), 0);
  return options.getSetting(mzComStringC(key), false).getValue();
}

// Builds the block once per file: a file that exists is only recorded.
class blockPartC : public metaComC {
 public:
  blockPartC() : metaComC(mzComStringC("PART")) {}
  void execute(metaReaderC* reader, metaTreePtrT node, void*) override {
    const metaTreePtrT part = metaTreeGetParent(node);
    invCreation3dS& context = *static_cast<invReader3dC*>(reader)->getBuildData()->localData->context;
    const mzComStringC full = mzComPathC(optionOf(part, "poolPath")).join(optionOf(part, "FileName")).toString();
    if (!std::filesystem::exists(full.toStdString())) {
      const double w = std::stod(optionOf(part, "Width").toStdString());
      PartDocumentPtr doc(context.application.Documents().Add(kPart, u"", true));
      PartComponentDefinitionPtr def = doc.ComponentDefinition();
      TransientGeometryPtr tg = context.application.TransientGeometry();
      PlanarSketchPtr sketch = def.Sketches().Add(def.WorkPlanes().Item(3));
      sketch.SketchLines().AddAsTwoPointRectangle(tg.CreatePoint2d(0, 0), tg.CreatePoint2d(w, 3));
      def.Features().ExtrudeFeatures().AddByDistanceExtent(sketch.Profiles().AddForSolid(), 2.0, kPositive, kJoin);
      DocumentPtr(doc).SaveAs(full.toBstr(), false);
      DocumentPtr(doc).Close(true);
    }
    context.builtFiles.add(full);
  }
};

// The host's own work for the same assembly.
void floorBuild(const hostFixtureC& fx, const std::filesystem::path& dir) {
  const ApplicationPtr app = fx.application();
  std::vector<std::u16string> files;
  for (int i = 0; i < kParts; ++i) {
    partS p(fx);
    p.extrude(p.rectangle(p.plane(3), 0, 0, widthOf(i), 3), 2.0);
    files.push_back((dir / partFile(i)).u16string());
    p.doc.SaveAs(files.back(), false);
    p.doc.Close(true);
  }
  AssemblyDocumentPtr doc(app.Documents().Add(12291, u"", false));
  ComponentOccurrencesPtr occurrences = doc.ComponentDefinition().Occurrences();
  TransientGeometryPtr tg = app.TransientGeometry();
  for (int i = 0; i < kMembers; ++i) {
    MatrixPtr m = tg.CreateMatrix();
    if (i % 2) m.SetCell(1, 1, 0.0), m.SetCell(1, 2, -1.0), m.SetCell(2, 1, 1.0), m.SetCell(2, 2, 0.0);
    m.SetCell(1, 4, 10.0 * (i % 40));
    m.SetCell(2, 4, 10.0 * (i / 40));
    occurrences.Add(files[static_cast<size_t>(i % kParts)], m).putGrounded(true);
  }
  DocumentPtr(doc).SaveAs((dir / "Top.iam").u16string(), false);
  DocumentPtr(doc).Close(true);
}

void BM_ConvertAssembly(benchmark::State& state) {
  setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
  setenv("BRELLIX_NOSTARTENV", "1", 1);
  const bool step = state.range(0) != 0;
  hostFixtureC fx;
  auto hook = fx.host().saveHooks().writeGeometry;
  if (!step) fx.host().saveHooks().writeGeometry = nullptr;
  double built = 0, floor = 0;
  uint64_t calls = 0;
  int run = 0;
  bool ok = true;
  for (auto _ : state) {
    const std::filesystem::path dir = fx.target("run" + std::to_string(run)), floorDir = fx.target("floor" + std::to_string(run));
    ++run;
    std::filesystem::create_directories(dir);
    std::filesystem::create_directories(floorDir);
    const std::string text = assemblyText(dir.string());
    metaTreePtrT tree = metaTreeFromString(mzComStringC(text.c_str()));
    invCreation3dS context;
    context.application = fx.application();
    invLocalData3dC local(&context);
    invReaderDataS data;
    data.localData = &local;
    invReader3dC reader;
    reader.setBuildData(&data);
    reader.registerHandler(new meta3dComAssC);
    reader.registerHandler(new blockPartC);

    const uint64_t callsBefore = fx.host().callLog().total();
    const double t0 = cpuSeconds();
    reader.exeNode(tree, nullptr, 0);
    const double t1 = cpuSeconds();
    calls += fx.host().callLog().total() - callsBefore;
    floorBuild(fx, floorDir);
    const double t2 = cpuSeconds();
    ok = ok && context.builtFiles.count() == kMembers + 1;
    built += t1 - t0;
    floor += t2 - t1;
    metaTreeReleaseNode(tree);
  }
  fx.host().saveHooks().writeGeometry = hook;
  if (!ok) state.SkipWithError("the assembly was not built");
  const double iterations = static_cast<double>(state.iterations());
  state.counters["ms"] = built * 1e3 / iterations;
  state.counters["floor_ms"] = floor * 1e3 / iterations;
  state.counters["x_floor"] = floor > 0 ? built / floor : 0;
  state.counters["host_calls_per_member"] = static_cast<double>(calls) / iterations / kMembers;
  state.SetLabel(step ? "with STEP" : "without STEP");
}
BENCHMARK(BM_ConvertAssembly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
