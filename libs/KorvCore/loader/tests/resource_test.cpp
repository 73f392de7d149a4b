// Resource and translation listeners against the engine of the build's install tree. The server's
// state is process-wide, so every case runs in a fresh process and reports through its exit code.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "KorvCore/loader/tests/fresh_process.h"
#include "KorvCore/loader/mzengine.h"
#include "KorvCore/loader/mzresource.h"
#include "KorvCore/loader/mzserverstate.h"
#include "win/messagebox.h"


namespace {

// The engine's inspection exports (the engine must already be mapped).
struct Registries {
  int32_t (*find)(const char16_t*, const uint8_t**, uint32_t*);
  int32_t (*count)();
  int32_t (*domainRegistered)(const char16_t*);

  static Registries get() {
    void* engine = dlopen(KORV_TEST_ENGINE_DIR "/KorvCore.so", RTLD_NOW | RTLD_NOLOAD);
    CHILD_CHECK(engine != nullptr);
    Registries r{reinterpret_cast<decltype(find)>(dlsym(engine, "korvResourceFind")),
                 reinterpret_cast<decltype(count)>(dlsym(engine, "korvResourceBundleCount")),
                 reinterpret_cast<decltype(domainRegistered)>(dlsym(engine, "korvTranslationDomainRegistered"))};
    CHILD_CHECK(r.find && r.count && r.domainRegistered);
    return r;
  }
  bool has(const char16_t* path) const { return find(path, nullptr, nullptr) == 0; }
};

const char16_t* const kLanguages[] = {u"zh_CHT", u"pl", u"pt", u"ru", u"tr", u"zh", u"cz",
                                      u"de",     u"en", u"es", u"fr", u"ja", u"it", u"ko"};

TEST(MzResource, ServerStartRegistersBundleAndDomainAndStopUnregistersTheBundle) {
  runInFreshProcess([] {
    setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
    setenv("BRELLIX_NOSTARTENV", "1", 1);
    CHILD_CHECK(mzComEngineStart(0) == 0);
    const Registries r = Registries::get();
    for (const char16_t* language : kLanguages) {
      const std::u16string path = std::u16string(u":/translations/RadIriZirida_do_") + language + u".qm";
      const uint8_t* bytes = nullptr;
      uint32_t size = 0;
      CHILD_CHECK(r.find(path.c_str(), &bytes, &size) == 0);
      CHILD_CHECK(size == 16 && bytes[0] == 0x3C && bytes[15] == 0xDD);  // a compiled translation file
    }
    CHILD_CHECK(r.domainRegistered(u"RadIriZirida_do") == 1);

    // A listener made while the server runs registers at once, and is stopped with the others.
    static const mzResourceBundleS& extra = [] {
      static mzResourceBundleS copy = mzComCoreResourceBundle();
      return copy;
    }();
    CHILD_CHECK(r.count() == 1);
    mzComAutoResource late(&extra);
    CHILD_CHECK(r.count() == 2);
    mzComAutoTranslator lateDomain("late_domain");
    CHILD_CHECK(r.domainRegistered(u"late_domain") == 1);

    CHILD_CHECK(mzComEngineStop() == 0);
    CHILD_CHECK(r.count() == 0);
    CHILD_CHECK(!r.has(u":/translations/RadIriZirida_do_de.qm"));
    CHILD_CHECK(r.domainRegistered(u"RadIriZirida_do") == 1);  // domains stay
    CHILD_CHECK(korvTakeMessageBoxes().empty());
  });
}

TEST(MzResource, ListenersWithoutEngineDoNothing) {
  runInFreshProcess([] {
    unsetenv("BRELLIX");
    setenv("BRELLIX_NOSTARTENV", "1", 1);
    korvResetMessageBoxes();
    mzComAutoResource resource(&mzComCoreResourceBundle());
    mzComAutoTranslator translator(kMzCoreTranslationDomain);
    CHILD_CHECK(resource.serverInit() == 0);
    CHILD_CHECK(resource.serverDone() == 0);
    CHILD_CHECK(translator.serverInit() == 0);
    CHILD_CHECK(korvTakeMessageBoxes().empty());
    CHILD_CHECK(dlopen(KORV_TEST_ENGINE_DIR "/KorvCore.so", RTLD_NOW | RTLD_NOLOAD) == nullptr);
  });
}

}  // namespace
