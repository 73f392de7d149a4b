#pragma once
// Start environment: where variable values come from (start.env files, run-time overrides, the
// process environment, the registry, fixed operating-system values) and the expansion of the
// references $NAME, $(NAME), ${NAME} and %NAME% in texts.
//
// The start.env files are read lazily, once per process, by the first lookup that consults them:
// the nearest start.env above this library's own file and then, when that file assigns
// BRELLIX_INSTALLDIR, the nearest one above the path it names (only start.env assignments count,
// not the process environment). BRELLIX_NOSTARTENV=1 in the process environment skips them.
// An include of a file that is already being read (an include cycle) is skipped and noted in the
// base log; a file included twice one after the other is read twice.
//
// Resolution rules beyond the plain lookup:
// - A value is expanded when it is used, recursively, with the same sources. A reference inside a
//   value to the variable being resolved, or to any variable whose resolution is still in progress
//   (a cycle such as A=$B, B=$A), resolves to the empty text; a cycle is noted in the base log.
//   So with A=x$B and B=y$A, "$A" gives "xy" and "$B" gives "yx".
// - A reference with an empty name ("$" before a character that cannot start a name, "%%", "$()")
//   is never resolved and stays as written.
// - A reference that no selected source knows stays as written.
// - So does a reference whose expansion runs away: a value longer than 32,767 characters, or an
//   expansion that looks up more than 1,024 names or builds more than a million characters (names
//   that each refer to the next one twice double the text at every level). The base log notes it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "KorvCore/loader/mzprocess.h"

// Value sources, a bit set. When several are selected they are asked in the order listed here and
// the first that yields a value wins.
inline constexpr uint32_t mzVarSourceOverrides = 0x20;        // values set by the program
inline constexpr uint32_t mzVarSourceStartEnv = 0x10;         // the start.env variables
inline constexpr uint32_t mzVarSourceEnvironment = 0x08;      // process environment, run-time copy, registry, folders
inline constexpr uint32_t mzVarSourceUserRegistry = 0x02;     // HKCU\Software[\Wow6432Node]\BRELLIX\PATH\NAME
inline constexpr uint32_t mzVarSourceMachineRegistry = 0x04;  // the same under HKLM
inline constexpr uint32_t mzVarSourceSystem = 0x01;           // OSNAME, OSSIZE, OSDLLEXT and values set by the program
inline constexpr uint32_t mzVarSourceAll = 0x3F;

// The start environment's mutex (re-entrant). It guards the tables, the reading of the start.env
// files and the filling of the system values; callers that must see a consistent start
// environment across several calls hold it.
mzComMutexC& mzStartEnvMutex();

// Expands the references of text with the selected sources, under the start environment's mutex.
std::u16string mzExpandVariables(const std::u16string& text, uint32_t sources);

void mzSetOverrideVariable(const std::u16string& name, const std::u16string& value);
void mzSetOverrideVariable(const char* name, const char* value);  // UTF-8 texts
void mzSetSystemVariable(const std::u16string& name, const std::u16string& value);

// Position of the first occurrence of pattern in text (std::u16string::npos when there is none);
// without caseSensitive both are compared lower-cased.
std::size_t mzFindText(const std::u16string& text, const std::u16string& pattern, bool caseSensitive);

// Replaces occurrences of pattern after the start position, left to right, at most maxCount of
// them (a negative maxCount means no limit); the text before start is kept untouched. Searching
// goes on after each inserted replacement, so a replacement that contains the pattern is not
// replaced again. An empty pattern replaces nothing.
std::u16string mzReplaceAll(const std::u16string& source, const std::u16string& pattern,
                            const std::u16string& replacement, std::size_t start, int32_t maxCount,
                            bool caseSensitive);
// The same in place; returns the number of replacements made.
int32_t mzReplaceAll(std::u16string* text, const std::u16string& pattern, const std::u16string& replacement,
                     std::size_t start, int32_t maxCount, bool caseSensitive);

// Lower-cases a text the way variable names and start.env headers are compared (ASCII and Latin-1
// letters).
std::u16string mzLowerText(const std::u16string& text);

// One reference found in a text: its text as written and the name inside it.
struct mzVarRefS {
  std::u16string text;
  std::u16string name;
};
// The references of a text, left to right.
std::vector<mzVarRefS> mzFindVariableRefs(const std::u16string& text);

// Whether the value of an environment variable (lower-cased here) matches a start.env condition
// pattern: "*mid*" contains, "*end" ends with, "begin*" begins with, "" always, else equality.
bool mzStartEnvPatternMatches(const std::u16string& value, const std::u16string& pattern);

// A table of variables in order of first assignment. Names are stored lower-cased and looked up
// lower-cased; values are kept as written.
class mzVarTableC {
 public:
  void set(const std::u16string& name, const std::u16string& value);
  const std::u16string* find(const std::u16string& name) const;
  const std::vector<std::pair<std::u16string, std::u16string>>& entries() const { return m_entries; }
  void clear() { m_entries.clear(); }

 private:
  std::vector<std::pair<std::u16string, std::u16string>> m_entries;
};

// The three variable tables and the once-only state of the start environment. The process has one
// set (instance()); a set made with a start path searches its start.env files from that path
// instead of this library's own file, so that every reading can be driven on fresh tables.
// expand(), readStartEnv() and readNearestStartEnv() take mzStartEnvMutex() themselves; other
// access to the tables and flags needs it held.
class mzSysTables {
 public:
  static constexpr int32_t kExitPriority = -1000001;  // outlives the engine library loader
  static mzSysTables& instance();

  mzSysTables();
  explicit mzSysTables(std::u16string startPath);
  mzSysTables(const mzSysTables&) = delete;
  mzSysTables& operator=(const mzSysTables&) = delete;

  std::u16string expand(const std::u16string& text, uint32_t sources);
  // The value of a name from the selected sources, expanded; false when no source knows it.
  bool resolve(const std::u16string& name, uint32_t sources, std::u16string& value);

  // Reads the start.env files unless that has been done (or skipped) already.
  void readStartEnv();
  // Reads the nearest start.env above path; false when there is none.
  bool readNearestStartEnv(const std::u16string& path);
  // Fills the system values unless that has been done already.
  void fillSystemValues();

  mzVarTableC variables;     // start.env assignments and "DirOfThisFile"
  mzVarTableC overrides;     // set by the program
  mzVarTableC systemValues;  // OSNAME, OSSIZE, OSDLLEXT and values set by the program
  bool startEnvRead = false;
  bool systemValuesFilled = false;

 private:
  struct Resolving;
  bool lookup(const std::u16string& name, uint32_t sources, std::u16string& value);
  bool resolveIn(const std::u16string& name, uint32_t sources, std::u16string& value, Resolving& chain);
  void readFile(std::FILE* file, std::vector<std::u16string>& includeChain);
  void readHeader(const std::u16string& line, bool& inSection, std::vector<std::u16string>& includeChain);

  std::u16string m_startPath;  // empty: this library's own path
};
