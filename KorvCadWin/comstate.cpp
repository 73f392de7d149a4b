/*
 * Initialises COM once per thread by keeping the first result, even a failed one, in a
 * thread-local cell that the slot's clean-up disposes of.
 */
#include "KorvCadWin/comstate.h"

#include "KorvCore/loader/mztls.h"
#include "win/sync.h"

namespace KorvCadWin {
namespace {
// Reserved at load, before any thread asks for it.
const int32_t s_comStateSlot = mzTlsAllocSlot(&releaseThreadComState);
}  // namespace

int32_t threadComStateSlot() { return s_comStateSlot; }

HRESULT ensureThreadComInitialized() {
  void*& cell = mzTlsGetValueRef(s_comStateSlot);
  // The cell is a reference into the thread's table, so assigning to it below is what stores the
  // state for later calls.
  if (!cell) {
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    cell = new threadComStateS{result, GetCurrentThreadId()};
  }
  return static_cast<threadComStateS*>(cell)->result;
}

void releaseThreadComState(void* value) {
  if (!value) return;
  auto* state = static_cast<threadComStateS*>(value);
  if (state->result == 0 && state->threadId == GetCurrentThreadId()) CoUninitialize();
  delete state;
}

}  // namespace KorvCadWin
