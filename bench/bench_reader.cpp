// Tree reader: dispatching every node of a generated document of about one million nodes to a
// handler per key, beside a plain first-child / next-sibling walk of the same tree through the tree
// interface. The "per_node_ratio" counter of the reader run is its time per node divided by the
// plain walk's.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "KorvMetaApi/metaread/metacom.h"
#include "KorvMetaApi/metaread/metatree.h"
#include "KorvMetaApi/metaread/reader.h"
#include "part_document.h"

namespace {

constexpr int kKeys = 18;  // as many handlers as a build registers at most

// Ten children a node, six levels below the root: 1,111,111 named nodes. A node's key depends on
// its level and position, so every handler is met throughout the tree.
struct GeneratedDocument {
  metaTreePtrT root = nullptr;
  int64_t nodes = 0;

  GeneratedDocument() {
    setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
    setenv("BRELLIX_NOSTARTENV", "1", 1);
    std::vector<mzComStringC> keys;
    for (int k = 0; k < kKeys; ++k) keys.emplace_back(("K" + std::to_string(k)).c_str());
    root = metaTreeNewElementNode(keys[0]);
    nodes = 1;
    std::vector<metaTreePtrT> level{root};
    for (int depth = 1; depth <= 6; ++depth) {
      std::vector<metaTreePtrT> next;
      next.reserve(level.size() * 10);
      for (metaTreePtrT parent : level)
        for (int i = 0; i < 10; ++i) next.push_back(metaTreeCreateChildAt(parent, keys[(depth * 7 + i) % kKeys], -1));
      nodes += static_cast<int64_t>(next.size());
      level.swap(next);
    }
  }
  ~GeneratedDocument() { metaTreeReleaseNode(root); }
};

GeneratedDocument& document() {
  static GeneratedDocument d;
  return d;
}

// Counts its node and walks the content on.
class countingHandlerC : public metaComC {
 public:
  using metaComC::metaComC;
  void execute(metaReaderC* reader, metaTreePtrT content, void* data) override {
    ++*static_cast<int64_t*>(data);
    if (content) reader->execute(content, data);
  }
};

// Nanoseconds per node of the plain walk, measured by BM_PlainWalk (0 until it ran).
double g_plainNsPerNode = 0;

int64_t plainWalk(metaTreePtrT node) {
  int64_t count = 0;
  for (; node; node = metaTreeGetNextSibling(node)) count += 1 + plainWalk(metaTreeGetFirstChild(node));
  return count;
}

void BM_PlainWalk(benchmark::State& state) {
  GeneratedDocument& d = document();
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(plainWalk(d.root));
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  g_plainNsPerNode = seconds * 1e9 / (static_cast<double>(state.iterations()) * static_cast<double>(d.nodes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * d.nodes);
  state.counters["nodes"] = static_cast<double>(d.nodes);
}
BENCHMARK(BM_PlainWalk)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReaderWalk(benchmark::State& state) {
  GeneratedDocument& d = document();
  metaReaderC reader;
  for (int k = 0; k < kKeys; ++k) reader.registerHandler(new countingHandlerC(mzComStringC(("K" + std::to_string(k)).c_str())));
  int64_t visited = 0;
  double seconds = 0;
  for (auto _ : state) {
    visited = 0;
    const auto start = std::chrono::steady_clock::now();
    reader.execute(d.root, &visited);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (visited != d.nodes) state.SkipWithError("the reader did not reach every node");
  const double nsPerNode = seconds * 1e9 / (static_cast<double>(state.iterations()) * static_cast<double>(d.nodes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * d.nodes);
  state.counters["nodes"] = static_cast<double>(d.nodes);
  if (g_plainNsPerNode > 0) state.counters["per_node_ratio"] = nsPerNode / g_plainNsPerNode;
}
BENCHMARK(BM_ReaderWalk)->Unit(benchmark::kMillisecond)->Iterations(5);

// The pair in turns, robust against a busy machine: the fastest turn of each side counts.
// "reader_Mnodes_per_s" is the reader's hand-over rate, "walk_ratio" its time over the walk's.
void BM_ReaderAgainstPlainWalk(benchmark::State& state) {
  GeneratedDocument& d = document();
  metaReaderC reader;
  for (int k = 0; k < kKeys; ++k) reader.registerHandler(new countingHandlerC(mzComStringC(("K" + std::to_string(k)).c_str())));
  double walk = 1e9, read = 1e9;
  int64_t visited = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(plainWalk(d.root));
    walk = std::min(walk, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    visited = 0;
    start = std::chrono::steady_clock::now();
    reader.execute(d.root, &visited);
    read = std::min(read, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  if (visited != d.nodes) state.SkipWithError("the reader did not reach every node");
  state.counters["nodes"] = static_cast<double>(d.nodes);
  state.counters["reader_Mnodes_per_s"] = static_cast<double>(d.nodes) / read / 1e6;
  state.counters["walk_Mnodes_per_s"] = static_cast<double>(d.nodes) / walk / 1e6;
  state.counters["walk_ratio"] = read / walk;
}
BENCHMARK(BM_ReaderAgainstPlainWalk)->Unit(benchmark::kMillisecond)->Iterations(20);

// The part document, loaded from its text: a handler for every key counts its node and runs the
// named nodes below it (value nodes have no name and no handler).
class partHandlerC : public metaComC {
 public:
  using metaComC::metaComC;
  void execute(metaReaderC* reader, metaTreePtrT content, void* data) override {
    ++*static_cast<int64_t*>(data);
    if (content && metaTreeHasName(content)) reader->execute(content, data);
  }
};

int64_t namedNodes(metaTreePtrT node) {
  int64_t count = 0;
  for (; node; node = metaTreeGetNextSibling(node)) {
    if (metaTreeHasName(node)) count += 1 + namedNodes(metaTreeGetFirstChild(node));
  }
  return count;
}

void BM_ReaderOnPartDocument(benchmark::State& state) {
  document();  // sets the engine folder
  const partDocumentS text;
  const metaTreePtrT root = metaTreeFromString(mzComStringC(text.meta.c_str()));
  if (!root) {
    state.SkipWithError("the part document does not load");
    return;
  }
  metaReaderC reader;
  for (const char* key : {"PART", "NAME", "FEATURE", "TYPE", "DEPTH", "DIRECTION", "X", "Y", "Z", "SKETCH", "POINT"})
    reader.registerHandler(new partHandlerC(mzComStringC(key)));
  const int64_t named = namedNodes(root);
  double walk = 1e9, read = 1e9;
  int64_t visited = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(plainWalk(root));
    walk = std::min(walk, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    visited = 0;
    start = std::chrono::steady_clock::now();
    reader.execute(root, &visited);
    read = std::min(read, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  if (visited != named) state.SkipWithError("the reader did not reach every named node");
  state.counters["nodes"] = static_cast<double>(text.nodes);
  state.counters["handed_over"] = static_cast<double>(named);
  state.counters["reader_Mnodes_per_s"] = static_cast<double>(named) / read / 1e6;
  state.counters["walk_Mnodes_per_s"] = static_cast<double>(text.nodes) / walk / 1e6;
  // Time per node handed over against the walk's time per node.
  state.counters["walk_ratio"] = (read / static_cast<double>(named)) / (walk / static_cast<double>(text.nodes));
  metaTreeReleaseNode(root);
}
BENCHMARK(BM_ReaderOnPartDocument)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
