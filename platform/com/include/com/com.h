#pragma once
// COM result codes and the per-thread initialisation of COM and OLE.
#include "com/base.h"

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

// Initialises COM for the calling thread: S_OK the first time, S_FALSE for each further call in
// the same mode (each must be balanced by CoUninitialize), RPC_E_CHANGED_MODE (no count taken)
// when the thread was initialised in the other mode.
KORVOLE_API HRESULT CoInitializeEx(void* reserved, DWORD coInit);
// CoInitializeEx apartment-threaded.
KORVOLE_API HRESULT CoInitialize(void* reserved);
// Gives back one initialisation of the calling thread; nothing when it holds none. The last one
// also drops the thread's message filter.
KORVOLE_API void CoUninitialize();
// CoInitializeEx apartment-threaded, counted as OLE use: S_OK, S_FALSE, RPC_E_CHANGED_MODE as
// there.
KORVOLE_API HRESULT OleInitialize(void* reserved);
// Gives back one OleInitialize (and its COM initialisation); nothing when the thread holds none.
KORVOLE_API void OleUninitialize();

// How many COM initialisations the calling thread holds (for diagnostics and tests).
KORVOLE_API int32_t korvComInitCount();
