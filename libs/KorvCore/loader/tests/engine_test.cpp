// Engine access: obtaining the engine once, start and stop by count, release at exit, the
// wrappers of the engine's interfaces and components, and the token lock that keeps processing
// engine events while it waits.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "KorvCore/loader/mzengine.h"
#include "KorvCore/loader/mzserverstate.h"
#include "engine_fixture.h"

using namespace engine_fixture;

namespace {

TEST(EngineAccess, ObtainsTheEngineOnceAndAttachesTheModule) {
  runWithEngine([] {
    mzComPtrT<mzIComEngine> first, second;
    CHILD_CHECK(mzComGetEngineRemote(first) == 0 && first);
    // The second call gives back the same pointer without asking the library again, which the
    // single export call counted below confirms.
    CHILD_CHECK(mzComGetEngineRemote(second) == 0 && second == first);
    // The counters are copied while first and second are still in scope, so both of their
    // references are part of the count checked below.
    const korvEngineStatsS s = probe().now();
    CHILD_CHECK(s.exportCalls == 1);
    CHILD_CHECK(s.attaches == 1 && s.attachedRecords == 1);
    // The cache's reference and the two holders'.
    CHILD_CHECK(s.references == 3);
  });
}

TEST(EngineAccess, StartsOnFirstStartAndStopsOnLastStop) {
  runWithEngine([] {
    CHILD_CHECK(mzComEngineStop() == 1);  // no start yet: changes nothing
    CHILD_CHECK(mzComEngineStart(3) == 0);
    // A nested start only raises the count and returns 1. Its argument is dropped, which is why
    // the last start argument below is still 3 and not 4.
    CHILD_CHECK(mzComEngineStart(4) == 1);
    CHILD_CHECK(mzComEngineStartCount() == 2);
    CHILD_CHECK(probe().now().starts == 1 && probe().now().lastStartArgument == 3);
    CHILD_CHECK(mzComModuleServerState().state == 2);

    // The count goes from 2 to 1 and the engine keeps running. A stop without any start also
    // returns 1, so only 0 tells the caller that the engine was really stopped.
    CHILD_CHECK(mzComEngineStop() == 1);
    CHILD_CHECK(probe().now().stops == 0);
    CHILD_CHECK(mzComEngineStop() == 0);
    korvEngineStatsS s = probe().now();
    // The last stop also detaches the module and drops the cached reference, so the count reaches
    // 0 only because nothing in this test holds an engine pointer.
    CHILD_CHECK(s.stops == 1 && s.detaches == 1 && s.references == 0);
    CHILD_CHECK(mzComModuleServerState().state == 0 && mzComModuleServerState().engine == nullptr);
    CHILD_CHECK(mzComEngineStop() == 1);

    // After a full stop a new start obtains the engine again and starts it again.
    CHILD_CHECK(mzComEngineStart(5) == 0);
    s = probe().now();
    // The full stop emptied the cache, hence the second export call. One attached record, not two,
    // shows that the first attachment was undone before the new one.
    CHILD_CHECK(s.exportCalls == 2 && s.starts == 2 && s.attachedRecords == 1);
    CHILD_CHECK(mzComEngineStop() == 0);
  });
}

TEST(EngineAccess, FailedStartsLeaveTheCountSoALaterStartTriesAgain) {
  runWithEngine([] {
    probe().failExports(1);
    // A failure to obtain the engine returns 1, the same value as a successful nested start. The
    // count tells them apart: 0 here, 2 or more after a nested start.
    CHILD_CHECK(mzComEngineStart(0) == 1);
    CHILD_CHECK(mzComEngineStartCount() == 0);

    // Here the engine is obtained but its start fails, and the engine's own code 7 comes back to
    // the caller unchanged.
    probe().failStarts(1, 7);
    CHILD_CHECK(mzComEngineStart(0) == 7);
    CHILD_CHECK(mzComEngineStartCount() == 0);
    CHILD_CHECK(probe().now().started == 0);

    CHILD_CHECK(mzComEngineStart(0) == 0);
    CHILD_CHECK(mzComEngineStartCount() == 1);
    // A result of 0 proves that the count was exactly 1. Had a failed start above been counted,
    // this stop would return 1 and leave the engine running.
    CHILD_CHECK(mzComEngineStop() == 0);
  });
}

TEST(EngineAccess, ExitCallbackStopsAndReleasesAnEngineNeverStopped) {
  runWithEngine([] {
    CHILD_CHECK(mzComEngineStart(0) == 0);
    // Running the callbacks by hand leaves the process alive, so the counters can still be read
    // afterwards.
    mzRunExitCallbacks();
    const korvEngineStatsS s = probe().now();
    CHILD_CHECK(s.stops == 1 && s.detaches == 1 && s.references == 0);
    CHILD_CHECK(mzComModuleServerState().engine == nullptr);
  });
}

TEST(EngineAccess, WrappersReturnTheirAbsenceResultsWithoutAnEngine) {
  runWithEngine([] {
    // A failed attempt is not remembered and the next call tries again, so the number of failures
    // must exceed the number of engine calls below.
    probe().failExports(1000);
    mzComPtrT<mzIComEngine> engine;
    CHILD_CHECK(mzComGetEngineRemote(engine) == 1 && !engine);
    uint32_t cookie = 9;
    mzIIDS key = mzIIDSConst("k");
    CHILD_CHECK(mzComEngineWaitEvents(1) == 1);
    CHILD_CHECK(mzComRegisterClassObject(IID_mzIClassFactory(), nullptr, 0, cookie) == 1);
    CHILD_CHECK(mzComRevokeClassObject(1) == 1);
    CHILD_CHECK(mzComRegisterObjectByName(nullptr, "x", 0, cookie) == 1);
    CHILD_CHECK(mzComRevokeObject(1) == 1);
    CHILD_CHECK(mzComServiceFrameworkCall() == 1);
    CHILD_CHECK(mzComServiceFrameworkCall(1, 2) == 1);
    CHILD_CHECK(mzComEngineFactoryCall(1, 2, 3, 4) == 1);
    CHILD_CHECK(mzComMarshallerSetValue(1) == 1);
    // Calls that report a status answer 1 without an engine, while getters answer 0 or null. A
    // caller can't tell a getter's absence result from a real 0.
    CHILD_CHECK(mzComMarshallerGetValue() == 0);
    CHILD_CHECK(mzComMarshallerRegisterFirst(&key, &key, nullptr) == 1);
    CHILD_CHECK(mzComExternalConStateGet() == 0);
    CHILD_CHECK(mzComExternalConStateGetObject() == nullptr);
    CHILD_CHECK(mzComExternalConStateV2Get() == 0);
    CHILD_CHECK(mzComMutexMgrCall(nullptr) == 1);
    CHILD_CHECK(mzComSharedMemoryMgrCall(nullptr, 1, 0, nullptr) == 1);
    CHILD_CHECK(mzComObjectStubCall(nullptr, 1) == 1);
    CHILD_CHECK(mzComEngineStart(0) == 1 && mzComEngineStartCount() == 0);
    CHILD_CHECK(probe().now().references == 0);
  });
}

// ---------------------------------------------------------------------------------------------
TEST(EngineWrappers, RegisterObjectsByNameAndClassObjects) {
  runWithEngine([] {
    mzComObjPtrT<TestObjectC> app(new TestObjectC("appIface"));
    // 40 characters: the first 31 are the name.
    const char* longName = "KorvCad.Application.Registered.ByItsName";
    uint32_t cookie = 0;
    CHILD_CHECK(mzComRegisterObjectByName(app.get(), longName, 4, cookie) == 0 && cookie != 0);
    CHILD_CHECK(probe().now().lastRegisterFlags == 4);
    mzComPtrT<mzIUnknown> found;
    mzIIDS cut;
    // The lookup record is built from the first 31 characters, "KorvCad.Application.Registered."
    // with its final dot. Finding the object under it shows that registration cut the name at the
    // same place.
    mzComNameRecord(cut, std::string(longName, 31).c_str());
    CHILD_CHECK(mzComCreateInstanceExByRecord(cut, mzIIDSConst("appIface"), 0, found.slot(), 0) == 0);
    CHILD_CHECK(found.get() == static_cast<mzIUnknown*>(app.get()));
    // The lookup's reference must go before the count check below, which expects app to be the
    // only holder left.
    found = nullptr;
    CHILD_CHECK(mzComRevokeObject(cookie) == 0);
    // A cookie is good for one revoke; using it again returns 1 and leaves the object's count
    // alone.
    CHILD_CHECK(mzComRevokeObject(cookie) == 1);
    CHILD_CHECK(app->refCount() == 1);

    // The framework-object form registers the object's mzIUnknown as class factory.
    mzComObjPtrT<TestObjectC> factory(new TestObjectC());
    CHILD_CHECK(mzComRegisterClassObject(factory.get(), cookie) == 0);
    CHILD_CHECK(probe().now().classObjects == 1);
    CHILD_CHECK(mzComRevokeClassObject(cookie) == 0);
    CHILD_CHECK(probe().now().classObjects == 0 && factory->refCount() == 1);
  });
}

TEST(EngineWrappers, ServiceFrameworkFindsServicesByName) {
  runWithEngine([] {
    mzComObjPtrT<TestObjectC> service(new TestObjectC());
    const mzIIDS name = mzIIDSConst("KorvCad.Service");
    mzComPtrT<mzIUnknown> found;
    // Four values: the last two register the service, the first two look it up.
    CHILD_CHECK(mzComServiceFrameworkCall(reinterpret_cast<intptr_t>(&name), reinterpret_cast<intptr_t>(&found.slot()),
                                          reinterpret_cast<intptr_t>(&name),
                                          reinterpret_cast<intptr_t>(static_cast<mzIUnknown*>(service.get()))) == 0);
    CHILD_CHECK(found.get() == static_cast<mzIUnknown*>(service.get()));
    found = nullptr;
    // Differs from the registered name only in case and must still find the service, so names are
    // compared without regard to case.
    const mzIIDS other = mzIIDSConst("korvcad.SERVICE");
    CHILD_CHECK(mzComServiceFrameworkCall(reinterpret_cast<intptr_t>(&other), reinterpret_cast<intptr_t>(&found.slot())) ==
                0);
    CHILD_CHECK(found);
    const mzIIDS missing = mzIIDSConst("Other.Service");
    found = nullptr;
    CHILD_CHECK(mzComServiceFrameworkCall(reinterpret_cast<intptr_t>(&missing),
                                          reinterpret_cast<intptr_t>(&found.slot())) == 1);
    // Without values the call runs the services. The count of 1 shows that the three calls with
    // values above did not count as runs.
    CHILD_CHECK(mzComServiceFrameworkCall() == 0 && probe().now().serviceRuns == 1);
    CHILD_CHECK(mzComEngineFactoryCall(1, 2, 3, 4) == 0);
    const korvEngineStatsS s = probe().now();
    CHILD_CHECK(s.lastFactoryCall[0] == 1 && s.lastFactoryCall[3] == 4);
    probe().reset();  // gives the service back
    CHILD_CHECK(service->refCount() == 1);
  });
}

TEST(EngineWrappers, MarshallerAndManagersPassTheirValuesThrough) {
  runWithEngine([] {
    CHILD_CHECK(mzComMarshallerSetValue(1) == 0);
    CHILD_CHECK(mzComMarshallerGetValue() == 1);
    const mzIIDS key = mzIIDSConst("Key.Class"), value = mzIIDSConst("Value.Class");
    CHILD_CHECK(mzComMarshallerRegisterSecond(&key, &value, nullptr) == 0);
    // The 2 selects the pairs stored by the second register call; the value registered for the key
    // is copied into stored.
    mzEngineIIDS stored{};
    CHILD_CHECK(probe().pair(2, "Key.Class", &stored) == 0 && std::strcmp(stored.data, "Value.Class") == 0);

    CHILD_CHECK(mzComEngineStart(0) == 0);
    CHILD_CHECK(mzComExternalConStateGet() == 1);
    CHILD_CHECK(mzComExternalConStateGetObject() == &mzComModuleServerState());
    CHILD_CHECK(mzComExternalConStateV2Get() == 1);
    // This last stop releases the engine, so the manager calls below obtain it anew. The single
    // reference checked at the end belongs to that new cache entry.
    CHILD_CHECK(mzComEngineStop() == 0);

    void* first = nullptr;
    void* second = nullptr;
    CHILD_CHECK(mzComMutexMgrCall(&first) == 0 && first != nullptr);
    // The long form with this name and 1 must reach the same object as the short form above, so
    // the short form's defaults have to stay equal to these values.
    CHILD_CHECK(mzComMutexMgrCall(mzIIDSConst("MZIIDEMTPY"), 1, &second) == 0 && second == first);
    CHILD_CHECK(*static_cast<int32_t*>(first) == 32768);
    const mzIIDS block = mzIIDSConst("Block");
    void* memory = nullptr;
    CHILD_CHECK(mzComSharedMemoryMgrCall(const_cast<mzIIDS*>(&block), 8, 0, &memory) == 0 && memory);
    CHILD_CHECK(probe().now().references == 1);  // only the cache's: every wrapper gave its references back
  });
}

// An object answering "mzIComObjectStub": position 7 records its value.
class StubC : public mzComBaseC, public mzIComObjectStub {
 public:
  int32_t queryInterface(const mzIIDS& id, mzIUnknown*& out) override {
    if (mzIIDSEqual(id, IID_mzIComObjectStub())) {
      // Both bases lead to an mzIUnknown, so the inner cast picks the one inside mzIComObjectStub.
      // The caller turns the answer back into that interface; the pointer from the mzComBaseC side
      // would have the wrong method table.
      mzComSlotAssign(out, static_cast<mzIUnknown*>(static_cast<mzIComObjectStub*>(this)));
      return 0;
    }
    return mzComBaseC::queryInterface(id, out);
  }
  // Both bases declare the counting methods. Forwarding them to mzComBaseC gives the object one
  // count, whichever interface a reference was taken through.
  int32_t addRef() override { return mzComBaseC::addRef(); }
  int32_t release() override { return mzComBaseC::release(); }
  // These fill positions 3 to 6, after the three mzIUnknown methods at 0 to 2. They return 1, so a
  // call landing on one of them would not pass for the 0 of position 7.
  int32_t reserved3() override { return 1; }
  int32_t reserved4() override { return 1; }
  int32_t reserved5() override { return 1; }
  int32_t reserved6() override { return 1; }
  int32_t call(int32_t value) override {
    last = value;
    return 0;
  }
  int32_t last = 0;
};

// Needs no engine and no fresh process: the call works on the object's own interface, so plain
// expectations are enough.
TEST(EngineWrappers, ObjectStubCallReachesTheObjectsStub) {
  mzComObjPtrT<StubC> stub(new StubC());
  EXPECT_EQ(mzComObjectStubCall(static_cast<mzComBaseC*>(stub.get()), 42), 0);
  EXPECT_EQ(stub->last, 42);
  mzComObjPtrT<TestObjectC> plain(new TestObjectC());
  // An object that does not answer the stub interface gives 1 instead of a call.
  EXPECT_EQ(mzComObjectStubCall(plain.get(), 1), 1);
  EXPECT_EQ(stub->refCount(), 1);
}

// ---------------------------------------------------------------------------------------------
TEST(TokenLock, ReadersShareWritersExcludeAndTokensReenter) {
  mzTokenLockC lock;
  // Token 0 asks for a new token, and the result must be kept, because re-entering and unlocking
  // both go by it.
  const int32_t r1 = lock.lockShared(0);
  const int32_t r2 = lock.lockShared(0);
  EXPECT_NE(r1, 0);
  EXPECT_NE(r1, r2);
  EXPECT_EQ(lock.lockShared(r1), r1);
  // The second reader has to leave first. With r2 still reading, the exclusive request below would
  // wait, and this single thread could never release it.
  lock.unlock(r2);
  EXPECT_EQ(lock.lockExclusive(r1), r1) << "the only reader may also write";
  // Holds are not counted per token: r1 was locked shared twice and exclusive once, yet one unlock
  // drops them all.
  lock.unlock(r1);
  EXPECT_FALSE(lock.holdsShared(r1) || lock.holdsExclusive(r1));

  const int32_t w = lock.lockExclusive(0);
  EXPECT_NE(w, r1);
  EXPECT_EQ(lock.lockExclusive(w), w);
  EXPECT_EQ(lock.lockShared(w), w) << "a writing token may read";
  lock.unlock(w);

  // A nested guard over a token that already holds the lock leaves the outer hold in place.
  mzTokenLockGuardC outer(lock, mzTokenLockGuardC::Exclusive);
  { mzTokenLockGuardC inner(lock, mzTokenLockGuardC::Exclusive, outer.token()); }
  // The inner guard has already been destroyed here. Since one unlock drops every hold of a token,
  // a guard given a token that already holds the lock must not unlock it at its end.
  EXPECT_TRUE(lock.holdsExclusive(outer.token()));
}

TEST(TokenLock, ExclusiveWaiterKeepsProcessingEngineEvents) {
  runWithEngine([] {
    mzTokenLockC lock;
    const int32_t held = lock.lockExclusive(0);
    std::atomic<uint32_t> waiterThread{0};
    std::atomic<bool> pumped{false};
    std::atomic<int32_t> got{0};
    std::thread waiter([&] {
      // The thread publishes its id before it blocks, so the main thread knows where to post; 0
      // means not yet published.
      waiterThread = probe().threadId();
      got = lock.lockExclusive(0);
    });
    while (waiterThread == 0) std::this_thread::yield();
    // The event may arrive before or during the wait. Either way the waiter does nothing else that
    // could process it, so the flag turning true proves that lockExclusive did.
    probe().post(waiterThread, [](void* flag) { *static_cast<std::atomic<bool>*>(flag) = true; }, &pumped);
    while (!pumped) std::this_thread::yield();
    // Processing an event must not let the waiter through: the lock is still held, so no token has
    // been handed out.
    CHILD_CHECK(got == 0);
    lock.unlock(held);
    // Joining first makes sure that got has its final value, and that the thread is done with the
    // locals it captured by reference.
    waiter.join();
    CHILD_CHECK(got != 0 && got != held);
  });
}

}  // namespace
