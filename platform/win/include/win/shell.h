#pragma once
// The shell: special folders, item lists, the folder dialog and starting programs.
//
// Special folders. On this platform they come from settings with XDG-style defaults:
//   the Windows folder         KORV_WINDOWS_DIR   (default /usr/share/korv-windows)
//   the temporary folder       TMPDIR             (default /tmp/), always with a trailing '/'
//   roaming application data   XDG_CONFIG_HOME    (default $HOME/.config; a relative value is ignored)
//   program files              KORV_PROGRAM_FILES       (default /opt)
//   32-bit program files       KORV_PROGRAM_FILES_X86   (no default: not available unless set)
// The program-files folders are available only when the setting names an existing folder by an
// absolute path, as Windows offers them only where they exist.
#include <optional>
#include <string>
#include <vector>

#include "win/handle.h"
#include "win/types.h"
#include "win/window.h"  // message parameters, SW_*

using HRESULT = int32_t;  // 0 is S_OK; failures are negative

inline constexpr int CSIDL_APPDATA = 0x001A;     // the user's roaming application-data folder
inline constexpr int CSIDL_PROGRAM_FILES = 0x0026;
inline constexpr int CSIDL_PROGRAM_FILESX86 = 0x002A;
inline constexpr int CSIDL_FLAG_CREATE = 0x8000;  // create the folder when it is missing
inline constexpr DWORD SHGFP_TYPE_CURRENT = 0;

// Both copy the folder with its terminator and return its length; when the buffer is too small they
// return the size needed including the terminator and leave the buffer alone.
UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size);
DWORD GetTempPathW(DWORD size, LPWSTR buffer);

// Fills path (MAX_PATH characters) with the folder for csidl (CSIDL_APPDATA and the program-files folders) and
// returns 0 (S_OK). Returns 0x80070057 (E_INVALIDARG) for an unknown folder or a null path, and
// 0x80004005 (E_FAIL) when the folder cannot be determined (neither XDG_CONFIG_HOME nor HOME is
// usable, a program-files folder is not available), does not fit, or cannot be created when CSIDL_FLAG_CREATE asks for it.
HRESULT SHGetFolderPathW(HWND owner, int csidl, HANDLE token, DWORD flags, LPWSTR path);

// ---- item lists ------------------------------------------------------------------------------
// An item list names a shell item; here every item is a file-system folder or file, and the list
// holds its path. Lists are freed with ILFree.
struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;

// The item list of a special folder (the folders of SHGetFolderPathW). S_OK and *list set; else
// *list is null and the result is E_INVALIDARG (unknown folder, null list) or E_FAIL (the folder is
// not available).
HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, PIDLIST_ABSOLUTE* list);
// Copies the item's path (at most MAX_PATH characters with the terminator) into path. FALSE, with
// path empty, for a null list or a path that does not fit.
BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path);
// Frees an item list; null is accepted.
void ILFree(LPITEMIDLIST list);

// ---- folder dialog ---------------------------------------------------------------------------
// The modal folder dialog. There is no screen: the dialog is answered from a queue that tests fill
// (a folder, or cancel), or from the dialog answers file (win/messagebox.h); with nothing queued it
// is cancelled. The chosen folder is taken as given (it need not exist). Each dialog is recorded with its title, flags and the folder its callback selected.
// While the callback runs, the dialog's window answers BFFM_SETSELECTIONW (win/window.h); the
// selection is recorded, not checked.
using BFFCALLBACK = int (*)(HWND window, UINT message, LPARAM lParam, LPARAM data);

struct BROWSEINFOW {
  HWND hwndOwner;
  PCIDLIST_ABSOLUTE pidlRoot;  // null: the desktop
  LPWSTR pszDisplayName;       // MAX_PATH characters; receives the chosen item's name
  LPCWSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
};

inline constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
inline constexpr UINT BIF_EDITBOX = 0x0010;
inline constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;

inline constexpr UINT BFFM_INITIALIZED = 1;
inline constexpr UINT BFFM_SETSELECTIONW = 0x0400 + 103;  // wParam TRUE: lParam is a path text

// The chosen folder's item list, or null when the dialog was cancelled.
PIDLIST_ABSOLUTE SHBrowseForFolderW(BROWSEINFOW* info);

// ---- starting programs -----------------------------------------------------------------------
// ShellExecuteExW starts the file as a child process; the verbs "open" and "runas" (and none) are
// the same here: there is no elevation. The parameters are split into arguments by the rules of
// CommandLineToArgvW (win/commandline.h); the program gets the file as its first argument, then
// those. '\\' in the file and the folder separates folders. The child inherits the environment and
// the standard streams. Failures set the last error (win/error.h): ERROR_FILE_NOT_FOUND (no such
// file), ERROR_ACCESS_DENIED (not executable), ERROR_BAD_EXE_FORMAT (not a program),
// ERROR_DIRECTORY (the working folder does not exist), ERROR_NO_ASSOCIATION (another verb),
// ERROR_INVALID_PARAMETER (bad structure).
//
// With SEE_MASK_NOCLOSEPROCESS, hProcess is a handle of the child: WaitForSingleObject waits for its
// end and GetExitCodeProcess reads STILL_ACTIVE until then, afterwards its exit status (a child
// ended by signal n reads 128 + n; only the low 8 bits of a code survive). Close it with
// CloseHandle. Without the flag the child runs on unwatched.
struct SHELLEXECUTEINFOW {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;  // null: the caller's current folder
  int nShow;
  HINSTANCE hInstApp;   // > 32 on success, else a small error number
  void* lpIDList;
  LPCWSTR lpClass;
  void* hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  HANDLE hProcess;
};

inline constexpr ULONG SEE_MASK_DEFAULT = 0x00000000;
inline constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;
inline constexpr ULONG SEE_MASK_NOASYNC = 0x00000100;
inline constexpr ULONG SEE_MASK_FLAG_NO_UI = 0x00000400;

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);

// ---- test interface --------------------------------------------------------------------------
struct korvFolderDialogRecordS {
  HWND owner;
  std::u16string title;
  UINT flags;
  std::u16string selection;  // what the callback selected; empty when it selected nothing
  std::optional<std::u16string> answer;  // the chosen folder; none when cancelled
};

// The folder dialogs shown since the last call, oldest first; the record is emptied.
std::vector<korvFolderDialogRecordS> korvTakeFolderDialogs();
// Queues the answer of a coming dialog: a folder, or none to cancel it (first queued, first used).
void korvQueueFolderDialogAnswer(std::optional<std::u16string> folder);
// Drops queued answers and recorded dialogs.
void korvResetFolderDialogs();
