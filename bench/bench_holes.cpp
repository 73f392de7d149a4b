// Hole recognition over a generated part: each cut looks up its sketch and its pattern by name
// in the item list, so the cost per feature grows with the part. Reported as time per feature for
// parts with thousands of cuts (revolved counterbored holes, extruded circles and cuts that are no
// hole, in turn).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <string>

#include "KorvMetaApi/model3d/m3dholerecog.h"

namespace {

void useInstallTree() {
  setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
  setenv("BRELLIX_NOSTARTENV", "1", 1);
}

const char* kMat = " MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 }";

std::string line(double x0, double y0, double x1, double y1) {
  return " LINE { POINT { " + std::to_string(x0) + " " + std::to_string(y0) + " } POINT { " + std::to_string(x1) +
         " " + std::to_string(y1) + " } }";
}

// The text of a part with `cuts` cuts, each on its own sketch.
std::string partText(int64_t cuts) {
  std::string s = "PART { ITEMS {";
  for (int64_t i = 0; i < cuts; ++i) {
    const std::string n = std::to_string(i);
    s += " SKETCH { NAME { \"S" + n + "\" }" + kMat;
    std::string typ = "EXTRUDE", param = "10 0 0";
    switch (i % 3) {
      case 0:  // counterbored hole: O C I C I
        s += " CENTER { POINT { 0 0 } POINT { 30 0 } } LOOP {" + line(0, 0, 0, 5) + line(0, 5, 3, 5) +
             line(3, 5, 3, 2) + line(3, 2, 20, 2) + line(20, 2, 20, 0) + line(20, 0, 0, 0) + " }";
        typ = "ROTATE";
        param = "360 0 0";
        break;
      case 1:
        s += " LOOP { CIRCLE { POINT { " + n + " 0 } RAD { 2 } } }";
        break;
      default:  // a rectangle pocket: no hole
        s += " LOOP {" + line(0, 0, 4, 0) + line(4, 0, 4, 4) + line(4, 4, 0, 4) + line(0, 4, 0, 0) + " }";
        break;
    }
    s += " } CUT { NAME { \"C" + n + "\" } TYP { " + typ + " } USED { \"S" + n + "\" } PARAM { " + param + " } }";
  }
  return s + " } }";
}

void BM_RecognizeHoles(benchmark::State& state) {
  useInstallTree();
  const int64_t cuts = state.range(0);
  const mzComStringC text(partText(cuts).c_str());
  for (auto _ : state) {
    state.PauseTiming();
    const metaTreePtrT part = metaTreeFromString(text);
    state.ResumeTiming();
    holeRecognizerC().recognizeHoles(m3dDocumentC(part, 0));
    state.PauseTiming();
    metaTreeReleaseNode(part);
    state.ResumeTiming();
  }
  state.counters["per_feature"] =
      benchmark::Counter(static_cast<double>(cuts), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecognizeHoles)->RangeMultiplier(4)->Range(256, 4096)->Unit(benchmark::kMillisecond);

}  // namespace
