/*
 * Binds a log service on first use and sends the library's log entries and trace frames to it. An
 * entry passes the header's level test, which comes here to fetch a level that still reads -2, and
 * then goes through mzComLogWrite to the service. When no engine service can be had, a static
 * table of functions that do nothing takes its place, so callers need no null test. The two level
 * variables and the service pointer are shared by all threads, while the re-entry flag that pairs
 * outer and inner traced calls is per thread. At exit, fetched level variables are handed back to
 * the service.
 */
#include "KorvCore/loader/mzlog.h"

#include <atomic>

#include "KorvCore/loader/mziids.h"
#include "KorvCore/loader/mzprocess.h"
#include "KorvCore/loader/mzservices.h"
#include "KorvCore/loader/mztls.h"

// Both start as not fetched, which sends a unit's first level test to the service. The service is
// given their addresses, so they must stay in place until forgetLevels has run.
int32_t mzComLogLevelProxy = mzLOG_NOT_FETCHED;
int32_t mzComLogLevel = mzLOG_NOT_FETCHED;

namespace {

// ---- the service that does nothing, used when the engine exports no log service ----------------

std::atomic<int32_t> g_fallbackCount{0};

// A null id matches nothing, so fallbackQuery refuses it.
bool sameName(const mzEngineIIDS* id, const mzIIDS& known) {
  return id && mzIIDSEqual(*reinterpret_cast<const mzIIDS*>(id), known);
}

int32_t fallbackQuery(const mzEngineIIDS* id, void** out);
// The count only keeps the reference results plausible; the table is static and reaching 0 frees
// nothing.
int32_t fallbackAddRef() { return ++g_fallbackCount; }
int32_t fallbackRelease() { return --g_fallbackCount; }
// Leaves the variable untouched, so it stays at -2 and each later level test comes back here
// through mzComLogModuleLevel.
int32_t fallbackFetchLevel(int32_t*) { return 0; }
int64_t fallbackWriteEntryEx(int32_t*, int32_t, const char*, const char*, int32_t, const mzComStringC*, const char*,
                             int64_t, int64_t) {
  return 0;
}
int64_t fallbackWriteEntry(int32_t*, int32_t, const char*, const char*, int32_t, const mzComStringC*) { return 0; }
int32_t fallbackNothing() { return 0; }
int32_t fallbackForgetLevel(int32_t*) { return 0; }

// Positions 6 to 8 answer 0 as well; 9 and 10 are not part of the service's interface.
const mzLogServiceS g_fallbackService = {
    fallbackQuery,
    fallbackAddRef,
    fallbackRelease,
    fallbackFetchLevel,
    fallbackWriteEntryEx,
    fallbackWriteEntry,
    reinterpret_cast<void*>(&fallbackNothing),
    reinterpret_cast<void*>(&fallbackNothing),
    reinterpret_cast<void*>(&fallbackNothing),
    nullptr,
    nullptr,
    fallbackForgetLevel,
};

int32_t fallbackQuery(const mzEngineIIDS* id, void** out) {
  if (!out) return 1;
  // Both names lead to the same table, and the caller gets a reference of its own. Any other name
  // returns 1 and leaves `*out` as it was.
  if (sameName(id, IID_mzILogService()) || sameName(id, IID_mzIUnknown())) {
    fallbackAddRef();
    *out = const_cast<mzLogServiceS*>(&g_fallbackService);
    return 0;
  }
  return 1;
}

std::atomic<const mzLogServiceS*> g_service{nullptr};
std::atomic<bool> g_serviceIsEngine{false};

// ---- deregistration of the units at unload ---------------------------------------------------

constexpr int32_t kForgetLevelsPriority = -90000;  // before the engine library loader goes
std::atomic<int32_t> g_forgetRegistered{0};

// Reads g_service directly instead of calling mzComLogService, so that unloading never binds a
// service. With levels 5000 and -2 in the two variables, only the first is passed to forgetLevel.
void forgetLevels() {
  const mzLogServiceS* service = g_service.load();
  if (!service || !service->forgetLevel) return;
  for (int32_t* variable : {&mzComLogLevelProxy, &mzComLogLevel}) {
    const int32_t level = __atomic_load_n(variable, __ATOMIC_RELAXED);
    if (level != mzLOG_NOT_FETCHED && level != mzLOG_NOTHING) service->forgetLevel(variable);
  }
}

// ---- the per-thread re-entry flag of traced functions ------------------------------------------

struct mzTraceToggleStoreC : mzThreadLocalStorageMgrT<int32_t> {};
constexpr int32_t kTraceTogglePriority = -1000000;  // outlives the singletons that trace at exit

// The returned reference belongs to the calling thread, so traced calls on different threads do
// not disturb each other's pairing.
int32_t& traceFlag() { return mzSingletonT<mzTraceToggleStoreC, kTraceTogglePriority>::instance().get(); }

mzComStringC withPrefix(const char* prefix, const mzComStringC& text) { return prefix + text; }

}  // namespace

// Several threads may get past the first test and bind at once; the compare-exchange lets one
// pointer win, and all callers return that one.
const mzLogServiceS* mzComLogService() {
  if (const mzLogServiceS* service = g_service.load(std::memory_order_acquire)) return service;
  const mzLogServiceS* bound = getLogService();
  const bool engine = bound != nullptr;
  if (!bound) {
    fallbackAddRef();  // the reference this client keeps
    bound = &g_fallbackService;
  }
  const mzLogServiceS* expected = nullptr;
  if (g_service.compare_exchange_strong(expected, bound)) {
    g_serviceIsEngine.store(engine);
    return bound;
  }
  // A thread that lost the exchange gives back its fallback reference: two racing threads raise
  // the count to 2 and this brings it to 1. The failed exchange has put the winner's pointer into
  // `expected`.
  if (!engine) fallbackRelease();
  return expected;
}

bool mzComLogServiceIsEngine() {
  mzComLogService();
  return g_serviceIsEngine.load();
}

int32_t mzComLogModuleLevel(int32_t* levelVariable) {
  const mzLogServiceS* service = mzComLogService();
  const int32_t result = service->fetchLevel ? service->fetchLevel(levelVariable) : 0;
  int32_t expected = 0;
  // The plain load spares later calls the exchange, and the exchange lets a single thread register
  // the callback, so forgetLevels is registered once however many units fetch levels.
  if (g_forgetRegistered.load() == 0 && g_forgetRegistered.compare_exchange_strong(expected, 1))
    mzRegisterExitCallback(&forgetLevels, kForgetLevelsPriority);
  return result;
}

// The service receives the address of `text`, which the caller keeps alive only for the duration
// of this call. A service without this position yields 0.
int64_t mzComLogWrite(int32_t* levelVariable, int32_t level, const char* sourceFile, const char* signature,
                      int32_t line, const mzComStringC& text) {
  const mzLogServiceS* service = mzComLogService();
  if (!service->writeEntry) return 0;
  return service->writeEntry(levelVariable, level, sourceFile, signature, line, &text);
}

void mzComLogMessage(int32_t* levelVariable, int32_t level, const char* sourceFile, const char* signature,
                     int32_t line, const char* text) {
  if (!mzComLogAdmits(levelVariable, level)) return;
  mzComLogWrite(levelVariable, level, sourceFile, signature, line, mzComStringC(text));
}

// The outer call turns 0 into 1 and gets true, so it opens the frame; the self call turns 1 into
// 0, gets false and does the work. Since the flag is 0 again by then, a traced function called
// from that work starts its own pair.
bool mzComTraceToggle() {
  int32_t& flag = traceFlag();
  flag = flag ? 0 : 1;
  return flag != 0;
}

// Runs from a destructor in mzComTraceCall, possibly during unwinding, so a failure to reach the
// thread's flag must not escape.
void mzComTraceClearToggle() noexcept {
  try {
    traceFlag() = 0;
  } catch (...) {
  }
}

// ---- trace frames ---------------------------------------------------------------------------

traceFrameC::traceFrameC(const char* sourceFile, const char* signature, int32_t line, const char* text,
                         int32_t level, int32_t* levelVariable)
    : m_sourceFile(sourceFile), m_signature(signature), m_line(line), m_level(level), m_levelVariable(levelVariable) {
  // Returning here leaves m_text null, which the destructor takes as the sign that no opening text
  // was stored.
  if (!mzComLogAdmits(m_levelVariable, m_level)) return;
  m_text = std::make_unique<mzComStringC>(text);
  enter();
}

traceFrameC::traceFrameC(const char* sourceFile, const char* signature, int32_t line, const mzComStringC& text,
                         int32_t level, int32_t* levelVariable)
    : m_sourceFile(sourceFile), m_signature(signature), m_line(line), m_level(level), m_levelVariable(levelVariable) {
  if (!mzComLogAdmits(m_levelVariable, m_level)) return;
  m_text = std::make_unique<mzComStringC>(text);
  enter();
}

// Tests the level again because the service can change the variable through its address after the
// constructor's test.
void traceFrameC::enter() {
  if (mzComLogAdmits(m_levelVariable, m_level))
    mzComLogWrite(m_levelVariable, m_level, m_sourceFile, m_signature, m_line, withPrefix("Enter Frame ", *m_text));
}

traceFrameC::~traceFrameC() {
  // Destructors are noexcept by default, so an exception from forming or writing the text would
  // end the process if it left this body.
  try {
    if (!mzComLogAdmits(m_levelVariable, m_level)) {
      m_text.reset();
      return;
    }
    if (m_text) {
      if (mzComLogAdmits(m_levelVariable, m_level))
        mzComLogWrite(m_levelVariable, m_level, m_sourceFile, m_signature, m_line, withPrefix("Leave Frame ", *m_text));
      m_text.reset();
    } else {
      // Reached when the level dropped while the frame was open: a 5000 frame opened at unit level
      // 10000 stored no text, and closing at unit level 5000 writes only the bare words.
      mzComLogWrite(m_levelVariable, m_level, m_sourceFile, m_signature, m_line, mzComStringC("Leave Frame"));
    }
  } catch (...) {
    // A frame that cannot write its closing entry is closed all the same.
  }
}

// mzComTraceCall calls this inside its catch block before rethrowing. Dropping a failure here lets
// the original exception travel on instead of ending the process.
void mzComTraceException(int32_t* levelVariable, const char* sourceFile, const char* signature, int32_t line,
                         const char* shortName) noexcept {
  try {
    if (mzComLogAdmits(levelVariable, mzLOG_WARNING))
      mzComLogWrite(levelVariable, mzLOG_WARNING, sourceFile, signature, line,
                    withPrefix("Exception in ", mzComStringC(shortName)));
  } catch (...) {
  }
}
