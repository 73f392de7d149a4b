// Meta tree library beside pugixml on documents of part-like content (features, sketches, mostly
// numbers), written in both forms with the same nodes and values: a named node is an XML element, a
// value node is the element's text. The document comes in two kinds (the benchmark's argument):
// 0 with short decimals, 1 with numbers of all 16-17 significant digits. Each benchmark runs the pair in turns in this process
// and reports the time of each side (median of the turns) and "speed_ratio", pugixml's time divided
// by ours: 1.0 or more means the meta tree library is at least as fast.
//
// - LoadText: text form from an engine string (position 9) against xml_document::load_buffer into
//   the same document object; both reuse their memory between loads (our tree is released after
//   each load, pugixml's document is reset by the next load; both costs are counted).
// - FirstLoad: one load in a fresh process (forked before this process loaded any tree), so the
//   storage of both sides is new.
// - WriteText: text form into an engine string (position 13) against xml_document::save into a
//   string that keeps its capacity.
// - LoadFile: the file form from a file (position 7) against xml_document::load_file, both files
//   written once before the turns (warm in the page cache); our tree is released after each load.
// Before any timing, the document is checked to survive a round trip through the text and the file
// form byte for byte.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "korvcore/string_service.h"
#include "korvmetaapi/tree_api.h"
#include "part_document.h"

namespace {

struct Libraries {
  const iKorvMetaApi* api = nullptr;
  const mzStringServiceS* str = nullptr;

  Libraries() {
    const std::string dir = std::string(KORV_TEST_BRELLIX_DIR) + "/bin/x86/64/";
    void* tree = dlopen((dir + "KorvMetaApi.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    void* core = dlopen((dir + "KorvCore.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!tree || !core) {
      std::fprintf(stderr, "cannot load the libraries from %s: %s\n", dir.c_str(), dlerror());
      std::exit(1);
    }
    reinterpret_cast<mzGetIMetaTreeApiFn>(dlsym(tree, "getIMetaTreeApi"))(&api);
    reinterpret_cast<mzGetStringServiceFn>(dlsym(core, "getStringService"))(&str);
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
  Str(const Str&) = delete;
  Str& operator=(const Str&) = delete;
  mzComStringC* p() { return reinterpret_cast<mzComStringC*>(&h_); }
  std::u16string units() const {
    std::u16string out;
    mzWCharSinkS sink{&out, [](void* r, const char16_t* d, int32_t n) {
                        static_cast<std::u16string*>(r)->append(d, static_cast<size_t>(n));
                        return 0;
                      }};
    libs().str->toWideString(h_, &sink);
    return out;
  }
  int32_t length() const {
    int32_t n = 0;
    libs().str->length(h_, &n);
    return n;
  }

 private:
  mzStringHandle h_ = nullptr;
};

// The document of the kind: 0 short decimals, 1 full-precision numbers.
const partDocumentS& document(int kind = 0) {
  static const partDocumentS shortNumbers(false);
  if (kind == 0) return shortNumbers;
  static const partDocumentS fullPrecision(true);
  return fullPrecision;
}

double seconds(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void report(benchmark::State& state, const std::vector<double>& ours, const std::vector<double>& pugi,
            int kind = 0) {
  const double o = median(ours), p = median(pugi);
  state.counters["ours_ms"] = o * 1e3;
  state.counters["pugixml_ms"] = p * 1e3;
  state.counters["speed_ratio"] = o > 0 ? p / o : 0;
  state.counters["nodes"] = static_cast<double>(document(kind).nodes);
}

// Time of one load in a child process that has loaded nothing before; negative on failure.
double freshLoad(bool ours) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    double t = -1;
    if (ours) {
      Str text(document().meta16);
      mzMetaNodeH root = nullptr;
      t = seconds([&] { libs().api->fromText(text.p(), &root); });
      if (!root) t = -1;
    } else {
      pugi::xml_document doc;
      pugi::xml_parse_result r;
      t = seconds([&] { r = doc.load_buffer(document().xml.data(), document().xml.size()); });
      if (!r) t = -1;
    }
    ssize_t written = write(fds[1], &t, sizeof t);
    _exit(written == sizeof t ? 0 : 1);
  }
  close(fds[1]);
  double t = -1;
  if (pid < 0 || read(fds[0], &t, sizeof t) != sizeof t) t = -1;
  close(fds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return t;
}

// Registered first: the process has loaded no tree yet when the children are forked.
void BM_FirstLoad(benchmark::State& state) {
  document();
  libs();
  std::vector<double> ours, pugi;
  for (auto _ : state) {
    const double o = freshLoad(true), p = freshLoad(false);
    if (o < 0 || p < 0) {
      state.SkipWithError("a fresh load failed");
      return;
    }
    ours.push_back(o);
    pugi.push_back(p);
  }
  report(state, ours, pugi);
}
BENCHMARK(BM_FirstLoad)->Unit(benchmark::kMillisecond)->Iterations(7);

// The text form and the file form give the document back byte for byte.
bool roundTripIdentical(int kind) {
  const partDocumentS& d = document(kind);
  const iKorvMetaApi* api = libs().api;
  Str text(d.meta16);
  mzMetaNodeH root = nullptr;
  api->fromText(text.p(), &root);
  if (!root) return false;
  Str written;
  api->treeText(root, written.p(), 1, 0);
  bool same = written.units() == d.meta16;
  const std::string path = "/tmp/korv-bench-compare-" + std::to_string(getpid()) + ".meta";
  const std::u16string path16(path.begin(), path.end());
  Str file(path16);
  int32_t saved = 0;
  api->saveFile(root, file.p(), 1, 0, &saved);
  mzMetaNodeH again = nullptr;
  api->loadFile(file.p(), &again);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  std::string bytes;
  if (f) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
  }
  std::remove(path.c_str());
  same = same && saved == 1 && again &&
         bytes == "!KORVMETA 1\n" + d.meta + "!END " + std::to_string(d.nodes) + "\n";
  Str rewritten;
  if (again) api->treeText(again, rewritten.p(), 1, 0);
  same = same && rewritten.units() == d.meta16;
  api->releaseNode(root);
  if (again) api->releaseNode(again);
  return same;
}

void BM_LoadText(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const partDocumentS& d = document(kind);
  if (!roundTripIdentical(kind)) {
    state.SkipWithError("the document does not survive the round trip byte for byte");
    return;
  }
  const iKorvMetaApi* api = libs().api;
  Str text(d.meta16);
  pugi::xml_document doc;
  std::vector<double> ours, pugi;
  for (auto _ : state) {
    mzMetaNodeH root = nullptr;
    ours.push_back(seconds([&] {
      api->fromText(text.p(), &root);
      api->releaseNode(root);
    }));
    pugi::xml_parse_result r;
    pugi.push_back(seconds([&] { r = doc.load_buffer(d.xml.data(), d.xml.size()); }));
    if (!root || !r) state.SkipWithError("a load failed");
  }
  report(state, ours, pugi, kind);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.meta.size()));
}
BENCHMARK(BM_LoadText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_WriteText(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const partDocumentS& d = document(kind);
  const iKorvMetaApi* api = libs().api;
  Str text(d.meta16);
  mzMetaNodeH root = nullptr;
  api->fromText(text.p(), &root);
  pugi::xml_document doc;
  doc.load_buffer(d.xml.data(), d.xml.size());
  struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
  } writer;
  Str out;
  std::vector<double> ours, pugi;
  for (auto _ : state) {
    ours.push_back(seconds([&] { api->treeText(root, out.p(), 1, 0); }));
    pugi.push_back(seconds([&] {
      writer.out.clear();
      doc.save(writer);
    }));
  }
  if (out.units() != d.meta16 || writer.out != d.xml) {
    state.SkipWithError("a write differs from the document");
  }
  api->releaseNode(root);
  report(state, ours, pugi, kind);
}
BENCHMARK(BM_WriteText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_LoadFile(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const partDocumentS& d = document(kind);
  const iKorvMetaApi* api = libs().api;
  const std::string base = "/tmp/korv-bench-compare-" + std::to_string(getpid());
  const std::string metaPath = base + ".meta", xmlPath = base + ".xml";
  const std::string fileText = "!KORVMETA 1\n" + d.meta + "!END " + std::to_string(d.nodes) + "\n";
  bool written = true;
  for (const auto& [path, bytes] : {std::pair{&metaPath, &fileText}, std::pair{&xmlPath, &d.xml}}) {
    std::FILE* f = std::fopen(path->c_str(), "wb");
    written = f && std::fwrite(bytes->data(), 1, bytes->size(), f) == bytes->size() && written;
    if (f) written = std::fclose(f) == 0 && written;
  }
  const std::u16string path16(metaPath.begin(), metaPath.end());
  Str file(path16);
  pugi::xml_document doc;
  std::vector<double> ours, pugi;
  for (auto _ : state) {
    mzMetaNodeH root = nullptr;
    ours.push_back(seconds([&] {
      api->loadFile(file.p(), &root);
      api->releaseNode(root);
    }));
    pugi::xml_parse_result r;
    pugi.push_back(seconds([&] { r = doc.load_file(xmlPath.c_str()); }));
    if (!written || !root || !r) state.SkipWithError("a load failed");
  }
  std::remove(metaPath.c_str());
  std::remove(xmlPath.c_str());
  report(state, ours, pugi, kind);
}
BENCHMARK(BM_LoadFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace
