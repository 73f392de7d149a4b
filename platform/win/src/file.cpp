/*
 * Opens, reads and writes files through POSIX descriptors while applying Windows sharing rules.
 * CreateFileW opens the file, compares the request with the process's other opens of the same
 * file, takes an advisory lock against other processes, and only then records the open and returns
 * a handle. ReadFile and WriteFile reach the object through that handle and check the access it
 * was granted. When the last reference to the object goes, its destructor removes the record and
 * closes the descriptor.
 */
#include "win/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

#include "handles.h"
#include "win/unicode.h"

namespace {
using FileKey = std::pair<dev_t, ino_t>;

struct OpenS {
  DWORD access;  // GENERIC_READ / GENERIC_WRITE as asked (append counts as write)
  DWORD share;
};

// Every open file of the process, with the access and sharing of each open.
struct OpenFiles {
  // CreateFileW holds this from the open to the insertion, so two racing opens cannot both pass
  // the sharing check.
  std::mutex lock;
  // Keyed by device and inode, so two paths that lead to one file meet here; a file opened twice
  // has two entries.
  std::multimap<FileKey, OpenS> opens;
};
OpenFiles& openFiles() {
  static OpenFiles* files = new OpenFiles();  // kept to the very end
  return *files;
}

DWORD normalisedAccess(DWORD access) {
  DWORD result = 0;
  if (access & GENERIC_READ) result |= GENERIC_READ;
  if (access & (GENERIC_WRITE | FILE_APPEND_DATA)) result |= GENERIC_WRITE;
  return result;
}

// The check runs both ways. If a reads and shares only reading, a later b that wants to write is
// refused by a's share mode, however much b itself shares.
bool compatible(const OpenS& a, const OpenS& b) {
  auto allows = [](DWORD share, DWORD access) {
    if ((access & GENERIC_READ) && !(share & FILE_SHARE_READ)) return false;
    if ((access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE)) return false;
    return true;
  };
  return allows(a.share, b.access) && allows(b.share, a.access);
}

struct FileObject : korvKernelObjectS {
  ~FileObject() override {
    {
      OpenFiles& files = openFiles();
      std::lock_guard<std::mutex> guard(files.lock);
      auto range = files.opens.equal_range(key);
      // Entries with equal access and sharing are interchangeable, so the first match will do. The
      // loop must stop after the erase, which invalidates the iterator.
      for (auto it = range.first; it != range.second; ++it) {
        if (it->second.access == open.access && it->second.share == open.share) {
          files.opens.erase(it);
          break;
        }
      }
    }
    ::close(fd);  // also drops the advisory lock
  }
  int fd = -1;
  FileKey key{};
  OpenS open{};
};
}  // namespace

HANDLE CreateFileW(LPCWSTR path, DWORD desiredAccess, DWORD shareMode, void*, DWORD creation, DWORD, HANDLE) {
  if (!path || !path[0]) return INVALID_HANDLE_VALUE;
  const DWORD access = normalisedAccess(desiredAccess);
  int flags = O_CLOEXEC;
  // A request for neither reading nor writing still opens read-only, as a descriptor needs some
  // mode. ReadFile refuses such a handle, because the recorded access lacks GENERIC_READ.
  if ((access & GENERIC_READ) && (access & GENERIC_WRITE)) flags |= O_RDWR;
  else if (access & GENERIC_WRITE) flags |= O_WRONLY;
  else flags |= O_RDONLY;
  // Append access alone sends each write to the end of the file; together with GENERIC_WRITE,
  // writes go to the current position.
  if ((desiredAccess & FILE_APPEND_DATA) && !(desiredAccess & GENERIC_WRITE)) flags |= O_APPEND;
  switch (creation) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case OPEN_EXISTING:
    case TRUNCATE_EXISTING: break;
    default: return INVALID_HANDLE_VALUE;
  }
  // Truncating needs a descriptor that can write, so this is refused before the file is opened.
  if (creation == TRUNCATE_EXISTING && !(access & GENERIC_WRITE)) return INVALID_HANDLE_VALUE;

  const std::string bytes = korvUtf16ToUtf8(path);
  OpenFiles& files = openFiles();
  std::lock_guard<std::mutex> guard(files.lock);
  const int fd = ::open(bytes.c_str(), flags, 0666);
  if (fd < 0) return INVALID_HANDLE_VALUE;
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    ::close(fd);
    return INVALID_HANDLE_VALUE;
  }
  const FileKey key{info.st_dev, info.st_ino};
  const OpenS open{access, shareMode};
  auto range = files.opens.equal_range(key);
  for (auto it = range.first; it != range.second; ++it) {
    if (!compatible(it->second, open)) {
      ::close(fd);
      return INVALID_HANDLE_VALUE;
    }
  }
  // Other processes: an open that shares nothing excludes every other open.
  const int lockKind = (shareMode & (FILE_SHARE_READ | FILE_SHARE_WRITE)) == 0 ? LOCK_EX : LOCK_SH;
  // LOCK_NB turns a conflict into an immediate failure; waiting here would block every other open
  // and close in the process, since files.lock is held.
  if (::flock(fd, lockKind | LOCK_NB) != 0) {
    ::close(fd);
    return INVALID_HANDLE_VALUE;
  }
  // Truncation only once the open is granted.
  if ((creation == CREATE_ALWAYS || creation == TRUNCATE_EXISTING) && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return INVALID_HANDLE_VALUE;
  }
  auto object = std::make_shared<FileObject>();
  object->fd = fd;
  object->key = key;
  object->open = open;
  // Recorded under the same guard as the check above, so the next open is sure to see this one.
  files.opens.emplace(key, open);
  return korvHandleInsert(std::move(object));
}

BOOL WriteFile(HANDLE file, LPCVOID data, DWORD bytes, DWORD* written, void*) {
  // Cleared first, so that the early failure below reports 0 bytes.
  if (written) *written = 0;
  auto object = korvHandleLookupAs<FileObject>(file);
  if (!object || (!data && bytes) || !(object->open.access & GENERIC_WRITE)) return FALSE;
  const char* from = static_cast<const char*>(data);
  DWORD done = 0;
  // write may take fewer bytes than asked, so the rest is offered again. An interrupted call is
  // retried; another error ends the loop, and the caller gets FALSE with the count written so far.
  while (done < bytes) {
    const ssize_t n = ::write(object->fd, from + done, bytes - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    done += static_cast<DWORD>(n);
  }
  if (written) *written = done;
  return done == bytes ? TRUE : FALSE;
}

BOOL ReadFile(HANDLE file, LPVOID data, DWORD bytes, DWORD* read, void*) {
  if (read) *read = 0;
  auto object = korvHandleLookupAs<FileObject>(file);
  if (!object || (!data && bytes) || !(object->open.access & GENERIC_READ)) return FALSE;
  char* to = static_cast<char*>(data);
  DWORD done = 0;
  while (done < bytes) {
    const ssize_t n = ::read(object->fd, to + done, bytes - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return FALSE;
    }
    // End of file is a success with a short count: asking for 16 bytes when 10 are left gives TRUE
    // and 10, and the next call gives TRUE and 0.
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  if (read) *read = done;
  return TRUE;
}
