/*
 * Checks UTF-8/UTF-16 conversion, with U+FFFD standing in for malformed input, and environment
 * variables found whatever the case of their name.
 */
#include <gtest/gtest.h>

#include <string>

#include "win/environment.h"
#include "win/unicode.h"

TEST(Unicode, RoundTripsAllPlanesAndRepairsBadInput) {
  // These characters take 1, 2, 3, 4 and 1 bytes in UTF-8; the fourth is a surrogate pair in
  // UTF-16.
  const std::u16string text = u"a\u00e9\u20ac\U0001F600z";
  EXPECT_EQ(korvUtf8ToUtf16(korvUtf16ToUtf8(text)), text);
  EXPECT_EQ(korvUtf16ToUtf8(u"\u00e9"), "\xc3\xa9");
  EXPECT_EQ(korvUtf8ToUtf16("\xc3"), u"\uFFFD");          // truncated sequence
  EXPECT_EQ(korvUtf8ToUtf16("\xc0\xaf"), u"\uFFFD");  // over-long form of /
  EXPECT_EQ(korvUtf16ToUtf8(std::u16string(1, u'\xD800')), "\xef\xbf\xbd");  // lone surrogate
}

TEST(Environment, NamesIgnoreCaseAndSmallBuffersReportTheSize) {
  ASSERT_TRUE(SetEnvironmentVariableW(u"KorvEnvProbe", u"v\u00e9"));
  char16_t buffer[8];
  // Success returns the length without the terminator.
  EXPECT_EQ(GetEnvironmentVariableW(u"KORVENVPROBE", buffer, 8), 2u);
  EXPECT_EQ(std::u16string(buffer), u"v\u00e9");
  EXPECT_EQ(GetEnvironmentVariableW(u"korvenvprobe", buffer, 2), 3u);  // needs 3 with the terminator
  // A null value removes the variable.
  ASSERT_TRUE(SetEnvironmentVariableW(u"KorvEnvProbe", nullptr));
  EXPECT_EQ(GetEnvironmentVariableW(u"KorvEnvProbe", buffer, 8), 0u);
}
