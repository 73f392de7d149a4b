// Hole recognition over a generated part: each cut looks up its sketch and its pattern by name
// in the item list, and every drilling is looked up in the exclusion lists of the part's levels
// of detail. Reported as time per feature for parts with thousands of cuts (revolved counterbored
// holes, extruded circles and cuts that are no hole, in turn); it should stay flat as the part grows.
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

// The text of a part with `cuts` cuts, each on its own sketch. With `detailLevel`, a level of
// detail excludes every cut, so that each drilling takes over an entry of a long list.
std::string partText(int64_t cuts, bool detailLevel) {
  std::string s = "PART {";
  if (detailLevel) {
    s += " PARTLOD { PARTLODENTS { PARTLODENT { NAME { \"Simple\" } PARTLODEXCFEATLST {";
    for (int64_t i = 0; i < cuts; ++i) s += " \"C" + std::to_string(i) + "\"";
    s += " } } } }";
  }
  s += " ITEMS {";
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

void runRecognition(benchmark::State& state, bool detailLevel) {
  useInstallTree();
  const int64_t cuts = state.range(0);
  const mzComStringC text(partText(cuts, detailLevel).c_str());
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

void BM_RecognizeHoles(benchmark::State& state) { runRecognition(state, false); }
void BM_RecognizeHolesWithDetailLevel(benchmark::State& state) { runRecognition(state, true); }

BENCHMARK(BM_RecognizeHoles)->RangeMultiplier(4)->Range(256, 16384)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecognizeHolesWithDetailLevel)->RangeMultiplier(4)->Range(256, 16384)->Unit(benchmark::kMillisecond);

}  // namespace
