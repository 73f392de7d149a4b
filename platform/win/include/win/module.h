#pragma once
// Modules (the executable and the shared libraries) of this process. An HMODULE is the module's
// base address; the null module means the executable.
#include "win/types.h"

// Writes the module's full path with its terminator. When the buffer is too small, the path is
// cut to size - 1 characters, terminated, and size is returned. Otherwise returns the length
// without the terminator; 0 for an unknown module.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
// The same for the file name alone (the part after the last '/').
DWORD GetModuleBaseNameW(HANDLE process, HMODULE module, LPWSTR buffer, DWORD size);

// Lists the modules of the process (which must be this one). bytes is the size of the array in
// bytes; *bytesNeeded receives the size that the whole list needs.
BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD bytes, DWORD* bytesNeeded);

struct MODULEINFO {
  LPVOID lpBaseOfDll;
  DWORD SizeOfImage;   // from the base to the end of the last loaded segment
  LPVOID EntryPoint;   // null for a library without one
};
BOOL GetModuleInformation(HANDLE process, HMODULE module, MODULEINFO* info, DWORD bytes);

inline constexpr DWORD MEM_COMMIT = 0x1000;
inline constexpr DWORD MEM_FREE = 0x10000;
inline constexpr DWORD MEM_IMAGE = 0x1000000;
inline constexpr DWORD MEM_MAPPED = 0x40000;
inline constexpr DWORD MEM_PRIVATE = 0x20000;

struct MEMORY_BASIC_INFORMATION {
  LPVOID BaseAddress;     // the address rounded down to its page
  LPVOID AllocationBase;  // for an address inside a module: the module's base (its HMODULE)
  DWORD AllocationProtect;
  SIZE_T RegionSize;
  DWORD State;            // MEM_COMMIT, or MEM_FREE for an address that nothing maps
  DWORD Protect;
  DWORD Type;             // MEM_IMAGE inside a module
};
// Describes the memory at an address; returns the size of the record written, 0 on bad arguments.
SIZE_T VirtualQuery(LPCVOID address, MEMORY_BASIC_INFORMATION* info, SIZE_T length);
