#pragma once
// Process support: the library's mutex, atomics, reader/writer spin lock, exit callbacks run by
// priority, the singleton protocol, the base log and the heap of framework objects.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

#include "win/sync.h"

// ---------------------------------------------------------------------------------------------
// Atomic operations (sequentially consistent, naturally aligned words).
bool mzAtomicCompareExchange32(volatile int32_t* target, int32_t expected, int32_t desired);
bool mzAtomicCompareExchangePtr(void* volatile* target, void* expected, void* desired);
int32_t mzAtomicAdd32(volatile int32_t* target, int32_t amount);   // returns the new value
int64_t mzAtomicAdd64(volatile int64_t* target, int64_t amount);   // returns the new value

void mzSleep(uint32_t milliseconds);
uint32_t mzCurrentThreadId();

// ---------------------------------------------------------------------------------------------
// A lazily valid, re-entrant mutex. Construction does nothing: a mutex in zero-filled storage is
// simply not yet valid, and the first lock initialises it. Three guard words mark validity at this
// address, so a byte copy of a valid mutex is not valid at its new place.
class mzComMutexC {
 public:
  mzComMutexC() noexcept {}  // intentionally leaves the storage as it is
  ~mzComMutexC();
  mzComMutexC(const mzComMutexC&) = delete;
  mzComMutexC& operator=(const mzComMutexC&) = delete;

  void lock();
  void unlock();
  bool isValid() const;

 private:
  CRITICAL_SECTION m_section;
  uintptr_t m_guard[3];
};

class mzComMutexLockC {
 public:
  explicit mzComMutexLockC(mzComMutexC& mutex) : m_mutex(mutex) { m_mutex.lock(); }
  ~mzComMutexLockC() { m_mutex.unlock(); }
  mzComMutexLockC(const mzComMutexLockC&) = delete;
  mzComMutexLockC& operator=(const mzComMutexLockC&) = delete;

 private:
  mzComMutexC& m_mutex;
};

// ---------------------------------------------------------------------------------------------
// Reader/writer spin lock without a system object; readers are preferred, every wait sleeps 1 ms.
// Not re-entrant.
class mzRWSpinLockC {
 public:
  void lockRead();
  void unlockRead();
  void lockWrite();
  void unlockWrite();

  volatile int32_t m_shared = 0;  // readers holding the lock
  volatile int32_t m_writer = 0;  // 1 while a writer holds or tries to take the lock
};

class mzRWSpinReadGuardC {
 public:
  explicit mzRWSpinReadGuardC(mzRWSpinLockC& lock) : m_lock(lock) { m_lock.lockRead(); }
  ~mzRWSpinReadGuardC() { m_lock.unlockRead(); }
  mzRWSpinReadGuardC(const mzRWSpinReadGuardC&) = delete;
  mzRWSpinReadGuardC& operator=(const mzRWSpinReadGuardC&) = delete;

 private:
  mzRWSpinLockC& m_lock;
};

class mzRWSpinWriteGuardC {
 public:
  explicit mzRWSpinWriteGuardC(mzRWSpinLockC& lock) : m_lock(lock) { m_lock.lockWrite(); }
  ~mzRWSpinWriteGuardC() { m_lock.unlockWrite(); }
  mzRWSpinWriteGuardC(const mzRWSpinWriteGuardC&) = delete;
  mzRWSpinWriteGuardC& operator=(const mzRWSpinWriteGuardC&) = delete;

 private:
  mzRWSpinLockC& m_lock;
};

// ---------------------------------------------------------------------------------------------
// Exit callbacks: run by priority, highest first, when the library is unloaded.
using mzExitCallbackF = void (*)();

struct mzExitCallbackEntryS {
  int32_t priority;
  mzExitCallbackF callback;
};
using mzExitCallbackListS = std::vector<mzExitCallbackEntryS>;

void mzRegisterExitCallback(mzExitCallbackF callback, int32_t priority);
void mzRunExitCallbacks();

// Takes the process-wide list away from every other thread (null when there is none) and gives it
// back. Between the two calls no other thread sees the list; registrations made meanwhile wait.
mzExitCallbackListS* mzTakeExitCallbackList();
void mzGiveBackExitCallbackList(mzExitCallbackListS* list);

// ---------------------------------------------------------------------------------------------
// Base log, active only while ENABLE_BASELOG names a file.
bool mzBaseLogEnabled();
void baselog_message(const char16_t* text);
void baselog_singleton_changed(const char* typeName, const void* destroyCallback, int32_t priority, int change);
void baselog_global_cleanup(const char16_t* modulePath);

// Readable name of a type for the base log.
std::string mzTypeDisplayName(const std::type_info& type);

// ---------------------------------------------------------------------------------------------
// Allocation of framework objects on the C run-time heap; a failed allocation yields null and the
// constructor is skipped.
class PMemManager {
 public:
  static void* operator new(std::size_t size) noexcept { return std::malloc(size); }
  static void* operator new[](std::size_t size) noexcept { return std::malloc(size); }
  static void operator delete(void* block) noexcept { std::free(block); }
  static void operator delete[](void* block) noexcept { std::free(block); }
};

// ---------------------------------------------------------------------------------------------
// Singleton protocol. State word: 0 absent, 1 creating, 2 alive, 3 destroying. The fast path of
// instance() is one read of the state word. A constructor that throws returns the state to absent,
// so a later call may try again.
template <class T, int32_t Priority>
class mzSingletonT {
 public:
  static T& instance() {
    for (;;) {
      int32_t state = s_state.load(std::memory_order_acquire);
      if (state == 2) return *s_instance;
      if (state == 0) {
        int32_t expected = 0;
        if (s_state.compare_exchange_strong(expected, 1)) return create();
        continue;
      }
      mzSleep(50);
    }
  }

  // Whether the instance exists right now (no creation).
  static bool alive() { return s_state.load(std::memory_order_acquire) == 2; }

  static void destroy() {
    int32_t expected = 2;
    if (!s_state.compare_exchange_strong(expected, 3)) return;
    const std::string name = mzTypeDisplayName(typeid(T));
    baselog_singleton_changed(name.c_str(), reinterpret_cast<const void*>(&destroy), Priority, 1);
    T* doomed = s_instance;
    s_instance = nullptr;
    delete doomed;
    expected = 3;
    s_state.compare_exchange_strong(expected, 0);
    baselog_singleton_changed(name.c_str(), reinterpret_cast<const void*>(&destroy), Priority, 2);
  }

 private:
  static T& create() {
    baselog_singleton_changed(mzTypeDisplayName(typeid(T)).c_str(), reinterpret_cast<const void*>(&destroy),
                              Priority, 0);
    T* made = nullptr;
    try {
      made = new T();
      if (!made) throw std::bad_alloc();  // a class whose allocation yields null
    } catch (...) {
      s_state.store(0, std::memory_order_release);
      throw;
    }
    s_instance = made;
    mzRegisterExitCallback(&destroy, Priority);
    s_state.store(2, std::memory_order_release);
    return *made;
  }

  static inline std::atomic<int32_t> s_state{0};
  static inline T* s_instance = nullptr;
};
