#pragma once
// Integer resource names: a number up to 0xFFFF passed where a resource or cursor name text is
// expected.
#include "win/types.h"

inline LPCWSTR MAKEINTRESOURCEW(uintptr_t id) { return reinterpret_cast<LPCWSTR>(id); }
inline bool IS_INTRESOURCE(LPCWSTR name) { return (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }
