#include "KorvCore/loader/mzresource.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "KorvCore/loader/mzengine.h"

namespace {

// ---- the library's resource bundle ------------------------------------------------------------

constexpr std::array<const char*, 14> kLanguages = {"zh_CHT", "pl", "pt", "ru", "tr", "zh", "cz",
                                                    "de",     "en", "es", "fr", "ja", "it", "ko"};

// A compiled translation file without messages: its format's identifying bytes. The engine then
// shows the keys untranslated.
constexpr std::array<uint8_t, 16> kEmptyTranslation = {0x3C, 0xB8, 0x64, 0x18, 0xCA, 0xEF, 0x9C, 0x95,
                                                       0xCD, 0x21, 0x1C, 0xBF, 0x60, 0xA1, 0xBD, 0xDD};

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v >> 16);
  put16(out, v & 0xFFFF);
}

// The hash the tree format keeps with every name (children of a folder are sorted by it).
uint32_t nameHash(const std::u16string& name) {
  uint32_t h = 0;
  for (char16_t c : name) {
    h = (h << 4) + c;
    h ^= (h & 0xF0000000u) >> 23;
    h &= 0x0FFFFFFFu;
  }
  return h;
}

struct BundleBytes {
  std::vector<uint8_t> tree, names, data;
  mzResourceBundleS record{};

  uint32_t addName(const std::u16string& name) {
    const uint32_t offset = uint32_t(names.size());
    put16(names, uint32_t(name.size()));
    put32(names, nameHash(name));
    for (char16_t c : name) put16(names, c);
    return offset;
  }
  void addFolder(uint32_t nameOffset, uint32_t count, uint32_t firstChild) {
    put32(tree, nameOffset);
    put16(tree, 0x02);
    put32(tree, count);
    put32(tree, firstChild);
  }
  void addFile(uint32_t nameOffset, uint32_t dataOffset) {
    put32(tree, nameOffset);
    put16(tree, 0x00);
    put16(tree, 0);  // country: any
    put16(tree, 1);  // language: the C locale
    put32(tree, dataOffset);
  }

  BundleBytes() {
    std::vector<std::u16string> files;
    for (const char* language : kLanguages) {
      std::u16string name = u"RadIriZirida_do_";
      for (const char* c = language; *c; ++c) name += char16_t(*c);
      files.push_back(name + u".qm");
    }
    std::stable_sort(files.begin(), files.end(),
                     [](const std::u16string& a, const std::u16string& b) { return nameHash(a) < nameHash(b); });

    const uint32_t folderName = addName(u"translations");
    addFolder(folderName, 1, 1);                          // 0: the root
    addFolder(folderName, uint32_t(files.size()), 2);     // 1: "translations"
    for (const std::u16string& file : files) {            // 2...: its files
      const uint32_t dataOffset = uint32_t(data.size());
      put32(data, uint32_t(kEmptyTranslation.size()));
      data.insert(data.end(), kEmptyTranslation.begin(), kEmptyTranslation.end());
      addFile(addName(file), dataOffset);
    }
    record = {tree.data(), names.data(), data.data(), nullptr};
  }
};

// The engine's registry `I`, or an empty holder when the engine or the registry is not there.
template <class I>
mzComPtrT<I> engineRegistry() {
  mzComPtrT<mzIComEngine> engine;
  if (mzComGetEngineRemote(engine) != 0 || !engine) return {};
  return mzComPtrT<I>(engine);
}

}  // namespace

const mzResourceBundleS& mzComCoreResourceBundle() {
  static const BundleBytes bundle;  // lives until unload, like the registration it serves
  return bundle.record;
}

// ---- listeners ----------------------------------------------------------------------------

mzComAutoResource::mzComAutoResource(const mzResourceBundleS* bundle)
    : mzComServerStateEventC(kPriority), m_bundle(bundle) {
  notifyIfRunning();
}

unsigned int mzComAutoResource::serverInit() {
  if (const mzComPtrT<mzIResourceRegistry> registry = engineRegistry<mzIResourceRegistry>())
    registry->registerBundle(m_bundle);
  return 0;
}

unsigned int mzComAutoResource::serverDone() {
  if (const mzComPtrT<mzIResourceRegistry> registry = engineRegistry<mzIResourceRegistry>())
    registry->unregisterBundle(m_bundle);
  return 0;
}

mzComAutoTranslator::mzComAutoTranslator(const char* domain)
    : mzComServerStateEventC(kPriority), m_domain(domain) {
  notifyIfRunning();
}

unsigned int mzComAutoTranslator::serverInit() {
  if (const mzComPtrT<mzITranslationRegistry> registry = engineRegistry<mzITranslationRegistry>())
    registry->registerDomain(mzComStringC(m_domain));
  return 0;
}

namespace {

// The library's two listeners, registered while the library is loaded.
mzComAutoResource g_autoResource(&mzComCoreResourceBundle());
mzComAutoTranslator g_autoTranslator(kMzCoreTranslationDomain);

}  // namespace
