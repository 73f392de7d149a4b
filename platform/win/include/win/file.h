#pragma once
// Files through handles. Paths are taken byte for byte (UTF-8 of the wide text); no separator is
// translated. Share modes are kept for the whole process: an open is refused while another open
// of the same file does not share the access it asks for (or asks for access that the new open
// does not share). An open that shares nothing also takes an exclusive advisory lock, and every
// other open a shared one, so that two processes exclude each other the same way.
#include "win/handle.h"
#include "win/types.h"

inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD FILE_APPEND_DATA = 0x00000004u;

inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD FILE_SHARE_DELETE = 0x4;

inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;

inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

// INVALID_HANDLE_VALUE on failure (missing file, refused share, bad arguments).
HANDLE CreateFileW(LPCWSTR path, DWORD desiredAccess, DWORD shareMode, void* security, DWORD creation,
                   DWORD flagsAndAttributes, HANDLE templateFile);
// Writes at the file position; with FILE_APPEND_DATA (and no GENERIC_WRITE) always at the end.
BOOL WriteFile(HANDLE file, LPCVOID data, DWORD bytes, DWORD* written, void* overlapped);
BOOL ReadFile(HANDLE file, LPVOID data, DWORD bytes, DWORD* read, void* overlapped);
