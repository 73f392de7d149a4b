#include "KorvCore/loader/mzprocess.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

// ---------------------------------------------------------------------------------------------
bool mzAtomicCompareExchange32(volatile int32_t* target, int32_t expected, int32_t desired) {
  return InterlockedCompareExchange(target, desired, expected) == expected;
}

bool mzAtomicCompareExchangePtr(void* volatile* target, void* expected, void* desired) {
  return InterlockedCompareExchangePointer(target, desired, expected) == expected;
}

int32_t mzAtomicAdd32(volatile int32_t* target, int32_t amount) {
  return InterlockedExchangeAdd(target, amount) + amount;
}

int64_t mzAtomicAdd64(volatile int64_t* target, int64_t amount) {
  return InterlockedExchangeAdd64(reinterpret_cast<volatile LONGLONG*>(target), amount) + amount;
}

void mzSleep(uint32_t milliseconds) { Sleep(milliseconds); }
uint32_t mzCurrentThreadId() { return GetCurrentThreadId(); }

// ---------------------------------------------------------------------------------------------
namespace {
// Serialises the first lock of never-locked mutexes. Constant-initialised, so it is usable from
// static initialisers of any translation unit.
std::mutex g_mutexInitLock;
}  // namespace

// The guard words are read without a lock while another thread may be initialising the mutex:
// they are accessed atomically, and the middle word is written last, so a reader that sees all
// three also sees the initialised critical section.
bool mzComMutexC::isValid() const {
  const uintptr_t self = reinterpret_cast<uintptr_t>(this);
  return __atomic_load_n(&m_guard[1], __ATOMIC_ACQUIRE) == self &&
         __atomic_load_n(&m_guard[0], __ATOMIC_RELAXED) == self - sizeof(mzComMutexC) &&
         __atomic_load_n(&m_guard[2], __ATOMIC_RELAXED) == self + sizeof(mzComMutexC);
}

void mzComMutexC::lock() {
  if (!isValid()) {
    std::lock_guard<std::mutex> init(g_mutexInitLock);
    if (!isValid()) {
      InitializeCriticalSection(&m_section);
      const uintptr_t self = reinterpret_cast<uintptr_t>(this);
      __atomic_store_n(&m_guard[0], self - sizeof(mzComMutexC), __ATOMIC_RELAXED);
      __atomic_store_n(&m_guard[2], self + sizeof(mzComMutexC), __ATOMIC_RELAXED);
      __atomic_store_n(&m_guard[1], self, __ATOMIC_RELEASE);
    }
  }
  EnterCriticalSection(&m_section);
}

void mzComMutexC::unlock() {
  if (isValid()) LeaveCriticalSection(&m_section);
}

mzComMutexC::~mzComMutexC() {
  if (!isValid()) return;
  DeleteCriticalSection(&m_section);
  // Atomic stores: they must survive the end of the object's lifetime, since the storage (static,
  // zero-filled) may be locked or destroyed again.
  __atomic_store_n(&m_guard[1], 0, __ATOMIC_RELEASE);
  __atomic_store_n(&m_guard[0], 0, __ATOMIC_RELAXED);
  __atomic_store_n(&m_guard[2], 0, __ATOMIC_RELAXED);
}

// ---------------------------------------------------------------------------------------------
void mzRWSpinLockC::lockRead() {
  mzAtomicAdd32(&m_shared, 1);
  while (__atomic_load_n(&m_writer, __ATOMIC_SEQ_CST) > 0) {
    mzAtomicAdd32(&m_shared, -1);
    mzSleep(1);
    mzAtomicAdd32(&m_shared, 1);
  }
}

void mzRWSpinLockC::unlockRead() { mzAtomicAdd32(&m_shared, -1); }

void mzRWSpinLockC::lockWrite() {
  for (;;) {
    while (!mzAtomicCompareExchange32(&m_writer, 0, 1)) mzSleep(1);
    if (__atomic_load_n(&m_shared, __ATOMIC_SEQ_CST) <= 0) return;
    // Readers are preferred: give the flag back while they finish.
    mzAtomicCompareExchange32(&m_writer, 1, 0);
    mzSleep(1);
  }
}

void mzRWSpinLockC::unlockWrite() { mzAtomicAdd32(&m_writer, -1); }

// ---------------------------------------------------------------------------------------------
// Exit callbacks. The list pointer is null while a thread holds the list; a registering thread
// that finds it taken retries, so concurrent registrations lose no entry and never make two lists.
namespace {
void* volatile g_exitList = nullptr;
volatile int32_t g_exitListCreated = 0;  // 1 once a list exists (held or not)
volatile int32_t g_exitHooked = 0;
volatile int32_t g_exitPassTaken = 0;  // set when the exit pass has consumed the list

void runExitCallbacksAtUnload() { mzRunExitCallbacks(); }
}  // namespace

mzExitCallbackListS* mzTakeExitCallbackList() {
  for (;;) {
    void* list = InterlockedExchangePointer(&g_exitList, nullptr);
    if (list) return static_cast<mzExitCallbackListS*>(list);
    if (__atomic_load_n(&g_exitListCreated, __ATOMIC_SEQ_CST) == 0) return nullptr;
    mzSleep(0);  // another thread holds the list
  }
}

void mzGiveBackExitCallbackList(mzExitCallbackListS* list) {
  if (!list) return;
  mzAtomicCompareExchangePtr(&g_exitList, nullptr, list);
}

void mzRegisterExitCallback(mzExitCallbackF callback, int32_t priority) {
  if (mzAtomicCompareExchange32(&g_exitHooked, 0, 1)) std::atexit(&runExitCallbacksAtUnload);
  if (__atomic_load_n(&g_exitPassTaken, __ATOMIC_SEQ_CST)) return;  // too late: never run
  mzExitCallbackListS* list = nullptr;
  for (;;) {
    list = static_cast<mzExitCallbackListS*>(InterlockedExchangePointer(&g_exitList, nullptr));
    if (list) break;
    // No list visible: create the one list, or wait for its holder to give it back.
    if (mzAtomicCompareExchange32(&g_exitListCreated, 0, 1)) {
      list = new mzExitCallbackListS();
      break;
    }
    mzSleep(0);
  }
  try {
    list->push_back({priority, callback});
  } catch (...) {
    mzGiveBackExitCallbackList(list);
    throw;
  }
  mzGiveBackExitCallbackList(list);
}

void mzRunExitCallbacks() {
  mzExitCallbackListS* list = mzTakeExitCallbackList();
  if (!list) return;
  __atomic_store_n(&g_exitPassTaken, 1, __ATOMIC_SEQ_CST);
  __atomic_store_n(&g_exitListCreated, 0, __ATOMIC_SEQ_CST);
  std::stable_sort(list->begin(), list->end(),
                   [](const mzExitCallbackEntryS& a, const mzExitCallbackEntryS& b) { return a.priority > b.priority; });
  for (const mzExitCallbackEntryS& entry : *list) {
    try {
      entry.callback();
    } catch (...) {
    }
  }
  delete list;
  __atomic_store_n(&g_exitPassTaken, 0, __ATOMIC_SEQ_CST);
}
