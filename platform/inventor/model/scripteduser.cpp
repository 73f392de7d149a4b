// The script line dispatcher: one line, one action of the scripted user or of the host program.
#include "platform/inventor/model/scripteduser.h"

#include <cctype>

namespace {

using actionF = HRESULT (*)(hostApplicationC&, const hostUserArgsT&, std::string&);
using hookT = std::function<HRESULT(const hostUserArgsT&, std::string&)>;

struct verbS {
  const char* name;
  actionF action;                  // the scripted user's, or null:
  hookT hostScriptHooksS::*hook;   // the host program's
};

constexpr verbS kVerbs[] = {
    {"press", hostUserPress, nullptr},
    {"place", hostUserPlace, nullptr},
    {"pick", hostUserPick, nullptr},
    {"escape", hostUserEscape, nullptr},
    {"contextmenu", hostUserContextMenu, nullptr},
    {"activate", hostUserActivate, nullptr},
    {"save", hostUserSave, nullptr},
    {"change", hostUserChange, nullptr},
    {"resetui", hostUserResetUserInterface, nullptr},
    {"ready", nullptr, &hostScriptHooksS::ready},
    {"convert", nullptr, &hostScriptHooksS::convert},
    {"strategy", nullptr, &hostScriptHooksS::strategy},
    {"finish", nullptr, &hostScriptHooksS::finish},
};

const verbS* verbOf(const std::string& name) {
  for (const verbS& v : kVerbs)
    if (name == v.name) return &v;
  return nullptr;
}

}  // namespace

bool hostSplitScriptLine(const std::string& line, std::vector<std::string>& words, std::string& message) {
  words.clear();
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (std::isspace(c)) {
      ++i;
      continue;
    }
    if (c == '#') break;
    std::string word;
    if (c == '"') {
      const size_t close = line.find('"', i + 1);
      if (close == std::string::npos) {
        message = "a quoted word has no closing quote";
        words.clear();
        return false;
      }
      word = line.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      while (i < n && !std::isspace(static_cast<unsigned char>(line[i]))) word += line[i++];
    }
    words.push_back(std::move(word));
  }
  return true;
}

bool hostIsScriptVerb(const std::string& verb) { return verbOf(verb) != nullptr; }

HRESULT hostRunScriptLine(hostApplicationC& app, const std::string& line, const hostScriptHooksS& hooks,
                          std::string& message) {
  message.clear();
  std::vector<std::string> words;
  if (!hostSplitScriptLine(line, words, message)) return E_INVALIDARG;
  if (words.empty()) return S_FALSE;
  const std::string verb = words.front();
  const verbS* v = verbOf(verb);
  if (!v) {
    message = "unknown action \"" + verb + "\"";
    return E_INVALIDARG;
  }
  const hostUserArgsT args(words.begin() + 1, words.end());
  if (v->action) return v->action(app, args, message);
  const hookT& hook = hooks.*(v->hook);
  if (!hook) {
    message = verb + " is the host program's action";
    return E_NOTIMPL;
  }
  return hook(args, message);
}
