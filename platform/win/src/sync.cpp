#include "win/sync.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace {
pthread_mutex_t* native(CRITICAL_SECTION* cs) { return reinterpret_cast<pthread_mutex_t*>(cs->opaque); }
static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION::opaque));
static_assert(alignof(pthread_mutex_t) <= alignof(CRITICAL_SECTION));
}  // namespace

void InitializeCriticalSection(CRITICAL_SECTION* cs) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(native(cs), &attr);
  pthread_mutexattr_destroy(&attr);
}

void DeleteCriticalSection(CRITICAL_SECTION* cs) { pthread_mutex_destroy(native(cs)); }
void EnterCriticalSection(CRITICAL_SECTION* cs) { pthread_mutex_lock(native(cs)); }
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs) { return pthread_mutex_trylock(native(cs)) == 0 ? TRUE : FALSE; }
void LeaveCriticalSection(CRITICAL_SECTION* cs) { pthread_mutex_unlock(native(cs)); }

void Sleep(DWORD milliseconds) {
  timespec ts{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
  }
}

namespace {
// The calling thread's id, read from the kernel once per thread (0: not read yet; no thread has
// id 0). A forked child's one thread keeps the forking thread's cell but has an id of its own:
// the child handler empties the cell.
thread_local DWORD t_threadId = 0;
void forgetThreadIdInChild() { t_threadId = 0; }
const int g_forkHandler = pthread_atfork(nullptr, nullptr, &forgetThreadIdInChild);
}  // namespace

DWORD GetCurrentThreadId() {
  DWORD id = t_threadId;
  if (id == 0) t_threadId = id = static_cast<DWORD>(syscall(SYS_gettid));
  return id;
}
DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
