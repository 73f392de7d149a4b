/*
 * Checks how a command line is split into arguments and how arguments are joined into a line. A
 * table pins the splitting rules, a round trip shows that joining and splitting agree, and the
 * last test covers the running process, the empty line and a null count. Results are compared as
 * bracketed UTF-8 text so that a failure prints readably.
 */
#include "win/commandline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win/error.h"
#include "win/module.h"
#include "win/unicode.h"

namespace {

// Copies the arguments out before LocalFree releases the array, and checks that a null pointer
// follows the last one. A failed call gives an empty list.
std::vector<std::u16string> split(const std::u16string& line) {
  int count = -1;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::u16string> out;
  if (!argv) return out;
  for (int i = 0; i < count; ++i) out.emplace_back(argv[i]);
  EXPECT_EQ(argv[count], nullptr);
  LocalFree(argv);
  return out;
}

// The brackets keep empty arguments and boundaries visible: p, an empty string and x become
// [p][][x].
std::string show(const std::vector<std::u16string>& arguments) {
  std::string out;
  for (const auto& a : arguments) out += "[" + korvUtf16ToUtf8(a) + "]";
  return out;
}

}  // namespace

TEST(CommandLine, SplitsAsTheRunTimeDoes) {
  struct Case {
    const char16_t* line;
    std::vector<std::u16string> arguments;
  };
  // Backslashes are special only in front of a quote. Three of them and a quote give one backslash
  // and a literal quote; four and a quote give two backslashes, and the quote opens a quoted part.
  const Case cases[] = {
      {u"prog a  b\tc", {u"prog", u"a", u"b", u"c"}},
      {u"\"C:\\Program Files\\x.exe\" -s \"C:\\pk\\packages\" -nodefaultstyle",
       {u"C:\\Program Files\\x.exe", u"-s", u"C:\\pk\\packages", u"-nodefaultstyle"}},
      {u"C:\\dir\\\"odd p", {u"C:\\dir\\\"odd", u"p"}},  // no escapes in the program's name
      {u" p q", {u"", u"p", u"q"}},                     // a leading blank: empty program name
      {u"p \"\" x", {u"p", u"", u"x"}},
      {u"p a\\\\b a\\\\\\\"b a\\\\\\\\\"b c\"", {u"p", u"a\\\\b", u"a\\\"b", u"a\\\\b c"}},
      {u"p \"a\"\"b\" c", {u"p", u"a\"b", u"c"}},      // "" inside quotes: a quote, still quoted
      {u"p a\"b c\"d e", {u"p", u"ab cd", u"e"}},
      {u"p \"unterminated arg", {u"p", u"unterminated arg"}},
      {u"p trailing\\", {u"p", u"trailing\\"}},
  };
  for (const Case& c : cases) EXPECT_EQ(show(split(c.line)), show(c.arguments)) << korvUtf16ToUtf8(c.line);
}

// Covers what quoting can lose: blanks, tabs, empty arguments, quotes, and backslashes at the end
// or before a quote.
TEST(CommandLine, JoinedArgumentsSplitBackUnchanged) {
  const std::vector<std::vector<std::u16string>> vectors = {
      {u"/bin/prog", u"-l", u"v"},
      {u"/a b/prog", u"two words", u"", u"q\"uote", u"back\\", u"back\\\"q", u"\\\\", u"tab\there"},
      {u"", u"x"},
  };
  for (const auto& arguments : vectors) {
    const std::u16string line = korvCommandLineFromArguments(arguments);
    EXPECT_EQ(show(split(line)), show(arguments)) << korvUtf16ToUtf8(line);
  }
  // Pins the text itself: only the argument with a blank is quoted.
  EXPECT_EQ(korvCommandLineFromArguments({u"p", u"plain", u"a b"}), u"p plain \"a b\"");
}

TEST(CommandLine, ThisProcessAndTheEmptyLine) {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  ASSERT_NE(argv, nullptr);
  ASSERT_GE(count, 1);
  EXPECT_NE(std::u16string(argv[0]).find(u"platform_win_tests"), std::u16string::npos);
  bool sawFilter = false;  // CTest runs each test with a --gtest_filter argument
  for (int i = 1; i < count; ++i) sawFilter = sawFilter || std::u16string(argv[i]).rfind(u"--gtest", 0) == 0;
  EXPECT_TRUE(sawFilter || count == 1);
  LocalFree(argv);

  char16_t self[4096];
  const DWORD length = GetModuleFileNameW(nullptr, self, 4096);
  // An empty line yields one argument, the path of the running executable.
  EXPECT_EQ(show(split(u"")), show({std::u16string(self, length)}));
  EXPECT_EQ(CommandLineToArgvW(u"p", nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}
