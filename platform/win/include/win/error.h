#pragma once
// System error codes and the calling thread's last error, as the Windows API reports failures.
// The codes are plain numbers usable both as a registry status (LSTATUS) and as a last error.
#include "win/types.h"

inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_PATH_NOT_FOUND = 3;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr LONG ERROR_BAD_FORMAT = 11;
inline constexpr LONG ERROR_INVALID_DATA = 13;
inline constexpr LONG ERROR_GEN_FAILURE = 31;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_BAD_EXE_FORMAT = 193;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_DIRECTORY = 267;
inline constexpr LONG ERROR_NO_ASSOCIATION = 1155;
inline constexpr LONG ERROR_RESOURCE_DATA_NOT_FOUND = 1812;  // the module has no (readable) resources
inline constexpr LONG ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
inline constexpr LONG ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// The calling thread's last error: 0 until a function sets it; each thread has its own.
DWORD GetLastError();
void SetLastError(DWORD error);
