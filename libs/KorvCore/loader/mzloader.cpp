/*
 * Loads the engine library from its configured folder and binds its exports to typed service
 * tables. An accessor goes through bindService, bindKorvCoreExport and bindEngineService to
 * KorvStartupLoader, which loads the library and looks up the export. Results are kept at two
 * levels, the export address in a slot and the service table in a pointer; both are read
 * atomically, so calls after the first success take no lock. Binding itself runs under
 * mzLoaderMutex, which guards the loader's library map and the temporary change of the current
 * folder.
 */
#include "KorvCore/loader/mzloader.h"

#include <atomic>
#include <string>

#include "KorvCore/loader/mzbuildprofile.h"
#include "KorvCore/loader/mzstartenv.h"
#include "win/library.h"
#include "win/messagebox.h"

#ifndef KORV_LIBRARY_EXTENSION
#define KORV_LIBRARY_EXTENSION ".dll"
#endif

namespace {

// The empty u"" literal joined to the narrow one makes the whole extension a char16_t string.
constexpr char16_t kLibraryExtension[] = u"" KORV_LIBRARY_EXTENSION;
constexpr uint32_t kAllSources = 127;

bool endsWith(const std::u16string& text, const std::u16string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::u16string withBackslashes(const std::u16string& path) { return mzReplaceAll(path, u"/", u"\\", 0, -1, true); }

// atomic_ref needs a non-const object, hence the cast; the slot is only read. Another thread may
// be storing to it at the same time.
void* loadSlot(void* const* slot) { return std::atomic_ref<void*>(*const_cast<void**>(slot)).load(); }

// Export slots, one per export; never cleared once filled.
void* g_engineExport = nullptr;

// Binds a service on first use: the export hands out the service's table. Without the export the
// fatal start-up message is shown (unless `quiet`) and the accessor has no service: it returns
// null, and the next call tries again.
template <class S>
const S* bindService(const S*& service, void*& slot, const char* exportName, bool quiet) {
  std::atomic_ref<const S*> current(service);
  // This acquire pairs with the release store below, so a thread that sees the pointer also sees
  // the table contents written before it.
  if (const S* bound = current.load(std::memory_order_acquire)) return bound;
  if (bindKorvCoreExport(exportName, &slot)) {
    auto entry = reinterpret_cast<void (*)(const S**)>(loadSlot(&slot));
    // A null table is returned but not stored, so the next call asks the export again. The loader
    // lock is no longer held here, so two threads may both call the export.
    const S* filled = nullptr;
    entry(&filled);
    if (filled) current.store(filled, std::memory_order_release);
    return filled;
  }
  if (!quiet) showFatalStartupError((std::string("Error Load Service:") + exportName).c_str());
  return nullptr;
}

// Each accessor gets its own static pointer and slot. Its function name is also the export name
// looked up in the library, so renaming one changes the lookup.
#define MZ_SERVICE_ACCESSOR(Type, exportName, quiet)                     \
  const Type* exportName() {                                            \
    static const Type* service = nullptr;                               \
    static void* slot = nullptr;                                        \
    return bindService<Type>(service, slot, #exportName, quiet);        \
  }

}  // namespace

// ---------------------------------------------------------------------------------------------

KorvStartupLoader& KorvStartupLoader::instance() { return mzSingletonT<KorvStartupLoader, -100000>::instance(); }

KorvStartupLoader::KorvStartupLoader() {
  const char16_t* folder = mzBuildProfile().engineFolder;
  const std::u16string unexpanded = folder ? folder : u"$BRELLIX/bin/x86/64";
  {
    // The start environment's mutex is held while the variables are expanded.
    mzComMutexLockC lock(mzStartEnvMutex());
    m_baseFolder = mzExpandVariables(unexpanded, kAllSources);
  }
  // An unresolved BRELLIX would leave a relative path, and loading from it would pick up whatever
  // lies below the current folder: nothing is loaded then.
  m_baseResolved = mzFindText(m_baseFolder, u"$BRELLIX", true) == std::u16string::npos;
}

HMODULE KorvStartupLoader::loadLibrary(const std::u16string& name) {
  if (!m_baseResolved || name.empty()) return nullptr;

  std::u16string saved;
  // With no buffer the call returns the size including the terminator, and the second call returns
  // the length without it: a 7-character folder gives 8, then 7. If the folder grew in between or
  // the call failed, `saved` becomes empty and nothing is restored later.
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed > 0) {
    saved.resize(needed);
    const DWORD length = GetCurrentDirectoryW(needed, saved.data());
    saved.resize(length < needed ? length : 0);
  }

  // The current folder belongs to the whole process, so it is switched only around the load and
  // put back right after it.
  SetCurrentDirectoryW(withBackslashes(m_baseFolder).c_str());
  std::u16string file = name;
  if (!endsWith(file, kLibraryExtension)) file += kLibraryExtension;
  const std::u16string fullPath = withBackslashes(m_baseFolder + u"/" + file);
  // With this flag and an absolute path, Windows searches for the library's own dependencies
  // starting in that library's folder instead of the program's.
  HMODULE module = LoadLibraryExW(fullPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);

  if (!saved.empty()) SetCurrentDirectoryW(saved.c_str());
  return module;
}

bool KorvStartupLoader::getProcAddress(const std::u16string& library, const char* exportName, void** slot) {
  if (!slot || !exportName) return false;
  if (loadSlot(slot)) return true;
  auto it = m_libraries.find(library);
  // A null result is stored too, so a failed load is remembered and not repeated for that name. A
  // missing export is not remembered and is looked up again on the next call.
  if (it == m_libraries.end()) it = m_libraries.emplace(library, loadLibrary(library)).first;
  if (!it->second) return false;
  void* entry = reinterpret_cast<void*>(GetProcAddress(it->second, exportName));
  if (!entry) return false;
  std::atomic_ref<void*>(*slot).store(entry);
  return true;
}

// ---------------------------------------------------------------------------------------------

mzComMutexC& mzLoaderMutex() {
  static mzComMutexC mutex;
  return mutex;
}

bool bindEngineService(const char16_t* library, const char* exportName, void** slot) {
  if (!library) return false;
  mzComMutexLockC lock(mzLoaderMutex());
  KorvStartupLoader& loader = KorvStartupLoader::instance();
  if (exportName) {
    if (!slot) return false;
    // Repeated under the lock, because another thread may have filled the slot while this one
    // waited.
    if (loadSlot(slot)) return true;
    return loader.getProcAddress(library, exportName, slot);
  }
  // Without an export name the library is just loaded. This bypasses the map, so every successful
  // call adds to the module's load count.
  return loader.loadLibrary(library) != nullptr;
}

bool bindKorvCoreExport(const char* exportName, void** slot) {
  // Skips the lock once the slot is filled, which is sound because slots are never cleared.
  if (slot && loadSlot(slot)) return true;
  return bindEngineService(u"KorvCore", exportName, slot);
}

void showFatalStartupError(const char* text) { MessageBoxA(nullptr, text, "Fatal KORV Startup Error", MB_OK); }

bool mzBindEngineExport(mzComGetEngineRemoteExportF* entry) {
  const bool bound = bindKorvCoreExport("mzComGetEngineRemote", &g_engineExport);
  // On failure the caller's pointer is set to null rather than left as it was.
  if (entry) *entry = bound ? reinterpret_cast<mzComGetEngineRemoteExportF>(loadSlot(&g_engineExport)) : nullptr;
  return bound;
}

// ---------------------------------------------------------------------------------------------
// Service accessors. The log service never shows the message: its client falls back to a
// service that does nothing.

MZ_SERVICE_ACCESSOR(mzStringServiceS, getStringService, false)
MZ_SERVICE_ACCESSOR(mzVariantServiceS, getVariantService, false)
MZ_SERVICE_ACCESSOR(mzVariantArrayServiceS, getVariantArrayService, false)
MZ_SERVICE_ACCESSOR(mzBinaryServiceS, getBinaryService, false)
MZ_SERVICE_ACCESSOR(mzDataStreamServiceS, getDataStreamService, false)
MZ_SERVICE_ACCESSOR(mzLogServiceS, getLogService, true)
MZ_SERVICE_ACCESSOR(mzPathServiceS, getPathService, false)
MZ_SERVICE_ACCESSOR(mzEnvServiceS, getEnvService, false)
MZ_SERVICE_ACCESSOR(mzFileServiceS, getFileService, false)
MZ_SERVICE_ACCESSOR(mzTextStreamServiceS, getTextStreamService, false)
MZ_SERVICE_ACCESSOR(mzResolverServiceS, getResolverService, false)
