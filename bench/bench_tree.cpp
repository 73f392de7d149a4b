// Meta tree library: loading, walking and writing a generated document of about one million nodes,
// through the operation table of the library as the add-in loads it.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "korvcore/string_service.h"
#include "korvmetaapi/tree_api.h"

namespace {

// Times five operations on one generated document, with the library calls going through function
// pointers fetched from two shared libraries by dlsym. Three function-local statics hold the
// shared state: the libraries, the document and one loaded tree that is kept for the whole
// process. Each benchmark asks for that tree before its loop, so the load that measures the bytes
// per node precedes the timed work. Walking and writing reuse the tree; the loading benchmarks
// build a new one per iteration and release it with the clock paused.
struct Libraries {
  const iKorvMetaApi* api = nullptr;
  const mzStringServiceS* str = nullptr;
  void (*stats)(mzMetaTreeStatsS*) = nullptr;

  Libraries() {
    const std::string dir = std::string(KORV_TEST_BRELLIX_DIR) + "/bin/x86/64/";
    // The handles are not kept or closed: the tables and function pointers taken from them stay
    // valid only while the libraries are mapped.
    void* tree = dlopen((dir + "KorvMetaApi.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    void* core = dlopen((dir + "KorvCore.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!tree || !core) {
      std::fprintf(stderr, "cannot load the libraries from %s: %s\n", dir.c_str(), dlerror());
      std::exit(1);
    }
    reinterpret_cast<mzGetIMetaTreeApiFn>(dlsym(tree, "getIMetaTreeApi"))(&api);
    reinterpret_cast<mzGetStringServiceFn>(dlsym(core, "getStringService"))(&str);
    stats = reinterpret_cast<void (*)(mzMetaTreeStatsS*)>(dlsym(tree, "getMetaTreeStats"));
  }
};

const Libraries& libs() {
  static Libraries l;
  return l;
}

class Str {
 public:
  Str() { libs().str->createEmpty(&h_); }
  explicit Str(const std::u16string& text) {
    libs().str->createFromUnits(text.data(), static_cast<int32_t>(text.size()), &h_);
  }
  ~Str() { libs().str->release(&h_); }
  // The destructor releases the handle, so a copy would release the same one twice.
  Str(const Str&) = delete;
  Str& operator=(const Str&) = delete;
  // Passes the handle's own address, which relies on mzComStringC being laid out as a single
  // string handle.
  mzComStringC* p() { return reinterpret_cast<mzComStringC*>(&h_); }
  int32_t length() const {
    int32_t n = 0;
    libs().str->length(h_, &n);
    return n;
  }

 private:
  mzStringHandle h_ = nullptr;
};

// A document shaped like a large part: features with sketches of points, each value under its
// keyed node, as the catalogue writes them.
struct Document {
  std::string utf8;
  std::u16string utf16;
  int64_t nodes = 0;
  std::string path;

  Document() {
    std::string& t = utf8;
    t.reserve(40u << 20);
    t += "PART {\n  NAME { \"generated part\" }\n";
    // PART, NAME and the quoted value: a value counts as a node of its own.
    nodes = 3;
    int feature = 0;
    while (nodes < 1000000) {
      t += "  FEATURE {\n    NAME { \"feature_" + std::to_string(feature) + "\" }\n    TYPE { \"extrude\" }\n";
      t += "    DEPTH { " + std::to_string(feature * 0.125 + 1.0 / 3.0) + " }\n    SKETCH {\n";
      // FEATURE, three keyed nodes with their values, and SKETCH make 8; the 24 points add 5 each,
      // so a feature has 128 nodes. The loop stops after 7813 features, at 3 + 7813 * 128 =
      // 1000067 nodes.
      nodes += 1 + 2 + 2 + 2 + 1;
      for (int p = 0; p < 24; ++p) {
        double x = feature * 1.5 + p * 0.1, y = p * -2.25 + 1e-3 * feature;
        char buf[96];
        // 17 significant digits keep a double exactly, so 0.1 is written as 0.10000000000000001.
        // Two numbers of at most 24 characters and the 34 fixed ones fit the buffer.
        std::snprintf(buf, sizeof buf, "      POINT { VAL { %.17g } VAL { %.17g } }\n", x, y);
        t += buf;
        nodes += 5;
      }
      t += "    }\n  }\n";
      ++feature;
    }
    t += "}\n";
    utf16.assign(utf8.begin(), utf8.end());  // the document is ASCII
    path = "/tmp/korv-bench-tree-" + std::to_string(getpid()) + ".meta";
  }
  ~Document() { std::remove(path.c_str()); }
};

Document& document() {
  static Document d;
  return d;
}

mzMetaNodeH loadOnce(double* bytesPerNode = nullptr) {
  static double perNode = 0;
  static mzMetaNodeH root = [] {
    mzMetaTreeStatsS before{}, after{};
    libs().stats(&before);
    Str text(document().utf16);
    mzMetaNodeH r = nullptr;
    libs().api->fromText(text.p(), &r);
    libs().stats(&after);
    // Growth of pool and heap storage over growth in live nodes, so whatever the library held
    // before the load does not count.
    perNode = double((after.poolBytes - before.poolBytes) + (after.heapBytes - before.heapBytes)) /
              double(after.liveNodes - before.liveNodes);
    return r;
  }();
  if (bytesPerNode) *bytesPerNode = perNode;
  return root;
}

int64_t walk(const iKorvMetaApi* api, mzMetaNodeH root) {
  // Depth-first over first child and next sibling, as the reader walks a tree.
  int64_t visited = 0;
  mzMetaNodeH stack[256];
  int depth = 0;
  mzMetaNodeH n = root;
  while (n) {
    ++visited;
    mzMetaNodeH c = nullptr;
    api->firstChild(n, &c);
    // The stack holds the ancestors of n, at most 5 in this document (PART down to VAL). With 256
    // already on it, a node's children would be passed over and the count fall short.
    if (c && depth < 256) {
      stack[depth++] = n;
      n = c;
      continue;
    }
    mzMetaNodeH next = nullptr;
    for (;;) {
      // Tested before asking for a sibling, so the walk stays inside the root's subtree and the
      // pop below never meets an empty stack.
      if (n == root) return visited;
      api->nextSibling(n, &next);
      if (next) break;
      n = stack[--depth];
    }
    n = next;
  }
  return visited;
}

// Call it after the timing loop, since state.iterations() counts the iterations already run.
void setCounters(benchmark::State& state, int64_t bytesPerIteration) {
  state.SetBytesProcessed(state.iterations() * bytesPerIteration);
  state.SetItemsProcessed(state.iterations() * document().nodes);
  double perNode = 0;
  loadOnce(&perNode);
  state.counters["bytes_per_node"] = perNode;
  state.counters["nodes"] = double(document().nodes);
}

void BM_LoadText(benchmark::State& state) {
  const iKorvMetaApi* api = libs().api;
  loadOnce();  // the first load, in a fresh process, measures the storage per node
  Str text(document().utf16);
  for (auto _ : state) {
    mzMetaNodeH root = nullptr;
    api->fromText(text.p(), &root);
    if (!root) state.SkipWithError("text not loaded");
    state.PauseTiming();
    api->releaseNode(root);
    state.ResumeTiming();
  }
  setCounters(state, int64_t(document().utf8.size()));
}

void BM_LoadFile(benchmark::State& state) {
  const iKorvMetaApi* api = libs().api;
  Str path(std::u16string(document().path.begin(), document().path.end()));
  int32_t saved = 0;
  // Writes the input from the shared tree first, so this benchmark does not depend on BM_WriteFile
  // having run.
  api->saveFile(loadOnce(), path.p(), 1, 0, &saved);
  std::FILE* f = std::fopen(document().path.c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  int64_t size = std::ftell(f);
  std::fclose(f);
  for (auto _ : state) {
    mzMetaNodeH root = nullptr;
    api->loadFile(path.p(), &root);
    if (!root) state.SkipWithError("file not loaded");
    state.PauseTiming();
    api->releaseNode(root);
    state.ResumeTiming();
  }
  setCounters(state, size);
}

void BM_Walk(benchmark::State& state) {
  const iKorvMetaApi* api = libs().api;
  mzMetaNodeH root = loadOnce();
  for (auto _ : state) {
    int64_t n = walk(api, root);
    benchmark::DoNotOptimize(n);
    // Also checks the node count that the generator worked out by hand.
    if (n != document().nodes) state.SkipWithError("walk missed nodes");
  }
  setCounters(state, int64_t(document().utf8.size()));
}

void BM_WriteText(benchmark::State& state) {
  const iKorvMetaApi* api = libs().api;
  mzMetaNodeH root = loadOnce();
  int64_t length = 0;
  for (auto _ : state) {
    // A new string per iteration, so its creation, growth and release are part of the measured
    // time.
    Str out;
    api->treeText(root, out.p(), 1, 0);
    length = out.length();
  }
  setCounters(state, length);
}

void BM_WriteFile(benchmark::State& state) {
  const iKorvMetaApi* api = libs().api;
  mzMetaNodeH root = loadOnce();
  Str path(std::u16string(document().path.begin(), document().path.end()));
  for (auto _ : state) {
    int32_t saved = 0;
    api->saveFile(root, path.p(), 1, 0, &saved);
    if (saved != 1) state.SkipWithError("file not written");
  }
  std::FILE* f = std::fopen(document().path.c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  int64_t size = std::ftell(f);
  std::fclose(f);
  setCounters(state, size);
}

}  // namespace

BENCHMARK(BM_LoadText)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Walk)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_WriteText)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_WriteFile)->Unit(benchmark::kMillisecond)->MinTime(1.0);
