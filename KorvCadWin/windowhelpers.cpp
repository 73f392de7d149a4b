/*
 * Raises a window to the foreground, finds the current thread's main window by enumerating its
 * windows with a callback, and passes text to the debugger.
 */
#include "KorvCadWin/windowhelpers.h"

#include "KorvCore/loader/mzlog.h"
#include "win/debug.h"
#include "win/sync.h"

namespace KorvCadWin {
namespace {

// The parameter carries the address of the caller's HWND. TRUE moves on to the next window, FALSE
// ends the enumeration, so the first match is the one kept.
BOOL keepFirstMainWindow(HWND window, LPARAM parameter) {
  if (!(static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)) & WS_VISIBLE)) return TRUE;
  if (GetWindow(window, GW_OWNER) != nullptr) return TRUE;
  *reinterpret_cast<HWND*>(parameter) = window;
  return FALSE;
}

}  // namespace

bool setApplicationForegroundWindow(HWND window) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "setApplicationForegroundWindow(window)", setApplicationForegroundWindow(window));
  if (!window) return false;
  keybd_event(VK_SHIFT, 0, 0, 0);
  keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
  // SetForegroundWindow alone would leave a minimised window minimised.
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  return SetForegroundWindow(window) != FALSE;
}

HWND getApplicationMainWindow() {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "getApplicationMainWindow()", getApplicationMainWindow());
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &keepFirstMainWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

void debugOutput(const mzComStringC& text) { OutputDebugStringA(text.toStdString().c_str()); }

}  // namespace KorvCadWin
