/*
 * Exercises the Win32 thread, process and thread-local-storage calls against real host threads and
 * forked children. Workers are held at an atomic flag, so a test can look at a thread while it
 * surely runs, then let it end and ask the same handles again. The thread tests poll until the
 * worker has published its data before they use it, and open the flag only after the checks on the
 * running state. The process test needs the child ended but not yet reaped.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "win/handle.h"
#include "win/sync.h"
#include "win/thread.h"
#include "win/tls.h"

namespace {
// Shared by a test and its worker, hence the atomics. It lives on the test's stack, so the test
// must wait for the worker's end before it returns.
struct Gate {
  std::atomic<bool> open{false};
  std::atomic<DWORD> seenId{0};
  std::atomic<HANDLE> ownCopy{nullptr};
};

unsigned waitAtGate(void* raw) {
  auto* gate = static_cast<Gate*>(raw);
  gate->seenId = GetCurrentThreadId();
  HANDLE copy = nullptr;
  // GetCurrentThread yields a pseudo-handle that means whichever thread uses it; duplicating it
  // makes a real handle that the test's thread can use for this worker.
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &copy, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  // Published last: the test polls for this handle, so once it is non-null seenId is set as well.
  gate->ownCopy = copy;
  while (!gate->open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 42;
}

// A thread that is gone from the process can no longer be opened; the kernel drops it a moment
// after a join returns.
bool goneSoon(DWORD tid) {
  // At most 2000 tries with a pause of 1 ms each, so a thread that stays makes the test fail
  // instead of hanging.
  for (int i = 0; i < 2000; ++i) {
    HANDLE h = OpenThread(THREAD_QUERY_INFORMATION, FALSE, tid);
    if (!h) return true;
    CloseHandle(h);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}
}  // namespace

TEST(ThreadHandles, StartedThreadReportsStillActiveThenItsResult) {
  Gate gate;
  unsigned tid = 0;
  HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &waitAtGate, &gate, 0, &tid));
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(tid, GetThreadId(thread));
  while (!gate.ownCopy) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(gate.seenId.load(), tid);

  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  // The gate is still closed, so a wait of 5 ms has to run out.
  EXPECT_EQ(WaitForSingleObject(thread, 5), WAIT_TIMEOUT);
  HANDLE opened = OpenThread(THREAD_QUERY_INFORMATION, FALSE, tid);
  EXPECT_NE(opened, nullptr);

  gate.open = true;
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  // Every handle to the thread, however it was made, sees the same end.
  for (HANDLE h : {thread, opened, gate.ownCopy.load()}) {
    ASSERT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
  }
  EXPECT_EQ(OpenThread(THREAD_QUERY_INFORMATION, FALSE, tid), nullptr);  // gone once the wait returned

  EXPECT_TRUE(CloseHandle(thread));
  EXPECT_FALSE(CloseHandle(thread));  // closed already
  EXPECT_TRUE(GetExitCodeThread(opened, &code));  // the other handles live on
  EXPECT_TRUE(CloseHandle(opened));
  EXPECT_TRUE(CloseHandle(gate.ownCopy));
  EXPECT_FALSE(CloseHandle(GetCurrentThread()));  // pseudo-handles are never closed
}

TEST(ThreadHandles, ThreadsStartedElsewhereCanBeOpenedWhileTheyExist) {
  std::atomic<bool> release{false};
  std::atomic<DWORD> tid{0};
  std::thread other([&] {
    tid = GetCurrentThreadId();
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (!tid) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  HANDLE h = OpenThread(THREAD_QUERY_INFORMATION, FALSE, tid);
  ASSERT_NE(h, nullptr);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  release = true;
  other.join();
  // A standard-library thread has no Win32 result, so below the code is only required to differ
  // from STILL_ACTIVE.
  EXPECT_EQ(WaitForSingleObject(h, 2000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_NE(code, STILL_ACTIVE);
  CloseHandle(h);
  EXPECT_TRUE(goneSoon(tid));
  EXPECT_EQ(OpenThread(THREAD_QUERY_INFORMATION, FALSE, 0), nullptr);
}

TEST(ProcessHandles, ThisProcessIsActiveAnEndedChildIsNot) {
  HANDLE self = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, GetCurrentProcessId());
  ASSERT_NE(self, nullptr);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(self, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  CloseHandle(self);

  const pid_t child = fork();
  // _exit ends the child at once, without running the exit handlers or flushing the buffers it
  // inherited from the test program.
  if (child == 0) _exit(3);
  ASSERT_GT(child, 0);
  HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(child));
  ASSERT_NE(h, nullptr);  // alive or a zombie until reaped
  EXPECT_EQ(WaitForSingleObject(h, 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(h, &code));
  EXPECT_NE(code, STILL_ACTIVE);
  CloseHandle(h);
  int status = 0;
  // Reaping removes the zombie; only after this can the process id no longer be opened.
  waitpid(child, &status, 0);
  EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(child)), nullptr);
}

TEST(ThreadLocalStorage, ValuesArePerThreadAndIndex) {
  const DWORD a = TlsAlloc();
  const DWORD b = TlsAlloc();
  ASSERT_NE(a, TLS_OUT_OF_INDEXES);
  ASSERT_NE(a, b);
  int x = 0, y = 0;
  EXPECT_EQ(TlsGetValue(a), nullptr);
  EXPECT_TRUE(TlsSetValue(a, &x));
  EXPECT_TRUE(TlsSetValue(b, &y));
  // The new thread starts with null in slot a although this thread stored &x there, and its own &y
  // must leave &x untouched.
  std::thread([&] {
    EXPECT_EQ(TlsGetValue(a), nullptr);
    TlsSetValue(a, &y);
    EXPECT_EQ(TlsGetValue(a), &y);
  }).join();
  EXPECT_EQ(TlsGetValue(a), &x);
  EXPECT_EQ(TlsGetValue(b), &y);
  EXPECT_TRUE(TlsFree(a));
  // A freed index is invalid: freeing it again or storing through it fails.
  EXPECT_FALSE(TlsFree(a));
  EXPECT_FALSE(TlsSetValue(a, &x));
  EXPECT_TRUE(TlsFree(b));
}
