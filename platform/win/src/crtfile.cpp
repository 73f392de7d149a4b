/*
 * Provides temporary file names and low-level open and close for wide paths on top of POSIX calls.
 * _wtempnam only finds a name that is free at that moment and does not create the file, so a
 * caller that needs it exclusively must open it with _O_CREAT and _O_EXCL. Failures are reported
 * through errno.
 */
#include "win/crtfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "win/unicode.h"

namespace {

constexpr int kAttempts = 1000;

bool hasSeparator(const std::u16string& s) {
  return s.find_first_of(u"/\\") != std::u16string::npos;
}

// Eight lowercase hexadecimal digits, different on every call within the process and unlikely to
// repeat across processes.
std::u16string uniquePart() {
  static std::atomic<uint32_t> counter{0};
  // One generator per thread needs no lock; the counter is shared between threads and therefore
  // atomic.
  thread_local std::mt19937 random([] {
    std::random_device device;
    return device() ^ static_cast<uint32_t>(getpid());
  }());
  const uint32_t value = random() ^ (counter.fetch_add(1) * 0x9e3779b9u);
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08x", value);
  return std::u16string(digits, digits + 8);
}

// Allocated with malloc, so the caller releases it with free.
char16_t* copyOut(const std::u16string& text) {
  auto* out = static_cast<char16_t*>(std::malloc((text.size() + 1) * sizeof(char16_t)));
  if (!out) {
    errno = ENOMEM;
    return nullptr;
  }
  std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  return out;
}

}  // namespace

char16_t* _wtempnam(const char16_t* dir, const char16_t* prefix) {
  std::u16string folder = dir ? dir : u"";
  const std::u16string start = prefix ? prefix : u"";
  // A separator in the prefix would move the name out of the folder checked below.
  if (hasSeparator(start)) {
    errno = EINVAL;
    return nullptr;
  }
  if (!folder.empty()) {
    struct stat info{};
    if (::stat(korvUtf16ToUtf8(folder).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      errno = ENOENT;
      return nullptr;
    }
    if (folder.back() != u'/' && folder.back() != u'\\') folder += u'/';
  }
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::u16string name = folder + start + uniquePart();
    struct stat info{};
    // lstat does not follow links, so a dangling link counts as taken. Only ENOENT proves a name
    // free; after any other result a new name is tried, up to kAttempts times.
    if (::lstat(korvUtf16ToUtf8(name).c_str(), &info) != 0 && errno == ENOENT) return copyOut(name);
  }
  errno = EEXIST;
  return nullptr;
}

int _wopen(const char16_t* path, int oflag, int pmode) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  int flags = O_CLOEXEC;
  // With neither bit set, the file is opened for reading only.
  switch (oflag & (_O_WRONLY | _O_RDWR)) {
    case _O_WRONLY: flags |= O_WRONLY; break;
    case _O_RDWR: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
  }
  if (oflag & _O_APPEND) flags |= O_APPEND;
  if (oflag & _O_CREAT) flags |= O_CREAT;
  if (oflag & _O_TRUNC) flags |= O_TRUNC;
  if (oflag & _O_EXCL) flags |= O_EXCL;
  // Only the owner's permissions are set. They matter just when O_CREAT makes a new file, and the
  // umask still applies.
  mode_t mode = 0;
  if (pmode & _S_IREAD) mode |= S_IRUSR;
  if (pmode & _S_IWRITE) mode |= S_IWUSR;
  return ::open(korvUtf16ToUtf8(path).c_str(), flags, mode);
}

int _close(int fd) { return ::close(fd); }
