#pragma once
// Message filters: a thread's answers to incoming calls and to calls that the callee rejected.
#include "com/unknwn.h"

struct HTASK__;
using HTASK = HTASK__*;

struct INTERFACEINFO {
  IUnknown* pUnk;
  IID iid;
  WORD wMethod;
};
using LPINTERFACEINFO = INTERFACEINFO*;

inline constexpr DWORD CALLTYPE_TOPLEVEL = 1;
inline constexpr DWORD CALLTYPE_NESTED = 2;
inline constexpr DWORD CALLTYPE_ASYNC = 3;
inline constexpr DWORD CALLTYPE_TOPLEVEL_CALLPENDING = 4;
inline constexpr DWORD CALLTYPE_ASYNC_CALLPENDING = 5;

inline constexpr DWORD SERVERCALL_ISHANDLED = 0;
inline constexpr DWORD SERVERCALL_REJECTED = 1;
inline constexpr DWORD SERVERCALL_RETRYLATER = 2;

inline constexpr DWORD PENDINGTYPE_TOPLEVEL = 1;
inline constexpr DWORD PENDINGTYPE_NESTED = 2;

inline constexpr DWORD PENDINGMSG_CANCELCALL = 0;
inline constexpr DWORD PENDINGMSG_WAITNOPROCESS = 1;
inline constexpr DWORD PENDINGMSG_WAITDEFPROCESS = 2;

class IMessageFilter : public IUnknown {
 public:
  virtual DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD callType, HTASK caller, DWORD tickCount,
                                                     LPINTERFACEINFO info) = 0;
  // Milliseconds to wait before retrying a rejected call (0-99: at once), or (DWORD)-1 to cancel it.
  virtual DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK callee, DWORD tickCount, DWORD rejectType) = 0;
  virtual DWORD STDMETHODCALLTYPE MessagePending(HTASK callee, DWORD tickCount, DWORD pendingType) = 0;

 protected:
  ~IMessageFilter() = default;
};
using LPMESSAGEFILTER = IMessageFilter*;

KORV_DEFINE_IID(IMessageFilter, "00000016-0000-0000-C000-000000000046");

// Makes `filter` (AddRef'd; null removes it) the calling thread's message filter and hands the one
// registered before to *previous (the caller owns that reference; previous may be null, then it is
// released). S_OK; CO_E_NOTINITIALIZED when the thread has not initialised COM.
KORVOLE_API HRESULT CoRegisterMessageFilter(IMessageFilter* filter, IMessageFilter** previous);
// The calling thread's current message filter, AddRef'd, or null (for callers that retry rejected
// calls, and for diagnostics).
KORVOLE_API IMessageFilter* korvCurrentMessageFilter();
