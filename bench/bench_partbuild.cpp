// A catalogue part of N features (N = 10, 100, 1000) converted into a host part: the part text
// read by the 3D reader with the part handlers, each feature built in the host stand-in, the part
// saved (with its STEP file). The block's top carries one feature per 1 cm cell, in turn a square
// pocket (sketch and cut), a square boss (sketch and extrusion) and a drilling (a host hole).
// The floor is the geometry library's own work for the same features (each tool, the boolean with
// the body so far, the volume, the STEP file), run in the same iteration on the part just built.
//
// Counters (process CPU time, steadier than wall time on a shared machine): ms_per_feature,
// floor_ms_per_feature, x_floor (target at most 1.2) and host_calls_per_feature (dispatch calls
// into the host, the saving included).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "KorvMetaApi/metaread/metatree.h"
#include "ifaces/inventor/libs/geomcore/build3ditems.h"
#include "ifaces/inventor/libs/geomcore/invreader3d.h"
#include "platform/inventor/geom/floor.h"
#include "platform/inventor/model/part.h"
#include "platform/inventor/testing/part_kit.h"
#include "bench/cpu_time.h"

namespace {

std::string num(double v) { return std::to_string(v); }

std::string square(const std::string& name, double z, double x0, double y0, double x1, double y1) {
  const auto pt = [](double x, double y) { return "POINT { " + num(x) + " " + num(y) + " }"; };
  return "SKETCH { NAME { \"" + name + "\" } MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 " + num(z) + " 1 } LOOP { LINE { " +
         pt(x0, y0) + " " + pt(x1, y0) + " } LINE { " + pt(x1, y0) + " " + pt(x1, y1) + " } LINE { " + pt(x1, y1) +
         " " + pt(x0, y1) + " } LINE { " + pt(x0, y1) + " " + pt(x0, y0) + " } } } ";
}

std::string body(const char* key, const std::string& name, const std::string& sketch, const std::string& param) {
  return std::string(key) + " { NAME { \"" + name + "\" } USED { \"" + sketch + "\" } TYP { EXTRUDE } PARAM { " +
         param + " } } ";
}

// The block (the first feature) and N - 1 features on its top, 2 cm high, one per cell.
std::string partText(int n) {
  const int cols = n <= 10 ? 5 : n <= 100 ? 10 : 40;
  const int rows = (n + cols - 1) / cols;
  std::string items = square("Block", 0, 0, 0, cols, rows) + body("BASE", "Block", "Block", "2 0 0");
  for (int i = 1; i < n; ++i) {
    const double x = i % cols + 0.5, y = i / cols + 0.5;
    const std::string id = std::to_string(i);
    switch (i % 3) {
      case 0:
        items += square("P" + id, 2, x - 0.2, y - 0.2, x + 0.2, y + 0.2) + body("CUT", "Pocket" + id, "P" + id, "0.5 1 0");
        break;
      case 1:
        items += square("B" + id, 2, x - 0.2, y - 0.2, x + 0.2, y + 0.2) + body("BASE", "Boss" + id, "B" + id, "0.5 0 0");
        break;
      default:
        items += "DRILLING { NAME { \"Drilling " + id + "\" } STARTPOINT { " + num(x) + " " + num(y) +
                 " 2 } DIRECTION { 0 0 -1 } DIAMETER { 0.3 } DEPTH { 1 } } ";
    }
  }
  return "PART { PARTPREFS { UNITBASE { 1 } } ITEMS { " + items + "} }";
}

struct partReaderS : invReader3dC {
  partReaderS() {
    for (metaComC* h : std::initializer_list<metaComC*>{
             new meta3dComPartItemsC, new meta3dComPlaneC, new meta3dComSketchC, new meta3dComLoopC,
             new meta3dComFeatBaseC, new meta3dComFeatCutC, new meta3dComFeatDrillingC,
             new meta3dComFeatDrillingHistoryC})
      registerHandler(h);
  }
};

const hostPartModelC& modelOf(const inventor::PartDocumentPtr& doc) {
  auto* object = dynamic_cast<hostDocumentC*>(hostObjectC::fromUnknown(doc.GetInterfacePtr()));
  return object->partState()->model;
}

void BM_ConvertPart(benchmark::State& state) {
  setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
  setenv("BRELLIX_NOSTARTENV", "1", 1);
  const int n = static_cast<int>(state.range(0));
  const std::string text = partText(n);
  const auto dir = std::filesystem::temp_directory_path();
  const std::string saved = (dir / "korv_bench_partbuild.ipt").string();
  const std::string floorStep = (dir / "korv_bench_partbuild_floor.stp").string();
  hostFixtureC fx;
  double built = 0, floor = 0;
  uint64_t calls = 0;
  bool ok = true;
  for (auto _ : state) {
    hostPartKit::partS p(fx);
    metaTreePtrT tree = metaTreeFromString(mzComStringC(text.c_str()));
    const uint64_t callsBefore = fx.host().callLog().total();
    const double t0 = cpuSeconds();
    {
      invPartC part(tree);
      part.partDocument = p.doc;
      part.componentDefinition = p.def;
      part.registerWorkPlanes();
      partReaderS reader;
      reader.execute(metaTreeGetFirstChild(tree), &part);
      p.doc.SaveAs(std::u16string(saved.begin(), saved.end()), false);
    }
    const double t1 = cpuSeconds();
    calls += fx.host().callLog().total() - callsBefore;
    const hostFloorResultS f = hostRunOcctFloor(modelOf(p.doc), floorStep);
    const double t2 = cpuSeconds();
    ok = ok && f.ok;
    built += t1 - t0;
    floor += t2 - t1;
    metaTreeReleaseNode(tree);
    p.doc.Close(true);
  }
  if (!ok) state.SkipWithError("the floor could not build the part");
  const double iterations = static_cast<double>(state.iterations());
  state.counters["ms_per_feature"] = built * 1e3 / iterations / n;
  state.counters["floor_ms_per_feature"] = floor * 1e3 / iterations / n;
  state.counters["x_floor"] = floor > 0 ? built / floor : 0;
  state.counters["host_calls_per_feature"] = static_cast<double>(calls) / iterations / n;
}
BENCHMARK(BM_ConvertPart)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
