#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "win/sync.h"

TEST(CriticalSection, IsReentrantAndExcludesOtherThreads) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);  // re-entrant for the owner
  bool otherGotIt = true;
  std::thread other([&] { otherGotIt = TryEnterCriticalSection(&cs) != FALSE; });
  other.join();
  EXPECT_FALSE(otherGotIt);
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  std::thread again([&] {
    otherGotIt = TryEnterCriticalSection(&cs) != FALSE;
    if (otherGotIt) LeaveCriticalSection(&cs);
  });
  again.join();
  EXPECT_TRUE(otherGotIt);
  DeleteCriticalSection(&cs);
}

TEST(ThreadIds, DifferPerThreadAndAreNonZero) {
  const DWORD mine = GetCurrentThreadId();
  DWORD theirs = 0;
  std::thread([&] { theirs = GetCurrentThreadId(); }).join();
  EXPECT_NE(mine, 0u);
  EXPECT_NE(theirs, 0u);
  EXPECT_NE(mine, theirs);
}

DWORD kernelThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

// The id is kept per thread: every thread, also one started after others have ended (whose id the
// kernel may hand out again), reads its own, on every read.
TEST(ThreadIds, EachThreadReadsItsOwnIdAgainAndAgain) {
  EXPECT_EQ(GetCurrentThreadId(), kernelThreadId());
  for (int round = 0; round < 3; ++round) {
    std::vector<std::thread> threads;
    std::vector<int> right(8, 0);
    for (size_t i = 0; i < right.size(); ++i)
      threads.emplace_back([&right, i] {
        const DWORD first = GetCurrentThreadId();
        right[i] = first == kernelThreadId() && GetCurrentThreadId() == first;
      });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(right, std::vector<int>(8, 1)) << "round " << round;
  }
  EXPECT_EQ(GetCurrentThreadId(), kernelThreadId());
}

// A forked child's one thread has an id of its own (its process id), not the forking thread's.
TEST(ThreadIds, AForkedChildReadsItsOwnId) {
  const DWORD parent = GetCurrentThreadId();
  const pid_t child = fork();
  if (child == 0) {
    const DWORD id = GetCurrentThreadId();
    _exit(id != parent && id == static_cast<DWORD>(getpid()) && id == kernelThreadId() ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(GetCurrentThreadId(), parent);
}
