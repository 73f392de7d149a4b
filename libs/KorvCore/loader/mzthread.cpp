/*
 * Owns a thread handle on behalf of one object, and answers questions about time-outs and about
 * threads and processes known only by id. A thread begins in start, which packs function and
 * argument into a heap block that the new thread frees; join later waits, reads the exit code and
 * closes the handle. Closing or joining leaves the id in place, and holding a handle is what bars
 * another start. Copies duplicate the handle, so each object closes only its own.
 */
#include "KorvCore/loader/mzthread.h"

#include <chrono>
#include <new>
#include <utility>

#include "KorvCore/loader/mzprocess.h"
#include "win/thread.h"

namespace {
struct StartBlockS {
  mzThreadC::ThreadFunctionF function;
  void* argument;
};

// Adapts the caller's function to the signature _beginthreadex expects. The block belongs to the
// new thread from here on.
unsigned threadTrampoline(void* raw) {
  StartBlockS* block = static_cast<StartBlockS*>(raw);
  const uint32_t result = block->function(block->argument);
  delete block;
  return result;
}

HANDLE duplicateForThisProcess(HANDLE source) {
  HANDLE copy = nullptr;
  if (!source) return nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), source, GetCurrentProcess(), &copy, THREAD_ALL_ACCESS, FALSE, 0))
    return nullptr;
  return copy;
}
}  // namespace

mzThreadC::mzThreadC(const mzThreadC& other) : m_handle(duplicateForThisProcess(other.m_handle)), m_id(other.m_id) {}

mzThreadC& mzThreadC::operator=(const mzThreadC& other) {
  if (this != &other) {
    mzThreadC copy(other);
    swap(copy);
  }
  return *this;
}

mzThreadC& mzThreadC::operator=(mzThreadC&& other) noexcept {
  if (this != &other) {
    // Close, then clear, then swap: the old handle would otherwise pass to the source, and so
    // would the old id. The source ends up with no handle and id 0.
    close();
    clear();
    swap(other);
  }
  return *this;
}

mzThreadC mzThreadC::current() {
  // GetCurrentThread gives a pseudo handle that means whichever thread uses it, so it is
  // duplicated into a real one that still names this thread when used elsewhere.
  mzThreadC self(duplicateForThisProcess(GetCurrentThread()));
  self.m_id = GetCurrentThreadId();
  return self;
}

bool mzThreadC::start(ThreadFunctionF function, void* argument) {
  if (m_handle || !function) return false;
  StartBlockS* block = new (std::nothrow) StartBlockS{function, argument};
  if (!block) return false;
  unsigned id = 0;
  const uintptr_t handle = _beginthreadex(nullptr, 0, &threadTrampoline, block, 0, &id);
  if (!handle) {
    // No thread took over the block, so it is still ours to free.
    delete block;
    return false;
  }
  m_handle = reinterpret_cast<HANDLE>(handle);
  m_id = id;
  return true;
}

bool mzThreadC::isRunning() const {
  if (!m_handle) return false;
  DWORD code = 0;
  return GetExitCodeThread(m_handle, &code) && code == STILL_ACTIVE;
}

bool mzThreadC::isCurrent() const { return isRunning() && isCallingThread(); }
bool mzThreadC::isCallingThread() const { return m_id == GetCurrentThreadId(); }

bool mzThreadC::join(uint32_t* exitCode) {
  if (!m_handle) return false;
  // Waits without limit, so a thread must not join itself.
  WaitForSingleObject(m_handle, INFINITE);
  DWORD code = 0;
  GetExitCodeThread(m_handle, &code);
  if (exitCode) *exitCode = code;
  CloseHandle(m_handle);
  m_handle = nullptr;
  return true;
}

bool mzThreadC::terminate() { return false; }

void mzThreadC::close() {
  if (!m_handle) return;
  CloseHandle(m_handle);
  m_handle = nullptr;
}

void mzThreadC::clear() {
  m_handle = nullptr;
  m_id = 0;
}

void mzThreadC::swap(mzThreadC& other) noexcept {
  std::swap(m_handle, other.m_handle);
  std::swap(m_id, other.m_id);
}

// ---------------------------------------------------------------------------------------------
mzDeadlineS::mzDeadlineS(uint32_t timeoutMilliseconds) {
  if (timeoutMilliseconds == kNoTimeout) {
    seconds = 4294967295LL;
    milliseconds = 0;
    return;
  }
  const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  // The sum is made in 64 bits and then split: at 10250 ms a time-out of 1500 gives 11750, stored
  // as 11 seconds and 750 milliseconds.
  const int64_t at = now + timeoutMilliseconds;
  seconds = at / 1000;
  milliseconds = at % 1000;
}

bool mzDeadlineS::hasPassed() const {
  if (isInfinite()) return false;
  const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  return now >= seconds * 1000 + milliseconds;
}

// ---------------------------------------------------------------------------------------------
bool mzIsProcessAlive(uint32_t processId) {
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_DUP_HANDLE, FALSE, processId);
  if (!process) return false;
  DWORD code = 0;
  const bool alive = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  CloseHandle(process);
  return alive;
}

bool mzIsThreadAlive(uint32_t threadId) {
  HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, threadId);
  if (!thread) return false;
  DWORD code = 0;
  const bool alive = GetExitCodeThread(thread, &code) && code == STILL_ACTIVE;
  CloseHandle(thread);
  return alive;
}
