// Subtree checksum over a generated document of about one million nodes: the checksum (what storing
// or verifying one costs) beside a plain walk of the same tree, the CRC-32 alone over the
// checksummed text's bytes, and the checksum node's store pass. Beside them, the write of a deep
// tree whose last level holds many empty checksum nodes, against the same tree with plain nodes in
// their place: the write's preparation stays in proportion to the tree's size.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "KorvMetaApi/metaread/metachecksum.h"
#include "KorvMetaApi/metaread/metatree.h"

namespace {

// Ten named children a node down to the fifth level (111,111 named nodes); each node of the fifth
// level holds nine values, numbers and strings in turn (900,000 value nodes). A "MOCRC" node under
// the root checksums the whole document.
struct GeneratedDocument {
  metaTreePtrT root = nullptr;
  metaTreePtrT checksum = nullptr;
  int64_t nodes = 0;

  GeneratedDocument() {
    setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
    setenv("BRELLIX_NOSTARTENV", "1", 1);
    std::vector<mzComStringC> keys;
    for (int k = 0; k < 12; ++k) keys.emplace_back(("K" + std::to_string(k)).c_str());
    const mzComStringC text("a string value");
    root = metaTreeNewElementNode(keys[0]);
    nodes = 1;
    std::vector<metaTreePtrT> level{root};
    for (int depth = 1; depth <= 5; ++depth) {
      std::vector<metaTreePtrT> next;
      next.reserve(level.size() * 10);
      for (metaTreePtrT parent : level)
        for (int i = 0; i < 10; ++i) next.push_back(metaTreeCreateChildAt(parent, keys[(depth * 5 + i) % 12], -1));
      nodes += static_cast<int64_t>(next.size());
      level.swap(next);
    }
    for (metaTreePtrT parent : level)
      for (int i = 0; i < 9; ++i) {
        metaTreeAppend(i % 2 ? metaTreeNewStringNode(text) : metaTreeNewDoubleNode(i * 0.5), parent);
        ++nodes;
      }
    checksum = metaTreeCreateChildAt(root, mzComStringC("MOCRC"), -1);
    ++nodes;
  }
  ~GeneratedDocument() { metaTreeReleaseNode(root); }
};

GeneratedDocument& document() {
  static GeneratedDocument d;
  return d;
}

int64_t plainWalk(metaTreePtrT node) {
  int64_t count = 0;
  for (; node; node = metaTreeGetNextSibling(node)) count += 1 + plainWalk(metaTreeGetFirstChild(node));
  return count;
}

double secondsOf(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The checksum beside a plain first-child / next-sibling walk of the same tree, in turns; the
// fastest turn of each side counts. "walk_ratio" is the checksum's time over the walk's.
void BM_SubtreeChecksum(benchmark::State& state) {
  GeneratedDocument& d = document();
  double walk = 1e9, checksum = 1e9;
  for (auto _ : state) {
    walk = std::min(walk, secondsOf([&] { benchmark::DoNotOptimize(plainWalk(d.root)); }));
    checksum = std::min(checksum, secondsOf([&] {
      const metaTreeCrcC crc(d.root, 1);
      benchmark::DoNotOptimize(crc.crc());
    }));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * d.nodes);
  state.counters["nodes"] = static_cast<double>(d.nodes);
  state.counters["text_bytes"] = static_cast<double>(metaTreeCrcC(d.root, 1).text().toByteString().size());
  state.counters["checksum_Mnodes_per_s"] = static_cast<double>(d.nodes) / checksum / 1e6;
  state.counters["walk_Mnodes_per_s"] = static_cast<double>(d.nodes) / walk / 1e6;
  state.counters["walk_ratio"] = checksum / walk;
}
BENCHMARK(BM_SubtreeChecksum)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_Crc32OfTheText(benchmark::State& state) {
  const metaTreeCrcC crc(document().root, 1);
  const std::string bytes = crc.text().toByteString();
  for (auto _ : state) benchmark::DoNotOptimize(metaTreeCrcC::crc32(bytes.data(), static_cast<uint32_t>(bytes.size())));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_Crc32OfTheText)->Unit(benchmark::kMillisecond);

void BM_ChecksumStorePass(benchmark::State& state) {
  GeneratedDocument& d = document();
  metaObjectCRCC node(d.checksum, 0);
  for (auto _ : state) benchmark::DoNotOptimize(node.beforeWrite(d.root));
  if (node.verify() != 1) state.SkipWithError("the stored checksum does not verify");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * d.nodes);
}
BENCHMARK(BM_ChecksumStorePass)->Unit(benchmark::kMillisecond)->Iterations(5);

// A chain of `levels` nodes whose last one holds `count` children named `leaf`.
metaTreePtrT deepTree(int levels, int count, const char* leaf) {
  const mzComStringC level("L"), name(leaf);
  metaTreePtrT root = metaTreeNewElementNode(level);
  metaTreePtrT node = root;
  for (int i = 1; i < levels; ++i) node = metaTreeCreateChildAt(node, level, -1);
  for (int i = 0; i < count; ++i) metaTreeCreateChildAt(node, name, -1);
  return root;
}

// The written text of the tree with checksum nodes beside that with plain nodes, in turns; the
// fastest turn of each counts. "plain_ratio" is the checksummed write's time over the plain one's.
void BM_DeepChecksumsWrite(benchmark::State& state) {
  document();  // the engine set up
  const int levels = static_cast<int>(state.range(0)), count = static_cast<int>(state.range(1));
  metaTreePtrT checksummed = deepTree(levels, count, "MOCRC"), plain = deepTree(levels, count, "LEAF");
  double withChecksums = 1e9, withoutChecksums = 1e9;
  size_t bytes = 0;
  for (auto _ : state) {
    withChecksums = std::min(withChecksums, secondsOf([&] { bytes = metaObjectC(checksummed, 0).toString().length(); }));
    withoutChecksums = std::min(withoutChecksums, secondsOf([&] { benchmark::DoNotOptimize(metaObjectC(plain, 0).toString()); }));
  }
  state.counters["text_bytes"] = static_cast<double>(bytes);
  state.counters["checksums_ms"] = withChecksums * 1e3;
  state.counters["plain_ms"] = withoutChecksums * 1e3;
  state.counters["plain_ratio"] = withChecksums / withoutChecksums;
  metaTreeReleaseNode(checksummed);
  metaTreeReleaseNode(plain);
}
BENCHMARK(BM_DeepChecksumsWrite)->Args({3000, 1200})->Args({12000, 4800})->Unit(benchmark::kMillisecond)->Iterations(5);

// A root whose first child is `first`, followed by `count` siblings "V { i }".
metaTreePtrT wideTree(int count, const char* first) {
  metaTreePtrT root = metaTreeNewElementNode(mzComStringC("DOC"));
  metaTreeCreateChildAt(root, mzComStringC(first), -1);
  const mzComStringC v("V");
  for (int i = 0; i < count; ++i) metaTreeAppend(metaTreeNewIntNode(i), metaTreeCreateChildAt(root, v, -1));
  return root;
}

// The written text of a wide list beside one checksum node against the same list beside a plain
// node, in turns; the fastest turn of each counts. With the checksum the write copies the tree
// first; "plain_ratio" stays flat as the list widens, and so does "us_per_sibling".
void BM_WideChecksumWrite(benchmark::State& state) {
  document();  // the engine set up
  const int count = static_cast<int>(state.range(0));
  metaTreePtrT checksummed = wideTree(count, "MOCRC"), plain = wideTree(count, "LEAF");
  double withChecksum = 1e9, withoutChecksum = 1e9;
  for (auto _ : state) {
    withChecksum = std::min(withChecksum, secondsOf([&] { benchmark::DoNotOptimize(metaObjectC(checksummed, 0).toString()); }));
    withoutChecksum = std::min(withoutChecksum, secondsOf([&] { benchmark::DoNotOptimize(metaObjectC(plain, 0).toString()); }));
  }
  state.counters["checksum_ms"] = withChecksum * 1e3;
  state.counters["plain_ms"] = withoutChecksum * 1e3;
  state.counters["plain_ratio"] = withChecksum / withoutChecksum;
  state.counters["us_per_sibling"] = withChecksum * 1e6 / count;
  metaTreeReleaseNode(checksummed);
  metaTreeReleaseNode(plain);
}
BENCHMARK(BM_WideChecksumWrite)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(80000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
