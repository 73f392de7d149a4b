// The application manager: registration and termination of the application object, the signals
// of the application start, the framework's loops and quit request, and the message display.
#include <thread>

#include "component_fixture.h"
#include "KorvCore/loader/mzexception.h"
#include "korvcore/application.h"

namespace {

using component_fixture::app;

using namespace script_fixture;

// Fixture that reaches the application manager and its framework through the engine. The
// application state behind app() is reset on both sides of a test, so the exact counts checked
// below start from zero and nothing leaks into the next test.
class ApplicationManager : public component_fixture::ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    app().reset();
    mzComPtrT<mzIComEngine> engine;
    ASSERT_EQ(mzComGetEngineRemote(engine), 0);
    mzComPtrT<mzIUnknown> object;
    ASSERT_EQ(engine->getApplicationManager(object.slot()), 0);
    // The cast takes no reference of its own. Manager stays usable because held keeps the object
    // alive for the whole test.
    manager = reinterpret_cast<mzEngineApplicationManagerI*>(object.get());
    held = object;
    mzComPtrT<mzIUnknown> fw;
    // The framework is returned through an out slot and then wrapped for calls by member name; the
    // assertion after it fails the test if no dispatch interface was obtained.
    ASSERT_EQ(manager->getFramework(*reinterpret_cast<mzEngineUnknownI**>(&fw.slot())), 0);
    framework = mzIDispatchC(fw);
    ASSERT_TRUE(framework);
  }
  void TearDown() override {
    app().reset();
    ComponentTest::TearDown();
  }

  mzComPtrT<mzIUnknown> held;
  mzEngineApplicationManagerI* manager = nullptr;
  mzIDispatchC framework;
};

// Connects script members to start and end signals, then lets the manager run through
// initialization and termination and compares the recorded calls.
TEST_F(ApplicationManager, SignalsReachTheirConnectionsInOrder) {
  korvScriptClassH cls = api().defineClass("Test.Application");
  addValue(cls, "OnStart", korvSCRIPT_CALL, 0, mzComVariantC(0));
  addValue(cls, "OnGui", korvSCRIPT_CALL, 0, mzComVariantC(0));
  addValue(cls, "OnEnd", korvSCRIPT_CALL, 0, mzComVariantC(0));
  const mzIDispatchC application = newObject(cls);
  mzComVariantC result;
  // The command line signal is connected last and in lower case to the same member as the first
  // one. The differing spelling makes the two calls distinguishable in the record below.
  for (auto [signal, member] : {std::pair{"applicationInitialized()", "OnStart"}, {"guiInitialized()", "OnGui"},
                                {"applicationTerminated()", "OnEnd"}, {"commandLineInitialized()", "onstart"}})
    ASSERT_EQ(call(framework, "connectsignal", args(signal, static_cast<mzIDispatch*>(application.get()), member),
                   result),
              0u);
  // An empty object or member is no connection.
  EXPECT_EQ(call(framework, "connectsignal", args("guiInitialized()", mzComPtrT<mzIUnknown>(), "OnGui"), result), 1u);
  EXPECT_EQ(pendingParts().description, u"Invalid signal connection");

  ASSERT_EQ(manager->setApplicationObject(asEngine(application.get()), 0), 0);
  ASSERT_EQ(manager->initApplication(0), 0);
  std::vector<std::string> called;
  for (uint32_t i = 0; i < callCount(application.get()); ++i) called.push_back(callAt(application.get(), i).name);
  // The order follows the start sequence, not the order of connecting: command line, then gui,
  // then application. Each call is recorded under the spelling given when connecting.
  EXPECT_EQ(called, (std::vector<std::string>{"onstart", "OnGui", "OnStart"}));

  // Handing the object over with 128 runs the termination signal, so OnEnd becomes the fourth
  // recorded call, index 3.
  ASSERT_EQ(manager->setApplicationObject(asEngine(application.get()), 128), 0);
  EXPECT_EQ(callAt(application.get(), 3).name, std::string("OnEnd"));
  korvApplicationStateS s{};
  app().state(&s);
  EXPECT_EQ(s.application, nullptr);  // dropped at termination, with its connections
  EXPECT_EQ(app().connectionCount(), 0u);
  // Both setApplicationObject calls count as handovers, and the flags kept are those of the
  // second.
  EXPECT_EQ(s.handovers, 2);
  EXPECT_EQ(s.lastFlags, 128);
}

// Ends one loop from another thread and the next by a request made beforehand, then checks that
// both loops and both requests were counted.
TEST_F(ApplicationManager, EventLoopServesTheQueueUntilQuit) {
  mzComPtrT<mzIComEngine> engine;
  ASSERT_EQ(mzComGetEngineRemote(engine), 0);
  mzComPtrT<mzIUnknown> services;
  ASSERT_EQ(engine->getServiceFramework(services.slot()), 0);
  const mzComPtrT<mzIComServiceFramework> quitter(services);
  ASSERT_TRUE(quitter);

  // The delay lets EventLoop start first in the usual case. The outcome does not hang on it, since
  // a request made before a loop runs also ends that loop.
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    quitter->quit();
  });
  mzComVariantC result;
  EXPECT_EQ(call(framework, "EventLoop", args(), result), 0u);
  // The thread borrows quitter by reference and must be finished before the test goes on; joining
  // also settles the first quit before the second is made.
  other.join();
  // A request made while no loop runs ends the next one once it served its queue.
  EXPECT_EQ(call(framework, "quit", args(), result), 0u);
  EXPECT_EQ(call(framework, "ServiceLoop", args(), result), 0u);
  korvApplicationStateS s{};
  app().state(&s);
  EXPECT_EQ(s.loopsRun, 2);
  EXPECT_EQ(s.quitRequests, 2);

  app().setExternalConnections(4);
  EXPECT_EQ(framework.getProperty(mzComStringC("externalConnectionCount")).asString().toStdString(), "4");
  // An unknown member is reported through the call's own status, 4, which is distinct from the 1
  // returned for a bad signal connection.
  EXPECT_EQ(call(framework, "NoSuchMember", args(), result), 4u);
}

// Uses the two message interfaces obtained from the manager object and then the stored application
// info and parent window.
TEST_F(ApplicationManager, MessagesAreKeptAndTheInfoIsStored) {
  mzComPtrT<mzIUnknown> message, ext;
  ASSERT_EQ(held->queryInterface(IID_mzIComAppMessageIface(), message.slot()), 0);
  ASSERT_EQ(held->queryInterface(IID_mzIComAppMessageIfaceExt(), ext.slot()), 0);
  reinterpret_cast<mzEngineAppMessageI*>(message.get())->showMessage(mzComStringC("Saved"));
  mzComPtrT<mzIException> e;
  mzComNewException(e, mzComStringC("Outer"), mzComStringC("failed"));
  reinterpret_cast<mzEngineAppMessageExtI*>(ext.get())
      ->showException(asEngine(e.get()), mzComStringC("while saving"));
  // The plain message is entry 0 and the exception entry 1, which is why messageAt asks for 1
  // below.
  ASSERT_EQ(app().messageCount(), 2u);
  int32_t kind = -1;
  const char16_t* text = nullptr;
  app().messageAt(1, &kind, &text);
  EXPECT_EQ(kind, korvAPP_EXCEPTION);
  // The text is joined from the exception's name and description, with the caller's extra text on
  // a second line.
  EXPECT_EQ(std::u16string(text), u"Outer: failed\nwhile saving");

  ASSERT_EQ(manager->setApplicationInfo(mzComStringC("n"), mzComStringC("v"), mzComStringC("korv"),
                                        mzComStringC("ifaces"), mzComStringC("t")),
            0);
  // Texts are numbered from 0 in argument order, so 3 is the fourth argument.
  EXPECT_EQ(std::u16string(app().infoText(3)), u"ifaces");
  // This value needs more than 32 bits, so a handle cut to 32 bits on the way would fail the
  // comparison.
  ASSERT_EQ(manager->setParentWindow(int64_t(0x123456789)), 0);
  korvApplicationStateS s{};
  app().state(&s);
  EXPECT_EQ(s.parentWindow, int64_t(0x123456789));
  // Makes the parent window step fail with 1, and the manager has to pass that status on to its
  // caller.
  app().fail(korvAPP_FAIL_PARENT, 1);
  EXPECT_EQ(manager->setParentWindow(1), 1);
}

}  // namespace
