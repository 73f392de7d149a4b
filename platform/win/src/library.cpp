// Library loading on Linux: dlopen by path, with HMODULE values being the module's base address.
//
// LOAD_WITH_ALTERED_SEARCH_PATH is emulated by reading the library's ELF dependency list and
// loading every dependency that lies in the library's own folder from there first, so that the
// dynamic linker finds it already loaded (by its soname) when it resolves the library.
#include "win/library.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "win/unicode.h"

namespace {

// One dlopen handle per module, plus the number of LoadLibraryExW calls that FreeLibrary has not
// yet matched.
struct LoadedModule {
  void* handle;
  int loads;
};

std::mutex& moduleMutex() {
  static std::mutex m;
  return m;
}

std::map<HMODULE, LoadedModule>& modules() {
  static auto* map = new std::map<HMODULE, LoadedModule>();  // outlives late FreeLibrary calls
  return *map;
}

std::string toNativePath(LPCWSTR path) {
  std::string text = korvUtf16ToUtf8(path);
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// Takes the address of the module's dynamic section, which lies inside the module, and asks dladdr
// where that module starts. The link map's own l_addr is a load offset and need not equal the
// start. GetProcAddress compares against dladdr's answer too, so both must use the same source.
HMODULE baseOf(void* handle) {
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
  Dl_info info{};
  if (dladdr(map->l_ld, &info) == 0 || !info.dli_fbase) return nullptr;
  return reinterpret_cast<HMODULE>(info.dli_fbase);
}

bool fileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Names of the libraries that an ELF file lists as needed (DT_NEEDED); empty when unreadable.
template <class Ehdr, class Phdr, class Dyn>
std::vector<std::string> neededOf(FILE* file) {
  std::vector<std::string> result;
  Ehdr eh{};
  if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(&eh, sizeof eh, 1, file) != 1) return result;
  // The headers are read as one array, so their stored size must match Phdr; the cap on their
  // number bounds the allocation below.
  if (eh.e_phentsize != sizeof(Phdr) || eh.e_phnum == 0 || eh.e_phnum > 512) return result;
  std::vector<Phdr> ph(eh.e_phnum);
  if (std::fseek(file, static_cast<long>(eh.e_phoff), SEEK_SET) != 0 ||
      std::fread(ph.data(), sizeof(Phdr), ph.size(), file) != ph.size())
    return result;

  // Turns a virtual address into a file position, since the file is read here without being
  // mapped. With a segment at address 0x2000 and file offset 0x1000, address 0x2340 becomes
  // 0x1340. Bytes past p_filesz exist only in memory, so they are not matched.
  auto fileOffset = [&](uint64_t vaddr, uint64_t& offset) {
    for (const Phdr& p : ph) {
      if (p.p_type == PT_LOAD && vaddr >= p.p_vaddr && vaddr < p.p_vaddr + p.p_filesz) {
        offset = p.p_offset + (vaddr - p.p_vaddr);
        return true;
      }
    }
    return false;
  };

  for (const Phdr& p : ph) {
    if (p.p_type != PT_DYNAMIC) continue;
    const std::size_t count = std::min<std::size_t>(p.p_filesz / sizeof(Dyn), 4096);
    std::vector<Dyn> dyn(count);
    if (std::fseek(file, static_cast<long>(p.p_offset), SEEK_SET) != 0 ||
        std::fread(dyn.data(), sizeof(Dyn), count, file) != count)
      return result;
    uint64_t strtab = 0;
    bool haveStrtab = false;
    // These are offsets into the string table, kept until the scan ends because DT_STRTAB may come
    // after the DT_NEEDED entries.
    std::vector<uint64_t> needed;
    for (const Dyn& d : dyn) {
      if (d.d_tag == DT_NULL) break;
      if (d.d_tag == DT_STRTAB) {
        strtab = d.d_un.d_ptr;
        haveStrtab = true;
      } else if (d.d_tag == DT_NEEDED) {
        needed.push_back(d.d_un.d_val);
      }
    }
    uint64_t strOffset = 0;
    if (!haveStrtab || !fileOffset(strtab, strOffset)) return result;
    for (uint64_t n : needed) {
      if (std::fseek(file, static_cast<long>(strOffset + n), SEEK_SET) != 0) continue;
      std::string name;
      // Stops at the terminating zero, the end of the file or 4096 characters, so a damaged table
      // cannot make it run on.
      for (int c; name.size() < 4096 && (c = std::fgetc(file)) != EOF && c != 0;) name.push_back(static_cast<char>(c));
      if (!name.empty()) result.push_back(name);
    }
    break;
  }
  return result;
}

std::vector<std::string> neededLibraries(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return {};
  unsigned char ident[EI_NIDENT] = {};
  std::vector<std::string> result;
  // The class byte decides the header layout, so it is read first; neededOf then goes back to the
  // start of the file.
  if (std::fread(ident, 1, EI_NIDENT, file) == EI_NIDENT && std::memcmp(ident, ELFMAG, SELFMAG) == 0) {
    if (ident[EI_CLASS] == ELFCLASS64) result = neededOf<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn>(file);
    else if (ident[EI_CLASS] == ELFCLASS32) result = neededOf<Elf32_Ehdr, Elf32_Phdr, Elf32_Dyn>(file);
  }
  std::fclose(file);
  return result;
}

// Loads the dependencies of `path` that lie next to it (recursively), collecting the handles that
// keep them loaded until the library itself holds them.
void preloadDependencies(const std::string& path, std::set<std::string>& visited, std::vector<void*>& handles,
                         int depth) {
  // The visited set ends cycles: if A needs B and B needs A, the second visit to A returns at
  // once. The depth limit bounds long chains.
  if (depth > 16 || !visited.insert(path).second) return;
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return;
  const std::string folder = path.substr(0, slash + 1);
  for (const std::string& name : neededLibraries(path)) {
    // A needed name with a slash is used by the linker as a path, not searched for, so loading a
    // neighbour first would not help.
    if (name.find('/') != std::string::npos) continue;
    const std::string candidate = folder + name;
    if (!fileExists(candidate)) continue;
    // RTLD_NOLOAD succeeds only if the library is already loaded, but then adds a reference, which
    // is given back at once.
    if (void* already = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
      dlclose(already);
      continue;
    }
    // Goes deeper before opening the candidate, so that the candidate's own neighbours are already
    // loaded when the linker resolves it. A candidate that fails to open is passed over; the final
    // dlopen of the library decides the outcome.
    preloadDependencies(candidate, visited, handles, depth + 1);
    if (void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) handles.push_back(handle);
  }
}

}  // namespace

HMODULE LoadLibraryExW(LPCWSTR path, HANDLE file, DWORD flags) {
  if (!path || !*path || file) return nullptr;
  const std::string native = toNativePath(path);

  std::vector<void*> preloaded;
  if ((flags & LOAD_WITH_ALTERED_SEARCH_PATH) && native.find('/') != std::string::npos) {
    std::set<std::string> visited;
    preloadDependencies(native, visited, preloaded, 0);
  }
  void* handle = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
  // Runs before the failure check, so a failed load gives back the references to its dependencies
  // as well.
  for (void* h : preloaded) dlclose(h);  // the library itself holds its dependencies now
  if (!handle) return nullptr;

  HMODULE base = baseOf(handle);
  if (!base) {
    dlclose(handle);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(moduleMutex());
  // The first load stores its handle and counts 1. A second load of the same module finds the
  // entry, drops its extra handle and counts 2, so two FreeLibrary calls are needed before the
  // stored handle is closed.
  auto [it, inserted] = modules().try_emplace(base, LoadedModule{handle, 0});
  if (!inserted) dlclose(handle);  // one native handle per module; the load is counted below
  ++it->second.loads;
  return base;
}

HMODULE LoadLibraryW(LPCWSTR path) { return LoadLibraryExW(path, nullptr, 0); }

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  if (!module || !name) return nullptr;
  {
    // Held during dlsym so that FreeLibrary cannot remove the entry and close the handle in
    // between.
    std::lock_guard<std::mutex> lock(moduleMutex());
    auto it = modules().find(module);
    if (it != modules().end()) return reinterpret_cast<FARPROC>(dlsym(it->second.handle, name));
  }
  // A module that was loaded by other means: find it by its base address.
  Dl_info info{};
  // The address must be the module's exact base; one that merely lies inside a module is refused.
  if (dladdr(module, &info) == 0 || info.dli_fbase != module || !info.dli_fname) return nullptr;
  void* handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return nullptr;
  FARPROC entry = reinterpret_cast<FARPROC>(dlsym(handle, name));
  // Drops just the reference taken above; whoever loaded the module still holds it.
  dlclose(handle);
  return entry;
}

BOOL FreeLibrary(HMODULE module) {
  void* handle = nullptr;
  {
    std::lock_guard<std::mutex> lock(moduleMutex());
    auto it = modules().find(module);
    if (it == modules().end()) return FALSE;
    if (--it->second.loads == 0) {
      handle = it->second.handle;
      modules().erase(it);
    }
  }
  // Closed after the mutex is released, because unloading can run the library's destructors, and
  // one that calls back into these functions would block on the mutex.
  if (handle) dlclose(handle);
  return TRUE;
}

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
  std::vector<char> native(4096);
  // Doubles the buffer while the path does not fit. The last attempt uses 2 MiB, after which the
  // call returns 0.
  while (!getcwd(native.data(), native.size())) {
    if (errno != ERANGE || native.size() > (1u << 20)) return 0;
    native.resize(native.size() * 2);
  }
  const std::u16string wide = korvUtf8ToUtf16(native.data());
  const DWORD needed = static_cast<DWORD>(wide.size() + 1);
  // The two results count differently: too small a buffer returns the size with the terminator,
  // success the length without it. For "/tmp", size 4 returns 5 and size 5 returns 4.
  if (!buffer || size < needed) return needed;
  std::copy(wide.begin(), wide.end(), buffer);
  buffer[wide.size()] = 0;
  return static_cast<DWORD>(wide.size());
}

BOOL SetCurrentDirectoryW(LPCWSTR path) {
  if (!path || !*path) return FALSE;
  return chdir(toNativePath(path).c_str()) == 0 ? TRUE : FALSE;
}
