#include <gtest/gtest.h>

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
