// Assemblies nested 2 to 64 levels deep (each holding the next as its one member, the innermost a
// part; every document in millimetres) converted by the document run into the host: the unit
// conversion, the walk and the host documents, each level once. The unit conversion of the same
// tree alone beside it.
//
// Counters (process CPU time): ms and ms_per_level of the whole run; unit_us and unit_us_per_level
// of the unit conversion alone. Both stay flat per level: the cost is linear in the depth.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "KorvMetaApi/metaread/metatree.h"
#include "bench/cpu_time.h"
#include "ifaces/inventor/libs/geomcore/build3d.h"
#include "platform/inventor/testing/host_fixture.h"

namespace {

std::string option(const std::string& key, const std::string& value) {
  return "CREAOPTSET { KEY { \"" + key + "\" } VAL { \"" + value + "\" } } ";
}

// `levels` documents: levels - 1 assemblies around one part, saved into `pool`.
std::string nestedText(int levels, const std::string& pool, const std::string& templateFile) {
  std::string text;
  for (int i = 0; i + 1 < levels; ++i)
    text += "ASSEMBLY { ASMPREFS { UNITBASE { 1 } } CREAOPTS { CREAOPTSETS { " +
            option("FileName", "A" + std::to_string(i) + ".iam") + option("poolPath", pool) +
            "} } MEMBER { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 10 0 0 1 } ";
  text += "PART { NAME { \"P\" } PARTPREFS { UNITBASE { 1 } } CREAOPTS { CREAOPTSETS { " + option("FileName", "P.ipt") +
          option("poolPath", pool) + option("TemplateFile", templateFile) + "} } }";
  for (int i = 0; i + 1 < levels; ++i) text += " } }";
  return text;
}

void BM_NestedConversion(benchmark::State& state) {
  setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
  setenv("BRELLIX_NOSTARTENV", "1", 1);
  const int levels = static_cast<int>(state.range(0));
  hostOptionsS options;
  options.geometry = false;
  hostFixtureC fx(options);
  const std::string templateFile = (fx.templatesDir() / "Standard.ipt").string();
  double run = 0, unit = 0;
  int turn = 0;
  bool ok = true;
  for (auto _ : state) {
    const std::filesystem::path dir = fx.target("run" + std::to_string(turn++));
    std::filesystem::create_directories(dir);
    const std::string text = nestedText(levels, dir.string(), templateFile);

    metaTreePtrT alone = metaTreeFromString(mzComStringC(text.c_str()));
    const double u0 = cpuSeconds();
    m3dDocumentC(alone, 0).convertUnitBase(10.0, true);
    unit += cpuSeconds() - u0;
    metaTreeReleaseNode(alone);

    metaTreePtrT tree = metaTreeFromString(mzComStringC(text.c_str()));
    invCreation3dS context;
    context.application = fx.application();
    const double t0 = cpuSeconds();
    try {
      build3d(tree, context);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
    }
    run += cpuSeconds() - t0;
    ok = ok && context.builtFiles.count() == levels;
    metaTreeReleaseNode(tree);
  }
  if (!ok) state.SkipWithError("not every level was built");
  const double iterations = static_cast<double>(state.iterations());
  state.counters["ms"] = run * 1e3 / iterations;
  state.counters["ms_per_level"] = run * 1e3 / iterations / levels;
  state.counters["unit_us"] = unit * 1e6 / iterations;
  state.counters["unit_us_per_level"] = unit * 1e6 / iterations / levels;
}
BENCHMARK(BM_NestedConversion)->RangeMultiplier(2)->Range(2, 64)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
