/*
 * Keeps one message filter per thread, holding a reference to it; registering a new one hands the
 * old reference to the caller or releases it.
 */
#include "com/msgfilter.h"

#include "com/com.h"

namespace {
thread_local IMessageFilter* t_filter = nullptr;
}  // namespace

void korvDropThreadMessageFilter() {
  if (IMessageFilter* filter = t_filter) {
    // Cleared first, so code run by Release finds no filter.
    t_filter = nullptr;
    filter->Release();
  }
}

HRESULT CoRegisterMessageFilter(IMessageFilter* filter, IMessageFilter** previous) {
  if (korvComInitCount() <= 0) return CO_E_NOTINITIALIZED;
  if (filter) filter->AddRef();
  IMessageFilter* old = t_filter;
  t_filter = filter;
  if (previous)
    *previous = old;
  else if (old)
    old->Release();
  return S_OK;
}

IMessageFilter* korvCurrentMessageFilter() {
  if (t_filter) t_filter->AddRef();
  return t_filter;
}
