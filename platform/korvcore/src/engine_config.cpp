// The configuration service "iface.configservice" and its configuration objects: the catalogue's
// global options, read from options files.
//
// Where the options live: the folder named by the setting KORV_CONFIG_DIR, else the folder
// "config" of the install tree holding this library (<install>/config beside <install>/bin). "Open"
// reads "options.ini" there; "OpenWithConfigName"(name) reads "options.ini" and then "<name>.ini",
// whose entries replace those of the same section and key. A missing file is an empty one. A name
// that is empty or holds a path separator, "..", a drive colon or a control character fails
// ("Invalid configuration name"), so a name never reaches outside that folder.
//
// File form: "[Section]" lines open a section; "key = value" lines set an entry; blank lines and
// lines starting with ';' or '#' are ignored. Sections and keys compare without regard to case.
// Values: "text" in double quotes (\" and \\ escaped) is a string; true/false a bool; an integer
// in 32 bits an integer; another number a double; [v1, v2, ...] an array of such values; anything
// else the text as it stands. Malformed lines are skipped.
//
// The service's member: "GetConfig"() gives a new, unopened configuration. A configuration's:
//   - "Open"(), "OpenWithConfigName"(name): read the files (again); true;
//   - "GetGlobalOption"(section, key): the value, or an empty (null) value when the entry is missing;
//   - "GetGlobalOptionArray"(section, key): the same (the caller tells an array from a single value);
//   - "GetGlobalOptionKeys"(section, prefix): the keys of the section beginning with the prefix
//     (without regard to case; an empty prefix gives all), in file order, as an array of strings;
//   - property "ConfigName": the name opened with ("" for "Open").
// Every read before an open fails ("Configuration not open").
#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "engine_calls.h"
#include "engine_core.h"
#include "service_support.h"

namespace korv::engine {
namespace {

using values::ArrayValue;
using values::Value;

std::string configFolder() {
  if (const char* setting = std::getenv("KORV_CONFIG_DIR"); setting && *setting) return setting;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&configFolder), &info) == 0 || !info.dli_fname) return {};
  std::string path = info.dli_fname;
  for (int i = 0; i < 4; ++i) {  // KorvCore.so, 64 or 32, x86, bin
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    path.erase(slash);
  }
  return path + "/config";
}

bool validName(const std::u16string& name) {
  if (name.empty() || name.find(u"..") != std::u16string::npos) return false;
  for (char16_t c : name)
    if (c == u'/' || c == u'\\' || c == u':' || c < 0x20) return false;
  return true;
}

std::string trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

Value scalar(const std::string& text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    std::string out;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
      if (text[i] == '\\' && i + 2 < text.size()) ++i;
      out.push_back(text[i]);
    }
    return Value{services::fromUtf8(out)};
  }
  if (text == "true" || text == "false") return Value{text == "true"};
  if (!text.empty()) {
    char* end = nullptr;
    const long long integer = std::strtoll(text.c_str(), &end, 10);
    if (*end == 0 && integer >= INT32_MIN && integer <= INT32_MAX) return Value{int32_t(integer)};
    const double number = std::strtod(text.c_str(), &end);
    if (*end == 0) return Value{number};
  }
  return Value{services::fromUtf8(text)};
}

// Splits "[a, "b,c", 3]" at the commas outside quotes.
Value parseValue(const std::string& text) {
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') return scalar(text);
  ArrayValue array;
  std::string item;
  bool quoted = false;
  const std::string inner = text.substr(1, text.size() - 2);
  for (size_t i = 0; i < inner.size(); ++i) {
    const char c = inner[i];
    if (c == '"' && (i == 0 || inner[i - 1] != '\\')) quoted = !quoted;
    if (c == ',' && !quoted) {
      array.items.push_back(scalar(trim(item)));
      item.clear();
    } else {
      item.push_back(c);
    }
  }
  if (!trim(item).empty() || !array.items.empty()) array.items.push_back(scalar(trim(item)));
  return Value{std::move(array)};
}

struct EntryS {
  std::u16string section, key;
  Value value;
};

void readFile(const std::string& path, std::vector<EntryS>& entries) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::u16string section;
  std::string line;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = services::fromUtf8(trim(line.substr(1, line.size() - 2)));
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    const std::u16string key = services::fromUtf8(trim(line.substr(0, equals)));
    Value value = parseValue(trim(line.substr(equals + 1)));
    bool replaced = false;
    for (EntryS& e : entries)
      if (script::sameName(e.section, section) && script::sameName(e.key, key)) {
        e.value = value;
        replaced = true;
      }
    if (!replaced) entries.push_back({section, key, std::move(value)});
  }
}

bool startsWith(const std::u16string& text, const std::u16string& prefix) {
  return text.size() >= prefix.size() && script::sameName(text.substr(0, prefix.size()), prefix);
}

class ConfigC final : public DispatchObjectC {
 protected:
  const char16_t* className() const override { return u"config"; }

  uint32_t call(CallS& c) override {
    if (c.is(u"Open", 1, 0)) return open(c, u"");
    if (c.is(u"OpenWithConfigName", 1, 1)) {
      const std::optional<std::u16string> name = stringArgument(c.arguments, 0);
      if (!name || !validName(*name)) return c.fail(u"OpenWithConfigName", u"Invalid configuration name");
      return open(c, *name);
    }
    if (c.is(u"ConfigName", 3, 0)) {
      std::lock_guard<std::mutex> guard(m_lock);
      return c.answer(Value{m_name});
    }
    const bool keys = c.is(u"GetGlobalOptionKeys", 1, 2);
    if (!keys && !c.is(u"GetGlobalOption", 1, 2) && !c.is(u"GetGlobalOptionArray", 1, 2)) return notMember(c);
    const std::optional<std::u16string> section = stringArgument(c.arguments, 0);
    const std::optional<std::u16string> second = stringArgument(c.arguments, 1);
    if (!section || !second) return c.fail(c.name, u"type mismatch");
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_open) return c.fail(c.name, u"Configuration not open");
    if (keys) {
      ArrayValue out;
      for (const EntryS& e : m_entries)
        if (script::sameName(e.section, *section) && startsWith(e.key, *second)) out.items.push_back(Value{e.key});
      return c.answer(Value{std::move(out)});
    }
    for (const EntryS& e : m_entries) {
      if (!script::sameName(e.section, *section) || !script::sameName(e.key, *second)) continue;
      return c.answer(e.value);
    }
    return c.answer(Value{});  // empty: what the caller reads as null
  }

 private:
  uint32_t open(CallS& c, const std::u16string& name) {
    std::vector<EntryS> entries;
    const std::string folder = configFolder();
    if (!folder.empty()) {
      readFile(folder + "/options.ini", entries);
      if (!name.empty()) readFile(folder + "/" + services::toUtf8(name) + ".ini", entries);
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_entries = std::move(entries);
    m_name = name;
    m_open = true;
    return c.answer(Value{true});
  }

  std::mutex m_lock;
  bool m_open = false;
  std::u16string m_name;
  std::vector<EntryS> m_entries;
};

class ConfigServiceC final : public DispatchObjectC {
 protected:
  const char16_t* className() const override { return u"iface.configservice"; }
  uint32_t call(CallS& c) override {
    if (!c.is(u"GetConfig", 1, 0)) return notMember(c);
    values::ObjectRef made(new ConfigC());
    made.get()->release();
    return c.answer(Value{made});
  }
};

}  // namespace

std::string optionsFolder() { return configFolder(); }

bool readOptionSection(const std::u16string& configName, const std::u16string& section,
                       std::vector<std::pair<std::u16string, values::Value>>& out) {
  if (!configName.empty() && !validName(configName)) return false;
  std::vector<EntryS> entries;
  const std::string folder = configFolder();
  if (!folder.empty()) {
    readFile(folder + "/options.ini", entries);
    if (!configName.empty()) readFile(folder + "/" + services::toUtf8(configName) + ".ini", entries);
  }
  for (EntryS& e : entries)
    if (script::sameName(e.section, section)) out.emplace_back(std::move(e.key), std::move(e.value));
  return true;
}

mzEngineUnknownI* createConfigService(const mzEngineIIDS& classId) {
  if (!idEqual(classId, nameId("iface.configservice")) || componentHidden(classId)) return nullptr;
  if (mzEngineUnknownI* scripted = createScriptable(classId)) return scripted;
  return new ConfigServiceC();
}

}  // namespace korv::engine
