// The remote CAD connection against a scripted catalogue: set-up order, options, termination, the
// owner's handlers, and the wait loop over the engine's event processing.
#include <gtest/gtest.h>

#include <thread>

#include "KorvCadXchg/tests/xchgtest.h"

namespace {

using namespace xchgtest;
using namespace KorvCadXchg;
using namespace script_fixture;
using xchgtest::FakeCatalogue;

// Counts the handler calls that reach it.
class countingConnectionC : public remoteCadConnectionCallbackC {
 public:
  // Plain counters without a lock. The test that inserts from a second thread joins that thread
  // before it reads them.
  int inserts = 0, cancels = 0, updates = 0;
  // The comma operator counts first and then answers a fixed number. 7, 8 and 9 differ from each
  // other and from the 0 of a handler call that reaches nothing, so the answer alone tells which
  // override ran.
  int onInsert(mzIDispatchC) override { return ++inserts, 7; }
  int onCancel(mzIDispatchC) override { return ++cancels, 8; }
  int onUpdate(mzIDispatchC) override { return ++updates, 9; }
};

// The returned handle lets a test keep calling the owner after the connection has let go of it,
// which stands for a catalogue that still holds it.
mzIDispatchC ownerOf(const remoteCadConnectionCallbackC& c) {
  return mzIDispatchC(static_cast<mzIDispatch*>(c.owner().get()));
}

using RemoteConnection = commtest::CommTest;

// Compares the full call record of the connection object, so a step that is added, dropped or
// moved in the set-up fails here.
TEST_F(RemoteConnection, PropertiesAreSetInOrderThenOptionsThenRegister) {
  FakeCatalogue catalogue;
  korvScriptClassH keysClass = api().defineClass("Test.Keys");
  // Must equal the length of `keys` below: "Item" indexes that array with no range check.
  addValue(keysClass, "Count", korvSCRIPT_CALL, 0, mzComVariantC(3));
  const char* const keys[] = {"units", "lod", "colour"};
  addFunction(keysClass, "Item", korvSCRIPT_CALL, 1, [&](korvScriptCallS& call) -> uint32_t {
    int index = 0;
    (*call.arguments)[0].toInt(index);
    *call.result = mzComVariantC(mzComStringC(keys[index]));
    return 0;
  });
  korvScriptClassH dictionaryClass = api().defineClass("Test.Dictionary");
  const mzIDispatchC keyList = newObject(keysClass);
  addValue(dictionaryClass, "Keys", korvSCRIPT_CALL, 0, mzComVariantC(static_cast<mzIDispatch*>(keyList.get())));
  // The value is built from the key, for example "lod" gives "lod-value", so a value paired with
  // the wrong key shows up in the checks on "Add".
  addFunction(dictionaryClass, "Item", korvSCRIPT_CALL, 1, [](korvScriptCallS& call) -> uint32_t {
    *call.result = mzComVariantC((*call.arguments)[0].asString() + "-value");
    return 0;
  });
  KorvComApi::DictionaryObj options(newObject(dictionaryClass));

  countingConnectionC remote;
  ASSERT_TRUE(remote.initCadConnection(s("hostbridge"), s("Host 2021"), s("STEP"), s("AP214"), options, 1));
  const mzIDispatchC connection = remote.connection();
  std::vector<std::string> sets;
  for (uint32_t i = 0; i < callCount(connection.get()); ++i) {
    const korvScriptCallRecordS r = callAt(connection.get(), i);
    // Property sets get the prefix "set ", plain calls do not. This way the list also proves that
    // "Options" and "Register" are not sets.
    sets.push_back(std::string(r.flags & korvSCRIPT_SET ? "set " : "") + r.name);
  }
  EXPECT_EQ(sets, (std::vector<std::string>{"set CadName", "set CadDesc", "set insertHandler", "set cancelHandler",
                                            "set Owner", "set OutFormat", "set OutVersion", "Options", "Register"}));
  int registerArgument = 0;
  // Index 8 is "Register", the ninth and last entry of the list just compared. If a step is added
  // to the set-up, this index has to move with it.
  argumentsAt(connection.get(), 8)[0].getInt(registerArgument);
  EXPECT_EQ(registerArgument, 4);
  // The property holds the name of a method on the owner, not an object. The handler tests call
  // the owner by that same name.
  EXPECT_EQ(connection.getProperty(s("insertHandler")).asString().toStdString(), "InsertHandler");
  EXPECT_EQ(remote.getOutFormat().toStdString(), "STEP");
  EXPECT_EQ(remote.getOutVersion().toStdString(), "AP214");
  // Three "Add" calls, in key order, each with the dictionary's value.
  ASSERT_EQ(xchgtest::calledNames(catalogue.options.get()), (std::vector<std::string>{"Add", "Add", "Add"}));
  // Keys and values are checked at the same index i, which covers both the order of the
  // dictionary's keys and the pairing.
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(argumentsAt(catalogue.options.get(), i)[0].asString().toStdString(), keys[i]);
    EXPECT_EQ(argumentsAt(catalogue.options.get(), i)[1].asString().toStdString(), std::string(keys[i]) + "-value");
  }
  // The owner the catalogue got is the connection's own.
  mzComPtrT<mzIUnknown> owner;
  connection.getProperty(s("Owner")).getObject(owner);
  // Both sides are brought to mzIUnknown before the pointers are compared, so the check is about
  // the object and not about which interface was asked for.
  EXPECT_EQ(static_cast<mzIUnknown*>(owner.get()), static_cast<mzIUnknown*>(ownerOf(remote).get()));
}

TEST_F(RemoteConnection, EmptyNamesAreNotSentAndTheShortFormSendsTheDescriptionTwice) {
  FakeCatalogue catalogue;
  {
    // The inner scope ends this connection before the record is cleared, so nothing its destructor
    // calls can mix with the second half.
    remoteCadConnectionCallbackC remote;
    ASSERT_TRUE(remote.initCadConnection(s(""), s(""), s("STEP"), s("AP214"), 0));
    // The names come without the "set " prefix here. CadName and CadDesc are missing because both
    // texts are empty, and "Options" because this overload takes no dictionary.
    EXPECT_EQ(xchgtest::calledNames(remote.connection().get()),
              (std::vector<std::string>{"insertHandler", "cancelHandler", "Owner", "OutFormat", "OutVersion",
                                        "Register"}));
  }
  api().clearCalls();
  remoteCadConnectionCallbackC remote;
  ASSERT_TRUE(remote.initCadConnection(s("Host 2021"), s("STEP"), s("AP214"), 0));
  // Calls 0 and 1 are the sets of CadName and CadDesc, as in the order test. The short form has a
  // single text for both.
  EXPECT_EQ(argumentsAt(remote.connection().get(), 0)[0].asString().toStdString(), "Host 2021");
  EXPECT_EQ(argumentsAt(remote.connection().get(), 1)[0].asString().toStdString(), "Host 2021");
}

// Three ways to fail: nothing to connect to, a property set that reports an error, and a
// "Register" that runs but answers 0.
TEST_F(RemoteConnection, FailuresOfSetUp) {
  {
    remoteCadConnectionCallbackC remote;  // no component
    EXPECT_FALSE(remote.initCadConnection(s("Host"), s("STEP"), s("AP214"), 0));
    EXPECT_EQ(remote.connected(), 0);
  }
  FakeCatalogue catalogue;
  // "Owner" sits in the middle of the set-up, with OutFormat, OutVersion and "Register" still to
  // come, so a set-up that ignored the error would leave more calls in the record.
  api().addFailure(catalogue.connectionClass, "Owner", korvSCRIPT_SET, 1, 1, "conn", "read only", 1);
  remoteCadConnectionCallbackC remote;
  EXPECT_FALSE(remote.initCadConnection(s("Host"), s("STEP"), s("AP214"), 0));
  // The connection object can still be read after the failed set-up; the check depends on that.
  EXPECT_EQ(xchgtest::calledNames(remote.connection().get()).back(), "Owner");  // nothing after it
  api().reset();
  FakeCatalogue refusing;
  // The call itself succeeds here. It is the answer 0 that initCadConnection has to take as a
  // refusal.
  addValue(refusing.connectionClass, "Register", korvSCRIPT_CALL, 1, mzComVariantC(0));
  remoteCadConnectionCallbackC refused;
  EXPECT_FALSE(refused.initCadConnection(s("Host"), s("STEP"), s("AP214"), 0));
}

TEST_F(RemoteConnection, HandlersReachTheConnectionUntilItIsTerminated) {
  FakeCatalogue catalogue;
  countingConnectionC remote;
  EXPECT_TRUE(remote.terminateCadConnection());  // idle: no call
  EXPECT_EQ(callCount(), 0u);
  ASSERT_TRUE(remote.initCadConnection(s("Host"), s("STEP"), s("AP214"), 0));
  // Fetched before termination, because remote.owner() is empty afterwards.
  const mzIDispatchC owner = ownerOf(remote);
  const mzIDispatchC item = catalogue.newItem();
  EXPECT_EQ(xchgtest::callHandler(owner, "InsertHandler", item), 7);
  EXPECT_EQ(xchgtest::callHandler(owner, "CancelHandler", item), 8);
  EXPECT_EQ(xchgtest::callHandler(owner, "UpdateHandler", item), 9);
  // The owner keeps its own counts of inserts and cancels, apart from the counters in the override
  // class.
  EXPECT_EQ(remote.owner()->insertCount(), 1);
  EXPECT_EQ(remote.owner()->cancelCount(), 1);

  EXPECT_TRUE(remote.terminateCadConnection());
  EXPECT_FALSE(remote.connection());
  EXPECT_FALSE(remote.owner());
  // The catalogue still holds the owner: a late handler call does nothing.
  EXPECT_EQ(xchgtest::callHandler(owner, "InsertHandler", item), 0);
  EXPECT_EQ(xchgtest::callHandler(owner, "CancelHandler", item), 0);
  // One insert, one cancel and one update from before the termination. Had the two late calls got
  // through, the sum would be 5.
  EXPECT_EQ(remote.inserts + remote.cancels + remote.updates, 3);
}

// Here the connection is destroyed without an explicit terminateCadConnection, so its destructor
// has to cut the owner's way back to it.
TEST_F(RemoteConnection, AHandlerAfterTheConnectionIsGoneDoesNothing) {
  FakeCatalogue catalogue;
  mzIDispatchC owner;
  {
    countingConnectionC remote;
    ASSERT_TRUE(remote.initCadConnection(s("Host"), s("STEP"), s("AP214"), 1));
    owner = ownerOf(remote);
  }
  // The counters died with the connection, so the answer is the evidence: an override that was
  // reached would have given 7, and 9 for the update.
  EXPECT_EQ(xchgtest::callHandler(owner, "InsertHandler", catalogue.newItem()), 0);
  EXPECT_EQ(xchgtest::callHandler(owner, "UpdateHandler", catalogue.newItem()), 0);
}

TEST_F(RemoteConnection, InsertDuringTheThirdWaitEndsTheWait) {
  FakeCatalogue catalogue;
  countingConnectionC remote;
  ASSERT_TRUE(remote.initCadConnection(s("Host"), s("STEP"), s("AP214"), 0));
  const mzIDispatchC owner = ownerOf(remote);
  const mzIDispatchC item = catalogue.newItem();
  // Call 1 is the snapshot, call k + 1 the pass before wait k: each wait gets a posted event, the
  // third the catalogue's insert.
  catalogue.onServerCount = [&](int call) {
    // Waits 1 and 2 get an event that does nothing, so they have something to process without
    // being given a reason to end the loop.
    if (call == 4)
      xchgtest::postToSelf([&] { xchgtest::callHandler(owner, "InsertHandler", item); });
    else
      xchgtest::postToSelf([] {});
  };
  // The probe's counter keeps running, so only the difference across the call is compared.
  const int waitsBefore = engine_fixture::probe().now().waits;
  // 0 is the index of `remote` in the list passed in, not a success code.
  EXPECT_EQ(remoteCadConnectionCallbackC::waitRemoteCadConnectionComplete({&remote}), 0);
  EXPECT_EQ(engine_fixture::probe().now().waits - waitsBefore, 3);
  EXPECT_EQ(remote.inserts, 1);
}

TEST_F(RemoteConnection, WaitOutcomes) {
  FakeCatalogue catalogue;
  countingConnectionC first, second, idle;
  ASSERT_TRUE(first.initCadConnection(s("Host"), s("STEP"), s("AP214"), 0));
  ASSERT_TRUE(second.initCadConnection(s("Host"), s("STEP"), s("AP214"), 0));
  const mzIDispatchC item = catalogue.newItem();

  // The second handler's insert gives its index; unconnected handlers do not count.
  catalogue.onServerCount = [&](int call) {
    // Nothing is posted at the other calls, so the loop must reach its fourth "ServerCount"
    // without help from an event.
    if (call == 4) xchgtest::postToSelf([&] { xchgtest::callHandler(ownerOf(second), "InsertHandler", item); });
  };
  // The index refers to the list as passed: `idle` is not waited for but still takes place 0,
  // which makes `second` number 2.
  EXPECT_EQ(remoteCadConnectionCallbackC::waitRemoteCadConnectionComplete({&idle, &first, &second}), 2);

  // A cancel on the first beats an insert on the second in the same pass.
  catalogue.serverCountCalls = 0;
  // The call counter was set back to 0, so call 4 again counts from this wait's own snapshot.
  catalogue.onServerCount = [&](int call) {
    if (call == 4)
      xchgtest::postToSelf([&] {
        // The insert is made first and the cancel second, within one posted event. Both are there
        // when the loop looks again, so the result cannot come from the cancel having arrived
        // earlier.
        xchgtest::callHandler(ownerOf(second), "InsertHandler", item);
        xchgtest::callHandler(ownerOf(first), "CancelHandler", item);
      });
  };
  EXPECT_EQ(remoteCadConnectionCallbackC::waitRemoteCadConnectionComplete({&first, &second}), -1);

  // Updates never end a wait; the catalogue dropping every connection does.
  catalogue.serverCountCalls = 0;
  catalogue.onServerCount = [&](int call) {
    // The update is posted before the first wait and the count drops only at call 4, so the loop
    // has to carry on past the update to get there.
    if (call == 2) xchgtest::postToSelf([&] { xchgtest::callHandler(ownerOf(first), "UpdateHandler", item); });
    if (call == 4) catalogue.serverCount = 0;
  };
  EXPECT_EQ(remoteCadConnectionCallbackC::waitRemoteCadConnectionComplete({&first}), -1);
  // Proves that the update was delivered, so the wait saw it and still went on.
  EXPECT_EQ(first.updates, 1);

  // No handler connected from the start: -1 without waiting.
  const int waitsBefore = engine_fixture::probe().now().waits;
  EXPECT_EQ(remoteCadConnectionCallbackC::waitRemoteCadConnectionComplete({&idle}), -1);
  // `first` was set up, but the server count is still 0 from the step before, so it no longer
  // counts as connected. -1 therefore covers a cancel, a vanished catalogue and nothing to wait
  // for alike.
  EXPECT_EQ(remoteCadConnectionCallbackC::waitRemoteCadConnectionComplete({&first}), -1);
  EXPECT_EQ(engine_fixture::probe().now().waits, waitsBefore);
}

TEST_F(RemoteConnection, TerminationDuringTheWaitEndsIt) {
  FakeCatalogue catalogue;
  countingConnectionC remote;
  ASSERT_TRUE(remote.initCadConnection(s("Host"), s("STEP"), s("AP214"), 0));
  catalogue.onServerCount = [&](int call) {
    // Posted instead of called directly, so that serverDone runs while the wait processes events
    // and not inside the "ServerCount" call.
    if (call == 3) xchgtest::postToSelf([&] { remote.serverDone(); });  // as when the engine stops
  };
  EXPECT_EQ(remoteCadConnectionCallbackC::waitRemoteCadConnectionComplete({&remote}), -1);
  EXPECT_FALSE(remote.connection());
}

TEST_F(RemoteConnection, FreeThreadedHandlersAreCountedForTheWaitingThread) {
  FakeCatalogue catalogue;
  countingConnectionC remote;
  ASSERT_TRUE(remote.initCadConnection(s("Host"), s("STEP"), s("AP214"), 1));
  const mzIDispatchC owner = ownerOf(remote);
  const mzIDispatchC item = catalogue.newItem();
  // The catalogue's thread inserts once the wait took its snapshot (the first "ServerCount").
  std::thread catalogueThread;
  catalogue.onServerCount = [&](int call) {
    // Call 1 is the snapshot. An insert made before it would already be part of the starting
    // counts and would not look new to the wait.
    if (call == 2) catalogueThread = std::thread([&] { xchgtest::callHandler(owner, "InsertHandler", item); });
    // Posted at each count, so the waiting thread keeps having events to process however late the
    // other thread's insert comes.
    xchgtest::postToSelf([] {});
  };
  EXPECT_EQ(remoteCadConnectionCallbackC::waitRemoteCadConnectionComplete({&remote}), 0);
  // Has to come before the read of `inserts`, and before the std::thread is destroyed, since
  // destroying a joinable thread ends the program.
  catalogueThread.join();
  EXPECT_EQ(remote.inserts, 1);
}

TEST_F(RemoteConnection, ServerApplicationsAreWrappedWhenTheServiceCan) {
  FakeCatalogue catalogue;
  korvScriptClassH appClass = api().defineClass("Test.ServerApp");
  const mzIDispatchC app = newObject(appClass);
  mzComVariantArrayC apps;
  apps.append(mzComVariantC(static_cast<mzIDispatch*>(app.get())));
  // An element that is not an object, to show that such entries are left out of the list.
  apps.append(mzComVariantC(5));
  addValue(catalogue.connectionClass, "GetServerApplications", korvSCRIPT_CALL, 0, mzComVariantC(apps));
  remoteCadConnectionCallbackC remote;
  EXPECT_EQ(remote.getServerApplications().size(), 0u);  // idle
  ASSERT_TRUE(remote.initCadConnection(s("Host"), s("STEP"), s("AP214"), 0));
  // Hides the wrapping service for the first listing, so the fallback to the bare element is what
  // gets tested.
  commtest::app().hideComponent("iface.xchgservice", 1);
  mzComVariantArrayC listed = remote.getServerApplications();
  ASSERT_EQ(listed.size(), 1u);  // the number is skipped; without the service the element itself
  mzComPtrT<mzIUnknown> object;
  listed[0].getObject(object);
  EXPECT_EQ(static_cast<mzIUnknown*>(object.get()), static_cast<mzIUnknown*>(app.get()));

  // Defining a creatable class under the service's name makes the service available, so the same
  // connection now takes the wrapping path.
  korvScriptClassH service = api().defineClass("iface.xchgservice");
  api().setCreatable(service, korvSCRIPT_SHARED_INSTANCE);
  const mzIDispatchC wrapper = newObject(api().defineClass("Test.Wrapper"));
  addValue(service, "GetServerApplicationWrapper", korvSCRIPT_CALL, 1,
           mzComVariantC(static_cast<mzIDispatch*>(wrapper.get())));
  listed = remote.getServerApplications();
  ASSERT_EQ(listed.size(), 1u);
  listed[0].getObject(object);
  // The stub answers the same wrapper for whatever it is given, so this shows that the element was
  // replaced, not which application was passed.
  EXPECT_EQ(static_cast<mzIUnknown*>(object.get()), static_cast<mzIUnknown*>(wrapper.get()));
}

}  // namespace
