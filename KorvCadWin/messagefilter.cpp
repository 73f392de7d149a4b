/*
 * Installs the object as the thread's COM message filter for as long as it lives and answers COM's
 * questions about incoming, rejected and pending calls by fixed rules. The constructor keeps the
 * displaced filter and the destructor puts it back, so nested filters must be destroyed in reverse
 * order of creation.
 */
#include "KorvCadWin/messagefilter.h"

namespace KorvCadWin {

IMessageFilterImpl::IMessageFilterImpl() { m_registered = SUCCEEDED(CoRegisterMessageFilter(this, &m_previous)); }

IMessageFilterImpl::~IMessageFilterImpl() {
  if (!m_registered) return;
  IMessageFilter* current = nullptr;
  // Hands back the filter being displaced, whose registration reference is released next.
  CoRegisterMessageFilter(m_previous, &current);
  if (current) current->Release();
  if (m_previous) m_previous->Release();  // the registration holds its own reference again
}

HRESULT IMessageFilterImpl::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMessageFilter)) {
    *object = static_cast<IMessageFilter*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG IMessageFilterImpl::AddRef() { return static_cast<ULONG>(++m_count); }

ULONG IMessageFilterImpl::Release() { return static_cast<ULONG>(--m_count); }

DWORD IMessageFilterImpl::HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) { return SERVERCALL_ISHANDLED; }

DWORD IMessageFilterImpl::RetryRejectedCall(HTASK, DWORD tickCount, DWORD rejectType) {
  if (rejectType == SERVERCALL_REJECTED) return static_cast<DWORD>(-1);
  // A callee that keeps asking to retry later would otherwise block this thread for ever.
  if (tickCount >= kRetryWindowMs) return static_cast<DWORD>(-1);
  // After a wait of 59999 ms one more retry follows; at 60000 the call is cancelled.
  return kRetryDelayMs;
}

DWORD IMessageFilterImpl::MessagePending(HTASK, DWORD, DWORD) { return PENDINGMSG_WAITNOPROCESS; }

}  // namespace KorvCadWin
