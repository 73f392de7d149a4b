// The cursor shapes set and restored, the scripted mouse, and the window under a point.
#include <gtest/gtest.h>

#include "win/cursor.h"
#include "win/error.h"

namespace {

TEST(Cursor, TheWaitCursorIsSetAndTheSavedOneRestored) {
  // Taking the history here throws away cursor changes recorded by earlier tests, so the
  // comparison further down sees just the two SetCursor calls of this one.
  korvTakeCursorHistory();
  const HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
  ASSERT_NE(wait, nullptr);
  EXPECT_EQ(LoadCursorW(nullptr, IDC_WAIT), wait) << "one handle per standard cursor";
  EXPECT_EQ(korvCursorId(wait), 32514u);
  EXPECT_EQ(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)), LoadCursorW(nullptr, IDC_ARROW));

  // The busy pattern: save what is shown, show the wait cursor, put the saved one back.
  const HCURSOR shown = GetCursor();
  const HCURSOR saved = SetCursor(wait);
  EXPECT_EQ(saved, shown);
  EXPECT_EQ(GetCursor(), wait);
  EXPECT_EQ(SetCursor(saved), wait);
  EXPECT_EQ(GetCursor(), shown);
  // Entries come in the order the cursors were set, and loading a cursor or asking for the shown
  // one adds none.
  EXPECT_EQ(korvTakeCursorHistory(), (std::vector<HCURSOR>{wait, shown}));

  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(LoadCursorW(reinterpret_cast<HINSTANCE>(0x1000), IDC_WAIT), nullptr) << "modules have no cursors";
}

TEST(Mouse, ScriptedStatesMoveTheCursorOnePollAtATime) {
  korvClearMouseScript();
  // The script holds two states and each successful poll uses up one; the third member of the
  // second state comes back as escape.
  korvScriptMouse({{{10, 20}, MK_LBUTTON}, {{30, 40}, MK_LBUTTON | MK_SHIFT, true}});
  korvMouseStateS state{};
  ASSERT_TRUE(korvPollMouse(&state));
  POINT at{};
  GetCursorPos(&at);
  EXPECT_EQ(at.x, 10);
  EXPECT_EQ(at.y, 20);
  EXPECT_EQ(korvMouseKeys(), MK_LBUTTON);
  ASSERT_TRUE(korvPollMouse(&state));
  EXPECT_TRUE(state.escape);
  EXPECT_EQ(state.keys, MK_LBUTTON | MK_SHIFT);
  // A poll with nothing left returns false and clears the keys, but escape and the position keep
  // the values of the last state, here true and (30, 40).
  EXPECT_FALSE(korvPollMouse(&state)) << "exhausted";
  EXPECT_EQ(state.keys, 0u);
  EXPECT_TRUE(state.escape);
  EXPECT_EQ(state.position.x, 30) << "the cursor stays where it was";
}

TEST(Mouse, TheWindowUnderAPointIsTheTopmostVisibleAndItsDeepestChild) {
  const HWND back = CreateWindowExW(0, u"Back", u"", WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr);
  const HWND child = CreateWindowExW(0, u"Child", u"", WS_CHILD | WS_VISIBLE, 50, 50, 100, 100, back, nullptr, nullptr,
                                     nullptr);
  const HWND hidden = CreateWindowExW(0, u"Hidden", u"", WS_CHILD, 60, 60, 10, 10, child, nullptr, nullptr, nullptr);
  const HWND front = CreateWindowExW(0, u"Front", u"", WS_VISIBLE, 300, 300, 200, 200, nullptr, nullptr, nullptr, nullptr);
  // The child starts at 50 and is 100 wide, so it covers 50 to 149 on both axes and 150 belongs to
  // its parent again. The point (350, 350) lies in both top-level windows and goes to the later
  // one; (450, 450) is beyond the first window's 400.
  const struct { POINT at; HWND window; } cases[] = {
      {{10, 10}, back}, {{60, 60}, child}, {{149, 149}, child}, {{150, 150}, back},  // right edge is outside
      {{350, 350}, front}, {{450, 450}, front}, {{1900, 1000}, nullptr}};
  for (const auto& c : cases) EXPECT_EQ(WindowFromPoint(c.at), c.window) << c.at.x << "," << c.at.y;
  (void)hidden;
  // Hiding the front window uncovers the one behind it at the same point, so the lookup has to
  // heed visibility as it is now.
  ShowWindow(front, SW_HIDE);
  EXPECT_EQ(WindowFromPoint(POINT{350, 350}), back);
  DestroyWindow(front);
  // Destroying a window takes its descendants along, so the two child windows need no calls of
  // their own.
  DestroyWindow(back);
}

}  // namespace
