#pragma once
// Window messages. There are no windows on this platform; the only windows are those of the
// dialog stand-ins while their callbacks run (the folder dialog, win/shell.h), which answer the
// messages their dialogs define.
#include "win/types.h"

inline constexpr UINT WM_USER = 0x0400;

// Hands the message to the window and returns its answer; 0 for a window that does not exist.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
