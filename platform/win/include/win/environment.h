#pragma once
// The process environment as the Windows API offers it. Names compare without regard to case;
// when several variables differ only in case, an exact match wins.
#include "win/types.h"

// Copies the value with its terminator into the buffer and returns its length; when the buffer is
// too small, returns the size needed including the terminator. 0 when the variable is not set.
DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
// A null value removes the variable.
BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);
BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value);
