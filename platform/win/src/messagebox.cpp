/*
 * Answers message boxes without showing a window. Both entry points turn their strings into UTF-16
 * and meet in show, which picks an answer, records the box, writes it to stderr and the dialog
 * log, and returns at once. Answers come from a queue that starts with the dialog script's and
 * grows through korvQueueMessageBoxAnswer; when it is empty, the box's default button is used. One
 * mutex guards the queue and the records.
 */
#include "win/messagebox.h"

#include <cstdio>
#include <deque>
#include <mutex>

#include "dialog_script.h"
#include "win/unicode.h"

namespace {

struct MessageBoxState {
  MessageBoxState() : answers(korvReadDialogScript().boxes) {}
  std::mutex mutex;
  std::vector<korvMessageBoxRecordS> shown;
  std::deque<int> answers;
};

MessageBoxState& state() {
  static auto* s = new MessageBoxState();  // usable from exit-time code
  return *s;
}

// The box's default answer: the button that MB_DEFBUTTONn selects, the first one when the box has
// fewer buttons.
int defaultAnswer(UINT type) {
  // One row per button set, 0 marking a missing button. A type of 0x104 picks row 4 and index 1,
  // so IDNO; 0x204 picks index 2, which that row lacks, so the answer falls back to IDYES.
  static constexpr int buttons[6][3] = {
      {IDOK, 0, 0},          {IDOK, IDCANCEL, 0},  {IDABORT, IDRETRY, IDIGNORE},
      {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, 0},   {IDRETRY, IDCANCEL, 0},
  };
  const UINT set = type & 0xf;
  // An unknown button set is treated as a box with just OK.
  const int* row = buttons[set < 6 ? set : 0];
  const UINT index = (type >> 8) & 0xf;
  if (index < 3 && row[index] != 0) return row[index];
  return row[0];
}

int show(HWND owner, std::u16string text, std::u16string caption, UINT type) {
  MessageBoxState& s = state();
  int answer;
  {
    // Taking the answer and recording the box under one lock keeps the records in the order in
    // which answers were used up. The output below needs no lock, as it uses this call's own
    // strings.
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.answers.empty()) {
      // A queued answer is returned as it is, even if the box has no such button.
      answer = s.answers.front();
      s.answers.pop_front();
    } else {
      answer = defaultAnswer(type);
    }
    s.shown.push_back(korvMessageBoxRecordS{owner, caption, text, type, answer});
  }
  std::fprintf(stderr, "[message box] %s: %s\n", korvUtf16ToUtf8(caption).c_str(), korvUtf16ToUtf8(text).c_str());
  std::fflush(stderr);
  korvDialogLogLine("box " + std::to_string(type) + " " + std::to_string(answer) + " " + korvDialogLogQuote(caption) +
                    " " + korvDialogLogQuote(text));
  return answer;
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  // The bytes are read as UTF-8. A missing text becomes empty and a missing caption becomes
  // "Error".
  return show(owner, korvUtf8ToUtf16(text ? text : ""), korvUtf8ToUtf16(caption ? caption : "Error"), type);
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  return show(owner, text ? std::u16string(text) : std::u16string(), caption ? std::u16string(caption) : u"Error",
              type);
}

std::vector<korvMessageBoxRecordS> korvTakeMessageBoxes() {
  MessageBoxState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::vector<korvMessageBoxRecordS> taken;
  // The swap empties the list, so the next call returns only boxes shown since this one.
  taken.swap(s.shown);
  return taken;
}

void korvQueueMessageBoxAnswer(int answer) {
  MessageBoxState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.answers.push_back(answer);
}

void korvResetMessageBoxes() {
  MessageBoxState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // This also drops script answers not yet used; the state is built once, so they do not come
  // back.
  s.answers.clear();
  s.shown.clear();
}
