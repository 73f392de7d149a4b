#pragma once
// Windows and their messages. There are no windows on this platform; the only windows are those
// of the dialog stand-ins while their callbacks run (the folder dialog, win/shell.h), which answer
// the messages their dialogs define.
#include <cstdint>

#include "win/types.h"

using LPARAM = intptr_t;
using WPARAM = uintptr_t;
using LRESULT = intptr_t;

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;

inline constexpr UINT WM_USER = 0x0400;

// Hands the message to the window and returns its answer; 0 for a window that does not answer
// messages.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
