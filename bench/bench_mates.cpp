// Assembly constraints from mates: 1,000 mates over 100 members, each member its own part with
// seven connection points (49 named work features beside its origin geometry), all placed on the
// identity, so every mate (a fixed translation of 0 between equal frames) is one flush that holds.
// The handler resolves each group's members and its seven named planes and axes; the work features
// of a part are indexed once per run, so the host calls per mate do not grow with the features a
// part holds.
//
// Counters (process CPU time): us_per_mate and host_calls_per_mate (dispatch calls into the host:
// the progress text, the member lookups, the grounded flag and matrices, seven proxies, the flush
// with its name and the matrix put back, the final check's matrices): about 120 in the stand-in,
// of which about 10 are the one-time indexing of each part's work features.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "KorvMetaApi/metaread/metatree.h"
#include "bench/cpu_time.h"
#include "ifaces/inventor/libs/geomcore/build3d.h"
#include "ifaces/inventor/libs/geomcore/build3ditems.h"
#include "ifaces/inventor/libs/geomcore/build3dmates.h"
#include "ifaces/inventor/libs/geomcore/invreader3d.h"
#include "platform/inventor/testing/part_kit.h"

namespace {

constexpr int kMembers = 100;
constexpr int kPoints = 7;
constexpr int kMates = 1000;

void useEngine() {
  setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
  setenv("BRELLIX_NOSTARTENV", "1", 1);
}

std::string points() {
  std::string out;
  for (int k = 0; k < kPoints; ++k)
    out += "CONNPOINT { NAME { \"p" + std::to_string(k) + "\" } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } } ";
  return out;
}

struct connectReaderS : metaReaderC {
  connectReaderS() { registerHandler(new meta3dComConnectC); }
};

std::string assemblyText() {
  std::string members;
  for (int m = 1; m <= kMembers; ++m)
    members += "MEMBER { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } PART { CREAOPTS { CREAOPTSETS { CREAOPTSET { KEY { "
               "\"FileName\" } VAL { \"M" +
               std::to_string(m) + ".ipt\" } } } } CONNECT { " + points() + "} } } ";
  std::string mates;
  for (int i = 0; i < kMates; ++i) {
    const int a = i % kMembers + 1, b = (a + i / kMembers) % kMembers + 1, k = i % kPoints;
    const std::string p = "p" + std::to_string(k);
    mates += "TRANSZ { MEMBER { \"" + p + "@" + std::to_string(a) + "\" \"" + p + "@" + std::to_string(b) +
             "\" } VALUE { 0 } } ";
  }
  return "ASSEMBLY { " + members + "MATES { " + mates + "} }";
}

void BM_Mates(benchmark::State& state) {
  useEngine();
  hostFixtureC fx;
  std::vector<std::filesystem::path> files;
  {
    metaTreePtrT part = metaTreeFromString(mzComStringC(("PART { CONNECT { " + points() + "} }").c_str()));
    for (int m = 1; m <= kMembers; ++m) {
      hostPartKit::partS p(fx);
      connectReaderS reader;
      reader.execute(metaTreeGetFirstChild(part), p.doc.GetInterfacePtr());
      files.push_back(fx.target(("M" + std::to_string(m) + ".ipt").c_str()));
      p.doc.SaveAs(files.back().u16string(), false);  // left open: the occurrences use it
    }
    metaTreeReleaseNode(part);
  }
  const std::string text = assemblyText();
  inventor::ApplicationPtr app = fx.application();
  double seconds = 0;
  uint64_t calls = 0;
  for (auto _ : state) {
    inventor::AssemblyDocumentPtr doc(app.Documents().Add(12291, u"", true));
    inventor::ComponentOccurrencesPtr occurrences = doc.ComponentDefinition().Occurrences();
    for (const auto& f : files) occurrences.Add(f.u16string(), app.TransientGeometry().CreateMatrix()).putGrounded(true);
    metaTreePtrT tree = metaTreeFromString(mzComStringC(text.c_str()));
    invCreation3dS context;
    context.application = app;
    invLocalData3dC local(&context);
    invReaderDataS build;
    build.localData = &local;
    invReader3dC reader;
    reader.registerHandler(new meta3dComMatesC);
    reader.setBuildData(&build);
    invAsmC assembly(tree, doc);
    app.AssemblyOptions().putDeferUpdate(true);
    const uint64_t callsBefore = fx.host().callLog().total();
    const double t0 = cpuSeconds();
    reader.exeNode(metaObjectC(tree, 0).findChild(mzComStringC("MATES")), &assembly, 1);
    seconds += cpuSeconds() - t0;
    calls += fx.host().callLog().total() - callsBefore;
    if (doc.ComponentDefinition().Constraints().Count() < kMates / 2) state.SkipWithError("the mates were not made");
    metaTreeReleaseNode(tree);
    doc.Close(true);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["us_per_mate"] = seconds * 1e6 / iterations / kMates;
  state.counters["host_calls_per_mate"] = static_cast<double>(calls) / iterations / kMates;
}
BENCHMARK(BM_Mates)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
