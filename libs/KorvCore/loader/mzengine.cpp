/*
 * Gives the library one shared engine object and builds its engine calls on top of it.
 * mzComGetEngineRemote fills the cache in the module's server-state record on demand, and start
 * and stop requests are counted in that same record under g_engineMutex. Obtaining the engine does
 * not start it; that takes mzComEngineStart. The wrappers fetch an interface from the engine or
 * from a component created by id, make their call and drop their reference on return. The
 * type-name cache works without the engine, while the token lock uses it to pass the time between
 * attempts.
 */
#include "KorvCore/loader/mzengine.h"

#include <atomic>
#include <string>

#include "KorvCore/loader/mzcombase.h"
#include "KorvCore/loader/mzloader.h"
#include "KorvCore/loader/mzserverstate.h"
#include "win/rtti.h"

namespace {

// Guards the cached engine, the start count and the exit flag (fields of the module's record).
// Zero-filled static storage; a mutex that was destroyed at unload is valid again on its next lock.
mzComMutexC g_engineMutex;

// Returns a reference into the record, so assigning to the result changes the record's engine
// field, the same field whose address start and stop receive.
mzIComEngine*& cachedEngine() { return reinterpret_cast<mzIComEngine*&>(mzComModuleServerState().engine); }

// Withdraws the module from the engine and stops it; the caller holds the engine mutex and an
// engine is cached.
void stopCachedEngine() {
  // The local pointer is needed because the cache is emptied before stop runs. The closing release
  // gives back the cache's own reference, so it must come last. The start count is left to the
  // callers.
  mzComServerStateS& record = mzComModuleServerState();
  mzIComEngine* engine = cachedEngine();
  engine->detachServerState(&record);
  cachedEngine() = nullptr;
  engine->stop(&record.engine);
  engine->release();
}

// Does nothing when a matching stop has already emptied the cache.
void engineExitCallback() {
  mzComMutexLockC lock(g_engineMutex);
  if (cachedEngine()) stopCachedEngine();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
int32_t mzComGetEngineRemote(mzComPtrT<mzIComEngine>& out) {
  // Emptying out first means that every failing return below leaves it empty.
  out.release();
  mzComServerStateS& record = mzComModuleServerState();
  mzIComEngine* toAttach = nullptr;
  {
    mzComMutexLockC lock(g_engineMutex);
    if (!cachedEngine()) {
      mzComGetEngineRemoteExportF entry = nullptr;
      if (!mzBindEngineExport(&entry) || !entry) return 1;
      void* placed = nullptr;
      const int32_t result = entry(&placed);
      mzIComEngine* engine = static_cast<mzIComEngine*>(placed);
      if (result != 0 || !engine) {
        // An entry point may report failure and still place an object; its reference is given back
        // here.
        if (engine) engine->release();
        return 1;
      }
      cachedEngine() = engine;
      // If the entry point hands over one reference, the count goes 1, 2 with this addRef for the
      // cache, and 1 again after the release below. The attach step then holds one more for as
      // long as it needs it.
      engine->addRef();
      // The flag stays set after a stop, so an engine obtained again later does not register the
      // callback twice. The callback looks at the cache only when it runs and so covers the later
      // engine too.
      if (!record.exitRegistered) {
        record.exitRegistered = 1;
        mzRegisterExitCallback(&engineExitCallback, -30000);
      }
      engine->release();
      toAttach = engine;
      // Once the mutex is dropped, another thread may stop the engine and release the cached
      // reference; this one keeps the object alive until attachServerState has returned.
      toAttach->addRef();
    }
    // A failed query empties only out. The engine stays cached and, if new, is still attached
    // below.
    if (cachedEngine()->queryInterface(IID_mzIComEngine(), out.slot()) != 0) out.release();
  }
  // Attached outside the mutex: from now on the engine starts and stops the module's listeners.
  if (toAttach) {
    toAttach->attachServerState(&record);
    toAttach->release();
  }
  return out ? 0 : 1;
}

int32_t mzComEngineStart(int32_t argument) {
  // mzComGetEngineRemote locks the same mutex again further down, so the mutex has to admit nested
  // locks by one thread.
  mzComMutexLockC lock(g_engineMutex);
  mzComServerStateS& record = mzComModuleServerState();
  mzComPtrT<mzIComEngine> engine;
  // The count rises only for a start that reached a running engine, so a failed start can be
  // tried again.
  if (mzComGetEngineRemote(engine) != 0) return 1;
  // Here 1 means already started, not failed, and the request still needs its own stop. Two starts
  // return 0 and 1 and bring the count to 2; two stops then return 1 and 0, and the second one
  // stops the engine.
  if (record.startCount > 0) {
    ++record.startCount;
    return 1;
  }
  const int32_t status = engine->start(&record.engine, argument);
  if (status == 0) record.startCount = 1;
  return status;
}

int32_t mzComEngineStop() {
  mzComMutexLockC lock(g_engineMutex);
  mzComServerStateS& record = mzComModuleServerState();
  // A stop without a start is refused here, which keeps the count from going below zero.
  if (record.startCount <= 0) return 1;
  const int32_t before = record.startCount--;
  // The cache can be empty at the last stop if the exit callback ran first; the count still drops
  // to 0, but the result is 1.
  if (before != 1 || !cachedEngine()) return 1;
  stopCachedEngine();
  return 0;
}

int32_t mzComEngineStartCount() {
  mzComMutexLockC lock(g_engineMutex);
  return mzComModuleServerState().startCount;
}

int32_t mzComEngineWaitEvents(int32_t milliseconds, int32_t reserved1, int32_t reserved2) {
  // The wait runs without this function holding the engine mutex; the local holder keeps the
  // engine alive meanwhile.
  mzComPtrT<mzIComEngine> engine;
  if (mzComGetEngineRemote(engine) != 0) return 1;
  return engine->waitEvents(milliseconds, reserved1, reserved2);
}

// ---------------------------------------------------------------------------------------------
namespace {

template <class I>
mzComPtrT<I> engineInterface() {
  mzComPtrT<mzIComEngine> engine;
  if (mzComGetEngineRemote(engine) != 0) return {};
  return mzComPtrT<I>(engine);
}

template <class I>
mzComPtrT<I> createdComponent(const mzIIDS& classAndInterface) {
  mzComPtrT<I> component;
  if (mzComCreateInstanceByRecord(classAndInterface, classAndInterface, component.slot()) != 0) return {};
  return component;
}

mzComPtrT<mzISystemMarshaller> marshaller() {
  return createdComponent<mzISystemMarshaller>(IID_mzISystemMarshaller());
}

// The returned holder has its own reference from the query, so the object outlives m.
template <class I>
mzComPtrT<I> marshallerState() {
  mzComPtrT<mzISystemMarshaller> m = marshaller();
  if (!m) return {};
  return mzComPtrT<I>(m);
}

mzComPtrT<mzIComServiceFramework> serviceFramework() {
  mzComPtrT<mzIComEngine> engine;
  if (mzComGetEngineRemote(engine) != 0) return {};
  mzComPtrT<mzIUnknown> object;
  if (engine->getServiceFramework(object.slot()) != 0 || !object) return {};
  return mzComPtrT<mzIComServiceFramework>(object);
}

}  // namespace

int32_t mzComRegisterClassObject(const mzIIDS& classId, mzIUnknown* object, int32_t flags, uint32_t& cookie) {
  mzComPtrT<mzIComEngineFactory> factory = engineInterface<mzIComEngineFactory>();
  if (!factory) return 1;
  return factory->registerClassObject(classId, object, flags, cookie);
}

int32_t mzComRegisterClassObject(mzComBaseC* object, uint32_t& cookie) {
  if (!object) return 1;
  mzComPtrT<mzIUnknown> unknown;
  if (object->queryInterface(IID_mzIUnknown(), unknown.slot()) != 0 || !unknown) return 1;
  return mzComRegisterClassObject(IID_mzIClassFactory(), unknown.get(), 0, cookie);
}

int32_t mzComRevokeClassObject(uint32_t cookie) {
  mzComPtrT<mzIComEngineFactory> factory = engineInterface<mzIComEngineFactory>();
  if (!factory) return 1;
  return factory->revokeClassObject(cookie);
}

int32_t mzComRegisterObjectByName(mzIUnknown* object, const char* name, int32_t flags, uint32_t& cookie) {
  mzComPtrT<mzIComEngineROT> rot = engineInterface<mzIComEngineROT>();
  if (!rot) return 1;
  mzIIDS record;
  mzComNameRecord(record, name);
  return rot->registerObject(object, record, flags, cookie);
}

int32_t mzComRevokeObject(uint32_t cookie) {
  mzComPtrT<mzIComEngineROT> rot = engineInterface<mzIComEngineROT>();
  if (!rot) return 1;
  return rot->revokeObject(cookie);
}

int32_t mzComServiceFrameworkCall() {
  mzComPtrT<mzIComServiceFramework> framework = serviceFramework();
  return framework ? framework->run() : 1;
}

int32_t mzComServiceFrameworkCall(intptr_t a, intptr_t b) {
  mzComPtrT<mzIComServiceFramework> framework = serviceFramework();
  return framework ? framework->call(a, b) : 1;
}

int32_t mzComServiceFrameworkCall(intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
  mzComPtrT<mzIComServiceFramework> framework = serviceFramework();
  if (!framework) return 1;
  // The result of prepare is not looked at; call runs in either case. Arguments 1, 2, 3, 4 become
  // prepare(3, 4) and then call(1, 2).
  framework->prepare(c, d);
  return framework->call(a, b);
}

int32_t mzComEngineFactoryCall(intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
  mzComPtrT<mzIComEngineFactory> factory = engineInterface<mzIComEngineFactory>();
  return factory ? factory->call(a, b, c, d) : 1;
}

int32_t mzComMarshallerRegisterFirst(const mzIIDS* key, const mzIIDS* value, void* module) {
  mzComPtrT<mzISystemMarshaller> m = marshaller();
  return m ? m->registerPairFirst(key, value, module) : 1;
}

int32_t mzComMarshallerRegisterSecond(const mzIIDS* key, const mzIIDS* value, void* module) {
  mzComPtrT<mzISystemMarshaller> m = marshaller();
  return m ? m->registerPairSecond(key, value, module) : 1;
}

int32_t mzComMarshallerSetValue(int32_t value) {
  mzComPtrT<mzISystemMarshaller> m = marshaller();
  return m ? m->setValue(value) : 1;
}

int32_t mzComMarshallerGetValue() {
  mzComPtrT<mzISystemMarshaller> m = marshaller();
  // The preset 0 is also the answer without a marshaller, so callers cannot tell that case from a
  // stored 0.
  int32_t value = 0;
  if (m) m->getValue(value);
  return value;
}

int32_t mzComExternalConStateGet() {
  mzComPtrT<mzIExternalConState> state = marshallerState<mzIExternalConState>();
  int32_t value = 0;
  if (state) state->getState(value);
  return value;
}

void* mzComExternalConStateGetObject() {
  mzComPtrT<mzIExternalConState> state = marshallerState<mzIExternalConState>();
  void* value = nullptr;
  if (state) state->getObject(value);
  return value;
}

int32_t mzComExternalConStateV2Get() {
  mzComPtrT<mzIExternalConStateV2> state = marshallerState<mzIExternalConStateV2>();
  int32_t value = 0;
  if (state) state->getStateV2(value);
  return value;
}

int32_t mzComMutexMgrCall(const mzIIDS& id, int32_t value, void* pointer) {
  mzComPtrT<mzIComMutexMgr> manager = createdComponent<mzIComMutexMgr>(IID_mzIComMutexMgr());
  return manager ? manager->call(id, value, pointer) : 1;
}

int32_t mzComMutexMgrCall(void* pointer) { return mzComMutexMgrCall(IID_MZIIDEMTPY(), 32768, pointer); }

int32_t mzComSharedMemoryMgrCall(void* first, int32_t a, int32_t b, void* last) {
  mzComPtrT<mzIComSharedMemoryMgr> manager = createdComponent<mzIComSharedMemoryMgr>(IID_mzIComSharedMemoryMgr());
  return manager ? manager->call(first, a, b, last) : 1;
}

int32_t mzComObjectStubCall(mzIUnknown* object, int32_t value) {
  // The holder queries the object for the stub interface; a null object makes no call and ends in
  // 1.
  mzComPtrT<mzIComObjectStub> stub(object);
  return stub ? stub->call(value) : 1;
}

// ---------------------------------------------------------------------------------------------
namespace {

// The search resumes at the place of the erasure, since the following text has moved there. The
// searched text must not be empty, or find would succeed forever.
void eraseAll(std::string& text, const std::string& what) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
}

}  // namespace

// The keywords go before the blanks because their patterns end in a blank. "class a::Item" becomes
// "Item", and "a::List<int>" becomes "List<int>" since no '<' precedes the last "::". In
// "a::List<b::Item>" the '<' at 7 precedes the "::" at 9, so the 3 characters from 8 are erased,
// giving "a::List<Item>"; the outer namespace stays.
std::string mzComClassNameOfTypeName(std::string name) {
  eraseAll(name, "class ");
  eraseAll(name, "struct ");
  eraseAll(name, "const ");
  eraseAll(name, " ");
  const std::size_t scope = name.rfind("::");
  if (scope == std::string::npos) return name;
  const std::size_t angle = name.rfind('<', scope);
  if (angle == std::string::npos) return name.substr(scope + 2);
  name.erase(angle + 1, scope + 2 - (angle + 1));
  return name;
}

mzComTypeLookupCache& mzComTypeLookupCache::instance() {
  return mzSingletonT<mzComTypeLookupCache, kExitPriority>::instance();
}

mzComStringC mzComTypeLookupCache::lookup(const std::type_info& type) {
  const char* key = type.name();
  {
    mzRWSpinReadGuardC read(m_lock);
    auto found = m_names.find(key);
    if (found != m_names.end()) return found->second;
  }
  mzRWSpinWriteGuardC write(m_lock);
  // Another thread may have added the name between the two locks. Without this second search the
  // name would be computed and counted again.
  auto found = m_names.find(key);
  if (found != m_names.end()) return found->second;
  ++m_computed;
  const std::string name = mzComClassNameOfTypeName(korvRunTimeTypeName(type));
  return m_names.emplace(key, mzComStringC(name.c_str())).first->second;
}

mzComStringC mzComTypeName(const std::type_info& type) { return mzComTypeLookupCache::instance().lookup(type); }

// ---------------------------------------------------------------------------------------------
int32_t mzTokenLockC::lockShared(int32_t token) {
  // Each attempt takes the mutex in an inner scope and drops it before waiting, so that holders
  // can unlock meanwhile. Holds are set entries, not counts: taking the same hold twice still ends
  // with one unlock.
  for (;;) {
    {
      mzComMutexLockC lock(m_mutex);
      if (m_readers.count(token)) return token;
      // A nonzero token that holds nothing is not adopted: with m_lastToken at 4, asking with 9
      // returns 5. Callers must go on with the returned token. The first one is 1, which leaves 0
      // free as the request for a new token.
      if (m_writers.empty()) {
        const int32_t fresh = ++m_lastToken;
        m_readers.insert(fresh);
        return fresh;
      }
      // The writer is entered as a reader as well, so giving up the write hold later leaves it
      // reading.
      if (m_writers.size() == 1 && *m_writers.begin() == token) {
        m_readers.insert(token);
        return token;
      }
    }
    // Without a reachable engine there are no events to process; wait the slice out instead.
    if (mzComEngineWaitEvents(1, 0, 0) != 0) mzSleep(1);
  }
}

int32_t mzTokenLockC::lockExclusive(int32_t token) {
  for (;;) {
    {
      mzComMutexLockC lock(m_mutex);
      if (m_writers.count(token)) return token;
      if (m_writers.empty() && m_readers.empty()) {
        const int32_t fresh = ++m_lastToken;
        m_writers.insert(fresh);
        return fresh;
      }
      // Upgrade of the sole reader, which keeps its read entry. With readers 3 and 5, token 3
      // waits here until 5 has left.
      if (m_writers.empty() && m_readers.size() == 1 && *m_readers.begin() == token) {
        m_writers.insert(token);
        return token;
      }
    }
    if (mzComEngineWaitEvents(1, 0, 0) != 0) mzSleep(1);
  }
}

// Ends both kinds of hold at once, unlike the two single-kind calls below; a token that holds
// nothing is ignored.
void mzTokenLockC::unlock(int32_t token) {
  mzComMutexLockC lock(m_mutex);
  m_writers.erase(token);
  m_readers.erase(token);
}

bool mzTokenLockC::holdsShared(int32_t token) {
  mzComMutexLockC lock(m_mutex);
  return m_readers.count(token) != 0;
}

bool mzTokenLockC::holdsExclusive(int32_t token) {
  mzComMutexLockC lock(m_mutex);
  return m_writers.count(token) != 0;
}

void mzTokenLockC::unlockShared(int32_t token) {
  mzComMutexLockC lock(m_mutex);
  m_readers.erase(token);
}

void mzTokenLockC::unlockExclusive(int32_t token) {
  mzComMutexLockC lock(m_mutex);
  m_writers.erase(token);
}

mzTokenLockGuardC::mzTokenLockGuardC(mzTokenLockC& lock, ModeE mode, int32_t token) : m_lock(lock), m_mode(mode) {
  if (mode == Shared) {
    // Asked before locking, because afterwards the token holds the lock in any case. A shared
    // guard over a token that only writes counts as taken and later removes just the read entry.
    m_took = token == 0 || !lock.holdsShared(token);
    m_token = lock.lockShared(token);
  } else {
    // If token 5 is the sole reader, this guard upgrades it and m_took is true; the destructor
    // removes only the write entry, so 5 is a reader again.
    m_took = token == 0 || !lock.holdsExclusive(token);
    m_token = lock.lockExclusive(token);
  }
}

mzTokenLockGuardC::~mzTokenLockGuardC() {
  if (!m_took) return;
  if (m_mode == Shared)
    m_lock.unlockShared(m_token);
  else
    m_lock.unlockExclusive(m_token);
}
