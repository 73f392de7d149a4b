#pragma once
// Thread-local storage indexes: one pointer-sized value per thread and index, null until set.
#include "win/types.h"

inline constexpr DWORD TLS_OUT_OF_INDEXES = 0xFFFFFFFFu;

DWORD TlsAlloc();
// The calling thread's value; null when never set (or for an index that is not allocated).
LPVOID TlsGetValue(DWORD index);
BOOL TlsSetValue(DWORD index, LPVOID value);
BOOL TlsFree(DWORD index);
