/*
 * Drives exit callbacks, lazily made singletons, thread handles and deadlines with real threads
 * and processes. Workers report through namespace-level atomics or captured locals, and a plain
 * variable written by a worker is read only after that worker has been joined. Several tests reset
 * their flags and counters or destroy their singleton first, so that a repetition in the same
 * process starts from a known state. The exit pass cannot be repeated that way, so it runs in a
 * death-test child whose exit status tells whether faults were found.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "KorvCore/loader/mzprocess.h"
#include "KorvCore/loader/mzthread.h"

// ---------------------------------------------------------------------------------------------
// Exit callbacks. The pass runs every singleton of the process, so each case runs in a fresh
// process of its own.
namespace {
constexpr int kThreads = 16;
constexpr int kPerThread = 16;
constexpr int kCallbacks = kThreads * kPerThread;

// Spreads the callbacks over eleven priorities from -5000 to 5000 in no simple order: index 0
// gives -5000, index 1 gives 37 % 11 = 4 and so -1000, index 7 gives 6 and so 1000. With 256
// callbacks many share a priority.
int32_t priorityOf(int index) { return (index * 37) % 11 * 1000 - 5000; }

std::array<std::atomic<int>, kCallbacks> g_runs;
std::vector<int> g_order;  // the exit pass runs on one thread

// A callback gets no argument, so each index needs a function of its own to tell which one ran.
template <int I>
void recordingCallback() {
  g_runs[I]++;
  g_order.push_back(I);
  // Thrown after the run is recorded, so number 7 still counts as run once. The callbacks that
  // follow it must run in spite of the exception.
  if (I == 7) throw std::runtime_error("a failing callback");
}

template <int... I>
constexpr std::array<mzExitCallbackF, sizeof...(I)> makeCallbacks(std::integer_sequence<int, I...>) {
  return {&recordingCallback<I>...};
}
constexpr auto kCallbackTable = makeCallbacks(std::make_integer_sequence<int, kCallbacks>());

int registerConcurrentlyAndRunThePass() {
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The threads spin until the flag is set, so that their registrations overlap instead of
    // following the order in which the threads were made.
    threads.emplace_back([t, &go] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < kPerThread; ++i) {
        // Each thread owns a block of 16 indices: thread 3 at i = 5 registers 3 * 16 + 5 = 53. No
        // index is registered twice, so a count other than 1 comes from the registration or the
        // pass.
        const int index = t * kPerThread + i;
        mzRegisterExitCallback(kCallbackTable[index], priorityOf(index));
      }
    });
  }
  go = true;
  // Every registration must have returned before the pass starts, or a late callback would be
  // reported as not run.
  for (auto& t : threads) t.join();
  mzRunExitCallbacks();
  int faults = 0;
  for (int i = 0; i < kCallbacks; ++i) {
    if (g_runs[i] != 1) {
      std::fprintf(stderr, "callback %d ran %d times\n", i, g_runs[i].load());
      ++faults;
    }
  }
  for (size_t k = 1; k < g_order.size(); ++k) {
    // Only a rise in priority is a fault; callbacks of equal priority may run in any order among
    // themselves.
    if (priorityOf(g_order[k - 1]) < priorityOf(g_order[k])) {
      std::fprintf(stderr, "callback %d (priority %d) ran before %d (priority %d)\n", g_order[k - 1],
                   priorityOf(g_order[k - 1]), g_order[k], priorityOf(g_order[k]));
      ++faults;
    }
  }
  mzRunExitCallbacks();  // the list is gone: nothing runs twice
  for (int i = 0; i < kCallbacks; ++i) faults += g_runs[i] != 1;
  return faults;
}
}  // namespace

TEST(ExitCallbacks, ConcurrentRegistrationsAllRunOnceHighestPriorityFirst) {
  // This style starts the test binary again for the child, so its counters begin at zero and no
  // thread of the parent is involved.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // std::_Exit skips atexit handlers and static destructors, so the status is decided by the
  // counted faults alone.
  EXPECT_EXIT(std::_Exit(registerConcurrentlyAndRunThePass() == 0 ? 0 : 1), testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------------------------------------
// Singletons.
namespace {
std::atomic<int> g_slowConstructions{0};
std::atomic<bool> g_slowStarted{false};
struct SlowSingleton {
  SlowSingleton() {
    // Set before the sleep, so that a thread waiting for the flag calls the getter while this
    // constructor is still at work.
    g_slowStarted = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ++g_slowConstructions;
  }
};

std::atomic<int> g_failuresLeft{0};
std::atomic<int> g_fragileConstructions{0};
struct FragileSingleton {
  FragileSingleton() {
    // fetch_sub returns the value before the subtraction. Starting from 1, the first construction
    // sees 1 and throws, the second sees 0 and succeeds.
    if (g_failuresLeft.fetch_sub(1) > 0) throw std::runtime_error("construction failed");
    ++g_fragileConstructions;
  }
};

std::atomic<int> g_liveRenewable{0};
struct RenewableSingleton {
  RenewableSingleton() { ++g_liveRenewable; }
  ~RenewableSingleton() { --g_liveRenewable; }
};
}  // namespace

TEST(Singleton, AThreadArrivingDuringConstructionGetsTheSameInstance) {
  using S = mzSingletonT<SlowSingleton, 10>;
  S::destroy();  // from an earlier repetition
  g_slowStarted = false;
  g_slowConstructions = 0;
  SlowSingleton* fromThread = nullptr;
  std::thread first([&] { fromThread = &S::instance(); });
  while (!g_slowStarted) std::this_thread::yield();
  SlowSingleton* here = &S::instance();  // waits for the construction under way
  first.join();
  EXPECT_EQ(here, fromThread);
  EXPECT_EQ(g_slowConstructions, 1);
}

TEST(Singleton, AFailedConstructionReachesTheCallerAndALaterCallTriesAgain) {
  using S = mzSingletonT<FragileSingleton, 11>;
  S::destroy();  // from an earlier repetition
  g_fragileConstructions = 0;
  g_failuresLeft = 1;
  EXPECT_THROW(S::instance(), std::runtime_error);
  EXPECT_FALSE(S::alive());
  // Another thread, and then this one, get the instance instead of waiting forever.
  FragileSingleton* fromThread = nullptr;
  std::thread([&] { fromThread = &S::instance(); }).join();
  EXPECT_EQ(fromThread, &S::instance());
  EXPECT_EQ(g_fragileConstructions, 1);
}

TEST(Singleton, DestroyingFreesItAndALaterGetterMakesANewOne) {
  using S = mzSingletonT<RenewableSingleton, 12>;
  S::instance();
  EXPECT_EQ(g_liveRenewable, 1);
  S::destroy();
  EXPECT_EQ(g_liveRenewable, 0);
  EXPECT_FALSE(S::alive());
  S::destroy();  // not alive: nothing happens
  // The instance stays alive after the test. A repetition still finds a count of 1 at its first
  // check, because the getter then returns this instance.
  S::instance();
  EXPECT_EQ(g_liveRenewable, 1);
}

// ---------------------------------------------------------------------------------------------
// Threads.
namespace {
std::atomic<bool> g_release{false};
// Keeps its thread running until the test sets the flag, then returns the number packed into the
// pointer argument, which becomes the exit code.
uint32_t waitForRelease(void* argument) {
  while (!g_release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(argument));
}
uint32_t reportSelf(void* argument) {
  const mzThreadC self = mzThreadC::current();
  *static_cast<bool*>(argument) = self.isCurrent() && self.isCallingThread() && self.id() != 0;
  return 0;
}

// Polls for about two seconds, since the system may still know the id for a moment after the
// thread was joined.
bool gone(uint32_t tid) {
  for (int i = 0; i < 2000 && mzIsThreadAlive(tid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return !mzIsThreadAlive(tid);
}
}  // namespace

TEST(MzThread, StartJoinAndExitCode) {
  g_release = false;
  mzThreadC thread;
  ASSERT_TRUE(thread.start(&waitForRelease, reinterpret_cast<void*>(uintptr_t{77})));
  EXPECT_FALSE(thread.start(&waitForRelease, nullptr));  // already holds a thread
  EXPECT_TRUE(thread.isRunning());
  EXPECT_FALSE(thread.isCurrent());
  EXPECT_FALSE(thread.isCallingThread());
  EXPECT_TRUE(mzIsThreadAlive(thread.id()));
  EXPECT_FALSE(thread.terminate());  // never done: the thread goes on
  EXPECT_TRUE(thread.isRunning());

  mzThreadC copy(thread);  // its own handle to the same thread
  ASSERT_NE(copy.handle(), nullptr);
  EXPECT_NE(copy.handle(), thread.handle());
  EXPECT_EQ(copy.id(), thread.id());

  g_release = true;
  uint32_t code = 0;
  EXPECT_TRUE(thread.join(&code));
  EXPECT_EQ(code, 77u);
  EXPECT_EQ(thread.handle(), nullptr);
  EXPECT_FALSE(thread.join(&code));  // no handle any more
  EXPECT_FALSE(mzIsThreadAlive(copy.id()));
  EXPECT_FALSE(copy.isRunning());
  // Cleared so that the 77 below must come from the copy's own handle and not from the first join.
  code = 0;
  EXPECT_TRUE(copy.join(&code));
  EXPECT_EQ(code, 77u);
}

TEST(MzThread, CurrentSeesItselfFromInside) {
  bool sawItself = false;
  mzThreadC thread;
  ASSERT_TRUE(thread.start(&reportSelf, &sawItself));
  EXPECT_TRUE(thread.join());
  EXPECT_TRUE(sawItself);
}

TEST(MzThread, LivenessOfThreadsAndProcessesById) {
  EXPECT_TRUE(mzIsThreadAlive(mzCurrentThreadId()));
  EXPECT_TRUE(mzIsProcessAlive(static_cast<uint32_t>(getpid())));
  std::atomic<uint32_t> tid{0};
  std::thread([&] { tid = mzCurrentThreadId(); }).join();
  EXPECT_TRUE(gone(tid));

  const pid_t child = fork();
  // _exit leaves the child at once, without running the test framework's or the parent's exit
  // handlers a second time.
  if (child == 0) _exit(0);
  int status = 0;
  // Ended but not yet reaped: not alive either.
  for (int i = 0; i < 2000 && mzIsProcessAlive(static_cast<uint32_t>(child)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(mzIsProcessAlive(static_cast<uint32_t>(child)));
  // Until this call the ended child keeps its process id, so the checks above look at that child
  // and not at an unused id.
  waitpid(child, &status, 0);
  EXPECT_FALSE(mzIsProcessAlive(static_cast<uint32_t>(child)));
}

TEST(MzDeadline, CarriesMillisecondsIntoSecondsAndKnowsNoTimeout) {
  const mzDeadlineS never(4294967295u);
  EXPECT_EQ(never.seconds, 4294967295LL);
  EXPECT_EQ(never.milliseconds, 0);
  EXPECT_TRUE(never.isInfinite());
  EXPECT_FALSE(never.hasPassed());

  const int64_t before = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
  // 1999 ms is one second and 999 ms, so the millisecond part nearly always overflows: at 500 ms
  // past a second the sum 1499 must carry one more second and leave 499.
  const mzDeadlineS soon(1999);
  const int64_t after = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  EXPECT_GE(soon.milliseconds, 0);
  EXPECT_LE(soon.milliseconds, 999);
  EXPECT_EQ(soon.flag, 0);
  const int64_t at = soon.seconds * 1000 + soon.milliseconds;
  // The deadline was made between the two clock readings, so it must lie between each of them plus
  // 1999.
  EXPECT_GE(at, before + 1999);
  EXPECT_LE(at, after + 1999);
  EXPECT_FALSE(soon.hasPassed());
  EXPECT_TRUE(mzDeadlineS(0).hasPassed());
}
