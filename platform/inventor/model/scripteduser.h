#pragma once
// The scripted user: what a test or a script line of the host program does as the host's user.
//
// Each action takes the words of its line after the verb and returns S_OK, or the failure's
// HRESULT with the reason in `message` (an unknown button, no running interaction, ...).
#include <functional>
#include <string>
#include <vector>

#include "com/ole.h"

class hostApplicationC;

using hostUserArgsT = std::vector<std::string>;

// `press <button internal name>`, `place [x y z]` (model/scripted_commands.cpp).
HRESULT hostUserPress(hostApplicationC& app, const hostUserArgsT& args, std::string& message);
HRESULT hostUserPlace(hostApplicationC& app, const hostUserArgsT& args, std::string& message);
// `pick <entity reference> <x y z>`, `escape`, `contextmenu`, `activate <document>`
// (model/scripted_selection.cpp).
HRESULT hostUserPick(hostApplicationC& app, const hostUserArgsT& args, std::string& message);
HRESULT hostUserEscape(hostApplicationC& app, const hostUserArgsT& args, std::string& message);
HRESULT hostUserContextMenu(hostApplicationC& app, const hostUserArgsT& args, std::string& message);
HRESULT hostUserActivate(hostApplicationC& app, const hostUserArgsT& args, std::string& message);
// `save <file>`: the active document saved as the file (a relative name from the current folder),
// through its SaveAs as a user's save.
HRESULT hostUserSave(hostApplicationC& app, const hostUserArgsT& args, std::string& message);

// `change <reasons> <command name> [<listed command>...]`: the user ran a command of the host's own
// that changed the active document: OnChange with the reasons, "InternalName" the command and
// "InternalNamesList" the listed commands (the name alone when none is listed).
HRESULT hostUserChange(hostApplicationC& app, const hostUserArgsT& args, std::string& message);
// `resetui`: the user resets the host's user interface (hostResetUserInterface, then
// OnResetUserInterface).
HRESULT hostUserResetUserInterface(hostApplicationC& app, const hostUserArgsT& args, std::string& message);

// ---- script lines ----
// One line of a script: a verb and its words (blanks separate words; "double quotes" keep blanks
// in one word). `#` starts a comment; a blank or comment-only line does nothing.
//   press, place, pick, escape, contextmenu, activate, save, change, resetui: the scripted user's
//   actions above;
//   ready, convert <meta file>, strategy ..., finish: the host program's (as the host and as the
//   catalogue), through `hooks` (E_NOTIMPL without one).
struct hostScriptHooksS {
  std::function<HRESULT(const hostUserArgsT& args, std::string& message)> ready;
  std::function<HRESULT(const hostUserArgsT& args, std::string& message)> convert;
  std::function<HRESULT(const hostUserArgsT& args, std::string& message)> strategy;
  std::function<HRESULT(const hostUserArgsT& args, std::string& message)> finish;
};

// Splits a line into its verb and words; false with `message` for an unbalanced quote. An empty
// result for a blank or comment-only line.
bool hostSplitScriptLine(const std::string& line, std::vector<std::string>& words, std::string& message);
// Whether `verb` is one a script line may start with.
bool hostIsScriptVerb(const std::string& verb);
// Runs one line: S_FALSE for a line that does nothing, S_OK for a done action, else the failure
// (E_INVALIDARG for an unknown verb or a malformed line) with the reason in `message`.
HRESULT hostRunScriptLine(hostApplicationC& app, const std::string& line, const hostScriptHooksS& hooks,
                          std::string& message);
