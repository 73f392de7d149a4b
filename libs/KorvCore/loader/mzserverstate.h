#pragma once
// Server-state listeners, the module's server-state record, the class module, the default class
// factory and creation of components by class name through the engine.
//
// The library is one module of the engine's component server. Every object that must do work when
// the server starts or stops derives from mzComServerStateEventC; the module keeps its listeners in
// one record, which is handed to the engine. The engine starts the module (serverInit of every
// listener, highest priority first) and stops it (serverDone, lowest priority first) through that
// record. The first three fields of the record and the layout of a listener (table pointer, newer,
// older, priority) are shared with the engine library and must not change.
#include <cstddef>
#include <cstdint>

#include "KorvCore/loader/mzcombase.h"
#include "KorvCore/loader/mzcomptr.h"
#include "KorvCore/loader/mziids.h"
#include "KorvCore/loader/mzprocess.h"
#include "KorvCore/loader/mzunknown.h"

class mzComStringC;
class mzComServerStateEventC;

// ---------------------------------------------------------------------------------------------
// The module's server-state record. Lives in zero-filled static storage and is never destroyed,
// so listeners may register from static initialisers and unregister from static destructors in
// any order.
struct mzComServerStateS {
  // --- shared with the engine library
  int32_t state;                    // 0 stopped, 1 starting, 2 running
  mzComServerStateEventC* oldest;   // registered first; notifications walk from here
  mzComServerStateEventC* newest;   // registered last
  // --- the module's own part
  void* engine;                     // cached engine object (engine access)
  int32_t startCount;               // start requests not yet matched by a stop
  int32_t exitRegistered;           // whether the engine's exit callback is registered
  mzComMutexC mutex;                // guards state, oldest, newest and every listener's links
};
static_assert(offsetof(mzComServerStateS, state) == 0, "record layout is shared with the engine");
static_assert(offsetof(mzComServerStateS, oldest) == sizeof(void*), "record layout is shared with the engine");
static_assert(offsetof(mzComServerStateS, newest) == 2 * sizeof(void*), "record layout is shared with the engine");

// This module's record.
mzComServerStateS& mzComModuleServerState();

// ---------------------------------------------------------------------------------------------
// Listener. Registers itself with the module's record on construction and unregisters on
// destruction. Higher priorities start first and stop last; listeners of equal priority start in
// the order they were registered and stop in the reverse order.
class mzComServerStateEventC {
 public:
  explicit mzComServerStateEventC(int32_t priority);
  mzComServerStateEventC(const mzComServerStateEventC& other);
  // Unregisters, takes the other's priority and registers again (this one becomes the newest).
  mzComServerStateEventC& operator=(const mzComServerStateEventC& other);
  virtual ~mzComServerStateEventC();

  // Called by the start pass, and by notifyIfRunning; the base does nothing and returns 0.
  virtual unsigned int serverInit();
  // Called by the stop pass; the base does nothing and returns 0.
  virtual unsigned int serverDone();

  // Calls serverInit at once when the module is starting or running. Constructors of listeners
  // that may be created after the server started call it right after registering.
  void notifyIfRunning();

  int32_t priority() const { return m_priority; }

 private:
  friend struct mzComServerStateAccess;

  // Layout shared with the engine: table pointer, newer, older, priority, registration.
  mzComServerStateEventC* m_newer = nullptr;  // registered after this one (null for the newest)
  mzComServerStateEventC* m_older = nullptr;  // registered before this one (null for the oldest)
  int32_t m_priority;
  // Number of this registration, unique in the process: a pass tells a listener that is still
  // registered from a new one that took the place of a destroyed listener at the same address.
  uint32_t m_registration = 0;
};

// Whether the listener is in the module's list.
bool mzComServerStateIsRegistered(const mzComServerStateEventC* listener);

// The start pass: serverInit of every listener, highest priority first (stable among equals).
// Nothing happens unless the record is stopped.
void mzComServerStateStart(mzComServerStateS& record);
// The stop pass: serverDone of every listener, lowest priority first, among equal priorities the
// newest first. Nothing happens while the record is stopped.
void mzComServerStateStop(mzComServerStateS& record);

// ---------------------------------------------------------------------------------------------
// Class module: publishes class factories and identifier pairs to the engine while the server
// runs. A concrete module fills its lists in registerClasses.
class mzComClassModulePrivate;

class mzComClassModule : public mzComServerStateEventC {
 public:
  static constexpr int32_t kPriority = 10000;
  using FactoryCreatorF = void (*)(mzComPtrT<mzIUnknown>& factory);

  mzComClassModule();
  mzComClassModule(const mzComClassModule&) = delete;
  mzComClassModule& operator=(const mzComClassModule&) = delete;
  ~mzComClassModule() override;

  unsigned int serverInit() override;
  unsigned int serverDone() override;
  virtual void registerClasses() = 0;

  void addFactoryCreator(FactoryCreatorF creator);
  // Insert into the first or second pair map; an existing key keeps its value.
  void addPairFirst(const mzIIDS& key, const mzIIDS& value);
  void addPairSecond(const mzIIDS& key, const mzIIDS& value);
  // Revokes every factory registration, keeping the maps and lists.
  void revokeAll();

  mzComClassModulePrivate* privateData() const { return m_private; }

 private:
  mzComClassModulePrivate* m_private;
};

// ---------------------------------------------------------------------------------------------
// Default class factory: hands out registered instances and calls registered creators.
class mzComDefaultClassFactoryPrivate;

class mzComDefaultClassFactory : public mzComBaseC, public mzIClassFactory {
 public:
  using CreatorF = int32_t (*)(mzComDefaultClassFactory* factory, mzIUnknown* outer, mzIUnknown*& out);

  mzComDefaultClassFactory();
  ~mzComDefaultClassFactory() override;

  // Releases what `out` holds; "mzIClassFactory" gives this factory's class-factory interface,
  // every other id is answered as by mzComBaseC.
  int32_t queryInterface(const mzIIDS& id, mzIUnknown*& out) override;
  int32_t addRef() override { return mzComBaseC::addRef(); }
  int32_t release() override { return mzComBaseC::release(); }

  // The registered instance of `classId` (its "mzIUnknown"), else the registered creator's result,
  // else 1. Fails (1, out empty) when the registered instance is null or does not answer.
  int32_t createInstance(mzIUnknown* outer, const mzIIDS& classId, mzIUnknown*& out) override;
  // Reports each class with a creator, in class-id order, with the path of the creator's module.
  int32_t enumerateClasses(mzIClassEnumCallback* callback) override;

  // Without locking: register creators before the factory is published. An existing entry stays.
  void registerCreator(const mzIIDS& classId, CreatorF creator);
  // Keeps a counted reference to `object`; an existing entry stays.
  void registerInstance(const mzIIDS& classId, mzIUnknown* object);

  mzIClassFactory* factoryInterface() { return static_cast<mzIClassFactory*>(this); }

 private:
  mzComDefaultClassFactoryPrivate* m_private;
};

// ---------------------------------------------------------------------------------------------
// Creation of components through the engine. Each returns 0 on success with `out` filled, else 1
// or the engine's nonzero result with `out` empty. Class names are cut to 31 characters; a null
// name is an empty name (the Ex forms: the empty identifier "MZIIDEMTPY").
int32_t mzComCreateInstance(const char* className, const mzIIDS& iid, mzIUnknown*& out);
int32_t mzComCreateInstanceByRecord(const mzIIDS& classId, const mzIIDS& iid, mzIUnknown*& out);
int32_t mzComCreateInstanceOuter(mzIUnknown* outer, const char* className, const mzIIDS& iid, mzIUnknown*& out);
int32_t mzComCreateInstanceOuterByRecord(mzIUnknown* outer, const mzIIDS& classId, const mzIIDS& iid,
                                         mzIUnknown*& out);
// Running-object requests: a running object of that class, or a new one.
int32_t mzComCreateInstanceEx(const char* className, const mzIIDS& iid, int32_t contextFlags, mzIUnknown*& out,
                              int32_t extra);
int32_t mzComCreateInstanceExByRecord(const mzIIDS& classId, const mzIIDS& iid, int32_t contextFlags,
                                      mzIUnknown*& out, int32_t extra);
int32_t mzComCreateInstanceExDefault(const char* className, const mzIIDS& iid, int32_t contextFlags,
                                     mzIUnknown*& out);
int32_t mzComCreateInstanceExDefault(const mzIIDS& classId, const mzIIDS& iid, int32_t contextFlags,
                                     mzIUnknown*& out);

// Asks the engine's remote interface for an object and queries it for `iid`.
int32_t mzComRemoteQuery(intptr_t a, intptr_t b, intptr_t c, const mzIIDS& iid, mzIUnknown*& out);

// Typed forms over an mzComPtrT of the requested interface.
template <class I>
int32_t mzComCreateInstance(const char* className, mzComPtrT<I>& out) {
  return mzComCreateInstance(className, mzInterfaceIdOf<I>(), out.slot());
}
template <class I>
int32_t mzComCreateInstanceByRecord(const mzIIDS& classId, mzComPtrT<I>& out) {
  return mzComCreateInstanceByRecord(classId, mzInterfaceIdOf<I>(), out.slot());
}
