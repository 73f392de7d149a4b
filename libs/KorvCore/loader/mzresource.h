#pragma once
// Resource and translation listeners: while the engine's component server runs, the library's
// embedded resource bundle (its translation files) is registered with the engine's resource
// registry, and its translation domain with the engine's translation registry, so that the engine
// can translate the keys this library shows to users.
#include <cstdint>

#include "KorvCore/loader/mzcomptr.h"
#include "KorvCore/loader/mzserverstate.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvCore/loader/mzunknown.h"
#include "korvcore/resources.h"

// The engine's registries. The order of the operations is shared with the engine library.
class mzIResourceRegistry : public mzIUnknown {
 public:
  virtual int32_t registerBundle(const mzResourceBundleS* bundle) = 0;    // 3
  virtual int32_t unregisterBundle(const mzResourceBundleS* bundle) = 0;  // 4

 protected:
  ~mzIResourceRegistry() = default;
};
MZ_INTERFACE_ID(mzIResourceRegistry, IID_mzIResourceRegistry)

class mzITranslationRegistry : public mzIUnknown {
 public:
  virtual int32_t registerDomain(const mzComStringC& domain) = 0;  // 3

 protected:
  ~mzITranslationRegistry() = default;
};
MZ_INTERFACE_ID(mzITranslationRegistry, IID_mzITranslationRegistry)

// The library's translation domain.
inline constexpr const char* kMzCoreTranslationDomain = "RadIriZirida_do";

// The library's resource bundle: the folder "translations" with one compiled translation file
// "RadIriZirida_do_<language>.qm" per language (zh_CHT, pl, pt, ru, tr, zh, cz, de, en, es, fr, ja, it,
// ko).
const mzResourceBundleS& mzComCoreResourceBundle();

// Registers a resource bundle while the server runs and unregisters it when the server stops.
class mzComAutoResource : public mzComServerStateEventC {
 public:
  static constexpr int32_t kPriority = 100;

  // Registers at once when the server is already running.
  explicit mzComAutoResource(const mzResourceBundleS* bundle);
  mzComAutoResource(const mzComAutoResource&) = delete;
  mzComAutoResource& operator=(const mzComAutoResource&) = delete;

  // Each returns 0; without an engine or its registry nothing happens.
  unsigned int serverInit() override;
  unsigned int serverDone() override;

 private:
  const mzResourceBundleS* m_bundle;
};

// Registers a translation domain when the server starts. The domain stays registered with the
// engine after the server stops.
class mzComAutoTranslator : public mzComServerStateEventC {
 public:
  static constexpr int32_t kPriority = 90;

  // Registers at once when the server is already running.
  explicit mzComAutoTranslator(const char* domain);
  mzComAutoTranslator(const mzComAutoTranslator&) = delete;
  mzComAutoTranslator& operator=(const mzComAutoTranslator&) = delete;

  // Returns 0; without an engine or its registry nothing happens.
  unsigned int serverInit() override;

 private:
  const char* m_domain;
};
