// The resource and translation registries.
#include "korvcore/resources.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "service_support.h"

using namespace korv::services;

namespace {

constexpr uint16_t kFolder = 0x02;
constexpr uint16_t kCompressed = 0x01;
// Size of one tree record. Node numbers are turned into addresses by multiplying with it.
constexpr size_t kNodeSize = 14;
constexpr int kMaxDepth = 64;

// Built from single bytes, so the big-endian fields are read correctly on any host and at
// unaligned addresses.
uint16_t be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
uint32_t be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

struct FileS {
  std::u16string path;  // ":/folder/file"
  // Points into the bundle's own data, which must therefore stay in memory while the bundle is
  // registered or a caller uses the result of korvResourceFind.
  const uint8_t* bytes;
  uint32_t size;
};

struct BundleS {
  // The address serves as the bundle's identity when it is registered again or unregistered.
  const mzResourceBundleS* record;
  std::vector<FileS> files;
};

// Reads the files of a bundle into `files`; false when the root is not a folder.
class BundleReader {
 public:
  explicit BundleReader(const mzResourceBundleS& b) : m_b(b) {}

  bool read(std::vector<FileS>& files) {
    if (!(flags(0) & kFolder)) return false;
    // The root contributes ":" and not its own name, so a file "b" in folder "a" becomes ":/a/b".
    folder(0, u":", 0, files);
    return true;
  }

 private:
  const uint8_t* node(uint32_t index) const { return m_b.tree + size_t(index) * kNodeSize; }
  uint16_t flags(uint32_t index) const { return be16(node(index) + 4); }

  // A name entry starts with its length in 16-bit units, and the characters begin at byte 6. Bytes
  // 2 to 5 are not needed here.
  std::u16string name(uint32_t index) const {
    const uint8_t* entry = m_b.names + be32(node(index));
    const uint16_t length = be16(entry);
    std::u16string out(length, u'\0');
    for (uint16_t i = 0; i < length; ++i) out[i] = char16_t(be16(entry + 6 + 2 * i));
    return out;
  }

  void folder(uint32_t index, const std::u16string& path, int depth, std::vector<FileS>& files) {
    // A tree whose folders nest deeper than any real bundle is read no further.
    if (depth >= kMaxDepth) return;
    const uint8_t* n = node(index);
    const uint32_t count = be32(n + 6);
    const uint32_t first = be32(n + 10);
    // Children lie next to each other in the tree, so the first index and the count are enough to
    // reach them.
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t child = first + i;
      if (child <= index) continue;  // children follow their folder; anything else would loop
      const std::u16string childPath = path + u"/" + name(child);
      const uint16_t f = flags(child);
      if (f & kFolder) {
        // Recursion adds files in tree order, which decides the match if one bundle holds the same
        // path twice.
        folder(child, childPath, depth + 1, files);
      } else if (!(f & kCompressed)) {
        // The data starts with a 4-byte size, followed by the contents: a size field of 5
        // describes the 5 bytes from entry + 4 on. Compressed files do not get this far and are
        // missing from the list.
        const uint8_t* entry = m_b.data + be32(node(child) + 10);
        files.push_back({childPath, entry + 4, be32(entry)});
      }
    }
  }

  const mzResourceBundleS& m_b;
};

// The state shared by both registry objects and the exported functions. Hold mutex for each
// access; it is not recursive.
struct Registries {
  std::mutex mutex;
  std::vector<BundleS> bundles;  // in the order registered
  std::set<std::u16string> domains;
  std::map<std::pair<std::u16string, std::u16string>, std::u16string> translations;  // (context, key)
};

Registries& registries() {
  static Registries* r = new Registries;  // used until the library unloads
  return *r;
}

// Matches only ids whose length field is 0. The comparison is bounded by the size of data, so a
// name filling the whole array needs no terminator.
bool nameIs(const mzEngineIIDS* id, const char* name) {
  return id && id->length == 0 && std::strncmp(id->data, name, sizeof id->data) == 0;
}

// The registries are process-wide objects: no counting; every query is answered by the engine's
// registry lookup, so either registry hands out the other.
template <class Interface>
class StaticRegistryT : public Interface {
 public:
  int32_t queryInterface(const mzEngineIIDS& id, mzEngineUnknownI*& out) override {
    void* found = nullptr;
    // Answered here because the result must be this object, whereas the lookup function knows the
    // two registries by their own names.
    if (nameIs(&id, "mzIUnknown")) {
      found = static_cast<mzEngineUnknownI*>(this);
    } else if (korvResourceRegistriesQuery(&id, &found) != 0) {
      return 1;
    }
    // Valid because the lookup also stores a mzEngineUnknownI pointer in the void pointer; storing
    // another type there would break this cast.
    out = static_cast<mzEngineUnknownI*>(found);
    return 0;
  }
  // A constant, since the objects are globals and are not destroyed when a user releases them.
  int32_t addRef() override { return 1; }
  int32_t release() override { return 1; }
};

class ResourceRegistry final : public StaticRegistryT<mzEngineResourceRegistryI> {
 public:

  // Reads the file list before adding anything, so a bundle that cannot be read leaves the
  // registry as it was. Null parts give 1. Registering the same record again gives 0 and changes
  // neither the list nor its order.
  int32_t registerBundle(const mzResourceBundleS* bundle) override {
    return guarded([&]() -> int32_t {
      if (!bundle || !bundle->tree || !bundle->names || !bundle->data) return 1;
      Registries& r = registries();
      std::lock_guard<std::mutex> lock(r.mutex);
      for (const BundleS& b : r.bundles)
        if (b.record == bundle) return 0;
      BundleS added{bundle, {}};
      if (!BundleReader(*bundle).read(added.files)) return 1;
      r.bundles.push_back(std::move(added));
      return 0;
    });
  }

  // Removes the bundle's files from searches, so a file of the same path in an earlier bundle
  // becomes visible again. Returns 1 for a bundle that is not registered.
  int32_t unregisterBundle(const mzResourceBundleS* bundle) override {
    return guarded([&]() -> int32_t {
      Registries& r = registries();
      std::lock_guard<std::mutex> lock(r.mutex);
      auto it = std::find_if(r.bundles.begin(), r.bundles.end(), [&](const BundleS& b) { return b.record == bundle; });
      if (it == r.bundles.end()) return 1;
      r.bundles.erase(it);
      return 0;
    });
  }
};

class TranslationRegistry final : public StaticRegistryT<mzEngineTranslationRegistryI> {
 public:

  // Domains form a set, so registering one twice succeeds and has no further effect. Null and
  // empty names are refused.
  int32_t registerDomain(const mzComStringC* domain) override {
    return guarded([&]() -> int32_t {
      if (!domain) return 1;
      const std::u16string name = readText(domain);
      if (name.empty()) return 1;
      Registries& r = registries();
      std::lock_guard<std::mutex> lock(r.mutex);
      r.domains.insert(name);
      return 0;
    });
  }
};

ResourceRegistry g_resources;
TranslationRegistry g_translations;

// Lets callers write "/a/b" for ":/a/b", the form in which BundleReader stores paths. Other text
// is left alone.
std::u16string normalisedPath(const char16_t* path) {
  std::u16string p = path;
  if (!p.empty() && p[0] == u'/') p.insert(0, u":");
  return p;
}

}  // namespace

// Stores the pointer as mzEngineUnknownI, the type that queryInterface casts back to. An unknown
// name returns 1 and leaves out unchanged.
KORV_ENGINE_EXPORT int32_t korvResourceRegistriesQuery(const mzEngineIIDS* id, void** out) {
  if (!out) return 1;
  if (nameIs(id, "mzIResourceRegistry")) {
    *out = static_cast<mzEngineUnknownI*>(&g_resources);
    return 0;
  }
  if (nameIs(id, "mzITranslationRegistry")) {
    *out = static_cast<mzEngineUnknownI*>(&g_translations);
    return 0;
  }
  return 1;
}

KORV_ENGINE_EXPORT int32_t korvResourceBundleCount() {
  Registries& r = registries();
  std::lock_guard<std::mutex> lock(r.mutex);
  return int32_t(r.bundles.size());
}

// Returns 0 when found. Either output may be null, and neither is written when the path is
// unknown. The bytes are not copied, so they belong to the bundle.
KORV_ENGINE_EXPORT int32_t korvResourceFind(const char16_t* path, const uint8_t** data, uint32_t* size) {
  return guarded([&]() -> int32_t {
    if (!path) return 1;
    const std::u16string wanted = normalisedPath(path);
    Registries& r = registries();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Searches the newest bundle first, so a later registration overrides files of the same path
    // in earlier ones.
    for (auto b = r.bundles.rbegin(); b != r.bundles.rend(); ++b)
      for (const FileS& f : b->files)
        if (f.path == wanted) {
          if (data) *data = f.bytes;
          if (size) *size = f.size;
          return 0;
        }
    return 1;
  });
}

// Returns the number of files, also with a null visitor. Overridden files are visited and counted
// as well. The visitor runs under the lock, so it must not call back into the registries, and has
// to copy a path it wants to keep.
KORV_ENGINE_EXPORT int32_t korvResourceList(void (*visit)(void* context, const char16_t* path), void* context) {
  Registries& r = registries();
  std::lock_guard<std::mutex> lock(r.mutex);
  int32_t count = 0;
  for (const BundleS& b : r.bundles)
    for (const FileS& f : b.files) {
      if (visit) visit(context, f.path.c_str());
      ++count;
    }
  return count;
}

KORV_ENGINE_EXPORT int32_t korvTranslationDomainRegistered(const char16_t* domain) {
  if (!domain) return 0;
  Registries& r = registries();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.domains.count(domain) ? 1 : 0;
}

// Replaces an earlier text for the same domain and key. The domain need not have been registered
// first.
KORV_ENGINE_EXPORT int32_t korvTranslationAdd(const char16_t* domain, const char16_t* key, const char16_t* text) {
  if (!domain || !key || !text) return 1;
  Registries& r = registries();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.translations[{domain, key}] = text;
  return 0;
}

// Domain and key must match exactly, case included. When nothing is found out keeps its value, so
// a caller can preset a fallback text.
bool korvTranslationLookup(std::u16string_view domain, std::u16string_view key, std::u16string& out) {
  Registries& r = registries();
  std::lock_guard<std::mutex> lock(r.mutex);
  const auto found = r.translations.find({std::u16string(domain), std::u16string(key)});
  if (found == r.translations.end()) return false;
  out = found->second;
  return true;
}

// Empties the contents under one lock, so other threads see either the full state or the empty
// one. The registry objects themselves stay usable.
KORV_ENGINE_EXPORT void korvResourceRegistriesReset() {
  Registries& r = registries();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.bundles.clear();
  r.domains.clear();
  r.translations.clear();
}
