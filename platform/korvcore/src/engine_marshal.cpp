// The marshaller's call by name on another thread: the call is queued for the target thread, which
// runs it in its event wait; the caller waits for the outcome and serves its own queue meanwhile, so
// a call that comes back to the caller's thread still runs.
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <mutex>

#include "engine_core.h"

namespace korv::engine {
namespace {

constexpr mzEngineIIDS kDispatch = nameId("mzIDispatch");

struct PendingCallS {
  mzEngineDispatchI* target;
  const mzComStringC* name;
  uint32_t flags;
  const mzComVariantArrayC* arguments;
  mzComVariantC* result;
  mzComPtrT<mzIException>* exception;
  uint32_t code = 1;
  bool done = false;  // guarded by the engine's lock
};

// No exception leaves the engine: a call that raises one has failed.
uint32_t invokeGuarded(mzEngineDispatchI* target, const mzComStringC& name, uint32_t flags,
                       const mzComVariantArrayC& arguments, mzComVariantC& result,
                       mzComPtrT<mzIException>& exception) {
  try {
    return target->invokeByName(name, flags, arguments, result, exception);
  } catch (...) {
    return 1;
  }
}

void runPendingCall(void* context) {
  auto* call = static_cast<PendingCallS*>(context);
  const uint32_t code =
      invokeGuarded(call->target, *call->name, call->flags, *call->arguments, *call->result, *call->exception);
  EngineStateC& s = state();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    call->code = code;
    call->done = true;  // the waiter may return from here on: the call is not touched again
  }
  s.posted.notify_all();
}

bool threadExists(uint32_t threadId) {
  return syscall(SYS_tgkill, static_cast<pid_t>(getpid()), static_cast<pid_t>(threadId), 0) == 0;
}

// Takes a call that has not started yet out of the thread's queue; false when it was taken already.
bool withdraw(EngineStateC& s, uint32_t threadId, PendingCallS* call) {
  auto queue = s.queues.find(threadId);
  if (queue == s.queues.end()) return false;
  for (auto it = queue->second.begin(); it != queue->second.end(); ++it) {
    if (it->second == call) {
      queue->second.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace

uint32_t marshalInvoke(uint64_t threadId, const mzComPtrT<mzIDispatch>& target, const mzComStringC& name,
                       uint32_t flags, const mzComVariantArrayC& arguments, mzComVariantC& result,
                       mzComPtrT<mzIException>& exception) {
  // The holder keeps one pointer: the interface's mzIUnknown base.
  mzEngineUnknownI* held = *reinterpret_cast<mzEngineUnknownI* const*>(&target);
  if (!held || threadId == 0 || threadId > UINT32_MAX) return 1;
  mzEngineUnknownI* answer = nullptr;
  if (held->queryInterface(kDispatch, answer) != 0 || !answer) return 1;
  auto* dispatch = static_cast<mzEngineDispatchI*>(answer);
  const uint32_t thread = static_cast<uint32_t>(threadId);

  uint32_t code = 1;
  if (thread == currentThreadId()) {
    code = invokeGuarded(dispatch, name, flags, arguments, result, exception);
  } else {
    PendingCallS call{dispatch, &name, flags, &arguments, &result, &exception};
    EngineStateC& s = state();
    std::unique_lock<std::mutex> lock(s.lock);
    s.queues[thread].emplace_back(&runPendingCall, &call);
    s.posted.notify_all();
    const uint32_t self = currentThreadId();
    while (!call.done) {
      auto own = s.queues.find(self);
      if (own != s.queues.end() && !own->second.empty()) {
        lock.unlock();
        runEvents(0);
        lock.lock();
        continue;
      }
      // A thread that has ended never serves its queue.
      if (!threadExists(thread) && withdraw(s, thread, &call)) break;
      s.posted.wait_for(lock, std::chrono::milliseconds(10));
    }
    code = call.code;
  }
  dispatch->release();
  return code;
}

}  // namespace korv::engine
