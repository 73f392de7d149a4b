#include "win/window.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace {

struct WindowS {
  std::u16string className;
  std::u16string text;
  DWORD style;
  RECT rect;
  HWND owner;
};

struct WindowState {
  std::mutex mutex;
  std::map<HWND, std::unique_ptr<WindowS>> windows;
  std::vector<korvWindowEventS> events;
  HWND foreground = nullptr;
  WindowS desktop{u"#32769", u"", WS_VISIBLE, {0, 0, 1920, 1080}, nullptr};
};

WindowState& state() {
  static auto* s = new WindowState();
  return *s;
}

HWND desktopHandle() { return reinterpret_cast<HWND>(&state().desktop); }

// The window of a handle (the desktop included), or null; the caller holds the lock.
WindowS* find(HWND window) {
  WindowState& s = state();
  if (window == desktopHandle()) return &s.desktop;
  auto it = s.windows.find(window);
  return it == s.windows.end() ? nullptr : it->second.get();
}

}  // namespace

HWND CreateWindowExW(DWORD, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width, int height,
                     HWND parent, HANDLE, HINSTANCE, LPVOID) {
  if (!className || width <= 0 || height <= 0) return nullptr;
  auto window = std::make_unique<WindowS>(
      WindowS{className, title ? title : u"", style, {x, y, x + width, y + height}, parent});
  HWND handle = reinterpret_cast<HWND>(window.get());
  WindowState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.events.push_back({handle, window->className, window->text, korvWindowEventS::Created, window->rect});
  s.windows.emplace(handle, std::move(window));
  return handle;
}

BOOL DestroyWindow(HWND window) {
  WindowState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.windows.find(window);
  if (it == s.windows.end()) return 0;
  s.events.push_back({window, it->second->className, it->second->text, korvWindowEventS::Destroyed, it->second->rect});
  if (s.foreground == window) s.foreground = nullptr;
  s.windows.erase(it);
  return 1;
}

BOOL IsWindow(HWND window) {
  std::lock_guard<std::mutex> lock(state().mutex);
  return find(window) != nullptr;
}

BOOL ShowWindow(HWND window, int command) {
  std::lock_guard<std::mutex> lock(state().mutex);
  WindowS* w = find(window);
  if (!w) return 0;
  const BOOL wasVisible = (w->style & WS_VISIBLE) != 0;
  if (command == SW_HIDE)
    w->style &= ~WS_VISIBLE;
  else
    w->style |= WS_VISIBLE;
  return wasVisible;
}

BOOL IsWindowVisible(HWND window) {
  std::lock_guard<std::mutex> lock(state().mutex);
  WindowS* w = find(window);
  return w && (w->style & WS_VISIBLE) != 0;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int capacity) {
  if (!buffer || capacity <= 0) return 0;
  std::lock_guard<std::mutex> lock(state().mutex);
  WindowS* w = find(window);
  if (!w) {
    buffer[0] = 0;
    return 0;
  }
  const int count = static_cast<int>(std::min<size_t>(w->text.size(), size_t(capacity - 1)));
  w->text.copy(buffer, size_t(count));
  buffer[count] = 0;
  return count;
}

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  WindowState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  WindowS* w = find(window);
  if (!w) return 0;
  w->text = text ? text : u"";
  s.events.push_back({window, w->className, w->text, korvWindowEventS::TextSet, w->rect});
  return 1;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  if (!rect) return 0;
  std::lock_guard<std::mutex> lock(state().mutex);
  WindowS* w = find(window);
  if (!w) return 0;
  *rect = w->rect;
  return 1;
}

HWND GetDesktopWindow() { return desktopHandle(); }

HWND GetForegroundWindow() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().foreground;
}

BOOL SetForegroundWindow(HWND window) {
  std::lock_guard<std::mutex> lock(state().mutex);
  if (!find(window)) return 0;
  state().foreground = window;
  return 1;
}

BOOL UpdateWindow(HWND window) {
  std::lock_guard<std::mutex> lock(state().mutex);
  return find(window) != nullptr;
}

std::vector<korvWindowEventS> korvTakeWindowEvents() {
  std::lock_guard<std::mutex> lock(state().mutex);
  std::vector<korvWindowEventS> out;
  std::swap(out, state().events);
  return out;
}

void korvSetForegroundWindow(HWND window) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().foreground = window;
}
