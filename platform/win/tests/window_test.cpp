/*
 * Exercises the window calls through whole life cycles: windows are created, reordered, shown,
 * hidden and destroyed, and the state is queried after each change. The windows and the event list
 * are shared by the whole process, so each test destroys what it made, and the event test empties
 * the list before it counts. Keyboard checks likewise compare with a count taken at the start.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "win/sync.h"
#include "win/window.h"

namespace {

// A lambda without captures can serve as the callback, so the vector travels through the LPARAM.
// Returning TRUE keeps the enumeration going.
std::vector<HWND> threadWindows(DWORD thread) {
  std::vector<HWND> found;
  EnumThreadWindows(
      thread, [](HWND w, LPARAM p) -> BOOL { reinterpret_cast<std::vector<HWND>*>(p)->push_back(w); return TRUE; },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

TEST(Windows, ParentsOwnersZOrderAndDestruction) {
  HWND frame = CreateWindowExW(0, u"Frame", u"Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  HWND view = CreateWindowExW(0, u"View", u"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, frame, nullptr, nullptr, nullptr);
  HWND dialog = CreateWindowExW(0, u"Dialog", u"Options", WS_POPUP, 0, 0, 10, 10, frame, nullptr, nullptr, nullptr);
  // The same argument means two things: for WS_CHILD it is the parent, for WS_POPUP the owner.
  // Hence view has no owner.
  EXPECT_EQ(GetWindow(view, GW_OWNER), nullptr);
  EXPECT_EQ(GetParent(view), frame);
  EXPECT_EQ(GetWindow(frame, GW_CHILD), view);
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), frame);
  // A child window cannot exist without a parent.
  EXPECT_EQ(CreateWindowExW(0, u"X", u"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);

  // Only top-level windows are listed, so view is missing here.
  EXPECT_EQ(threadWindows(GetCurrentThreadId()), (std::vector<HWND>{dialog, frame})) << "newest on top";
  ASSERT_TRUE(SetForegroundWindow(view)) << "a child brings its top-level window forward";
  EXPECT_EQ(GetForegroundWindow(), frame);
  EXPECT_EQ(threadWindows(GetCurrentThreadId()), (std::vector<HWND>{frame, dialog}));
  EXPECT_EQ(GetWindow(frame, GW_HWNDNEXT), dialog);

  // The dialog was created without WS_VISIBLE.
  EXPECT_FALSE(IsWindowVisible(dialog));
  ShowWindow(frame, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(frame));
  ShowWindow(frame, SW_RESTORE);
  EXPECT_FALSE(IsIconic(frame));
  EXPECT_TRUE(IsWindowVisible(view));
  ShowWindow(frame, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(view)) << "hidden with its parent";

  HANDLE marker = reinterpret_cast<HANDLE>(0x1234);
  EXPECT_TRUE(SetPropW(frame, u"OleDropTargetInterface", marker));
  EXPECT_EQ(GetPropW(frame, u"OleDropTargetInterface"), marker);
  char16_t name[8];
  // Three units hold two characters and the terminator, so "Frame" becomes "Fr".
  EXPECT_EQ(GetClassNameW(frame, name, 3), 2);
  EXPECT_EQ(std::u16string(name), u"Fr") << "cut to the buffer";

  // Windows belong to the thread that created them; a fresh thread has none.
  std::thread([] { EXPECT_TRUE(threadWindows(GetCurrentThreadId()).empty()); }).join();

  // While the lock is on, a request for the foreground is refused. It is released again so that
  // later tests are not affected.
  korvSetForegroundLock(TRUE);
  EXPECT_FALSE(SetForegroundWindow(dialog));
  korvSetForegroundLock(FALSE);

  EXPECT_TRUE(DestroyWindow(frame));
  EXPECT_FALSE(IsWindow(view)) << "children go with their parent";
  EXPECT_FALSE(IsWindow(dialog)) << "owned windows go with their owner";
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_FALSE(DestroyWindow(frame));
}

TEST(Keyboard, SynthesisedKeysChangeTheKeyState) {
  const uint32_t before = korvKeyboardEventCount();
  keybd_event(VK_SHIFT, 0, 0, 0);
  // The high bit of the 16-bit result says the key is down, which makes the value negative.
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
  EXPECT_EQ(korvKeyboardEventCount(), before + 2);
}

TEST(Windows, DesktopTextRectAndEventSink) {
  // Drops the events left by earlier tests; the exact count at the end depends on it.
  korvTakeWindowEvents();
  RECT desktop{};
  ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &desktop));
  EXPECT_EQ(desktop.right - desktop.left, 1920);
  EXPECT_EQ(CreateWindowExW(0, u"button", u"x", 0, 0, 0, 0, 10, nullptr, nullptr, nullptr, nullptr), nullptr);

  HWND w = CreateWindowExW(0, u"button", u"Title", WS_POPUP | WS_VISIBLE, 10, 20, 150, 40, GetDesktopWindow(), nullptr,
                           nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(IsWindowVisible(w));
  char16_t small[4];
  EXPECT_EQ(GetWindowTextW(w, small, 4), 3);  // cut to fit with its terminator
  EXPECT_EQ(std::u16string(small), u"Tit");
  EXPECT_TRUE(SetWindowTextW(w, u"Title."));
  EXPECT_TRUE(SetForegroundWindow(w));
  EXPECT_EQ(GetForegroundWindow(), w);
  ShowWindow(w, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(w));
  EXPECT_TRUE(DestroyWindow(w));
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_FALSE(SetWindowTextW(w, u"gone"));

  const std::vector<korvWindowEventS> events = korvTakeWindowEvents();
  // Creation, new title and destruction are recorded. The refused creation, the foreground change,
  // the hiding and the title set after destruction add nothing.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, korvWindowEventS::Created);
  // Left edge 10 plus width 150.
  EXPECT_EQ(events[0].rect.right, 160);
  EXPECT_EQ(events[1].text, u"Title.");
  EXPECT_EQ(events[2].kind, korvWindowEventS::Destroyed);
}


}  // namespace
