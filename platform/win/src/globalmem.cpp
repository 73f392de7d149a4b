/*
 * Provides the Windows global heap on top of malloc, with one mutex-guarded table from handle to
 * block record. A fixed block's handle is the address of its bytes, while a movable block's handle
 * is the address of its record, so its bytes can move without changing the handle. GlobalLock
 * turns a handle into an address and counts the locks on movable blocks; GlobalUnlock gives them
 * back, and GlobalReAlloc refuses a block that is still locked.
 */
#include "win/globalmem.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "shared_state.h"
#include "win/error.h"

namespace {

// The record has no destructor for its bytes: dropping it does not free them, so whoever removes
// it from the table must.
struct blockS {
  unsigned char* bytes = nullptr;  // null for a movable block of 0 bytes
  size_t size = 0;
  bool fixed = false;
  // Stays 0 for fixed blocks, since GlobalLock counts movable ones only.
  uint32_t locks = 0;
};

struct globalTableS {
  std::mutex lock;
  std::map<HGLOBAL, std::unique_ptr<blockS>> blocks;  // by handle
};

}  // namespace

KORV_WIN_SHARED_STATE(globalTableS, globalTable, korv_win_shared_global_table)

namespace {

// The caller must hold t.lock, and may use the result only while holding it, because GlobalFree
// can destroy the record afterwards.
blockS* find(globalTableS& t, HGLOBAL block) {
  const auto it = t.blocks.find(block);
  return it == t.blocks.end() ? nullptr : it->second.get();
}

unsigned char* allocateBytes(size_t bytes, bool zero) {
  return static_cast<unsigned char*>(zero ? std::calloc(bytes, 1) : std::malloc(bytes));
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  if (flags & ~(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const bool fixed = !(flags & GMEM_MOVEABLE);
  // A fixed block of 0 bytes would have no address to serve as its handle. A movable one is
  // allowed and keeps null bytes.
  if (fixed && bytes == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto block = std::make_unique<blockS>();
  block->fixed = fixed;
  block->size = bytes;
  if (bytes > 0) {
    block->bytes = allocateBytes(bytes, (flags & GMEM_ZEROINIT) != 0);
    if (!block->bytes) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  // A movable block's handle is the address of its record, which no other block can have.
  const HGLOBAL handle = fixed ? static_cast<HGLOBAL>(block->bytes) : static_cast<HGLOBAL>(block.get());
  globalTableS& t = globalTable();
  std::lock_guard<std::mutex> guard(t.lock);
  // The handle had to be worked out before this line, as the move leaves block empty.
  t.blocks.emplace(handle, std::move(block));
  return handle;
}

LPVOID GlobalLock(HGLOBAL handle) {
  globalTableS& t = globalTable();
  std::lock_guard<std::mutex> guard(t.lock);
  blockS* b = find(t, handle);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // An empty movable block has no address to give; no lock is counted and the last error is left
  // as it was.
  if (!b->bytes) return nullptr;
  if (!b->fixed) ++b->locks;
  return b->bytes;
}

BOOL GlobalUnlock(HGLOBAL handle) {
  globalTableS& t = globalTable();
  std::lock_guard<std::mutex> guard(t.lock);
  blockS* b = find(t, handle);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // FALSE has two meanings that the last error tells apart. After two locks, the first unlock
  // returns TRUE, the second returns FALSE with ERROR_SUCCESS, and a third returns FALSE with
  // ERROR_NOT_LOCKED.
  if (b->locks == 0) {
    SetLastError(b->fixed ? ERROR_SUCCESS : ERROR_NOT_LOCKED);
    return FALSE;
  }
  --b->locks;
  if (b->locks == 0) SetLastError(ERROR_SUCCESS);
  return b->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  globalTableS& t = globalTable();
  std::unique_ptr<blockS> block;
  {
    std::lock_guard<std::mutex> guard(t.lock);
    const auto it = t.blocks.find(handle);
    if (it == t.blocks.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return handle;
    }
    block = std::move(it->second);
    // The entry goes before the bytes are freed. Otherwise malloc could give the same address to
    // another thread's fixed block, whose insertion would then meet the old key.
    t.blocks.erase(it);
  }
  std::free(block->bytes);
  return nullptr;
}

SIZE_T GlobalSize(HGLOBAL handle) {
  globalTableS& t = globalTable();
  std::lock_guard<std::mutex> guard(t.lock);
  blockS* b = find(t, handle);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return b->size;
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T bytes, UINT flags) {
  globalTableS& t = globalTable();
  std::lock_guard<std::mutex> guard(t.lock);
  const auto it = t.blocks.find(handle);
  if (it == t.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  blockS* b = it->second.get();
  // Resizing may move the bytes, which would leave a locker with a dead address; a fixed block
  // cannot shrink to 0 because it would lose its handle.
  if (b->locks > 0 || (b->fixed && bytes == 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  unsigned char* bytesNew = nullptr;
  if (bytes > 0) {
    // With null bytes realloc acts as malloc, which covers an empty movable block. On failure the
    // old bytes and the record are untouched, so the old handle still works.
    bytesNew = static_cast<unsigned char*>(std::realloc(b->bytes, bytes));
    if (!bytesNew) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    // Only the added part is cleared: growing from 16 to 24 bytes zeroes bytes 16 to 23.
    if ((flags & GMEM_ZEROINIT) && bytes > b->size) std::memset(bytesNew + b->size, 0, bytes - b->size);
  } else {
    std::free(b->bytes);
  }
  b->bytes = bytesNew;
  b->size = bytes;
  if (!b->fixed) return handle;
  // A fixed block's address is its key, so the entry is filed again under the new one. Erasing
  // first matters when realloc did not move the block: emplace would find the old key and insert
  // nothing.
  std::unique_ptr<blockS> moved = std::move(it->second);
  t.blocks.erase(it);
  const HGLOBAL handleNew = moved->bytes;
  t.blocks.emplace(handleNew, std::move(moved));
  return handleNew;
}

HGLOBAL GlobalHandle(LPCVOID address) {
  globalTableS& t = globalTable();
  std::lock_guard<std::mutex> guard(t.lock);
  // Searches by the bytes' address, since a movable block's key is its record. Only the exact
  // start of a block matches, not an address inside it.
  for (const auto& [handle, block] : t.blocks)
    if (block->bytes && block->bytes == address) return handle;
  return nullptr;
}

size_t korvGlobalBlockCount() {
  globalTableS& t = globalTable();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.blocks.size();
}
