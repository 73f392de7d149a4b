// Start and stop of the catalogue connection and the application proxy's registration, against the
// engine library in a fresh process each.
#include <gtest/gtest.h>

#include "KorvCadComm/cadapplicationproxy.h"
#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/tests/commtest.h"
#include "KorvCore/loader/mzcombase.h"
#include "KorvCore/loader/mzengine.h"
#include "win/window.h"

namespace {

using namespace KorvCadComm;
using commtest::app;
using commtest::appState;
using engine_fixture::probe;
using engine_fixture::runWithEngine;

// Counts the calls that arrive from the engine's signals or by name. Tests hold it through their
// own pointer, so the counts can still be read after the connection has let go of it.
class TestAppProxyC : public cadApplicationProxyC {
 public:
  uint32_t cadName(mzComStringC& out) override {
    out = mzComStringC("TESTCAD");
    return 0;
  }
  // The comma expression counts the call and returns 0.
  uint32_t onCommandLineInitialized() override { return ++commandLine, 0; }
  uint32_t onGuiInitialized() override { return ++gui, 0; }
  // Returns 7 rather than 0 so that a test can recognise this status when it comes back through a
  // call by name.
  uint32_t onApplicationTerminated() override { return ++terminated, 7; }
  int commandLine = 0, gui = 0, terminated = 0;
};

// The proxy in the form setUserApplication takes. Tests also compare the pointer inside with the
// stored and handed-over objects, to check identity.
mzComPtrT<mzIDispatch> dispatchOf(proxyObjectC* proxy) { return mzIDispatchC(proxy); }

// Init and Term return true only when they really start or stop the engine. Two Inits give a count
// of 2: the first Term lowers it to 1 and returns false, the second reaches 0, stops the engine
// and returns true.
TEST(Connection, StartsCountAndTheEngineStopsWithTheLastTerm) {
  runWithEngine([] {
    CHILD_CHECK(!KorvCadCommTerm());  // nothing started: no count changes
    CHILD_CHECK(mzComEngineStartCount() == 0);
    CHILD_CHECK(KorvCadCommInit(1));
    CHILD_CHECK(!KorvCadCommInit(1));  // counts, starts nothing
    CHILD_CHECK(probe().now().starts == 1 && probe().now().lastStartArgument == 1);
    CHILD_CHECK(probe().now().marshallerValue == 1);

    mzComObjPtrT<TestAppProxyC> proxy(new TestAppProxyC());
    CHILD_CHECK(setUserApplication(dispatchOf(proxy.get()), mzComStringC("hostbridge"), mzComStringC("1")));
    CHILD_CHECK(applicationInitialised());

    CHILD_CHECK(!KorvCadCommTerm());  // another start is still held
    // The engine still runs, yet the application already counts as not initialised: the first Term
    // ends that state even while another start is held.
    CHILD_CHECK(probe().now().started == 1 && !applicationInitialised());
    CHILD_CHECK(proxy->terminated == 1);  // the hand-over at termination emitted the signal
    CHILD_CHECK(KorvCadCommTerm());
    CHILD_CHECK(probe().now().stops == 1 && probe().now().started == 0);
    CHILD_CHECK(!KorvCadCommTerm());
    CHILD_CHECK(probe().now().stops == 1);

    // Every Term that reaches the engine hands the application object over, also one without a
    // start (nothing registered yet: an empty object).
    const int32_t flags[] = {128, 0, 128, 128, 128};
    // The five records in order: the Term before any start (128, empty object), the registration
    // by setUserApplication (0), then the three later Terms (128 each).
    for (uint32_t i = 0; i < 5; ++i) {
      mzEngineUnknownI* handed = nullptr;
      CHILD_CHECK(app().handoverAt(i, &handed) == flags[i]);
      // The object of the fifth record is left open, because that Term came after the engine had
      // stopped and the stored pointer had been released.
      CHILD_CHECK(handed == (i == 0 ? nullptr : commtest::asEngine(dispatchOf(proxy.get()).get())) || i == 4);
    }
    CHILD_CHECK(app().handoverAt(5, nullptr) == -1);
    // The application object's pointer let go of the proxy when the engine stopped: a call through
    // it is a call on an empty object.
    CHILD_CHECK(!applicationObject());
    // Clears the messages recorded so far, so the single one counted below must come from
    // activate.
    app().reset();
    applicationObjectPointer().activate();
    const std::vector<commtest::ShownS> shown = commtest::shownMessages();
    CHILD_CHECK(shown.size() == 1 && shown[0].text == u"Invoke: Call on NULL object");
  });
}

// The check passes with both services present. With only the configuration service hidden its
// failure is logged; with both hidden only the context failure is, which shows that the context
// service is tried first and ends the check.
TEST(Connection, EnvironmentCheckNeedsContextAndConfigurationService) {
  runWithEngine([] {
    CHILD_CHECK(KorvCadEnvironmentCheck());
    commtest::LogCapture log;
    app().hideComponent("iface.configservice", 1);
    CHILD_CHECK(!KorvCadEnvironmentCheck());
    CHILD_CHECK(log.has(u"configservice failed"));
    app().hideComponent("iface.contextservice", 1);
    // Without this the "configservice failed" entry of the previous check would still be there and
    // spoil the negative test below.
    log.clear();
    CHILD_CHECK(!KorvCadEnvironmentCheck());
    CHILD_CHECK(log.has(u"contextservice failed") && !log.has(u"configservice failed"));
  });
}

// The second Init returns true, which it does only when it starts the engine itself. Had the
// failed attempt been counted, that Init would have returned false, and one Term would not have
// been enough to stop.
TEST(Connection, FailedEngineStartIsNoStart) {
  runWithEngine([] {
    probe().failStarts(1, 5);
    commtest::LogCapture log(mzLOG_PROGRESS);
    CHILD_CHECK(!KorvCadCommInit(1));
    CHILD_CHECK(!log.has(u"Engine startup complete"));
    // Finding the text at position 0 is a prefix test; the rest of the entry is left unchecked.
    CHILD_CHECK(log.texts().size() >= 2 && log.texts()[1].rfind(u"Module:'", 0) == 0);
    CHILD_CHECK(KorvCadCommInit(1));
    CHILD_CHECK(log.has(u"Engine startup complete"));
    CHILD_CHECK(KorvCadCommTerm());
  });
}

TEST(Connection, SetUserApplicationRegistersConnectsAndInitialises) {
  runWithEngine([] {
    CHILD_CHECK(KorvCadCommInit(1));
    // Takes out the window events recorded up to here, so the seven counted below belong to
    // setUserApplication.
    korvTakeWindowEvents();
    commtest::LogCapture log;
    mzComObjPtrT<TestAppProxyC> proxy(new TestAppProxyC());
    const mzComStringC version = formatVersionString(25, 0, 1, 123);
    CHILD_CHECK(version.toStdString() == "25.0.1 Build 123");
    CHILD_CHECK(setUserApplication(dispatchOf(proxy.get()), mzComStringC("hostbridge2021_64"), version));

    // The steps in order.
    int at = 0;
    // `at` carries the position of the last step found, and each search starts there. A step
    // logged too early is therefore not found and gives -1, so the loop checks order as well as
    // presence.
    for (const char16_t* step : {u"engine OK", u"Framework ok", u"Application Object OK", u"Application Info OK",
                                 u"Init Application Done"}) {
      at = log.indexOf(step, at);
      CHILD_CHECK(at >= 0);
    }
    // The only hand-over so far is the registration with flags 0; the one with 128 follows at
    // Term.
    CHILD_CHECK(app().handoverAt(0, nullptr) == 0 && appState().handovers == 1);
    // Pairs of engine signal and proxy member in the order of connection. Both are matched as
    // exact text, including the small "c" in "OncommandLineInitialized".
    const char16_t* expected[5][2] = {{u"commandLineInitialized()", u"OncommandLineInitialized"},
                                      {u"guiInitialized()", u"OnGuiInitialized"},
                                      {u"scriptingInitialized()", u"OnScriptingInitialized"},
                                      {u"applicationInitialized()", u"OnApplicationInitialized"},
                                      {u"applicationTerminated()", u"OnApplicationTerminated"}};
    CHILD_CHECK(app().connectionCount() == 5);
    for (uint32_t i = 0; i < 5; ++i) {
      const char16_t *signal = nullptr, *member = nullptr;
      CHILD_CHECK(app().connectionAt(i, &signal, &member, nullptr) == 0);
      CHILD_CHECK(std::u16string(signal) == expected[i][0] && std::u16string(member) == expected[i][1]);
    }
    // Name, version, vendor key, category and title; the application name serves as title too,
    // hence first and last.
    const std::u16string info[5] = {u"hostbridge2021_64", u"25.0.1 Build 123", u"korv", u"ifaces",
                                    u"hostbridge2021_64"};
    for (uint32_t i = 0; i < 5; ++i) CHILD_CHECK(app().infoText(i) == info[i]);
    CHILD_CHECK(appState().initCalls == 1 && appState().lastInitValue == 0);
    CHILD_CHECK(getContextName().toStdString() == "hostbridge2021_64" && applicationInitialised());
    // The signals emitted by the initialisation reached the members through their by-name names,
    // "OncommandLineInitialized" among them.
    CHILD_CHECK(proxy->commandLine == 1 && proxy->gui == 1 && proxy->terminated == 0);

    // The start-up window: centred on the desktop, a dot per step, destroyed at the end.
    const std::vector<korvWindowEventS> events = korvTakeWindowEvents();
    // One creation, five text changes and one destruction make seven events.
    CHILD_CHECK(events.size() == 7);
    CHILD_CHECK(events[0].kind == korvWindowEventS::Created && events[0].className == u"button");
    // At 150 by 40 the window's centre is 885 + 75 = 960 and 520 + 20 = 540, the middle of a 1920
    // by 1080 desktop.
    CHILD_CHECK(events[0].text == u"KORVAsuite" && events[0].rect.left == 885 && events[0].rect.top == 520);
    CHILD_CHECK(events[0].rect.right - events[0].rect.left == 150 && events[0].rect.bottom - events[0].rect.top == 40);
    CHILD_CHECK(events[1].text == u"KORVAsuite." && events[5].text == u"KORVAsuite.....");
    CHILD_CHECK(events[6].kind == korvWindowEventS::Destroyed && events[6].text == u"KORVAsuite.....");
    CHILD_CHECK(KorvCadCommTerm());
  });
}

// A signal that cannot be connected does not fail the start: setUserApplication still returns
// true, with four of five connections made and one message shown.
TEST(Connection, OneFailedSignalIsShownOnceAndTheOthersAreConnected) {
  runWithEngine([] {
    CHILD_CHECK(KorvCadCommInit(1));
    app().failConnection("guiInitialized()");
    mzComObjPtrT<TestAppProxyC> proxy(new TestAppProxyC());
    CHILD_CHECK(setUserApplication(dispatchOf(proxy.get()), mzComStringC("hostbridge"), mzComStringC("1")));
    CHILD_CHECK(app().connectionCount() == 4);
    const std::vector<commtest::ShownS> shown = commtest::shownMessages();
    CHILD_CHECK(shown.size() == 1 && shown[0].kind == korvAPP_EXCEPTION);
    CHILD_CHECK(shown[0].text == u"connectsignal: Signal not connected");
    // The refused signal is the second of the five, so its member is not called, while the first
    // one arrives as usual.
    CHILD_CHECK(proxy->gui == 0 && proxy->commandLine == 1);
    CHILD_CHECK(KorvCadCommTerm());
  });
}

// Each case makes one step fail and checks that the start is refused and the application stays
// uninitialised.
TEST(Connection, SetUserApplicationStopsAtTheFirstFailure) {
  runWithEngine([] {
    CHILD_CHECK(KorvCadCommInit(1));
    struct CaseS {
      int32_t failure;
      bool contextNameSet;
    };
    // In the order of the steps. Only a failure of the last one leaves the context name set, so
    // the name is stored after the application info is accepted and before the initialisation.
    const CaseS cases[] = {{korvAPP_FAIL_MANAGER, false},
                           {korvAPP_FAIL_FRAMEWORK, false},
                           {korvAPP_FAIL_SET_OBJECT, false},
                           {korvAPP_FAIL_SET_INFO, false},
                           {korvAPP_FAIL_INIT, true}};
    for (const CaseS& c : cases) {
      // The context name and the engine's record outlast a case, so both are cleared before the
      // next failure is set up.
      setContextName(mzComStringC(""));
      app().reset();
      app().fail(c.failure, 1);
      mzComObjPtrT<TestAppProxyC> proxy(new TestAppProxyC());
      CHILD_CHECK(!setUserApplication(dispatchOf(proxy.get()), mzComStringC("name"), mzComStringC("1")));
      CHILD_CHECK(!applicationInitialised());
      CHILD_CHECK((getContextName().toStdString() == "name") == c.contextNameSet);
      CHILD_CHECK(applicationObject().get() == dispatchOf(proxy.get()).get());  // stored before anything failed
    }
    // Without an application object the signals are skipped and the start completes.
    app().reset();
    commtest::LogCapture log;
    // An empty object means nothing to register or connect, so there are no hand-overs and no
    // connections, but the remaining steps run and the application ends up initialised.
    CHILD_CHECK(setUserApplication(mzComPtrT<mzIDispatch>(), mzComStringC("name"), mzComStringC("1")));
    CHILD_CHECK(log.has(u"Skip Application Proxy") && app().connectionCount() == 0 && appState().handovers == 0);
    CHILD_CHECK(applicationInitialised());
    CHILD_CHECK(KorvCadCommTerm());
  });
}

// An engine start alone is not enough: until setUserApplication completes, the loops return 1 at
// once without running.
TEST(Connection, LoopsAndConnectionsNeedACompletedStart) {
  runWithEngine([] {
    CHILD_CHECK(KorvCadCommInit(1));
    mzComObjPtrT<TestAppProxyC> proxy(new TestAppProxyC());
    // A value no real count would have, so the check below can tell that a refused call leaves the
    // argument untouched.
    int count = -5;
    CHILD_CHECK(proxy->eventLoop() == 1 && proxy->serviceLoop() == 1);
    CHILD_CHECK(proxy->getExternalConnectionCount(count) == 1 && count == -5);
    CHILD_CHECK(appState().loopsRun == 0);

    // loadEnvironment passes on the application info but does not call initApplication, so it does
    // not count as a completed start.
    CHILD_CHECK(loadEnvironment(dispatchOf(proxy.get()), "light", mzComStringC("2")));
    CHILD_CHECK(!applicationInitialised() && appState().initCalls == 0 && app().infoText(0) == std::u16string(u"light"));
    CHILD_CHECK(setUserApplication(dispatchOf(proxy.get()), mzComStringC("hostbridge"), mzComStringC("1")));

    // A queued quit request ends the loop that serves it.
    probe().post(probe().threadId(), [](void*) { KorvCadCommServiceQuit(); }, nullptr);
    CHILD_CHECK(proxy->eventLoop() == 0);
    probe().post(probe().threadId(), [](void*) { KorvCadCommServiceQuit(); }, nullptr);
    CHILD_CHECK(proxy->serviceLoop() == 0);
    CHILD_CHECK(appState().loopsRun == 2 && appState().quitRequests == 2);
    // With no service framework the quit counts as done: true, and the number of requests stays at
    // 2. When the request itself fails, the answer is false.
    app().fail(korvAPP_NO_SERVICE_FRAMEWORK, 1);
    CHILD_CHECK(KorvCadCommServiceQuit() && appState().quitRequests == 2);  // nothing to send to
    app().fail(korvAPP_FAIL_QUIT, 1);
    CHILD_CHECK(!KorvCadCommServiceQuit());

    commtest::LogCapture log;
    app().setExternalConnections(3);
    CHILD_CHECK(proxy->getExternalConnectionCount(count) == 0 && count == 3 && log.has(u"Connections:3"));
    CHILD_CHECK(KorvCadCommTerm());
    // Term takes the completed start back, so the loop is refused again as at the beginning.
    CHILD_CHECK(proxy->eventLoop() == 1);
  });
}

// Calls the proxy as the engine does, through its dispatch handle and member names, rather than
// through the C++ methods.
TEST(Connection, ProxyMembersByName) {
  runWithEngine([] {
    CHILD_CHECK(KorvCadCommInit(1));
    korvScriptClassH part = script_fixture::api().defineClass("Test.Part");
    script_fixture::api().setCreatable(part, korvSCRIPT_NEW_PER_CREATION);
    mzComObjPtrT<TestAppProxyC> proxy(new TestAppProxyC());
    const mzIDispatchC handle(proxy.get());

    CHILD_CHECK(handle.getProperty(mzComStringC("CadName")).asString().toStdString() == "TESTCAD");
    // TestAppProxyC overrides only cadName, so the version comes from the base class, which gives
    // an empty text.
    CHILD_CHECK(handle.getProperty(mzComStringC("CadVersion")).asString().toStdString().empty());
    mzComVariantC result;
    CHILD_CHECK(mzComInvokeByName(handle, mzComStringC("OncommandLineInitialized"), 1, mzComVariantArrayC(), result) == 0);
    CHILD_CHECK(proxy->commandLine == 1);
    mzComVariantArrayC name;
    name.append(mzComVariantC("Test.Part"));
    CHILD_CHECK(mzComInvokeByName(handle, mzComStringC("CreateObject"), 1, name, result) == 0 && result.isDispatch());
    CHILD_CHECK(mzComInvokeByName(handle, mzComStringC("GetObject"), 1, name, result) == 0 && result.isDispatch());
    mzComVariantArrayC unknown;
    unknown.append(mzComVariantC("No.Such.Class"));
    CHILD_CHECK(mzComInvokeByName(handle, mzComStringC("GetObject"), 1, unknown, result) == 0);
    CHILD_CHECK(result.isObjectType() && !result.isObject());  // an empty object, not an error
    CHILD_CHECK(mzComInvokeByName(handle, mzComStringC("OnApplicationTerminated"), 1, mzComVariantArrayC(), result) == 0);
    int status = 0;
    // Two levels of status: the call by name succeeds with 0, while the 7 returned by
    // onApplicationTerminated arrives as the result value.
    CHILD_CHECK(result.getInt(status) == 0 && status == 7);
    CHILD_CHECK(KorvCadCommTerm());
  });
}

}  // namespace
