// Module resources from the text file the build writes beside each library (win/resource.h).
#include "win/resource.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "win/error.h"
#include "win/module.h"
#include "win/unicode.h"

// One resource of a module. The HRSRC given to callers is the address of such an entry in the
// cache, which is kept for the process, so it stays valid and needs no release.
struct HRSRC__ {
  std::string type, name;  // upper-case text, or "#<number>"
  std::string bytes;
};

namespace {

constexpr char kMagic[4] = {'K', 'V', 'R', '1'};

// Everything read from one resource file. Check the error first: a failed parse leaves the other
// members empty, which would otherwise look like a file without resources.
struct moduleResourcesS {
  std::string error;  // non-empty: the file is missing or malformed, nothing else is set
  std::vector<std::unique_ptr<HRSRC__>> resources;
  std::map<UINT, std::u16string> strings;
  std::vector<unsigned char> version;  // the built block; empty without a [version] section
};

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Reads a decimal or 0x number. The characters are checked first because strtoul would accept
// blanks, signs and trailing text. A leading zero does not mean octal: 010 is 10.
bool number(const std::string& text, unsigned long max, unsigned long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  for (size_t i = hex ? 2 : 0; i < text.size(); ++i)
    if (!(hex ? std::isxdigit(static_cast<unsigned char>(text[i])) : std::isdigit(static_cast<unsigned char>(text[i]))))
      return false;
  // A number too large for strtoul comes back as its maximum, which is above the 65535 the callers
  // allow.
  out = std::strtoul(text.c_str(), &end, hex ? 16 : 10);
  return out <= max;
}

// "#<n>" for a number, else the upper-case text.
std::string key(const std::string& token) {
  // Gives names in the file and names asked for one spelling, so both compare as text: 16 and 0x10
  // become "#16", icon becomes ICON.
  unsigned long n = 0;
  return number(token, 0xFFFF, n) ? "#" + std::to_string(n) : upper(token);
}
std::string key(LPCWSTR name) {
  // An integer resource carries its number in the pointer itself, which must not be read as a
  // string.
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
  return upper(korvUtf16ToUtf8(std::u16string_view(name)));
}

// "a.b.c.d" into two DWORDs.
bool versionNumbers(const std::string& text, DWORD& ms, DWORD& ls) {
  unsigned long part[4];
  std::istringstream in(text);
  std::string piece;
  int n = 0;
  while (std::getline(in, piece, '.')) {
    if (n == 4 || !number(piece, 0xFFFF, part[n])) return false;
    ++n;
  }
  if (n != 4) return false;
  ms = static_cast<DWORD>(part[0] << 16 | part[1]);
  ls = static_cast<DWORD>(part[2] << 16 | part[3]);
  return true;
}

// Turns \n and \t into control characters. A backslash before anything else yields that character,
// and one at the very end stays.
std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char c = s[++i];
      out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    } else {
      out += s[i];
    }
  }
  return out;
}

void put32(std::vector<unsigned char>& b, uint32_t v) {
  const size_t at = b.size();
  b.resize(at + 4);
  std::memcpy(&b[at], &v, 4);
}
// The length counts characters without the terminator; the padding keeps the next item on a
// multiple of four. "Ab" takes 4 + 6 bytes and 2 of padding, 12 in all, and the reader in
// VerQueryValueW must skip exactly as many.
void putText(std::vector<unsigned char>& b, const std::u16string& t) {
  put32(b, static_cast<uint32_t>(t.size()));
  const size_t at = b.size();
  b.resize(at + (t.size() + 1) * 2, 0);
  std::memcpy(&b[at], t.data(), t.size() * 2);
  while (b.size() % 4) b.push_back(0);
}

// The block GetFileVersionInfoW copies: magic, total size, the fixed part, language and code page,
// then the texts (name, value) each as a length and UTF-16 characters with their terminator.
std::vector<unsigned char> versionBlock(const VS_FIXEDFILEINFO& fixed, WORD language, WORD codePage,
                                        const std::vector<std::pair<std::u16string, std::u16string>>& texts) {
  std::vector<unsigned char> b(kMagic, kMagic + 4);
  // Holds the place of the total size, which is known only once the texts have been added.
  put32(b, 0);
  const size_t at = b.size();
  b.resize(at + sizeof fixed);
  std::memcpy(&b[at], &fixed, sizeof fixed);
  // On a little-endian machine the language lies first in memory, then the code page;
  // korvCheckResourceText reads them as two WORDs in that order.
  put32(b, static_cast<uint32_t>(codePage) << 16 | language);
  put32(b, static_cast<uint32_t>(texts.size()));
  for (const auto& [name, value] : texts) {
    putText(b, name);
    putText(b, value);
  }
  const uint32_t total = static_cast<uint32_t>(b.size());
  std::memcpy(&b[4], &total, 4);
  return b;
}

// Reads line by line, with the current section deciding what a line means. The first bad line
// discards everything read and leaves only the error; the result is never null.
std::unique_ptr<moduleResourcesS> parse(std::istream& in, const std::string& path) {
  auto r = std::make_unique<moduleResourcesS>();
  enum class sectionE { none, strings, version, resource } section = sectionE::none;
  HRSRC__* current = nullptr;
  bool haveVersion = false;
  VS_FIXEDFILEINFO fixed{VS_FFI_SIGNATURE, 0x00010000, 0, 0, 0, 0, 0x3F, 0, 0x00040004, 2, 0, 0, 0};
  unsigned long language = 0x0409, codePage = 1200;
  std::vector<std::pair<std::u16string, std::u16string>> texts;
  std::string line;
  int lineNo = 0;
  // Used as "return fail(...), std::move(r)": the lambda replaces the result first, then the new
  // object is returned.
  auto fail = [&](const std::string& why) {
    r = std::make_unique<moduleResourcesS>();
    r->error = path + " line " + std::to_string(lineNo) + ": " + why;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Handled before blank lines, comments and headers, so resource content may itself begin with
    // ';' or '['. The bar is dropped and a line feed added: "|ab" adds three bytes.
    if (!line.empty() && line[0] == '|') {
      if (section != sectionE::resource) return fail("a data line outside a [resource] section"), std::move(r);
      current->bytes += line.substr(1) + "\n";
      continue;
    }
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.back() != ']') return fail("a section header without ']'"), std::move(r);
      std::istringstream words(line.substr(1, line.size() - 2));
      std::string kind, type, name, extra;
      // A missing word leaves its string empty, and the last one catches a word too many.
      words >> kind >> type >> name >> extra;
      if (kind == "strings" && type.empty()) {
        section = sectionE::strings;
      } else if (kind == "version" && type.empty()) {
        if (haveVersion) return fail("a second [version] section"), std::move(r);
        section = sectionE::version;
        haveVersion = true;
      } else if (kind == "resource" && !name.empty() && extra.empty()) {
        for (const auto& e : r->resources)
          if (e->type == key(type) && e->name == key(name))
            return fail("resource " + type + " " + name + " given twice"), std::move(r);
        r->resources.push_back(std::make_unique<HRSRC__>(HRSRC__{key(type), key(name), {}}));
        current = r->resources.back().get();
        section = sectionE::resource;
      } else {
        return fail("unknown section [" + line.substr(1, line.size() - 2) + "]"), std::move(r);
      }
      continue;
    }
    // The first '=' divides the line, so a value may contain others.
    const size_t eq = line.find('=');
    if (section == sectionE::none || section == sectionE::resource)
      return fail("a line outside the [strings] and [version] sections"), std::move(r);
    if (eq == std::string::npos || eq == 0) return fail("a line without name=value"), std::move(r);
    const std::string name = line.substr(0, eq), value = line.substr(eq + 1);
    if (section == sectionE::strings) {
      unsigned long id = 0;
      if (!number(name, 0xFFFF, id)) return fail("string id \"" + name + "\" is not a number up to 65535"), std::move(r);
      // An id given twice keeps the later text, unlike a repeated resource, which is an error.
      r->strings[static_cast<UINT>(id)] = korvUtf8ToUtf16(unescape(value));
    } else if (name == "FileVersion" || name == "ProductVersion") {
      DWORD& ms = name == "FileVersion" ? fixed.dwFileVersionMS : fixed.dwProductVersionMS;
      DWORD& ls = name == "FileVersion" ? fixed.dwFileVersionLS : fixed.dwProductVersionLS;
      if (!versionNumbers(value, ms, ls)) return fail(name + " \"" + value + "\" is not four numbers a.b.c.d"), std::move(r);
    } else if (name == "Translation") {
      std::istringstream words(value);
      std::string l, c, extra;
      words >> l >> c >> extra;
      if (!number(l, 0xFFFF, language) || !number(c, 0xFFFF, codePage) || !extra.empty())
        return fail("Translation \"" + value + "\" is not a language and a code page"), std::move(r);
    } else if (name.rfind("text.", 0) == 0 && name.size() > 5) {
      for (unsigned char ch : name)
        if (ch < 0x20) return fail("version text name \"" + name.substr(0, 40) + "\" holds a control character"), std::move(r);
      texts.emplace_back(korvUtf8ToUtf16(name.substr(5)), korvUtf8ToUtf16(unescape(value)));
    } else {
      return fail("unknown version entry \"" + name + "\""), std::move(r);
    }
  }
  // Built after the last line because numbers, translation and texts may come in any order.
  if (haveVersion) r->version = versionBlock(fixed, static_cast<WORD>(language), static_cast<WORD>(codePage), texts);
  return r;
}

std::unique_ptr<moduleResourcesS> parse(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    auto r = std::make_unique<moduleResourcesS>();
    // Callers recognise a missing file by the beginning of this message, so it must change
    // together with their checks.
    r->error = "no resource file " + path;
    return r;
  }
  return parse(in, path);
}

// "<folder>/<name>.so", "<name>.dll" or "<name>": "<folder>/<name>.rsrc".
std::string resourceFileOf(std::string path) {
  // At most one extension is removed: lib/a.so gives lib/a.rsrc.
  for (const char* ext : {".so", ".dll", ".DLL"}) {
    const size_t n = std::strlen(ext);
    if (path.size() > n && path.compare(path.size() - n, n, ext) == 0) {
      path.resize(path.size() - n);
      break;
    }
  }
  return path + ".rsrc";
}

// Guards the cache while an entry is looked up or parsed. Entries are read without it, which works
// because they are not changed once stored.
std::mutex g_lock;

const moduleResourcesS& resourcesOfFile(const std::string& libraryPath) {
  static auto* cache = new std::map<std::string, std::unique_ptr<moduleResourcesS>>();  // kept for the process
  const std::string file = resourceFileOf(libraryPath);
  std::lock_guard<std::mutex> hold(g_lock);
  auto& slot = (*cache)[file];
  // A failed parse is stored too, so a file that appears later is not noticed by this process.
  if (!slot) slot = parse(file);
  return *slot;
}

std::string modulePath(HMODULE module) {
  WCHAR buffer[4096];
  const DWORD n = GetModuleFileNameW(module, buffer, 4096);
  return n ? korvUtf16ToUtf8(std::u16string_view(buffer, n)) : std::string();
}

// The module's resources, or null with the last error set.
const moduleResourcesS* resourcesOf(HMODULE module) {
  const std::string path = modulePath(module);
  if (path.empty()) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  const moduleResourcesS& r = resourcesOfFile(path);
  if (!r.error.empty()) {
    // Tells a missing file from a malformed one by the start of the message.
    SetLastError(r.error.rfind("no resource file", 0) == 0 ? ERROR_RESOURCE_DATA_NOT_FOUND : ERROR_INVALID_DATA);
    return nullptr;
  }
  return &r;
}

// Serves the version calls, which name a file and not a module. A file without a [version] section
// counts as data not found even though it parsed.
const moduleResourcesS* resourcesOfFile(LPCWSTR file) {
  if (!file || !*file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const moduleResourcesS& r = resourcesOfFile(korvUtf16ToUtf8(std::u16string_view(file)));
  if (!r.error.empty() || r.version.empty()) {
    SetLastError(r.error.empty() || r.error.rfind("no resource file", 0) == 0 ? ERROR_RESOURCE_DATA_NOT_FOUND
                                                                               : ERROR_INVALID_DATA);
    return nullptr;
  }
  return &r;
}

uint32_t get32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

// Searches in file order by normalised type and name. The error tells whether the type is unknown
// or only the name under it.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  if (!name || !type) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const moduleResourcesS* r = resourcesOf(module);
  if (!r) return nullptr;
  const std::string t = key(type), n = key(name);
  bool typeSeen = false;
  for (const auto& e : r->resources) {
    if (e->type != t) continue;
    typeSeen = true;
    if (e->name == n) return e.get();
  }
  SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

// Returns the entry's own memory: nothing is copied, and LockResource passes the same pointer on.
HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  if (!resource) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return resource->bytes.data();
}

LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE, HRSRC resource) {
  if (!resource) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return static_cast<DWORD>(resource->bytes.size());
}

// Returns the number of characters without the terminator. An unknown id gives 0 and, if there is
// room, an empty string.
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size) {
  if (!buffer || size < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const moduleResourcesS* r = resourcesOf(module);
  if (!r) return 0;
  auto it = r->strings.find(id);
  if (it == r->strings.end()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    if (size > 0) buffer[0] = 0;
    return 0;
  }
  const std::u16string& s = it->second;
  // With size 0, as on Windows, the buffer is taken as the address of a pointer, which receives
  // the cached text itself.
  if (size == 0) {
    *reinterpret_cast<const WCHAR**>(buffer) = s.c_str();
    return static_cast<int>(s.size());
  }
  // One place is kept for the terminator: with size 4, "Hello" is cut to "Hel" and 3 is returned.
  const size_t n = std::min<size_t>(s.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, s.data(), n * sizeof(WCHAR));
  buffer[n] = 0;
  return static_cast<int>(n);
}

DWORD GetFileVersionInfoSizeW(LPCWSTR file, DWORD* handle) {
  if (handle) *handle = 0;
  const moduleResourcesS* r = resourcesOfFile(file);
  return r ? static_cast<DWORD>(r->version.size()) : 0;
}

BOOL GetFileVersionInfoW(LPCWSTR file, DWORD, DWORD size, LPVOID data) {
  const moduleResourcesS* r = resourcesOfFile(file);
  if (!r) return FALSE;
  // A larger buffer is accepted, since the block carries its own total size.
  if (!data || size < r->version.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::memcpy(data, r->version.data(), r->version.size());
  return TRUE;
}

// Answers from the block alone, without the cache. Results point into the caller's block and live
// only as long as it does.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length) {
  if (!block || !subBlock || !buffer || !length) return FALSE;
  const auto* b = static_cast<const unsigned char*>(block);
  if (std::memcmp(b, kMagic, 4) != 0) return FALSE;
  const uint32_t total = get32(b + 4);
  const unsigned char* fixed = b + 8;
  const unsigned char* translation = fixed + sizeof(VS_FIXEDFILEINFO);
  const std::string query = korvUtf16ToUtf8(std::u16string_view(subBlock));
  if (query == "\\" || query.empty()) {
    *buffer = const_cast<unsigned char*>(fixed);
    *length = sizeof(VS_FIXEDFILEINFO);
    return TRUE;
  }
  if (upper(query) == "\\VARFILEINFO\\TRANSLATION") {
    *buffer = const_cast<unsigned char*>(translation);
    *length = 4;
    return TRUE;
  }
  const std::string prefix = "\\STRINGFILEINFO\\";
  // After the prefix come eight hex digits, a backslash and at least one character of name, hence
  // 10. The upper-case copy keeps the length, so its positions hold for the query as well.
  if (upper(query).rfind(prefix, 0) != 0 || query.size() < prefix.size() + 10 || query[prefix.size() + 8] != '\\')
    return FALSE;
  const uint32_t lc = get32(translation);
  char expected[9];
  // The low half goes first: the defaults 0x0409 and 1200 give 040904B0.
  std::snprintf(expected, sizeof expected, "%04X%04X", lc & 0xFFFF, lc >> 16);
  if (upper(query.substr(prefix.size(), 8)) != expected) return FALSE;
  // The name is compared exactly, while case is ignored in the prefix and the digits.
  const std::u16string name = korvUtf8ToUtf16(query.substr(prefix.size() + 9));
  const unsigned char* p = translation + 4;
  const uint32_t count = get32(p);
  p += 4;
  auto text = [&](const unsigned char*& at, const char16_t*& chars) {
    const uint32_t n = get32(at);
    chars = reinterpret_cast<const char16_t*>(at + 4);
    // Skips the length and n + 1 characters, rounded up to four: n = 2 gives 4 + 8 = 12, as
    // putText wrote.
    at += 4 + ((n + 1) * 2 + 3) / 4 * 4;
    return n;
  };
  for (uint32_t i = 0; i < count && p < b + total; ++i) {
    const char16_t *k = nullptr, *v = nullptr;
    const uint32_t kn = text(p, k);
    const uint32_t vn = text(p, v);
    // The length handed out counts the terminator, so a value of five characters reports 6.
    if (std::u16string_view(k, kn) == name) {
      *buffer = const_cast<char16_t*>(v);
      *length = vn + 1;
      return TRUE;
    }
  }
  return FALSE;
}

// Gives the parse message with its line number, which the Windows-style calls reduce to an error
// code. Empty means the resources could be read.
std::string korvResourceError(HMODULE module) {
  const std::string path = modulePath(module);
  if (path.empty()) return "unknown module";
  return resourcesOfFile(path).error;
}

// Checks text without a file or the cache: it must parse, and the block built from it must answer
// for its own texts. Empty means success; without a [version] section the check ends after the
// parse.
std::string korvCheckResourceText(const std::string& text) {
  std::istringstream in(text);
  const auto r = parse(in, "text");
  if (!r->error.empty() || r->version.empty()) return r->error;
  // The version block answers its fixed part, its translation and every text it was given.
  const std::vector<unsigned char>& block = r->version;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), u"\\", &value, &length) ||
      !VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length))
    return "the version block is unreadable";
  const WORD* lc = static_cast<const WORD*>(value);
  char prefix[32];
  // Built from the translation the block returned, so a mismatch between writer and reader shows
  // up in the queries below.
  std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04X%04X\\", lc[0], lc[1]);
  std::istringstream again(text);
  std::string line;
  while (std::getline(again, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Data lines begin with '|' and string ids are numbers, so in text that has parsed this start
    // marks a version text, and its '=' is there.
    if (line.rfind("text.", 0) != 0) continue;
    const std::u16string query = korvUtf8ToUtf16(prefix + line.substr(5, line.find('=') - 5));
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length)) return "the version text " + line + " is unreadable";
  }
  return "";
}
