/*
 * Tests bringing a window to the foreground, finding the thread's main window and writing debug
 * text. The window and keyboard state is shared between tests, so each test that creates windows
 * destroys them, and key events are compared with a count taken at the start.
 */
#include <gtest/gtest.h>

#include <thread>

#include "KorvCadWin/windowhelpers.h"
#include "win/debug.h"

using namespace KorvCadWin;

namespace {

// The name serves as both window class and title.
HWND window(DWORD style, HWND owner = nullptr, const char16_t* name = u"Frame") {
  return CreateWindowExW(0, name, name, style, 0, 0, 100, 100, owner, nullptr, nullptr, nullptr);
}

TEST(WindowHelpers, ForegroundRestoresAMinimisedWindow) {
  const uint32_t keys = korvKeyboardEventCount();
  EXPECT_FALSE(setApplicationForegroundWindow(nullptr));
  EXPECT_EQ(korvKeyboardEventCount(), keys) << "a null handle touches no key";

  HWND frame = window(WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_MINIMIZE);
  HWND other = window(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // Another window takes the foreground first, so the call below has something to change.
  ASSERT_TRUE(SetForegroundWindow(other));
  EXPECT_TRUE(setApplicationForegroundWindow(frame));
  EXPECT_EQ(GetForegroundWindow(), frame);
  EXPECT_FALSE(IsIconic(frame));
  // One event for pressing Shift and one for releasing it.
  EXPECT_EQ(korvKeyboardEventCount(), keys + 2);
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0) << "Shift pressed and released";

  korvSetForegroundLock(TRUE);
  EXPECT_FALSE(setApplicationForegroundWindow(other));
  korvSetForegroundLock(FALSE);
  DestroyWindow(frame);
  DestroyWindow(other);
}

TEST(WindowHelpers, MainWindowIsTheFirstVisibleUnownedWindowOfTheThread) {
  // Holds only while this thread has no visible unowned window left from an earlier test.
  EXPECT_EQ(getApplicationMainWindow(), nullptr);
  HWND main = window(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, u"Main");
  HWND hidden = window(WS_OVERLAPPEDWINDOW, nullptr, u"Hidden");
  HWND owned = window(WS_POPUP | WS_VISIBLE, main, u"Owned");
  EXPECT_EQ(getApplicationMainWindow(), main) << "the hidden and the owned windows on top are skipped";
  std::thread([] { EXPECT_EQ(getApplicationMainWindow(), nullptr) << "another thread's windows"; }).join();
  DestroyWindow(hidden);
  // Goes before its owner, because destroying main would destroy it as well.
  DestroyWindow(owned);
  DestroyWindow(main);
}

TEST(WindowHelpers, DebugOutputWritesUtf8) {
  korvDebugOutputClear();
  debugOutput(mzComStringC(u"w\u00e4rme"));
  // C3 A4 is the UTF-8 form of U+00E4; find allows other text around it.
  EXPECT_NE(korvDebugOutputText().find("w\xC3\xA4rme"), std::string::npos);
}

}  // namespace
