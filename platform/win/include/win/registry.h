#pragma once
// The registry: a hierarchical store of keys and values under HKEY_CURRENT_USER and
// HKEY_LOCAL_MACHINE. Key and value names compare without regard to case; a key's default value
// has the empty name (or a null name). Values are REG_SZ, REG_EXPAND_SZ or REG_DWORD (any other
// type number is stored as raw bytes).
//
// Persistence: when the environment variable KORV_REGISTRY_FILE names a file at first use, the
// store is loaded from it and written back (to a temporary file, then renamed over it) after every
// change. Without the variable the store lives in memory only and starts empty. An absent file is
// an empty registry; a malformed one is reported on standard error and treated as empty (it is kept
// aside as "<file>.bad" before the first write replaces it).
//
// Views: HKEY_LOCAL_MACHINE\SOFTWARE has a 64-bit and a 32-bit view, as on 64-bit Windows. A key
// opened or created with KEY_WOW64_32KEY (and without KEY_WOW64_64KEY) whose path runs through
// HKEY_LOCAL_MACHINE\SOFTWARE is the key of the same path below HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node
// (SOFTWARE itself included); that is also where the file keeps it. Without the flag, processes of
// either pointer size see the 64-bit view. HKEY_CURRENT_USER has one view.
#include "win/error.h"
#include "win/types.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using LPDWORD = DWORD*;
using LPBYTE = BYTE*;
using REGSAM = DWORD;
using LSTATUS = LONG;

inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u));

// Statuses: ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE,
// ERROR_INVALID_PARAMETER, ERROR_MORE_DATA (win/error.h).

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

// Access rights are accepted as on Windows; a key opened without KEY_SET_VALUE cannot be written.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Sub-key paths are separated by '\\'; empty parts are ignored, so a null or empty path names the
// key itself (a new handle to it).
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                        const void* securityAttributes, PHKEY result, LPDWORD disposition);
// With data null and size given: the size needed. With a buffer too small: ERROR_MORE_DATA and the
// size needed. type and size may be null (size only when data is null too).
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName);
LSTATUS RegCloseKey(HKEY key);

// Test hook: forgets the in-memory store and every open handle; the next use reads
// KORV_REGISTRY_FILE again (or starts empty without it).
void korvRegistryResetForTest();
