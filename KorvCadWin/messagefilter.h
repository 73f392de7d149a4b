#pragma once
// The COM message filter of the add-in's thread: handles every incoming call, cancels rejected
// calls, and retries calls that the callee asked to retry later, for a bounded time.
#include "com/msgfilter.h"

namespace KorvCadWin {

class IMessageFilterImpl : public IMessageFilter {
 public:
  // The delay before a retry, and how long (since the call began) a call the callee keeps asking
  // to retry later is retried before it is cancelled.
  static constexpr DWORD kRetryDelayMs = 5000;
  static constexpr DWORD kRetryWindowMs = 60000;

  // Registers the object as the calling thread's message filter (the thread must have initialised
  // COM), keeping the filter registered before.
  IMessageFilterImpl();
  // Registers the previous filter again. Destroy the object on the thread that created it.
  virtual ~IMessageFilterImpl();
  IMessageFilterImpl(const IMessageFilterImpl&) = delete;
  IMessageFilterImpl& operator=(const IMessageFilterImpl&) = delete;

  // IUnknown and IMessageFilter: the object itself; E_NOINTERFACE otherwise. AddRef and Release
  // only count: the owner creates and destroys the object.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // SERVERCALL_ISHANDLED for every call.
  DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD callType, HTASK caller, DWORD tickCount,
                                             LPINTERFACEINFO info) override;
  // SERVERCALL_REJECTED: (DWORD)-1, the call is cancelled. SERVERCALL_RETRYLATER: kRetryDelayMs,
  // until the call has waited kRetryWindowMs (tickCount counts from its start); then -1.
  DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK callee, DWORD tickCount, DWORD rejectType) override;
  // PENDINGMSG_WAITNOPROCESS.
  DWORD STDMETHODCALLTYPE MessagePending(HTASK callee, DWORD tickCount, DWORD pendingType) override;

  // Whether the registration succeeded, and the reference count (for diagnostics).
  bool registered() const { return m_registered; }
  int count() const { return m_count; }

 private:
  IMessageFilter* m_previous = nullptr;
  int m_count = 1;
  bool m_registered = false;
};

}  // namespace KorvCadWin
