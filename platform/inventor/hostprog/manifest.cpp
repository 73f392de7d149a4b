// Reading the .addin manifest.
#include "platform/inventor/hostprog/manifest.h"

#include <cstdlib>
#include <pugixml.hpp>

namespace {

// A missing element, an empty one and one holding only whitespace all come back as an empty
// string, so callers need a single empty() test for "not given".
std::string text(pugi::xml_node addin, const char* name) {
  std::string s = addin.child(name).text().as_string();
  const size_t a = s.find_first_not_of(" \t\r\n");
  const size_t b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The leading number of a version text ("25..", "25.0", "25"); none when it has none.
std::optional<int> majorOf(const std::string& v) {
  // atoi alone would turn "v25" into 0 and the version rules would then compare against 0; with a
  // leading digit it stops at the first other character, so "25.." gives 25.
  if (v.empty() || v[0] < '0' || v[0] > '9') return std::nullopt;
  return std::atoi(v.c_str());
}

// The default applies only to an absent or blank element; other text, such as "TRUE" or "yes",
// reads as false even where the default is true.
bool flag(pugi::xml_node addin, const char* name, bool def) {
  const std::string v = text(addin, name);
  if (v.empty()) return def;
  return v == "1" || v == "true" || v == "True";
}

}  // namespace

// On failure the result is empty and reason says why; on success reason is left untouched.
std::optional<addinManifestS> readAddinManifest(const std::filesystem::path& file, int hostMajor, std::string& reason) {
  pugi::xml_document xml;
  const pugi::xml_parse_result parsed = xml.load_file(file.c_str());
  if (!parsed) {
    reason = std::string("cannot read the manifest (") + parsed.description() + ")";
    return std::nullopt;
  }
  pugi::xml_node addin = xml.child("Addin");
  if (!addin) {
    reason = "no Addin element";
    return std::nullopt;
  }
  if (std::string(addin.attribute("Type").as_string()) != "Standard") {
    reason = "the add-in type is not \"Standard\"";
    return std::nullopt;
  }
  addinManifestS m;
  m.file = file;
  m.classId = text(addin, "ClassId");
  m.clientId = text(addin, "ClientId");
  m.displayName = text(addin, "DisplayName");
  m.description = text(addin, "Description");
  const std::string assembly = text(addin, "Assembly");
  for (const char* field : {"ClassId", "ClientId", "DisplayName", "Assembly"})
    if (text(addin, field).empty()) {
      reason = std::string("the field ") + field + " is missing";
      return std::nullopt;
    }
  m.loadOnStartUp = flag(addin, "LoadOnStartUp", true);
  m.userUnloadable = flag(addin, "UserUnloadable", true);
  m.hidden = flag(addin, "Hidden", false);

  struct ruleS {
    const char* field;
    bool (*ok)(int host, int v);
    const char* words;
  };
  const ruleS rules[] = {
      {"SupportedSoftwareVersionEqualTo", [](int h, int v) { return h == v; }, "equal to"},
      {"SupportedSoftwareVersionGreaterThan", [](int h, int v) { return h > v; }, "greater than"},
      {"SupportedSoftwareVersionLessThan", [](int h, int v) { return h < v; }, "less than"},
  };
  // Each rule present must hold, and the first that fails supplies the reason. The bounds are
  // strict and compare major numbers only: "24.." as GreaterThan with "27.." as LessThan admits
  // hosts 25 and 26.
  for (const ruleS& r : rules) {
    const std::string v = text(addin, r.field);
    if (v.empty()) continue;
    const std::optional<int> major = majorOf(v);
    if (!major) {
      reason = std::string("the field ") + r.field + " holds no version (\"" + v + "\")";
      return std::nullopt;
    }
    if (!r.ok(hostMajor, *major)) {
      reason = "host version " + std::to_string(hostMajor) + " is not supported (the add-in needs a version " +
               r.words + " " + std::to_string(*major) + ")";
      return std::nullopt;
    }
  }

  // On Linux a backslash is an ordinary file name character, so without this "bin\K.dll" would be
  // one name with no folder.
  std::string portable = assembly;
  for (char& c : portable)
    if (c == '\\') c = '/';
  std::filesystem::path lib(portable);
  if (lib.extension() == ".dll" || lib.extension() == ".DLL") lib.replace_extension(".so");
  // A bare manifest name has no parent: its folder is the current one, and the library path must
  // keep a folder part, or dlopen would search the library path instead.
  if (lib.is_relative()) lib = std::filesystem::absolute(file).parent_path() / lib;
  // Dot segments are resolved in the text alone, without checking that the library exists:
  // "..\bin\K.dll" in /opt/a/x.addin becomes /opt/bin/K.so.
  m.assembly = lib.lexically_normal();
  return m;
}
