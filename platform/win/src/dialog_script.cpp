/*
 * Reads prepared dialog answers from one text file and appends a record of dialogs to another,
 * both named by environment variables. Answers go into separate queues for boxes and folders, so
 * the file's order holds within each kind but not between them. A line that cannot be used is
 * reported on stderr with its number and skipped.
 */
#include "dialog_script.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "win/unicode.h"

korvDialogScriptS korvReadDialogScript() {
  korvDialogScriptS script;
  const char* file = std::getenv("KORV_DIALOG_ANSWERS");
  if (!file || !*file) return script;
  std::ifstream in(file);
  if (!in) {
    std::fprintf(stderr, "dialog answers: cannot read %s\n", file);
    return script;
  }
  std::string line;
  size_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    // getline removes only the line feed, so files with CRLF endings leave a carriage return.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line == "folder-cancel") {
      script.folders.emplace_back(std::nullopt);
    } else if (line.rfind("folder ", 0) == 0) {
      // Skips the 7 characters of "folder ". With nothing after them the answer is an empty text,
      // which is not a cancel.
      script.folders.emplace_back(korvUtf8ToUtf16(line.substr(7)));
    } else if (line.rfind("box ", 0) == 0) {
      char* end = nullptr;
      const long answer = std::strtol(line.c_str() + 4, &end, 10);
      // Refuses a line without digits, one with text after the number such as "6x", and numbers
      // outside 1 to 7.
      if (end == line.c_str() + 4 || *end != 0 || answer < 1 || answer > 7) {
        std::fprintf(stderr, "dialog answers: %s:%zu: bad box answer\n", file, number);
        continue;
      }
      script.boxes.push_back(static_cast<int>(answer));
    } else {
      std::fprintf(stderr, "dialog answers: %s:%zu: unknown line\n", file, number);
    }
  }
  return script;
}

void korvDialogLogLine(const std::string& line) {
  const char* file = std::getenv("KORV_DIALOG_LOG");
  if (!file || !*file) return;
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  // Opened and closed for each line, so the text has left the program's buffer when the call
  // returns.
  if (std::FILE* out = std::fopen(file, "a")) {
    std::fprintf(out, "%s\n", line.c_str());
    std::fclose(out);
  }
}

std::string korvDialogLogQuote(std::u16string_view text) {
  std::string out = "\"";
  for (const char c : korvUtf16ToUtf8(text)) {
    // Made unsigned because plain char may be signed; UTF-8 bytes from 0x80 up would then be
    // negative and be escaped as control characters. Byte 0x1b is written as \x1b.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02x", byte);
          out += hex;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}
