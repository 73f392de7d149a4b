// The engine object: start and stop, the modules' server-state records, the class-object registry
// and creation by class name, the running objects, the remote interface, the service framework and
// the per-thread event queues its wait processes.
#include "korvcore/engine.h"
#include "korvcore/resources.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>

#include "engine_core.h"

namespace {

// Recorded while the library is being loaded: the loader switches the current folder to the
// engine folder for the duration of the load.
const std::string& loadFolder() {
  // A function-local static is set by the first call and kept for good, so later changes of the
  // current folder do not show. When getcwd fails, for instance on a path longer than the buffer,
  // the folder is recorded as an empty text.
  static const std::string folder = [] {
    char buffer[4096];
    return std::string(getcwd(buffer, sizeof buffer) ? buffer : "");
  }();
  return folder;
}

// Initializing this reference forces the first call of loadFolder() while the library loads.
// Without it the folder would be read at the first later use, when the current folder may be
// another one.
[[maybe_unused]] const std::string& recordedAtLoad = loadFolder();

}  // namespace

namespace korv::engine {

// ---------------------------------------------------------------------------------------------
namespace {

// Folds only A to Z, so the result does not depend on the process locale.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Bounded by the array, because a name that fills it completely has no terminating zero.
std::size_t nameLength(const mzEngineIIDS& id) { return strnlen(id.data, sizeof id.data); }

// Orders two names byte by byte as unsigned values, a name that is a prefix of the other coming
// first: "ab" before "abc". Unless `exact` is set, letter case is ignored, so "Widget" and
// "widget" give 0.
int compareNames(const mzEngineIIDS& a, const mzEngineIIDS& b, bool exact) {
  const std::size_t na = nameLength(a), nb = nameLength(b);
  for (std::size_t i = 0; i < na && i < nb; ++i) {
    const unsigned char ca = static_cast<unsigned char>(exact ? a.data[i] : lowerAscii(a.data[i]));
    const unsigned char cb = static_cast<unsigned char>(exact ? b.data[i] : lowerAscii(b.data[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return na == nb ? 0 : (na < nb ? -1 : 1);
}

}  // namespace

// An id with a non-zero length is binary and compares by its bytes; a length of 0 marks a name.
// When `a` begins with "mzI" the letters must match exactly, so "mzIUnknown" is not matched by
// "mziunknown"; other names, such as class names, match in any case. A binary length above 32
// matches nothing but the same object.
bool idEqual(const mzEngineIIDS& a, const mzEngineIIDS& b) {
  if (&a == &b) return true;
  if (a.length != b.length) return false;
  if (a.length > 0) return a.length <= 32 && std::memcmp(a.data, b.data, a.length) == 0;
  return compareNames(a, b, std::strncmp(a.data, "mzI", 3) == 0) == 0;
}

// Orders ids by length first, which puts names (length 0) before binary ids. The byte count is
// capped at 32 to stay within the id's data, and names are ordered without regard to case,
// whatever their prefix.
bool idLess(const mzEngineIIDS& a, const mzEngineIIDS& b) {
  if (a.length != b.length) return a.length < b.length;
  if (a.length > 0) return std::memcmp(a.data, b.data, std::min<uint32_t>(a.length, 32)) < 0;
  return compareNames(a, b, false) < 0;
}

EngineStateC& state() {
  // Never destroyed: modules may still call in while they are unloaded.
  static EngineStateC* const instance = new EngineStateC();
  return *instance;
}

namespace {
// Read from the kernel once per thread (0: not yet); a forked child's thread reads its own again.
thread_local uint32_t t_threadId = 0;
void forgetThreadIdInChild() { t_threadId = 0; }
// The handler runs in the child on the thread that forked, which is the only thread there, so
// clearing that thread's copy is enough.
const int g_forkHandler = pthread_atfork(nullptr, nullptr, &forgetThreadIdInChild);
}  // namespace

// The id under which this thread's event queue is kept. The kernel gives out positive ids, so 0
// can stand for "not read yet".
uint32_t currentThreadId() {
  uint32_t id = t_threadId;
  if (id == 0) t_threadId = id = static_cast<uint32_t>(syscall(SYS_gettid));
  return id;
}

// Runs the tasks queued for the calling thread and returns how many ran. With an empty queue it
// waits up to `milliseconds` for the first task; zero or less does not wait. The state lock must
// not be held by the caller, since it is taken here.
int32_t runEvents(int32_t milliseconds) {
  EngineStateC& s = state();
  const uint32_t self = currentThreadId();
  std::unique_lock<std::mutex> lock(s.lock);
  // Must be called with the lock held. It looks the queue up anew each time, because the map can
  // change whenever the lock is let go, for example by a reset.
  auto pending = [&] {
    auto queue = s.queues.find(self);
    return queue != s.queues.end() && !queue->second.empty();
  };
  // All threads share one condition variable, so a wake-up may be meant for another thread. The
  // predicate sends this one back to waiting until its own queue has a task or the time is over.
  if (!pending() && milliseconds > 0) s.posted.wait_for(lock, std::chrono::milliseconds(milliseconds), pending);
  int32_t ran = 0;
  // Tasks posted to this thread while the loop runs are handled in the same call.
  while (pending()) {
    auto& queue = s.queues[self];
    // The task is copied out and removed before it runs: the queue may be gone once the lock is
    // released, and a nested runEvents() from within the task must not run it a second time.
    const auto task = queue.front();
    queue.pop_front();
    // Unlocked for the call, so that a task can post, register or create objects; those take the
    // same non-recursive lock.
    lock.unlock();
    task.first(task.second);
    ++ran;
    lock.lock();
  }
  // The queue is empty here and the lock is held, so dropping it loses no task and keeps queues of
  // finished threads from piling up.
  s.queues.erase(self);
  s.stats.eventsRun += ran;
  return ran;
}

// ---------------------------------------------------------------------------------------------
namespace {

constexpr mzEngineIIDS kUnknown = nameId("mzIUnknown");
constexpr mzEngineIIDS kEngine = nameId("mzIComEngine");
constexpr mzEngineIIDS kFactory = nameId("mzIComEngineFactory");
constexpr mzEngineIIDS kRot = nameId("mzIComEngineROT");
constexpr mzEngineIIDS kRot2 = nameId("mzIComEngineROT2");
constexpr mzEngineIIDS kRemote = nameId("mzIComRemoteApi");
constexpr mzEngineIIDS kServices = nameId("mzIComServiceFramework");
constexpr mzEngineIIDS kClassFactory = nameId("mzIClassFactory");

// One count for the engine object and the service framework together. Neither is deleted when it
// reaches 0.
std::atomic<int32_t> g_references{0};
// Kept apart from the stats: every call by name counts, from any thread, without the lock.
std::atomic<int64_t> g_callsByName{0};

// --- server-state passes over a module's record. The module guards its own list while it
// registers listeners; the passes read it as the module left it.
struct PassEntryS {
  // Kept together with the registration number seen when the pass began, so the listener can be
  // recognized later without touching it.
  mzEngineServerListenerI* listener;
  uint32_t registration;
};

// Still registered: in the list and not replaced by a listener created at the same address.
bool listed(const mzEngineServerStateS* record, const PassEntryS& entry) {
  // Compares addresses along the current list and reads the registration only of a listener found
  // there, so one that has since been destroyed is not accessed. If number 5 was noted and the
  // listener now at that address has number 9, the answer is false.
  for (mzEngineServerListenerI* l = record->oldest; l; l = l->newer)
    if (l == entry.listener) return l->registration == entry.registration;
  return false;
}

// Copies the list with the highest priority first; the stable sort keeps equal priorities in list
// order. Listeners added as A(0), B(10), C(0) start as B, A, C and, as stopPass() goes backwards,
// stop as C, A, B.
std::vector<PassEntryS> byPriority(const mzEngineServerStateS* record) {
  std::vector<PassEntryS> list;
  for (mzEngineServerListenerI* l = record->oldest; l; l = l->newer) list.push_back({l, l->registration});
  std::stable_sort(list.begin(), list.end(), [](const PassEntryS& a, const PassEntryS& b) {
    return a.listener->priority > b.listener->priority;
  });
  return list;
}

void startPass(mzEngineServerStateS* record) {
  int32_t stopped = 0;
  // The state goes from 0 (stopped) through 1 (starting) to 2 (started). The exchange lets only
  // one caller leave 0, so a record that is already starting or running is not started twice.
  if (!__atomic_compare_exchange_n(&record->state, &stopped, 1, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) return;
  // The pass works on a copy because serverInit() may register or remove listeners. Those removed
  // meanwhile are skipped by listed(); those added meanwhile are not called by this pass.
  for (const PassEntryS& entry : byPriority(record))
    if (listed(record, entry)) entry.listener->serverInit();
  __atomic_store_n(&record->state, 2, __ATOMIC_SEQ_CST);
}

void stopPass(mzEngineServerStateS* record) {
  // The state is set to 0 before the listeners are called, so a second stop of the same record
  // finds 0 and returns at once.
  if (__atomic_exchange_n(&record->state, 0, __ATOMIC_SEQ_CST) == 0) return;
  const std::vector<PassEntryS> sorted = byPriority(record);
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
    if (listed(record, *it)) it->listener->serverDone();
}

// --- registries
mzEngineUnknownI* findRunning(const mzEngineIIDS& name) {
  EngineStateC& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  // Searched from the newest entry, so a later registration hides an older one of the same name
  // until it is revoked.
  for (auto it = s.runningObjects.rbegin(); it != s.runningObjects.rend(); ++it) {
    if (idEqual(name, it->id)) {
      // The reference is taken while the lock is held; otherwise a revoke on another thread could
      // release the last one before the caller has its own. The caller must release it.
      it->object->addRef();
      return it->object;
    }
  }
  return nullptr;
}

// Adds an entry to the class-object or running-object list, which keeps one reference until
// removeHeld(). The function locks by itself, so callers must not hold the lock.
uint32_t addHeld(std::vector<HeldObjectS>& list, const mzEngineIIDS& id, mzEngineUnknownI* object, int32_t flags) {
  object->addRef();
  EngineStateC& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  // Both lists draw from one counter, so a class object's cookie does not turn up as a running
  // object's cookie, short of the counter wrapping around.
  const uint32_t cookie = ++s.nextCookie;
  list.push_back({cookie, id, object, flags});
  return cookie;
}

int32_t removeHeld(std::vector<HeldObjectS>& list, uint32_t cookie) {
  mzEngineUnknownI* object = nullptr;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    auto it = std::find_if(list.begin(), list.end(), [cookie](const HeldObjectS& h) { return h.cookie == cookie; });
    if (it == list.end()) return 1;
    object = it->object;
    list.erase(it);
  }
  // Released after the lock is left: the last release may destroy the object, and code run by that
  // may call back into the engine, which would deadlock on the non-recursive mutex.
  object->release();
  return 0;
}

// Copies the sizes of the registries into the stats. It does not lock, so the caller must hold the
// state lock, and it has to be called after each change of a registry.
void refreshCounts() {
  EngineStateC& s = state();
  s.stats.classObjects = static_cast<int32_t>(s.classObjects.size());
  s.stats.runningObjects = static_cast<int32_t>(s.runningObjects.size());
  s.stats.services = static_cast<int32_t>(s.services.size());
  s.stats.attachedRecords = static_cast<int32_t>(s.records.size());
}

// ---------------------------------------------------------------------------------------------
class ServiceFrameworkC final : public mzEngineServiceFrameworkI {
 public:
  int32_t queryInterface(const mzEngineIIDS& id, mzEngineUnknownI*& out) override {
    if (!idEqual(id, kUnknown) && !idEqual(id, kServices)) return 1;
    assignOut(out, this);
    return 0;
  }
  // Part of the engine object: counted with it.
  int32_t addRef() override { return ++g_references; }
  int32_t release() override { return --g_references; }

  // Looks up a service: `a` is the address of its name and `b` the address of the interface slot
  // to fill. An unknown name returns 1 and leaves the slot alone.
  int32_t call(intptr_t a, intptr_t b) override {
    if (!a || !b) return 1;
    const mzEngineIIDS& name = *reinterpret_cast<const mzEngineIIDS*>(a);
    mzEngineUnknownI*& out = *reinterpret_cast<mzEngineUnknownI**>(b);
    mzEngineUnknownI* found = nullptr;
    {
      std::lock_guard<std::mutex> guard(state().lock);
      auto it = state().services.find(name);
      if (it == state().services.end()) return 1;
      found = it->second;
      // Taken under the lock, so a concurrent prepare() that replaces the service cannot release
      // it first.
      found->addRef();
    }
    transferOut(out, found);
    return 0;
  }

  // Registers the service `b` under the name at `a`, replacing an earlier one; a `b` of 0 only
  // removes the name, and removing an unknown name also succeeds.
  int32_t prepare(intptr_t a, intptr_t b) override {
    if (!a) return 1;
    const mzEngineIIDS& name = *reinterpret_cast<const mzEngineIIDS*>(a);
    mzEngineUnknownI* service = reinterpret_cast<mzEngineUnknownI*>(b);
    // The new reference comes before the old one is released, so registering the same object again
    // does not let its count drop to zero in between.
    if (service) service->addRef();
    mzEngineUnknownI* old = nullptr;
    {
      // Removal and insertion share one lock, so no call() on another thread finds the name
      // missing in between.
      std::lock_guard<std::mutex> guard(state().lock);
      auto it = state().services.find(name);
      if (it != state().services.end()) {
        old = it->second;
        state().services.erase(it);
      }
      if (service) state().services.emplace(name, service);
      refreshCounts();
    }
    if (old) old->release();
    return 0;
  }

  int32_t run() override {
    {
      std::lock_guard<std::mutex> guard(state().lock);
      ++state().stats.serviceRuns;
    }
    // Handles what is already queued for the calling thread and returns without waiting.
    runEvents(0);
    return 0;
  }

  int32_t quit() override { return requestQuit(); }
};

ServiceFrameworkC& serviceFramework() {
  static ServiceFrameworkC* const instance = new ServiceFrameworkC();
  return *instance;
}

// ---------------------------------------------------------------------------------------------
class EngineC final : public mzEngineComEngineI,
                      public mzEngineFactoryI,
                      public mzEngineROT2I,
                      public mzEngineRemoteApiI {
 public:
  int32_t queryInterface(const mzEngineIIDS& id, mzEngineUnknownI*& out) override {
    mzEngineUnknownI* answer = nullptr;
    // The class has several interface bases, so each name must get the pointer to its own base.
    // The unknown interface is answered through the same base each time, which keeps object
    // identity comparable by address.
    if (idEqual(id, kUnknown) || idEqual(id, kEngine))
      answer = static_cast<mzEngineComEngineI*>(this);
    else if (idEqual(id, kFactory))
      answer = static_cast<mzEngineFactoryI*>(this);
    else if (idEqual(id, kRot) || idEqual(id, kRot2))
      answer = static_cast<mzEngineROT2I*>(this);
    else if (idEqual(id, kRemote))
      answer = static_cast<mzEngineRemoteApiI*>(this);
    else if (void* registry = nullptr; korvResourceRegistriesQuery(&id, &registry) == 0)
      answer = static_cast<mzEngineUnknownI*>(registry);  // the resource and translation registries
    if (!answer) return 1;
    assignOut(out, answer);
    return 0;
  }
  // One process-wide engine object: counted for the test interface, never destroyed.
  int32_t addRef() override { return ++g_references; }
  int32_t release() override { return --g_references; }

  // --- mzIComEngine
  int32_t waitEvents(int32_t milliseconds, int32_t, int32_t) override {
    {
      std::lock_guard<std::mutex> guard(state().lock);
      ++state().stats.waits;
    }
    // Returns once this thread's queue has been emptied or the time has passed without a task; the
    // count of tasks run is not reported to the caller.
    runEvents(milliseconds);
    return 0;
  }

  int32_t start(void*, int32_t argument) override {
    std::vector<mzEngineServerStateS*> records;
    {
      EngineStateC& s = state();
      std::lock_guard<std::mutex> guard(s.lock);
      // Requested failures come before the check for a running engine, so they use up start calls
      // even when it is already started, and they leave the stats alone.
      if (s.failStarts > 0) {
        --s.failStarts;
        return s.failStartResult;
      }
      // A repeated start succeeds without a second pass and is not counted.
      if (s.stats.started) return 0;
      s.stats.started = 1;
      ++s.stats.starts;
      s.stats.lastStartArgument = argument;
      records = s.records;
    }
    // The passes run on a copy of the list and without the lock, because listeners may call back
    // into the engine, for example to attach another record.
    for (mzEngineServerStateS* record : records) startPass(record);
    return 0;
  }

  int32_t stop(void*) override {
    std::vector<mzEngineServerStateS*> records;
    {
      EngineStateC& s = state();
      std::lock_guard<std::mutex> guard(s.lock);
      // Stopping an engine that is not started returns 1, unlike a repeated start, which returns
      // 0.
      if (!s.stats.started) return 1;
      s.stats.started = 0;
      ++s.stats.stops;
      records = s.records;
    }
    // Reverse order of attaching: records attached as A, B start as A, B and stop as B, A.
    for (auto it = records.rbegin(); it != records.rend(); ++it) stopPass(*it);
    return 0;
  }

  int32_t attachServerState(mzEngineServerStateS* record) override {
    if (!record) return 1;
    bool running = false;
    {
      EngineStateC& s = state();
      std::lock_guard<std::mutex> guard(s.lock);
      // Attaching the same record again succeeds but neither counts nor starts anything.
      if (std::find(s.records.begin(), s.records.end(), record) != s.records.end()) return 0;
      s.records.push_back(record);
      ++s.stats.attaches;
      refreshCounts();
      // Read under the same lock that adds the record, so a start() on another thread either has
      // the record in its copy or is seen here. If both apply, the state exchange in startPass()
      // lets one of them through.
      running = s.stats.started != 0;
    }
    // A module attached to a running engine starts at once.
    if (running) startPass(record);
    return 0;
  }

  int32_t detachServerState(mzEngineServerStateS* record) override {
    {
      EngineStateC& s = state();
      std::lock_guard<std::mutex> guard(s.lock);
      // The record leaves the list before its stop pass, so a later stop() does not visit it. An
      // unknown record returns 1 and is not stopped.
      auto it = std::find(s.records.begin(), s.records.end(), record);
      if (it == s.records.end()) return 1;
      s.records.erase(it);
      ++s.stats.detaches;
      refreshCounts();
    }
    // A module withdrawn while it runs is stopped.
    stopPass(record);
    return 0;
  }

  int32_t getServiceFramework(mzEngineUnknownI*& out) override {
    assignOut(out, &serviceFramework());
    return 0;
  }

  int32_t getApplicationManager(mzEngineUnknownI*& out) override {
    mzEngineUnknownI* manager = applicationManager();
    if (!manager) return 1;
    assignOut(out, manager);
    return 0;
  }

  // --- mzIComEngineFactory
  int32_t registerClassObject(const mzEngineIIDS& classId, mzEngineUnknownI* object, int32_t flags,
                              uint32_t& cookie) override {
    // Cleared first, so a refused registration leaves 0 and not an old cookie.
    cookie = 0;
    if (!object) return 1;
    cookie = addHeld(state().classObjects, classId, object, flags);
    // addHeld() has taken and left the lock by itself; it is taken again here only for the counts.
    std::lock_guard<std::mutex> guard(state().lock);
    refreshCounts();
    return 0;
  }

  int32_t revokeClassObject(uint32_t cookie) override {
    const int32_t result = removeHeld(state().classObjects, cookie);
    std::lock_guard<std::mutex> guard(state().lock);
    refreshCounts();
    return result;
  }

  // Tries the built-in classes first, then the registered factories, until one makes an object. On
  // success `out` holds one reference owned by the caller; on failure it is null and the result is
  // 1.
  int32_t createInstance(mzEngineUnknownI* outer, const mzEngineIIDS& classId, mzEngineUnknownI*& out) override {
    if (out) {
      mzEngineUnknownI* old = out;
      // The slot is nulled before the release, so code run by that release does not find the old
      // pointer in it.
      out = nullptr;
      old->release();
    }
    // A built-in class wins over a class object registered under the same name.
    if (mzEngineUnknownI* builtIn = createBuiltIn(classId)) {
      out = builtIn;
      return 0;
    }
    // Class objects registered for this class, then the general factories, newest first.
    std::vector<mzEngineUnknownI*> candidates;
    {
      std::lock_guard<std::mutex> guard(state().lock);
      const auto& list = state().classObjects;
      // Two passes give the order. With general factory G1, class object C1, general factory G2
      // and class object C2 registered in turn, the candidates are C2, C1, G2, G1.
      for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (!idEqual(it->id, kClassFactory) && idEqual(classId, it->id)) candidates.push_back(it->object);
      for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (idEqual(it->id, kClassFactory)) candidates.push_back(it->object);
      // The factories are called without the lock, so each candidate gets a reference here to
      // outlive a revoke or reset during the calls.
      for (mzEngineUnknownI* c : candidates) c->addRef();
    }
    int32_t result = 1;
    for (mzEngineUnknownI* candidate : candidates) {
      if (result == 0) break;
      mzEngineUnknownI* factory = nullptr;
      // A candidate that does not offer the class-factory interface is passed over, and the next
      // one gets its turn.
      if (candidate->queryInterface(kClassFactory, factory) != 0 || !factory) continue;
      mzEngineUnknownI* made = nullptr;
      // The cast relies on the query above having answered with the class-factory interface.
      // Success takes both a 0 result and an object.
      if (static_cast<mzEngineClassFactoryI*>(factory)->createInstance(outer, classId, made) == 0 && made) {
        out = made;
        result = 0;
      } else if (made) {
        // An object handed back along with a failure result would otherwise leak.
        made->release();
      }
      factory->release();
    }
    // Releases every candidate, including those the early break left untried.
    for (mzEngineUnknownI* c : candidates) c->release();
    return result;
  }

  int32_t call(intptr_t a, intptr_t b, intptr_t c, intptr_t d) override {
    std::lock_guard<std::mutex> guard(state().lock);
    korvEngineStatsS& stats = state().stats;
    // The call has no effect beyond these notes: the arguments of the latest call are kept in the
    // stats, and the result is 0.
    ++stats.factoryCalls;
    stats.lastFactoryCall[0] = a;
    stats.lastFactoryCall[1] = b;
    stats.lastFactoryCall[2] = c;
    stats.lastFactoryCall[3] = d;
    return 0;
  }

  // --- mzIComEngineROT, mzIComEngineROT2
  int32_t getObject(const mzEngineIIDS& classId, const mzEngineIIDS& iid, int32_t contextFlags,
                    mzEngineUnknownI*& out) override {
    return request(classId, iid, contextFlags, 0, out);
  }

  int32_t registerObject(mzEngineUnknownI* object, const mzEngineIIDS& name, int32_t flags, uint32_t& cookie) override {
    cookie = 0;
    if (!object) return 1;
    cookie = addHeld(state().runningObjects, name, object, flags);
    std::lock_guard<std::mutex> guard(state().lock);
    state().stats.lastRegisterFlags = flags;
    refreshCounts();
    return 0;
  }

  int32_t revokeObject(uint32_t cookie) override {
    // An unknown cookie gives 1; the counts are refreshed in either case.
    const int32_t result = removeHeld(state().runningObjects, cookie);
    std::lock_guard<std::mutex> guard(state().lock);
    refreshCounts();
    return result;
  }

  int32_t getObjectEx(const mzEngineIIDS& classId, const mzEngineIIDS& iid, int32_t contextFlags, int32_t extra,
                      mzEngineUnknownI*& out) override {
    return request(classId, iid, contextFlags, extra, out);
  }

  // --- mzIComRemoteApi
  int32_t getRemoteObject(intptr_t a, intptr_t b, intptr_t c, mzEngineUnknownI*& out) override {
    {
      // The arguments are recorded before they are checked, so a refused call shows in the stats
      // as well.
      std::lock_guard<std::mutex> guard(state().lock);
      state().stats.lastRemoteCall[0] = a;
      state().stats.lastRemoteCall[1] = b;
      state().stats.lastRemoteCall[2] = c;
    }
    if (!a) return 1;
    // `a` is the address of the object's name. Only running objects are searched; unlike
    // request(), nothing is created when the name is missing.
    mzEngineUnknownI* found = findRunning(*reinterpret_cast<const mzEngineIIDS*>(a));
    if (!found) return 1;
    transferOut(out, found);
    return 0;
  }

 private:
  // A running object registered under the class name, else a new component of that class.
  int32_t request(const mzEngineIIDS& classId, const mzEngineIIDS& iid, int32_t contextFlags, int32_t extra,
                  mzEngineUnknownI*& out) {
    {
      std::lock_guard<std::mutex> guard(state().lock);
      // The flags and the extra value are only recorded; they do not affect which object is
      // chosen.
      state().stats.lastContextFlags = contextFlags;
      state().stats.lastExtra = extra;
    }
    mzEngineUnknownI* object = findRunning(classId);
    if (!object) {
      const int32_t created = createInstance(nullptr, classId, object);
      if (created != 0) return created;
    }
    // The query takes a reference of its own for `out`, so the one from the lookup or creation is
    // given back either way. A new component that lacks the interface goes away with that release,
    // if nothing else holds it.
    const int32_t result = object->queryInterface(iid, out);
    object->release();
    return result;
  }
};

EngineC& theEngine() {
  static EngineC* const instance = new EngineC();
  return *instance;
}

}  // namespace

mzEngineUnknownI* serviceFrameworkObject() { return &serviceFramework(); }

// A plain counter that orders no other data, hence the relaxed access.
void noteCallByName() { g_callsByName.fetch_add(1, std::memory_order_relaxed); }

}  // namespace korv::engine

// ---------------------------------------------------------------------------------------------
using namespace korv::engine;

KORV_ENGINE_EXPORT int32_t mzComGetEngineRemote(void** engine) {
  if (!engine) return 1;
  *engine = nullptr;
  {
    EngineStateC& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // Counts each call with a valid slot, while handedOut counts successes only. After a request
    // to fail 2 exports, three calls give exportCalls 3 and handedOut 1.
    ++s.stats.exportCalls;
    if (s.failExports > 0) {
      --s.failExports;
      return 1;
    }
    ++s.stats.handedOut;
  }
  // Typed as the engine interface before it becomes void*: the object has several bases at
  // different addresses, and the caller must read the pointer as this one.
  mzEngineComEngineI* object = &theEngine();
  object->addRef();
  *engine = object;
  return 0;
}

// The text belongs to the library; the caller must not free it.
KORV_ENGINE_EXPORT const char* korvCoreLoadFolder() { return loadFolder().c_str(); }

KORV_ENGINE_EXPORT void korvEngineGetStats(korvEngineStatsS* out) {
  if (!out) return;
  std::lock_guard<std::mutex> guard(state().lock);
  *out = state().stats;
  // These two counts live in atomics outside the stats, so they are filled in after the copy.
  out->references = g_references.load();
  out->callsByName = g_callsByName.load(std::memory_order_relaxed);
}

// Empties the registries, queues, stats and requested failures. The reference count and the cookie
// counter stay as they are, so cookies given out earlier are not handed out anew.
KORV_ENGINE_EXPORT void korvEngineReset() {
  std::vector<mzEngineUnknownI*> released;
  {
    EngineStateC& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // The pointers are gathered under the lock and released after it, for the same reason as in
    // removeHeld().
    for (const HeldObjectS& h : s.classObjects) released.push_back(h.object);
    for (const HeldObjectS& h : s.runningObjects) released.push_back(h.object);
    for (const auto& entry : s.services) released.push_back(entry.second);
    s.classObjects.clear();
    s.runningObjects.clear();
    s.services.clear();
    s.firstPairs.clear();
    s.secondPairs.clear();
    // The records are dropped without a stop pass: their listeners are not called and each record
    // keeps its state.
    s.records.clear();
    s.queues.clear();
    s.stats = korvEngineStatsS{};
    g_callsByName.store(0, std::memory_order_relaxed);
    s.failExports = 0;
    s.failStarts = 0;
    s.failStartResult = 1;
  }
  for (mzEngineUnknownI* object : released) object->release();
}

KORV_ENGINE_EXPORT void korvEngineFailNextExports(int32_t count) {
  std::lock_guard<std::mutex> guard(state().lock);
  // A negative count acts as 0, which cancels failures still outstanding.
  state().failExports = std::max(count, 0);
}

KORV_ENGINE_EXPORT void korvEngineFailNextStarts(int32_t count, int32_t result) {
  std::lock_guard<std::mutex> guard(state().lock);
  state().failStarts = std::max(count, 0);
  // A result of 0 would read as a successful start, so it becomes 1.
  state().failStartResult = result != 0 ? result : 1;
}

KORV_ENGINE_EXPORT int32_t korvEngineMarshallerPair(int32_t which, const char* key, mzEngineIIDS* value) {
  if (!key || !value || (which != 1 && which != 2)) return 1;
  std::lock_guard<std::mutex> guard(state().lock);
  // 1 picks the first map and 2 the second; other numbers have been refused above. An unknown key
  // returns 1 and leaves *value unchanged.
  const auto& map = which == 1 ? state().firstPairs : state().secondPairs;
  auto it = map.find(nameId(key));
  if (it == map.end()) return 1;
  *value = it->second;
  return 0;
}

// Queues a task for a thread from any thread; it runs when that thread next processes its events,
// in order of posting. `context` is passed on as it is and must stay valid until then.
KORV_ENGINE_EXPORT int32_t korvEnginePost(uint32_t threadId, void (*task)(void*), void* context) {
  if (!task) return 1;
  EngineStateC& s = state();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    // Creates the thread's queue on its first task; runEvents() removes it again once it is empty.
    s.queues[threadId].emplace_back(task, context);
  }
  // Wakes every waiter, since waking just one might pick a thread whose own queue is empty and
  // leave the addressed one asleep.
  s.posted.notify_all();
  return 0;
}

// The number to hand to korvEnginePost() to reach the calling thread.
KORV_ENGINE_EXPORT uint32_t korvEngineCurrentThreadId() { return currentThreadId(); }
