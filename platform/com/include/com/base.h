#pragma once
// Base types of the COM runtime (libkorvole): wide text, automation scalars, the export and
// calling-convention macros. Every COM header includes this one.
#include <cstdint>

#include "com/hresult.h"
#include "win/types.h"

// Functions of the shared COM runtime: C linkage, visible outside the library, so that every
// module of a process (the add-in builds, the host program, tests) calls the one copy.
#define KORVOLE_API extern "C" __attribute__((visibility("default")))
// Classes of the runtime used from other modules (their members are exported).
#define KORVOLE_CLASS __attribute__((visibility("default")))
// Types whose run-time type information must be one across modules (exceptions).
#define KORV_COM_VISIBLE __attribute__((visibility("default")))

// One compiler builds both sides of every interface, so the default calling convention is the
// COM convention on both pointer sizes.
#define STDMETHODCALLTYPE
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE

using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;

using CHAR = char;
using SHORT = int16_t;
using USHORT = uint16_t;
using FLOAT = float;
using DOUBLE = double;
using ULONG_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using PVOID = void*;

using LCID = DWORD;
using DISPID = LONG;
using MEMBERID = DISPID;
using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
using DATE = double;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

inline constexpr LCID LOCALE_NEUTRAL = 0x0000;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

struct ULARGE_INTEGER {
  ULONGLONG QuadPart;
};
struct LARGE_INTEGER {
  LONGLONG QuadPart;
};
