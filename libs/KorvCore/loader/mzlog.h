#pragma once
// Log client and trace frames.
//
// Every entry of the library goes to the engine's log service. The library only decides whether an
// entry is made at all: each logging unit owns a level variable that the log service fills (and may
// change later through its address), and an entry of level L is formed and handed over only when L
// is at least the unit's level. A unit's variable reads mzLOG_NOT_FETCHED (-2) until its level is
// fetched, which happens on the first level test; mzLOG_NOTHING (100001) admits nothing. When the
// engine has no log service, a service that does nothing takes its place: the variables then stay
// at -2, every entry passes the test and is discarded.
//
// Entry levels: 5000 trace frames, checkpoints and details; 10000 start-up frames and progress
// messages; 40000 exceptions and warnings.
//
// A traced function opens a trace frame around its work ("Enter Frame " + short name before,
// "Leave Frame " + short name after). The usual form calls the function once more inside the frame
// (MZ_TRACED below), so that an exception leaving the work is logged as "Exception in " + short
// name at level 40000 and then passed on unchanged.
#include <cstdint>
#include <memory>
#include <utility>

#include "KorvCore/loader/mzstring.h"
#include "korvcore/log_service.h"

// The library's two logging units: the proxy framework, and all other code.
extern int32_t mzComLogLevelProxy;
extern int32_t mzComLogLevel;

// The log service: the engine's, bound on first use, or the service that does nothing when the
// engine does not export one (no message is shown). Never null; kept for the life of the process.
const mzLogServiceS* mzComLogService();
// Whether the engine's own service was bound (false: the do-nothing service is in use).
bool mzComLogServiceIsEngine();

// Fetches a unit's level into its variable (position 3 of the log service).
int32_t mzComLogModuleLevel(int32_t* levelVariable);

// The level test: fetches the unit's level when it still reads -2, then tells whether an entry of
// `level` is admitted.
inline bool mzComLogAdmits(int32_t* levelVariable, int32_t level) {
  int32_t current = __atomic_load_n(levelVariable, __ATOMIC_RELAXED);
  if (current == mzLOG_NOT_FETCHED) {
    mzComLogModuleLevel(levelVariable);
    current = __atomic_load_n(levelVariable, __ATOMIC_RELAXED);
  }
  return level >= current;
}

// Hands one entry to the log service (position 5) without a level test of its own; returns the
// service's result.
int64_t mzComLogWrite(int32_t* levelVariable, int32_t level, const char* sourceFile, const char* signature,
                      int32_t line, const mzComStringC& text);

// Level test and entry in one; the text is formed only when the entry is admitted.
void mzComLogMessage(int32_t* levelVariable, int32_t level, const char* sourceFile, const char* signature,
                     int32_t line, const char* text);

// Flips the calling thread's trace re-entry flag and returns whether it is now set.
bool mzComTraceToggle();
// Clears the calling thread's trace re-entry flag.
void mzComTraceClearToggle() noexcept;

// A trace frame: writes "Enter Frame " + text when it opens and "Leave Frame " + text when it
// closes, each at the frame's level and only when the unit admits that level. A frame whose level
// was not admitted when it opened stores nothing; when the unit admits it by the time the frame
// closes, it writes a bare "Leave Frame". Closing never raises an exception.
class traceFrameC {
 public:
  traceFrameC(const char* sourceFile, const char* signature, int32_t line, const char* text, int32_t level,
              int32_t* levelVariable = &mzComLogLevel);
  traceFrameC(const char* sourceFile, const char* signature, int32_t line, const mzComStringC& text,
              int32_t level, int32_t* levelVariable = &mzComLogLevel);
  ~traceFrameC();
  traceFrameC(const traceFrameC&) = delete;
  traceFrameC& operator=(const traceFrameC&) = delete;

 private:
  void enter();

  const char* m_sourceFile;
  const char* m_signature;
  int32_t m_line;
  std::unique_ptr<mzComStringC> m_text;  // null when the level did not admit the frame
  int32_t m_level;
  int32_t* m_levelVariable;
};

// Writes "Exception in " + shortName at level 40000 when the unit admits it; never throws.
void mzComTraceException(int32_t* levelVariable, const char* sourceFile, const char* signature, int32_t line,
                         const char* shortName) noexcept;

// The outer half of a traced function: opens the frame, runs `call` (the function calling itself
// again) inside it, logs an exception that leaves it and passes the exception on.
template <class F>
decltype(auto) mzComTraceCall(int32_t* levelVariable, int32_t level, const char* sourceFile, const char* signature,
                              int32_t line, const char* shortName, F&& call) {
  // The inner call normally flips the flag back; should the unit's level have changed in between so
  // that it did not, the flag is cleared here and the next traced function pairs up again.
  struct ToggleReset {
    ~ToggleReset() { mzComTraceClearToggle(); }
  } toggleReset;
  traceFrameC frame(sourceFile, signature, line, shortName, level, levelVariable);
  try {
    return std::forward<F>(call)();
  } catch (...) {
    mzComTraceException(levelVariable, sourceFile, signature, line, shortName);
    throw;
  }
}

// First statement of a traced function: when the unit admits the frame and this is the outer call,
// returns the result of `selfCall` (the function called again with the same arguments) made inside
// a trace frame; the inner call goes past it and does the work.
//
//   int32_t metaReaderC::exeNode(node, data, forceClass) {
//     MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "exeNode(node,data,forceClass)", exeNode(node, data, forceClass));
//     ... the work ...
//   }
#define MZ_TRACED(unit, level, shortName, selfCall)                                                  \
  if (mzComLogAdmits(&(unit), (level)) && mzComTraceToggle())                                       \
  return mzComTraceCall(&(unit), (level), __FILE__, __PRETTY_FUNCTION__, __LINE__, (shortName),     \
                        [&]() -> decltype(auto) { return selfCall; })

// A checkpoint entry of the unit at `level`, when admitted.
#define MZ_LOG(unit, level, text) mzComLogMessage(&(unit), (level), __FILE__, __PRETTY_FUNCTION__, __LINE__, (text))
