// The process's error modes, one set per process (see shared_state.h).
#include "win/errormode.h"

#include <atomic>

#include "shared_state.h"

namespace {

struct errorModesS {
  std::atomic<UINT> system{0};
  std::atomic<int> runtime{_OUT_TO_DEFAULT};
  std::atomic<_purecall_handler> pureCall{nullptr};
};

KORV_WIN_SHARED_STATE(errorModesS, modes, korv_win_shared_error_modes)

}  // namespace

// Returns the mode it replaces so that a caller can put it back; the exchange makes reading and
// writing one atomic step.
UINT SetErrorMode(UINT mode) { return modes().system.exchange(mode); }

UINT GetErrorMode() { return modes().system.load(); }

int _set_error_mode(int mode) {
  // A query rather than a mode: it must be answered before the range check and leaves the stored
  // value alone.
  if (mode == _REPORT_ERRMODE) return modes().runtime.load();
  if (mode < _OUT_TO_DEFAULT || mode > _OUT_TO_MSGBOX) return -1;
  return modes().runtime.exchange(mode);
}

_purecall_handler _set_purecall_handler(_purecall_handler handler) { return modes().pureCall.exchange(handler); }

_purecall_handler _get_purecall_handler() { return modes().pureCall.load(); }
