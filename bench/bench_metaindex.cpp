// Sorted node index: building it over a generated tree of about one million nodes, and lookups by
// handle and by sort key, through the tree interface as the add-in binds it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <vector>

#include "KorvMetaApi/metaread/metacompare.h"
#include "KorvMetaApi/metaread/metatree.h"

namespace {

// 1,000 groups of 999 children under one root: 1,000,001 nodes.
struct GeneratedTree {
  metaTreePtrT root = nullptr;
  std::vector<metaTreePtrT> sample;  // every 997th node, for the lookups

  GeneratedTree() {
    setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
    setenv("BRELLIX_NOSTARTENV", "1", 1);
    const mzComStringC group("GROUP"), item("ITEM");
    root = metaTreeNewElementNode(mzComStringC("ROOT"));
    uint64_t n = 0;
    for (int g = 0; g < 1000; ++g) {
      metaTreePtrT parent = metaTreeCreateChildAt(root, group, -1);
      if (++n % 997 == 0) sample.push_back(parent);
      for (int i = 0; i < 999; ++i) {
        metaTreePtrT leaf = metaTreeCreateChildAt(parent, item, -1);
        if (++n % 997 == 0) sample.push_back(leaf);
      }
    }
  }
  ~GeneratedTree() { metaTreeReleaseNode(root); }
};

GeneratedTree& tree() {
  static GeneratedTree t;
  return t;
}

void BM_IndexBuild(benchmark::State& state) {
  GeneratedTree& t = tree();
  metaNodeIndexC index;
  for (auto _ : state) {
    index.setRoot(t.root);
    index.refresh(1);
    benchmark::DoNotOptimize(index.count());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * index.count());
  state.counters["nodes"] = index.count();
}
BENCHMARK(BM_IndexBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_IndexPositionOf(benchmark::State& state) {
  GeneratedTree& t = tree();
  metaNodeIndexC index;
  index.setRoot(t.root);
  index.refresh(1);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(index.positionOf(t.sample[i++ % t.sample.size()]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IndexPositionOf);

void BM_IndexFindByKey(benchmark::State& state) {
  GeneratedTree& t = tree();
  metaNodeIndexC index;
  index.setRoot(t.root);
  index.refresh(1);
  std::vector<uint64_t> keys;
  for (metaTreePtrT n : t.sample) keys.push_back(metaTreeGetSortKey(n));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(index.findByKey(keys[i++ % keys.size()]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IndexFindByKey);

}  // namespace
