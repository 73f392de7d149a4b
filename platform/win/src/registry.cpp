/*
 * Keeps a registry in memory, a tree of keys with typed values below two roots, and mirrors it to
 * the text file named by KORV_REGISTRY_FILE. Calls that reach a key take the store's lock, load
 * the file on first use, turn the handle into a key and then work on the tree. Calls that change
 * the tree write the whole file at once and undo the change in memory when that fails. With no
 * file named, the same calls work on memory alone.
 */
#include "win/registry.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "win/unicode.h"

// File format (UTF-8 text, one item a line; blank lines and lines beginning with '#' are ignored):
//   KORVREG 1                                        first line
//   key HKEY_CURRENT_USER "Software" "BRELLIX"       a key: its root and its path, one quoted part each;
//                                                    the values that follow belong to it; the keys on
//                                                    its path exist too
//   val "Name" sz "text"                             REG_SZ; the text is the data as UTF-16 units
//   val "" expand_sz "%x%"                           REG_EXPAND_SZ (the empty name is the default value)
//   val "Count" dword 42                             REG_DWORD (4 bytes, little-endian)
//   val "Blob" hex 3 0a0b0c                          any other type or size: type number and bytes
// Quoted texts escape '"' and '\' with a backslash and write control characters, DEL and every
// surrogate unit as \uXXXX, so any UTF-16 data survives a round trip exactly.

namespace {

// Lower-cases one UTF-16 unit for name comparison, independent of the locale: A-Z and the Latin-1
// capitals move up by 32, so 0xC4 becomes 0xE4. Other units compare exactly, Greek and Cyrillic
// capitals included.
char16_t foldChar(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  // 0xD7 is the multiplication sign; shifting it would make it equal to 0xF7, the division sign.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);  // Latin-1 letters
  return c;
}

// Builds the index for both maps in Key. Lookups, inserts and erases must all go through it, or
// "Path" and "PATH" would become two entries.
std::u16string fold(const std::u16string& text) {
  std::u16string out(text);
  for (auto& c : out) c = foldChar(c);
  return out;
}

// The data stays raw bytes whatever the type, so a text has a terminator only if the caller
// counted it in the size.
struct Value {
  std::u16string name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// A node of the tree, owned by its parent through unique_ptr. It therefore keeps its address while
// siblings are added or removed, which the pointers in Handle rely on. The name keeps the spelling
// it was created with.
struct Key {
  std::u16string name;
  std::map<std::u16string, std::unique_ptr<Key>> children;  // by folded name
  std::map<std::u16string, Value> values;                   // by folded name
};

// What an HKEY from open or create really points to. The rights are those asked for at opening and
// hold for this handle alone; the key is borrowed from the tree.
struct Handle {
  Key* key;
  REGSAM access;
};

// The index is shared with Store::roots: 0 is the current user, 1 the local machine. The parser,
// the writer and keyOf depend on this order.
constexpr const char* kRootNames[2] = {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

// The lock covers the other members. Helpers that take a Store& expect it to be held already,
// since one thread cannot take a std::mutex twice.
struct Store {
  std::mutex lock;
  bool loaded = false;
  std::string file;        // empty: memory only
  bool keepBadFile = false;  // the file was malformed: move it aside before the first write
  Key roots[2];
  std::set<Handle*> handles;

  // Returns the store to its state before the first call, so the next one reads the environment
  // variable again. HKEYs still held by callers become invalid.
  void clear() {
    for (Handle* h : handles) delete h;
    handles.clear();
    for (auto& root : roots) {
      root.children.clear();
      root.values.clear();
    }
    loaded = false;
    file.clear();
    keepBadFile = false;
  }
};

// Never destroyed, so that calls made while the process exits still find it.
Store& store() {
  static Store* s = new Store;
  return *s;
}

// ---- text encoding of the file -----------------------------------------------------------------

void appendUtf8(std::string& out, char32_t c) {
  std::u16string unit;
  if (c >= 0x10000) {
    // Makes a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give 0xD83D
    // and whose low ten bits 0x200 give 0xDE00.
    c -= 0x10000;
    unit.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    unit.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    unit.push_back(static_cast<char16_t>(c));
  }
  out += korvUtf16ToUtf8(unit);
}

std::string quote(const std::u16string& text) {
  std::string out = "\"";
  for (char16_t c : text) {
    if (c == u'"' || c == u'\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF)) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
      out += buffer;
    } else {
      appendUtf8(out, c);
    }
  }
  out.push_back('"');
  return out;
}

// Joins byte pairs, low byte first: 41 00 becomes 'A'. A last odd byte is dropped, so writeKey
// calls this only for data of even size.
std::u16string unitsOf(const std::vector<BYTE>& data) {
  std::u16string out;
  for (size_t i = 0; i + 1 < data.size(); i += 2) out.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  return out;
}

std::vector<BYTE> bytesOf(const std::u16string& units) {
  std::vector<BYTE> out;
  for (char16_t c : units) {
    out.push_back(static_cast<BYTE>(c & 0xFF));
    out.push_back(static_cast<BYTE>(c >> 8));
  }
  return out;
}

// Writes a key line only where it carries information: the key has values, or it is a leaf (the
// lines of its descendants create every key on their way).
void writeKey(std::ostringstream& out, const Key& key, const std::string& path, bool root) {
  if (!key.values.empty() || (key.children.empty() && !root)) out << "key " << path << "\n";
  for (const auto& [folded, value] : key.values) {
    out << "val " << quote(value.name) << ' ';
    // The readable forms are used only where they restore the very same bytes. A REG_SZ of 3 bytes
    // or a REG_DWORD of 2 falls through to hex, which keeps both type and size.
    if ((value.type == REG_SZ || value.type == REG_EXPAND_SZ) && value.data.size() % 2 == 0) {
      out << (value.type == REG_SZ ? "sz " : "expand_sz ") << quote(unitsOf(value.data));
    } else if (value.type == REG_DWORD && value.data.size() == 4) {
      const uint32_t n = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                         (static_cast<uint32_t>(value.data[3]) << 24);
      out << "dword " << n;
    } else {
      out << "hex " << value.type << ' ';
      static const char digits[] = "0123456789abcdef";
      for (BYTE b : value.data) out << digits[b >> 4] << digits[b & 15];
    }
    out << "\n";
  }
  // Each child gets its full path, because a key line starts from a root and does not build on the
  // line before.
  for (const auto& [folded, child] : key.children) writeKey(out, *child, path + " " + quote(child->name), false);
}

// Parser of one line of the file; every failure names what it expected.
class LineParser {
 public:
  explicit LineParser(const std::string& line) : m_line(line) {}

  void skipBlanks() {
    while (m_pos < m_line.size() && (m_line[m_pos] == ' ' || m_line[m_pos] == '\t')) ++m_pos;
  }
  bool atEnd() {
    skipBlanks();
    return m_pos >= m_line.size();
  }
  std::string word() {
    skipBlanks();
    const size_t start = m_pos;
    while (m_pos < m_line.size() && m_line[m_pos] != ' ' && m_line[m_pos] != '\t') ++m_pos;
    return m_line.substr(start, m_pos - start);
  }
  bool peekQuote() {
    skipBlanks();
    return m_pos < m_line.size() && m_line[m_pos] == '"';
  }
  // A quoted text; false (with the reason) when it is not well formed.
  bool quoted(std::u16string& out, std::string& error) {
    skipBlanks();
    if (m_pos >= m_line.size() || m_line[m_pos] != '"') return fail(error, "expected a quoted text");
    ++m_pos;
    std::string plain;
    // Converts the plain bytes gathered so far. They are collected in runs because one character
    // may take several bytes in UTF-8.
    auto flush = [&]() -> bool {
      if (plain.empty()) return true;
      const std::u16string units = korvUtf8ToUtf16(plain);
      // Malformed input is noticed by the round trip: bytes that do not come back the same are
      // refused.
      if (korvUtf16ToUtf8(units) != plain) return false;  // invalid UTF-8
      out += units;
      plain.clear();
      return true;
    };
    while (m_pos < m_line.size()) {
      const char c = m_line[m_pos++];
      if (c == '"') {
        if (!flush()) return fail(error, "invalid UTF-8 in a quoted text");
        return true;
      }
      if (c != '\\') {
        plain.push_back(c);
        continue;
      }
      // Text before the escape must reach the output first, or the order of the characters would
      // change.
      if (!flush()) return fail(error, "invalid UTF-8 in a quoted text");
      if (m_pos >= m_line.size()) break;
      const char e = m_line[m_pos++];
      if (e == '"' || e == '\\') {
        out.push_back(static_cast<char16_t>(e));
      } else if (e == 'u' && m_pos + 4 <= m_line.size()) {
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
          const int d = hexDigit(m_line[m_pos++]);
          if (d < 0) return fail(error, "bad \\u escape");
          v = v * 16 + static_cast<unsigned>(d);
        }
        out.push_back(static_cast<char16_t>(v));
      } else {
        return fail(error, "unknown escape in a quoted text");
      }
    }
    return fail(error, "unterminated quoted text");
  }

  static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

 private:
  static bool fail(std::string& error, const char* what) {
    error = what;
    return false;
  }
  const std::string& m_line;
  size_t m_pos = 0;
};

bool parseNumber(const std::string& text, uint64_t limit, uint64_t& out) {
  if (text.empty() || text.size() > 20) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
    // Checked after each digit, so v cannot wrap 64 bits with the 32-bit limit used here:
    // 4294967296 fails at its last digit.
    if (v > limit) return false;
  }
  out = v;
  return true;
}

// Finds one path part, ignoring case. With create set, a missing key is added under the given
// spelling, while an existing one keeps its own. The flag is only ever set to true, so the caller
// must start it at false.
Key* childOf(Key& parent, const std::u16string& name, bool create, bool* created = nullptr) {
  const std::u16string folded = fold(name);
  auto it = parent.children.find(folded);
  if (it != parent.children.end()) return it->second.get();
  if (!create) return nullptr;
  auto key = std::make_unique<Key>();
  key->name = name;
  Key* raw = key.get();
  parent.children.emplace(folded, std::move(key));
  if (created) *created = true;
  return raw;
}

// Parses the whole file into fresh roots; false with a message on the first malformed line.
bool parseFile(std::istream& in, Key (&roots)[2], std::string& error) {
  // The roots fill up as lines are read and keep that part after a failure, which is why
  // ensureLoaded passes in a pair of its own.
  std::string line;
  size_t number = 0;
  bool header = false;
  Key* current = nullptr;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    LineParser p(line);
    // The test for the end comes first: on a blank line find_first_not_of returns npos, which is
    // no valid index.
    if (p.atEnd() || line[line.find_first_not_of(" \t")] == '#') continue;
    auto bad = [&](const std::string& what) {
      error = "line " + std::to_string(number) + ": " + what;
      return false;
    };
    const std::string kind = p.word();
    if (!header) {
      if (kind != "KORVREG" || p.word() != "1" || !p.atEnd()) return bad("expected the header \"KORVREG 1\"");
      header = true;
      continue;
    }
    std::string why;
    if (kind == "key") {
      const std::string rootName = p.word();
      int root = -1;
      for (int i = 0; i < 2; ++i)
        if (rootName == kRootNames[i]) root = i;
      if (root < 0) return bad("unknown root key \"" + rootName + "\"");
      current = &roots[root];
      while (!p.atEnd()) {
        std::u16string part;
        if (!p.quoted(part, why)) return bad(why);
        // Such a part could not be opened later, because splitPath cuts at backslashes and drops
        // empty parts.
        if (part.empty() || part.find(u'\\') != std::u16string::npos) return bad("bad key name");
        current = childOf(*current, part, true);
      }
    } else if (kind == "val") {
      if (!current) return bad("a value before any key");
      Value value;
      if (!p.quoted(value.name, why)) return bad(why);
      const std::string type = p.word();
      if (type == "sz" || type == "expand_sz") {
        std::u16string text;
        if (!p.quoted(text, why)) return bad(why);
        value.type = type == "sz" ? REG_SZ : REG_EXPAND_SZ;
        value.data = bytesOf(text);
      } else if (type == "dword") {
        uint64_t n = 0;
        if (!parseNumber(p.word(), 0xFFFFFFFFull, n)) return bad("bad dword value");
        value.type = REG_DWORD;
        // Low byte first: 258 is stored as 02 01 00 00.
        for (int i = 0; i < 4; ++i) value.data.push_back(static_cast<BYTE>(n >> (8 * i)));
      } else if (type == "hex") {
        uint64_t n = 0;
        if (!parseNumber(p.word(), 0xFFFFFFFFull, n)) return bad("bad type number");
        value.type = static_cast<DWORD>(n);
        const std::string hex = p.atEnd() ? std::string() : p.word();
        if (hex.size() % 2) return bad("odd number of hex digits");
        for (size_t i = 0; i < hex.size(); i += 2) {
          const int hi = LineParser::hexDigit(hex[i]), lo = LineParser::hexDigit(hex[i + 1]);
          if (hi < 0 || lo < 0) return bad("bad hex digit");
          value.data.push_back(static_cast<BYTE>(hi * 16 + lo));
        }
      } else {
        return bad("unknown value type \"" + type + "\"");
      }
      if (!p.atEnd()) return bad("unexpected text after the value");
      // When a value appears twice under one key, in whatever case, the later line wins.
      current->values[fold(value.name)] = std::move(value);
    } else {
      return bad("unknown line \"" + kind + "\"");
    }
  }
  return true;
}

// Caller holds the store's lock.
void ensureLoaded(Store& s) {
  if (s.loaded) return;
  // Set before the file is read, so that a missing or malformed file is not tried again by each
  // later call.
  s.loaded = true;
  const char* path = std::getenv("KORV_REGISTRY_FILE");
  if (!path || !*path) return;
  s.file = path;
  std::ifstream in(s.file, std::ios::binary);
  if (!in) return;  // absent: an empty registry
  Key parsed[2];
  std::string error;
  if (!parseFile(in, parsed, error)) {
    std::fprintf(stderr, "registry: %s: %s; the registry starts empty\n", s.file.c_str(), error.c_str());
    s.keepBadFile = true;
    return;
  }
  for (int i = 0; i < 2; ++i) {
    // Only the maps move; the root objects stay in place, as keyOf hands out their addresses.
    s.roots[i].children = std::move(parsed[i].children);
    s.roots[i].values = std::move(parsed[i].values);
  }
}

// Writes the whole store back; true when there is no file or the write succeeded.
bool persist(Store& s) {
  // On false the callers undo their change in memory. The whole tree is written each time, so the
  // cost grows with the registry and not with the change.
  if (s.file.empty()) return true;
  std::ostringstream text;
  text << "KORVREG 1\n";
  for (int i = 0; i < 2; ++i) writeKey(text, s.roots[i], kRootNames[i], true);
  const std::string data = text.str();
  // Done at the first write and not while loading, so a process that only reads leaves the file
  // where it is.
  if (s.keepBadFile) {
    const std::string aside = s.file + ".bad";
    if (std::rename(s.file.c_str(), aside.c_str()) == 0)
      std::fprintf(stderr, "registry: the malformed file was kept as %s\n", aside.c_str());
    s.keepBadFile = false;
  }
  // The text goes to a separate file, which then takes the final name by rename; POSIX replaces
  // the old file in one step, so a reader sees either the old content or the new. The process id
  // keeps two processes from sharing a temporary file.
  const std::string temp = s.file + ".tmp" + std::to_string(getpid());
  FILE* f = std::fopen(temp.c_str(), "wb");
  bool ok = f != nullptr;
  if (ok) {
    ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // Each call stands before "&& ok", so that flush, sync and close still run after an earlier
    // failure.
    ok = std::fflush(f) == 0 && ok;
    // The data should reach the disk before the rename, or a crash could leave the final name on
    // an incomplete file.
    ok = fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
  }
  ok = ok && std::rename(temp.c_str(), s.file.c_str()) == 0;
  if (!ok) {
    std::remove(temp.c_str());
    std::fprintf(stderr, "registry: cannot write %s; the change is not kept\n", s.file.c_str());
  }
  return ok;
}

// The key behind a handle and the rights it grants; null for an unknown handle.
Key* keyOf(Store& s, HKEY handle, REGSAM* access) {
  // The predefined roots are fixed values with no Handle behind them, so they are sorted out
  // before the lookup.
  if (handle == HKEY_CURRENT_USER || handle == HKEY_LOCAL_MACHINE) {
    if (access) *access = KEY_ALL_ACCESS;
    return &s.roots[handle == HKEY_CURRENT_USER ? 0 : 1];
  }
  auto* h = reinterpret_cast<Handle*>(handle);
  // Looked up by address before it is read, so an unknown handle is reported and not dereferenced.
  if (!s.handles.count(h)) return nullptr;
  if (access) *access = h->access;
  return h->key;
}

std::vector<std::u16string> splitPath(LPCWSTR subKey) {
  std::vector<std::u16string> parts;
  if (!subKey) return parts;
  std::u16string part;
  for (const char16_t* p = subKey;; ++p) {
    if (*p == u'\\' || *p == 0) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
      if (*p == 0) break;
    } else {
      part.push_back(*p);
    }
  }
  return parts;
}

// The path of a key opened in the 32-bit view: below HKEY_LOCAL_MACHINE\SOFTWARE, the parts continue
// below its WOW6432Node key. `base` is the key the path starts from.
void applyView(Store& s, Key* base, REGSAM access, std::vector<std::u16string>& parts) {
  // Only the 32-bit flag on its own redirects; with both flags or neither the path stays as it is.
  if (!(access & KEY_WOW64_32KEY) || (access & KEY_WOW64_64KEY)) return;
  Key* machine = &s.roots[1];
  size_t at;
  // The insert position is 1 when the path starts at the machine root and names SOFTWARE, and 0
  // when the base already is that key. SOFTWARE\Foo from the root becomes SOFTWARE, WOW6432Node,
  // Foo.
  if (base == machine) {
    if (parts.empty() || fold(parts[0]) != u"software") return;
    at = 1;
  } else if (base == childOf(*machine, u"SOFTWARE", false)) {
    at = 0;
  } else {
    return;
  }
  // The caller has named the node already; a second one must not be put below it.
  if (parts.size() > at && fold(parts[at]) == u"wow6432node") return;
  parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(at), u"WOW6432Node");
}

// The set owns the handle until RegCloseKey or a reset deletes it, so each open needs its own
// close.
HKEY newHandle(Store& s, Key* key, REGSAM access) {
  auto* h = new Handle{key, access};
  s.handles.insert(h);
  return reinterpret_cast<HKEY>(h);
}

// A null name means the default value, which is stored under the empty name.
std::u16string nameOf(LPCWSTR name) { return name ? std::u16string(name) : std::u16string(); }

}  // namespace

// Walks the path and hands out a new handle. The rights asked for are only recorded here; they are
// checked when values are read or changed. With no path the result is a second handle to the same
// key.
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Store& s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  ensureLoaded(s);
  Key* k = keyOf(s, key, nullptr);
  if (!k) return ERROR_INVALID_HANDLE;
  std::vector<std::u16string> parts = splitPath(subKey);
  applyView(s, k, access, parts);
  for (const auto& part : parts) {
    k = childOf(*k, part, false);
    if (!k) return ERROR_FILE_NOT_FOUND;
  }
  *result = newHandle(s, k, access);
  return ERROR_SUCCESS;
}

// Like RegOpenKeyExW, but missing keys on the path are made. A single write after the walk covers
// them all, and none happens if every key existed.
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                        const void* securityAttributes, PHKEY result, LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Store& s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  ensureLoaded(s);
  Key* k = keyOf(s, key, nullptr);
  if (!k) return ERROR_INVALID_HANDLE;
  Key* firstParent = nullptr;  // parent of the topmost key made here, to undo a failed write
  std::u16string firstName;
  std::vector<std::u16string> parts = splitPath(subKey);
  applyView(s, k, access, parts);
  for (const auto& part : parts) {
    bool created = false;
    Key* parent = k;
    k = childOf(*k, part, true, &created);
    if (created && !firstParent) {
      firstParent = parent;
      firstName = fold(part);
    }
  }
  if (firstParent && !persist(s)) {
    // Erasing the topmost new key takes those below it along. No handle can point there yet, as
    // the lock has been held since they were made.
    firstParent->children.erase(firstName);
    return ERROR_ACCESS_DENIED;
  }
  if (disposition) *disposition = firstParent ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = newHandle(s, k, access);
  return ERROR_SUCCESS;
}

// Supports the usual two steps: a call without data learns type and size, a second one fetches the
// bytes. The type is set even when the buffer proves too small.
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (data && !size) return ERROR_INVALID_PARAMETER;
  Store& s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  ensureLoaded(s);
  REGSAM access = 0;
  Key* k = keyOf(s, key, &access);
  if (!k) return ERROR_INVALID_HANDLE;
  if (!(access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  auto it = k->values.find(fold(nameOf(valueName)));
  if (it == k->values.end()) return ERROR_FILE_NOT_FOUND;
  const Value& v = it->second;
  const DWORD needed = static_cast<DWORD>(v.data.size());
  if (type) *type = v.type;
  if (!data) {
    if (size) *size = needed;
    return ERROR_SUCCESS;
  }
  // Nothing is copied in part: with 6 bytes stored and room for 4, size becomes 6 and the caller
  // can try again.
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (needed) std::memcpy(data, v.data.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

// Creates or replaces a value. The bytes are stored as given, with no check that they suit the
// type.
LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  if (!data && size) return ERROR_INVALID_PARAMETER;
  Store& s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  ensureLoaded(s);
  REGSAM access = 0;
  Key* k = keyOf(s, key, &access);
  if (!k) return ERROR_INVALID_HANDLE;
  if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  const std::u16string name = nameOf(valueName);
  const std::u16string folded = fold(name);
  std::optional<Value> old;
  // The former value is copied because the write can fail after the entry has been overwritten. If
  // there was none, undoing means erasing.
  if (auto it = k->values.find(folded); it != k->values.end()) old = it->second;
  Value& v = k->values[folded];
  v.name = name;
  v.type = type;
  v.data.assign(data, data + size);
  if (!persist(s)) {
    if (old) k->values[folded] = *old;
    else k->values.erase(folded);
    return ERROR_ACCESS_DENIED;
  }
  return ERROR_SUCCESS;
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName) {
  Store& s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  ensureLoaded(s);
  REGSAM access = 0;
  Key* k = keyOf(s, key, &access);
  if (!k) return ERROR_INVALID_HANDLE;
  if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  const std::u16string folded = fold(nameOf(valueName));
  auto it = k->values.find(folded);
  if (it == k->values.end()) return ERROR_FILE_NOT_FOUND;
  // Moved out before the erase destroys the entry, so it can be put back if the write fails.
  Value old = std::move(it->second);
  k->values.erase(it);
  if (!persist(s)) {
    k->values[folded] = std::move(old);
    return ERROR_ACCESS_DENIED;
  }
  return ERROR_SUCCESS;
}

// Closing a predefined root does nothing. For other handles the erase both checks and removes the
// entry; one that is not in the set is reported and not deleted.
LSTATUS RegCloseKey(HKEY key) {
  if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
  Store& s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  auto* h = reinterpret_cast<Handle*>(key);
  if (!s.handles.erase(h)) return ERROR_INVALID_HANDLE;
  delete h;
  return ERROR_SUCCESS;
}

// Lets one process start over with another file or load the same one anew. The file itself is not
// touched.
void korvRegistryResetForTest() {
  Store& s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  s.clear();
}
