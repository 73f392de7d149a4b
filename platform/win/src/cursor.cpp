/*
 * Keeps a simulated mouse in one shared mouseS, with no real pointer behind it. The cursor calls
 * read and change that state under its lock, and SetCursor also records what it was given for
 * korvTakeCursorHistory. Scripted states wait in a queue; korvPollMouse takes one per call and
 * makes it the current position and keys.
 */
#include "win/cursor.h"

#include <deque>
#include <mutex>

#include "shared_state.h"
#include "win/error.h"

namespace {

// Standard cursor handles: fixed values that are not addresses, one per id.
constexpr uintptr_t kCursorBase = 0x7C000000;

// Id 32512 is 0x7F00, so its handle is 0x7C007F00. korvCursorId reverses the sum.
HCURSOR standardCursor(uintptr_t id) { return reinterpret_cast<HCURSOR>(kCursorBase + id); }

bool isStandardId(uintptr_t id) {
  switch (id) {
    case 32512: case 32513: case 32514: case 32515: case 32646: case 32648: case 32649: case 32650:
      return true;
    default:
      return false;
  }
}

struct mouseS {
  std::mutex lock;
  HCURSOR cursor = standardCursor(32512);
  // Grows with each SetCursor call, repeats and null included, until korvTakeCursorHistory empties
  // it.
  std::vector<HCURSOR> history;
  POINT position{0, 0};
  DWORD keys = 0;
  std::deque<korvMouseStateS> script;
};

}  // namespace

KORV_WIN_SHARED_STATE(mouseS, mouse, korv_win_shared_mouse)

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  const auto id = reinterpret_cast<uintptr_t>(name);
  // Only integer ids without an instance load. A pointer to a name has higher bits set and fails,
  // as does any request for a module's own cursor.
  if (!instance && id >> 16 == 0 && isStandardId(id)) return standardCursor(id);
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  // The cast is harmless because LoadCursorW looks only at the pointer's value and never reads
  // text through it.
  return LoadCursorW(instance, reinterpret_cast<LPCWSTR>(name));
}

HCURSOR SetCursor(HCURSOR cursor) {
  mouseS& m = mouse();
  std::lock_guard<std::mutex> guard(m.lock);
  const HCURSOR previous = m.cursor;
  m.cursor = cursor;
  m.history.push_back(cursor);
  return previous;
}

HCURSOR GetCursor() {
  mouseS& m = mouse();
  std::lock_guard<std::mutex> guard(m.lock);
  return m.cursor;
}

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  mouseS& m = mouse();
  std::lock_guard<std::mutex> guard(m.lock);
  *point = m.position;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  mouseS& m = mouse();
  std::lock_guard<std::mutex> guard(m.lock);
  m.position = POINT{x, y};
  return TRUE;
}

uintptr_t korvCursorId(HCURSOR cursor) {
  const auto value = reinterpret_cast<uintptr_t>(cursor);
  // The comparison comes first because the subtraction would wrap for smaller values. Handles that
  // are not standard cursors, null among them, give 0.
  return value > kCursorBase && isStandardId(value - kCursorBase) ? value - kCursorBase : 0;
}

std::vector<HCURSOR> korvTakeCursorHistory() {
  mouseS& m = mouse();
  std::lock_guard<std::mutex> guard(m.lock);
  std::vector<HCURSOR> out;
  out.swap(m.history);
  return out;
}

void korvScriptMouse(const std::vector<korvMouseStateS>& states) {
  mouseS& m = mouse();
  std::lock_guard<std::mutex> guard(m.lock);
  // Added behind states still waiting, so successive scripts play in order.
  m.script.insert(m.script.end(), states.begin(), states.end());
}

void korvClearMouseScript() {
  mouseS& m = mouse();
  std::lock_guard<std::mutex> guard(m.lock);
  m.script.clear();
}

BOOL korvPollMouse(korvMouseStateS* state) {
  mouseS& m = mouse();
  std::lock_guard<std::mutex> guard(m.lock);
  if (m.script.empty()) {
    // With the script used up, the keys count as released while the position stays where it was
    // last put.
    m.keys = 0;
    if (state) *state = korvMouseStateS{m.position, 0, true};
    return FALSE;
  }
  const korvMouseStateS next = m.script.front();
  m.script.pop_front();
  // Stored so that GetCursorPos and korvMouseKeys agree with the state just polled.
  m.position = next.position;
  m.keys = next.keys;
  if (state) *state = next;
  return TRUE;
}

DWORD korvMouseKeys() {
  mouseS& m = mouse();
  std::lock_guard<std::mutex> guard(m.lock);
  return m.keys;
}
