// The host build tools' meta-side work that grows with a part or an assembly: lookups in the part
// builder's registries of named sketches and features (every handler of a part looks its inputs up
// by name, so a part of n items makes about n lookups), and the search for the negative members of
// an assembly whose members all sit at the origin (each goes in front of the others).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "KorvMetaApi/metaread/metatree.h"
#include "ifaces/inventor/libs/geomcore/invpart3d.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"

namespace {

void useInstallTree() {
  setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
  setenv("BRELLIX_NOSTARTENV", "1", 1);
}

// n sketches "Sketch i" and n features "Feature i" registered, then each looked up once in
// another letter case: the cost of the lookups of one part build.
void BM_RegistryLookups(benchmark::State& state) {
  useInstallTree();
  const int n = static_cast<int>(state.range(0));
  std::vector<mzComStringC> sketchNames, featureNames;
  for (int i = 0; i < n; ++i) {
    sketchNames.push_back(mzComStringC(("SKETCH " + std::to_string(i)).c_str()));
    featureNames.push_back(mzComStringC(("FEATURE " + std::to_string(i)).c_str()));
  }
  metaTreePtrT root = metaTreeFromString(mzComStringC("PART { }"));
  invPartC part(root);
  for (int i = 0; i < n; ++i) {
    part.addNamedSketch(inventor::PlanarSketchPtr(), mzComStringC(("Sketch " + std::to_string(i)).c_str()));
    part.addNamedFeature(inventor::PartFeaturePtr(), mzComStringC(("Feature " + std::to_string(i)).c_str()));
  }
  invNamedFeatureS entry;
  for (auto _ : state) {
    int found = 0;
    for (int i = 0; i < n; ++i) {
      part.findSketchByName(sketchNames[static_cast<size_t>(i)]);
      found += part.findFeatureByName(featureNames[static_cast<size_t>(i)], entry) ? 1 : 0;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n * 2);
  metaTreeReleaseNode(root);
}
BENCHMARK(BM_RegistryLookups)->Arg(100)->Arg(1000)->Arg(10000)->Complexity()->Unit(benchmark::kMillisecond);

// An assembly of n negative members at the origin (already in unit base 10, so every search does
// the same work).
void BM_NegativeMembersAtOrigin(benchmark::State& state) {
  useInstallTree();
  const int n = static_cast<int>(state.range(0));
  std::string text = "ASSEMBLY { ASMPREFS { UNITBASE { 10 } } ";
  for (int i = 0; i < n; ++i)
    text += "MEMBER { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } PART { NAME { \"N" + std::to_string(i) +
            "\" } PARTPREFS { UNITBASE { 10 } } MTYP { NEG } } } ";
  metaTreePtrT root = metaTreeFromString(mzComStringC((text + "}").c_str()));
  for (auto _ : state) {
    pageMemC<negMemberS> members;
    benchmark::DoNotOptimize(getNegativeMembers(m3dAsmC(root, 0), members));
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
  metaTreeReleaseNode(root);
}
BENCHMARK(BM_NegativeMembersAtOrigin)->Arg(100)->Arg(1000)->Arg(10000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
