#pragma once
// Loading of the engine libraries and binding of their exports.
//
// The engine library KorvCore and the tree library KorvMetaApi are loaded at run time from the
// engine folder of the installation ("$BRELLIX/bin/x86/64", 32-bit builds ".../32"). Every binding
// and every load runs under one process-wide loader mutex, because a load switches the process's
// current folder to the engine folder for its duration. Libraries stay loaded for the life of the
// process; a library that failed to load is not tried again.
#include <cstdint>
#include <map>
#include <string>

#include "KorvCore/loader/mzprocess.h"
#include "KorvCore/loader/mzservices.h"
#include "win/types.h"

class KorvStartupLoader {
 public:
  // The process-wide loader; its creation computes the base folder.
  static KorvStartupLoader& instance();

  KorvStartupLoader();
  KorvStartupLoader(const KorvStartupLoader&) = delete;
  KorvStartupLoader& operator=(const KorvStartupLoader&) = delete;

  // Loads `name` (the platform's library extension appended when missing) from the base folder,
  // with the current folder switched to the base folder during the load. Null on failure, and
  // always null while the base folder still holds an unresolved $BRELLIX. Does not use the map.
  HMODULE loadLibrary(const std::u16string& name);

  // Fills `*slot` with the export of `library` (loaded once per process through the map) unless it
  // is already filled; true when the slot holds the entry point afterwards.
  bool getProcAddress(const std::u16string& library, const char* exportName, void** slot);

  const std::u16string& baseFolder() const { return m_baseFolder; }
  // Whether the base folder could be resolved (BRELLIX is known).
  bool baseFolderResolved() const { return m_baseResolved; }

 private:
  std::u16string m_baseFolder;
  bool m_baseResolved = false;
  std::map<std::u16string, HMODULE> m_libraries;  // null handle: the load failed
};

// The loader mutex; taken before the start environment's mutex.
mzComMutexC& mzLoaderMutex();

// Under the loader mutex: with an export name, fills `*slot` from `library` unless already filled;
// without one (null), loads the library and reports whether that worked.
bool bindEngineService(const char16_t* library, const char* exportName, void** slot);

// bindEngineService(u"KorvCore", exportName, slot), or true at once when the slot is filled.
bool bindKorvCoreExport(const char* exportName, void** slot);

// Shows the fatal start-up message box (caption "Fatal KORV Startup Error", one OK button).
void showFatalStartupError(const char* text);

// Binds the engine's entry point "mzComGetEngineRemote" into its process-wide slot (no message
// when it is missing) and copies it to `*entry`; false (and *entry null) when it cannot be bound.
// The entry point has the shape int32_t (*)(void** engine): 0 with the engine placed (one
// reference for the caller), nonzero on failure.
using mzComGetEngineRemoteExportF = int32_t (*)(void** engine);
bool mzBindEngineExport(mzComGetEngineRemoteExportF* entry);
