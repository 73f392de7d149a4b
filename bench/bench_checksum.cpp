// Subtree checksum over a generated document of about one million nodes: building the checksummed
// text and its CRC-32 (what storing or verifying a checksum costs), the CRC-32 alone over the same
// bytes, and the checksum node's store pass.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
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

void BM_SubtreeChecksum(benchmark::State& state) {
  GeneratedDocument& d = document();
  int64_t bytes = 0;
  for (auto _ : state) {
    const metaTreeCrcC crc(d.root, 1);
    benchmark::DoNotOptimize(crc.crc());
    bytes = crc.text().length();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * d.nodes);
  state.counters["nodes"] = static_cast<double>(d.nodes);
  state.counters["text_units"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SubtreeChecksum)->Unit(benchmark::kMillisecond)->Iterations(5);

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

}  // namespace
