/*
 * Gives each thread a table of cells, reached through a single TLS index, and keeps the tables in
 * a map by thread id so that other threads can dispose of their values. A slot number indexes both
 * the cells and the clean-up array. The table lock guards the map, the free list and the growth of
 * tables, the owner lock the clean-ups and the count; where both are held, the table lock is taken
 * first. Tables of threads that ended without threadDetach are dropped when a later thread makes
 * its first table, or by the destructor.
 */
#include "KorvCore/loader/mztls.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "KorvCore/loader/mzmodules.h"
#include "win/handle.h"
#include "win/thread.h"

namespace {
constexpr uint32_t kPathCapacity = 2048;

// Serves as the test for an ended thread. The kernel still opens an ended thread while some handle
// to it is open, so such a table waits for a later purge.
bool threadCanBeOpened(uint32_t threadId) {
  HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, threadId);
  if (!thread) return false;
  CloseHandle(thread);
  return true;
}

std::u16string modulePathOf(const void* address) {
  char16_t buffer[kPathCapacity];
  mzModulePathOf(address, buffer, kPathCapacity);
  return std::u16string(buffer);
}

// Runs every clean-up even when one throws; the first exception passes on afterwards.
class CleanupRunC {
 public:
  void call(mzTlsCleanupF cleanup, void* value) {
    // A slot may have no clean-up function; its values are then only forgotten, not freed.
    if (!cleanup) return;
    try {
      cleanup(value);
    } catch (...) {
      capture();
    }
  }
  // Inside a handler: keeps the exception being handled.
  void capture() {
    if (!m_first) m_first = std::current_exception();
  }
  void finish() {
    if (m_first) std::rethrow_exception(m_first);
  }

 private:
  std::exception_ptr m_first;
};
}  // namespace

mzTlsGlobal& mzTlsGlobal::instance() { return mzSingletonT<mzTlsGlobal, kExitPriority>::instance(); }

mzTlsGlobal::mzTlsGlobal() : m_index(TlsAlloc()) {
  if (m_index == TLS_OUT_OF_INDEXES) throw std::runtime_error("no thread-local storage index available");
}

mzTlsGlobal::~mzTlsGlobal() {
  try {
    // Clean-ups run while the tables and the TLS index still exist; only then are both given up.
    clearAll();
  } catch (...) {
    // Destruction goes on: every table is freed below.
  }
  for (auto& entry : m_tables) delete entry.second;
  m_tables.clear();
  TlsFree(m_index);
}

int32_t mzTlsGlobal::slotCount() {
  mzRWSpinWriteGuardC owner(m_ownerLock);
  return m_count;
}

mzTlsCleanupF mzTlsGlobal::cleanupOf(uint32_t slot) {
  mzRWSpinWriteGuardC owner(m_ownerLock);
  return slot < m_cleanups.size() ? m_cleanups[slot] : nullptr;
}

int32_t mzTlsGlobal::allocSlot(mzTlsCleanupF cleanup) {
  mzRWSpinWriteGuardC tables(m_tableLock);
  int32_t number;
  if (!m_free.empty()) {
    // With 0, 1 and 2 handed out, freeing 1 and then 0 makes the next calls return 0, 1 and then
    // 3.
    number = m_free.back();
    m_free.pop_back();
  } else {
    mzRWSpinWriteGuardC owner(m_ownerLock);
    number = m_count;
  }
  // The table lock is held throughout, so no other allocation can pick the same number while the
  // owner lock is let go and taken again.
  mzRWSpinWriteGuardC owner(m_ownerLock);
  if (number >= m_count) m_count = number + 1;
  if (m_cleanups.size() < static_cast<size_t>(m_count)) m_cleanups.resize(static_cast<size_t>(m_count), nullptr);
  m_cleanups[static_cast<size_t>(number)] = cleanup;
  return number;
}

void mzTlsGlobal::freeSlot(int32_t slot) {
  // Comes first because it rejects a number out of range, which must not reach the free list, and
  // because the old values must go before the slot gets a new user.
  releaseSlotValues(slot);
  mzRWSpinWriteGuardC tables(m_tableLock);
  // A second release of the same number must not hand it out twice.
  if (std::find(m_free.begin(), m_free.end(), slot) == m_free.end()) m_free.push_back(slot);
}

void mzTlsGlobal::releaseSlotValues(int32_t slot) {
  {
    mzRWSpinWriteGuardC owner(m_ownerLock);
    if (slot < 0 || static_cast<size_t>(slot) >= m_cleanups.size())
      throw std::out_of_range("thread-local slot number out of range");
  }
  const uint32_t number = static_cast<uint32_t>(slot);
  CleanupRunC run;
  {
    mzRWSpinWriteGuardC tables(m_tableLock);
    for (auto& entry : m_tables) {
      TableS& table = *entry.second;
      // A table may be shorter than the slot count, as it grows only when its own thread asks for
      // a newer slot.
      if (number >= table.cells.size() || !table.cells[number]) continue;
      void* value = table.cells[number];
      table.cells[number] = nullptr;
      run.call(cleanupOf(number), value);
    }
  }
  run.finish();
}

void mzTlsGlobal::disposeValues(TableS& table) {
  CleanupRunC run;
  for (size_t i = 0; i < table.cells.size(); ++i) {
    void* value = table.cells[i];
    if (!value) continue;
    table.cells[i] = nullptr;
    run.call(cleanupOf(static_cast<uint32_t>(i)), value);
  }
  run.finish();
}

// Reached when the thread has no table yet, when its table is too short, or when the number is
// invalid. A negative number arrives here because the cast in getValueRef turns it into a huge
// index.
void*& mzTlsGlobal::getValueRefSlow(int32_t slot) {
  TableS* table = static_cast<TableS*>(TlsGetValue(m_index));
  if (!table) {
    table = new TableS();
    table->threadId = GetCurrentThreadId();
    table->cells.resize(static_cast<size_t>(slotCount()), nullptr);
    TlsSetValue(m_index, table);
    TableS* earlier = nullptr;
    {
      mzRWSpinWriteGuardC tables(m_tableLock);
      TableS*& entry = m_tables[table->threadId];
      earlier = entry;  // an ended thread whose id the kernel gave to this one
      // The new table is entered before the old one is disposed of, so a throwing clean-up leaves
      // no pointer to a deleted table in the map.
      entry = table;
      if (earlier) {
        try {
          disposeValues(*earlier);
        } catch (...) {
          delete earlier;
          throw;
        }
        delete earlier;
      }
    }
    purgeEndedThreads();
  }
  const size_t count = static_cast<size_t>(slotCount());
  if (table->cells.size() < count) {
    // Other threads walk every table under the table lock: grow under it too.
    mzRWSpinWriteGuardC tables(m_tableLock);
    table->cells.resize(count, nullptr);
  }
  if (slot < 0 || static_cast<size_t>(slot) >= table->cells.size())
    throw std::out_of_range("thread-local slot number out of range");
  return table->cells[static_cast<size_t>(slot)];
}

void mzTlsGlobal::purgeEndedThreads() {
  CleanupRunC run;
  {
    mzRWSpinWriteGuardC tables(m_tableLock);
    const uint32_t self = GetCurrentThreadId();
    // Ids are gathered first, since erasing from the map inside the range loop would invalidate
    // its iterator.
    std::vector<uint32_t> ended;
    for (const auto& entry : m_tables)
      if (entry.first != self && !threadCanBeOpened(entry.first)) ended.push_back(entry.first);
    for (uint32_t id : ended) {
      auto it = m_tables.find(id);
      TableS* table = it->second;
      m_tables.erase(it);
      try {
        disposeValues(*table);
      } catch (...) {
        run.capture();
      }
      delete table;
    }
  }
  run.finish();
}

void mzTlsGlobal::clearAll() {
  // The tables stay (emptied): each thread still reaches its own through the TLS index.
  CleanupRunC run;
  {
    mzRWSpinWriteGuardC tables(m_tableLock);
    for (auto& entry : m_tables) {
      try {
        disposeValues(*entry.second);
      } catch (...) {
        run.capture();
      }
    }
  }
  run.finish();
}

void mzTlsGlobal::threadDetach() {
  TableS* table = static_cast<TableS*>(TlsGetValue(m_index));
  if (!table) return;
  {
    mzRWSpinWriteGuardC tables(m_tableLock);
    auto it = m_tables.find(table->threadId);
    if (it != m_tables.end() && it->second == table) m_tables.erase(it);
  }
  // Forgotten before the clean-ups run, so that one asking for a slot gets a new table instead of
  // the one about to be deleted.
  TlsSetValue(m_index, nullptr);
  try {
    disposeValues(*table);
  } catch (...) {
    delete table;
    throw;
  }
  delete table;
}

void mzTlsGlobal::releaseModuleSlots(const std::u16string& modulePath) {
  std::vector<int32_t> numbers;
  {
    mzRWSpinWriteGuardC tables(m_tableLock);
    const int32_t count = slotCount();
    for (int32_t slot = 0; slot < count; ++slot) {
      const mzTlsCleanupF cleanup = cleanupOf(static_cast<uint32_t>(slot));
      if (cleanup && modulePathOf(reinterpret_cast<const void*>(cleanup)) == modulePath) numbers.push_back(slot);
    }
  }
  // Done after the guard is gone, because releaseSlotValues takes the table lock itself.
  for (int32_t slot : numbers) releaseSlotValues(slot);
}

// ---------------------------------------------------------------------------------------------
int32_t mzTlsAllocSlot(void (*cleanup)(void*)) { return mzTlsGlobal::instance().allocSlot(cleanup); }
void mzTlsFreeSlot(int32_t slot) { mzTlsGlobal::instance().freeSlot(slot); }
void*& mzTlsGetValueRef(int32_t slot) { return mzTlsGlobal::instance().getValueRef(slot); }

void mzReleaseModuleGlobals(const void* codeAddress) {
  const std::u16string path = modulePathOf(codeAddress);
  baselog_global_cleanup(path.c_str());
  // Without a module there is nothing to tell its globals from the others'.
  if (path.empty()) return;

  std::vector<mzExitCallbackEntryS> moved;
  // The registry is alive here (the path above came from it), so nothing below registers while
  // the list is held.
  if (mzExitCallbackListS* list = mzTakeExitCallbackList()) {
    try {
      // Entries of other modules move to the front and this module's to the back, both in their
      // old order: own, other, own becomes other, own, own.
      auto keep = std::stable_partition(list->begin(), list->end(), [&](const mzExitCallbackEntryS& entry) {
        return modulePathOf(reinterpret_cast<const void*>(entry.callback)) != path;
      });
      moved.assign(keep, list->end());
      list->erase(keep, list->end());
    } catch (...) {
      mzGiveBackExitCallbackList(list);
      throw;
    }
    mzGiveBackExitCallbackList(list);
  }
  std::stable_sort(moved.begin(), moved.end(),
                   [](const mzExitCallbackEntryS& a, const mzExitCallbackEntryS& b) { return a.priority > b.priority; });
  // The callbacks run only after the list is given back, and a throwing one does not stop the
  // rest.
  for (const mzExitCallbackEntryS& entry : moved) {
    try {
      entry.callback();
    } catch (...) {
    }
  }
  // The manager may have been among the released globals.
  if (mzSingletonT<mzTlsGlobal, mzTlsGlobal::kExitPriority>::alive()) mzTlsGlobal::instance().releaseModuleSlots(path);
}
