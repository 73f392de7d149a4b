#pragma once
// Thread-local storage manager: numbered per-thread slots over one platform TLS index. Each slot
// has a clean-up function that disposes of one thread's value; it runs when the slot is released,
// when a thread's table is dropped, after the owning thread has ended, and when the manager is
// destroyed (the last of all singletons).
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "KorvCore/loader/mzprocess.h"
#include "win/tls.h"

using mzTlsCleanupF = void (*)(void* value);

class mzTlsGlobal {
 public:
  static constexpr int32_t kExitPriority = INT32_MIN;
  static mzTlsGlobal& instance();

  mzTlsGlobal();
  ~mzTlsGlobal();
  mzTlsGlobal(const mzTlsGlobal&) = delete;
  mzTlsGlobal& operator=(const mzTlsGlobal&) = delete;

  // A slot number; the most recently freed number is handed out first.
  int32_t allocSlot(mzTlsCleanupF cleanup);
  // Disposes of the slot's value in every thread and makes the number available again.
  void freeSlot(int32_t slot);

  // The calling thread's cell of a slot, null until set. The cell stays at its address for the
  // life of the thread's table, also while the table grows for newer slots. Throws
  // std::out_of_range for a number never handed out.
  void*& getValueRef(int32_t slot) {
    TableS* table = static_cast<TableS*>(TlsGetValue(m_index));
    if (table && static_cast<uint32_t>(slot) < table->cells.size()) return table->cells[static_cast<uint32_t>(slot)];
    return getValueRefSlow(slot);
  }

  // Disposes of the slot's value in every thread and sets those cells to null; the slot stays.
  void releaseSlotValues(int32_t slot);
  // Disposes of every value of every thread.
  void clearAll();
  // Disposes of the calling thread's values and forgets its table.
  void threadDetach();
  // releaseSlotValues for every slot whose clean-up function lies in the module with this path.
  void releaseModuleSlots(const std::u16string& modulePath);

  int32_t slotCount();

 private:
  struct TableS {
    uint32_t threadId = 0;
    std::deque<void*> cells;  // grows at the end only: cells never move
  };

  void*& getValueRefSlow(int32_t slot);
  mzTlsCleanupF cleanupOf(uint32_t slot);
  // Calls the clean-up of every non-null cell (each cell is null before its clean-up runs).
  void disposeValues(TableS& table);
  void purgeEndedThreads();

  DWORD m_index;
  int32_t m_count = 0;
  mzRWSpinLockC m_ownerLock;  // clean-up array and count
  std::vector<mzTlsCleanupF> m_cleanups;
  mzRWSpinLockC m_tableLock;  // tables and free list
  std::map<uint32_t, TableS*> m_tables;
  std::deque<int32_t> m_free;
};

int32_t mzTlsAllocSlot(void (*cleanup)(void*));
void mzTlsFreeSlot(int32_t slot);
void*& mzTlsGetValueRef(int32_t slot);

// Releases ahead of time everything the module holding the code address registered: its exit
// callbacks run now (by priority, highest first) and its slots' values are disposed of.
void mzReleaseModuleGlobals(const void* codeAddress);

// A per-thread value of type T. Each thread's value starts as a copy of the default value on the
// thread's first get().
template <class T>
class mzThreadLocalStorageMgrT {
 public:
  mzThreadLocalStorageMgrT() : m_default(), m_slot(mzTlsAllocSlot(&destroyValue)) {}
  explicit mzThreadLocalStorageMgrT(const T& defaultValue)
      : m_default(defaultValue), m_slot(mzTlsAllocSlot(&destroyValue)) {}
  ~mzThreadLocalStorageMgrT() {
    // A manager already destroyed at exit has disposed of every value.
    if (mzSingletonT<mzTlsGlobal, mzTlsGlobal::kExitPriority>::alive()) mzTlsFreeSlot(m_slot);
    m_slot = 0;
  }
  mzThreadLocalStorageMgrT(const mzThreadLocalStorageMgrT&) = delete;
  mzThreadLocalStorageMgrT& operator=(const mzThreadLocalStorageMgrT&) = delete;

  T& get() {
    void*& cell = mzTlsGetValueRef(m_slot);
    if (!cell) cell = new T(m_default);
    return *static_cast<T*>(cell);
  }

  // Disposes of every thread's value; each thread starts again from the default.
  void releaseAll() { mzTlsGlobal::instance().releaseSlotValues(m_slot); }

  int32_t slot() const { return m_slot; }

 private:
  static void destroyValue(void* value) { delete static_cast<T*>(value); }

  T m_default;
  int32_t m_slot;
};
