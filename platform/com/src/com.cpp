/*
 * Counts COM initialisations per thread: the first fixes the mode, and repeats in that mode only
 * raise the count.
 */
#include "com/com.h"

namespace {
struct ThreadComState {
  int32_t count = 0;
  DWORD mode = 0;  // valid while count > 0
};
thread_local ThreadComState t_com;

// Only the apartment bit is compared, so other flags cause no mode conflict.
DWORD modeOf(DWORD coInit) { return coInit & COINIT_APARTMENTTHREADED; }
}  // namespace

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

void CoUninitialize() {
  if (t_com.count > 0) --t_com.count;
}

int32_t korvComInitCount() { return t_com.count; }
