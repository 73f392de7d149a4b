#pragma once
// Windows as a table of handles: each window has a class name, a title, a style, a rectangle, its
// creating thread, a parent (child windows) or an owner (top-level windows), its children and
// named properties. Top-level windows keep a Z order (newest and foreground on top). The desktop
// window is a fixed window of 1920 x 1080 pixels at (0, 0) that owns the windows created with it as
// their parent; it is never destroyed. There is no message processing (only the dialog stand-ins'
// windows answer the messages their dialogs define, see SendMessageW); painting does nothing; the
// keyboard keeps the state of the keys that keybd_event pressed. Creation, text changes and
// destruction are kept in an event sink that tests read.
#include <cstdint>
#include <string>
#include <vector>

#include "win/types.h"

using LPARAM = intptr_t;
using WPARAM = uintptr_t;
using LRESULT = intptr_t;
struct HMENU__;
using HMENU = HMENU__*;
using WNDENUMPROC = BOOL (*)(HWND window, LPARAM parameter);

struct POINT {
  LONG x;
  LONG y;
};
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;

inline constexpr DWORD BS_FLAT = 0x00008000;

inline constexpr UINT WM_USER = 0x0400;

inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;

inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

inline constexpr BYTE VK_SHIFT = 0x10;
inline constexpr BYTE VK_CONTROL = 0x11;
inline constexpr BYTE VK_MENU = 0x12;
inline constexpr DWORD KEYEVENTF_EXTENDEDKEY = 0x1;
inline constexpr DWORD KEYEVENTF_KEYUP = 0x2;

// A new window of the calling thread. With WS_CHILD, `parent` is its parent (it must exist);
// otherwise `parent` is its owner (null or an existing window). The class name is kept as given.
// Null for a null class name, a non-positive size, a child without parent or an unknown
// parent/owner.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter);
// Destroys the window, its children and the windows it owns. FALSE for an unknown handle.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
// Visible: the window and all its parents have WS_VISIBLE.
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);
// Shows, hides, minimises (WS_MINIMIZE), maximises or restores the window. Returns whether it was
// visible before; FALSE for an unknown handle.
BOOL ShowWindow(HWND window, int command);
// Makes a top-level window the foreground window and puts it on top of the Z order (a child: its
// top-level ancestor). FALSE for an unknown handle or while the foreground is locked.
BOOL SetForegroundWindow(HWND window);
// The foreground window; null when there is none (or it was destroyed).
HWND GetForegroundWindow();
// Related windows: the owner, the first child, siblings in Z order (top-level windows) or creation
// order (children). Null when there is none or the handle is unknown.
HWND GetWindow(HWND window, UINT command);
// The parent of a child window, the owner of a top-level one.
HWND GetParent(HWND window);
// Calls `callback` for the thread's top-level windows in Z order (top first) until it returns
// FALSE. Returns FALSE when the thread has no window or the callback stopped the enumeration.
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC callback, LPARAM parameter);
// Calls `callback` for every descendant of the window, depth first in creation order, until it
// returns FALSE.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM parameter);
// The id of the window's thread (0 for an unknown handle); *processId gets this process's id.
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);
// GWL_STYLE and GWL_EXSTYLE; 0 otherwise or for an unknown handle.
LONG GetWindowLongW(HWND window, int index);
LONG SetWindowLongW(HWND window, int index, LONG value);
// Text copies with a NUL, cut to the buffer: the number of code units copied (without the NUL);
// 0 for an unknown handle.
int GetClassNameW(HWND window, LPWSTR buffer, int capacity);
int GetWindowTextW(HWND window, LPWSTR buffer, int capacity);
BOOL SetWindowTextW(HWND window, LPCWSTR text);
BOOL GetWindowRect(HWND window, RECT* rect);
// Named properties of a window: values set with SetPropW until removed (or the window goes).
BOOL SetPropW(HWND window, LPCWSTR name, HANDLE value);
HANDLE GetPropW(HWND window, LPCWSTR name);
HANDLE RemovePropW(HWND window, LPCWSTR name);
// Property names are atoms (win/clipboard.h): a name compares without regard to case, and
// MAKEINTATOM(atom) names the property of that atom's name. Setting a property by name adds the
// atom.

// The visible window at a point (screen coordinates; the rectangles windows are created with):
// the topmost visible, not minimised top-level window whose rectangle holds the point, then its
// deepest visible child there (later children lie on top). Null over the bare desktop.
HWND WindowFromPoint(POINT point);

// Synthesised key strokes: a key goes down, or up with KEYEVENTF_KEYUP.
void keybd_event(BYTE key, BYTE scan, DWORD flags, uintptr_t extraInfo);
// The key's state: the high bit set while it is down.
int16_t GetKeyState(int key);
int16_t GetAsyncKeyState(int key);

// Test controls and diagnostics: how many key events were synthesised; a foreground lock that
// makes SetForegroundWindow fail (as another application holding the foreground would).
uint32_t korvKeyboardEventCount();
void korvSetForegroundLock(BOOL locked);

// The desktop window (see above).
HWND GetDesktopWindow();
// Painting does nothing: TRUE for an existing window.
BOOL UpdateWindow(HWND window);
// Hands the message to the window and returns its answer; 0 for a window that does not answer
// messages (only the dialog stand-ins' windows do, win/shell.h).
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
// Sets the foreground window directly (null: none), bypassing the foreground lock.
void korvSetForegroundWindow(HWND window);
