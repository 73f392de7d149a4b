#pragma once
// The answers file and the dialog log of a separately started program (win/messagebox.h).
#include <deque>
#include <optional>
#include <string>
#include <string_view>

struct korvDialogScriptS {
  std::deque<int> boxes;
  std::deque<std::optional<std::u16string>> folders;  // none: cancel
};

// The answers of KORV_DIALOG_ANSWERS; empty when it is not set or names no readable file.
korvDialogScriptS korvReadDialogScript();

// Appends one line (without its line break) to KORV_DIALOG_LOG; nothing when it is not set.
void korvDialogLogLine(const std::string& line);
// A text as the log writes it: UTF-8 in double quotes, with escapes.
std::string korvDialogLogQuote(std::u16string_view text);
