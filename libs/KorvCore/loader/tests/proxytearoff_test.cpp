// Tear-off interfaces of proxy objects and weak references.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <thread>

#include "KorvCore/loader/proxytearoff.h"
#include "KorvCore/loader/tests/proxytest.h"

namespace {

using proxytest::kNone;
using proxytest::query;

// A minimal proxy class with an empty method table, used as the owner behind the tear-offs. Its
// destructor raises an optional outside counter, so a test can see that the object died without
// touching freed memory. The counter is held as a plain pointer and must outlive the object.
class tearOwnerC : public proxyObjectC {
  PROXY_DECLARE_CLASS(tearOwnerC)

 public:
  tearOwnerC() = default;
  explicit tearOwnerC(std::atomic<int>* destroyed) : m_destroyed(destroyed) {}
  ~tearOwnerC() override {
    if (m_destroyed) m_destroyed->fetch_add(1);
  }

 private:
  std::atomic<int>* m_destroyed = nullptr;
};
PROXY_DEFINE_CLASS(tearOwnerC, proxyObjectC, "tearOwnerC", kNone)

// The add-in installs the tear-off creator at load; this test program installs it per test.
class ProxyTearOff : public ::testing::Test {
 protected:
  // The last argument 0 keeps a BRELLIX value that is already set, so the caller's environment
  // wins over the build's folder.
  static void SetUpTestSuite() { setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 0); }
  void SetUp() override { proxySetTearOffFactory(&mzProxyCreateTearOff); }
  void TearDown() override { proxySetTearOffFactory(nullptr); }
};

}  // namespace

TEST_F(ProxyTearOff, EachQueryMakesATearOffThatCountsOnItsOwner) {
  mzComObjPtrT<tearOwnerC> owner(new tearOwnerC());
  const mzIIDS* ids[] = {&IID_mzIComNativePointer(), &IID_mzIThreadAffinity(), &IID_mzIThreadCreatorInfo(),
                         &IID_mzIComExternalConnection(), &IID_mzIWeakReferable()};
  for (const mzIIDS* id : ids) {
    mzComPtrT<mzIUnknown> first, second;
    ASSERT_EQ(owner->queryInterface(*id, first.slot()), 0) << id->data;
    ASSERT_EQ(owner->queryInterface(*id, second.slot()), 0) << id->data;
    EXPECT_NE(first.get(), second.get()) << id->data;
    EXPECT_EQ(owner->refCount(), 3) << id->data;

    // A tear-off answers nothing itself: every query goes to its owner.
    mzComPtrT<mzIUnknown> identity;
    ASSERT_EQ(first->queryInterface(IID_mzIUnknown(), identity.slot()), 0);
    EXPECT_EQ(identity.get(), static_cast<mzIUnknown*>(static_cast<mzIDispatch*>(owner.get())));
    // The identity pointer holds a reference on the owner itself, so it has to go before the count
    // can fall back to 1.
    identity.release();

    first.release();
    second.release();
    EXPECT_EQ(owner->refCount(), 1) << id->data;
  }
  mzComPtrT<mzIUnknown> none;
  // The owner does not offer mzIWeakRef directly; a weak reference is obtained through the
  // mzIWeakReferable tear-off.
  EXPECT_NE(owner->queryInterface(mzIIDSConst("mzIWeakRef"), none.slot()), 0);
}

TEST_F(ProxyTearOff, ATearOffQueriedThroughAnAggregatedOwnerReachesTheOuterObject) {
  mzComObjPtrT<tearOwnerC> outer(new tearOwnerC());
  mzComObjPtrT<tearOwnerC> inner(new tearOwnerC());
  inner->setOuter(static_cast<mzIDispatch*>(outer.get()));
  mzComPtrT<mzIThreadAffinity> affinity = query<mzIThreadAffinity>(inner.get());
  mzComPtrT<mzIUnknown> identity;
  ASSERT_EQ(affinity->queryInterface(IID_mzIUnknown(), identity.slot()), 0);
  EXPECT_EQ(identity.get(), static_cast<mzIUnknown*>(static_cast<mzIDispatch*>(outer.get())));
  // Both references were obtained while the outer object was set, so they are given back before
  // the aggregation is undone.
  identity.release();
  affinity.release();
  inner->setOuter(nullptr);
}

TEST_F(ProxyTearOff, ThreadAndCreatorAndConnectionTearOffsForwardToTheOwner) {
  mzComObjPtrT<tearOwnerC> owner(new tearOwnerC());
  owner->setCreatorThread(4711);

  uint64_t thread = 0;
  EXPECT_EQ(query<mzIThreadAffinity>(owner.get())->getAffinityThread(thread), 0);
  EXPECT_EQ(thread, 4711u);
  // Clearing the affinity changes what mzIThreadAffinity reports to 0, while the creator thread
  // below stays 4711: the two are separate facts about the owner.
  owner->clearThreadAffinity();
  EXPECT_EQ(query<mzIThreadAffinity>(owner.get())->getAffinityThread(thread), 0);
  EXPECT_EQ(thread, 0u);

  mzComPtrT<mzIThreadCreatorInfo> creator = query<mzIThreadCreatorInfo>(owner.get());
  EXPECT_EQ(creator->reserved3(), 1);
  EXPECT_EQ(creator->getCreatorThread(thread), 0);
  EXPECT_EQ(thread, 4711u);
  creator.release();

  mzComPtrT<mzIComExternalConnection> connection = query<mzIComExternalConnection>(owner.get());
  EXPECT_EQ(connection->addRemoteConnection(mzIIDSConst("channel")), 0u);
  EXPECT_EQ(connection->releaseRemoteConnection(mzIIDSConst("channel"), mzIComExternalConnectionReleaseStateE{}), 0u);
  // The two are the owner pointer and the connection tear-off, so the remote connection calls left
  // no reference behind.
  EXPECT_EQ(owner->refCount(), 2);
}

TEST_F(ProxyTearOff, NativePointersOnlyForThisLibrarysMarker) {
  mzComObjPtrT<tearOwnerC> owner(new tearOwnerC());
  mzComPtrT<mzIComNativePointer> native = query<mzIComNativePointer>(owner.get());
  mzComStringC name;
  EXPECT_EQ(native->getClassName(name), 0);
  EXPECT_EQ(name, mzComStringC("tearOwnerC"));

  // A marker of the test's own has a different address from the library's, which is enough for the
  // request to be refused.
  static const char otherMarker = 0;
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(native->getNativePointer("proxyObjectC", &otherMarker, out), 1);
  EXPECT_EQ(out, reinterpret_cast<void*>(0x1));  // left as it was

  EXPECT_EQ(native->getNativePointer("proxyObjectC", mzProxyModuleMarker(), out), 0);
  EXPECT_EQ(out, static_cast<void*>(static_cast<proxyObjectC*>(owner.get())));
  EXPECT_EQ(native->getNativePointer("tearOwnerC", mzProxyModuleMarker(), out), 0);
  EXPECT_EQ(ProxyPtrT<tearOwnerC>::fromNative(static_cast<proxyObjectC*>(out)).get(), owner.get());
  // The class name is compared with case. Unlike the foreign marker, which leaves the output
  // alone, an unknown name sets it to null.
  EXPECT_EQ(native->getNativePointer("TEAROWNERC", mzProxyModuleMarker(), out), 1);
  EXPECT_EQ(out, nullptr);
}

TEST_F(ProxyTearOff, AWeakReferenceResolvesWhileItsReferableLivesAndThenToNothing) {
  std::atomic<int> destroyed{0};
  mzComObjPtrT<tearOwnerC> owner(new tearOwnerC(&destroyed));
  mzComPtrT<mzIWeakReferable> referable = query<mzIWeakReferable>(owner.get());
  mzComPtrT<mzIWeakRef> weak, again;
  ASSERT_EQ(referable->getWeakReference(weak), 0);
  ASSERT_EQ(referable->getWeakReference(again), 0);
  EXPECT_EQ(weak.get(), again.get());  // one weak reference per referable tear-off
  again.release();

  mzComPtrT<mzIUnknown> resolved;
  ASSERT_EQ(weak->resolve(resolved), 0);
  EXPECT_EQ(resolved.get(), static_cast<mzIUnknown*>(static_cast<mzIDispatch*>(owner.get())));
  resolved.release();

  // Releasing the tear-off ends the weak reference's target even though the owner still lives with
  // a count of 1. Resolving follows the referable, not the owner.
  referable.release();
  EXPECT_EQ(owner->refCount(), 1);
  // The output starts non-null so that the check after the failing resolve proves it was cleared.
  resolved = static_cast<mzIDispatch*>(owner.get());
  EXPECT_EQ(weak->resolve(resolved), 1);
  EXPECT_FALSE(resolved);

  owner.release();
  EXPECT_EQ(destroyed.load(), 1);
  EXPECT_EQ(weak->resolve(resolved), 1);  // the weak reference outlives its target
  EXPECT_FALSE(resolved);
}

// The last release of the referable tear-off races with resolves on another thread: a resolve
// either gets a living object or nothing.
TEST_F(ProxyTearOff, ResolvingRacesSafelyWithTheTargetGoingAway) {
  for (int round = 0; round < 200; ++round) {
    std::atomic<int> destroyed{0};
    // No owning pointer is made here: a new object starts without references, so the referable's
    // reference is the one keeping it alive.
    auto* owner = new tearOwnerC(&destroyed);
    mzComPtrT<mzIWeakReferable> referable = query<mzIWeakReferable>(owner);
    mzComPtrT<mzIWeakRef> weak;
    ASSERT_EQ(referable->getWeakReference(weak), 0);
    std::atomic<bool> go{false};
    std::thread resolver([&] {
      // Spinning until the flag is set brings the first resolve close to the release below, which
      // makes the overlap more likely.
      while (!go.load()) {
      }
      for (;;) {
        mzComPtrT<mzIUnknown> strong;
        // The loop ends at the first failing resolve. That must come, because the main thread
        // drops the referable and both local pointers are released at the end of every pass.
        if (weak->resolve(strong) != 0) break;
        mzComPtrT<mzIThreadAffinity> affinity(strong);  // use the object while holding it
        uint64_t thread = 0;
        if (affinity) affinity->getAffinityThread(thread);
      }
    });
    go.store(true);
    referable.release();  // the owner's last reference: it goes away now or after the resolver's
    // Joining comes before the count is read, since the resolver may hold the last reference and
    // run the destructor on its own thread.
    resolver.join();
    EXPECT_EQ(destroyed.load(), 1);
    mzComPtrT<mzIUnknown> none;
    EXPECT_EQ(weak->resolve(none), 1);
  }
}
