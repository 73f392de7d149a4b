/*
 * Models windows, keyboard state and the foreground window in memory, without drawing anything.
 * The window calls take the one table's lock, look the handle up in its map and read or change the
 * record found there; windows refer to each other by handle, not by pointer. Creating, destroying
 * and retitling also append to an event list that korvTakeWindowEvents empties. The lock is not
 * recursive, so helpers that take a tableS& expect it to be held already, and enumeration
 * callbacks run after it is released.
 */
#include "win/window.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "win/sync.h"
#include "atoms.h"
#include "shared_state.h"

namespace {

// One window's record. CreateWindowExW fills either parent or owner, depending on WS_CHILD, and
// leaves the other null. Links are handles, so each use goes through find() and copes with a
// window that has gone.
struct windowS {
  DWORD exStyle = 0;
  DWORD style = 0;
  std::u16string className;
  std::u16string title;
  RECT rect{};
  DWORD threadId = 0;
  HWND parent = nullptr;  // child windows
  HWND owner = nullptr;   // top-level windows
  std::vector<HWND> children;  // creation order
  std::map<std::u16string, HANDLE> properties;
};

// The lock guards all the other fields. A handle in zOrder must also be a key of windows, because
// EnumThreadWindows uses the lookup result without a null check; change both under one hold of the
// lock.
struct tableS {
  std::mutex lock;
  std::map<HWND, windowS> windows;
  std::vector<HWND> zOrder;  // top-level windows, top first
  // Grows by 4 for each window and never goes back, so the handle of a destroyed window is not
  // given to a later one.
  uintptr_t next = 0x10010;
  HWND foreground = nullptr;
  bool foregroundLocked = false;
  uint8_t keys[256] = {};
  uint32_t keyEvents = 0;
  std::vector<korvWindowEventS> events;
};

// The desktop's handle: below every handle CreateWindowExW gives out.
const HWND kDesktop = reinterpret_cast<HWND>(uintptr_t{0x10000});

// Starts the table with the desktop as an ordinary record, so that lookups and parent checks
// accept its handle. It is not entered in zOrder here.
struct sharedTableS : tableS {
  sharedTableS() {
    windowS desktop;
    desktop.style = WS_VISIBLE;
    desktop.className = u"#32769";
    desktop.rect = RECT{0, 0, 1920, 1080};
    windows.emplace(kDesktop, std::move(desktop));
  }
};

}  // namespace

// One window table per process: the host's windows are the add-in's windows.
KORV_WIN_SHARED_STATE(sharedTableS, sharedTable, korv_win_shared_window_table)

namespace {

tableS& table() { return sharedTable(); }

windowS* find(tableS& t, HWND window) {
  const auto it = t.windows.find(window);
  return it == t.windows.end() ? nullptr : &it->second;
}

std::u16string textOf(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// The capacity includes the terminator, and longer text is cut: "hello" with capacity 4 stores
// "hel" plus the zero and returns 3. A null buffer or a capacity below 1 writes nothing.
int copyText(const std::u16string& text, LPWSTR buffer, int capacity) {
  if (!buffer || capacity <= 0) return 0;
  const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(capacity - 1));
  text.copy(buffer, n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

// Removes a window with everything below it: children first, then the windows it owns, then
// itself, so their Destroyed events come before its own. The caller holds the lock.
void destroyLocked(tableS& t, HWND window) {
  windowS* w = find(t, window);
  if (!w) return;
  // A copy, because each child's removal erases it from the parent's own list while this loop
  // runs.
  const std::vector<HWND> children = w->children;
  for (HWND child : children) destroyLocked(t, child);
  // Collected before any is destroyed: the recursion erases from the map, which must not happen
  // while the map is being iterated.
  std::vector<HWND> owned;
  for (const auto& [handle, other] : t.windows)
    if (other.owner == window) owned.push_back(handle);
  for (HWND o : owned) destroyLocked(t, o);
  w = find(t, window);
  if (!w) return;
  // Recorded while the record still exists, since the event copies its class, title and rectangle.
  t.events.push_back({window, w->className, w->title, korvWindowEventS::Destroyed, w->rect});
  if (windowS* p = find(t, w->parent)) p->children.erase(std::remove(p->children.begin(), p->children.end(), window), p->children.end());
  t.zOrder.erase(std::remove(t.zOrder.begin(), t.zOrder.end(), window), t.zOrder.end());
  if (t.foreground == window) t.foreground = nullptr;
  t.windows.erase(window);
}

// Climbs from a child window to the first ancestor without WS_CHILD. A top-level window returns
// itself; an unknown handle gives null.
HWND topLevelOf(tableS& t, HWND window) {
  windowS* w = find(t, window);
  while (w && (w->style & WS_CHILD) && w->parent) {
    window = w->parent;
    w = find(t, window);
  }
  return w ? window : nullptr;
}

// Only the next and previous commands depend on the window's own place in the list, and both stop
// with null at the ends instead of wrapping round.
HWND sibling(const std::vector<HWND>& list, HWND window, UINT command) {
  if (list.empty()) return nullptr;
  if (command == GW_HWNDFIRST) return list.front();
  if (command == GW_HWNDLAST) return list.back();
  const auto it = std::find(list.begin(), list.end(), window);
  if (it == list.end()) return nullptr;
  if (command == GW_HWNDNEXT) return it + 1 == list.end() ? nullptr : *(it + 1);
  return it == list.begin() ? nullptr : *(it - 1);
}

// Depth first, each window ahead of its own children: if A has child B and B has child C, A's
// result is B, C. An unknown parent adds nothing.
void collectDescendants(tableS& t, HWND parent, std::vector<HWND>& out) {
  if (windowS* w = find(t, parent)) {
    for (HWND child : w->children) {
      out.push_back(child);
      collectDescendants(t, child, out);
    }
  }
}

}  // namespace

// Fails with null for a missing class name, a size that is not positive, an unknown parent, or
// WS_CHILD without a parent. A child goes to the end of its parent's list; any other window goes
// to the top of zOrder and takes the parent argument as its owner.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU, HINSTANCE, LPVOID) {
  tableS& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  if (!className || width <= 0 || height <= 0) return nullptr;
  if (parent && !find(t, parent)) return nullptr;
  if ((style & WS_CHILD) && !parent) return nullptr;
  const HWND handle = reinterpret_cast<HWND>(t.next);
  t.next += 4;
  windowS w;
  w.exStyle = exStyle;
  w.style = style;
  w.className = textOf(className);
  w.title = textOf(windowName);
  // Right and bottom are exclusive edges: x 10 with width 100 gives left 10 and right 110.
  w.rect = RECT{x, y, x + width, y + height};
  w.threadId = GetCurrentThreadId();
  if (style & WS_CHILD) {
    w.parent = parent;
    find(t, parent)->children.push_back(handle);
  } else {
    w.owner = parent;
    t.zOrder.insert(t.zOrder.begin(), handle);
  }
  // The event has to be copied from w before the next statement moves w into the map.
  t.events.push_back({handle, w.className, w.title, korvWindowEventS::Created, w.rect});
  t.windows.emplace(handle, std::move(w));
  return handle;
}

BOOL DestroyWindow(HWND window) {
  tableS& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  if (window == kDesktop || !find(t, window)) return FALSE;
  destroyLocked(t, window);
  return TRUE;
}

BOOL IsWindow(HWND window) {
  tableS& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  return find(t, window) ? TRUE : FALSE;
}

// A child is visible only if its ancestors are too, up to and including the top-level window.
// Owners are not looked at, and a minimized window still counts as visible.
BOOL IsWindowVisible(HWND window) {
  tableS& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  windowS* w = find(t, window);
  if (!w) return FALSE;
  for (; w; w = (w->style & WS_CHILD) ? find(t, w->parent) : nullptr)
    if (!(w->style & WS_VISIBLE)) return FALSE;
  return TRUE;
}

BOOL IsIconic(HWND window) {
  tableS& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  windowS* w = find(t, window);
  return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

// Returns whether the window was visible before, so FALSE can mean hidden as well as unknown. Only
// style bits change: zOrder, the foreground window and the event list are left alone.
BOOL ShowWindow(HWND window, int command) {
  tableS& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  windowS* w = find(t, window);
  if (!w) return FALSE;
  const BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  switch (command) {
    case SW_HIDE: w->style &= ~WS_VISIBLE; break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE: w->style = (w->style | WS_VISIBLE | WS_MINIMIZE) & ~WS_MAXIMIZE; break;
    case SW_MAXIMIZE: w->style = (w->style | WS_VISIBLE | WS_MAXIMIZE) & ~WS_MINIMIZE; break;
    case SW_SHOWNORMAL:
    case SW_RESTORE: w->style = (w->style | WS_VISIBLE) & ~(WS_MINIMIZE | WS_MAXIMIZE); break;
    default: w->style |= WS_VISIBLE; break;
  }
  return wasVisible;
}

// For a child it is the top-level ancestor that is raised and becomes the foreground window. While
// the foreground lock is set, nothing changes and the result is FALSE.
BOOL SetForegroundWindow(HWND window) {
  tableS& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  const HWND top = topLevelOf(t, window);
  if (!top || t.foregroundLocked) return FALSE;
  t.zOrder.erase(std::remove(t.zOrder.begin(), t.zOrder.end(), top), t.zOrder.end());
  t.zOrder.insert(t.zOrder.begin(), top);
  t.foreground = top;
  return TRUE;
}

HWND GetForegroundWindow() {
  tableS& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.foreground;
}

HWND GetWindow(HWND window, UINT command) {
  tableS& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  windowS* w = find(t, window);
  if (!w) return nullptr;
  switch (command) {
    case GW_OWNER: return w->owner;
    case GW_CHILD: return w->children.empty() ? nullptr : w->children.front();
    case GW_HWNDFIRST:
    case GW_HWNDLAST:
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
      // Children are ordered by their parent's list, in creation order, and other windows by
      // zOrder.
      if (w->style & WS_CHILD) {
        windowS* p = find(t, w->parent);
        return p ? sibling(p->children, window, command) : nullptr;
      }
      return sibling(t.zOrder, window, command);
    }
    default: return nullptr;
  }
}

HWND GetParent(HWND window) {
  tableS& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  windowS* w = find(t, window);
  if (!w) return nullptr;
  return (w->style & WS_CHILD) ? w->parent : w->owner;
}

// The handles are copied under the lock and each is checked again before its call, since an
// earlier callback may have destroyed it. FALSE means a null callback, no window of that thread,
// or a callback that stopped the walk.
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC callback, LPARAM parameter) {
  if (!callback) return FALSE;
  std::vector<HWND> windows;
  {
    tableS& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    for (HWND h : t.zOrder)
      if (find(t, h)->threadId == threadId) windows.push_back(h);
  }
  if (windows.empty()) return FALSE;
  // The callback runs without the lock: it may ask about windows again.
  for (HWND h : windows)
    if (IsWindow(h) && !callback(h, parameter)) return FALSE;
  return TRUE;
}

// Visits all descendants, not just direct children. Unlike EnumThreadWindows it returns TRUE when
// there is nothing to visit, even for an unknown parent.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM parameter) {
  if (!callback) return FALSE;
  std::vector<HWND> windows;
  {
    tableS& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    collectDescendants(t, parent, windows);
  }
  for (HWND h : windows)
    if (IsWindow(h) && !callback(h, parameter)) return FALSE;
  return TRUE;
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId) {
  tableS& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  windowS* w = find(t, window);
  if (!w) return 0;
  if (processId) *processId = static_cast<DWORD>(getpid());
  return w->threadId;
}

LONG GetWindowLongW(HWND window, int index) {
  tableS& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  windowS* w = find(t, window);
  if (!w) return 0;
  if (index == GWL_STYLE) return static_cast<LONG>(w->style);
  if (index == GWL_EXSTYLE) return static_cast<LONG>(w->exStyle);
  return 0;
}

// Returns the previous value, and 0 for an unknown window or index, which looks the same as a
// previous value of 0. Only the stored bits change; parent links and zOrder stay as they were.
LONG SetWindowLongW(HWND window, int index, LONG value) {
  tableS& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  windowS* w = find(t, window);
  if (!w) return 0;
  DWORD* field = index == GWL_STYLE ? &w->style : index == GWL_EXSTYLE ? &w->exStyle : nullptr;
  if (!field) return 0;
  const LONG old = static_cast<LONG>(*field);
  *field = static_cast<DWORD>(value);
  return old;
}

int GetClassNameW(HWND window, LPWSTR buffer, int capacity) {
  tableS& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  windowS* w = find(t, window);
  return w ? copyText(w->className, buffer, capacity) : 0;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int capacity) {
  tableS& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  windowS* w = find(t, window);
  return w ? copyText(w->title, buffer, capacity) : 0;
}

// Null text clears the title. The event is recorded even when the new title equals the old one.
BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  tableS& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  windowS* w = find(t, window);
  if (!w) return FALSE;
  w->title = textOf(text);
  t.events.push_back({window, w->className, w->title, korvWindowEventS::TextSet, w->rect});
  return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  tableS& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  windowS* w = find(t, window);
  if (!w || !rect) return FALSE;
  *rect = w->rect;
  return TRUE;
}

// An empty key is refused. Setting a name again replaces its value, and the properties go away
// with the window's record.
BOOL SetPropW(HWND window, LPCWSTR name, HANDLE value) {
  const std::u16string key = korvPropertyKey(name, true);
  tableS& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  windowS* w = find(t, window);
  if (!w || key.empty()) return FALSE;
  w->properties[key] = value;
  return TRUE;
}

// Null stands for an unknown window, an empty key and an absent property alike, and also for a
// property stored as null.
HANDLE GetPropW(HWND window, LPCWSTR name) {
  const std::u16string key = korvPropertyKey(name, false);
  tableS& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  windowS* w = find(t, window);
  if (!w || key.empty()) return nullptr;
  const auto it = w->properties.find(key);
  return it == w->properties.end() ? nullptr : it->second;
}

HANDLE RemovePropW(HWND window, LPCWSTR name) {
  const std::u16string key = korvPropertyKey(name, false);
  tableS& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  windowS* w = find(t, window);
  if (!w || key.empty()) return nullptr;
  const auto it = w->properties.find(key);
  if (it == w->properties.end()) return nullptr;
  HANDLE value = it->second;
  w->properties.erase(it);
  return value;
}

// Stores down or up for the key and counts both, so one press and release adds 2. A BYTE cannot
// index past the 256 entries.
void keybd_event(BYTE key, BYTE, DWORD flags, uintptr_t) {
  tableS& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  t.keys[key] = (flags & KEYEVENTF_KEYUP) ? 0 : 1;
  ++t.keyEvents;
}

int16_t GetKeyState(int key) {
  if (key < 0 || key > 255) return 0;
  tableS& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  // Sets the top bit for a key that is down, which makes the result negative (-32768). No toggle
  // state is kept in the low bit.
  return t.keys[key] ? static_cast<int16_t>(0x8000) : 0;
}

int16_t GetAsyncKeyState(int key) { return GetKeyState(key); }

uint32_t korvKeyboardEventCount() {
  tableS& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.keyEvents;
}

void korvSetForegroundLock(BOOL locked) {
  tableS& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  t.foregroundLocked = locked != FALSE;
}

HWND GetDesktopWindow() {
  table();
  return kDesktop;
}

// Nothing is painted; the result only tells whether the window exists.
BOOL UpdateWindow(HWND window) { return IsWindow(window); }

// ---- windows under a point (drag and drop) ----
namespace {
// The right and bottom edges lie outside, so two windows that share an edge do not both claim a
// point on it.
bool containsPoint(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The window must exist. Child rectangles are compared with the same point as the parent's, so
// they use the same coordinates, not ones relative to the parent. Children outside the parent's
// rectangle are not reached, because the parent must contain the point first.
HWND deepestChildAt(tableS& t, HWND window, POINT point) {
  windowS* w = find(t, window);
  // The child created last lies on top of its siblings.
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
    windowS* c = find(t, *it);
    if (c && (c->style & WS_VISIBLE) && containsPoint(c->rect, point)) return deepestChildAt(t, *it, point);
  }
  return window;
}
}  // namespace

// Takes the first hit from the top of zOrder. Hidden and minimized top-level windows are passed
// over together with their children.
HWND WindowFromPoint(POINT point) {
  tableS& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  for (HWND top : t.zOrder) {
    windowS* w = find(t, top);
    if (w && (w->style & WS_VISIBLE) && !(w->style & WS_MINIMIZE) && containsPoint(w->rect, point))
      return deepestChildAt(t, top, point);
  }
  return nullptr;
}

// Hands over the events gathered so far and leaves the list empty, so each event is delivered
// once.
std::vector<korvWindowEventS> korvTakeWindowEvents() {
  tableS& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  std::vector<korvWindowEventS> out;
  std::swap(out, t.events);
  return out;
}

// Sets the foreground window directly: the foreground lock is ignored, zOrder does not change and
// a child is not replaced by its top-level window. An unknown or null handle clears it.
void korvSetForegroundWindow(HWND window) {
  tableS& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  t.foreground = find(t, window) ? window : nullptr;
}
