#pragma once
// A handle to one thread, deadlines for waits with a time-out, and liveness tests by id.
#include <cstdint>

#include "win/types.h"

class mzThreadC {
 public:
  using ThreadFunctionF = uint32_t (*)(void* argument);

  mzThreadC() = default;
  explicit mzThreadC(HANDLE handle) : m_handle(handle) {}
  // A copy holds its own handle to the same thread, with full access.
  mzThreadC(const mzThreadC& other);
  mzThreadC& operator=(const mzThreadC& other);
  mzThreadC(mzThreadC&& other) noexcept { swap(other); }
  mzThreadC& operator=(mzThreadC&& other) noexcept;
  ~mzThreadC() { close(); }

  // The calling thread, through a handle of its own.
  static mzThreadC current();

  // Starts function(argument) on a new thread; its result becomes the exit code. False when this
  // object already holds a thread or the thread could not be started.
  bool start(ThreadFunctionF function, void* argument);

  bool isRunning() const;        // has a handle and the thread's exit code reads still-active
  bool isCurrent() const;        // running, and it is the calling thread
  bool isCallingThread() const;  // its id is the calling thread's (no running test)

  // Waits for the thread to end, stores its exit code when a place is given and closes the
  // handle. False when there is no handle.
  bool join(uint32_t* exitCode = nullptr);
  // Ending another thread from outside cannot be done safely on this platform: never does
  // anything and returns false.
  bool terminate();

  void close();  // closes the handle (the id stays)
  void clear();  // forgets handle and id without closing
  void swap(mzThreadC& other) noexcept;

  HANDLE handle() const { return m_handle; }
  uint32_t id() const { return m_id; }

 private:
  HANDLE m_handle = nullptr;
  uint32_t m_id = 0;
};

// A point in time for waits with a time-out: seconds since 1970-01-01 UTC and milliseconds.
struct mzDeadlineS {
  static constexpr uint32_t kNoTimeout = 0xFFFFFFFFu;

  // Now plus the time-out; kNoTimeout means no deadline (seconds 4294967295, milliseconds 0).
  explicit mzDeadlineS(uint32_t timeoutMilliseconds);

  bool isInfinite() const { return seconds == 4294967295LL && milliseconds == 0; }
  bool hasPassed() const;

  int64_t seconds = 0;
  int64_t milliseconds = 0;
  uint8_t flag = 0;
};

// Whether a process or thread (of this process) with the id exists and has not ended.
bool mzIsProcessAlive(uint32_t processId);
bool mzIsThreadAlive(uint32_t threadId);
