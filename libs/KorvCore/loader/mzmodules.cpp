/*
 * Finds the path of the loaded module that contains a given address, and from it the path and name
 * of the module this code is linked into. Lookups go through maps guarded by one lock; a miss may
 * enumerate the process's modules once and look again. The module's own path is worked out once
 * and kept, while the executable's path is asked for on each call.
 */
#include "KorvCore/loader/mzmodules.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "win/handle.h"

namespace {
constexpr uint32_t kNameCapacity = 2048;

// A failed query returns length 0 and so an empty name. A path that does not fit reports 2048, and
// the limit of 2047 drops the terminator from the result.
std::u16string fileNameOf(HMODULE module) {
  std::u16string name(kNameCapacity, u'\0');
  const DWORD length = GetModuleFileNameW(module, name.data(), kNameCapacity);
  name.resize(std::min<DWORD>(length, kNameCapacity - 1));
  return name;
}
}  // namespace

modulesGlobal& modulesGlobal::instance() { return mzSingletonT<modulesGlobal, kExitPriority>::instance(); }

std::u16string modulesGlobal::moduleFileName(const void* address, bool refresh) {
  if (!address) return std::u16string();
  const uintptr_t at = reinterpret_cast<uintptr_t>(address);
  // At most two passes: a miss on the first refreshes the maps and clears `refresh`, so a miss on
  // the second returns an empty string.
  for (;;) {
    {
      mzComMutexLockC guard(m_lock);
      // upper_bound gives the first base above the address, so the entry before it is the only
      // candidate. With bases 0x1000 and 0x5000, address 0x4000 steps back to 0x1000, and the size
      // test then decides whether it lies inside.
      auto it = m_byBase.upper_bound(at);
      if (it != m_byBase.begin()) {
        --it;
        const HMODULE module = it->second;
        auto info = m_infos.find(module);
        // Without recorded information base and size are both 0, so the range test fails and the
        // lookup counts as a miss.
        const uintptr_t base = info == m_infos.end() ? 0 : reinterpret_cast<uintptr_t>(info->second.lpBaseOfDll);
        const uintptr_t size = info == m_infos.end() ? 0 : info->second.SizeOfImage;
        if (at >= base && at < base + size) {
          auto named = m_names.find(module);
          if (named != m_names.end()) return named->second;
        }
        if (at >= base && at < base + size) {
          // Read the name without holding the lock; a second reader stores the same text.
          m_lock.unlock();
          std::u16string name;
          try {
            name = fileNameOf(module);
          } catch (...) {
            // The guard unlocks when the scope is left, so the lock must be held again before the
            // exception passes on.
            m_lock.lock();
            throw;
          }
          m_lock.lock();
          m_names[module] = name;
          return name;
        }
      }
      if (!refresh) return std::u16string();
      // A miss: learn the modules loaded since the last enumeration.
      DWORD needed = 0;
      if (EnumProcessModules(GetCurrentProcess(), nullptr, 0, &needed)) {
        // One spare entry allows for a module loaded between the two calls: 80 bytes of 8-byte
        // handles give 11 entries.
        std::vector<HMODULE> modules(needed / sizeof(HMODULE) + 1);
        DWORD filled = 0;
        if (EnumProcessModules(GetCurrentProcess(), modules.data(),
                               static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &filled)) {
          // `filled` is the size the full list needs and can exceed the buffer, hence the limit to
          // the vector's size.
          const size_t count = std::min<size_t>(filled / sizeof(HMODULE), modules.size());
          for (size_t i = 0; i < count; ++i) {
            if (m_infos.count(modules[i])) continue;
            MODULEINFO info{};
            // A module whose query fails enters neither map, so a later refresh tries it again.
            if (!GetModuleInformation(GetCurrentProcess(), modules[i], &info, sizeof info)) continue;
            m_infos[modules[i]] = info;
            m_byBase[reinterpret_cast<uintptr_t>(info.lpBaseOfDll)] = modules[i];
          }
        }
      }
    }
    refresh = false;  // look once more, without a further refresh
  }
}

std::u16string mzModulePathOf(const void* address) { return modulesGlobal::instance().moduleFileName(address, true); }

void mzModulePathOf(const void* address, char16_t* buffer, uint32_t capacity) {
  if (!buffer || capacity == 0) return;
  const std::u16string path = mzModulePathOf(address);
  // Cuts the path to leave room for the terminator: capacity 4 keeps three characters.
  const size_t length = std::min<size_t>(path.size(), capacity - 1);
  std::copy_n(path.data(), length, buffer);
  buffer[length] = 0;
}

std::u16string mzPathFileName(const std::u16string& path) {
  const size_t separator = path.find_last_of(u"/\\");
  return separator == std::u16string::npos ? path : path.substr(separator + 1);
}

namespace {
// `name` points into `path` of the same object, so a copy would still refer to the original's
// buffer.
struct ThisModule {
  char16_t path[kNameCapacity] = {};
  const char16_t* name = path;
};

ThisModule& thisModule() {
  static ThisModule module;
  static std::once_flag once;
  std::call_once(once, [] {
    // The address of a function defined here identifies the module holding this code, which need
    // not be the executable. If this throws, call_once leaves the flag unset and the next caller
    // tries again.
    mzModulePathOf(reinterpret_cast<const void*>(&mzThisModulePath), module.path, kNameCapacity);
    const std::u16string_view whole(module.path);
    const size_t separator = whole.find_last_of(u"/\\");
    module.name = separator == std::u16string_view::npos ? module.path : module.path + separator + 1;
  });
  return module;
}
}  // namespace

const char16_t* mzThisModulePath() { return thisModule().path; }
const char16_t* mzThisModuleName() { return thisModule().name; }

// A null module handle stands for the executable that started the process.
std::u16string mzExecutablePath() { return fileNameOf(nullptr); }
std::u16string mzExecutableName() { return mzPathFileName(mzExecutablePath()); }
