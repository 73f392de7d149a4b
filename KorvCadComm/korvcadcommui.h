#pragma once
// User-interface services of the catalogue's engine: message boxes, help, the about box, file
// dialogs, the working dialog, the parent window of the engine's dialogs and translated texts, so
// that everything the add-in shows looks like the catalogue's own windows.
//
// Nothing throws. Text results are empty and boolean ones false on failure. A missing service is
// logged at level 40000; a failed call on a present service is shown through the engine, except in
// the two message boxes, which only log: a message box that cannot be shown returns at once.
#include <cstdint>

#include "KorvCadComm/invokehelpers.h"
#include "KorvCadComm/mzcomapiptr.h"

namespace KorvCadComm {

// The words of the catalogue message box: its button sets, then its icons.
inline constexpr const char* kMessageBoxWords[] = {
    "ok",    "cancel", "open",     "save",        "close",       "discard",  "apply",
    "reset", "help",   "yes",      "no",          "abort",       "retry",    "ignore",
    "okcancel", "retrycancel", "yesno", "yesnocancel",
    "warning", "question", "information", "critical",
};
inline constexpr int kMessageBoxDialogTypes = 18;  // the first 18 words; the icon types follow

// The catalogue's confirmation dialog; the text it returns, empty when it could not be shown.
mzComStringC showBRXMessageBox(const mzComStringC& title, const mzComStringC& text, const mzComStringC& dialogType,
                               const mzComStringC& iconType, const mzComStringC& informativeText,
                               const mzComStringC& detailedText);
// The comm service's message box; its result and failures are ignored.
void showMessageBox(const mzComStringC& first, const mzComStringC& second, const mzComStringC& third,
                    const mzComStringC& fourth);
bool showHelp(const mzComStringC& topic);
bool showAbout();
// The chosen file, empty when cancelled or on failure.
mzComStringC openFileDialog(const mzComStringC& first, const mzComStringC& second, const mzComStringC& third);
// Makes a host window the parent of the engine's dialogs.
bool setUIParentWindow(int64_t window);
// The translation of a key in a context (callers pass getContextName()); empty on failure.
mzComStringC translateResourceText(const mzComStringC& key, const mzComStringC& context);

// The engine's menu service ("iface.menuservice"); false with "failed to retrieve
// iface.menuservice" logged when it cannot be created.
bool getMenuService(mzComPtrT<mzIDispatch>& out);

// The comm service's working dialog, shown while it exists with the text given to show.
class workingDialogC : public mzComApiPtrT<mzIDispatchC> {
 public:
  workingDialogC();
  ~workingDialogC() override;
  void show(const mzComStringC& text);
  void hide();
};

}  // namespace KorvCadComm
