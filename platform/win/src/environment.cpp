/*
 * Implements the Windows environment calls on the process's own environment, with narrow text as
 * UTF-8. Reading prefers the exact spelling of a name and falls back to one that differs in case,
 * while setting uses the spelling it is given. g_envLock keeps these calls apart from each other,
 * but not from code that uses environ or setenv directly.
 */
#include "win/environment.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "win/unicode.h"

extern char** environ;

namespace {
// Not recursive, so SetEnvironmentVariableW leaves the locking to SetEnvironmentVariableA.
std::mutex g_envLock;

// The value of the variable, exact case first, then ignoring case. False when not set.
bool findVariable(const std::string& name, std::string& value) {
  if (name.empty() || name.find('=') != std::string::npos) return false;
  const char* caseless = nullptr;
  for (char** entry = environ; entry && *entry; ++entry) {
    const char* eq = std::strchr(*entry, '=');
    if (!eq || static_cast<size_t>(eq - *entry) != name.size()) continue;
    if (std::strncmp(*entry, name.c_str(), name.size()) == 0) {
      value = eq + 1;
      return true;
    }
    // Remembers the first caseless match but keeps searching, as an exact one may follow.
    if (!caseless && strncasecmp(*entry, name.c_str(), name.size()) == 0) caseless = eq + 1;
  }
  if (!caseless) return false;
  // Copied while the lock is held, because a later setenv may replace the storage.
  value = caseless;
  return true;
}

template <class Char>
DWORD copyOut(const std::basic_string<Char>& value, Char* buffer, DWORD size) {
  // The result has two meanings: the size needed with the terminator when the buffer is missing or
  // too small, else the length without it. For "abc", a size of 3 returns 4 and a size of 4
  // returns 3.
  const DWORD needed = static_cast<DWORD>(value.size()) + 1;
  if (!buffer || size < needed) return needed;
  std::memcpy(buffer, value.data(), value.size() * sizeof(Char));
  buffer[value.size()] = 0;
  return needed - 1;
}
}  // namespace

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
  if (!name) return 0;
  std::lock_guard<std::mutex> lock(g_envLock);
  std::string value;
  if (!findVariable(name, value)) return 0;
  return copyOut(value, buffer, size);
}

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
  if (!name) return 0;
  std::lock_guard<std::mutex> lock(g_envLock);
  std::string value;
  if (!findVariable(korvUtf16ToUtf8(name), value)) return 0;
  return copyOut(korvUtf8ToUtf16(value), buffer, size);
}

BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value) {
  if (!name || !*name || std::strchr(name, '=')) return FALSE;
  std::lock_guard<std::mutex> lock(g_envLock);
  // A null value removes the variable, while an empty one leaves it set and empty.
  if (!value) return unsetenv(name) == 0 ? TRUE : FALSE;
  return setenv(name, value, 1) == 0 ? TRUE : FALSE;
}

BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) {
  if (!name) return FALSE;
  const std::string narrowName = korvUtf16ToUtf8(name);
  // Null is passed on as null, since converting it to an empty text would set the variable instead
  // of removing it.
  if (!value) return SetEnvironmentVariableA(narrowName.c_str(), nullptr);
  return SetEnvironmentVariableA(narrowName.c_str(), korvUtf16ToUtf8(value).c_str());
}
