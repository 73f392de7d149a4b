/*
 * Counts COM initialisations for each thread and holds the apartment mode set by the first one
 * until the count returns to zero. The Ole pair runs on top of the Co pair, with its own count of
 * the calls it made. The last CoUninitialize also drops the thread's message filter.
 */
#include "com/com.h"

#include "com/msgfilter.h"

namespace {
struct ThreadComState {
  int32_t count = 0;
  int32_t oleCount = 0;
  DWORD mode = 0;  // valid while count > 0
};
thread_local ThreadComState t_com;

DWORD modeOf(DWORD coInit) { return coInit & COINIT_APARTMENTTHREADED; }
}  // namespace

// The thread's message filter goes with its last COM initialisation (msgfilter.cpp).
void korvDropThreadMessageFilter();

HRESULT CoInitializeEx(void*, DWORD coInit) {
  const DWORD mode = modeOf(coInit);
  if (t_com.count > 0) {
    if (t_com.mode != mode) return RPC_E_CHANGED_MODE;
    ++t_com.count;
    return S_FALSE;
  }
  t_com.count = 1;
  t_com.mode = mode;
  return S_OK;
}

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  if (t_com.count <= 0) return;
  if (--t_com.count == 0) korvDropThreadMessageFilter();
}

HRESULT OleInitialize(void* reserved) {
  const HRESULT hr = CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
  if (SUCCEEDED(hr)) ++t_com.oleCount;
  return hr;
}

void OleUninitialize() {
  // Without this check an unmatched call would undo an initialisation made through CoInitializeEx.
  if (t_com.oleCount <= 0) return;
  --t_com.oleCount;
  CoUninitialize();
}

int32_t korvComInitCount() { return t_com.count; }
