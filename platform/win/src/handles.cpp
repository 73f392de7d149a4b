/*
 * Maps handle values to reference-counted kernel objects in one process-wide table.
 * korvHandleInsert enters an object under a fresh value, korvHandleLookup returns a shared
 * reference that keeps the object alive even if another thread closes the handle meanwhile, and
 * CloseHandle removes one entry. The pseudo-handles for the current process and thread have no
 * entry; lookup resolves them before it searches the table.
 */
#include "handles.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "thread_objects.h"
#include "win/handle.h"

namespace {
// Handle values are multiples of 4 from 0x1000 up, as kernel handles are; never reused.
struct HandleTable {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<korvKernelObjectS>> objects;
  uintptr_t next = 0x1000;
};

HandleTable& table() {
  static HandleTable* t = new HandleTable();  // kept to the very end: handles may be closed at exit
  return *t;
}

const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));
}  // namespace

HANDLE korvHandleInsert(std::shared_ptr<korvKernelObjectS> object) {
  HandleTable& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  // The first object gets 0x1000, the next 0x1004, and so on.
  const uintptr_t value = t.next;
  t.next += 4;
  t.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<korvKernelObjectS> korvHandleLookup(HANDLE handle) {
  if (handle == kCurrentThread) return korvCurrentThreadObject();
  if (handle == kCurrentProcess) return korvCurrentProcessObject();
  HandleTable& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == t.objects.end() ? nullptr : it->second;
}

BOOL CloseHandle(HANDLE handle) {
  // Declared before the guard because locals are destroyed in reverse order: the mutex is released
  // first, then the object's destructor runs, free to take other locks or use this table.
  std::shared_ptr<korvKernelObjectS> doomed;  // released outside the lock
  HandleTable& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == t.objects.end()) return FALSE;
  doomed = std::move(it->second);
  t.objects.erase(it);
  return TRUE;
}

HANDLE GetCurrentProcess() { return kCurrentProcess; }
HANDLE GetCurrentThread() { return kCurrentThread; }

BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE sourceHandle, HANDLE targetProcess, HANDLE* targetHandle,
                     DWORD, BOOL, DWORD options) {
  if (!targetHandle) return FALSE;
  *targetHandle = nullptr;
  auto isThisProcess = [](HANDLE process) {
    auto object = korvHandleLookupAs<korvProcessObjectS>(process);
    return object && object->isThisProcess();
  };
  if (!isThisProcess(sourceProcess) || !isThisProcess(targetProcess)) return FALSE;
  // Looking up a pseudo-handle gives the real object, so duplicating GetCurrentThread's value
  // yields a handle that names the calling thread from other threads too.
  std::shared_ptr<korvKernelObjectS> object = korvHandleLookup(sourceHandle);
  if (!object) return FALSE;
  *targetHandle = korvHandleInsert(std::move(object));
  // Closed only after the new entry holds its own reference, so the object survives. A
  // pseudo-handle as source has no entry, and the failed close is ignored.
  if (options & DUPLICATE_CLOSE_SOURCE) CloseHandle(sourceHandle);
  return TRUE;
}
