#pragma once
// The scripted user: what a test or a script line of the host program does as the host's user.
//
// Each action takes the words of its line after the verb and returns S_OK, or the failure's
// HRESULT with the reason in `message` (an unknown button, no running interaction, ...).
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
