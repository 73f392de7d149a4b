#pragma once
// Kernel objects behind thread and process handles.
#include <pthread.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "handles.h"

struct korvThreadObjectS : korvKernelObjectS {
  explicit korvThreadObjectS(DWORD id, bool started) : tid(id), startedHere(started) {}
  ~korvThreadObjectS() override;

  // Whether the thread still exists in this process.
  bool exists() const;
  DWORD exitCode();
  // Waits until the thread has ended; false on time-out.
  bool wait(DWORD milliseconds);

  DWORD tid;
  const bool startedHere;  // started by _beginthreadex: its exit code and end are known exactly

  std::mutex lock;
  std::condition_variable changed;
  bool returned = false;     // its function has returned; code holds the result
  DWORD code = STILL_ACTIVE;
  pthread_t native{};
  bool joining = false;      // a waiter is joining the native thread
  bool reaped = false;       // joined and gone from the process
};

struct korvProcessObjectS : korvKernelObjectS {
  explicit korvProcessObjectS(DWORD id) : pid(id) {}
  bool isThisProcess() const;
  // Whether the process still runs.
  virtual bool exists();
  // STILL_ACTIVE while it runs, then its exit code where this process can know it (else 0).
  virtual DWORD exitCode() { return exists() ? STILL_ACTIVE : 0; }
  DWORD pid;
};

std::shared_ptr<korvKernelObjectS> korvCurrentThreadObject();
std::shared_ptr<korvKernelObjectS> korvCurrentProcessObject();
