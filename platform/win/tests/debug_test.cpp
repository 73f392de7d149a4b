/*
 * Checks that narrow and wide debug strings gather as UTF-8 in one sink, in call order, null
 * adding nothing.
 */
#include <gtest/gtest.h>

#include "win/debug.h"

TEST(DebugOutput, BothFormsReachTheSinkUntilCleared) {
  korvDebugOutputClear();
  OutputDebugStringA("narrow ");
  OutputDebugStringW(u"wide \u00e4\n");
  OutputDebugStringA(nullptr);
  OutputDebugStringW(nullptr);
  EXPECT_EQ(korvDebugOutputText(), "narrow wide \xC3\xA4\n");
  korvDebugOutputClear();
  EXPECT_EQ(korvDebugOutputText(), "");
}
