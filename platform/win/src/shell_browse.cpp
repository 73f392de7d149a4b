// The folder dialog and the messages its window answers.
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

#include "dialog_script.h"
#include "shell_items.h"
#include "win/shell.h"
#include "win/unicode.h"
#include "win/window.h"

namespace {

// The answers start with those of the dialog script, read once on first use; queued ones join
// behind them. The mutex guards both containers.
struct FolderDialogState {
  FolderDialogState() : answers(korvReadDialogScript().folders) {}
  std::mutex mutex;
  std::deque<std::optional<std::u16string>> answers;
  std::vector<korvFolderDialogRecordS> shown;
};

FolderDialogState& state() {
  static auto* s = new FolderDialogState();  // usable from exit-time code
  return *s;
}

// A dialog of the calling thread whose callback may be running; its address is its window.
struct OpenDialog {
  std::u16string selection;
  OpenDialog* outer;  // the dialog open before this one on the thread (a callback may open another)
};
// The innermost open dialog. Each thread has its own chain, so it needs no lock, and a window is
// known only on the thread that opened it.
thread_local OpenDialog* openDialogs = nullptr;

// Compares addresses without following the handle, so an unknown window just gives null.
OpenDialog* dialogOf(HWND window) {
  for (OpenDialog* d = openDialogs; d; d = d->outer)
    if (reinterpret_cast<HWND>(d) == window) return d;
  return nullptr;
}

}  // namespace

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  OpenDialog* dialog = dialogOf(window);
  if (!dialog) return 0;
  if (message == BFFM_SETSELECTIONW && lParam) {
    // A nonzero wParam means lParam is a path string, zero means it is an item list.
    if (wParam) dialog->selection = reinterpret_cast<LPCWSTR>(lParam);
    else dialog->selection = korvItemPath(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam));
  }
  return 0;
}

// Shows no window: the next queued answer stands for the user's choice. An empty queue and a
// queued nullopt both cancel, which returns null but is still recorded and logged.
PIDLIST_ABSOLUTE SHBrowseForFolderW(BROWSEINFOW* info) {
  if (!info) return nullptr;
  FolderDialogState& s = state();
  std::optional<std::u16string> answer;
  {
    // Released before the callback runs, because the callback may open another dialog, which takes
    // this same non-recursive mutex.
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.answers.empty()) {
      answer = s.answers.front();
      s.answers.pop_front();
    }
  }

  OpenDialog dialog{{}, openDialogs};
  if (info->lpfn) {
    openDialogs = &dialog;
    info->lpfn(reinterpret_cast<HWND>(&dialog), BFFM_INITIALIZED, 0, info->lParam);
    // The dialog lives in this stack frame, so it must leave the chain before the function
    // returns.
    openDialogs = dialog.outer;
  }

  const std::u16string title = info->lpszTitle ? info->lpszTitle : u"";
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.shown.push_back(korvFolderDialogRecordS{info->hwndOwner, title, info->ulFlags, dialog.selection, answer});
  }
  std::fprintf(stderr, "[folder dialog] %s: %s\n", korvUtf16ToUtf8(title).c_str(),
               answer ? korvUtf16ToUtf8(*answer).c_str() : "(cancelled)");
  std::fflush(stderr);
  korvDialogLogLine("folder " + std::to_string(info->ulFlags) + " " + korvDialogLogQuote(title) + " " +
                    korvDialogLogQuote(dialog.selection) + " " + (answer ? korvDialogLogQuote(*answer) : "cancel"));

  if (!answer) return nullptr;
  if (info->pszDisplayName) {
    const size_t cut = answer->find_last_of(u"/\\");
    // "/home/a" gives "a"; a path that ends in a separator, such as "/", is used whole.
    std::u16string name = cut == std::u16string::npos || cut + 1 == answer->size() ? *answer : answer->substr(cut + 1);
    if (name.size() >= MAX_PATH) name.resize(MAX_PATH - 1);
    std::memcpy(info->pszDisplayName, name.data(), name.size() * sizeof(char16_t));
    info->pszDisplayName[name.size()] = 0;
  }
  return korvNewItemList(*answer);
}

std::vector<korvFolderDialogRecordS> korvTakeFolderDialogs() {
  FolderDialogState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::vector<korvFolderDialogRecordS> taken;
  // The swap empties the record, so each dialog is handed out once.
  taken.swap(s.shown);
  return taken;
}

void korvQueueFolderDialogAnswer(std::optional<std::u16string> folder) {
  FolderDialogState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.answers.push_back(std::move(folder));
}

void korvResetFolderDialogs() {
  FolderDialogState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.answers.clear();
  s.shown.clear();
}
