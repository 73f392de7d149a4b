// Blends over a face of N edges (N = 50, 100, 200, 500): a prism over a star of N corners, built by
// the part handlers in the host stand-in, and one blend over its top face's edges, selected twice
// over: an intersection of the top and bottom faces (N edges each, none shared, the worst case of
// the shared-edge search) and the top face itself. Once as a chamfer with one distance, once with
// two (the grouping of reference faces), and the intersection entry alone (the search without the
// host's chamfer).
//
// Counters: host_calls_per_edge (dispatch calls into the host made by the blend handler alone;
// it stays flat when the edge search is linear in N, and would grow with N if every edge of one
// face were compared with every edge of the other through the host) and ms_per_edge (process CPU
// time of the blend handler, the host's chamfer included).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <string>

#include "KorvMetaApi/metaread/metatree.h"
#include "ifaces/inventor/libs/geomcore/build3ditems.h"
#include "ifaces/inventor/libs/geomcore/invreader3d.h"
#include "platform/inventor/testing/part_kit.h"
#include "bench/cpu_time.h"

namespace {

constexpr double kPi = 3.141592653589793;

std::string num(double v) { return std::to_string(v); }

// A star of n corners (n even) alternating between radius 10 and 9, extruded 2 high; the top face
// has n edges, and so has the bottom.
std::string partText(int n, const std::string& size, bool faceEntry) {
  std::string loop = "LOOP { ";
  const auto corner = [n](int i) {
    const double r = i % 2 ? 9.0 : 10.0, a = 2 * kPi * i / n;
    return "POINT { " + num(r * std::cos(a)) + " " + num(r * std::sin(a)) + " }";
  };
  for (int i = 0; i < n; ++i) loop += "LINE { " + corner(i) + " " + corner((i + 1) % n) + " } ";
  loop += "}";
  const std::string top = "BLENDSURREF { POINT3D { 0 0 2 } VEC3D { 0 0 1 } }";
  const std::string bottom = "BLENDSURREF { POINT3D { 0 0 0 } VEC3D { 0 0 -1 } }";
  return "PART { PARTPREFS { UNITBASE { 1 } } ITEMS { SKETCH { NAME { \"Star\" } MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1 } " +
         loop + " } BASE { NAME { \"Star\" } USED { \"Star\" } TYP { EXTRUDE } PARAM { 2 0 0 } } BLEND { NAME { \"Edge\" } " +
         size + " BLENDSEL { BLENDFACESINTER { " + top + " " + bottom + " } " + (faceEntry ? "BLENDFACES { " + top + " } " : "") +
         "} } } }";
}

// The blend handler, timed and counted.
struct countedBlendC : meta3dComFeatBlendC {
  const hostFixtureC* fx = nullptr;
  uint64_t calls = 0;
  double seconds = 0;
  void execute(metaReaderC* reader, metaTreePtrT node, void* data) override {
    const uint64_t before = fx->host().callLog().total();
    const double t0 = cpuSeconds();
    meta3dComFeatBlendC::execute(reader, node, data);
    seconds += cpuSeconds() - t0;
    calls += fx->host().callLog().total() - before;
  }
};

void runBlend(benchmark::State& state, const std::string& size, bool faceEntry = true) {
  setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
  setenv("BRELLIX_NOSTARTENV", "1", 1);
  const int n = static_cast<int>(state.range(0));
  const std::string text = partText(n, size, faceEntry);
  hostFixtureC fx;
  auto* blend = new countedBlendC;
  blend->fx = &fx;
  invReader3dC reader;
  for (metaComC* h : std::initializer_list<metaComC*>{new meta3dComPartItemsC, new meta3dComSketchC,
                                                       new meta3dComLoopC, new meta3dComFeatBaseC, blend})
    reader.registerHandler(h);
  bool ok = true;
  for (auto _ : state) {
    hostPartKit::partS p(fx);
    metaTreePtrT tree = metaTreeFromString(mzComStringC(text.c_str()));
    {
      invPartC part(tree);
      part.partDocument = p.doc;
      part.componentDefinition = p.def;
      part.registerWorkPlanes();
      reader.execute(metaTreeGetFirstChild(tree), &part);
    }
    ok = ok && p.def.Features().ChamferFeatures().Count() == (faceEntry ? 1 : 0);
    metaTreeReleaseNode(tree);
    p.doc.Close(true);
  }
  if (!ok) state.SkipWithError(faceEntry ? "the chamfer was not made" : "a chamfer was made");
  const double perEdge = static_cast<double>(state.iterations()) * n;
  state.counters["host_calls_per_edge"] = static_cast<double>(blend->calls) / perEdge;
  state.counters["ms_per_edge"] = blend->seconds * 1e3 / perEdge;
}

void BM_ChamferOneDistance(benchmark::State& state) {
  runBlend(state, "BLENDCHAMFER { BLENDCHAMFEROFF1 { 0.05 } BLENDCHAMFEROFF2 { 0.05 } }");
}
void BM_ChamferTwoDistances(benchmark::State& state) {
  runBlend(state, "BLENDCHAMFER { BLENDCHAMFEROFF1 { 0.05 } BLENDCHAMFEROFF2 { 0.08 } }");
}
// The shared-edge search alone: the intersection of the top and bottom faces, no chamfer.
void BM_SharedEdgeSearch(benchmark::State& state) {
  runBlend(state, "BLENDCHAMFER { BLENDCHAMFEROFF1 { 0.05 } BLENDCHAMFEROFF2 { 0.05 } }", false);
}
BENCHMARK(BM_SharedEdgeSearch)->Arg(50)->Arg(100)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ChamferOneDistance)->Arg(50)->Arg(100)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ChamferTwoDistances)->Arg(50)->Arg(100)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
