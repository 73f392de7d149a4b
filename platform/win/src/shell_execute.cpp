// Starting programs: ShellExecuteExW as a child process.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "native_path.h"
#include "thread_objects.h"
#include "win/commandline.h"
#include "win/error.h"
#include "win/shell.h"

extern char** environ;

namespace {

// A child started here: its end and exit status come from waitpid, once.
struct ChildProcess : korvProcessObjectS {
  explicit ChildProcess(pid_t id) : korvProcessObjectS(static_cast<DWORD>(id)) {}
  // WNOHANG keeps the destructor from blocking on a child that is still running.
  ~ChildProcess() override {
    std::lock_guard<std::mutex> guard(lock);
    if (!reaped) waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG);
  }

  // waitpid gives up a child's status only once, so the first call that sees the end stores it
  // under the lock and later calls answer from reaped. A child that exits with 3 gets code 3, one
  // killed by signal 9 gets 137.
  bool exists() override {
    std::lock_guard<std::mutex> guard(lock);
    if (reaped) return false;
    int status = 0;
    const pid_t done = waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
    if (done == 0) return true;
    reaped = true;
    if (done < 0) code = 0;  // already reaped elsewhere: the status is lost
    else if (WIFEXITED(status)) code = static_cast<DWORD>(WEXITSTATUS(status));
    else if (WIFSIGNALED(status)) code = 128u + static_cast<DWORD>(WTERMSIG(status));
    return false;
  }
  DWORD exitCode() override {
    // exists() takes the same non-recursive lock, so it must be called before the guard below.
    if (exists()) return STILL_ACTIVE;
    std::lock_guard<std::mutex> guard(lock);
    return code;
  }

  std::mutex lock;
  bool reaped = false;
  DWORD code = 0;
};

// Only verb is lowered, so known must be lower case already. "Open" matches "open"; "opens" fails
// the final check because one string still has characters.
bool sameVerb(LPCWSTR verb, const char16_t* known) {
  for (; *verb && *known; ++verb, ++known) {
    char16_t c = *verb;
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != *known) return false;
  }
  return *verb == 0 && *known == 0;
}

DWORD errorOfErrno(int error) {
  switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_GEN_FAILURE;
  }
}

BOOL fail(SHELLEXECUTEINFOW* info, DWORD error) {
  // hInstApp reports failure as a value up to 32, so larger codes become 31 there; the last error
  // keeps the full code.
  if (info) info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(error <= 32 ? error : 31));
  SetLastError(error);
  return FALSE;
}

}  // namespace

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
  if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOW) || !info->lpFile || !*info->lpFile)
    return fail(info, ERROR_INVALID_PARAMETER);
  info->hProcess = nullptr;
  // "runas" is accepted but starts the program just as "open" does, with the caller's rights.
  if (info->lpVerb && *info->lpVerb && !sameVerb(info->lpVerb, u"open") && !sameVerb(info->lpVerb, u"runas"))
    return fail(info, ERROR_NO_ASSOCIATION);

  std::error_code error;
  // A relative file is found from the caller's current folder, not from the child's.
  const std::string file = std::filesystem::absolute(korvNativePath(info->lpFile), error).string();
  if (error) return fail(info, ERROR_FILE_NOT_FOUND);
  std::string folder;
  if (info->lpDirectory && *info->lpDirectory) {
    folder = korvNativePath(info->lpDirectory);
    if (!std::filesystem::is_directory(folder, error)) return fail(info, ERROR_DIRECTORY);
  }

  // The parameters split as the child's run-time would split its command line; the program's own
  // name comes first.
  std::vector<std::string> arguments{file};
  if (info->lpParameters && *info->lpParameters) {
    int count = 0;
    // CommandLineToArgvW reads the first word by the rules for a program name, so "p" fills that
    // place and the loop starts at 1. The parameters x "b c" thus give x and b c.
    const std::u16string line = u"p " + std::u16string(info->lpParameters);
    if (LPWSTR* split = CommandLineToArgvW(line.c_str(), &count)) {
      for (int i = 1; i < count; ++i) arguments.push_back(korvUtf16ToUtf8(split[i]));
      LocalFree(split);
    } else {
      return fail(info, ERROR_NOT_ENOUGH_MEMORY);
    }
  }
  // These pointers lead into the strings of arguments, so they are taken only once that vector has
  // stopped growing.
  std::vector<char*> argv;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The folder change runs in the child; this process keeps its own current folder.
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t child = 0;
  // posix_spawn returns the error number itself, so rc is translated rather than errno.
  const int rc = posix_spawn(&child, file.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return fail(info, errorOfErrno(rc));

  auto process = std::make_shared<ChildProcess>(child);
  if (info->fMask & SEE_MASK_NOCLOSEPROCESS) info->hProcess = korvHandleInsert(std::move(process));
  // Above 32, the range that fail() keeps for errors.
  info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(42));
  return TRUE;
}
