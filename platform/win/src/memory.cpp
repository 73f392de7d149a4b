/*
 * Serves local blocks straight from malloc, the handle being the address itself.
 */
#include "win/memory.h"

#include <cstdlib>
#include <cstring>

#include "win/error.h"

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
  if (flags & ~LMEM_ZEROINIT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // malloc(0) may return null, which would look like a failure, so an empty block gets one byte.
  void* block = std::malloc(bytes ? bytes : 1);
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (flags & LMEM_ZEROINIT) std::memset(block, 0, bytes);
  return block;
}

HLOCAL LocalFree(HLOCAL block) {
  std::free(block);
  return nullptr;
}
