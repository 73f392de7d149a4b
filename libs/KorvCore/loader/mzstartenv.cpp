/*
 * Expands variable references in texts, taking values from program overrides, start.env files, the
 * environment, the registry and fixed system values. A call enters through mzExpandVariables,
 * which locks the mutex and lets the process-wide mzSysTables find the references; lookup fetches
 * a raw value and resolveIn expands it recursively, while one Resolving record carries the open
 * names and the work spent. The first lookup that selects the start.env source reads those files,
 * and their headers call expand again during the reading, so the mutex must be re-entrant and the
 * read flag must be set beforehand. The tables are shared state, so the functions that set a value
 * take the same mutex.
 */
#include "KorvCore/loader/mzstartenv.h"

#include <filesystem>
#include <system_error>

#include "KorvCore/loader/mzbuildprofile.h"
#include "KorvCore/loader/mzmodules.h"
#include "win/crt.h"
#include "win/environment.h"
#include "win/registry.h"
#include "win/shell.h"
#include "win/unicode.h"

namespace {

// Zero-filled static storage: valid from the first lock, whatever the order of static construction.
mzComMutexC g_startEnvMutex;

constexpr size_t kMaxLineBytes = 1023;  // a longer line is split; the byte after these is dropped
constexpr int kMaxValuePasses = 100;    // passes over one value before it counts as a runaway cycle
// Bounds of one expansion: a value longer than the environment's own limit, or more characters
// built and lookups made than any real start environment needs, is a run-away expansion (names
// that each refer to the next one twice double the text at every level).
constexpr size_t kMaxValueLength = 32767;
constexpr size_t kMaxExpansionWork = size_t(1) << 20;  // characters built
constexpr size_t kMaxLookups = 1024;                    // names looked up

// Maps one unit to one unit, so a lower-cased text keeps its length. The second range holds the
// Latin-1 capitals, for example 0xC9 becomes 0xE9; 0xD7 lies among them but is the multiplication
// sign and stays.
char16_t lowerChar(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  return c;
}

bool isNameChar(char16_t c) {
  // The digit 9 is deliberately not a name character: it ends a name, and existing start.env files
  // rely on that.
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || (c >= u'0' && c <= u'8');
}

bool startsWith(const std::u16string& text, const std::u16string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::u16string& text, const std::u16string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A position found in the lower-cased copies also holds for the original text, because
// lower-casing keeps the length. mzReplaceAll depends on this when it cuts the original at the
// returned position.
size_t findFrom(const std::u16string& text, const std::u16string& pattern, size_t from, bool caseSensitive) {
  if (caseSensitive) return text.find(pattern, from);
  return mzLowerText(text).find(mzLowerText(pattern), from);
}

bool sameNameCaseless(const std::u16string& a, const std::u16string& b) { return mzLowerText(a) == mzLowerText(b); }

void replaceFirst(std::u16string& text, const std::u16string& what, const std::u16string& with) {
  const size_t at = text.find(what);
  if (at != std::u16string::npos) text.replace(at, what.size(), with);
}

// ---- sources outside the tables ------------------------------------------------------------------

// One registry text: at most 255 bytes of a string value, trailing NULs dropped, not expanded.
// Values of other types count as absent.
bool readRegistryText(HKEY root, const std::u16string& keyPath, const std::u16string& valueName,
                      std::u16string& text) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  BYTE buffer[255];
  // The size goes in and comes back in bytes. A value that does not fit the buffer makes the query
  // fail, so it counts as absent instead of being cut short.
  DWORD size = sizeof buffer;
  DWORD type = REG_NONE;
  const LSTATUS status = RegQueryValueExW(key, valueName.c_str(), nullptr, &type, buffer, &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  text.clear();
  // Joins two bytes, low byte first, into one UTF-16 unit: 41 00 gives the letter A. An odd last
  // byte is left out.
  for (DWORD i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(buffer[i] | (buffer[i + 1] << 8)));
  while (!text.empty() && text.back() == 0) text.pop_back();
  return true;
}

bool processVariable(const std::u16string& name, std::u16string& value) {
  // Called without a buffer, this returns the size including the closing NUL, whereas the second
  // call returns the length without it. For the value "abc" the results are 4 and 3.
  const DWORD needed = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
  if (needed == 0) return false;
  std::u16string buffer(needed, u'\0');
  const DWORD length = GetEnvironmentVariableW(name.c_str(), buffer.data(), needed);
  // A length of needed or more means that the variable grew between the two calls. A variable that
  // is set but empty gives length 0 and counts as absent here.
  if (length == 0 || length >= needed) return false;
  buffer.resize(length);
  value = std::move(buffer);
  return true;
}

// Runs last in environmentValue, so an environment variable or registry entry of the same name
// takes precedence over these folders.
bool folderValue(const std::u16string& name, std::u16string& value) {
  char16_t buffer[MAX_PATH] = {};
  if (sameNameCaseless(name, u"SystemRoot")) {
    const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH);
    // A result of MAX_PATH or more is the size that would have been needed, not the length of a
    // text in the buffer.
    if (length == 0 || length >= MAX_PATH) return false;
    value.assign(buffer, length);
    return true;
  }
  if (sameNameCaseless(name, u"SystemTemp")) {
    const DWORD length = GetTempPathW(MAX_PATH, buffer);
    if (length == 0 || length >= MAX_PATH) return false;
    value.assign(buffer, length);
    return true;
  }
  if (sameNameCaseless(name, u"UserAppData")) {
    if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer) == 0) {
      value = buffer;
      return true;
    }
    // Falls back to the path recorded in the user's registry when the shell call fails.
    return readRegistryText(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                            u"AppData", value);
  }
  return false;
}

bool environmentValue(const std::u16string& name, std::u16string& value) {
  if (!_wenviron) _wputenv(u"DUMMY=1");  // makes the run-time's wide copy of the environment
  if (processVariable(name, value)) return true;
  if (_wenviron) {
    // The run-time's copy is kept as NAME=value entries and can differ from the process block
    // asked above. Unlike that call, this comparison is case-sensitive. The "=" in the prefix
    // keeps a search for TEMP from matching TEMPDIR.
    const std::u16string prefix = name + u"=";
    for (char16_t** entry = _wenviron; *entry; ++entry) {
      const std::u16string text(*entry);
      if (startsWith(text, prefix)) {
        value = text.substr(prefix.size());
        return true;
      }
    }
  }
  // Registry texts arrive with their %NAME% parts unexpanded; resolveIn expands those later, using
  // the sources the caller selected.
  if (readRegistryText(HKEY_CURRENT_USER, u"Environment", name, value)) return true;
  if (readRegistryText(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", name,
                       value))
    return true;
  return folderValue(name, value);
}

// The variable name is the last component of the key path, not the name of a value. The plain path
// is tried before the Wow6432Node one.
bool brellixPathValue(HKEY root, const std::u16string& name, std::u16string& value) {
  return readRegistryText(root, u"Software\\BRELLIX\\PATH\\" + name, u"", value) ||
         readRegistryText(root, u"Software\\Wow6432Node\\BRELLIX\\PATH\\" + name, u"", value);
}

// ---- start.env files ---------------------------------------------------------------------------

// One line of a start.env file, widened; false at the end of the file.
bool readLine(std::FILE* file, std::u16string& line) {
  std::string bytes;
  bool any = false;
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    any = true;
    // Carriage returns are dropped wherever they stand and do not count towards the line limit.
    if (c == '\r') continue;
    if (c == '\n') break;
    // A line feed is tested first, so a line of exactly 1023 bytes still ends normally and loses
    // nothing.
    if (bytes.size() == kMaxLineBytes) break;  // the byte after a full line is dropped
    bytes.push_back(static_cast<char>(c));
  }
  // Tells the end of the file from an empty line: a lone line feed sets the flag and yields an
  // empty text with true.
  if (!any) return false;
  const size_t units = _mbstowcs16(nullptr, bytes.c_str(), 0);
  if (units == static_cast<size_t>(-1)) {
    // Not UTF-8: an older file in a single-byte code page; take each byte as one character.
    line.clear();
    for (char b : bytes) line.push_back(static_cast<char16_t>(static_cast<unsigned char>(b)));
  } else {
    // The count excludes the terminator, so one extra unit is reserved for the conversion to write
    // it and is then cut off.
    line.assign(units + 1, u'\0');
    _mbstowcs16(line.data(), bytes.c_str(), units + 1);
    line.resize(units);
  }
  return true;
}

// The argument of a header "<prefix>ARG)]"; false when there is no ")]" or it is empty.
bool headerArgument(const std::u16string& lower, size_t prefixLength, std::u16string& argument) {
  const size_t close = lower.find(u")]", prefixLength);
  if (close == std::u16string::npos || close == prefixLength) return false;
  argument = lower.substr(prefixLength, close - prefixLength);
  return true;
}

// Identity of a file for the include-cycle check.
std::u16string fileIdentity(const std::u16string& path) {
  try {
    std::error_code error;
    // Resolves links and "." or ".." parts, so that two spellings such as a/../b.env and b.env
    // compare equal in the include chain.
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(std::filesystem::path(path), error);
    if (!error) return canonical.generic_u16string();
  } catch (const std::exception&) {
    // a path that does not convert: compare it as written
  }
  return path;
}

// BRELLIX_NOSTARTENV read as a decimal integer (leading blanks, an optional sign, then digits).
bool startEnvSwitchedOff() {
  std::u16string value;
  if (!processVariable(u"BRELLIX_NOSTARTENV", value)) return false;
  size_t i = 0;
  while (i < value.size() && (value[i] == u' ' || value[i] == u'\t')) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == u'+' || value[i] == u'-')) negative = value[i++] == u'-';
  // Reading digits stops once the number reaches 1000, so a long run of digits cannot overflow.
  // "+1", "01" and "1x" all switch the files off; "-1" and "10" do not.
  long long number = 0;
  while (i < value.size() && value[i] >= u'0' && value[i] <= u'9' && number < 1000) number = number * 10 + (value[i++] - u'0');
  return !negative && number == 1;
}

}  // namespace

// ---- text helpers --------------------------------------------------------------------------------

std::u16string mzLowerText(const std::u16string& text) {
  std::u16string out(text);
  for (auto& c : out) c = lowerChar(c);
  return out;
}

size_t mzFindText(const std::u16string& text, const std::u16string& pattern, bool caseSensitive) {
  return findFrom(text, pattern, 0, caseSensitive);
}

int32_t mzReplaceAll(std::u16string* text, const std::u16string& pattern, const std::u16string& replacement,
                     size_t start, int32_t maxCount, bool caseSensitive) {
  // An empty pattern would match at every position without end, so it is refused here.
  if (!text || pattern.empty() || start >= text->size()) return 0;
  int32_t count = 0;
  size_t from = start;
  while (maxCount < 0 || count < maxCount) {
    const size_t at = findFrom(*text, pattern, from, caseSensitive);
    if (at == std::u16string::npos) break;
    text->replace(at, pattern.size(), replacement);
    // Continues behind the inserted text. Replacing "a" by "aa" in "aba" gives "aaba", goes on at
    // 2, then gives "aabaa" and returns 2.
    from = at + replacement.size();
    ++count;
  }
  return count;
}

std::u16string mzReplaceAll(const std::u16string& source, const std::u16string& pattern,
                            const std::u16string& replacement, size_t start, int32_t maxCount, bool caseSensitive) {
  std::u16string result(source);
  mzReplaceAll(&result, pattern, replacement, start, maxCount, caseSensitive);
  return result;
}

// Scans once from left to right; references do not overlap, and their order matters to callers,
// which replace the first occurrence of each text in turn.
std::vector<mzVarRefS> mzFindVariableRefs(const std::u16string& text) {
  std::vector<mzVarRefS> refs;
  const size_t size = text.size();
  size_t i = 0;
  for (;;) {
    const size_t at = text.find_first_of(u"$%", i);
    if (at == std::u16string::npos) break;
    if (text[at] == u'%') {
      // Anything may stand between two percent signs, so "50% of $X and 20%" yields one reference
      // named " of $X and 20" and $X is not reported. Without a closing sign the scan goes on
      // behind this one.
      const size_t close = text.find(u'%', at + 1);
      if (close == std::u16string::npos) {
        i = at + 1;
        continue;
      }
      refs.push_back({text.substr(at, close - at + 1), text.substr(at + 1, close - at - 1)});
      i = close + 1;
      continue;
    }
    if (at + 1 == size) break;
    const char16_t next = text[at + 1];
    if (next == u'(' || next == u'{') {
      // The name must run right up to the matching bracket. "$(A-B)" and "$(V9)" therefore yield
      // no reference, while "%V9%" does, since that form does not restrict its characters.
      size_t end = at + 2;
      while (end < size && isNameChar(text[end])) ++end;
      if (end == size) break;
      if (text[end] == (next == u'(' ? u')' : u'}')) {
        refs.push_back({text.substr(at, end - at + 1), text.substr(at + 2, end - at - 2)});
        i = end + 1;
      } else {
        i = end;
      }
      continue;
    }
    // Takes the longest run of name characters: "$V19" yields the name V1 and leaves the 9 as
    // plain text. With no name character after the "$", a reference with an empty name is
    // recorded.
    size_t end = at + 1;
    while (end < size && isNameChar(text[end])) ++end;
    refs.push_back({text.substr(at, end - at), text.substr(at + 1, end - at - 1)});
    i = end;
  }
  return refs;
}

// Compares exactly, so the caller must pass both texts lower-cased, as readHeader does.
bool mzStartEnvPatternMatches(const std::u16string& value, const std::u16string& pattern) {
  const size_t star = pattern.find(u'*');
  // Also takes the single "*", whose first and last character are the same one; the middle is then
  // empty and every value matches.
  if (!pattern.empty() && pattern.front() == u'*' && pattern.back() == u'*') {
    const std::u16string middle = pattern.size() >= 2 ? pattern.substr(1, pattern.size() - 2) : std::u16string();
    return value.find(middle) != std::u16string::npos;
  }
  if (!pattern.empty() && pattern.front() == u'*') return endsWith(value, pattern.substr(1));
  // Only a first star at the very end makes a prefix test. In "a*b" the star is an ordinary
  // character and the value must equal the whole pattern.
  if (star != std::u16string::npos && star == pattern.size() - 1) return startsWith(value, pattern.substr(0, star));
  if (pattern.empty()) return true;
  return value == pattern;
}

// ---- tables --------------------------------------------------------------------------------------

void mzVarTableC::set(const std::u16string& name, const std::u16string& value) {
  const std::u16string key = mzLowerText(name);
  // A repeated name overwrites the value in place and keeps its position, so the latest assignment
  // wins.
  for (auto& entry : m_entries) {
    if (entry.first == key) {
      entry.second = value;
      return;
    }
  }
  m_entries.emplace_back(key, value);
}

// The returned pointer refers into the vector, so a later set() or clear() can invalidate it.
// Callers copy the value before the table may change.
const std::u16string* mzVarTableC::find(const std::u16string& name) const {
  const std::u16string key = mzLowerText(name);
  for (const auto& entry : m_entries)
    if (entry.first == key) return &entry.second;
  return nullptr;
}

mzSysTables& mzSysTables::instance() { return mzSingletonT<mzSysTables, kExitPriority>::instance(); }

mzSysTables::mzSysTables() = default;

mzSysTables::mzSysTables(std::u16string startPath) : m_startPath(std::move(startPath)) {}

void mzSysTables::fillSystemValues() {
  if (systemValuesFilled) return;
  systemValuesFilled = true;
  systemValues.set(u"OSNAME", u"x86");
  systemValues.set(u"OSSIZE", mzBuildProfile().osSize);
  systemValues.set(u"OSDLLEXT", u"dll");
}

// ---- lookup and expansion ------------------------------------------------------------------------

// The names whose resolution is in progress, innermost last, and the work of the expansion so far.
struct mzSysTables::Resolving {
  std::vector<std::u16string> names;  // lower-cased
  size_t work = 0;                     // characters built
  size_t lookups = 0;                  // names looked up
  bool runaway = false;                // a bound was passed: the expansion is abandoned
  // Counts work; false (and runaway) once a bound is passed.
  bool charge(size_t characters, size_t valueLength) {
    // The work adds up over the whole recursion, while the value length is only checked against
    // its own bound. Ten names, each but the last referring twice to the next, cost 1+2+4+...+512
    // = 1023 lookups and pass; an eleventh name makes it 2047 and stops the expansion.
    work += characters;
    if (valueLength > kMaxValueLength || work > kMaxExpansionWork || lookups > kMaxLookups) runaway = true;
    return !runaway;
  }
  bool contains(const std::u16string& name) const {
    const std::u16string lower = mzLowerText(name);
    for (const auto& n : names)
      if (n == lower) return true;
    return false;
  }
};

// Returns the raw value, with its references still in it, from the first selected source that has
// the name. The mutex must be held, since the tables are read directly.
bool mzSysTables::lookup(const std::u16string& name, uint32_t sources, std::u16string& value) {
  if (sources & mzVarSourceOverrides) {
    if (const auto* v = overrides.find(name)) {
      value = *v;
      return true;
    }
  }
  if (sources & mzVarSourceStartEnv) {
    // Returns at once when called from a header during the reading, because the flag is already
    // set; the search then sees the assignments made so far.
    readStartEnv();
    if (const auto* v = variables.find(name)) {
      value = *v;
      return true;
    }
  }
  if ((sources & mzVarSourceEnvironment) && environmentValue(name, value)) return true;
  if ((sources & mzVarSourceUserRegistry) && brellixPathValue(HKEY_CURRENT_USER, name, value)) return true;
  if ((sources & mzVarSourceMachineRegistry) && brellixPathValue(HKEY_LOCAL_MACHINE, name, value)) return true;
  if (sources & mzVarSourceSystem) {
    fillSystemValues();
    if (const auto* v = systemValues.find(name)) {
      value = *v;
      return true;
    }
  }
  return false;
}

namespace {

void noteRunaway(const std::u16string& name) {
  baselog_message((u"start environment: the expansion of '" + name +
                   u"' grows without bound; the reference stays as written")
                      .c_str());
}

}  // namespace

// Starts a fresh budget for each outermost name. The run-away is logged here once, not at every
// level of the recursion.
bool mzSysTables::resolve(const std::u16string& name, uint32_t sources, std::u16string& value) {
  Resolving chain;
  if (resolveIn(name, sources, value, chain)) return true;
  if (chain.runaway) noteRunaway(name);
  return false;
}

// Writes value only on success, so a failed call leaves the caller's text untouched.
bool mzSysTables::resolveIn(const std::u16string& name, uint32_t sources, std::u16string& value, Resolving& chain) {
  if (name.empty() || chain.runaway) return false;
  std::u16string current;
  ++chain.lookups;  // a name no source knows costs as much as one that is found
  if (!lookup(name, sources, current)) return false;
  if (!chain.charge(current.size(), current.size())) return false;
  chain.names.push_back(mzLowerText(name));
  // Replacing can create a new reference, hence the repeated passes. With A=$$B and B=OSNAME, the
  // first pass gives "$OSNAME" and the second, if no earlier source defines OSNAME, "x86".
  for (int pass = 0;; ++pass) {
    const std::vector<mzVarRefS> refs = mzFindVariableRefs(current);
    if (refs.empty()) break;
    // Unlike a run-away, this still succeeds: the value is returned with the references it holds
    // at this point.
    if (pass == kMaxValuePasses) {
      baselog_message((u"start environment: the value of '" + name + u"' keeps producing references; expansion stopped")
                          .c_str());
      break;
    }
    std::u16string changed = current;
    for (const auto& ref : refs) {
      // A direct self-reference in the same spelling vanishes without a log entry. One in
      // different case reaches the cycle branch below, with the same result but a note in the log.
      if (ref.name == name) {
        replaceFirst(changed, ref.text, u"");
      } else if (!ref.name.empty() && chain.contains(ref.name)) {
        baselog_message((u"start environment: variable cycle through '" + ref.name + u"' in the value of '" + name +
                         u"'; the reference resolves to the empty text")
                            .c_str());
        replaceFirst(changed, ref.text, u"");
      } else {
        std::u16string inner;
        if (resolveIn(ref.name, sources, inner, chain)) replaceFirst(changed, ref.text, inner);
        // Checked even when the inner name was unknown, because its lookup was counted. A run-away
        // deeper down abandons every level above it too.
        if (chain.runaway || !chain.charge(inner.size(), changed.size())) {
          chain.names.pop_back();
          return false;
        }
      }
    }
    // Only references that no source could resolve are left, so another pass would change nothing.
    if (changed == current) break;
    current = std::move(changed);
  }
  chain.names.pop_back();
  value = std::move(current);
  return true;
}

std::u16string mzSysTables::expand(const std::u16string& text, uint32_t sources) {
  mzComMutexLockC guard(g_startEnvMutex);
  std::u16string work = text;
  // The references come from the original text, so inserted values are not scanned again; resolve
  // has already expanded them.
  for (const auto& ref : mzFindVariableRefs(text)) {
    std::u16string value;
    if (resolve(ref.name, sources, value)) replaceFirst(work, ref.text, value);
  }
  return work;
}

// ---- reading start.env files ---------------------------------------------------------------------

void mzSysTables::readStartEnv() {
  mzComMutexLockC guard(g_startEnvMutex);
  if (startEnvRead) return;
  startEnvRead = true;  // before reading: expansions made while reading see what has been read so far
  if (startEnvSwitchedOff()) return;
  // The file name of the start path is cut off by the search, so the first directory examined is
  // the one that holds the module.
  if (m_startPath.empty()) {
    const char16_t* modulePath = mzThisModulePath();
    readNearestStartEnv(modulePath ? modulePath : u"");
  } else {
    readNearestStartEnv(m_startPath);
  }
  // The path is used as written, without expanding references in it. Assignments from this second
  // file replace those of the first, as they go into the same table.
  if (const auto* installDir = variables.find(u"BRELLIX_INSTALLDIR")) {
    const std::u16string from = *installDir;  // the table may change while reading
    readNearestStartEnv(from);
  }
}

bool mzSysTables::readNearestStartEnv(const std::u16string& start) {
  mzComMutexLockC guard(g_startEnvMutex);
  std::u16string path = start;
  size_t stop = std::u16string::npos;
  if (startsWith(path, u"\\\\")) {
    mzReplaceAll(&path, u"\\", u"/", 2, -1, true);
    // For "\\server\share\x\f.dll" the search tries share/x and then share, and ends at the slash
    // behind the server name, as a server alone is no directory.
    stop = path.find(u'/', 2);  // end of the server name
  } else {
    mzReplaceAll(&path, u"\\", u"/", 0, -1, true);
  }
  for (;;) {
    const size_t slash = path.rfind(u'/');
    if (slash == std::u16string::npos || slash == stop) return false;
    const std::u16string candidate = path.substr(0, slash + 1) + u"start.env";
    path.resize(slash);
    // When the file cannot be opened, the shortened path leads on to the parent directory:
    // C:/a/b.dll tries C:/a/start.env, then C:/start.env, and ends when "C:" has no slash left.
    std::FILE* file = _wfopen(candidate.c_str(), "rt");
    if (!file) continue;
    // Set before the file is read, so that its headers can already use it, as in
    // "[include($(DirOfThisFile)/more.env)]". It has no closing slash, and included files do not
    // change it.
    variables.set(u"DirOfThisFile", path);
    std::vector<std::u16string> includeChain{fileIdentity(candidate)};
    readFile(file, includeChain);
    std::fclose(file);
    return true;
  }
}

void mzSysTables::readFile(std::FILE* file, std::vector<std::u16string>& includeChain) {
  bool inSection = false;
  std::u16string line;
  while (readLine(file, line)) {
    // Outside an accepted section every line is tried as a header, so assignments there are
    // ignored. A line starting with "[" ends the current section even when its header is unknown.
    if (!inSection || (!line.empty() && line[0] == u'[')) {
      readHeader(line, inSection, includeChain);
      continue;
    }
    if (line.empty() || line[0] == u';' || line[0] == u'#') continue;
    // Splits at the first "=", so a value may contain more of them. Blanks are kept: "A = b"
    // assigns " b" to the name "a ".
    const size_t eq = line.find(u'=');
    if (eq == std::u16string::npos) continue;
    variables.set(line.substr(0, eq), line.substr(eq + 1));
  }
}

void mzSysTables::readHeader(const std::u16string& line, bool& inSection,
                             std::vector<std::u16string>& includeChain) {
  // Closing the section first means that each early return below leaves it closed. After an
  // include, too, assignments are ignored until the next accepted header.
  inSection = false;
  const std::u16string lower = mzLowerText(line);
  std::u16string argument;
  if (startsWith(lower, u"[environs]")) {
    inSection = true;
  } else if (startsWith(lower, u"[environs(")) {
    if (!headerArgument(lower, 10, argument)) return;
    const size_t eq = argument.find(u'=');
    if (eq == std::u16string::npos || eq == 0) return;
    std::u16string value;
    // Asks the process environment only. An unset variable leaves the value empty, which still
    // satisfies an empty pattern or "*".
    processVariable(argument.substr(0, eq), value);
    // The pattern comes from the lower-cased line, so the value is lower-cased to match:
    // "[Environs(MODE=Test*)]" accepts MODE=TestRig.
    inSection = mzStartEnvPatternMatches(mzLowerText(value), argument.substr(eq + 1));
  } else if (startsWith(lower, u"[exists(")) {
    if (!headerArgument(lower, 8, argument)) return;
    // The mask 255 covers all the source bits, which together make 0x3F.
    const std::u16string path = expand(argument, 255);
    // Mode 0 tests for existence alone, so a directory satisfies the condition as well.
    inSection = !path.empty() && _waccess(path.c_str(), 0) == 0;
  } else if (startsWith(lower, u"[include(")) {
    if (!headerArgument(lower, 9, argument)) return;
    const std::u16string path = expand(argument, 255);
    std::FILE* included = _wfopen(path.c_str(), "rt");
    if (!included) return;
    const std::u16string identity = fileIdentity(path);
    for (const auto& open : includeChain) {
      if (open == identity) {
        std::fclose(included);
        baselog_message((u"start environment: include of '" + path +
                         u"' skipped: that file is already being read (include cycle)")
                            .c_str());
        return;
      }
    }
    // The chain holds just the files now being read. Removing the entry after the nested read is
    // what allows the same file to be included again later.
    includeChain.push_back(identity);
    readFile(included, includeChain);
    includeChain.pop_back();
    std::fclose(included);
  }
}

// ---- public entry points -------------------------------------------------------------------------

mzComMutexC& mzStartEnvMutex() { return g_startEnvMutex; }

std::u16string mzExpandVariables(const std::u16string& text, uint32_t sources) {
  // Held before instance() is called; expand then locks the same mutex again on this thread.
  mzComMutexLockC guard(g_startEnvMutex);
  return mzSysTables::instance().expand(text, sources);
}

void mzSetOverrideVariable(const std::u16string& name, const std::u16string& value) {
  mzComMutexLockC guard(g_startEnvMutex);
  mzSysTables::instance().overrides.set(name, value);
}

void mzSetOverrideVariable(const char* name, const char* value) {
  // Null pointers become empty texts. An entry with an empty name is stored but has no effect on
  // expansion, since resolveIn refuses empty names.
  mzSetOverrideVariable(korvUtf8ToUtf16(name ? name : ""), korvUtf8ToUtf16(value ? value : ""));
}

void mzSetSystemVariable(const std::u16string& name, const std::u16string& value) {
  mzComMutexLockC guard(g_startEnvMutex);
  mzSysTables& tables = mzSysTables::instance();
  tables.fillSystemValues();  // so that the first lookup's filling cannot overwrite this value
  tables.systemValues.set(name, value);
}
