// Exchange descriptions: the technical-name digest of a large document (its subtree written as text
// and hashed by the helper component) and the default-number expansion of a shell document with
// many placeholders (the text is searched again from its start after each replacement).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>

#include "KorvMetaApi/metaread/metatree.h"
#include "KorvMetaApi/modelexchange/mdocname.h"
#include "KorvMetaApi/modelexchange/mshell.h"

namespace {

void useInstallTree() {
  setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
  setenv("BRELLIX_NOSTARTENV", "1", 1);
}

// A document of n members, each with a name and three values.
metaTreePtrT makeDocument(int members) {
  std::string text = "ASSEMBLY { NAME { \"Frame\" } MEMBERS {";
  for (int i = 0; i < members; ++i)
    text += " MEMBER { NAME { \"Member" + std::to_string(i) + "\" } MAT { 1 0 0 " + std::to_string(i) + " } }";
  text += " } }";
  return metaTreeFromString(mzComStringC(text.c_str()));
}

void BM_NameDigest(benchmark::State& state) {
  useInstallTree();
  metaTreePtrT root = makeDocument(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(computeNameDigest(root, 16));
  state.SetComplexityN(state.range(0));
  metaTreeReleaseNode(root);
}
BENCHMARK(BM_NameDigest)->RangeMultiplier(10)->Range(10, 10000)->Complexity();

// A template of n placeholders over ten variables.
void BM_DefaultNumber(benchmark::State& state) {
  useInstallTree();
  std::string text = "DOCUMENT { DEFAULTNB { \"";
  for (int i = 0; i < state.range(0); ++i) text += "$V" + std::to_string(i % 10) + ".-";
  text += "\" } CURVARSET {";
  for (int v = 0; v < 10; ++v)
    text += " VAR { VARNAME { \"V" + std::to_string(v) + "\" } VARVALUE { \"" + std::to_string(v * 7) + "\" } }";
  text += " } }";
  metaTreePtrT root = metaTreeFromString(mzComStringC(text.c_str()));
  pShellDocBaseC doc(root, 0);
  for (auto _ : state) benchmark::DoNotOptimize(doc.getDefaultNumber());
  state.SetComplexityN(state.range(0));
  metaTreeReleaseNode(root);
}
BENCHMARK(BM_DefaultNumber)->RangeMultiplier(4)->Range(4, 256)->Complexity();

}  // namespace
