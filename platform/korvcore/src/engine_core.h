#pragma once
// Inside of the engine object: its state, shared by the engine's interfaces and its built-in
// components.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "korvcore/engine.h"
#include "value_model.h"

namespace korv::engine {

// Identifier rules: equal lengths, then equal raw bytes, or equal names (exact when the first
// begins with "mzI", else ignoring case).
bool idEqual(const mzEngineIIDS& a, const mzEngineIIDS& b);
bool idLess(const mzEngineIIDS& a, const mzEngineIIDS& b);
constexpr mzEngineIIDS nameId(const char* name) {
  mzEngineIIDS id{0, {}};
  for (int i = 0; i < 31 && name[i] != 0; ++i) id.data[i] = name[i];
  return id;
}
struct IdLessF {
  bool operator()(const mzEngineIIDS& a, const mzEngineIIDS& b) const { return idLess(a, b); }
};

// Stores `value` (add-ref'd) into a caller's interface slot, releasing what the slot held.
inline void assignOut(mzEngineUnknownI*& out, mzEngineUnknownI* value) {
  mzEngineUnknownI* old = out;
  if (value) value->addRef();
  out = value;
  if (old) old->release();
}

// Places `value`, whose reference the caller already holds, into a slot, releasing what it held.
inline void transferOut(mzEngineUnknownI*& out, mzEngineUnknownI* value) {
  mzEngineUnknownI* old = out;
  out = value;
  if (old) old->release();
}

// Reference count of a heap object of the engine; the creator holds the first reference.
template <class Derived>
class CountedT {
 public:
  virtual ~CountedT() = default;

 protected:
  int32_t add() { return ++m_count; }
  int32_t drop() {
    const int32_t count = --m_count;
    if (count == 0) delete static_cast<Derived*>(this);
    return count;
  }

 private:
  std::atomic<int32_t> m_count{1};
};

// Reference held in a container; released by its owner outside the engine's lock.
struct HeldObjectS {
  uint32_t cookie;
  mzEngineIIDS id;
  mzEngineUnknownI* object;
  int32_t flags;
};

struct NamedBlockS {
  std::vector<unsigned char> bytes;
};

class EngineStateC {
 public:
  std::mutex lock;
  korvEngineStatsS stats{};
  uint32_t nextCookie = 0;
  int32_t failExports = 0;
  int32_t failStarts = 0;
  int32_t failStartResult = 1;
  std::vector<mzEngineServerStateS*> records;
  std::vector<HeldObjectS> classObjects;
  std::vector<HeldObjectS> runningObjects;
  std::map<mzEngineIIDS, mzEngineUnknownI*, IdLessF> services;
  std::map<mzEngineIIDS, mzEngineIIDS, IdLessF> firstPairs;
  std::map<mzEngineIIDS, mzEngineIIDS, IdLessF> secondPairs;
  std::map<mzEngineIIDS, std::unique_ptr<int32_t>, IdLessF> mutexes;
  std::map<mzEngineIIDS, std::unique_ptr<NamedBlockS>, IdLessF> blocks;

  // Posted calls, per thread id.
  std::condition_variable posted;
  std::map<uint32_t, std::deque<std::pair<void (*)(void*), void*>>> queues;
};

EngineStateC& state();
uint32_t currentThreadId();

// Counts one call by name answered by one of the engine's own objects (read in the stats).
void noteCallByName();

// Runs the calling thread's queued calls; with a time, waits up to it for a first call when none
// is queued. Returns the number of calls run.
int32_t runEvents(int32_t milliseconds);

// The marshaller's call by name on another thread (engine_marshal.cpp).
uint32_t marshalInvoke(uint64_t threadId, const mzComPtrT<mzIDispatch>& target, const mzComStringC& name,
                       uint32_t flags, const mzComVariantArrayC& arguments, mzComVariantC& result,
                       mzComPtrT<mzIException>& exception);

// The application manager (engine_application.cpp), null while a test makes it fail; the quit
// request of the application framework (0 when sent); the engine's service framework object.
mzEngineUnknownI* applicationManager();
int32_t requestQuit();
mzEngineUnknownI* serviceFrameworkObject();

// Shows a message of the catalogue's windows (kinds in korvcore/application.h): written to standard
// error and kept for the test interface. The next queued dialog answer, if any.
void showMessage(int32_t kind, const std::u16string& text);
std::optional<std::u16string> takeAnswer();
// The folder of the catalogue's option and description files (engine_config.cpp): the setting
// KORV_CONFIG_DIR, else <install>/config; empty when neither can be found.
std::string optionsFolder();
// Whether a test withdrew the built-in component of that class name (engine_application.cpp).
bool componentHidden(const mzEngineIIDS& classId);
// The active context of the context service (engine_context.cpp), or an empty holder.
values::ObjectRef activeContext();

// New built-in components (count 1), or null when `classId` names none.
mzEngineUnknownI* createBuiltIn(const mzEngineIIDS& classId);
// The script symbol reference "MZSCR.Symbol" (engine_symbol.cpp) and the scriptable classes made
// creatable by name (engine_scriptable.cpp); null when `classId` names none.
mzEngineUnknownI* createSymbol(const mzEngineIIDS& classId);
mzEngineUnknownI* createScriptable(const mzEngineIIDS& classId);
// The helper component "brxtools.helpfu" (engine_helpfu.cpp); null when `classId` names another.
mzEngineUnknownI* createHelpfu(const mzEngineIIDS& classId);
// The catalogue connection's services and components, each null when `classId` names another or a
// test withdrew it; a creatable scriptable class of the same name answers in place of each:
// "iface.contextservice" (engine_context.cpp), "iface.configservice" (engine_config.cpp), the
// charset factory "mzICharsetFactory" (engine_charset.cpp).
mzEngineUnknownI* createContextService(const mzEngineIIDS& classId);
mzEngineUnknownI* createConfigService(const mzEngineIIDS& classId);
mzEngineUnknownI* createCharsetFactory(const mzEngineIIDS& classId);
// The entries of one section of the options files ("options.ini", then "<configName>.ini" when the
// name is not empty), in file order; false for an invalid configuration name (engine_config.cpp).
bool readOptionSection(const std::u16string& configName, const std::u16string& section,
                       std::vector<std::pair<std::u16string, values::Value>>& out);
// "brxtools.metaobjectfactory" and "iface.metaoptionservice" (engine_metaobjects.cpp),
// "scripting.dictionary" (engine_dictionary.cpp), "iface.xchgservice" (engine_exchange.cpp).
mzEngineUnknownI* createMetaObjectComponent(const mzEngineIIDS& classId);
mzEngineUnknownI* createDictionary(const mzEngineIIDS& classId);
mzEngineUnknownI* createExchangeService(const mzEngineIIDS& classId);
// "iface.commservice" and "iface.cadassistdlgmgr" (engine_dialogs.cpp).
mzEngineUnknownI* createDialogService(const mzEngineIIDS& classId);
// The COM automation wrapper "comadapter.dspwrapper" (engine_dspwrapper.cpp); null for another.
mzEngineUnknownI* createDspWrapper(const mzEngineIIDS& classId);

}  // namespace korv::engine
