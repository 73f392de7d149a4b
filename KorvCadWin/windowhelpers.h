#pragma once
// Window services of the add-in: raising the host's main window and finding the current thread's
// main window; debugger output.
#include "KorvCore/loader/mzstring.h"
#include "win/window.h"

namespace KorvCadWin {

// Brings a window to the front: presses and releases Shift (so the system lets this process take
// the foreground), restores the window when it is minimised, then asks for the foreground. False
// for a null handle (nothing is touched) or when the foreground is refused.
bool setApplicationForegroundWindow(HWND window);

// The first visible window without owner among the current thread's top-level windows, in the
// order of EnumThreadWindows; null when there is none.
HWND getApplicationMainWindow();

// Writes the text (as UTF-8) to the debugger output.
void debugOutput(const mzComStringC& text);

}  // namespace KorvCadWin
