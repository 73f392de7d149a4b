#pragma once
// Local memory blocks: what some functions hand out for the caller to free (CommandLineToArgvW).
#include "win/types.h"

using HLOCAL = void*;

inline constexpr UINT LMEM_FIXED = 0x0000;
inline constexpr UINT LMEM_ZEROINIT = 0x0040;

// A fixed block of at least `bytes` bytes (zeroed with LMEM_ZEROINIT); the handle is its address.
// Null with ERROR_NOT_ENOUGH_MEMORY on failure, or ERROR_INVALID_PARAMETER for other flags.
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
// Frees a block from LocalAlloc (null is accepted). Null on success, as on Windows.
HLOCAL LocalFree(HLOCAL block);
