/*
 * Checks module lookups and file opens against what the system itself says, through
 * /proc/self/exe, dladdr and plain streams. The module tests go from an address to its region and
 * from there to the module's name and extent. The file tests open one path several times with
 * different access and sharing, and remove their files at the end.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "win/file.h"
#include "win/module.h"
#include "win/thread.h"
#include "win/unicode.h"

namespace {
// readlink adds no terminator, so the string is built from the returned length; a failure gives an
// empty string.
std::string exePath() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

std::u16string moduleFileName(HMODULE module) {
  char16_t buffer[2048];
  const DWORD n = GetModuleFileNameW(module, buffer, 2048);
  return std::u16string(buffer, n);
}

// The process id keeps test runs going on at the same time from opening each other's files.
std::u16string tempPath(const char* name) {
  return korvUtf8ToUtf16(testing::TempDir() + name + std::to_string(getpid()));
}

// A file that cannot be opened reads as empty, so an empty result alone does not show that the
// file exists.
std::string readAll(const std::u16string& path) {
  std::ifstream in(korvUtf16ToUtf8(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

TEST(Modules, ExecutablePathAndTruncation) {
  EXPECT_EQ(korvUtf16ToUtf8(moduleFileName(nullptr)), exePath());
  // Filling the buffer with x means that the terminator must come from the call: five units hold
  // four characters of the path and the null.
  char16_t small[5] = {u'x', u'x', u'x', u'x', u'x'};
  EXPECT_EQ(GetModuleFileNameW(nullptr, small, 5), 5u);  // cut: the size is returned
  EXPECT_EQ(std::u16string(small), korvUtf8ToUtf16(exePath().substr(0, 4)));
}

TEST(Modules, AddressOfALibraryFunctionLeadsToItsModule) {
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&::fclose), &info), 0);
  MEMORY_BASIC_INFORMATION region{};
  // VirtualQuery returns the number of bytes it filled in, so success is the full size of the
  // structure.
  ASSERT_EQ(VirtualQuery(reinterpret_cast<void*>(&::fclose), &region, sizeof region), sizeof region);
  EXPECT_EQ(region.State, MEM_COMMIT);
  EXPECT_EQ(region.Type, MEM_IMAGE);
  EXPECT_EQ(region.AllocationBase, info.dli_fbase);  // the module handle is its base
  const HMODULE module = static_cast<HMODULE>(region.AllocationBase);
  EXPECT_EQ(korvUtf16ToUtf8(moduleFileName(module)), info.dli_fname);

  DWORD needed = 0;
  // The first call has no room and only reports the bytes needed; the second fills a vector of
  // that many bytes divided by the handle size.
  ASSERT_TRUE(EnumProcessModules(GetCurrentProcess(), nullptr, 0, &needed));
  std::vector<HMODULE> modules(needed / sizeof(HMODULE));
  ASSERT_TRUE(EnumProcessModules(GetCurrentProcess(), modules.data(), needed, &needed));
  EXPECT_NE(std::find(modules.begin(), modules.end(), module), modules.end());
  MODULEINFO load{};
  ASSERT_TRUE(GetModuleInformation(GetCurrentProcess(), module, &load, sizeof load));
  const auto at = reinterpret_cast<uintptr_t>(&::fclose);
  EXPECT_EQ(load.lpBaseOfDll, info.dli_fbase);
  // The module covers a half-open range, from its base up to but not including base plus size.
  EXPECT_GE(at, reinterpret_cast<uintptr_t>(load.lpBaseOfDll));
  EXPECT_LT(at, reinterpret_cast<uintptr_t>(load.lpBaseOfDll) + load.SizeOfImage);

  EXPECT_FALSE(GetModuleInformation(GetCurrentProcess(), reinterpret_cast<HMODULE>(0x10), &load, sizeof load));
}

TEST(Modules, MemoryOutsideModules) {
  std::vector<int> heap(16);
  MEMORY_BASIC_INFORMATION region{};
  ASSERT_EQ(VirtualQuery(heap.data(), &region, sizeof region), sizeof region);
  EXPECT_EQ(region.State, MEM_COMMIT);
  EXPECT_NE(region.Type, MEM_IMAGE);

  // Mapping a page and releasing it gives an address that was valid a moment ago and now belongs
  // to nothing. Nothing may map memory before the query, or the address could be in use again.
  void* gone = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(gone, MAP_FAILED);
  munmap(gone, 4096);
  ASSERT_EQ(VirtualQuery(gone, &region, sizeof region), sizeof region);
  EXPECT_EQ(region.State, MEM_FREE);
  EXPECT_EQ(region.AllocationBase, nullptr);
}

TEST(Files, AnOpenWithoutSharingExcludesEveryOtherUntilClosed) {
  const std::u16string path = tempPath("korv_file_excl_");
  HANDLE first = CreateFileW(path.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  // Even a reader willing to share everything is refused, because the first open allows no sharing
  // and both sides have to agree.
  const DWORD everything = FILE_SHARE_READ | FILE_SHARE_WRITE;
  EXPECT_EQ(CreateFileW(path.c_str(), GENERIC_READ, everything, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);

  // Another process is kept out as well.
  const pid_t child = fork();
  if (child == 0) {
    HANDLE h = CreateFileW(path.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    // The child leaves with _exit so that it runs none of the test program's exit handlers and
    // does not flush copied output buffers. Its code is 0 when the open was refused.
    _exit(h == INVALID_HANDLE_VALUE ? 0 : 1);
  }
  // The start value does not count as a normal exit, so a failed fork or wait fails the check
  // below.
  int status = -1;
  // Waiting here, before the first handle is closed, makes sure that the child tries while the
  // file is still held.
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  DWORD written = 0;
  EXPECT_TRUE(WriteFile(first, "ab", 2, &written, nullptr));
  EXPECT_EQ(written, 2u);
  EXPECT_TRUE(CloseHandle(first));

  // OPEN_ALWAYS keeps what an existing file holds and append access writes behind it, so the
  // result is ab followed by cd.
  HANDLE again = CreateFileW(path.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  ASSERT_NE(again, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(WriteFile(again, "cd", 2, &written, nullptr));  // appended
  CloseHandle(again);
  EXPECT_EQ(readAll(path), "abcd");
  std::remove(korvUtf16ToUtf8(path).c_str());
}

TEST(Files, SharingCreationAndAccess) {
  const std::u16string path = tempPath("korv_file_share_");
  const std::u16string missing = tempPath("korv_file_missing_");
  EXPECT_EQ(CreateFileW(missing.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);

  // The writer shares reading but not writing, and the opens that follow are measured against this
  // choice.
  HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(writer, "hello", 5, &n, nullptr));
  // Readers that share writing may join; a second writer may not (reading only is shared).
  HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);  // would not share the writer's access
  EXPECT_EQ(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                        nullptr),
            INVALID_HANDLE_VALUE);
  char buffer[8] = {};
  // The buffer has room for 8 bytes but the file holds 5, so the read succeeds with the smaller
  // count.
  EXPECT_TRUE(ReadFile(reader, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(std::string(buffer, n), "hello");
  EXPECT_FALSE(WriteFile(reader, "x", 1, &n, nullptr));  // opened for reading only
  CloseHandle(reader);
  CloseHandle(writer);

  // This open shares nothing, so both earlier handles have to be closed first. CREATE_ALWAYS
  // empties the existing file.
  HANDLE truncating = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(truncating, INVALID_HANDLE_VALUE);
  CloseHandle(truncating);
  EXPECT_EQ(readAll(path), "");
  // CREATE_NEW refuses a file that exists, which also shows that the emptied file is still there.
  EXPECT_EQ(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
  std::remove(korvUtf16ToUtf8(path).c_str());
}
