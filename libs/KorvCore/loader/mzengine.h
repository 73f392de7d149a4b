#pragma once
// Engine access: the process's engine object, its start and stop, thin wrappers of the engine calls
// the library makes, the component class name of a type, and a token lock whose waiters keep the
// engine's events flowing.
//
// The engine object is obtained once through the engine library's entry point and cached with one
// reference of its own. The first start request starts the engine, the stop that matches the last
// start stops it; the cached object is released when the engine is stopped or, at the latest, by an
// exit callback at priority -30000. Every wrapper returns 1 (pointer results: null; 32-bit
// results: 0) when the engine or the interface it needs cannot be reached.
#include <cstdint>
#include <map>
#include <set>
#include <typeinfo>

#include "KorvCore/loader/mzcomptr.h"
#include "KorvCore/loader/mziids.h"
#include "KorvCore/loader/mzprocess.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvCore/loader/mzunknown.h"

struct mzComServerStateS;
class mzComBaseC;

// ---------------------------------------------------------------------------------------------
// Engine interfaces. The order of the operations is shared with the engine library.

class mzIComEngine : public mzIUnknown {
 public:
  // 3: lets the engine process the calling thread's events for up to `milliseconds`.
  virtual int32_t waitEvents(int32_t milliseconds, int32_t reserved1, int32_t reserved2) = 0;
  // 4: starts the engine; `cachedEngine` is the address of the caller's cached-engine variable.
  virtual int32_t start(void* cachedEngine, int32_t argument) = 0;
  // 5: stops the engine.
  virtual int32_t stop(void* cachedEngine) = 0;
  // 6, 7: attach and detach a module's server-state record. The engine starts and stops the
  // module's listeners through it.
  virtual int32_t attachServerState(mzComServerStateS* record) = 0;
  virtual int32_t detachServerState(mzComServerStateS* record) = 0;
  // 8: the service framework object (answers "mzIComServiceFramework").
  virtual int32_t getServiceFramework(mzIUnknown*& out) = 0;
  // 9: the engine's application manager; 1 when it cannot be reached.
  virtual int32_t getApplicationManager(mzIUnknown*& out) = 0;

 protected:
  ~mzIComEngine() = default;
};
MZ_INTERFACE_ID(mzIComEngine, IID_mzIComEngine)

class mzIComEngineFactory : public mzIUnknown {
 public:
  virtual int32_t registerClassObject(const mzIIDS& classId, mzIUnknown* object, int32_t flags,
                                      uint32_t& cookie) = 0;                                     // 3
  virtual int32_t revokeClassObject(uint32_t cookie) = 0;                                       // 4
  virtual int32_t createInstance(mzIUnknown* outer, const mzIIDS& classId, mzIUnknown*& out) = 0;  // 5
  virtual int32_t call(intptr_t a, intptr_t b, intptr_t c, intptr_t d) = 0;                      // 6

 protected:
  ~mzIComEngineFactory() = default;
};
MZ_INTERFACE_ID(mzIComEngineFactory, IID_mzIComEngineFactory)

class mzIComEngineROT : public mzIUnknown {
 public:
  // 3: a running object of the class (or a new one), queried for `iid`.
  virtual int32_t getObject(const mzIIDS& classId, const mzIIDS& iid, int32_t contextFlags, mzIUnknown*& out) = 0;
  // 4, 5: registration of a running object under a name, and its revocation.
  virtual int32_t registerObject(mzIUnknown* object, const mzIIDS& name, int32_t flags, uint32_t& cookie) = 0;
  virtual int32_t revokeObject(uint32_t cookie) = 0;

 protected:
  ~mzIComEngineROT() = default;
};
MZ_INTERFACE_ID(mzIComEngineROT, IID_mzIComEngineROT)

class mzIComEngineROT2 : public mzIComEngineROT {
 public:
  // 6: as getObject, with an extra selector.
  virtual int32_t getObjectEx(const mzIIDS& classId, const mzIIDS& iid, int32_t contextFlags, int32_t extra,
                              mzIUnknown*& out) = 0;

 protected:
  ~mzIComEngineROT2() = default;
};
MZ_INTERFACE_ID(mzIComEngineROT2, IID_mzIComEngineROT2)

class mzIComRemoteApi : public mzIUnknown {
 public:
  virtual int32_t getRemoteObject(intptr_t a, intptr_t b, intptr_t c, mzIUnknown*& out) = 0;  // 3

 protected:
  ~mzIComRemoteApi() = default;
};
MZ_INTERFACE_ID(mzIComRemoteApi, IID_mzIComRemoteApi)

class mzIComServiceFramework : public mzIUnknown {
 public:
  virtual int32_t call(intptr_t a, intptr_t b) = 0;     // 3
  virtual int32_t prepare(intptr_t a, intptr_t b) = 0;  // 4
  virtual int32_t run() = 0;                            // 5
  virtual int32_t quit() = 0;                           // 6: ends the framework's event loop

 protected:
  ~mzIComServiceFramework() = default;
};
MZ_INTERFACE_ID(mzIComServiceFramework, IID_mzIComServiceFramework)

class mzISystemMarshaller : public mzIUnknown {
 public:
  virtual int32_t registerPairFirst(const void* key, const void* value, void* module) = 0;   // 3
  virtual int32_t registerPairSecond(const void* key, const void* value, void* module) = 0;  // 4
  virtual int32_t reserved5() = 0;
  virtual int32_t reserved6() = 0;
  virtual int32_t reserved7() = 0;
  virtual int32_t reserved8() = 0;
  virtual int32_t reserved9() = 0;
  virtual int32_t reserved10() = 0;
  virtual int32_t reserved11() = 0;
  virtual int32_t reserved12() = 0;
  virtual int32_t reserved13() = 0;
  virtual int32_t reserved14() = 0;
  virtual int32_t reserved15() = 0;
  virtual int32_t reserved16() = 0;
  virtual int32_t reserved17() = 0;
  virtual int32_t reserved18() = 0;
  virtual int32_t reserved19() = 0;
  virtual int32_t reserved20() = 0;
  virtual int32_t reserved21() = 0;
  virtual int32_t reserved22() = 0;
  virtual int32_t reserved23() = 0;
  virtual int32_t reserved24() = 0;
  virtual int32_t setValue(int32_t value) = 0;   // 25
  virtual int32_t getValue(int32_t& value) = 0;  // 26

 protected:
  ~mzISystemMarshaller() = default;
};
MZ_INTERFACE_ID(mzISystemMarshaller, IID_mzISystemMarshaller)

class mzISystemMarshallerV5 : public mzISystemMarshaller {
 public:
  virtual int32_t reserved27() = 0;
  virtual int32_t reserved28() = 0;
  virtual int32_t reserved29() = 0;
  // 30: runs target's invokeByName (name, flags, arguments, result, exception) on the thread with
  // id `threadId` and returns its result code; 1 when the call cannot be carried over.
  virtual uint32_t invokeOnThread(uint64_t threadId, const mzComPtrT<mzIDispatch>& target, const mzComStringC& name,
                                  uint32_t flags, const mzComVariantArrayC& arguments, mzComVariantC& result,
                                  mzComPtrT<mzIException>& exception) = 0;

 protected:
  ~mzISystemMarshallerV5() = default;
};
MZ_INTERFACE_ID(mzISystemMarshallerV5, IID_mzISystemMarshallerV5)

class mzIExternalConState : public mzIUnknown {
 public:
  virtual int32_t getState(int32_t& value) = 0;  // 3
  virtual int32_t getObject(void*& value) = 0;   // 4

 protected:
  ~mzIExternalConState() = default;
};
MZ_INTERFACE_ID(mzIExternalConState, IID_mzIExternalConState)

class mzIExternalConStateV2 : public mzIExternalConState {
 public:
  virtual int32_t getStateV2(int32_t& value) = 0;  // 5

 protected:
  ~mzIExternalConStateV2() = default;
};
MZ_INTERFACE_ID(mzIExternalConStateV2, IID_mzIExternalConStateV2)

class mzIComMutexMgr : public mzIUnknown {
 public:
  virtual int32_t call(const mzIIDS& id, int32_t value, void* pointer) = 0;  // 3

 protected:
  ~mzIComMutexMgr() = default;
};
MZ_INTERFACE_ID(mzIComMutexMgr, IID_mzIComMutexMgr)

class mzIComSharedMemoryMgr : public mzIUnknown {
 public:
  virtual int32_t call(void* first, int32_t a, int32_t b, void* last) = 0;  // 3

 protected:
  ~mzIComSharedMemoryMgr() = default;
};
MZ_INTERFACE_ID(mzIComSharedMemoryMgr, IID_mzIComSharedMemoryMgr)

class mzIComObjectStub : public mzIUnknown {
 public:
  virtual int32_t reserved3() = 0;
  virtual int32_t reserved4() = 0;
  virtual int32_t reserved5() = 0;
  virtual int32_t reserved6() = 0;
  virtual int32_t call(int32_t value) = 0;  // 7

 protected:
  ~mzIComObjectStub() = default;
};
MZ_INTERFACE_ID(mzIComObjectStub, IID_mzIComObjectStub)

// ---------------------------------------------------------------------------------------------
// Engine access, start and stop.

// Fills `out` with the engine's mzIComEngine interface: 0, or 1 (out empty) when the engine cannot
// be obtained or does not answer.
int32_t mzComGetEngineRemote(mzComPtrT<mzIComEngine>& out);
// The first start starts the engine and returns its start status; later starts return 1. A start
// that cannot obtain the engine, or whose engine start fails, leaves the start count as it was.
int32_t mzComEngineStart(int32_t argument);
// 0 when this call stopped the engine (the count went from 1 to 0), else 1.
int32_t mzComEngineStop();
// Start requests not yet matched by a stop.
int32_t mzComEngineStartCount();

int32_t mzComEngineWaitEvents(int32_t milliseconds, int32_t reserved1 = 0, int32_t reserved2 = 0);

int32_t mzComRegisterClassObject(const mzIIDS& classId, mzIUnknown* object, int32_t flags, uint32_t& cookie);
// Registers the object's mzIUnknown as class factory ("mzIClassFactory", flags 0).
int32_t mzComRegisterClassObject(mzComBaseC* object, uint32_t& cookie);
int32_t mzComRevokeClassObject(uint32_t cookie);
// The name is cut to its first 31 characters.
int32_t mzComRegisterObjectByName(mzIUnknown* object, const char* name, int32_t flags, uint32_t& cookie);
int32_t mzComRevokeObject(uint32_t cookie);

// The service framework: without arguments position 5; with two values position 3; with four, the
// last two are passed to position 4 first and the first two to position 3 then.
int32_t mzComServiceFrameworkCall();
int32_t mzComServiceFrameworkCall(intptr_t a, intptr_t b);
int32_t mzComServiceFrameworkCall(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
// Passes four values to the engine factory's position 6.
int32_t mzComEngineFactoryCall(intptr_t a, intptr_t b, intptr_t c, intptr_t d);

// The marshaller component and its state interfaces.
int32_t mzComMarshallerRegisterFirst(const mzIIDS* key, const mzIIDS* value, void* module);
int32_t mzComMarshallerRegisterSecond(const mzIIDS* key, const mzIIDS* value, void* module);
int32_t mzComMarshallerSetValue(int32_t value);
int32_t mzComMarshallerGetValue();
int32_t mzComExternalConStateGet();
void* mzComExternalConStateGetObject();
int32_t mzComExternalConStateV2Get();
int32_t mzComMutexMgrCall(const mzIIDS& id, int32_t value, void* pointer);
// The same with the empty identifier "MZIIDEMTPY" and the value 32768.
int32_t mzComMutexMgrCall(void* pointer);
int32_t mzComSharedMemoryMgrCall(void* first, int32_t a, int32_t b, void* last);
int32_t mzComObjectStubCall(mzIUnknown* object, int32_t value);

// ---------------------------------------------------------------------------------------------
// Component class name of a type: the run-time type name without "class ", "struct ", "const " and
// blanks, and without namespaces (of a template instance: of its last argument). Cached per type.
mzComStringC mzComTypeName(const std::type_info& type);
template <class T>
mzComStringC mzComTypeName() {
  return mzComTypeName(typeid(T));
}

// The class name of a run-time type name (the computation behind mzComTypeName).
std::string mzComClassNameOfTypeName(std::string name);

class mzComTypeLookupCache {
 public:
  static constexpr int32_t kExitPriority = 0;
  static mzComTypeLookupCache& instance();

  mzComTypeLookupCache() = default;
  mzComTypeLookupCache(const mzComTypeLookupCache&) = delete;
  mzComTypeLookupCache& operator=(const mzComTypeLookupCache&) = delete;

  mzComStringC lookup(const std::type_info& type);
  // How many class names were computed (each type once).
  int32_t computed() const { return m_computed; }

 private:
  mzRWSpinLockC m_lock;
  std::map<const char*, mzComStringC> m_names;  // by the identity of the type's name text
  int32_t m_computed = 0;
};

// ---------------------------------------------------------------------------------------------
// Reader/writer lock owned by tokens, not threads. Waiting never blocks in the operating system:
// a waiter processes engine events in 1 ms slices, so engine calls arriving on its thread still run.
// A token that holds the lock may take it again; a token holding it for writing may also read.
class mzTokenLockC {
 public:
  // Token 0 asks for a new token; the token that holds the lock is returned.
  int32_t lockShared(int32_t token);
  int32_t lockExclusive(int32_t token);
  // Removes the token from the writers and from the readers.
  void unlock(int32_t token);

  bool holdsShared(int32_t token);
  bool holdsExclusive(int32_t token);

  // Withdraws one kind of hold only (used by the guards).
  void unlockShared(int32_t token);
  void unlockExclusive(int32_t token);

 private:
  mzComMutexC m_mutex;
  int32_t m_lastToken = 0;
  std::set<int32_t> m_readers;
  std::set<int32_t> m_writers;
};

// Holds a token lock for reading or writing. A guard releases only the hold it took itself, so a
// nested guard over a token that already held the lock leaves the outer hold in place.
class mzTokenLockGuardC {
 public:
  enum ModeE { Shared, Exclusive };
  mzTokenLockGuardC(mzTokenLockC& lock, ModeE mode, int32_t token = 0);
  ~mzTokenLockGuardC();
  mzTokenLockGuardC(const mzTokenLockGuardC&) = delete;
  mzTokenLockGuardC& operator=(const mzTokenLockGuardC&) = delete;

  int32_t token() const { return m_token; }

 private:
  mzTokenLockC& m_lock;
  ModeE m_mode;
  int32_t m_token = 0;
  bool m_took = false;
};
