/*
 * Answers Windows queries about modules and memory from the dynamic linker's list and
 * /proc/self/maps. modules() walks the loaded ELF objects afresh on each call, with collect adding
 * a record per object, and findModule picks one by base address, or the executable when given
 * null. Queries that take a process handle fail unless it names this process. VirtualQuery finds
 * the mapping first and then consults the module list to recognise image memory.
 */
#include "win/module.h"

#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "thread_objects.h"
#include "win/unicode.h"

namespace {
struct ModuleRecord {
  uintptr_t base = 0;
  uintptr_t end = 0;
  uintptr_t entry = 0;
  std::string path;
};

std::string executablePath() {
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0) return std::string();
  // readlink writes no terminator, so the returned length is what cuts the buffer down to the
  // path.
  path.resize(static_cast<size_t>(n));
  return path;
}

// Called by dl_iterate_phdr for each object. It returns 0 even for objects it skips, because
// another value would end the walk.
int collect(dl_phdr_info* info, size_t, void* out) {
  uintptr_t low = UINTPTR_MAX;
  uintptr_t high = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    // Segment addresses are relative to dlpi_addr. Segments at 0 of size 0x1000 and at 0x2000 of
    // size 0x500 give low 0 and high 0x2500.
    low = std::min<uintptr_t>(low, ph.p_vaddr);
    high = std::max<uintptr_t>(high, ph.p_vaddr + ph.p_memsz);
  }
  if (low == UINTPTR_MAX) return 0;
  const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  ModuleRecord record;
  // The start of the first mapped segment, the same address that dladdr reports as the base.
  record.base = (info->dlpi_addr + low) & ~(page - 1);
  record.end = info->dlpi_addr + high;
  // The ELF header is at the base only if the first segment maps the start of the file, hence the
  // test of the magic bytes. Without a match, or with no entry point, entry stays 0.
  const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(record.base);
  if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) == 0 && header->e_entry != 0)
    record.entry = info->dlpi_addr + header->e_entry;
  auto* records = static_cast<std::vector<ModuleRecord>*>(out);
  if (info->dlpi_name && info->dlpi_name[0]) {
    record.path = info->dlpi_name;
  } else if (records->empty()) {
    record.path = executablePath();  // the executable is listed first, without a name
  } else {
    return 0;
  }
  records->push_back(std::move(record));
  return 0;
}

std::vector<ModuleRecord> modules() {
  std::vector<ModuleRecord> records;
  dl_iterate_phdr(&collect, &records);
  return records;
}

bool findModule(HMODULE module, ModuleRecord& out) {
  const std::vector<ModuleRecord> all = modules();
  if (all.empty()) return false;
  if (!module) {
    // Relies on modules() keeping the linker's order, in which the executable comes first.
    out = all.front();
    return true;
  }
  for (const ModuleRecord& record : all) {
    if (record.base == reinterpret_cast<uintptr_t>(module)) {
      out = record;
      return true;
    }
  }
  return false;
}

bool isThisProcess(HANDLE process) {
  auto object = korvHandleLookupAs<korvProcessObjectS>(process);
  return object && object->isThisProcess();
}

DWORD copyOut(const std::u16string& text, LPWSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  // Text that does not fit with its terminator is cut, and the full size is returned as the sign
  // of it. "abcd" with size 4 stores "abc" and returns 4; with size 5 it is stored whole and also
  // returns 4, now less than size.
  if (text.size() >= size) {
    std::memcpy(buffer, text.data(), (size - 1) * sizeof(char16_t));
    buffer[size - 1] = 0;
    return size;
  }
  std::memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
  buffer[text.size()] = 0;
  return static_cast<DWORD>(text.size());
}
}  // namespace

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  ModuleRecord record;
  if (!findModule(module, record)) {
    if (buffer && size) buffer[0] = 0;
    return 0;
  }
  return copyOut(korvUtf8ToUtf16(record.path), buffer, size);
}

DWORD GetModuleBaseNameW(HANDLE process, HMODULE module, LPWSTR buffer, DWORD size) {
  ModuleRecord record;
  if (!isThisProcess(process) || !findModule(module, record)) {
    if (buffer && size) buffer[0] = 0;
    return 0;
  }
  const size_t slash = record.path.rfind('/');
  return copyOut(korvUtf8ToUtf16(slash == std::string::npos ? record.path : record.path.substr(slash + 1)), buffer,
                 size);
}

BOOL EnumProcessModules(HANDLE process, HMODULE* list, DWORD bytes, DWORD* bytesNeeded) {
  if (!isThisProcess(process) || !bytesNeeded) return FALSE;
  const std::vector<ModuleRecord> all = modules();
  *bytesNeeded = static_cast<DWORD>(all.size() * sizeof(HMODULE));
  // The needed size above is for the whole list, while only whole entries that fit are copied.
  // With three modules and 8-byte handles, a 16-byte list receives two and the caller learns that
  // 24 bytes are needed.
  const size_t room = list ? bytes / sizeof(HMODULE) : 0;
  for (size_t i = 0; i < all.size() && i < room; ++i) list[i] = reinterpret_cast<HMODULE>(all[i].base);
  return TRUE;
}

BOOL GetModuleInformation(HANDLE process, HMODULE module, MODULEINFO* info, DWORD bytes) {
  ModuleRecord record;
  // record is filled by the last test, so it is valid only once the whole condition has passed.
  if (!info || bytes < sizeof(MODULEINFO) || !isThisProcess(process) || !findModule(module, record)) return FALSE;
  info->lpBaseOfDll = reinterpret_cast<LPVOID>(record.base);
  info->SizeOfImage = static_cast<DWORD>(record.end - record.base);
  info->EntryPoint = reinterpret_cast<LPVOID>(record.entry);
  return TRUE;
}

SIZE_T VirtualQuery(LPCVOID address, MEMORY_BASIC_INFORMATION* info, SIZE_T length) {
  if (!info || length < sizeof(MEMORY_BASIC_INFORMATION)) return 0;
  const uintptr_t at = reinterpret_cast<uintptr_t>(address);
  const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  *info = MEMORY_BASIC_INFORMATION{};
  // Rounds down to the page: with 4096-byte pages, 0x12345 becomes 0x12000.
  info->BaseAddress = reinterpret_cast<LPVOID>(at & ~(page - 1));
  info->State = MEM_FREE;
  // An address in no mapping keeps these values, so a free region is reported as a single page
  // whatever its real extent.
  info->RegionSize = page;
  // Find the mapping that holds the address.
  if (FILE* maps = std::fopen("/proc/self/maps", "r")) {
    char line[4096];
    while (std::fgets(line, sizeof line, maps)) {
      unsigned long from = 0, to = 0;
      char perms[8] = {};
      if (std::sscanf(line, "%lx-%lx %7s", &from, &to, perms) != 3) continue;
      // The end of a mapping is exclusive, so an address equal to it belongs to the next one, if
      // there is one.
      if (at < from || at >= to) continue;
      DWORD protect = 0x01;  // no access
      // Looks at the r, w and x letters by position: "rw-p" gives 0x04 and "r-xp" gives 0x20.
      if (perms[0] == 'r') protect = perms[2] == 'x' ? (perms[1] == 'w' ? 0x40 : 0x20) : (perms[1] == 'w' ? 0x04 : 0x02);
      else if (perms[2] == 'x') protect = 0x10;
      info->State = MEM_COMMIT;
      info->Protect = protect;
      info->AllocationProtect = protect;
      info->AllocationBase = reinterpret_cast<LPVOID>(from);
      // Counts from the address's own page, not from the start of the mapping. For a mapping
      // 0x10000 to 0x15000 and address 0x12345, that is 0x15000 - 0x12000 = 0x3000.
      info->RegionSize = to - (at & ~(page - 1));
      info->Type = perms[3] == 's' ? MEM_MAPPED : MEM_PRIVATE;
      break;
    }
    std::fclose(maps);
  }
  // A module usually spans several mappings with different protection. Replacing the mapping's
  // start with the module's base gives them a common AllocationBase, the same value that the
  // module functions use as HMODULE.
  if (info->State == MEM_COMMIT) {
    for (const ModuleRecord& record : modules()) {
      if (at >= record.base && at < record.end) {
        info->AllocationBase = reinterpret_cast<LPVOID>(record.base);
        info->Type = MEM_IMAGE;
        break;
      }
    }
  }
  // Free memory is a valid answer too; 0 is returned only for a missing or too small info.
  return sizeof(MEMORY_BASIC_INFORMATION);
}
