#pragma once
// The mouse: its cursor shape, its position and its buttons. There is no real mouse: tests script
// its states (position and buttons) and the modal loops that poll it (drag and drop) take one state
// per poll. The cursor shapes set are kept in order so that tests can read them.
#include <vector>

#include "win/error.h"
#include "win/intresource.h"
#include "win/types.h"
#include "win/window.h"

struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;

// The system's standard cursors (LoadCursorW with a null instance).
inline const LPCWSTR IDC_ARROW = MAKEINTRESOURCEW(32512);
inline const LPCWSTR IDC_IBEAM = MAKEINTRESOURCEW(32513);
inline const LPCWSTR IDC_WAIT = MAKEINTRESOURCEW(32514);
inline const LPCWSTR IDC_CROSS = MAKEINTRESOURCEW(32515);
inline const LPCWSTR IDC_SIZEALL = MAKEINTRESOURCEW(32646);
inline const LPCWSTR IDC_NO = MAKEINTRESOURCEW(32648);
inline const LPCWSTR IDC_HAND = MAKEINTRESOURCEW(32649);
inline const LPCWSTR IDC_APPSTARTING = MAKEINTRESOURCEW(32650);

// Mouse buttons and modifier keys in a key state (drag and drop, mouse messages).
inline constexpr DWORD MK_LBUTTON = 0x0001;
inline constexpr DWORD MK_RBUTTON = 0x0002;
inline constexpr DWORD MK_SHIFT = 0x0004;
inline constexpr DWORD MK_CONTROL = 0x0008;
inline constexpr DWORD MK_MBUTTON = 0x0010;

// A standard cursor: the same handle at every call, in every module. A null instance with an
// unknown id, or any module's own cursor resource (modules have none here): null with
// ERROR_RESOURCE_NAME_NOT_FOUND.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
// Shows the cursor (null hides it) and returns the one shown before (the arrow at start).
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The cursor position in screen coordinates ((0, 0) at start).
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);

// ---- test interface -------------------------------------------------------------------------
// The standard id of a cursor handle (32514 for the wait cursor), 0 for null or another handle.
uintptr_t korvCursorId(HCURSOR cursor);
// Every cursor SetCursor showed since the last call, oldest first; the record is emptied.
std::vector<HCURSOR> korvTakeCursorHistory();

// One state of the mouse: where it is and which buttons (MK_LBUTTON, MK_RBUTTON, MK_MBUTTON) and
// modifier keys (MK_SHIFT, MK_CONTROL) are down, plus whether Escape is pressed.
struct korvMouseStateS {
  POINT position;
  DWORD keys;
  bool escape = false;
};
// Appends states to the script; each poll takes the next one.
void korvScriptMouse(const std::vector<korvMouseStateS>& states);
// Drops the states not yet taken.
void korvClearMouseScript();
// Takes the next scripted state: moves the cursor there and makes it the current state; FALSE
// (and *state = the current state, buttons up, Escape pressed) when the script is exhausted.
BOOL korvPollMouse(korvMouseStateS* state);
// The buttons and keys of the current state.
DWORD korvMouseKeys();
