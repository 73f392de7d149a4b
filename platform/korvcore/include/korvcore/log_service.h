#pragma once
// The engine's log service: a table of operations by position, handed out by the export
// "getLogService".
//
// Logging units. A unit (a module, or a part of one) owns a signed 32-bit level variable and hands
// its address to the service. Fetching the level (position 3) registers the variable: the service
// writes the unit's level into it then and whenever the level changes later, until the variable is
// deregistered (position 11). An entry of level L is written when L is at least the unit's level;
// 100001 (the default) writes nothing.
//
// Levels come from the setting KORV_LOG_LEVEL, read when the library loads (and again by
// korvLogReloadSettings): a list separated by ';' or ',' of a default level and unit levels
// "name=level", for example "100001;hostbridge2021_64=5000". A unit's name is the file name of the
// module holding its level variable, without folder and extension, compared ignoring case; the
// last item for a name wins. Items that do not read as levels are ignored.
//
// Output. Every written entry goes to an in-memory sink (the newest 100000 entries, read and
// cleared through korvLogSinkRead and korvLogSinkClear) and, when the setting KORV_LOG_FILE names a
// file, is appended to that file as one UTF-8 line:
//   2024-05-01 12:00:00.123 [    pid][    tid] level file(line) signature: text
// with carriage returns and line feeds of the text written as \r and \n.
//
// The service accepts calls from any number of threads at once; entries are never lost between
// threads, and each entry is handed to the outputs as one piece.
#include <cstddef>
#include <cstdint>

#include "korvcore/exports.h"
#include "korvcore/value_types.h"

class mzComStringC;

enum : int32_t {
  mzLOG_NOT_FETCHED = -2,   // a unit's level before it was fetched
  mzLOG_TRACE = 5000,       // trace frames, checkpoints and details
  mzLOG_PROGRESS = 10000,   // start-up frames and progress messages
  mzLOG_WARNING = 40000,    // exceptions and warnings
  mzLOG_NOTHING = 100001,   // above every entry level: nothing is written
};

struct mzLogServiceS {
  // 0 to 2: the service's own interface; it answers "mzIUnknown" and "mzILogService" with this
  // table, and its counts are always 1 (the table is static).
  int32_t (*serviceQuery)(const mzEngineIIDS* id, void** out);                              // 0
  int32_t (*serviceAddRef)();                                                               // 1
  int32_t (*serviceRelease)();                                                              // 2
  // Registers the variable and writes the unit's level into it. 1 for a null address.
  int32_t (*fetchLevel)(int32_t* levelVariable);                                            // 3
  // The entry of position 5 with a category (a unit or subsystem name, recorded with the entry;
  // null for none) and two values recorded with it. Returns as position 5.
  int64_t (*writeEntryEx)(int32_t* levelVariable, int32_t level, const char* sourceFile,
                          const char* signature, int32_t line, const mzComStringC* text,
                          const char* category, int64_t value1, int64_t value2);            // 4
  // Writes one entry: 0 when written, 1 when the unit's level does not admit it. Null texts
  // read as empty; the unit of an unregistered variable has the level its settings give.
  int64_t (*writeEntry)(int32_t* levelVariable, int32_t level, const char* sourceFile,
                        const char* signature, int32_t line, const mzComStringC* text);     // 5
  void* reserved6;                                                                          // 6
  void* reserved7;                                                                          // 7
  void* reserved8;                                                                          // 8
  void* reserved9;                                                                          // 9
  void* reserved10;                                                                         // 10
  // Deregisters the variable: the service never writes to that address again. 0 when it was
  // registered, else 1.
  int32_t (*forgetLevel)(int32_t* levelVariable);                                           // 11
};

static_assert(offsetof(mzLogServiceS, fetchLevel) == 3 * sizeof(void*));
static_assert(offsetof(mzLogServiceS, writeEntry) == 5 * sizeof(void*));
static_assert(offsetof(mzLogServiceS, forgetLevel) == 11 * sizeof(void*));

typedef void (*mzGetLogServiceFn)(const mzLogServiceS** out);
KORV_ENGINE_EXPORT void getLogService(const mzLogServiceS** out);

// ---- Engine-side control and the test sink ------------------------------------------------------

// One entry as the sink keeps it. The pointers stay valid until the sink is cleared or the entry is
// pushed out; korvLogSinkRead hands them out only for the duration of its visit.
struct mzLogEntryS {
  uint64_t sequence;             // 1, 2, ... in the order the entries were written
  int32_t level;
  int32_t line;
  const char* sourceFile;        // never null
  const char* signature;         // never null
  const char16_t* text;          // UTF-16, text[textLength] is 0
  int32_t textLength;
  const char* category;          // never null; empty for entries of position 5
  int64_t value1, value2;        // position 4's values; 0 for position 5
  const int32_t* levelVariable;  // the unit's variable as given
  uint32_t processId;
  uint32_t threadId;             // the writing thread
};

// Visits the kept entries oldest first, under the sink's lock (the visitor must not log); returns
// their number. A null visitor only counts.
KORV_ENGINE_EXPORT int32_t korvLogSinkRead(void (*visit)(void* context, const mzLogEntryS* entry),
                                           void* context);
KORV_ENGINE_EXPORT void korvLogSinkClear();
// Sets the level of one registered unit (written into its variable at once): 0, or 1 when the
// variable is not registered.
KORV_ENGINE_EXPORT int32_t korvLogSetLevel(int32_t* levelVariable, int32_t level);
// Sets the default level; every registered unit without a level of its own takes it at once.
KORV_ENGINE_EXPORT void korvLogSetDefaultLevel(int32_t level);
// Reads KORV_LOG_LEVEL and KORV_LOG_FILE again; levels set by korvLogSetLevel are dropped and every
// registered variable gets its level from the new settings.
KORV_ENGINE_EXPORT void korvLogReloadSettings();
