/*
 * Keeps the module's listeners in a doubly linked list inside one record and runs the start and
 * stop passes over it. A pass copies the list under the record's mutex, then calls the listeners
 * one at a time with the mutex released, checking before each call that the listener is still the
 * one it copied. The class module is itself such a listener: starting it creates factories and
 * registers them with the engine, stopping it revokes them. The default class factory answers
 * creation requests from its own tables, while the free functions at the end send requests to the
 * engine and hand back either a filled slot or an empty one with a nonzero result.
 */
#include "KorvCore/loader/mzserverstate.h"

#include <algorithm>
#include <map>
#include <new>
#include <vector>

#include "KorvCore/loader/mzengine.h"
#include "KorvCore/loader/mzmodules.h"
#include "KorvCore/loader/mzstring.h"

// ---------------------------------------------------------------------------------------------
// The record: zero-filled static storage, created on first use (static initialisers register
// listeners) and never destroyed (static destructors unregister them, in any order).
mzComServerStateS& mzComModuleServerState() {
  alignas(mzComServerStateS) static unsigned char storage[sizeof(mzComServerStateS)];
  // The value-initialising parentheses make the record begin as stopped with an empty list. Only
  // the pointer is a static object, so no destructor is scheduled for the record itself.
  static mzComServerStateS* const record = new (storage) mzComServerStateS();
  return *record;
}

// Access to the private links of a listener for the list operations.
struct mzComServerStateAccess {
  static mzComServerStateEventC*& newer(mzComServerStateEventC* l) { return l->m_newer; }
  static mzComServerStateEventC*& older(mzComServerStateEventC* l) { return l->m_older; }
  static uint32_t& registration(mzComServerStateEventC* l) { return l->m_registration; }
};

namespace {

using Access = mzComServerStateAccess;

// Compares addresses only and never reads through the given pointer, so it may be asked about a
// listener that has already been destroyed. The caller holds the mutex.
bool isInList(const mzComServerStateS& record, const mzComServerStateEventC* listener) {
  for (mzComServerStateEventC* l = record.oldest; l; l = Access::newer(l))
    if (l == listener) return true;
  return false;
}

uint32_t g_lastRegistration = 0;  // under the record's mutex

// Under the record's mutex.
void linkNewest(mzComServerStateS& record, mzComServerStateEventC* listener) {
  // Counts from 1, so 0 marks a listener that was never linked. Linking the same object again
  // gives it a new number, which makes entries copied by a running pass stale.
  Access::registration(listener) = ++g_lastRegistration;
  Access::older(listener) = record.newest;
  Access::newer(listener) = nullptr;
  // With A linked first and B second, A's newer becomes B, B's older is A, oldest stays A and
  // newest is B. In an empty list there is no neighbour to update and the listener becomes both
  // ends.
  if (record.newest) Access::newer(record.newest) = listener;
  record.newest = listener;
  if (!record.oldest) record.oldest = listener;
}

// Under the record's mutex. A listener that is not in the list is left alone.
void unlink(mzComServerStateS& record, mzComServerStateEventC* listener) {
  if (!isInList(record, listener)) return;
  mzComServerStateEventC* older = Access::older(listener);
  mzComServerStateEventC* newer = Access::newer(listener);
  if (older) Access::newer(older) = newer;
  if (newer) Access::older(newer) = older;
  // The ends move only when the listener was one of them. Removing the sole listener sets both
  // ends to null, because both of its neighbours are null.
  if (record.oldest == listener) record.oldest = newer;
  if (record.newest == listener) record.newest = older;
  Access::older(listener) = nullptr;
  Access::newer(listener) = nullptr;
}

// A listener as a pass found it: the address and the registration it had then.
struct PassEntryS {
  mzComServerStateEventC* listener;
  uint32_t registration;
};

// Every listener, oldest first, sorted by priority (highest first, stable). Under the mutex.
std::vector<PassEntryS> sortedListeners(const mzComServerStateS& record) {
  // A copy is needed because the list can change while a listener call runs without the mutex.
  // Priorities 90, 10000 and 100 come out as 10000, 100, 90, so a class module starts before the
  // resource and translation listeners.
  std::vector<PassEntryS> list;
  for (mzComServerStateEventC* l = record.oldest; l; l = Access::newer(l)) list.push_back({l, Access::registration(l)});
  std::stable_sort(list.begin(), list.end(), [](const PassEntryS& a, const PassEntryS& b) {
    return a.listener->priority() > b.listener->priority();
  });
  return list;
}

// Whether the listener found by the pass is still registered: in the list, and not replaced by a
// listener created at the same address since.
bool stillRegistered(const mzComServerStateS& record, const PassEntryS& entry) {
  // The order of the two tests matters: the registration is read from the listener's memory, which
  // may be gone unless the address was first found in the list.
  return isInList(record, entry.listener) && Access::registration(entry.listener) == entry.registration;
}

// The mutex is re-entrant; a listener call runs with it released completely, so the listener may
// register, unregister or create listeners (also from other threads). Returns the depth taken.
int releaseCompletely(mzComServerStateS& record, int depth) {
  for (int i = 0; i < depth; ++i) record.mutex.unlock();
  return depth;
}
void retake(mzComServerStateS& record, int depth) {
  for (int i = 0; i < depth; ++i) record.mutex.lock();
}

// Nesting depth of the record's mutex held by this thread (the passes may be entered from inside
// a listener call that itself runs under a pass of another record; here it is counted per thread).
thread_local int t_listenerMutexDepth = 0;

// Scoped lock on the record that also counts how deep this thread holds it. The counter changes
// only while the mutex is held, so callReleased knows exactly how many unlocks free it for other
// threads.
class RecordLockC {
 public:
  explicit RecordLockC(mzComServerStateS& record) : m_record(record) {
    m_record.mutex.lock();
    ++t_listenerMutexDepth;
  }
  ~RecordLockC() {
    --t_listenerMutexDepth;
    m_record.mutex.unlock();
  }
  RecordLockC(const RecordLockC&) = delete;
  RecordLockC& operator=(const RecordLockC&) = delete;

  // Calls fn with the mutex released completely, then takes it back to the same depth.
  template <class F>
  void callReleased(F&& fn) {
    const int depth = t_listenerMutexDepth;
    // Starts the count afresh for fn, so a lock or pass begun inside it releases only what it took
    // itself. At depth 2 the mutex is unlocked twice, fn counts from 0 and returns to 0, then two
    // locks restore depth 2.
    t_listenerMutexDepth = 0;
    releaseCompletely(m_record, depth);
    fn();
    retake(m_record, depth);
    t_listenerMutexDepth = depth;
  }

 private:
  mzComServerStateS& m_record;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
mzComServerStateEventC::mzComServerStateEventC(int32_t priority) : m_priority(priority) {
  // Only links the listener. A virtual call from here would reach the base serverInit, so derived
  // constructors call notifyIfRunning themselves.
  mzComServerStateS& record = mzComModuleServerState();
  RecordLockC lock(record);
  linkNewest(record, this);
}

// Copies the priority but not the links or the registration: the copy is a listener of its own,
// linked as the newest.
mzComServerStateEventC::mzComServerStateEventC(const mzComServerStateEventC& other) : m_priority(other.m_priority) {
  mzComServerStateS& record = mzComModuleServerState();
  RecordLockC lock(record);
  linkNewest(record, this);
}

mzComServerStateEventC& mzComServerStateEventC::operator=(const mzComServerStateEventC& other) {
  // Self-assignment must leave early, or the listener would lose its place among those of equal
  // priority.
  if (this == &other) return *this;
  mzComServerStateS& record = mzComModuleServerState();
  RecordLockC lock(record);
  // Unlinking, changing the priority and linking again happen under one lock, so no pass can copy
  // the list while the listener is missing. A pass that already copied it holds the old
  // registration number and skips it.
  unlink(record, this);
  m_priority = other.m_priority;
  linkNewest(record, this);
  return *this;
}

// Runs after the derived parts are gone and does not call serverDone; a derived class that needs
// cleanup must do it in its own destructor.
mzComServerStateEventC::~mzComServerStateEventC() {
  mzComServerStateS& record = mzComModuleServerState();
  RecordLockC lock(record);
  unlink(record, this);
}

unsigned int mzComServerStateEventC::serverInit() { return 0; }
unsigned int mzComServerStateEventC::serverDone() { return 0; }

void mzComServerStateEventC::notifyIfRunning() {
  // Read atomically without taking the mutex. State 1 counts as well as 2, because a listener
  // created during the start pass is not in that pass's copy and has to start itself.
  const int32_t state = std::atomic_ref<int32_t>(mzComModuleServerState().state).load();
  if (state > 0) serverInit();
}

bool mzComServerStateIsRegistered(const mzComServerStateEventC* listener) {
  if (!listener) return false;
  mzComServerStateS& record = mzComModuleServerState();
  RecordLockC lock(record);
  return isInList(record, listener);
}

void mzComServerStateStart(mzComServerStateS& record) {
  RecordLockC lock(record);
  std::atomic_ref<int32_t> state(record.state);
  if (state.load() != 0) return;
  // Set before the list is copied and before a listener runs: a listener created from now on sees
  // a positive state and starts itself, and a nested start request returns at the test above.
  state.store(1);
  for (const PassEntryS& entry : sortedListeners(record)) {
    // An earlier serverInit in this pass may have destroyed or reassigned this listener, so the
    // check is repeated right before each call.
    if (!stillRegistered(record, entry)) continue;
    lock.callReleased([&entry] { entry.listener->serverInit(); });
  }
  state.store(2);
}

void mzComServerStateStop(mzComServerStateS& record) {
  RecordLockC lock(record);
  std::atomic_ref<int32_t> state(record.state);
  if (state.load() == 0) return;
  // Cleared before the calls, so a stop requested from inside a serverDone returns at once and
  // listeners created during the pass do not start themselves.
  state.store(0);
  const std::vector<PassEntryS> sorted = sortedListeners(record);
  // Walking the start order backwards gives lowest priority first and, among equals, newest first:
  // 10000, 100, 90 is stopped as 90, 100, 10000. The vector is local to this call, so the iterator
  // stays valid while the mutex is released.
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
    if (!stillRegistered(record, *it)) continue;
    lock.callReleased([it] { it->listener->serverDone(); });
  }
}

// ---------------------------------------------------------------------------------------------
// Class module.
class mzComClassModulePrivate : public PPrivateData<mzComClassModule> {
 public:
  using PPrivateData::PPrivateData;
  std::vector<mzComClassModule::FactoryCreatorF> creators;
  std::map<mzIIDS, mzIIDS, mzIIDSLessF> firstPairs;
  std::map<mzIIDS, mzIIDS, mzIIDSLessF> secondPairs;
  // One entry per creator called by serverInit, in the same order; 0 stands for a factory that
  // could not be registered.
  std::vector<uint32_t> cookies;
};

// Does not start the module even when the server runs: registerClasses is still pure virtual here,
// so only the constructor of a concrete class may call notifyIfRunning.
mzComClassModule::mzComClassModule() : mzComServerStateEventC(kPriority), m_private(new mzComClassModulePrivate(this)) {}

// After a stop pass the cookie list is already empty and just the private data is deleted. The
// base destructor unlinks the listener afterwards.
mzComClassModule::~mzComClassModule() {
  // Registrations must not outlive the factories they name.
  if (m_private && !m_private->cookies.empty()) revokeAll();
  delete m_private;
}

void mzComClassModule::addFactoryCreator(FactoryCreatorF creator) {
  // Null creators are dropped here, which lets serverInit call each stored one without a test.
  if (m_private && creator) m_private->creators.push_back(creator);
}

void mzComClassModule::addPairFirst(const mzIIDS& key, const mzIIDS& value) {
  if (m_private) m_private->firstPairs.emplace(key, value);
}

void mzComClassModule::addPairSecond(const mzIIDS& key, const mzIIDS& value) {
  if (m_private) m_private->secondPairs.emplace(key, value);
}

unsigned int mzComClassModule::serverInit() {
  // Must come first, since it fills the lists used below. serverDone empties them again, so a
  // restart fills them anew instead of registering each creator twice.
  registerClasses();
  if (!m_private) return 0;
  for (FactoryCreatorF creator : m_private->creators) {
    uint32_t cookie = 0;
    mzComPtrT<mzIUnknown> factory;
    creator(factory);
    mzComPtrT<mzIUnknown> unknown;
    if (factory && factory->queryInterface(IID_mzIUnknown(), unknown.slot()) == 0 && unknown) {
      // A failed registration resets the cookie, so whatever the call may have left in it is not
      // kept.
      if (mzComRegisterClassObject(IID_mzIClassFactory(), unknown.get(), 0, cookie) != 0) cookie = 0;
    }
    m_private->cookies.push_back(cookie);
  }
  for (const auto& [key, value] : m_private->firstPairs) mzComMarshallerRegisterFirst(&key, &value, this);
  for (const auto& [key, value] : m_private->secondPairs) mzComMarshallerRegisterSecond(&key, &value, this);
  return 0;
}

void mzComClassModule::revokeAll() {
  if (!m_private) return;
  // Revokes in registration order and drops each cookie once it is revoked, so a second call finds
  // nothing to do.
  while (!m_private->cookies.empty()) {
    mzComRevokeClassObject(m_private->cookies.front());
    m_private->cookies.erase(m_private->cookies.begin());
  }
}

unsigned int mzComClassModule::serverDone() {
  if (!m_private) return 0;
  // Factories are revoked while the creators and pairs are still in place; only then are the lists
  // emptied for the next registerClasses.
  revokeAll();
  m_private->firstPairs.clear();
  m_private->secondPairs.clear();
  m_private->creators.clear();
  m_private->cookies.clear();
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Default class factory.
class mzComDefaultClassFactoryPrivate : public PPrivateData<mzComDefaultClassFactory> {
 public:
  using PPrivateData::PPrivateData;
  std::map<mzIIDS, mzComPtrT<mzIUnknown>, mzIIDSLessF> instances;
  std::map<mzIIDS, mzComDefaultClassFactory::CreatorF, mzIIDSLessF> creators;
  // Held by createInstance, enumerateClasses and registerInstance while they use the tables;
  // registerCreator does not take it.
  mzComMutexC mutex;
};

mzComDefaultClassFactory::mzComDefaultClassFactory() : m_private(new mzComDefaultClassFactoryPrivate(this)) {}

mzComDefaultClassFactory::~mzComDefaultClassFactory() { delete m_private; }

int32_t mzComDefaultClassFactory::queryInterface(const mzIIDS& id, mzIUnknown*& out) {
  mzComSlotRelease(out);
  if (mzIIDSEqual(id, IID_mzIClassFactory())) {
    // The object has two interface bases, so the pointer must go through the class-factory base
    // for the caller to get that interface's table.
    mzComSlotAssign(out, static_cast<mzIUnknown*>(factoryInterface()));
    return 0;
  }
  // Any nonzero result of the base is reduced to 1.
  return mzComBaseC::queryInterface(id, out) == 0 ? 0 : 1;
}

int32_t mzComDefaultClassFactory::createInstance(mzIUnknown* outer, const mzIIDS& classId, mzIUnknown*& out) {
  mzComSlotRelease(out);
  if (!m_private) return 1;
  CreatorF creator = nullptr;
  {
    mzComMutexLockC lock(m_private->mutex);
    auto instance = m_private->instances.find(classId);
    // A registered instance takes precedence over a creator for the same class, and outer plays no
    // part in it. When the instance fails, the request fails too and the creator is not tried.
    if (instance != m_private->instances.end()) {
      // A null or unanswering instance is a failure, not an empty success.
      mzIUnknown* object = instance->second.get();
      if (!object || object->queryInterface(IID_mzIUnknown(), out) != 0 || !out) {
        mzComSlotRelease(out);
        return 1;
      }
      return 0;
    }
    auto found = m_private->creators.find(classId);
    if (found == m_private->creators.end()) return 1;
    // Only the function pointer is copied under the lock. The creator runs after the lock is
    // released, so it can use this factory and a slow one does not hold up other threads.
    creator = found->second;
  }
  return creator(this, outer, out);
}

int32_t mzComDefaultClassFactory::enumerateClasses(mzIClassEnumCallback* callback) {
  if (!callback || !m_private) return 0;
  // Held across the callbacks, so classFound must not wait for another thread that needs this
  // factory's tables. Classes that have only a registered instance are not reported.
  mzComMutexLockC lock(m_private->mutex);
  for (const auto& [classId, creator] : m_private->creators) {
    char16_t path[4000];
    // The creator's own address identifies the module whose path is looked up.
    mzModulePathOf(reinterpret_cast<const void*>(creator), path, 4000);
    callback->classFound(factoryInterface(), classId, mzComStringC(path));
  }
  return 0;
}

void mzComDefaultClassFactory::registerCreator(const mzIIDS& classId, CreatorF creator) {
  if (m_private && creator) m_private->creators.emplace(classId, creator);
}

void mzComDefaultClassFactory::registerInstance(const mzIIDS& classId, mzIUnknown* object) {
  if (!m_private) return;
  mzComMutexLockC lock(m_private->mutex);
  if (m_private->instances.count(classId)) return;
  // A null object is stored as an empty entry on purpose of lookup: createInstance then finds the
  // class and fails instead of going on to a creator, and a later registration for that class is
  // ignored.
  mzComPtrT<mzIUnknown> held;
  if (object) {
    object->addRef();
    held.attach(object);
  }
  m_private->instances.emplace(classId, std::move(held));
}

// ---------------------------------------------------------------------------------------------
// Creation through the engine.
namespace {

// The engine's factory interface, or empty.
mzComPtrT<mzIComEngineFactory> engineFactory() {
  mzComPtrT<mzIComEngine> engine;
  if (mzComGetEngineRemote(engine) != 0 || !engine) return {};
  return mzComPtrT<mzIComEngineFactory>(engine);
}

// Creates the object into a local holder first and then queries it for the wanted interface, so
// the caller's slot never holds the intermediate object. Nonzero results of the factory and of the
// query are passed on unchanged; a missing factory, or success without an object, gives 1.
int32_t createThroughFactory(mzIUnknown* outer, const mzIIDS& classId, const mzIIDS& iid, mzIUnknown*& out) {
  mzComSlotRelease(out);
  mzComPtrT<mzIComEngineFactory> factory = engineFactory();
  if (!factory) return 1;
  mzComPtrT<mzIUnknown> object;
  const int32_t created = factory->createInstance(outer, classId, object.slot());
  if (created != 0) return created;
  if (!object) return 1;
  const int32_t queried = object->queryInterface(iid, out);
  // Keeps the rule that a nonzero result comes with an empty slot, whatever the failed query left
  // there.
  if (queried != 0) mzComSlotRelease(out);
  return queried;
}

}  // namespace

int32_t mzComCreateInstance(const char* className, const mzIIDS& iid, mzIUnknown*& out) {
  mzIIDS record;
  mzComNameRecord(record, className);
  return mzComCreateInstanceByRecord(record, iid, out);
}

int32_t mzComCreateInstanceByRecord(const mzIIDS& classId, const mzIIDS& iid, mzIUnknown*& out) {
  return createThroughFactory(nullptr, classId, iid, out);
}

int32_t mzComCreateInstanceOuter(mzIUnknown* outer, const char* className, const mzIIDS& iid, mzIUnknown*& out) {
  mzIIDS record;
  mzComNameRecord(record, className);
  return mzComCreateInstanceOuterByRecord(outer, record, iid, out);
}

int32_t mzComCreateInstanceOuterByRecord(mzIUnknown* outer, const mzIIDS& classId, const mzIIDS& iid,
                                         mzIUnknown*& out) {
  return createThroughFactory(outer, classId, iid, out);
}

int32_t mzComCreateInstanceEx(const char* className, const mzIIDS& iid, int32_t contextFlags, mzIUnknown*& out,
                              int32_t extra) {
  mzIIDS record;
  if (className)
    mzComNameRecord(record, className);
  else
    record = IID_MZIIDEMTPY();
  return mzComCreateInstanceExByRecord(record, iid, contextFlags, out, extra);
}

int32_t mzComCreateInstanceExByRecord(const mzIIDS& classId, const mzIIDS& iid, int32_t contextFlags,
                                      mzIUnknown*& out, int32_t extra) {
  mzComSlotRelease(out);
  mzComPtrT<mzIComEngine> engine;
  if (mzComGetEngineRemote(engine) != 0 || !engine) return 1;
  // Stays 1 when the engine offers neither of the two interfaces below.
  int32_t result = 1;
  // The second interface is tried only when the first is absent, not when getObjectEx fails. It
  // has no parameter for extra, so that value is dropped on this path.
  if (mzComPtrT<mzIComEngineROT2> rot2(engine); rot2) {
    result = rot2->getObjectEx(classId, iid, contextFlags, extra, out);
  } else if (mzComPtrT<mzIComEngineROT> rot(engine); rot) {
    result = rot->getObject(classId, iid, contextFlags, out);
  }
  if (result != 0) mzComSlotRelease(out);
  return result;
}

int32_t mzComCreateInstanceExDefault(const char* className, const mzIIDS& iid, int32_t contextFlags,
                                     mzIUnknown*& out) {
  return mzComCreateInstanceEx(className, iid, contextFlags, out, 0);
}

int32_t mzComCreateInstanceExDefault(const mzIIDS& classId, const mzIIDS& iid, int32_t contextFlags,
                                     mzIUnknown*& out) {
  return mzComCreateInstanceExByRecord(classId, iid, contextFlags, out, 0);
}

int32_t mzComRemoteQuery(intptr_t a, intptr_t b, intptr_t c, const mzIIDS& iid, mzIUnknown*& out) {
  mzComSlotRelease(out);
  mzComPtrT<mzIComEngine> engine;
  if (mzComGetEngineRemote(engine) != 0 || !engine) return 1;
  mzComPtrT<mzIComRemoteApi> remote(engine);
  if (!remote) return 1;
  mzComPtrT<mzIUnknown> object;
  const int32_t result = remote->getRemoteObject(a, b, c, object.slot());
  // The engine's own nonzero result is passed on, while a missing object or a failed query below
  // is reported as 1 rather than with the query's result.
  if (result != 0) return result;
  if (!object || object->queryInterface(iid, out) != 0 || !out) {
    mzComSlotRelease(out);
    return 1;
  }
  return 0;
}
