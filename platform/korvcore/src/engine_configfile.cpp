// The configuration file component "brxtools.config": an INI-style file of sections and entries
// that a caller names, loads, reads, changes and saves.
//
// Members (names ignore case; integer results 1 = done, 0 = not):
//   - "SetConfigName"(path): the file the object works on; nothing is read yet;
//   - "LoadConfig"(): reads the file, replacing what the object held; 0 when it cannot be read
//     (the object is then empty);
//   - "EntryExists"(section, key): 1 when the entry is held;
//   - "GetEntry"(section, key): the entry's text, "" when there is none;
//   - "AddEntry"(section, key, value): sets the entry, overwriting one of the same section and key
//     (the value is converted to text);
//   - "SaveConfig"(): writes every section and entry to the file, through a temporary file beside
//     it that is renamed over it, so a reader never sees a half-written file; 0 on failure.
// File form: "[section]" opens a section; "key=value" is an entry; blank lines and lines starting
// with ';' or '#' are skipped. Sections and keys compare without regard to letter case; the file
// keeps the order in which they were first seen. In values '\\', '\n' and '\r' are written as
// "\\\\", "\\n" and "\\r", so any text survives a save and a load.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "engine_calls.h"
#include "engine_core.h"
#include "engine_registry.h"
#include "service_support.h"

namespace korv::engine {
namespace {

using values::Value;

constexpr const char* kClassName = "brxtools.config";

std::string trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

std::string escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

std::string unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return out;
}

struct EntryS {
  std::u16string key, value;
};
struct SectionS {
  std::u16string name;
  std::vector<EntryS> entries;
};

class ConfigFileC final : public DispatchObjectC {
 public:
  ConfigFileC() : m_life(kClassName) {}

 protected:
  const char16_t* className() const override { return u"brxtools.config"; }

  uint32_t call(CallS& c) override {
    std::lock_guard<std::mutex> guard(m_lock);
    if (c.is(u"SetConfigName", 1, 1)) {
      const std::optional<std::u16string> path = stringArgument(c.arguments, 0);
      if (!path) return c.fail(u"SetConfigName", u"type mismatch");
      m_path = services::fsName(*path);
      return c.answer(Value{int32_t(1)});
    }
    if (c.is(u"LoadConfig", 1, 0)) return c.answer(Value{int32_t(load() ? 1 : 0)});
    if (c.is(u"SaveConfig", 1, 0)) return c.answer(Value{int32_t(save() ? 1 : 0)});
    const bool exists = c.is(u"EntryExists", 1, 2), get = c.is(u"GetEntry", 1, 2), add = c.is(u"AddEntry", 1, 3);
    if (!exists && !get && !add) return notMember(c);
    const std::optional<std::u16string> section = stringArgument(c.arguments, 0);
    const std::optional<std::u16string> key = stringArgument(c.arguments, 1);
    if (!section || !key) return c.fail(c.name, u"type mismatch");
    if (add) {
      const std::optional<std::u16string> value = values::toText(c.arguments->items[2]);
      if (!value) return c.fail(c.name, u"type mismatch");
      set(*section, *key, *value);
      return c.answer(Value{int32_t(1)});
    }
    const EntryS* entry = find(*section, *key);
    if (exists) return c.answer(Value{int32_t(entry ? 1 : 0)});
    return c.answer(Value{entry ? entry->value : std::u16string()});
  }

 private:
  const EntryS* find(const std::u16string& section, const std::u16string& key) const {
    for (const SectionS& s : m_sections)
      if (script::sameName(s.name, section))
        for (const EntryS& e : s.entries)
          if (script::sameName(e.key, key)) return &e;
    return nullptr;
  }

  void set(const std::u16string& section, const std::u16string& key, const std::u16string& value) {
    SectionS* target = nullptr;
    for (SectionS& s : m_sections)
      if (script::sameName(s.name, section)) target = &s;
    if (!target) target = &m_sections.emplace_back(SectionS{section, {}});
    for (EntryS& e : target->entries)
      if (script::sameName(e.key, key)) {
        e.value = value;
        return;
      }
    target->entries.push_back({key, value});
  }

  bool load() {
    m_sections.clear();
    if (m_path.empty()) return false;
    std::ifstream in(m_path, std::ios::binary);
    if (!in) return false;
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
      set(section, services::fromUtf8(trim(line.substr(0, equals))),
          services::fromUtf8(unescape(trim(line.substr(equals + 1)))));
    }
    return true;
  }

  bool save() const {
    if (m_path.empty()) return false;
    const std::string temporary = m_path + ".tmp" + std::to_string(::getpid());
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      if (!out) return false;
      for (const SectionS& s : m_sections) {
        out << '[' << services::toUtf8(s.name) << "]\n";
        for (const EntryS& e : s.entries)
          out << services::toUtf8(e.key) << '=' << escape(services::toUtf8(e.value)) << '\n';
      }
      out.flush();
      if (!out) {
        out.close();
        std::remove(temporary.c_str());
        return false;
      }
    }
    if (std::rename(temporary.c_str(), m_path.c_str()) != 0) {
      std::remove(temporary.c_str());
      return false;
    }
    return true;
  }

  std::mutex m_lock;
  std::string m_path;
  std::vector<SectionS> m_sections;
  ComponentLifeC m_life;
};

const ComponentRegistrationC kRegistration(kClassName, []() -> mzEngineUnknownI* {
  if (mzEngineUnknownI* scripted = createScriptable(nameId(kClassName))) return scripted;
  if (componentHidden(nameId(kClassName))) return nullptr;
  return new ConfigFileC();
});

}  // namespace
}  // namespace korv::engine
