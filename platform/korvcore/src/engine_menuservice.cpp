// The menu service "iface.menuservice": the catalogue's menus, toolbars and ribbon entries, read
// from the catalogue's menu description file, and the translation of resource texts.
//
// Service members:
//   - "GetMenu"(): a new menu object, not yet open;
//   - "TranslateResourceText"(key, context): the translation; this engine has no translation
//     tables, so the key itself.
// Menu members (names ignore case):
//   - "Open"(): reads "menu.ini" from the options folder (the setting KORV_CONFIG_DIR, else
//     <install>/config); 1, or fails "Menu description not found" when the file cannot be read.
//     Every other member fails "Menu not open" before a successful open;
//   - "Count"(), "Item"(index from 0): the entries; an index out of range fails;
//   - "GetMenuListForEnvironment"(name): a new open menu with the same texts and the entries that
//     belong to that environment;
//   - "TestMenu"(key, environment): true when an entry of that key exists, is no separator,
//     belongs to the environment and is not disabled there; false otherwise;
//   - "ExecuteMenu"(key): evaluates the entry's "Callback" as an expression of the script manager
//     (engine_scriptexpr.h), then shows the status line "Menu <key>: <DisplayText>"; an unknown
//     key or a failing callback fails;
//   - "GetMenuName", "GetMenuSmallIcon", "GetMenuLargeIcon", "GetMenuExtraLargeIcon",
//     "GetToolbarName", "GetToolbarSmallIcon", "GetToolbarLargeIcon", "GetToolbarExtraLargeIcon"():
//     the texts of the file's [Menu] section ("MenuName", ... "ToolbarExtraLargeIcon"), "" when absent.
// Entry properties: "DisplayText", "DisplayShortText", "HelpText", "SmallIcon", "LargeIcon",
// "ExtraLargeIcon", "Parent", "Callback" (texts, "" when absent), "Key" (an integer when the file's
// text is one, else that text) and "Separator" (a boolean for true/false/1/0, else the text).
//
// File form: a [Menu] section with the menu texts, then one [Entry] section per entry, in menu
// order, with "name = value" lines: the ten properties above, "Environments" (a comma-separated
// list of environment names; none means every environment) and "Disabled" (environments in which
// "TestMenu" answers false). Blank lines and lines starting with ';' or '#' are skipped; names
// ignore case.
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine_calls.h"
#include "engine_core.h"
#include "engine_registry.h"
#include "engine_scriptexpr.h"
#include "korvcore/application.h"
#include "service_support.h"

namespace korv::engine {
namespace {

using values::ObjectRef;
using values::Value;

constexpr const char* kClassName = "iface.menuservice";

constexpr const char16_t* kEntryTexts[] = {u"DisplayText", u"DisplayShortText", u"HelpText", u"SmallIcon",
                                           u"LargeIcon",   u"ExtraLargeIcon",   u"Parent",   u"Callback"};
constexpr const char16_t* kMenuTexts[] = {u"MenuName",        u"MenuSmallIcon",        u"MenuLargeIcon",
                                          u"MenuExtraLargeIcon", u"ToolbarName",       u"ToolbarSmallIcon",
                                          u"ToolbarLargeIcon", u"ToolbarExtraLargeIcon"};

std::string trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::u16string> splitList(const std::u16string& text) {
  std::vector<std::u16string> out;
  const std::string utf8 = services::toUtf8(text);
  size_t start = 0;
  while (start <= utf8.size()) {
    size_t comma = utf8.find(',', start);
    if (comma == std::string::npos) comma = utf8.size();
    const std::string item = trim(utf8.substr(start, comma - start));
    if (!item.empty()) out.push_back(services::fromUtf8(item));
    start = comma + 1;
  }
  return out;
}

bool listed(const std::vector<std::u16string>& list, const std::u16string& name) {
  for (const std::u16string& item : list)
    if (script::sameName(item, name)) return true;
  return false;
}

struct PairS {
  std::u16string name, value;
};

struct EntryS {
  std::vector<PairS> pairs;
  std::u16string text(const char16_t* name) const {
    for (const PairS& p : pairs)
      if (script::sameName(p.name, name)) return p.value;
    return {};
  }
  std::optional<int32_t> key() const {
    const std::string t = trim(services::toUtf8(text(u"Key")));
    if (t.empty()) return std::nullopt;
    char* end = nullptr;
    const long long v = std::strtoll(t.c_str(), &end, 10);
    if (*end != 0 || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return int32_t(v);
  }
  std::optional<bool> separator() const {
    const std::u16string t = text(u"Separator");
    if (script::sameName(t, u"true") || t == u"1") return true;
    if (script::sameName(t, u"false") || t == u"0" || t.empty()) return false;
    return std::nullopt;
  }
  bool inEnvironment(const std::u16string& environment) const {
    const std::vector<std::u16string> list = splitList(text(u"Environments"));
    return list.empty() || listed(list, environment);
  }
};

struct MenuDataS {
  EntryS menu;  // the [Menu] texts
  std::vector<std::shared_ptr<const EntryS>> entries;
};

bool readMenuFile(const std::string& path, MenuDataS& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::shared_ptr<EntryS> current;
  EntryS* target = nullptr;
  std::string line;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      const std::u16string section = services::fromUtf8(trim(line.substr(1, line.size() - 2)));
      if (script::sameName(section, u"Entry")) {
        current = std::make_shared<EntryS>();
        out.entries.push_back(current);
        target = current.get();
      } else {
        target = script::sameName(section, u"Menu") ? &out.menu : nullptr;
      }
      continue;
    }
    const size_t equals = line.find('=');
    if (!target || equals == std::string::npos || equals == 0) continue;
    target->pairs.push_back(
        {services::fromUtf8(trim(line.substr(0, equals))), services::fromUtf8(trim(line.substr(equals + 1)))});
  }
  return true;
}

class MenuEntryC final : public DispatchObjectC {
 public:
  explicit MenuEntryC(std::shared_ptr<const EntryS> entry) : m_entry(std::move(entry)) {}

 protected:
  const char16_t* className() const override { return u"menuentry"; }
  uint32_t call(CallS& c) override {
    for (const char16_t* name : kEntryTexts)
      if (c.is(name, 3, 0)) return c.answer(Value{m_entry->text(name)});
    if (c.is(u"Key", 3, 0)) {
      const std::optional<int32_t> key = m_entry->key();
      return c.answer(key ? Value{*key} : Value{m_entry->text(u"Key")});
    }
    if (c.is(u"Separator", 3, 0)) {
      const std::optional<bool> separator = m_entry->separator();
      return c.answer(separator ? Value{*separator} : Value{m_entry->text(u"Separator")});
    }
    return notMember(c);
  }

 private:
  std::shared_ptr<const EntryS> m_entry;
};

class MenuC final : public DispatchObjectC {
 public:
  MenuC() = default;
  explicit MenuC(MenuDataS data) : m_open(true), m_data(std::move(data)) {}

 protected:
  const char16_t* className() const override { return u"menu"; }

  uint32_t call(CallS& c) override {
    std::lock_guard<std::mutex> guard(m_lock);
    if (c.is(u"Open", 1, 0)) {
      const std::string folder = optionsFolder();
      MenuDataS data;
      if (folder.empty() || !readMenuFile(folder + "/menu.ini", data))
        return c.fail(u"Open", u"Menu description not found");
      m_data = std::move(data);
      m_open = true;
      return c.answer(Value{int32_t(1)});
    }
    if (!m_open) return c.fail(c.name, u"Menu not open");
    for (const char16_t* name : kMenuTexts)
      if (c.is((u"Get" + std::u16string(name)).c_str(), 1, 0)) return c.answer(Value{m_data.menu.text(name)});
    if (c.is(u"Count", 3, 0)) return c.answer(Value{int32_t(m_data.entries.size())});
    if (c.is(u"Item", 3, 1)) {
      const std::optional<int32_t> index =
          c.arguments->items[0].code() == 3 ? values::toInt(c.arguments->items[0]) : std::nullopt;
      if (!index || *index < 0 || size_t(*index) >= m_data.entries.size())
        return c.fail(u"Item", u"Index out of range");
      ObjectRef entry(new MenuEntryC(m_data.entries[size_t(*index)]));
      entry.get()->release();
      return c.answer(Value{entry});
    }
    if (c.is(u"GetMenuListForEnvironment", 1, 1)) {
      const std::optional<std::u16string> environment = stringArgument(c.arguments, 0);
      if (!environment) return c.fail(c.name, u"type mismatch");
      MenuDataS list;
      list.menu = m_data.menu;
      for (const auto& entry : m_data.entries)
        if (entry->inEnvironment(*environment)) list.entries.push_back(entry);
      ObjectRef made(new MenuC(std::move(list)));
      made.get()->release();
      return c.answer(Value{made});
    }
    const bool test = c.is(u"TestMenu", 1, 2);
    if (!test && !c.is(u"ExecuteMenu", 1, 1)) return notMember(c);
    const std::optional<int32_t> key = values::toInt(c.arguments->items[0]);
    const std::optional<std::u16string> environment = test ? stringArgument(c.arguments, 1) : std::u16string();
    if (!key || !environment) return c.fail(c.name, u"type mismatch");
    const EntryS* entry = nullptr;
    for (const auto& candidate : m_data.entries)
      if (candidate->key() == key) entry = candidate.get();
    if (test) {
      const bool enabled = entry && entry->separator() != true && entry->inEnvironment(*environment) &&
                           !listed(splitList(entry->text(u"Disabled")), *environment);
      return c.answer(Value{enabled});
    }
    if (!entry) return c.fail(u"ExecuteMenu", u"Unknown menu entry");
    if (const std::u16string callback = entry->text(u"Callback"); !callback.empty()) {
      Value ignored;
      std::u16string error;
      if (!scriptexpr::evaluate(callback, ignored, error)) return c.fail(u"ExecuteMenu", error);
    }
    showMessage(korvAPP_STATUS, u"Menu " + services::fromUtf8(std::to_string(*key)) + u": " + entry->text(u"DisplayText"));
    return c.answer(Value{int32_t(1)});
  }

 private:
  std::mutex m_lock;
  bool m_open = false;
  MenuDataS m_data;
};

class MenuServiceC final : public DispatchObjectC {
 public:
  MenuServiceC() : m_life(kClassName) {}

 protected:
  const char16_t* className() const override { return u"iface.menuservice"; }
  uint32_t call(CallS& c) override {
    if (c.is(u"GetMenu", 1, 0)) {
      ObjectRef made(new MenuC());
      made.get()->release();
      return c.answer(Value{made});
    }
    if (c.is(u"TranslateResourceText", 1, 2)) {
      const std::optional<std::u16string> key = stringArgument(c.arguments, 0);
      if (!key || !stringArgument(c.arguments, 1)) return c.fail(c.name, u"type mismatch");
      return c.answer(Value{*key});
    }
    return notMember(c);
  }

 private:
  ComponentLifeC m_life;
};

const ComponentRegistrationC kRegistration(kClassName, []() -> mzEngineUnknownI* {
  if (mzEngineUnknownI* scripted = createScriptable(nameId(kClassName))) return scripted;
  if (componentHidden(nameId(kClassName))) return nullptr;
  return new MenuServiceC();
});

}  // namespace
}  // namespace korv::engine
