#pragma once
// The engine object and its components, as the add-in sees them through "mzComGetEngineRemote".
//
// Every interface is a C++ abstract class whose operations come in a fixed order (positions count
// from 0; 0 to 2 are query, add-reference and release), built by the same compiler on both sides.
// Identifier records cross as the 36-byte mzEngineIIDS. Names beginning "mzI" compare exactly,
// other names (component classes, running-object names, service names) without regard to case.
#include <cstdint>

#include "korvcore/exports.h"
#include "korvcore/value_types.h"

// ---------------------------------------------------------------------------------------------
// A module's server-state record and its listeners, as the engine walks them. The module keeps
// more after these fields; the engine only uses these.
class mzEngineServerListenerI {
 public:
  virtual ~mzEngineServerListenerI() = default;
  virtual unsigned int serverInit() = 0;
  virtual unsigned int serverDone() = 0;

  mzEngineServerListenerI* newer;  // registered after this one
  mzEngineServerListenerI* older;  // registered before this one
  int32_t priority;                // higher starts first and stops last
  uint32_t registration;           // unique per registration: tells a new listener at a reused address
};

struct mzEngineServerStateS {
  int32_t state;  // 0 stopped, 1 starting, 2 running
  mzEngineServerListenerI* oldest;
  mzEngineServerListenerI* newest;
};

// ---------------------------------------------------------------------------------------------
class mzEngineClassFactoryI : public mzEngineUnknownI {  // "mzIClassFactory"
 public:
  virtual int32_t createInstance(mzEngineUnknownI* outer, const mzEngineIIDS& classId, mzEngineUnknownI*& out) = 0;
  virtual int32_t enumerateClasses(mzEngineUnknownI* callback) = 0;

 protected:
  ~mzEngineClassFactoryI() = default;
};

class mzEngineComEngineI : public mzEngineUnknownI {  // "mzIComEngine"
 public:
  virtual int32_t waitEvents(int32_t milliseconds, int32_t reserved1, int32_t reserved2) = 0;  // 3
  virtual int32_t start(void* cachedEngine, int32_t argument) = 0;                            // 4
  virtual int32_t stop(void* cachedEngine) = 0;                                               // 5
  virtual int32_t attachServerState(mzEngineServerStateS* record) = 0;                        // 6
  virtual int32_t detachServerState(mzEngineServerStateS* record) = 0;                        // 7
  virtual int32_t getServiceFramework(mzEngineUnknownI*& out) = 0;                            // 8
  // 9: the application manager (korvcore/application.h); 1 when it cannot be reached.
  virtual int32_t getApplicationManager(mzEngineUnknownI*& out) = 0;                          // 9

 protected:
  ~mzEngineComEngineI() = default;
};

class mzEngineFactoryI : public mzEngineUnknownI {  // "mzIComEngineFactory"
 public:
  // 3: registers a class object. Under the id "mzIClassFactory" the object serves any class it
  // can create; under another id it serves that class only. The cookie is 0 on failure.
  virtual int32_t registerClassObject(const mzEngineIIDS& classId, mzEngineUnknownI* object, int32_t flags,
                                      uint32_t& cookie) = 0;
  virtual int32_t revokeClassObject(uint32_t cookie) = 0;  // 4
  // 5: creates a component: built-in components first, then the class objects registered for
  // that class, then the general class factories, newest first.
  virtual int32_t createInstance(mzEngineUnknownI* outer, const mzEngineIIDS& classId, mzEngineUnknownI*& out) = 0;
  // 6: recorded for the test interface; returns 0.
  virtual int32_t call(intptr_t a, intptr_t b, intptr_t c, intptr_t d) = 0;

 protected:
  ~mzEngineFactoryI() = default;
};

class mzEngineROTI : public mzEngineUnknownI {  // "mzIComEngineROT"
 public:
  // 3: the newest running object registered under the class name, else a new component of that
  // class; queried for `iid`.
  virtual int32_t getObject(const mzEngineIIDS& classId, const mzEngineIIDS& iid, int32_t contextFlags,
                            mzEngineUnknownI*& out) = 0;
  virtual int32_t registerObject(mzEngineUnknownI* object, const mzEngineIIDS& name, int32_t flags,
                                 uint32_t& cookie) = 0;  // 4
  virtual int32_t revokeObject(uint32_t cookie) = 0;     // 5

 protected:
  ~mzEngineROTI() = default;
};

class mzEngineROT2I : public mzEngineROTI {  // "mzIComEngineROT2"
 public:
  virtual int32_t getObjectEx(const mzEngineIIDS& classId, const mzEngineIIDS& iid, int32_t contextFlags,
                              int32_t extra, mzEngineUnknownI*& out) = 0;  // 6

 protected:
  ~mzEngineROT2I() = default;
};

class mzEngineRemoteApiI : public mzEngineUnknownI {  // "mzIComRemoteApi"
 public:
  // 3: `a` is the address of a name record: the running object registered under that name (found
  // only, never created); b and c are recorded.
  virtual int32_t getRemoteObject(intptr_t a, intptr_t b, intptr_t c, mzEngineUnknownI*& out) = 0;

 protected:
  ~mzEngineRemoteApiI() = default;
};

class mzEngineServiceFrameworkI : public mzEngineUnknownI {  // "mzIComServiceFramework"
 public:
  // 3: a = address of a name record, b = address of an interface pointer: the service of that name
  // (add-ref'd); 1 when there is none.
  virtual int32_t call(intptr_t a, intptr_t b) = 0;
  // 4: a = address of a name record, b = the service object: registers or replaces the service;
  // a null object withdraws it.
  virtual int32_t prepare(intptr_t a, intptr_t b) = 0;
  // 5: processes the calling thread's pending events without waiting; returns 0.
  virtual int32_t run() = 0;
  // 6: asks the running event or service loop of the application framework to end (the next loop
  // when none runs); 0 when the request was sent.
  virtual int32_t quit() = 0;

 protected:
  ~mzEngineServiceFrameworkI() = default;
};

// The framework types that the marshaller's call by name passes through unchanged; the engine only
// reads the one pointer a holder keeps (the interface's "mzIUnknown" base).
class mzComVariantC;
class mzIDispatch;
class mzIException;
template <class I>
class mzComPtrT;

// Call shape of an object answering "mzIDispatch": position 3 after the three of mzIUnknown.
class mzEngineDispatchI : public mzEngineUnknownI {
 public:
  virtual uint32_t invokeByName(const mzComStringC& name, uint32_t flags, const mzComVariantArrayC& arguments,
                                mzComVariantC& result, mzComPtrT<mzIException>& exception) = 0;

 protected:
  ~mzEngineDispatchI() = default;
};

class mzEngineMarshallerI : public mzEngineUnknownI {  // "mzISystemMarshaller", "mzISystemMarshallerV5"
 public:
  // 3, 4: (key record, value record, module) stores a pair in the engine's first or second map;
  // an existing key takes the new value.
  virtual int32_t registerPairFirst(const void* key, const void* value, void* module) = 0;
  virtual int32_t registerPairSecond(const void* key, const void* value, void* module) = 0;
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
  virtual int32_t setValue(int32_t value) = 0;   // 25: the engine-wide value
  virtual int32_t getValue(int32_t& value) = 0;  // 26
  virtual int32_t reserved27() = 0;
  virtual int32_t reserved28() = 0;
  virtual int32_t reserved29() = 0;
  // 30: runs the target's invokeByName (name, flags, arguments, result, exception) on the thread
  // with id `threadId` and returns its result code. A call for another thread is queued for it and
  // runs in that thread's next event wait; the caller waits, serving its own queue meanwhile. 1 when
  // the target is empty or does not answer "mzIDispatch", the thread id is 0, the thread has ended
  // before the call ran, or the call raised an exception.
  virtual uint32_t invokeOnThread(uint64_t threadId, const mzComPtrT<mzIDispatch>& target, const mzComStringC& name,
                                  uint32_t flags, const mzComVariantArrayC& arguments, mzComVariantC& result,
                                  mzComPtrT<mzIException>& exception) = 0;

 protected:
  ~mzEngineMarshallerI() = default;
};

class mzEngineExternalConStateI : public mzEngineUnknownI {  // "mzIExternalConState", "...V2"
 public:
  virtual int32_t getState(int32_t& value) = 0;    // 3: number of attached module records
  virtual int32_t getObject(void*& value) = 0;     // 4: the newest attached record, or null
  virtual int32_t getStateV2(int32_t& value) = 0;  // 5: 1 while the engine is started, else 0

 protected:
  ~mzEngineExternalConStateI() = default;
};

class mzEngineMutexMgrI : public mzEngineUnknownI {  // "mzIComMutexMgr"
 public:
  // 3: (name, initial value, address of a handle) opens the engine mutex of that name, creating it
  // with the value; the same name gives the same handle. 1 without a place for the handle.
  virtual int32_t call(const mzEngineIIDS& name, int32_t value, void* handle) = 0;

 protected:
  ~mzEngineMutexMgrI() = default;
};

class mzEngineSharedMemoryMgrI : public mzEngineUnknownI {  // "mzIComSharedMemoryMgr"
 public:
  // 3: (address of a name record, size, flags, address of a block pointer) opens the zero-filled
  // block of that name, creating it with the size; 1 for size 0, a larger size than the existing
  // block has, or a missing name or place.
  virtual int32_t call(void* name, int32_t size, int32_t flags, void* block) = 0;

 protected:
  ~mzEngineSharedMemoryMgrI() = default;
};

// ---------------------------------------------------------------------------------------------
// Places the engine object (an interface answering "mzIComEngine", with one reference for the
// caller) into *engine and returns 0; returns 1 with *engine null when no engine is available.
KORV_ENGINE_EXPORT int32_t mzComGetEngineRemote(void** engine);
using mzComGetEngineRemoteF = int32_t (*)(void** engine);

// Diagnostics: the process's current folder at the moment the library was loaded (UTF-8).
KORV_ENGINE_EXPORT const char* korvCoreLoadFolder();

// ---------------------------------------------------------------------------------------------
// Test interface: what the engine saw, and answers tests can program.
struct korvEngineStatsS {
  int32_t exportCalls;        // calls of mzComGetEngineRemote
  int32_t handedOut;          // of those, the ones that placed the engine
  int32_t references;         // references held on the engine object now
  int32_t starts;             // successful starts
  int32_t stops;              // stops of a started engine
  int32_t started;            // 1 while started
  int32_t lastStartArgument;
  int32_t attachedRecords;    // module records attached now
  int32_t attaches;
  int32_t detaches;
  int32_t classObjects;       // class objects registered now
  int32_t runningObjects;     // running objects registered now
  int32_t services;           // services registered now
  int32_t waits;              // calls of the event wait
  int32_t eventsRun;          // posted calls run by event waits
  int32_t serviceRuns;        // calls of the service framework's position 5
  int32_t marshallerValue;
  int32_t firstPairs;
  int32_t secondPairs;
  int32_t lastContextFlags;   // of the last running-object request
  int32_t lastExtra;
  int32_t lastRegisterFlags;  // of the last running-object registration
  int32_t factoryCalls;
  intptr_t lastFactoryCall[4];
  intptr_t lastRemoteCall[3];
  int64_t callsByName;        // calls by name answered by the engine's own objects
};

KORV_ENGINE_EXPORT void korvEngineGetStats(korvEngineStatsS* out);
// Forgets every registration (releasing the objects), every attached record, the started state
// and every counter except the engine's references; programmed answers return to normal.
KORV_ENGINE_EXPORT void korvEngineReset();
// The next `count` calls of mzComGetEngineRemote fail.
KORV_ENGINE_EXPORT void korvEngineFailNextExports(int32_t count);
// The next `count` starts fail with `result` (nonzero) and leave the engine stopped.
KORV_ENGINE_EXPORT void korvEngineFailNextStarts(int32_t count, int32_t result);
// The value of a marshaller pair (`which` 1: first map, 2: second map) for a key name; 0 with the
// value record copied to *value (36 bytes), 1 when absent.
KORV_ENGINE_EXPORT int32_t korvEngineMarshallerPair(int32_t which, const char* key, mzEngineIIDS* value);
// Queues a call for the thread with the given id; the thread runs it in its next event wait.
KORV_ENGINE_EXPORT int32_t korvEnginePost(uint32_t threadId, void (*task)(void*), void* context);
// The calling thread's id, as posted calls name it.
KORV_ENGINE_EXPORT uint32_t korvEngineCurrentThreadId();
