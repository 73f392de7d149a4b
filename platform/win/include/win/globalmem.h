#pragma once
// Global memory blocks, the currency of data transfer (clipboard formats, drag and drop, streams on
// memory). A fixed block's handle is its address; a movable block's handle is not an address and is
// locked to reach its bytes. The table is one per process, so a block made in one module can be
// read and freed in another.
#include "win/types.h"

using HGLOBAL = void*;

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_DDESHARE = 0x2000;
inline constexpr UINT GMEM_SHARE = GMEM_DDESHARE;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// A block of `bytes` bytes (zeroed with GMEM_ZEROINIT; GMEM_DDESHARE is accepted and changes
// nothing). A movable block of 0 bytes is a handle without memory (locking it gives null). Null
// with ERROR_NOT_ENOUGH_MEMORY when memory runs out, ERROR_INVALID_PARAMETER for unknown flags or a
// fixed block of 0 bytes.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's bytes; each lock counts until unlocked. Null for an unknown handle
// (ERROR_INVALID_HANDLE) or a block without memory.
LPVOID GlobalLock(HGLOBAL block);
// Gives back one lock: TRUE while locks remain; FALSE when the last went (last error NO_ERROR),
// the block was not locked (ERROR_NOT_LOCKED) or the handle is unknown (ERROR_INVALID_HANDLE).
BOOL GlobalUnlock(HGLOBAL block);
// Frees the block (locked or not): null on success, the handle back when it is unknown.
HGLOBAL GlobalFree(HGLOBAL block);
// The block's size in bytes; 0 for an unknown handle.
SIZE_T GlobalSize(HGLOBAL block);
// A new size for an unlocked movable block (new bytes zeroed with GMEM_ZEROINIT), keeping its
// handle; a fixed block may move (the new handle is returned). Null on failure (the block stays).
HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
// The handle of a block from the address GlobalLock gave (or a fixed block's address); null when
// the address is not the start of a block.
HGLOBAL GlobalHandle(LPCVOID address);

inline constexpr LONG ERROR_NOT_LOCKED = 158;

// Test interface: the number of live blocks in the process (leak checks).
size_t korvGlobalBlockCount();
