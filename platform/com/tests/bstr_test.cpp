/*
 * Checks the memory layout of a BSTR, then the ownership rules of _bstr_t: copies own separate
 * text, moves and Detach leave the source null, and a wrapper can take over a raw BSTR.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "com/bstr.h"

TEST(Bstr, AllocationKeepsLengthPrefixAndTerminator) {
  BSTR s = SysAllocString(u"abc");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 3u);
  EXPECT_EQ(SysStringByteLen(s), 6u);
  uint32_t prefix = 0;
  std::memcpy(&prefix, reinterpret_cast<const char*>(s) - 4, 4);
  EXPECT_EQ(prefix, 6u) << "the byte count sits right before the text";
  EXPECT_EQ(s[3], 0);
  SysFreeString(s);

  BSTR withNul = SysAllocStringLen(u"a\0b", 3);
  EXPECT_EQ(SysStringLen(withNul), 3u) << "the length is the prefix, not the first NUL";
  EXPECT_EQ(withNul[2], u'b');
  SysFreeString(withNul);

  BSTR zeroed = SysAllocStringLen(nullptr, 2);
  ASSERT_NE(zeroed, nullptr);
  EXPECT_EQ(zeroed[0], 0);
  EXPECT_EQ(SysStringLen(zeroed), 2u);
  SysFreeString(zeroed);

  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
  // At two bytes per unit the size would need more than 32 bits, so the call is refused before the
  // text is read.
  EXPECT_EQ(SysAllocStringLen(u"", 0xFFFFFFFFu), nullptr) << "a length the prefix cannot hold";
}

TEST(Bstr, WrapperCopiesMovesAndTestsEmptiness) {
  _bstr_t empty;
  EXPECT_TRUE(!empty);
  EXPECT_EQ(empty.length(), 0u);
  EXPECT_EQ(static_cast<const OLECHAR*>(empty), nullptr);

  _bstr_t a(u"w\u00e4rme");
  EXPECT_FALSE(!a);
  EXPECT_EQ(a.length(), 5u);
  _bstr_t b(a);
  EXPECT_NE(static_cast<const OLECHAR*>(a), static_cast<const OLECHAR*>(b)) << "a copy owns its own text";
  EXPECT_TRUE(a == b);
  _bstr_t c(std::move(b));
  EXPECT_TRUE(!b);
  EXPECT_EQ(c.view(), u"w\u00e4rme");
  c = empty;
  EXPECT_TRUE(!c);
  c = u"x";
  // The narrow text is UTF-8: the bytes C3 A9 become the single unit U+00E9, so c ends up with
  // three units.
  c += _bstr_t("y\xC3\xA9");
  EXPECT_EQ(c.view(), u"xy\u00e9");
  c = c;
  EXPECT_EQ(c.view(), u"xy\u00e9");

  BSTR raw = c.copy();
  // owner now has raw, so raw is not freed by itself; Detach hands it back and the test frees it
  // once.
  _bstr_t owner(raw, false);
  EXPECT_EQ(static_cast<const OLECHAR*>(owner), raw) << "taken over, not copied";
  BSTR detached = owner.Detach();
  EXPECT_TRUE(!owner);
  SysFreeString(detached);
  EXPECT_TRUE(!_bstr_t(static_cast<const OLECHAR*>(nullptr)));
  EXPECT_FALSE(!_bstr_t(u"")) << "an empty text still makes a string";
}
