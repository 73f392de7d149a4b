#pragma once
// Top-level windows without a screen: each window is a record of its class name, title, style,
// rectangle and owner; painting does nothing. The desktop window is a fixed window of 1920 x 1080
// pixels at (0, 0); there is no foreground window until one is set. Every change of a window's
// text is kept in a sink that tests read.
#include <cstdint>
#include <string>
#include <vector>

#include "win/types.h"

using LPARAM = intptr_t;
using WPARAM = uintptr_t;
using LRESULT = intptr_t;

inline constexpr DWORD WS_POPUP = 0x80000000u;
inline constexpr DWORD WS_VISIBLE = 0x10000000u;
inline constexpr DWORD BS_FLAT = 0x00008000u;
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;

inline constexpr UINT WM_USER = 0x0400;

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

// A new window; null for a null class name or a non-positive size.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HANDLE menu, HINSTANCE instance, LPVOID parameter);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);
// Copies the text with its terminator, cut to fit; the number of characters copied.
int GetWindowTextW(HWND window, LPWSTR buffer, int capacity);
BOOL SetWindowTextW(HWND window, LPCWSTR text);
BOOL GetWindowRect(HWND window, RECT* rect);
HWND GetDesktopWindow();
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND window);
BOOL UpdateWindow(HWND window);
// Hands the message to the window and returns its answer; 0 for a window that does not answer
// messages (only the dialog stand-ins' windows answer the messages their dialogs define).
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- test interface -------------------------------------------------------------------------
struct korvWindowEventS {
  HWND window;
  std::u16string className;
  std::u16string text;  // the title at creation, the new text, or the last text when destroyed
  enum KindE { Created, TextSet, Destroyed } kind;
  RECT rect;  // at the time of the event
};

// The events since the last call, oldest first; the sink is emptied.
std::vector<korvWindowEventS> korvTakeWindowEvents();
// Sets the foreground window (null: none).
void korvSetForegroundWindow(HWND window);
