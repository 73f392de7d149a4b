#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "KorvCore/loader/mzprocess.h"
#include "KorvCore/loader/mzthread.h"
#include "KorvCore/loader/mztls.h"

namespace {
// Counts clean-ups by value; each value is the address of an int owned by the test.
std::mutex g_cleanLock;
std::map<void*, int> g_cleaned;
void countCleanup(void* value) {
  std::lock_guard<std::mutex> guard(g_cleanLock);
  ++g_cleaned[value];
}
int cleanedCount(void* value) {
  std::lock_guard<std::mutex> guard(g_cleanLock);
  auto it = g_cleaned.find(value);
  return it == g_cleaned.end() ? 0 : it->second;
}

// Values are stack addresses: a later case may reuse one, so each case starts with no counts.
class TlsSlots : public testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard<std::mutex> guard(g_cleanLock);
    g_cleaned.clear();
  }
};

bool threadGone(uint32_t tid) {
  for (int i = 0; i < 2000 && mzIsThreadAlive(tid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return !mzIsThreadAlive(tid);
}
}  // namespace

TEST_F(TlsSlots, TheMostRecentlyFreedNumberIsHandedOutFirst) {
  mzTlsGlobal tls;
  EXPECT_EQ(tls.allocSlot(&countCleanup), 0);
  EXPECT_EQ(tls.allocSlot(&countCleanup), 1);
  tls.freeSlot(0);
  EXPECT_EQ(tls.allocSlot(&countCleanup), 0);
  EXPECT_EQ(tls.allocSlot(&countCleanup), 2);
  tls.freeSlot(2);
  tls.freeSlot(1);
  tls.freeSlot(1);  // a second release does not hand the number out twice
  EXPECT_EQ(tls.allocSlot(&countCleanup), 1);
  EXPECT_EQ(tls.allocSlot(&countCleanup), 2);
  EXPECT_EQ(tls.allocSlot(&countCleanup), 3);
  EXPECT_EQ(tls.slotCount(), 4);
  EXPECT_THROW(tls.getValueRef(4), std::out_of_range);
  EXPECT_THROW(tls.getValueRef(-1), std::out_of_range);
  EXPECT_THROW(tls.releaseSlotValues(9), std::out_of_range);
}

TEST_F(TlsSlots, CellsArePerThreadAndFreeingCleansEachThreadsValueOnce) {
  mzTlsGlobal tls;
  const int32_t slot = tls.allocSlot(&countCleanup);
  int mine = 0, first = 0, second = 0;
  tls.getValueRef(slot) = &mine;
  std::latch stored(3), freed(1);
  std::vector<std::thread> threads;
  for (int* value : {&first, &second, static_cast<int*>(nullptr)}) {
    threads.emplace_back([&, value] {
      void*& cell = tls.getValueRef(slot);
      EXPECT_EQ(cell, nullptr);  // null on first access; the main thread's value is not seen
      if (value) cell = value;
      stored.count_down();
      freed.wait();  // alive while the slot is freed
      EXPECT_EQ(tls.getValueRef(slot), nullptr);
    });
  }
  stored.wait();
  tls.freeSlot(slot);
  freed.count_down();
  for (auto& t : threads) t.join();
  EXPECT_EQ(cleanedCount(&mine), 1);
  EXPECT_EQ(cleanedCount(&first), 1);
  EXPECT_EQ(cleanedCount(&second), 1);
  EXPECT_EQ(tls.getValueRef(slot), nullptr);
}

TEST_F(TlsSlots, AnEndedThreadsValuesAreCleanedOnceWhenTheNextTableIsMade) {
  int value = 0;
  {
    mzTlsGlobal tls;
    const int32_t slot = tls.allocSlot(&countCleanup);
    uint32_t tid = 0;
    std::thread([&] {
      tid = mzCurrentThreadId();
      tls.getValueRef(slot) = &value;
    }).join();
    ASSERT_TRUE(threadGone(tid));
    EXPECT_EQ(cleanedCount(&value), 0);
    std::thread([&] { tls.getValueRef(slot); }).join();  // a new table: ended threads are purged
    EXPECT_EQ(cleanedCount(&value), 1);
    tls.releaseSlotValues(slot);
    tls.clearAll();
  }  // destruction cleans what is left, not this value again
  EXPECT_EQ(cleanedCount(&value), 1);
}

TEST_F(TlsSlots, CellsStayPutWhileTheTableGrowsForLaterSlots) {
  mzTlsGlobal tls;
  const int32_t early = tls.allocSlot(&countCleanup);
  void*& cell = tls.getValueRef(early);  // the table is made with one cell
  int value = 0;
  int32_t late = early;
  for (int i = 0; i < 300; ++i) late = tls.allocSlot(&countCleanup);
  EXPECT_EQ(tls.getValueRef(late), nullptr);  // reachable: the table grew
  cell = &value;                              // the earlier reference is still this thread's cell
  EXPECT_EQ(tls.getValueRef(early), &value);
  tls.getValueRef(early) = nullptr;
}

TEST_F(TlsSlots, ReleasingValuesKeepsTheSlotAndClearAllKeepsTablesUsable) {
  mzTlsGlobal tls;
  const int32_t slot = tls.allocSlot(&countCleanup);
  int a = 0, b = 0, c = 0;
  tls.getValueRef(slot) = &a;
  tls.releaseSlotValues(slot);
  EXPECT_EQ(cleanedCount(&a), 1);
  EXPECT_EQ(tls.getValueRef(slot), nullptr);
  EXPECT_EQ(tls.allocSlot(&countCleanup), slot + 1);  // the number was not given back

  tls.getValueRef(slot) = &b;
  tls.clearAll();
  EXPECT_EQ(cleanedCount(&b), 1);
  EXPECT_EQ(tls.getValueRef(slot), nullptr);  // this thread's table is still there, emptied

  tls.getValueRef(slot) = &c;
  tls.threadDetach();
  EXPECT_EQ(cleanedCount(&c), 1);
  EXPECT_EQ(tls.getValueRef(slot), nullptr);  // a fresh table
}

TEST_F(TlsSlots, ACleanupThatThrowsDoesNotStopTheOthers) {
  mzTlsGlobal tls;
  const int32_t failing = tls.allocSlot([](void*) { throw std::runtime_error("clean-up failed"); });
  const int32_t counted = tls.allocSlot(&countCleanup);
  int x = 0, y = 0;
  tls.getValueRef(failing) = &x;
  tls.getValueRef(counted) = &y;
  EXPECT_THROW(tls.threadDetach(), std::runtime_error);
  EXPECT_EQ(cleanedCount(&y), 1);
  EXPECT_EQ(tls.getValueRef(failing), nullptr);
}

namespace {
struct Tracked {
  static inline std::atomic<int> live{0};
  Tracked() : value(5) { ++live; }
  Tracked(const Tracked& other) : value(other.value) { ++live; }
  ~Tracked() { --live; }
  int value;
};
}  // namespace

TEST(ThreadLocalStorageMgr, EachThreadStartsFromTheDefaultAndValuesDieWithTheSlot) {
  {
    mzThreadLocalStorageMgrT<Tracked> perThread;
    perThread.get().value = 9;
    std::thread([&] {
      EXPECT_EQ(perThread.get().value, 5);
      perThread.get().value = 6;
      EXPECT_EQ(perThread.get().value, 6);
    }).join();
    EXPECT_EQ(perThread.get().value, 9);
    EXPECT_EQ(Tracked::live, 3);  // the default and two thread values
  }
  EXPECT_EQ(Tracked::live, 0);

  mzThreadLocalStorageMgrT<int32_t> flag;
  EXPECT_EQ(flag.get(), 0);
  flag.get() = 1;
  flag.releaseAll();
  EXPECT_EQ(flag.get(), 0);
}

// ---------------------------------------------------------------------------------------------
// Early release of one module's globals. It runs every exit callback of this module (the test
// program holds the whole library), so it runs in a fresh process.
namespace {
std::atomic<int> g_moduleCallbackRuns{0};
void moduleCallback() { ++g_moduleCallbackRuns; }

int releaseThisModulesGlobals() {
  int value = 0;
  const int32_t slot = mzTlsAllocSlot(&countCleanup);
  mzTlsGetValueRef(slot) = &value;
  mzRegisterExitCallback(&moduleCallback, 3);
  mzReleaseModuleGlobals(reinterpret_cast<const void*>(&releaseThisModulesGlobals));
  int faults = 0;
  if (g_moduleCallbackRuns != 1) ++faults, std::fprintf(stderr, "callback ran %d times\n", g_moduleCallbackRuns.load());
  if (cleanedCount(&value) != 1) ++faults, std::fprintf(stderr, "value cleaned %d times\n", cleanedCount(&value));
  mzRunExitCallbacks();  // moved out of the list: not run again
  if (g_moduleCallbackRuns != 1) ++faults, std::fprintf(stderr, "callback ran again at exit\n");
  return faults;
}
}  // namespace

TEST(ModuleGlobals, ReleasingAModuleRunsItsCallbacksAndCleansItsSlotsOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(releaseThisModulesGlobals() == 0 ? 0 : 1), testing::ExitedWithCode(0), "");
}
