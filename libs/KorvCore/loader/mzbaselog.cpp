// Base log: a raw trace of singleton lifetimes and messages, written only while the environment
// variable ENABLE_BASELOG names a file. Each entry is one line "[pid][tid] text\n" appended to
// that file as UTF-16LE without byte-order mark. Nothing here uses another singleton: the log
// runs while singletons are being created and destroyed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "KorvCore/loader/mzprocess.h"
#include "win/environment.h"
#include "win/file.h"
#include "win/module.h"
#include "win/rtti.h"
#include "win/unicode.h"

namespace {
constexpr DWORD kPathCapacity = 260;      // the variable's value and the names read for a line
constexpr size_t kMaxText = 4070;         // longer texts are replaced by the failure line
constexpr size_t kMaxLine = 1024;         // characters of one line, its newline included
constexpr size_t kMaxTypeName = 2048;     // type names of this length or more are cut
constexpr int kOpenAttempts = 6;

bool logFilePath(char16_t (&path)[kPathCapacity]) {
  const DWORD length = GetEnvironmentVariableW(u"ENABLE_BASELOG", path, kPathCapacity);
  return length > 0 && length < kPathCapacity;
}

void appendToFile(const char16_t* path, const std::u16string& line) {
  std::string bytes;
  bytes.reserve(line.size() * 2);
  for (char16_t c : line) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
      CloseHandle(file);
      return;
    }
    // Someone else has the file open: 500, 400, 300, 200, 100 and 0 ms, then the line is dropped.
    Sleep(static_cast<DWORD>((kOpenAttempts - 1 - attempt) * 100));
  }
}

std::u16string narrowToWide(const char* text) { return korvUtf8ToUtf16(text ? text : ""); }

std::u16string format(const char* pattern, long long number) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, pattern, number);
  return korvUtf8ToUtf16(buffer);
}
}  // namespace

bool mzBaseLogEnabled() {
  char16_t path[kPathCapacity];
  return logFilePath(path);
}

void baselog_message(const char16_t* text) {
  char16_t path[kPathCapacity];
  if (!logFilePath(path)) return;
  std::u16string body = text ? std::u16string(text) : std::u16string();
  if (body.size() > kMaxText) body = u"baselog_message(): LOG FAILURE";
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "[%10d][%10d] ", static_cast<int>(GetCurrentProcessId()),
                static_cast<int>(GetCurrentThreadId()));
  std::u16string line = korvUtf8ToUtf16(prefix) + body;
  // Over-long lines are cut but keep their newline, so the file stays one entry a line.
  if (line.size() > kMaxLine - 1) line.resize(kMaxLine - 1);
  line.push_back(u'\n');
  appendToFile(path, line);
}

void baselog_singleton_changed(const char* typeName, const void* destroyCallback, int32_t priority, int change) {
  if (!mzBaseLogEnabled()) return;
  std::string name = typeName ? typeName : "";
  if (name.size() >= kMaxTypeName) {
    baselog_message(u"baselog_singleton_changed(): LOG FAILURE");
    name.resize(kMaxTypeName - 1);  // the rest of the line limit cuts further
  }
  // The module that holds the destroy callback: the allocation base of its memory region.
  char16_t moduleName[kPathCapacity] = {};
  MEMORY_BASIC_INFORMATION region{};
  if (destroyCallback && VirtualQuery(destroyCallback, &region, sizeof region) && region.AllocationBase)
    GetModuleBaseNameW(GetCurrentProcess(), static_cast<HMODULE>(region.AllocationBase), moduleName, kPathCapacity);
  char16_t executable[kPathCapacity] = {};
  GetModuleFileNameW(nullptr, executable, kPathCapacity);

  const char16_t* what = change == 0 ? u" SINGLETON INSTANTIATED " : change == 1 ? u" SINGLETON DESTROYING "
                                                                              : u" SINGLETON DESTROYED    ";
  const std::u16string text = format("[%11lld]", priority) + what + narrowToWide(name.c_str()) + u" [" +
                              executable + u", " + moduleName + u"]";
  baselog_message(text.c_str());
}

void baselog_global_cleanup(const char16_t* modulePath) {
  if (!mzBaseLogEnabled()) return;
  std::u16string name = modulePath ? std::u16string(modulePath) : std::u16string();
  if (name.size() >= kPathCapacity) {
    baselog_message(u"baselog_global_cleanup(): LOG FAILURE");
    // The end of a path names the module: keep it.
    name = u"..." + name.substr(name.size() - (kPathCapacity - 4));
  }
  const std::u16string text = u"[           ] GLOBAL CLEANUP OF      " + name;
  baselog_message(text.c_str());
}

// The platform's run-time type name: "class " and the readable name for class types (struct and
// class read alike), the plain name for other types.
std::string mzTypeDisplayName(const std::type_info& type) { return korvRunTimeTypeName(type); }
