#pragma once
// Module registry: which module (executable or library file) holds a code address, from a
// process-wide cache, and the path operations built on it.
#include <cstdint>
#include <map>
#include <string>

#include "KorvCore/loader/mzprocess.h"
#include "win/module.h"

// Process-wide cache of module paths and load information. Entries are only ever added; the
// module list is read again only when an address falls outside every known module.
class modulesGlobal {
 public:
  static constexpr int32_t kExitPriority = 0;
  static modulesGlobal& instance();

  modulesGlobal() = default;
  modulesGlobal(const modulesGlobal&) = delete;
  modulesGlobal& operator=(const modulesGlobal&) = delete;

  // Full path of the module whose image contains the address; empty when no known module does
  // (after one refresh of the module list when refresh is set).
  std::u16string moduleFileName(const void* address, bool refresh);

 private:
  mzComMutexC m_lock;
  std::map<HMODULE, std::u16string> m_names;
  std::map<HMODULE, MODULEINFO> m_infos;
  std::map<uintptr_t, HMODULE> m_byBase;
};

// Path of the module holding the address (empty when none).
std::u16string mzModulePathOf(const void* address);
// The same into a caller's buffer of capacity characters; a longer path is cut so that it and its
// terminator fit. Nothing is written when capacity is 0.
void mzModulePathOf(const void* address, char16_t* buffer, uint32_t capacity);

// Full path and file name of the module that holds this code; computed once.
const char16_t* mzThisModulePath();
const char16_t* mzThisModuleName();

// Full path and file name of the process's executable.
std::u16string mzExecutablePath();
std::u16string mzExecutableName();

// The part of a path after its last '/' or '\\' (the whole path when it has neither).
std::u16string mzPathFileName(const std::u16string& path);
