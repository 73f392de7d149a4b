#pragma once
// Loading libraries at run time and the process's current folder.
//
// An HMODULE is the base address at which the library is mapped, as on Windows. Paths may be
// written with '\\' or '/'.
#include "win/types.h"

// Resolves the library's own dependencies from the library's folder first.
inline constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;

// Loads the library at `path`; null when it cannot be loaded. `file` must be null. Every successful
// load must be balanced by one FreeLibrary.
HMODULE LoadLibraryExW(LPCWSTR path, HANDLE file, DWORD flags);
HMODULE LoadLibraryW(LPCWSTR path);

// The exported entry point `name` of a loaded module, or null.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);

// Gives back one load of the module; FALSE when the module was not loaded through LoadLibrary.
BOOL FreeLibrary(HMODULE module);

// Copies the current folder with its terminator into the buffer and returns its length; when the
// buffer is too small (or null), returns the size needed including the terminator; 0 on failure.
DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer);
BOOL SetCurrentDirectoryW(LPCWSTR path);
