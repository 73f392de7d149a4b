/*
 * Joins arguments into one command line and splits such a line back into arguments.
 * GetCommandLineW builds its text from the process's start arguments, while CommandLineToArgvW
 * parses any line it is given. appendQuoted and split are counterparts, so a change to the quoting
 * rules in one needs the same change in the other. The program name has its own rule in both
 * directions: quotes may enclose it, but backslashes are ordinary characters.
 */
#include "win/commandline.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "win/error.h"
#include "win/module.h"
#include "win/unicode.h"

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The arguments this process was started with, as the kernel keeps them.
std::vector<std::u16string> startArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::u16string> arguments;
  size_t start = 0;
  // Each argument ends with a zero byte. Two in a row give an empty argument, and the last one
  // does not start another.
  while (start < bytes.size()) {
    size_t end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    arguments.push_back(korvUtf8ToUtf16(std::string_view(bytes).substr(start, end - start)));
    start = end + 1;
  }
  return arguments;
}

void appendQuoted(std::u16string& line, const std::u16string& argument) {
  // An empty argument needs quotes, or it would vanish between the blanks.
  bool plain = !argument.empty();
  for (char16_t c : argument)
    if (isBlank(c) || c == u'"' || c == u'\n' || c == u'\v') plain = false;
  if (plain) {
    line += argument;
    return;
  }
  line += u'"';
  // Counts the run of backslashes not yet written, since their number depends on what follows. For
  // a\"b the one backslash before the quote becomes 2 * 1 + 1 = 3, giving a\\\"b inside the outer
  // quotes.
  size_t backslashes = 0;
  for (char16_t c : argument) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled and the quote escaped; elsewhere they stay as they are.
    line.append(c == u'"' ? 2 * backslashes + 1 : backslashes, u'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, u'\\');  // the closing quote follows
  line += u'"';
}

std::vector<std::u16string> split(std::u16string_view line) {
  std::vector<std::u16string> arguments;
  size_t i = 0;
  // The program: no escapes.
  std::u16string program;
  if (i < line.size() && line[i] == u'"') {
    ++i;
    while (i < line.size() && line[i] != u'"') program += line[i++];
    // Steps over the closing quote. Without one, the program name runs to the end of the line.
    if (i < line.size()) ++i;
  } else {
    while (i < line.size() && !isBlank(line[i])) program += line[i++];
  }
  arguments.push_back(program);

  for (;;) {
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i >= line.size()) break;
    std::u16string argument;
    bool quoted = false;
    // A blank ends the argument only outside quotes.
    while (i < line.size() && (quoted || !isBlank(line[i]))) {
      if (line[i] == u'\\') {
        size_t backslashes = 0;
        while (i < line.size() && line[i] == u'\\') {
          ++backslashes;
          ++i;
        }
        if (i < line.size() && line[i] == u'"') {
          // Three backslashes and a quote give one backslash and a literal quote; two give one
          // backslash, and the quote then opens or closes a group.
          argument.append(backslashes / 2, u'\\');
          if (backslashes % 2) {
            argument += u'"';
            ++i;
          }
          // An even count leaves the quote to group, below.
        } else {
          argument.append(backslashes, u'\\');
        }
        continue;
      }
      if (line[i] == u'"') {
        // Inside quotes a doubled quote is one literal quote and the group stays open: "a""b"
        // gives a"b.
        if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
          argument += u'"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      argument += line[i++];
    }
    // Reached for "" as well, which yields an empty argument.
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

}  // namespace

std::u16string korvCommandLineFromArguments(const std::vector<std::u16string>& arguments) {
  std::u16string line;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i == 0) {
      // The program is quoted only when empty or containing blanks, and without escapes, because
      // split reads none there.
      bool blank = arguments[0].empty();
      for (char16_t c : arguments[0])
        if (isBlank(c)) blank = true;
      line += blank ? u"\"" + arguments[0] + u"\"" : arguments[0];
    } else {
      line += u' ';
      appendQuoted(line, arguments[i]);
    }
  }
  return line;
}

LPCWSTR GetCommandLineW() {
  // Built on the first call and never freed, so the returned pointer stays valid until the process
  // ends.
  static const std::u16string* line = new std::u16string(korvCommandLineFromArguments(startArguments()));
  return line->c_str();
}

LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* numArgs) {
  if (!numArgs) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<std::u16string> arguments;
  if (!commandLine || !*commandLine) {
    char16_t program[4096];
    const DWORD length = GetModuleFileNameW(nullptr, program, 4096);
    // A length of 4096 means the path did not fit; the program name is then left empty rather than
    // cut.
    arguments.emplace_back(program, length < 4096 ? length : 0);
  } else {
    arguments = split(commandLine);
  }
  // Everything goes into one block, so a single LocalFree releases it: first the pointer table
  // with its closing null, then the texts. For "a" and "bc" that is 3 pointers and 2 + 3 = 5
  // units.
  size_t units = 0;
  for (const auto& a : arguments) units += a.size() + 1;
  const size_t table = (arguments.size() + 1) * sizeof(LPWSTR);
  auto* block = static_cast<char*>(LocalAlloc(LMEM_FIXED, table + units * sizeof(char16_t)));
  if (!block) return nullptr;
  auto** argv = reinterpret_cast<LPWSTR*>(block);
  auto* text = reinterpret_cast<char16_t*>(block + table);
  for (size_t i = 0; i < arguments.size(); ++i) {
    argv[i] = text;
    std::memcpy(text, arguments[i].data(), arguments[i].size() * sizeof(char16_t));
    text[arguments[i].size()] = 0;
    text += arguments[i].size() + 1;
  }
  argv[arguments.size()] = nullptr;
  *numArgs = static_cast<int>(arguments.size());
  return argv;
}
