// The engine object as a module sees it: obtained through the library's entry point, started and
// stopped with module records attached, and its registries, components and event queues.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "korvcore/engine.h"
#include "value_tables.h"

namespace {

// Holds the engine library's exports as function pointers looked up by name, so the tests reach
// the engine the way a separately loaded module does. A pointer stays null when the library or its
// symbol can't be found, so complete() has to hold before any of them is called.
struct EngineLibrary {
  void* module = nullptr;
  mzComGetEngineRemoteF getEngine = nullptr;
  void (*stats)(korvEngineStatsS*) = nullptr;
  void (*reset)() = nullptr;
  void (*failExports)(int32_t) = nullptr;
  void (*failStarts)(int32_t, int32_t) = nullptr;
  int32_t (*pair)(int32_t, const char*, mzEngineIIDS*) = nullptr;
  int32_t (*post)(uint32_t, void (*)(void*), void*) = nullptr;
  uint32_t (*threadId)() = nullptr;

  EngineLibrary() {
    const std::string path = std::string(KORV_TEST_ENGINE_DIR) + "/KorvCore.so";
    // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a test.
    // RTLD_LOCAL keeps the library's symbols out of the global scope, so they are reached through
    // dlsym.
    module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return;
    bind(getEngine, "mzComGetEngineRemote");
    bind(stats, "korvEngineGetStats");
    bind(reset, "korvEngineReset");
    bind(failExports, "korvEngineFailNextExports");
    bind(failStarts, "korvEngineFailNextStarts");
    bind(pair, "korvEngineMarshallerPair");
    bind(post, "korvEnginePost");
    bind(threadId, "korvEngineCurrentThreadId");
  }
  template <class F>
  void bind(F& slot, const char* name) {
    // The cast takes its type from the slot and nothing checks it against the export, so a changed
    // signature in the library must be changed in the member declarations as well.
    slot = reinterpret_cast<F>(dlsym(module, name));
  }
  bool complete() const { return getEngine && stats && reset && failExports && failStarts && pair && post && threadId; }
  // Returns a snapshot by value. Counters read from it don't move with later engine calls, so a
  // test calls this again after each step it measures.
  korvEngineStatsS now() const {
    korvEngineStatsS s{};
    stats(&s);
    return s;
  }
};

EngineLibrary& library() {
  // Loaded once, on first use, and shared by all tests in the process. Engine state would
  // therefore carry over between tests, which is why the fixture resets it on both sides of each
  // one.
  static EngineLibrary lib;
  return lib;
}

// A counted test object answering "mzIUnknown" and its own name.
class ObjectC : public mzEngineUnknownI {
 public:
  // The count starts at 0, not 1, because the test owns the object by scope rather than by
  // reference. A count of 0 later means that every reference handed out has come back.
  explicit ObjectC(const char* answers = "testObject") : m_answers(id(answers)) {}
  int32_t queryInterface(const mzEngineIIDS& iid, mzEngineUnknownI*& out) override {
    // Exact, case-sensitive comparison. On a mismatch the output is left untouched and no
    // reference is added.
    if (std::strcmp(iid.data, "mzIUnknown") != 0 && std::strcmp(iid.data, m_answers.data) != 0) return 1;
    addRef();
    out = this;
    return 0;
  }
  int32_t addRef() override { return ++count; }
  // Reaching zero deletes nothing, since these objects are locals or members of the tests; they
  // must outlive any reference the engine keeps.
  int32_t release() override { return --count; }
  std::atomic<int32_t> count{0};

 private:
  mzEngineIIDS m_answers;
};

// A class factory that creates the classes named in `classes` as one shared ObjectC.
class FactoryC : public mzEngineClassFactoryI {
 public:
  explicit FactoryC(std::vector<std::string> classes) : m_classes(std::move(classes)) {}
  int32_t queryInterface(const mzEngineIIDS& iid, mzEngineUnknownI*& out) override {
    if (std::strcmp(iid.data, "mzIUnknown") != 0 && std::strcmp(iid.data, "mzIClassFactory") != 0) return 1;
    addRef();
    out = this;
    return 0;
  }
  int32_t addRef() override { return ++count; }
  int32_t release() override { return --count; }
  int32_t createInstance(mzEngineUnknownI* outer, const mzEngineIIDS& classId, mzEngineUnknownI*& out) override {
    // Recorded before the name is checked, so a refused request updates it too. The pointer is
    // borrowed and no reference is taken.
    lastOuter = outer;
    for (const std::string& name : m_classes) {
      if (name == classId.data) {
        // The caller receives a counted reference and must release it. All classes of one factory
        // share this product, so its address tells a test which factory answered.
        product.addRef();
        out = &product;
        return 0;
      }
    }
    return 1;
  }
  int32_t enumerateClasses(mzEngineUnknownI*) override { return 0; }

  std::atomic<int32_t> count{0};
  ObjectC product;
  mzEngineUnknownI* lastOuter = nullptr;

 private:
  std::vector<std::string> m_classes;
};

// Listener with the module's layout; appends "<name>+" on init and "<name>-" on done.
class ListenerC : public mzEngineServerListenerI {
 public:
  // The log is kept by reference and must outlive the listener. Both links stay null until
  // RecordS::link sets them.
  ListenerC(std::string name, int32_t p, std::string& log) : m_name(std::move(name)), m_log(log) {
    static uint32_t registrations = 0;
    newer = older = nullptr;
    priority = p;
    // The counter runs across the whole process, so the numbers differ from test to test, but a
    // listener constructed later gets a higher one.
    registration = ++registrations;
  }
  unsigned int serverInit() override {
    m_log += m_name + "+";
    return 0;
  }
  unsigned int serverDone() override {
    m_log += m_name + "-";
    return 0;
  }

 private:
  std::string m_name;
  std::string& m_log;
};

// A record over listeners linked oldest to newest, as a module keeps them.
struct RecordS {
  mzEngineServerStateS state{0, nullptr, nullptr};
  // Sets both directions of the chain and its two ends. For {a, b, c}, a has no older and b as
  // newer, b sits between a and c, c has no newer; oldest is a and newest is c. An empty list
  // gives null ends. The listeners aren't owned and must stay alive while the record is attached.
  void link(std::vector<ListenerC*> listeners) {
    for (std::size_t i = 0; i < listeners.size(); ++i) {
      listeners[i]->older = i ? listeners[i - 1] : nullptr;
      listeners[i]->newer = i + 1 < listeners.size() ? listeners[i + 1] : nullptr;
    }
    state.oldest = listeners.empty() ? nullptr : listeners.front();
    state.newest = listeners.empty() ? nullptr : listeners.back();
  }
};

// Returns null if the object refuses the name. Otherwise the result carries the reference that
// queryInterface added, and the caller must release it.
template <class I>
I* query(mzEngineUnknownI* object, const char* name) {
  mzEngineUnknownI* out = nullptr;
  if (object->queryInterface(id(name), out) != 0) return nullptr;
  // No run-time check backs this cast: the type argument has to be the interface that the name
  // stands for.
  return static_cast<I*>(out);
}

// Gives each test a freshly reset engine with one reference held in `engine`. Records and
// listeners that are locals of a test are gone before TearDown stops the engine, so a test must
// detach them itself.
class EngineTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library().complete()) << dlerror();
    // Reset comes before the engine is fetched, so the reference taken below is counted from the
    // fresh state.
    lib().reset();
    void* placed = nullptr;
    ASSERT_EQ(lib().getEngine(&placed), 0);
    engine = static_cast<mzEngineComEngineI*>(placed);
    ASSERT_NE(engine, nullptr);
  }
  void TearDown() override {
    if (engine) {
      // The result is ignored because a test may already have stopped the engine, in which case
      // stop returns 1. The call has to precede release, which gives up the fixture's reference.
      engine->stop(nullptr);
      engine->release();
    }
    lib().reset();
  }
  static EngineLibrary& lib() { return library(); }

  mzEngineComEngineI* engine = nullptr;
};

// ---------------------------------------------------------------------------------------------
TEST_F(EngineTest, EntryPointHandsOutCountedEngineAndFailsOnRequest) {
  // The fixture already holds a reference, so the test compares against this starting value
  // instead of a fixed number.
  const int32_t before = lib().now().references;
  void* second = nullptr;
  ASSERT_EQ(lib().getEngine(&second), 0);
  EXPECT_EQ(second, engine);
  EXPECT_EQ(lib().now().references, before + 1);
  static_cast<mzEngineUnknownI*>(second)->release();
  EXPECT_EQ(lib().now().references, before);

  lib().failExports(1);
  // Starts as a non-null dummy so that the null check below proves a failed call clears the
  // output.
  void* failed = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(lib().getEngine(&failed), 1);
  EXPECT_EQ(failed, nullptr);
  EXPECT_EQ(lib().getEngine(nullptr), 1);

  for (const char* name : {"mzIComEngine", "mzIComEngineFactory", "mzIComEngineROT", "mzIComEngineROT2",
                           "mzIComRemoteApi", "mzIUnknown"}) {
    mzEngineUnknownI* i = query<mzEngineUnknownI>(engine, name);
    EXPECT_NE(i, nullptr) << name;
    if (i) i->release();
  }
  // Differs from the accepted "mzIComEngine" only in the case of one letter. Names in the
  // registries tested further down are matched without regard to case.
  EXPECT_EQ(query<mzEngineUnknownI>(engine, "mzIComengine"), nullptr) << "interface names compare exactly";
}

TEST_F(EngineTest, StartAndStopRunThePassesOverAttachedRecords) {
  std::string log;
  // A and C share priority 0 and B has 100, so the expected order depends on both priority and
  // position in the chain.
  ListenerC a("A", 0, log), b("B", 100, log), c("C", 0, log);
  RecordS record;
  record.link({&a, &b, &c});
  ASSERT_EQ(engine->attachServerState(&record.state), 0);
  EXPECT_EQ(engine->attachServerState(&record.state), 0) << "attaching twice keeps one entry";
  EXPECT_EQ(lib().now().attachedRecords, 1);
  EXPECT_EQ(log, "") << "attached to a stopped engine: nothing runs";

  ASSERT_EQ(engine->start(nullptr, 7), 0);
  // The higher priority goes first, so B leads; A and C tie and run from older to newer. Stopping
  // runs the exact reverse: C, A, B.
  EXPECT_EQ(log, "B+A+C+");
  EXPECT_EQ(record.state.state, 2);
  // Starting a running engine reports success but changes nothing: the argument 8 is dropped, and
  // the statistics below still show one start with argument 7.
  EXPECT_EQ(engine->start(nullptr, 8), 0);
  EXPECT_EQ(log, "B+A+C+") << "a running engine does not start again";

  ASSERT_EQ(engine->stop(nullptr), 0);
  EXPECT_EQ(log, "B+A+C+C-A-B-");
  EXPECT_EQ(record.state.state, 0);
  // Unlike a repeated start, a repeated stop reports failure, and it isn't counted in the
  // statistics.
  EXPECT_EQ(engine->stop(nullptr), 1);

  korvEngineStatsS s = lib().now();
  EXPECT_EQ(s.starts, 1);
  EXPECT_EQ(s.stops, 1);
  EXPECT_EQ(s.lastStartArgument, 7);
  EXPECT_EQ(engine->detachServerState(&record.state), 0);
  EXPECT_EQ(engine->detachServerState(&record.state), 1);
}

TEST_F(EngineTest, RecordsJoiningOrLeavingARunningEngineStartOrStop) {
  std::string log;
  ListenerC a("A", 5, log);
  RecordS record;
  record.link({&a});
  ASSERT_EQ(engine->start(nullptr, 0), 0);
  // The engine is already running, so attaching runs the record's init pass at once instead of
  // waiting for the next start.
  ASSERT_EQ(engine->attachServerState(&record.state), 0);
  EXPECT_EQ(log, "A+");
  ASSERT_EQ(engine->detachServerState(&record.state), 0);
  EXPECT_EQ(log, "A+A-");
  ASSERT_EQ(engine->stop(nullptr), 0);
  EXPECT_EQ(log, "A+A-") << "a detached record is not stopped again";
}

TEST_F(EngineTest, FailingStartLeavesTheEngineStopped) {
  std::string log;
  ListenerC a("A", 0, log);
  RecordS record;
  record.link({&a});
  engine->attachServerState(&record.state);
  // Arms one failure with result 5. The first start returns that 5 without calling a listener, and
  // the second goes through normally.
  lib().failStarts(1, 5);
  EXPECT_EQ(engine->start(nullptr, 0), 5);
  EXPECT_EQ(log, "");
  EXPECT_EQ(lib().now().started, 0);
  EXPECT_EQ(engine->start(nullptr, 0), 0);
  EXPECT_EQ(log, "A+");
  // The engine is still running here, so this also runs A's done pass while the listener and its
  // log exist. Left attached, the record would be reached by the stop in TearDown after both were
  // destroyed.
  engine->detachServerState(&record.state);
}

// ---------------------------------------------------------------------------------------------
TEST_F(EngineTest, CreatesByClassNameThroughRegisteredFactories) {
  auto* factory = query<mzEngineFactoryI>(engine, "mzIComEngineFactory");
  ASSERT_NE(factory, nullptr);
  // Both factories offer "shared.class", so the product's address shows which of them the engine
  // chose.
  FactoryC general({"test.pathname", "shared.class"});
  FactoryC specific({"shared.class"});
  // The dummy starts at 5 so that the refused registration can be seen to write 0.
  uint32_t generalCookie = 0, specificCookie = 0, dummy = 5;
  ASSERT_EQ(factory->registerClassObject(id("mzIClassFactory"), &general, 0, generalCookie), 0);
  // Registered as "Shared.Class" and requested below as "shared.class": the engine matches
  // registered class names without regard to case.
  ASSERT_EQ(factory->registerClassObject(id("Shared.Class"), &specific, 0, specificCookie), 0);
  EXPECT_NE(generalCookie, 0u);
  EXPECT_NE(generalCookie, specificCookie);
  EXPECT_EQ(factory->registerClassObject(id("x"), nullptr, 0, dummy), 1);
  EXPECT_EQ(dummy, 0u);
  EXPECT_EQ(lib().now().classObjects, 2);

  ObjectC outer;
  mzEngineUnknownI* made = nullptr;
  // The engine passes the requested spelling on unchanged, so it is the factory's own exact
  // comparison that refuses this one.
  ASSERT_EQ(factory->createInstance(&outer, id("TEST.PathName"), made), 1) << "the factory compares exactly";
  ASSERT_EQ(factory->createInstance(&outer, id("test.pathname"), made), 0);
  EXPECT_EQ(made, &general.product);
  EXPECT_EQ(general.lastOuter, &outer);
  made->release();
  made = nullptr;
  ASSERT_EQ(factory->createInstance(nullptr, id("shared.class"), made), 0);
  // The general factory was registered first and could create this class too, so the match on the
  // registered name outranks registration order.
  EXPECT_EQ(made, &specific.product) << "a class object registered for the class comes first";
  made->release();
  made = nullptr;
  EXPECT_EQ(factory->createInstance(nullptr, id("unknown.class"), made), 1);
  EXPECT_EQ(made, nullptr);

  EXPECT_EQ(factory->revokeClassObject(specificCookie), 0);
  EXPECT_EQ(factory->revokeClassObject(specificCookie), 1);
  EXPECT_EQ(factory->revokeClassObject(generalCookie), 0);
  // With both cookies revoked and every product released, zero counts show that the engine kept no
  // reference to the factories or to what they made.
  EXPECT_EQ(general.count.load(), 0);
  EXPECT_EQ(specific.count.load(), 0);
  EXPECT_EQ(general.product.count.load(), 0);
  factory->release();
}

TEST_F(EngineTest, RunningObjectsAreFoundByNameAndRequestsFallBackToCreation) {
  auto* rot = query<mzEngineROT2I>(engine, "mzIComEngineROT2");
  auto* factory = query<mzEngineFactoryI>(engine, "mzIComEngineFactory");
  auto* remote = query<mzEngineRemoteApiI>(engine, "mzIComRemoteApi");
  ASSERT_TRUE(rot && factory && remote);
  ObjectC app("appIface");
  uint32_t cookie = 0;
  ASSERT_EQ(rot->registerObject(&app, id("KorvCad.Application"), 4, cookie), 0);
  EXPECT_EQ(lib().now().lastRegisterFlags, 4);

  mzEngineUnknownI* out = nullptr;
  // The name is found despite its different case. The 2 and the 9 come back as the context flags
  // and extra value in the statistics.
  ASSERT_EQ(rot->getObjectEx(id("korvcad.application"), id("appIface"), 2, 9, out), 0);
  EXPECT_EQ(out, &app);
  out->release();
  out = nullptr;
  EXPECT_EQ(lib().now().lastContextFlags, 2);
  EXPECT_EQ(lib().now().lastExtra, 9);
  // The name matches, but the object doesn't answer this interface, and no factory is registered
  // yet that could supply one.
  EXPECT_NE(rot->getObject(id("KorvCad.Application"), id("otherIface"), 0, out), 0);
  EXPECT_EQ(out, nullptr);

  const mzEngineIIDS name = id("KORVCAD.APPLICATION");
  // The name travels as the integer value of its address, so the variable must stay alive for the
  // call.
  ASSERT_EQ(remote->getRemoteObject(reinterpret_cast<intptr_t>(&name), 1, 2, out), 0);
  EXPECT_EQ(out, &app);
  out->release();
  out = nullptr;

  // Not running: a request creates the class; the remote interface only finds.
  FactoryC general({"fresh.class"});
  uint32_t factoryCookie = 0;
  factory->registerClassObject(id("mzIClassFactory"), &general, 0, factoryCookie);
  ASSERT_EQ(rot->getObject(id("fresh.class"), id("testObject"), 0, out), 0);
  EXPECT_EQ(out, &general.product);
  out->release();
  out = nullptr;
  const mzEngineIIDS fresh = id("fresh.class");
  // The factory could create this class, and has just done so, yet the lookup fails: creating an
  // object on request doesn't enter it among the running ones.
  EXPECT_EQ(remote->getRemoteObject(reinterpret_cast<intptr_t>(&fresh), 0, 0, out), 1);

  EXPECT_EQ(rot->revokeObject(cookie), 0);
  // The factory is still registered at this point but creates only "fresh.class", so the fallback
  // fails as well.
  EXPECT_EQ(rot->getObject(id("KorvCad.Application"), id("appIface"), 0, out), 1);
  EXPECT_EQ(app.count.load(), 0);
  factory->revokeClassObject(factoryCookie);
  rot->release();
  factory->release();
  remote->release();
}

TEST_F(EngineTest, ServicesAreRegisteredReplacedAndFoundByName) {
  mzEngineUnknownI* object = nullptr;
  ASSERT_EQ(engine->getServiceFramework(object), 0);
  auto* services = query<mzEngineServiceFrameworkI>(object, "mzIComServiceFramework");
  // The query above took its own reference, so the first one can be given back while `services`
  // stays valid.
  object->release();
  ASSERT_NE(services, nullptr);

  ObjectC first, second;
  const mzEngineIIDS name = id("KorvCad.Service");
  const mzEngineIIDS other = id("korvcad.service");
  EXPECT_EQ(services->prepare(reinterpret_cast<intptr_t>(&name), reinterpret_cast<intptr_t>(&first)), 0);
  // The two names differ only in case and count as one key, so this replaces the first service
  // instead of adding a second.
  EXPECT_EQ(services->prepare(reinterpret_cast<intptr_t>(&other), reinterpret_cast<intptr_t>(&second)), 0);
  EXPECT_EQ(first.count.load(), 0) << "the replaced service is released";
  EXPECT_EQ(lib().now().services, 1);

  mzEngineUnknownI* found = nullptr;
  ASSERT_EQ(services->call(reinterpret_cast<intptr_t>(&name), reinterpret_cast<intptr_t>(&found)), 0);
  EXPECT_EQ(found, &second);
  found->release();
  found = nullptr;
  EXPECT_EQ(services->call(0, reinterpret_cast<intptr_t>(&found)), 1);
  // A zero object removes the registration and still reports success. The next call then finds
  // nothing, and the count of `second` is back at 0.
  EXPECT_EQ(services->prepare(reinterpret_cast<intptr_t>(&name), 0), 0);
  EXPECT_EQ(services->call(reinterpret_cast<intptr_t>(&name), reinterpret_cast<intptr_t>(&found)), 1);
  EXPECT_EQ(second.count.load(), 0);
  EXPECT_EQ(services->run(), 0);
  services->release();
}

// ---------------------------------------------------------------------------------------------
TEST_F(EngineTest, MarshallerKeepsPairsValueAndConnectionState) {
  auto* factory = query<mzEngineFactoryI>(engine, "mzIComEngineFactory");
  mzEngineUnknownI* made = nullptr;
  // The test has registered no factory, so the engine itself supplies this class.
  ASSERT_EQ(factory->createInstance(nullptr, id("mzISystemMarshaller"), made), 0);
  auto* marshaller = query<mzEngineMarshallerI>(made, "mzISystemMarshallerV5");
  made->release();
  ASSERT_NE(marshaller, nullptr);

  const mzEngineIIDS key = id("Key.Class"), value = id("Value.Class"), newer = id("Newer.Class");
  EXPECT_EQ(marshaller->registerPairFirst(&key, &value, nullptr), 0);
  // Uses the same key as the first pair. The lookups below get "Value.Class" from table 1 and
  // "Newer.Class" from table 2, so neither registration overwrites the other.
  EXPECT_EQ(marshaller->registerPairSecond(&key, &newer, nullptr), 0);
  EXPECT_EQ(marshaller->registerPairFirst(nullptr, &value, nullptr), 1);
  mzEngineIIDS stored{};
  // Keys are matched without regard to case, while the stored value keeps its spelling.
  ASSERT_EQ(lib().pair(1, "key.class", &stored), 0);
  EXPECT_STREQ(stored.data, "Value.Class");
  ASSERT_EQ(lib().pair(2, "Key.Class", &stored), 0);
  EXPECT_STREQ(stored.data, "Newer.Class");

  EXPECT_EQ(marshaller->setValue(1), 0);
  int32_t read = 0;
  EXPECT_EQ(marshaller->getValue(read), 0);
  EXPECT_EQ(read, 1);

  // Never linked, so it has no listeners; attaching it is enough for the connection state to count
  // it.
  RecordS record;
  engine->attachServerState(&record.state);
  engine->start(nullptr, 0);
  auto* state = query<mzEngineExternalConStateI>(marshaller, "mzIExternalConStateV2");
  ASSERT_NE(state, nullptr);
  int32_t count = 0, started = 0;
  void* newest = nullptr;
  state->getState(count);
  state->getObject(newest);
  state->getStateV2(started);
  EXPECT_EQ(count, 1);
  // The engine hands back the address of the record itself, not of a copy, so the record must be
  // detached before it goes out of scope.
  EXPECT_EQ(newest, &record.state);
  EXPECT_EQ(started, 1);
  engine->detachServerState(&record.state);
  state->release();
  marshaller->release();
  factory->release();
}

TEST_F(EngineTest, MutexAndSharedMemoryManagersOpenByName) {
  auto* factory = query<mzEngineFactoryI>(engine, "mzIComEngineFactory");
  mzEngineUnknownI* made = nullptr;
  ASSERT_EQ(factory->createInstance(nullptr, id("mzIComMutexMgr"), made), 0);
  auto* mutexes = static_cast<mzEngineMutexMgrI*>(made);
  void* h1 = nullptr;
  void* h2 = nullptr;
  void* h3 = nullptr;
  EXPECT_EQ(mutexes->call(id("Lock.A"), 1, &h1), 0);
  // Neither the different case nor the different second argument gives a new handle: the name
  // alone decides which mutex is opened.
  EXPECT_EQ(mutexes->call(id("lock.a"), 2, &h2), 0);
  EXPECT_EQ(mutexes->call(id("Lock.B"), 1, &h3), 0);
  EXPECT_EQ(h1, h2);
  EXPECT_NE(h1, h3);
  EXPECT_EQ(mutexes->call(id("Lock.A"), 1, nullptr), 1);
  mutexes->release();

  made = nullptr;
  ASSERT_EQ(factory->createInstance(nullptr, id("mzIComSharedMemoryMgr"), made), 0);
  auto* memory = static_cast<mzEngineSharedMemoryMgrI*>(made);
  mzEngineIIDS name = id("Block");
  void* b1 = nullptr;
  void* b2 = nullptr;
  ASSERT_EQ(memory->call(&name, 16, 0, &b1), 0);
  // Offset 15 is the last byte of the 16-byte block. Reading the marker back through b2 shows that
  // both names lead to the same memory.
  static_cast<unsigned char*>(b1)[15] = 0xAB;
  // A smaller request returns the existing block at its full 16 bytes, so offset 15 is still in
  // range through b2.
  ASSERT_EQ(memory->call(&name, 8, 0, &b2), 0);
  EXPECT_EQ(b1, b2);
  EXPECT_EQ(static_cast<unsigned char*>(b2)[15], 0xAB);
  EXPECT_EQ(memory->call(&name, 32, 0, &b2), 1) << "an existing block does not grow";
  EXPECT_EQ(memory->call(&name, 0, 0, &b2), 1);
  memory->release();
  factory->release();
}

// ---------------------------------------------------------------------------------------------
TEST_F(EngineTest, EventWaitRunsTheCallsPostedToTheWaitingThread) {
  // One counter per thread: it reaches 1 here only if the task ran on this thread, which the
  // shared `runs` counter can't show. Static storage also lets the lambda use it without a capture
  // and so convert to a plain function pointer.
  static thread_local int ranHere = 0;
  auto task = [](void* counter) {
    ++*static_cast<std::atomic<int>*>(counter);
    ++ranHere;
  };
  std::atomic<int> runs{0};
  ASSERT_EQ(lib().post(lib().threadId(), task, &runs), 0);
  // The offset leads to a queue this thread doesn't serve, so the wait below must leave the task
  // alone and `runs` ends at 1, not 2.
  ASSERT_EQ(lib().post(lib().threadId() + 100000, task, &runs), 0);  // another thread's queue
  EXPECT_EQ(engine->waitEvents(0, 0, 0), 0);
  EXPECT_EQ(runs.load(), 1);
  EXPECT_EQ(ranHere, 1);

  // A waiter wakes for a call posted while it waits.
  std::atomic<uint32_t> waiterId{0};
  // Set only by the posted call, which runs inside the waiter's own waitEvents. The loop there may
  // wake or time out any number of times, but the join below returns only once that call has run.
  std::atomic<bool> done{false};
  std::thread waiter([&] {
    waiterId = lib().threadId();
    while (!done) engine->waitEvents(1000, 0, 0);
  });
  while (waiterId == 0) std::this_thread::yield();
  lib().post(waiterId, [](void* flag) { *static_cast<std::atomic<bool>*>(flag) = true; }, &done);
  waiter.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(lib().post(1, nullptr, nullptr), 1);
}

// The engine's thread id (the key of its event queues) is each thread's own: also in threads that
// start after others ended, and in a forked child (its process id), not the forking thread's.
TEST_F(EngineTest, ThreadIdsAreEachThreadsOwn) {
  // Asks the kernel directly, which gives an independent value to compare the engine's id with.
  const auto kernelId = [] { return static_cast<uint32_t>(syscall(SYS_gettid)); };
  const uint32_t mine = lib().threadId();
  EXPECT_EQ(mine, kernelId());
  for (int i = 0; i < 4; ++i) {
    bool right = false;
    // Each thread is joined before the next starts, so a later one may reuse its storage, and an
    // id left over from an ended thread would show. The join also makes reading `right` free of a
    // race.
    std::thread([&] { right = lib().threadId() == kernelId() && lib().threadId() != mine; }).join();
    EXPECT_TRUE(right) << "thread " << i;
  }
  const pid_t child = fork();
  // A forked child has one thread, whose id equals the process id, so an id remembered from the
  // parent would fail here. _exit leaves without running the parent's exit handlers or the rest of
  // the test, and the exit status carries the result back.
  if (child == 0) _exit(lib().threadId() == static_cast<uint32_t>(getpid()) ? 0 : 1);
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Checking WIFEXITED first keeps a child killed by a signal from passing as a success.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(lib().threadId(), mine);
}

}  // namespace
