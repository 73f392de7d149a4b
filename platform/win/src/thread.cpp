/*
 * Provides Windows-style thread and process handles over pthreads and /proc. For _beginthreadex,
 * trampoline runs on the new thread, publishes its id, enters it in a by-id registry, calls the
 * start function and stores the result. Waiting on such a thread sleeps on its object's condition
 * variable and then joins it, while other threads and processes are polled. The registry holds
 * weak references, so opening a thread by id can find its existing object without keeping it
 * alive.
 */
#include "win/thread.h"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <map>
#include <thread>

#include "thread_objects.h"
#include "win/sync.h"

namespace {
using Clock = std::chrono::steady_clock;

bool pathExists(const char* path) {
  struct stat info;
  return ::stat(path, &info) == 0;
}

// The task folder lists this process's threads only, so an id from another process gives false. Id
// 0 means a thread whose id is not known yet.
bool taskExists(DWORD tid) {
  if (tid == 0) return false;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%u", static_cast<unsigned>(tid));
  return pathExists(path);
}

// Threads started by _beginthreadex, by id, while they exist.
struct StartedThreads {
  std::mutex lock;
  std::map<DWORD, std::weak_ptr<korvThreadObjectS>> byId;
};
StartedThreads& started() {
  static StartedThreads* s = new StartedThreads();  // kept to the very end
  return *s;
}

std::shared_ptr<korvThreadObjectS> startedThread(DWORD tid) {
  StartedThreads& s = started();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.byId.find(tid);
  return it == s.byId.end() ? nullptr : it->second.lock();
}

// The kernel can reuse an id, so the entry goes only if it has expired or still belongs to object;
// a newer thread's entry stays. Releasing current under the lock could run a destructor that calls
// this function again and locks the same mutex.
void forgetStarted(DWORD tid, const korvThreadObjectS* object) {
  std::shared_ptr<korvThreadObjectS> current;  // may be the last reference: released after the lock
  StartedThreads& s = started();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.byId.find(tid);
  if (it == s.byId.end()) return;
  current = it->second.lock();
  if (!current || current.get() == object) s.byId.erase(it);
}

// A thread not in the registry, such as the main one, gets a new object on each call.
std::shared_ptr<korvThreadObjectS> threadObjectFor(DWORD tid) {
  if (auto known = startedThread(tid)) return known;
  return std::make_shared<korvThreadObjectS>(tid, false);
}

struct StartBlock {
  std::shared_ptr<korvThreadObjectS> self;
  unsigned (*start)(void*);
  void* argument;
};

void* trampoline(void* raw) {
  StartBlock* block = static_cast<StartBlock*>(raw);
  // This reference keeps the object alive while the thread runs, even if every handle to it is
  // closed.
  std::shared_ptr<korvThreadObjectS> self = std::move(block->self);
  unsigned (*start)(void*) = block->start;
  void* argument = block->argument;
  delete block;
  {
    // _beginthreadex holds this lock until it waits, so native has been stored by the time the
    // thread gets past here.
    std::lock_guard<std::mutex> guard(self->lock);
    self->tid = GetCurrentThreadId();
  }
  {
    StartedThreads& s = started();
    std::lock_guard<std::mutex> guard(s.lock);
    // Assignment replaces an entry left by an ended thread with the same id. It comes before
    // start, so the function can find its own object.
    s.byId[self->tid] = self;
  }
  self->changed.notify_all();
  const unsigned result = start(argument);
  {
    std::lock_guard<std::mutex> guard(self->lock);
    self->code = result;
    self->returned = true;
  }
  self->changed.notify_all();
  return nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
korvThreadObjectS::~korvThreadObjectS() {
  // A pthread must be joined or detached to give back its resources. This can run on the thread
  // itself, when trampoline drops the last reference.
  if (startedHere && !reaped) pthread_detach(native);
  if (startedHere) forgetStarted(tid, this);
}

bool korvThreadObjectS::exists() const { return taskExists(tid); }

// A thread started here answers from its stored code, which outlives it. For others only existence
// is known, so an ended one gives 0.
DWORD korvThreadObjectS::exitCode() {
  if (startedHere) {
    std::lock_guard<std::mutex> guard(lock);
    return code;
  }
  return exists() ? STILL_ACTIVE : 0;
}

bool korvThreadObjectS::wait(DWORD milliseconds) {
  const bool forever = milliseconds == INFINITE;
  // With INFINITE the deadline is simply now, and the code below ignores it.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : milliseconds);
  if (!startedHere) {
    // Not ours to join: watch the process's task list.
    while (exists()) {
      // Checked after exists(), so a timeout of 0 still tests the thread once.
      if (!forever && Clock::now() >= deadline) return false;
      Sleep(1);
    }
    return true;
  }
  std::unique_lock<std::mutex> guard(lock);
  // The timeout covers only the wait for the start function to return; the join and the last wait
  // below have no deadline.
  auto done = [this] { return returned; };
  if (forever) {
    changed.wait(guard, done);
  } else if (!changed.wait_until(guard, deadline, done)) {
    return false;
  }
  // The function has returned; the thread ends right after. One waiter joins it, the others wait.
  if (!reaped && !joining) {
    joining = true;
    // Unlocked for the join, so that exitCode and GetThreadId calls from other threads don't stall
    // behind it.
    guard.unlock();
    pthread_join(native, nullptr);
    // The kernel drops the task a moment after the join returns.
    while (taskExists(tid)) std::this_thread::yield();
    // The id is free for reuse from here on, so a lookup must no longer lead to this object.
    forgetStarted(tid, this);
    guard.lock();
    reaped = true;
    joining = false;
    changed.notify_all();
  }
  changed.wait(guard, [this] { return reaped; });
  return true;
}

bool korvProcessObjectS::isThisProcess() const { return pid == GetCurrentProcessId(); }

bool korvProcessObjectS::exists() {
  if (isThisProcess()) return true;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%u/stat", static_cast<unsigned>(pid));
  FILE* file = std::fopen(path, "r");
  if (!file) return false;
  // "pid (name) S ...": the state follows the last ')'. Zombies have ended.
  char buffer[512];
  const size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
  std::fclose(file);
  buffer[n] = 0;
  const char* close = nullptr;
  for (const char* p = buffer; *p; ++p)
    if (*p == ')') close = p;
  // If the state can't be read from the text, the process counts as running, since its file was
  // there.
  if (!close || !close[1] || !close[2]) return true;
  const char state = close[2];
  return state != 'Z' && state != 'X' && state != 'x';
}

std::shared_ptr<korvKernelObjectS> korvCurrentThreadObject() { return threadObjectFor(GetCurrentThreadId()); }

std::shared_ptr<korvKernelObjectS> korvCurrentProcessObject() {
  return std::make_shared<korvProcessObjectS>(GetCurrentProcessId());
}

// ---------------------------------------------------------------------------------------------
uintptr_t _beginthreadex(void*, unsigned stackSize, unsigned (*start)(void*), void* argument, unsigned initFlags,
                         unsigned* threadId) {
  // Nonzero flags, such as a suspended start, are refused with 0.
  if (!start || initFlags != 0) return 0;
  auto self = std::make_shared<korvThreadObjectS>(0, true);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // PTHREAD_STACK_MIN is a long (a sysconf call) in current C libraries.
  if (stackSize) pthread_attr_setstacksize(&attr, std::max<size_t>(stackSize, static_cast<size_t>(PTHREAD_STACK_MIN)));
  auto* block = new StartBlock{self, start, argument};
  // Taken before the thread is created: trampoline can't set tid until the wait below releases the
  // lock, so its notification can't be missed.
  std::unique_lock<std::mutex> guard(self->lock);
  const int rc = pthread_create(&self->native, &attr, &trampoline, block);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    // trampoline frees the block, but it never ran.
    delete block;
    self->reaped = true;  // nothing to detach
    return 0;
  }
  self->changed.wait(guard, [&] { return self->tid != 0; });
  const DWORD tid = self->tid;
  guard.unlock();
  if (threadId) *threadId = tid;
  return reinterpret_cast<uintptr_t>(korvHandleInsert(std::move(self)));
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  std::shared_ptr<korvKernelObjectS> object = korvHandleLookup(handle);
  if (auto thread = std::dynamic_pointer_cast<korvThreadObjectS>(object)) {
    return thread->wait(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }
  if (auto process = std::dynamic_pointer_cast<korvProcessObjectS>(object)) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (process->exists()) {
      if (milliseconds != INFINITE && Clock::now() >= deadline) return WAIT_TIMEOUT;
      Sleep(1);
    }
    return WAIT_OBJECT_0;
  }
  // Reached for an unknown handle or an object that is neither thread nor process.
  return WAIT_FAILED;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
  auto object = korvHandleLookupAs<korvThreadObjectS>(thread);
  if (!object || !exitCode) return FALSE;
  *exitCode = object->exitCode();
  return TRUE;
}

DWORD GetThreadId(HANDLE thread) {
  auto object = korvHandleLookupAs<korvThreadObjectS>(thread);
  if (!object) return 0;
  // trampoline writes tid under this lock.
  std::lock_guard<std::mutex> guard(object->lock);
  return object->tid;
}

// A thread started here that still has an object shares it, so its exit code is available through
// the new handle too.
HANDLE OpenThread(DWORD, BOOL, DWORD threadId) {
  if (!taskExists(threadId)) return nullptr;
  return korvHandleInsert(threadObjectFor(threadId));
}

HANDLE OpenProcess(DWORD, BOOL, DWORD processId) {
  if (processId == 0) return nullptr;
  auto object = std::make_shared<korvProcessObjectS>(processId);
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%u", static_cast<unsigned>(processId));
  // An ended process that has not been reaped still has its folder, so it can be opened, but a
  // wait on it returns at once.
  if (!object->isThisProcess() && !pathExists(path)) return nullptr;
  return korvHandleInsert(std::move(object));
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode) {
  auto object = korvHandleLookupAs<korvProcessObjectS>(process);
  if (!object || !exitCode) return FALSE;
  *exitCode = object->exitCode();
  return TRUE;
}
