/*
 * Offers wide-character C runtime calls by converting their text to UTF-8 and using the native
 * functions. _wputenv does the most: it changes the process environment, then rebuilds the wide
 * copy and points _wenviron at a new array. Those copies belong to a single WideEnvironment, whose
 * lock is held through the whole change.
 */
#include "win/crt.h"

#include <sys/stat.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "native_path.h"
#include "win/environment.h"
#include "win/unicode.h"

extern char** environ;

char16_t** _wenviron = nullptr;

namespace {

// Drops the text flag and everything from the first comma, which are Windows additions: "rt,
// ccs=UTF-8" becomes "r".
std::string narrowMode(const char* mode) {
  std::string out;
  for (const char* p = mode; *p && *p != ','; ++p)
    if (*p != 't') out.push_back(*p);
  return out;
}

// Storage of the wide environment copies. Every text and array ever handed out stays alive (and
// reachable) so that a pointer read from _wenviron before a change never dangles.
struct WideEnvironment {
  std::mutex lock;
  // A list, because its elements do not move when it grows; in a vector, short strings stored
  // inside the objects would move and leave the published pointers dangling.
  std::list<std::u16string> texts;
  std::vector<std::unique_ptr<char16_t*[]>> arrays;
  // The entries now in force, without the closing null that publish adds.
  std::vector<char16_t*> current;

  void publish() {
    auto array = std::make_unique<char16_t*[]>(current.size() + 1);
    for (size_t i = 0; i < current.size(); ++i) array[i] = current[i];
    array[current.size()] = nullptr;
    // Switched only after the array is filled and terminated.
    _wenviron = array.get();
    arrays.push_back(std::move(array));
  }
  char16_t* keep(std::u16string text) {
    texts.push_back(std::move(text));
    return texts.back().data();
  }
};

WideEnvironment& wideEnvironment() {
  static WideEnvironment* env = new WideEnvironment;
  return *env;
}

// The spelling under which the process environment holds a variable: the exact one when present,
// else the first that differs only in case (names are caseless on this API), else name itself.
std::string processSpelling(const std::string& name) {
  const char* caseless = nullptr;
  for (char** entry = environ; entry && *entry; ++entry) {
    const char* eq = std::strchr(*entry, '=');
    // The lengths must match first, so PATH does not match PATHEXT.
    if (!eq || static_cast<size_t>(eq - *entry) != name.size()) continue;
    if (std::strncmp(*entry, name.c_str(), name.size()) == 0) return name;
    if (!caseless && strncasecmp(*entry, name.c_str(), name.size()) == 0) caseless = *entry;
  }
  return caseless ? std::string(caseless, name.size()) : name;
}

// Compares ASCII letters without case. Stopping at the entry's terminator keeps the final read for
// the equals sign within the text.
bool sameName(const char16_t* entry, const std::u16string& name) {
  for (size_t i = 0; i < name.size(); ++i) {
    char16_t a = entry[i], b = name[i];
    if (a == 0) return false;
    if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a + 32);
    if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b + 32);
    if (a != b) return false;
  }
  return entry[name.size()] == u'=';
}

}  // namespace

std::FILE* _wfopen(const char16_t* path, const char* mode) {
  if (!path || !mode) return nullptr;
  std::FILE* file = std::fopen(korvUtf16ToUtf8(path).c_str(), narrowMode(mode).c_str());
  struct stat info;
  // On Linux, fopen can open a folder for reading, so the opened file itself is checked.
  if (file && fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::fclose(file);  // a folder is not a file that opens, as on Windows
    errno = EACCES;
    return nullptr;
  }
  return file;
}

std::FILE* _wfopen(const char16_t* path, const char16_t* mode) {
  if (!mode) return nullptr;
  return _wfopen(path, korvUtf16ToUtf8(mode).c_str());
}

std::size_t _mbstowcs16(char16_t* dest, const char* src, std::size_t count) {
  if (!src) return static_cast<std::size_t>(-1);
  const std::string bytes(src);
  const std::u16string units = korvUtf8ToUtf16(bytes);
  // Converting back and comparing shows whether anything was lost or replaced on the way.
  if (korvUtf16ToUtf8(units) != bytes) return static_cast<std::size_t>(-1);  // not valid UTF-8
  if (!dest) return units.size();
  const std::size_t n = units.size() < count ? units.size() : count;
  for (std::size_t i = 0; i < n; ++i) dest[i] = units[i];
  // When the text fills all count units, no terminator is written, as with mbstowcs: 5 units into
  // a count of 5 return 5 unterminated.
  if (n < count) dest[n] = 0;
  return n;
}

int _wputenv(const char16_t* assignment) {
  if (!assignment) return -1;
  const std::u16string text(assignment);
  const size_t eq = text.find(u'=');
  // A name is required, so text that starts with the equals sign or lacks one is refused.
  if (eq == 0 || eq == std::u16string::npos) return -1;
  const std::u16string name = text.substr(0, eq);
  const std::u16string value = text.substr(eq + 1);

  WideEnvironment& env = wideEnvironment();
  std::lock_guard<std::mutex> guard(env.lock);
  if (!_wenviron) {
    for (char** entry = environ; entry && *entry; ++entry) env.current.push_back(env.keep(korvUtf8ToUtf16(*entry)));
  }
  // Reuses the spelling already present, so setting Path changes an existing PATH instead of
  // adding a second variable.
  const std::string processName = processSpelling(korvUtf16ToUtf8(name));
  // An empty value removes the variable, and a failed removal is not reported.
  if (!SetEnvironmentVariableA(processName.c_str(), value.empty() ? nullptr : korvUtf16ToUtf8(value).c_str()) &&
      !value.empty())
    return -1;
  // Only the pointer to the old entry is dropped here; its text stays in texts for holders of
  // earlier arrays. The new entry goes to the end.
  std::vector<char16_t*> next;
  for (char16_t* entry : env.current)
    if (!sameName(entry, name)) next.push_back(entry);
  if (!value.empty()) next.push_back(env.keep(text));
  env.current = std::move(next);
  env.publish();
  return 0;
}

int _waccess(const char16_t* path, int mode) {
  if (!path) return -1;
  // F_OK is 0, so a mode without bits 2 and 4 tests only that the path exists.
  int how = F_OK;
  if (mode & 2) how |= W_OK;
  if (mode & 4) how |= R_OK;
  return access(korvNativePath(path).c_str(), how) == 0 ? 0 : -1;
}
