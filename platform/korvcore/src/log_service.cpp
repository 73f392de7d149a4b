// The log service: unit levels written into the units' level variables, entries kept in an
// in-memory sink and appended to the log file that the settings name.
#include "korvcore/log_service.h"

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "service_support.h"

using namespace korv::services;

namespace {

// Upper bound of the in-memory sink. Once it is full, write drops the oldest entry for each new
// one, so a long-running process keeps the latest 100000 entries.
constexpr size_t kSinkCapacity = 100000;

struct Settings {
  int32_t defaultLevel = mzLOG_NOTHING;
  // A list and not a map because order matters: levelFor lets a later item for the same module
  // override an earlier one.
  std::vector<std::pair<std::string, int32_t>> unitLevels;  // in the order given
  std::string file;
};

struct Unit {
  std::string module;                  // module file name without folder and extension
  // Empty until setLevel is called. While set, it outranks both the named levels and the default;
  // reload empties it again.
  std::optional<int32_t> ownLevel;     // set through korvLogSetLevel
  // The level last written to the unit's variable by apply. admits compares against this copy and
  // so does not depend on what the variable itself holds.
  int32_t current = mzLOG_NOTHING;
};

// One logged message with its own copies of the strings, so the caller's buffers may go away as
// soon as write returns.
struct Entry {
  uint64_t sequence;
  int32_t level, line;
  std::string sourceFile, signature, category;
  std::u16string text;
  int64_t value1, value2;
  const int32_t* levelVariable;
  uint32_t processId, threadId;
};

// Changes ASCII letters and no others, so module names compare the same way under every locale.
std::string lowered(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// Strips blanks and tabs at both ends. For "  ab " the first kept index is 2 and the last is 3,
// giving a length of 3 - 2 + 1 = 2. Text made of blanks alone gives an empty string.
std::string trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Accepts a whole decimal number and nothing else: " 20 " gives 20, while "20x", "" and numbers
// outside int32_t give no value, which lets readSettings skip the item.
std::optional<int32_t> parseLevel(const std::string& text) {
  const std::string t = trimmed(text);
  if (t.empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(t.c_str(), &end, 10);
  // The range test is needed where long is 64 bits wide: strtol then takes 3000000000 without
  // setting errno, and the cast below would change the value.
  if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return int32_t(v);
}

// Splits KORV_LOG_LEVEL at semicolons and commas. An item without an equals sign sets the default,
// one with it sets a named module. For example "20;net=10,net=30" gives default 20 and two items
// for net, of which levelFor uses 30. Items that do not parse are dropped and the rest still
// count.
Settings readSettings() {
  Settings s;
  if (const char* spec = std::getenv("KORV_LOG_LEVEL")) {
    std::string item;
    const std::string all = spec;
    // Runs one step past the end so that the last item, which has no separator after it, is
    // handled by the same code as the others.
    for (size_t i = 0; i <= all.size(); ++i) {
      if (i < all.size() && all[i] != ';' && all[i] != ',') {
        item += all[i];
        continue;
      }
      const size_t eq = item.find('=');
      if (eq == std::string::npos) {
        if (auto level = parseLevel(item)) s.defaultLevel = *level;
      } else if (auto level = parseLevel(item.substr(eq + 1))) {
        const std::string name = trimmed(item.substr(0, eq));
        if (!name.empty()) s.unitLevels.emplace_back(name, *level);
      }
      item.clear();
    }
  }
  if (const char* file = std::getenv("KORV_LOG_FILE")) s.file = file;
  return s;
}

// Names a unit by the module that holds its variable.
void nameUnit(const int32_t* variable, Unit& unit) {
  Dl_info info{};
  // When the address belongs to no loaded module the name stays empty, and levelFor then falls
  // back to the default level.
  if (!variable || dladdr(variable, &info) == 0) return;
  if (info.dli_fname) {
    std::string name = info.dli_fname;
    if (const size_t slash = name.find_last_of('/'); slash != std::string::npos) name.erase(0, slash + 1);
    // Cuts at the first dot, not the last, so "libnet.so.1" becomes "libnet" and a versioned
    // library matches the same setting.
    if (const size_t dot = name.find('.'); dot != std::string::npos) name.erase(dot);
    unit.module = name;
  }
}

uint32_t threadId() { return uint32_t(syscall(SYS_gettid)); }

// Writes line breaks in the text as a backslash and a letter, so a message of several lines stays
// on one line of the log file.
std::string escapedUtf8(const std::u16string& text) {
  std::string out;
  for (char c : toUtf8(text)) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

// Holds the settings, the registered units, the sink and the open file, all guarded by mu_. A unit
// registers its variable through fetch and must be removed with forget before that variable's
// memory goes away, because setDefault and reload write through the stored pointers. Private
// helpers that need the lock expect the caller to hold it, except admits, which takes it itself.
class LogState {
 public:
  LogState() : settings_(readSettings()) {}

  // Registers the variable on its first call and stores the level that applies now. A repeated
  // call keeps the unit's own level and just writes the value again. Returns 0 on success and 1
  // for null.
  int32_t fetch(int32_t* variable) {
    if (!variable) return 1;
    std::lock_guard<std::mutex> lock(mu_);
    auto it = units_.find(variable);
    if (it == units_.end()) {
      Unit unit;
      nameUnit(variable, unit);
      it = units_.emplace(variable, std::move(unit)).first;
    }
    apply(variable, it->second);
    return 0;
  }

  // Drops the unit together with its own level, leaving the variable's value as it was. Returns 1
  // when the variable was not registered.
  int32_t forget(int32_t* variable) {
    std::lock_guard<std::mutex> lock(mu_);
    return units_.erase(variable) ? 0 : 1;
  }

  int32_t setLevel(int32_t* variable, int32_t level) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = units_.find(variable);
    if (it == units_.end()) return 1;
    it->second.ownLevel = level;
    apply(variable, it->second);
    return 0;
  }

  // Changes the fallback level until the next reload. Units with their own or a named level keep
  // it, since apply goes through levelFor again.
  void setDefault(int32_t level) {
    std::lock_guard<std::mutex> lock(mu_);
    settings_.defaultLevel = level;
    for (auto& [variable, unit] : units_) apply(variable, unit);
  }

  void reload() {
    Settings fresh = readSettings();
    std::lock_guard<std::mutex> lock(mu_);
    // Closes the old file only when the name has changed; the next admitted entry opens the new
    // one in appendToFile.
    if (fresh.file != settings_.file && file_) {
      std::fclose(file_);
      file_ = nullptr;
    }
    // Gives a file that failed to open another chance, even if its name is the same.
    fileFailed_ = false;
    settings_ = std::move(fresh);
    for (auto& [variable, unit] : units_) {
      unit.ownLevel.reset();
      apply(variable, unit);
    }
  }

  // Returns 0 when the entry was stored and 1 when its level was too low. The entry is built and
  // formatted between two separate holds of mu_, which keeps the slow text work outside the lock.
  int64_t write(int32_t* variable, int32_t level, const char* sourceFile, const char* signature, int32_t line,
                const mzComStringC* text, const char* category, int64_t value1, int64_t value2) {
    if (!admits(variable, level)) return 1;
    Entry e{0,
            level,
            line,
            sourceFile ? sourceFile : "",
            signature ? signature : "",
            category ? category : "",
            readText(text),
            value1,
            value2,
            variable,
            uint32_t(getpid()),
            threadId()};
    const std::string fileLine = formatLine(e);
    std::lock_guard<std::mutex> lock(mu_);
    // Numbered under the same lock as the push, so sink order and sequence order agree. The first
    // entry gets 1, and clear does not restart the count.
    e.sequence = ++sequence_;
    sink_.push_back(std::move(e));
    if (sink_.size() > kSinkCapacity) sink_.pop_front();
    appendToFile(fileLine);
    return 0;
  }

  // Passes the entries oldest first and returns how many there are; a null visitor just counts.
  // The visitor runs with mu_ held, so it must not call back into the log, and the pointers in its
  // view are good only during that call.
  int32_t read(void (*visit)(void*, const mzLogEntryS*), void* context) {
    std::lock_guard<std::mutex> lock(mu_);
    if (visit) {
      for (const Entry& e : sink_) {
        const mzLogEntryS view{e.sequence,          e.level,         e.line,          e.sourceFile.c_str(),
                               e.signature.c_str(), e.text.c_str(),  int32_t(e.text.size()),
                               e.category.c_str(),  e.value1,        e.value2,        e.levelVariable,
                               e.processId,         e.threadId};
        visit(context, &view);
      }
    }
    return int32_t(sink_.size());
  }

  void clear() {
    std::lock_guard<std::mutex> lock(mu_);
    sink_.clear();
  }

 private:
  // Picks the level by rank: the unit's own, then the last named item matching the module without
  // regard to ASCII case, then the default.
  int32_t levelFor(const Unit& unit) const {
    if (unit.ownLevel) return *unit.ownLevel;
    const std::string module = lowered(unit.module);
    int32_t result = settings_.defaultLevel;
    if (!module.empty())
      for (const auto& [name, level] : settings_.unitLevels)
        if (lowered(name) == module) result = level;
    return result;
  }

  // Caller holds mu_.
  void apply(int32_t* variable, Unit& unit) {
    unit.current = levelFor(unit);
    // An atomic store, so that code reading its variable without mu_ does not meet a half-written
    // value. Relaxed order is enough because no other data is published through it.
    __atomic_store_n(variable, unit.current, __ATOMIC_RELAXED);
  }

  // Must be called without mu_, which is not recursive. A variable that was not registered is
  // judged by its module's name on the spot and is not added to units_.
  bool admits(int32_t* variable, int32_t level) {
    std::lock_guard<std::mutex> lock(mu_);
    if (auto it = units_.find(variable); it != units_.end()) return level >= it->second.current;
    Unit unit;
    nameUnit(variable, unit);
    return level >= levelFor(unit);
  }

  static std::string formatLine(const Entry& e) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char head[128];
    // tm counts years from 1900 and months from 0, hence the additions. Nanoseconds divided by
    // 1000000 give the three millisecond digits, so 45000000 prints as 045.
    std::snprintf(head, sizeof head, "%04d-%02d-%02d %02d:%02d:%02d.%03ld [%10u][%10u] %6d ", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  long(now.tv_nsec / 1000000), e.processId, e.threadId, e.level);
    std::string out = head;
    out += e.sourceFile + "(" + std::to_string(e.line) + ") " + e.signature + ": ";
    if (!e.category.empty()) out += "[" + e.category + "] ";
    out += escapedUtf8(e.text);
    out += '\n';
    return out;
  }

  // Caller holds mu_. A file that cannot be opened is not tried again until the settings change.
  void appendToFile(const std::string& line) {
    if (settings_.file.empty() || fileFailed_) return;
    if (!file_) {
      file_ = std::fopen(settings_.file.c_str(), "a");
      if (!file_) {
        fileFailed_ = true;
        return;
      }
    }
    std::fwrite(line.data(), 1, line.size(), file_);
    // Flushed after each entry, so lines already written reach the system even if the process then
    // crashes.
    std::fflush(file_);
  }

  std::mutex mu_;
  Settings settings_;
  std::unordered_map<int32_t*, Unit> units_;
  std::deque<Entry> sink_;
  uint64_t sequence_ = 0;
  FILE* file_ = nullptr;
  bool fileFailed_ = false;
};

// Kept for the life of the process: units may log while other libraries are being unloaded.
LogState& state() {
  // Built on the first call, which is also when the environment settings are first read. The
  // language makes this initialisation safe between threads.
  static LogState* const s = new LogState;
  return *s;
}

// Declared ahead because kService needs its address while its body refers to kService.
int32_t serviceQuery(const mzEngineIIDS* id, void** out);
int32_t serviceCount() { return 1; }

const mzLogServiceS kService = {
    serviceQuery,
    serviceCount,
    serviceCount,
    [](int32_t* variable) { return guarded([&] { return state().fetch(variable); }); },
    [](int32_t* variable, int32_t level, const char* sourceFile, const char* signature, int32_t line,
       const mzComStringC* text, const char* category, int64_t value1, int64_t value2) {
      return guarded<int64_t>(
          [&] { return state().write(variable, level, sourceFile, signature, line, text, category, value1, value2); });
    },
    [](int32_t* variable, int32_t level, const char* sourceFile, const char* signature, int32_t line,
       const mzComStringC* text) {
      return guarded<int64_t>(
          [&] { return state().write(variable, level, sourceFile, signature, line, text, nullptr, 0, 0); });
    },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    [](int32_t* variable) { return guarded([&] { return state().forget(variable); }); },
};

// Returns 1 and leaves out untouched for an unknown id; both accepted names yield the same table.
int32_t serviceQuery(const mzEngineIIDS* id, void** out) {
  if (!out || !(idNames(id, "mzIUnknown") || idNames(id, "mzILogService"))) return 1;
  *out = const_cast<mzLogServiceS*>(&kService);
  return 0;
}

}  // namespace

KORV_ENGINE_EXPORT void getLogService(const mzLogServiceS** out) {
  if (out) *out = &kService;
}

KORV_ENGINE_EXPORT int32_t korvLogSinkRead(void (*visit)(void* context, const mzLogEntryS* entry), void* context) {
  return guarded([&] { return state().read(visit, context); }, 0);
}

KORV_ENGINE_EXPORT void korvLogSinkClear() { state().clear(); }

KORV_ENGINE_EXPORT int32_t korvLogSetLevel(int32_t* levelVariable, int32_t level) {
  return guarded([&] { return state().setLevel(levelVariable, level); });
}

KORV_ENGINE_EXPORT void korvLogSetDefaultLevel(int32_t level) {
  guarded([&] {
    state().setDefault(level);
    return 0;
  });
}

KORV_ENGINE_EXPORT void korvLogReloadSettings() {
  guarded([&] {
    state().reload();
    return 0;
  });
}
