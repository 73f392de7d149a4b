// Program-files folders, item lists, the folder dialog and starting programs.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "win/crt.h"
#include "win/error.h"
#include "win/handle.h"
#include "win/messagebox.h"
#include "win/shell.h"
#include "win/thread.h"
#include "win/unicode.h"
#include "win/window.h"

namespace fs = std::filesystem;

namespace {

struct TempDir {
  TempDir() {
    char pattern[] = "/tmp/korv-shell-XXXXXX";
    path = mkdtemp(pattern);
  }
  // Removes the folder with everything a test or its child processes put in it.
  ~TempDir() { fs::remove_all(path); }
  std::u16string wide(const std::string& relative = "") const {
    return korvUtf8ToUtf16(relative.empty() ? path : path + "/" + relative);
  }
  std::string path;
};

// The path a special folder's item list names, or "<error>" with the result.
std::string folderOf(int csidl) {
  // Starts as a pointer that is not null, so that a failing call has to clear it; "<list set>"
  // shows one that did not.
  PIDLIST_ABSOLUTE list = reinterpret_cast<PIDLIST_ABSOLUTE>(1);
  const HRESULT hr = SHGetSpecialFolderLocation(nullptr, csidl, &list);
  if (hr != 0) return list ? "<list set>" : "<error " + std::to_string(hr) + ">";
  char16_t path[MAX_PATH];
  const BOOL ok = SHGetPathFromIDListW(list, path);
  // The caller owns the item list and frees it whether or not a path could be read from it.
  ILFree(list);
  return ok ? korvUtf16ToUtf8(path) : "<no path>";
}

std::u16string withBackslashes(std::u16string path) {
  for (auto& c : path)
    if (c == u'/') c = u'\\';
  return path;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// The checks run in a child process, so the changed environment never reaches other tests. EXPECT
// failures in the child would not count in the parent, so check() gathers the results into ok,
// which becomes the exit code.
TEST(ShellFolders, ProgramFilesComeFromSettingsAndMustExist) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The fresh process makes its folder and removes it before it exits (exit runs no destructors).
  EXPECT_EXIT(std::exit([] {
                TempDir dir;
                const std::string pf = dir.path + "/pf";
                fs::create_directories(pf);
                bool ok = true;
                auto check = [&](bool holds) { ok = ok && holds; };
                unsetenv("KORV_PROGRAM_FILES_X86");
                setenv("KORV_PROGRAM_FILES", (pf + "/").c_str(), 1);
                // The x86 folder does not fall back on the other setting, which is set at this
                // point.
                check(folderOf(CSIDL_PROGRAM_FILESX86).rfind("<error", 0) == 0);  // no default
                check(folderOf(CSIDL_PROGRAM_FILES) == pf);                      // without the trailing '/'
                setenv("KORV_PROGRAM_FILES_X86", pf.c_str(), 1);
                check(folderOf(CSIDL_PROGRAM_FILESX86) == pf);
                setenv("KORV_PROGRAM_FILES", (pf + "/missing").c_str(), 1);
                // The HRESULT is signed, so the text holds a negative number: 0x80004005 reads as
                // -2147467259. A folder that is named but does not exist fails just as an unset
                // one does.
                check(folderOf(CSIDL_PROGRAM_FILES) ==
                      "<error " + std::to_string(static_cast<HRESULT>(0x80004005u)) + ">");
                setenv("KORV_PROGRAM_FILES", "relative", 1);
                check(folderOf(CSIDL_PROGRAM_FILES).rfind("<error", 0) == 0);
                char16_t path[MAX_PATH];
                check(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILESX86, nullptr, 0, path) == 0 &&
                      korvUtf16ToUtf8(path) == pf);
                check(folderOf(0x7777) == "<error " + std::to_string(static_cast<HRESULT>(0x80070057u)) + ">");
                return ok ? 0 : 1;
              }()),
              testing::ExitedWithCode(0), "");
}

TEST(ShellFolders, PathsOfItemListsMustFit) {
  char16_t path[MAX_PATH];
  // Filled first, to show that the failing call leaves an empty string and not old contents.
  path[0] = u'x';
  EXPECT_FALSE(SHGetPathFromIDListW(nullptr, path));
  EXPECT_EQ(path[0], 0);
  korvResetFolderDialogs();
  // A slash and MAX_PATH letters make 261 characters, more than the 260 units of the buffer, which
  // must also hold the terminator. The dialog may return such a path; only reading it into the
  // buffer fails.
  const std::u16string longPath = u"/" + std::u16string(MAX_PATH, u'a');
  korvQueueFolderDialogAnswer(longPath);
  BROWSEINFOW info{};
  PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(SHGetPathFromIDListW(list, path));  // on Windows paths of a dialog fit MAX_PATH
  ILFree(list);
  // The queue and the record of dialogs outlive a test, so they are emptied before and after use.
  korvResetFolderDialogs();
}

namespace {
int CALLBACK_selects(HWND window, UINT message, LPARAM, LPARAM data) {
  // TRUE says that data is a path string and not an item list. data is the lParam of the
  // BROWSEINFOW, which the test points at the preselected path.
  if (message == BFFM_INITIALIZED) SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
  return 0;
}
}  // namespace

TEST(FolderDialog, AnswersFromTheQueueAndRecordsTheSelection) {
  korvResetFolderDialogs();
  korvQueueFolderDialogAnswer(std::u16string(u"/opt/halvo/software"));
  korvQueueFolderDialogAnswer(std::nullopt);
  const std::u16string preselected = u"/opt/halvo";
  char16_t name[MAX_PATH] = {};
  BROWSEINFOW info{nullptr, nullptr, name, u"Pick one", BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE, &CALLBACK_selects,
                   reinterpret_cast<LPARAM>(preselected.c_str()), 0};

  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  ASSERT_NE(chosen, nullptr);
  char16_t path[MAX_PATH];
  EXPECT_TRUE(SHGetPathFromIDListW(chosen, path));
  EXPECT_EQ(std::u16string(path), u"/opt/halvo/software");
  // The display name receives only the last part of the chosen path.
  EXPECT_EQ(std::u16string(name), u"software");
  ILFree(chosen);
  // Without the callback nobody sets a selection, so the later dialogs are recorded with an empty
  // one.
  info.lpfn = nullptr;
  EXPECT_EQ(SHBrowseForFolderW(&info), nullptr);  // cancelled
  EXPECT_EQ(SHBrowseForFolderW(&info), nullptr);  // nothing queued: cancelled

  const auto dialogs = korvTakeFolderDialogs();
  ASSERT_EQ(dialogs.size(), 3u);
  EXPECT_EQ(dialogs[0].title, u"Pick one");
  EXPECT_EQ(dialogs[0].flags, BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE);
  EXPECT_EQ(dialogs[0].selection, preselected);
  EXPECT_EQ(dialogs[0].answer, std::optional<std::u16string>(u"/opt/halvo/software"));
  EXPECT_EQ(dialogs[1].selection, u"");
  EXPECT_FALSE(dialogs[1].answer.has_value());
  // Outside a callback the dialog's window is gone.
  EXPECT_EQ(SendMessageW(reinterpret_cast<HWND>(&info), BFFM_SETSELECTIONW, TRUE, 0), 0);
}

TEST(FolderDialog, AProgramOfItsOwnReadsAnswersFromAFileAndLogsItsDialogs) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The fresh process runs this body again from the start, in the environment set here: the
  // settings it inherits name the parent's files, and it makes no folder (exit runs no destructors).
  std::optional<TempDir> dir;
  if (!getenv("KORV_DIALOG_LOG")) {
    dir.emplace();
    // Folder and box answers are taken separately: "box 4" comes first in the file, yet the first
    // folder dialog gets "/x/y z". The boxes get 4 (IDRETRY), then 2 (IDCANCEL), as 99 is passed
    // over; the third finds no answer left and returns Retry, its default. "bogus" causes the
    // "unknown line" message expected on stderr.
    std::ofstream(dir->path + "/answers") << "# answers\n\nbox 4\nfolder /x/y z\nfolder-cancel\nbogus\nbox 99\nbox 2\n";
    setenv("KORV_DIALOG_ANSWERS", (dir->path + "/answers").c_str(), 1);
    setenv("KORV_DIALOG_LOG", (dir->path + "/log").c_str(), 1);
  }
  const std::string log = getenv("KORV_DIALOG_LOG");
  EXPECT_EXIT(
      {
        BROWSEINFOW info{};
        info.lpszTitle = u"T \"q\"";
        PIDLIST_ABSOLUTE first = SHBrowseForFolderW(&info);
        const bool ok = first && SHBrowseForFolderW(&info) == nullptr &&
                        MessageBoxW(nullptr, u"line1\nline2", u"Error", MB_RETRYCANCEL | MB_ICONERROR) == IDRETRY &&
                        MessageBoxW(nullptr, u"again", u"Error", MB_RETRYCANCEL) == IDCANCEL &&
                        MessageBoxW(nullptr, u"default", u"Error", MB_RETRYCANCEL) == IDRETRY;
        ILFree(first);
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "unknown line");
  // The settings are needed only while the child runs; left in place, they would steer the dialogs
  // of later tests in this process.
  unsetenv("KORV_DIALOG_ANSWERS");
  unsetenv("KORV_DIALOG_LOG");
  // A box line holds the style, the result, the title and the text. 21 is MB_RETRYCANCEL (5) plus
  // MB_ICONERROR (16). Quotes and newlines are escaped, so each dialog stays on one line.
  EXPECT_EQ(readFile(log),
            "folder 0 \"T \\\"q\\\"\" \"\" \"/x/y z\"\n"
            "folder 0 \"T \\\"q\\\"\" \"\" cancel\n"
            "box 21 4 \"Error\" \"line1\\nline2\"\n"
            "box 5 2 \"Error\" \"again\"\n"
            "box 5 4 \"Error\" \"default\"\n");
}

TEST(ShellExecute, StartsAChildWithSplitParametersInItsFolderAndReadsItsExitCode) {
  TempDir dir;
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // SEE_MASK_NOCLOSEPROCESS asks for the process handle, which then belongs to the caller and is
  // closed at the end.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
  info.lpVerb = u"runas";
  info.lpFile = u"\\bin\\sh";
  // One string that must be split by the Windows rules: quotes group words, \" is a literal quote
  // and "" is an empty argument. After -c come the script, then sh as $0, then the three arguments
  // that the script prints in brackets, one per line.
  info.lpParameters =
      u"-c \"pwd > out.txt; for a in \\\"$@\\\"; do echo \\\"[$a]\\\" >> out.txt; done; exit 3\" sh "
      u"\"two words\" a\\\"b \"\"";
  const std::u16string folder = withBackslashes(dir.wide());
  info.lpDirectory = folder.c_str();
  info.nShow = SW_SHOWNORMAL;
  ASSERT_TRUE(ShellExecuteExW(&info)) << GetLastError();
  // By convention hInstApp is above 32 on success and holds an error code of at most 32 on
  // failure.
  EXPECT_GT(reinterpret_cast<uintptr_t>(info.hInstApp), 32u);
  ASSERT_NE(info.hProcess, nullptr);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, 3u);
  // The system hands out a child's exit status only once, so the handle has to remember it.
  EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));  // read again: the same
  EXPECT_EQ(code, 3u);
  EXPECT_TRUE(CloseHandle(info.hProcess));
  EXPECT_EQ(readFile(dir.path + "/out.txt"), dir.path + "\n[two words]\n[a\"b]\n[]\n");
}

TEST(ShellExecute, ARunningChildReadsStillActiveAndASignalledOneItsSignal) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = u"/bin/sh";
  info.lpParameters = u"-c \"read x; kill -9 $$\"";  // waits for input that never comes, then is killed
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  // Standard input is swapped for the pipe only while the child starts, so that the child inherits
  // it. The result is checked after the swap is undone; an ASSERT in between would leave the whole
  // test program reading from the pipe.
  const int savedIn = dup(0);
  dup2(pipeFds[0], 0);
  const BOOL started = ShellExecuteExW(&info);
  dup2(savedIn, 0);
  close(savedIn);
  close(pipeFds[0]);
  ASSERT_TRUE(started);
  DWORD code = 0;
  // The shell is still blocked in read, so a short wait has to time out and the exit code has to
  // be STILL_ACTIVE.
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 20), WAIT_TIMEOUT);
  EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  // The line ends the read, and the shell then kills itself with signal 9.
  ASSERT_EQ(write(pipeFds[1], "go\n", 3), 3);
  close(pipeFds[1]);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  // A process ended by a signal reports 128 plus the signal number, as shells do: here 137.
  EXPECT_EQ(code, 128u + 9u);
  CloseHandle(info.hProcess);
}

TEST(ShellExecute, FailuresSetTheLastError) {
  TempDir dir;
  // A new file has no execute permission, so it is found but cannot be started.
  std::ofstream(dir.path + "/plain.txt") << "not a program";
  struct Case {
    std::u16string file;
    const char16_t* verb;
    std::u16string folder;
    LONG error;
  };
  const Case cases[] = {
      {dir.wide("missing.exe"), u"open", u"", ERROR_FILE_NOT_FOUND},
      {dir.wide("plain.txt"), u"open", u"", ERROR_ACCESS_DENIED},  // not executable
      {u"/bin/sh", u"open", dir.wide("nowhere"), ERROR_DIRECTORY},
      {u"/bin/sh", u"print", u"", ERROR_NO_ASSOCIATION},
      {u"", u"open", u"", ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = c.verb;
    info.lpFile = c.file.c_str();
    info.lpDirectory = c.folder.empty() ? nullptr : c.folder.c_str();
    // Cleared in each round, so that the code checked below comes from this call and not from an
    // earlier case.
    SetLastError(0);
    EXPECT_FALSE(ShellExecuteExW(&info)) << korvUtf16ToUtf8(c.file);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error)) << korvUtf16ToUtf8(c.file);
    EXPECT_EQ(info.hProcess, nullptr);
    EXPECT_LE(reinterpret_cast<uintptr_t>(info.hInstApp), 32u);
  }
  SHELLEXECUTEINFOW small{};
  // cbSize tells the call how much of the structure the caller filled in; a size that cannot hold
  // the fields is refused although lpFile names a real program.
  small.cbSize = 8;
  small.lpFile = u"/bin/sh";
  EXPECT_FALSE(ShellExecuteExW(&small));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(LastError, EachThreadHasItsOwn) {
  SetLastError(5);
  // Starts at 1, so the 0 seen afterwards must have been read in the new thread, which begins
  // without an error. The 7 set there must not replace this thread's 5.
  DWORD other = 1;
  std::thread([&] { other = GetLastError(); SetLastError(7); }).join();
  EXPECT_EQ(other, 0u);
  EXPECT_EQ(GetLastError(), 5u);
}

TEST(Crt, AccessTakesBackslashesAsSeparators) {
  TempDir dir;
  fs::create_directories(dir.path + "/a b");
  std::ofstream(dir.path + "/a b/start.env") << "";
  // Mode 0 asks only whether the file exists.
  EXPECT_EQ(_waccess(withBackslashes(dir.wide("a b/start.env")).c_str(), 0), 0);
  // Slashes and a backslash may be mixed in one path.
  EXPECT_EQ(_waccess((dir.wide("a b") + u"\\missing").c_str(), 0), -1);
}
