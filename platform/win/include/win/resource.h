#pragma once
// A module's resources: the type library, manifest, string table and version block that a Windows
// build carries inside the library. Here they are a text file beside the library, written by the
// build: for "<folder>/<name>.so" (or the executable "<folder>/<name>") the file "<folder>/<name>.rsrc"
// (form in docs/conventions.md). It is read once per module and kept, as resources stay mapped
// with the module.
//
// A missing or malformed file is a failure of the call, never of the process: FindResourceW, LoadStringW
// and GetFileVersionInfoSizeW then answer null / 0 with the last error set, and korvResourceError
// gives the reason in words.
#include <string>

#include "win/error.h"
#include "win/intresource.h"
#include "win/types.h"

struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = void*;


// Resource types by number.
inline const LPCWSTR RT_STRING = MAKEINTRESOURCEW(6);
inline const LPCWSTR RT_VERSION = MAKEINTRESOURCEW(16);
inline const LPCWSTR RT_MANIFEST = MAKEINTRESOURCEW(24);


// The resource of `type` and `name` (texts compare without regard to case; integers as
// MAKEINTRESOURCEW). Null when the module has no resource file, the file is malformed
// (ERROR_RESOURCE_DATA_NOT_FOUND, ERROR_INVALID_DATA), or no such resource is in it.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
// The resource's bytes, valid while the process runs; LockResource gives their address.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);

// Copies string `id` of the string table (cut to size - 1 characters, terminated) and returns its
// length; with size 0, stores a read-only pointer to the string in *buffer (as LPWSTR*) and returns
// its length. 0 when there is no such string (ERROR_RESOURCE_NAME_NOT_FOUND) or no resource file.
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size);

// The fixed part of the version block.
struct VS_FIXEDFILEINFO {
  DWORD dwSignature;         // 0xFEEF04BD
  DWORD dwStrucVersion;      // 0x00010000
  DWORD dwFileVersionMS;     // major << 16 | minor
  DWORD dwFileVersionLS;     // build << 16 | revision
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;            // VOS_NT_WINDOWS32
  DWORD dwFileType;          // VFT_DLL or VFT_APP
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};
inline constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;

// The version block of the module file `file` (the library's path): its size in bytes (0 without
// one, with the last error set; *handle is set to 0), then a copy into `data`.
DWORD GetFileVersionInfoSizeW(LPCWSTR file, DWORD* handle);
BOOL GetFileVersionInfoW(LPCWSTR file, DWORD handle, DWORD size, LPVOID data);
// Reads a value of a copied block: "\\" gives the VS_FIXEDFILEINFO, "\\VarFileInfo\\Translation"
// the language and code page (two WORDs), "\\StringFileInfo\\<language><code page>\\<name>" (eight hex
// digits, e.g. "040904E4") a text with its length in characters. The pointer is into `block`.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length);

// Why the module's resources cannot be read ("" when they can): a missing file, or the file, line
// and fault of a malformed one.
std::string korvResourceError(HMODULE module);
// Reads resource file text as the reader does and queries the version block it makes: "" when
// both work, else the fault.
std::string korvCheckResourceText(const std::string& text);
