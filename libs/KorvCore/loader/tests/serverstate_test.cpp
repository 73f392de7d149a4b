// Server-state listeners and their passes, the class module, the default class factory and
// creation of components by class name through the engine.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "KorvCore/loader/mzengine.h"
#include "KorvCore/loader/mzserverstate.h"
#include "KorvCore/loader/mzstring.h"
#include "engine_fixture.h"

using namespace engine_fixture;

namespace {

// Call record shared by the listeners below. Nothing here clears it, and the expected texts start
// from empty, so every body passed to runWithEngine relies on finding it in its initial state.
std::string g_log;

// Appends its name with "+" on start and "-" on stop, so the text in g_log gives the order of the
// calls across all listeners.
class LogListenerC : public mzComServerStateEventC {
 public:
  LogListenerC(const char* name, int32_t priority) : mzComServerStateEventC(priority), m_name(name) {}
  unsigned int serverInit() override {
    g_log += m_name + "+";
    return 0;
  }
  unsigned int serverDone() override {
    g_log += m_name + "-";
    return 0;
  }

 private:
  std::string m_name;
};

// Starts the module's listeners either through the engine or by running the module's own pass;
// stopModule must be called with the same flag to undo it the same way.
void startModule(bool throughEngine) {
  if (throughEngine)
    CHILD_CHECK(mzComEngineStart(0) == 0);
  else
    mzComServerStateStart(mzComModuleServerState());
}

void stopModule(bool throughEngine) {
  if (throughEngine)
    CHILD_CHECK(mzComEngineStop() == 0);
  else
    mzComServerStateStop(mzComModuleServerState());
}

TEST(ServerState, PassesRunByPriorityStableAmongEquals) {
  // Once through the module's own passes, once through the engine's.
  for (bool throughEngine : {false, true}) {
    runWithEngine([throughEngine] {
      // B is created between two listeners of equal priority. The start pass takes the highest
      // priority first and keeps creation order among equals, giving B, A, C; the stop pass is the
      // exact reverse, C, A, B.
      LogListenerC a("A", 0), b("B", 100), c("C", 0);
      startModule(throughEngine);
      CHILD_CHECK(g_log == "B+A+C+");
      // State 2 is what the module shows after a completed start, and a further start call then
      // adds nothing to the log.
      CHILD_CHECK(mzComModuleServerState().state == 2);
      mzComServerStateStart(mzComModuleServerState());  // running: nothing happens
      CHILD_CHECK(g_log == "B+A+C+");
      stopModule(throughEngine);
      CHILD_CHECK(g_log == "B+A+C+C-A-B-");
      mzComServerStateStop(mzComModuleServerState());  // stopped: nothing happens
      CHILD_CHECK(g_log == "B+A+C+C-A-B-");
    });
  }
}

// In its serverInit, unregisters a lower listener and creates a new one that initialises at once.
class MeddlerC : public mzComServerStateEventC {
 public:
  // The victim is held by reference, so resetting it in serverInit destroys the test's own object.
  // Priority 50 puts this listener ahead of V with 10, so V disappears before its turn.
  explicit MeddlerC(std::unique_ptr<LogListenerC>& victim) : mzComServerStateEventC(50), m_victim(victim) {}
  unsigned int serverInit() override {
    g_log += "M+";
    m_victim.reset();
    late = std::make_unique<LogListenerC>("L", 60);
    // L has priority 60, above the 50 now being handled, so the pass would not come back to it.
    // This call initialises it at once, and the pass must then not run it a second time.
    late->notifyIfRunning();
    return 0;
  }
  // Keeps L registered after serverInit returns, so that the stop pass still finds it and logs
  // "L-".
  std::unique_ptr<LogListenerC> late;

 private:
  std::unique_ptr<LogListenerC>& m_victim;
};

TEST(ServerState, ListenersChangedDuringTheStartPass) {
  runWithEngine([] {
    std::unique_ptr<LogListenerC> victim = std::make_unique<LogListenerC>("V", 10);
    MeddlerC meddler(victim);
    mzComServerStateStart(mzComModuleServerState());
    // V was unregistered before its turn; L, created while starting (possibly where V was), ran
    // once, at creation.
    CHILD_CHECK(g_log == "M+L+");
    mzComServerStateStop(mzComModuleServerState());
    // V is missing because it is gone, and no "M-" appears because MeddlerC overrides serverInit
    // alone.
    CHILD_CHECK(g_log == "M+L+L-");
  });
}

TEST(ServerState, CopyAndAssignmentRegisterAndDestructionUnregisters) {
  LogListenerC a("A", 7);
  LogListenerC b("B", 3);
  EXPECT_TRUE(mzComServerStateIsRegistered(&a));
  {
    // A copy takes over the priority and registers itself as a separate listener, becoming the
    // newest. Leaving the block unregisters it, and b is the newest again.
    LogListenerC copy(a);
    EXPECT_EQ(copy.priority(), 7);
    EXPECT_TRUE(mzComServerStateIsRegistered(&copy));
    EXPECT_EQ(mzComModuleServerState().newest, &copy);
  }
  EXPECT_EQ(mzComModuleServerState().newest, &b);
  // Assignment changes the priority from 7 to 3 and moves a to the newest place, ahead of b, which
  // stays registered.
  a = b;
  EXPECT_EQ(a.priority(), 3);
  EXPECT_EQ(mzComModuleServerState().newest, &a) << "an assigned listener becomes the newest";
  EXPECT_TRUE(mzComServerStateIsRegistered(&b));
  EXPECT_FALSE(mzComServerStateIsRegistered(nullptr));
}

// ---------------------------------------------------------------------------------------------
int g_creatorCalls = 0;
// Holds no reference; it serves for comparing addresses and must not be used to call the object.
mzIUnknown* g_lastOuter = nullptr;

// Creator used by the factory tests. It counts its calls and records the outer object without
// passing it on to the widget. The query gives the caller a reference of its own, so the widget
// survives when the local pointer releases its own on return.
int32_t createWidget(mzComDefaultClassFactory*, mzIUnknown* outer, mzIUnknown*& out) {
  ++g_creatorCalls;
  g_lastOuter = outer;
  mzComObjPtrT<TestObjectC> made(new TestObjectC("widgetIface"));
  return made->queryInterface(IID_mzIUnknown(), out);
}

// Answers nothing, not even "mzIUnknown".
class MuteC : public mzComBaseC {
 public:
  // Fails without touching the output, which lets a test hand the factory an instance that exists
  // but cannot be delivered.
  int32_t queryInterface(const mzIIDS&, mzIUnknown*&) override { return 1; }
};

TEST(DefaultClassFactory, HandsOutInstancesBeforeCreatorsAndFailsOnBrokenInstances) {
  mzComObjPtrT<mzComDefaultClassFactory> factory(new mzComDefaultClassFactory());
  mzComObjPtrT<TestObjectC> single(new TestObjectC());
  mzComObjPtrT<MuteC> mute(new MuteC());
  // Registered both as a creator and as an instance, so that the lookup has to choose; the
  // instance must win and the creator stay uncalled.
  factory->registerCreator(mzIIDSConst("both.class"), &createWidget);
  factory->registerCreator(mzIIDSConst("scripting.dictionary"), &createWidget);
  factory->registerInstance(mzIIDSConst("both.class"), single.get());
  factory->registerInstance(mzIIDSConst("null.class"), nullptr);
  factory->registerInstance(mzIIDSConst("mute.class"), mute.get());
  factory->registerInstance(mzIIDSConst("Both.Class"), mute.get());  // existing entry stays
  // The two references are the test's pointer and the "mute.class" entry. "Both.Class" equals
  // "both.class" when case is ignored, so that registration was turned down and kept nothing.
  EXPECT_EQ(mute->refCount(), 2) << "the second registration gives its reference back";

  // The creator flag tells apart two kinds of success: "both.class" delivers the stored instance,
  // while "Scripting.Dictionary" runs the creator registered in lower case.
  struct CaseS {
    const char* name;
    int32_t result;
    bool creatorCalled;
  };
  for (const CaseS& c : {CaseS{"both.class", 0, false}, CaseS{"Scripting.Dictionary", 0, true},
                         CaseS{"null.class", 1, false}, CaseS{"mute.class", 1, false},
                         CaseS{"unknown.class", 1, false}}) {
    // The counter is global and would carry the previous case's call into this one.
    g_creatorCalls = 0;
    mzComPtrT<mzIUnknown> out;
    mzIIDS classId;
    mzComNameRecord(classId, c.name);
    EXPECT_EQ(factory->createInstance(nullptr, classId, out.slot()), c.result) << c.name;
    EXPECT_EQ(static_cast<bool>(out), c.result == 0) << c.name;
    EXPECT_EQ(g_creatorCalls > 0, c.creatorCalled) << c.name;
    if (std::string(c.name) == "both.class") {
      EXPECT_EQ(out.get(), static_cast<mzIUnknown*>(single.get()));
    }
  }

  mzComPtrT<mzIClassFactory> asFactory;
  EXPECT_EQ(factory->queryInterface(IID_mzIClassFactory(), asFactory.slot()), 0);
  EXPECT_EQ(asFactory.get(), factory->factoryInterface());
  // The queried interface also keeps the factory alive, so both pointers must be dropped before
  // the factory dies and releases its instances.
  asFactory = nullptr;
  factory = nullptr;
  EXPECT_EQ(single->refCount(), 1) << "the factory releases its instances";
  EXPECT_EQ(mute->refCount(), 1);
}

// Writes down what an enumeration reports as "class@path;" entries. Both bases bring the reference
// methods, so the overrides send them to the single count in mzComBaseC.
class ClassRecorderC : public mzComBaseC, public mzIClassEnumCallback {
 public:
  int32_t queryInterface(const mzIIDS& id, mzIUnknown*& out) override { return mzComBaseC::queryInterface(id, out); }
  int32_t addRef() override { return mzComBaseC::addRef(); }
  int32_t release() override { return mzComBaseC::release(); }
  int32_t classFound(mzIClassFactory* factory, const mzIIDS& classId, const mzComStringC& path) override {
    seen += std::string(classId.data) + "@" + path.toStdString() + ";";
    lastFactory = factory;
    return 0;
  }
  std::string seen;
  mzIClassFactory* lastFactory = nullptr;
};

TEST(DefaultClassFactory, EnumeratesCreatorClassesWithTheirModule) {
  runWithEngine([] {
    mzComObjPtrT<mzComDefaultClassFactory> factory(new mzComDefaultClassFactory());
    // Registered as b then A but reported as A then b: the enumeration goes by name, not by
    // registration. The instance entry does not appear at all, since it has no creator.
    factory->registerCreator(mzIIDSConst("b.class"), &createWidget);
    factory->registerCreator(mzIIDSConst("A.class"), &createWidget);
    factory->registerInstance(mzIIDSConst("instance.class"), nullptr);
    mzComObjPtrT<ClassRecorderC> recorder(new ClassRecorderC());
    CHILD_CHECK(factory->enumerateClasses(recorder.get()) == 0);
    // readlink writes no terminating zero. The zeroed array, with one byte held back from the
    // size, supplies it. The path expected is this program's, because createWidget is part of it.
    char self[4096] = {};
    CHILD_CHECK(readlink("/proc/self/exe", self, sizeof self - 1) > 0);
    CHILD_CHECK(recorder->seen == "A.class@" + std::string(self) + ";b.class@" + std::string(self) + ";");
    CHILD_CHECK(recorder->lastFactory == factory->factoryInterface());
  });
}

// ---------------------------------------------------------------------------------------------
// 31 characters: the longest class name a record holds.
constexpr const char* kLongClass = "KorvTest.Widget.With.A.Long.Nam";

// A class module with two factory creators, one of which yields nothing, and entries for both pair
// tables. The repeated key in another case tests that the first pair stays.
class WidgetModuleC : public mzComClassModule {
 public:
  void registerClasses() override {
    addFactoryCreator([](mzComPtrT<mzIUnknown>& out) {
      mzComObjPtrT<mzComDefaultClassFactory> factory(new mzComDefaultClassFactory());
      factory->registerCreator(mzIIDSConst("KorvTest.Widget"), &createWidget);
      factory->registerCreator(mzIIDSConst(kLongClass), &createWidget);
      // The output takes its own reference, which keeps the factory alive after the local pointer
      // is gone.
      out = mzComPtrT<mzIUnknown>(factory.get());
    });
    addFactoryCreator([](mzComPtrT<mzIUnknown>&) {});  // yields nothing: cookie 0
    addPairFirst(mzIIDSConst("Key.Class"), mzIIDSConst("Value.Class"));
    addPairFirst(mzIIDSConst("key.class"), mzIIDSConst("Ignored.Class"));
    addPairSecond(mzIIDSConst("Other.Key"), mzIIDSConst("Other.Value"));
  }
};

TEST(ClassModule, PublishesFactoriesAndPairsWhileTheServerRuns) {
  runWithEngine([] {
    // The module has to exist before the engine starts so that the start pass reaches it and
    // publishes its classes.
    WidgetModuleC module;
    CHILD_CHECK(module.priority() == 10000);
    CHILD_CHECK(mzComEngineStart(0) == 0);
    korvEngineStatsS s = probe().now();
    // Two factory creators were added, but the one that yields nothing publishes no class object,
    // which leaves one.
    CHILD_CHECK(s.classObjects == 1);
    mzEngineIIDS value{};
    // Table 1 holds the pairs from addPairFirst and table 2 those from addPairSecond.
    // "Value.Class" also proves that the later "key.class" pair was ignored.
    CHILD_CHECK(probe().pair(1, "Key.Class", &value) == 0 && std::string(value.data) == "Value.Class");
    CHILD_CHECK(probe().pair(2, "Other.Key", &value) == 0 && std::string(value.data) == "Other.Value");

    // Created by name through the engine; the factory's lookup ignores case, names are cut to 31.
    mzComPtrT<mzIUnknown> widget;
    CHILD_CHECK(mzComCreateInstance("korvtest.WIDGET", IID_mzIUnknown(), widget.slot()) == 0 && widget);
    mzComPtrT<mzIUnknown> viaIface;
    CHILD_CHECK(mzComCreateInstance("KorvTest.Widget", mzIIDSConst("widgetIface"), viaIface.slot()) == 0);
    // The 31 characters of kLongClass plus 9 more make 40. Cutting the name back to 31 gives the
    // registered name again, so the creation succeeds.
    const std::string longer = std::string(kLongClass) + "e.Tail.XY";  // 40 characters
    CHILD_CHECK(longer.size() == 40);
    CHILD_CHECK(mzComCreateInstance(longer.c_str(), IID_mzIUnknown(), widget.slot()) == 0 && widget);
    mzComPtrT<mzIUnknown> none;
    // The class is known here and its creator works; it is the widget that does not offer the
    // interface. The next line fails earlier, at the unknown class name.
    CHILD_CHECK(mzComCreateInstance("KorvTest.Widget", mzIIDSConst("otherIface"), none.slot()) != 0 && !none);
    CHILD_CHECK(mzComCreateInstance("KorvTest.Unknown", IID_mzIUnknown(), none.slot()) != 0 && !none);

    mzComObjPtrT<TestObjectC> outer(new TestObjectC());
    CHILD_CHECK(mzComCreateInstanceOuter(outer.get(), "KorvTest.Widget", IID_mzIUnknown(), widget.slot()) == 0);
    CHILD_CHECK(g_lastOuter == static_cast<mzIUnknown*>(outer.get()));

    CHILD_CHECK(mzComEngineStop() == 0);
    CHILD_CHECK(probe().now().classObjects == 0);
    // Stopping withdrew the class object, so a name that worked before the stop no longer creates
    // anything.
    CHILD_CHECK(mzComCreateInstance("KorvTest.Widget", IID_mzIUnknown(), widget.slot()) != 0);
  });
}

TEST(CreateByName, RunningObjectRequestsAndRemoteQueries) {
  runWithEngine([] {
    mzComObjPtrT<TestObjectC> app(new TestObjectC("appIface"));
    uint32_t cookie = 0;
    CHILD_CHECK(mzComRegisterObjectByName(app.get(), "MZIIDEMTPY", 0, cookie) == 0);
    mzComPtrT<mzIUnknown> out;
    // A null class name stands for the empty identifier.
    CHILD_CHECK(mzComCreateInstanceEx(nullptr, mzIIDSConst("appIface"), 2, out.slot(), 5) == 0);
    CHILD_CHECK(out.get() == static_cast<mzIUnknown*>(app.get()));
    // The flags 2 and the extra value 5 reach the engine unchanged. The Default form below
    // supplies 0 as the extra value.
    CHILD_CHECK(probe().now().lastContextFlags == 2 && probe().now().lastExtra == 5);
    CHILD_CHECK(mzComCreateInstanceExDefault("mziidemtpy", IID_mzIUnknown(), 0, out.slot()) == 0);
    CHILD_CHECK(probe().now().lastExtra == 0);
    CHILD_CHECK(mzComCreateInstanceEx("Not.Running", IID_mzIUnknown(), 0, out.slot(), 0) != 0 && !out);

    // Not running: the request creates the component.
    mzComPtrT<mzISystemMarshaller> marshaller;
    CHILD_CHECK(mzComCreateInstanceExDefault(IID_mzISystemMarshaller(), IID_mzISystemMarshaller(), 0,
                                             marshaller.slot()) == 0 && marshaller);
    marshaller = nullptr;

    const mzIIDS name = mzIIDSConst("MZIIDEMTPY");
    // The call takes the identifier's address as an integer, so the local record must stay alive
    // until the call returns. An argument of 0 is answered with 1 further down.
    const intptr_t nameArg = reinterpret_cast<intptr_t>(&name);
    CHILD_CHECK(mzComRemoteQuery(nameArg, 1, 2, mzIIDSConst("appIface"), out.slot()) == 0 && out);
    CHILD_CHECK(probe().now().lastRemoteCall[2] == 2);
    // The output still holds the object from the previous query, so finding it empty shows that a
    // failing query clears it.
    CHILD_CHECK(mzComRemoteQuery(nameArg, 0, 0, mzIIDSConst("otherIface"), out.slot()) == 1 && !out);
    CHILD_CHECK(mzComRemoteQuery(0, 0, 0, IID_mzIUnknown(), out.slot()) == 1);
    CHILD_CHECK(mzComRevokeObject(cookie) == 0);
    // One reference is left, the test's own: revoking gave back the registration's, and the failed
    // queries had already emptied the output.
    CHILD_CHECK(app->refCount() == 1);
  });
}

}  // namespace
