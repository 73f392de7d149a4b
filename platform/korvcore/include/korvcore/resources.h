#pragma once
// The engine's resource registry ("mzIResourceRegistry") and translation registry
// ("mzITranslationRegistry"), reached by querying the engine object for their identifiers.
//
// Resource bundles. A module hands over its embedded resources as a bundle record of four
// pointers: the bundle's tree, its names, its data, and a null pointer. The bundle is in the rcc
// tree format, version 1 (all numbers big-endian):
//   tree  nodes of 14 bytes, node 0 the root folder:
//           name offset (4), flags (2: 0x02 folder, 0x01 compressed),
//           folder: child count (4), index of the first child node (4)
//           file:   country (2), language (2), data offset (4)
//   names at a name offset: length in UTF-16 units (2), hash (4), the UTF-16 characters
//   data  at a data offset: size in bytes (4), the bytes
// The registry reads a bundle when it is registered and keeps its own index of the files; the
// bundle's memory must stay valid while it is registered. Compressed files are not served.
//
// Translation domains. A module registers the name of its translation domain (the context in which
// the engine translates the module's keys); domains stay registered until the engine unloads.
//
// Both registries are static objects of the engine: their reference counts are always 1. They
// accept calls from any thread.
#include <cstdint>

#include "korvcore/exports.h"
#include "korvcore/value_types.h"

class mzComStringC;

struct mzResourceBundleS {
  const uint8_t* tree;
  const uint8_t* names;
  const uint8_t* data;
  const void* reserved;  // null
};

class mzEngineResourceRegistryI : public mzEngineUnknownI {
 public:
  // 3: registers a bundle: 0, also when it is registered already; 1 for a null record, a record with
  // a null part, or a bundle whose root is not a folder.
  virtual int32_t registerBundle(const mzResourceBundleS* bundle) = 0;
  // 4: unregisters it: 0, or 1 when it was not registered.
  virtual int32_t unregisterBundle(const mzResourceBundleS* bundle) = 0;

 protected:
  ~mzEngineResourceRegistryI() = default;
};

class mzEngineTranslationRegistryI : public mzEngineUnknownI {
 public:
  // 3: registers a domain (the caller's engine string): 0, also when it is registered already; 1
  // for a null or empty name.
  virtual int32_t registerDomain(const mzComStringC* domain) = 0;

 protected:
  ~mzEngineTranslationRegistryI() = default;
};

// Answers "mzIResourceRegistry" and "mzITranslationRegistry" (exact names) with the registries
// (add-ref'd) and returns 0; any other identifier gives 1 and leaves *out untouched. The engine
// object's query passes the identifiers it does not know itself here.
KORV_ENGINE_EXPORT int32_t korvResourceRegistriesQuery(const mzEngineIIDS* id, void** out);

// ---- inspection, for tests and diagnostics ------------------------------------------------------

// Number of registered bundles.
KORV_ENGINE_EXPORT int32_t korvResourceBundleCount();
// Finds a file of the registered bundles by its path (":/folder/file" or "/folder/file", UTF-16,
// names compared exactly); the bundle registered last wins. 0 with its bytes, or 1.
KORV_ENGINE_EXPORT int32_t korvResourceFind(const char16_t* path, const uint8_t** data, uint32_t* size);
// Visits the paths (":/folder/file") of every file of the registered bundles; returns their number.
KORV_ENGINE_EXPORT int32_t korvResourceList(void (*visit)(void* context, const char16_t* path), void* context);
// Whether a translation domain is registered: 1 or 0.
KORV_ENGINE_EXPORT int32_t korvTranslationDomainRegistered(const char16_t* domain);
// Gives `key` the text `text` in the translation context `domain` (UTF-16, compared exactly), as a
// catalogue's translation files do; the string service's translation answers it from then on.
// 0, or 1 for a null argument.
KORV_ENGINE_EXPORT int32_t korvTranslationAdd(const char16_t* domain, const char16_t* key, const char16_t* text);
// Forgets every bundle, domain and translation.
KORV_ENGINE_EXPORT void korvResourceRegistriesReset();
