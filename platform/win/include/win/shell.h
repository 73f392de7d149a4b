#pragma once
// Special folders. On this platform they come from settings with XDG-style defaults:
//   the Windows folder         KORV_WINDOWS_DIR   (default /usr/share/korv-windows)
//   the temporary folder       TMPDIR             (default /tmp/), always with a trailing '/'
//   roaming application data   XDG_CONFIG_HOME    (default $HOME/.config; a relative value is ignored)
#include "win/types.h"

using HRESULT = int32_t;  // 0 is S_OK; failures are negative

inline constexpr int CSIDL_APPDATA = 0x001A;     // the user's roaming application-data folder
inline constexpr int CSIDL_FLAG_CREATE = 0x8000;  // create the folder when it is missing
inline constexpr DWORD SHGFP_TYPE_CURRENT = 0;

// Both copy the folder with its terminator and return its length; when the buffer is too small they
// return the size needed including the terminator and leave the buffer alone.
UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size);
DWORD GetTempPathW(DWORD size, LPWSTR buffer);

// Fills path (MAX_PATH characters) with the folder for csidl (only CSIDL_APPDATA is known) and
// returns 0 (S_OK). Returns 0x80070057 (E_INVALIDARG) for an unknown folder or a null path, and
// 0x80004005 (E_FAIL) when the folder cannot be determined (neither XDG_CONFIG_HOME nor HOME is
// usable), does not fit, or cannot be created when CSIDL_FLAG_CREATE asks for it.
HRESULT SHGetFolderPathW(HWND owner, int csidl, HANDLE token, DWORD flags, LPWSTR path);
