#pragma once
// Each thread's result of COM initialisation for the window helpers, kept in a thread-local slot
// that is reserved when the library is loaded.
#include <cstdint>

#include "com/com.h"

namespace KorvCadWin {

// The value of one thread's cell. The result comes first, so the value's address is the address
// of the 32-bit result; the id of the thread that made the call comes with it.
struct threadComStateS {
  int32_t result;
  uint32_t threadId;
};

// The slot number of the per-thread COM state.
int32_t threadComStateSlot();

// Initialises COM (apartment-threaded) for the calling thread on its first call and keeps the
// result in the thread's cell; later calls return the kept result.
HRESULT ensureThreadComInitialized();

// Clean-up function of the slot: when the kept result is 0 (this thread's call initialised COM),
// ends the thread's COM use, then frees the value. Null: nothing happens. COM use is per thread,
// so it is ended only when running on the thread that made the call; a value disposed of from
// another thread (the thread has ended) is only freed.
void releaseThreadComState(void* value);

}  // namespace KorvCadWin
