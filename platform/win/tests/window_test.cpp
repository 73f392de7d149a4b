// Headless windows: creation, text, visibility, the foreground window and the event sink.
#include <gtest/gtest.h>

#include "win/window.h"

namespace {

TEST(Windows, TextRectAndLifetime) {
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
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, korvWindowEventS::Created);
  EXPECT_EQ(events[0].rect.right, 160);
  EXPECT_EQ(events[1].text, u"Title.");
  EXPECT_EQ(events[2].kind, korvWindowEventS::Destroyed);
}

}  // namespace
