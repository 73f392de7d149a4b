/*
 * Drives the counted objects and interface holders through small local classes that record what
 * happens to them. TrackedObject writes its tear-down into a Tracker that outlives it, and
 * TestIfaceObject counts the interface queries it gets, so the tests can read both after holders
 * were built, copied, moved and released. The mzComPtrT holders reach an object through
 * queryInterface, addRef and release, and the reference counts show whether one took or gave back
 * too much. Plain counting comes first, then aggregation, dispatch objects and the wrapper
 * template, and last six threads that share two holders.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "KorvCore/loader/mzcombase.h"
#include "KorvCore/loader/mzcomptr.h"

namespace {

constexpr mzIIDS kTestIfaceId = mzIIDSConst("mzITestIface");
const mzIIDS& IID_mzITestIface() { return kTestIfaceId; }

class mzITestIface : public mzIUnknown {
 public:
  virtual int32_t value() = 0;

 protected:
  // Protected and not virtual, so code that has just the interface cannot delete the object and
  // has to call release.
  ~mzITestIface() = default;
};

}  // namespace

// Stands outside the unnamed namespace and ahead of the first mzComPtrT<mzITestIface>, which needs
// the interface's id to query for it.
MZ_INTERFACE_ID(mzITestIface, IID_mzITestIface)

namespace {

// Counted object that records its tear-down.
struct Tracker {
  int finalReleases = 0;
  // Starts at -1, a count no object has, so a final release that did not run cannot pass for one
  // that did.
  int countDuringFinalRelease = -1;
  int destroyed = 0;
};

class TrackedObject : public mzComBaseC {
 public:
  // Keeps a reference, not a copy: the tests read the numbers after the object is gone, so the
  // tracker must live longer.
  explicit TrackedObject(Tracker& tracker) : m_tracker(tracker) {}
  ~TrackedObject() override { ++m_tracker.destroyed; }
  void finalRelease() override {
    ++m_tracker.finalReleases;
    // The expected value is 1: the object still counts one reference while it tears down, which
    // lets a holder inside this method go up to 2 and back without reaching zero.
    m_tracker.countDuringFinalRelease = refCount();
    // A holder taken and dropped during tear-down must not destroy the object again.
    mzComObjPtrT<TrackedObject> again(this);
  }

 private:
  Tracker& m_tracker;
};

// Implements the test interface and "mzIUnknown" on its own, and counts the queries it receives.
class TestIfaceObject : public mzComBaseC, public mzITestIface {
 public:
  int32_t queryInterface(const mzIIDS& id, mzIUnknown*& out) override {
    // Counted before the id is compared, so queries that fail are included.
    ++queries;
    if (mzIIDSEqual(id, IID_mzITestIface())) {
      // The object contains mzIUnknown twice. Going through mzITestIface gives the pointer that
      // belongs to this interface, which a holder can cast back to it.
      mzComSlotAssign(out, static_cast<mzIUnknown*>(static_cast<mzITestIface*>(this)));
      return 0;
    }
    return mzComBaseC::queryInterface(id, out);
  }
  int32_t addRef() override { return mzComBaseC::addRef(); }
  int32_t release() override { return mzComBaseC::release(); }
  int32_t value() override { return 42; }
  int queries = 0;
};

class DispatchObject : public mzComDispatchBaseC {
 public:
  uint32_t invokeByName(const mzComStringC&, uint32_t, const mzComVariantArrayC&, mzComVariantC&,
                        mzComPtrT<mzIException>&) override {
    return 4;
  }
};

class WrappedImpl : public mzITestIface, public PMemManager {
 public:
  // Takes a pointer to the caller's counter, which has to outlive the object because the
  // destructor writes to it.
  explicit WrappedImpl(int* destroyed) : m_destroyed(destroyed) {}
  virtual ~WrappedImpl() { ++*m_destroyed; }
  int32_t value() override { return 7; }

 private:
  int* m_destroyed;
};
using WrappedObject = defMZCOMWrapperNewT<WrappedImpl, mzITestIface>;

}  // namespace

TEST(MzComBase, LastReleaseFinalisesOnceThenDestroys) {
  Tracker tracker;
  // No holder is used: a new object starts at count 0 and the test takes and gives its references
  // by hand.
  auto* object = new TrackedObject(tracker);
  EXPECT_EQ(object->refCount(), 0);
  EXPECT_EQ(object->addRef(), 1);
  EXPECT_EQ(object->addRef(), 2);
  EXPECT_EQ(object->release(), 1);
  EXPECT_EQ(tracker.finalReleases, 0);
  // The object is gone after this line, so from here on just the tracker may be read.
  EXPECT_EQ(object->release(), 0);
  EXPECT_EQ(tracker.finalReleases, 1);
  EXPECT_EQ(tracker.countDuringFinalRelease, 1);
  EXPECT_EQ(tracker.destroyed, 1);
}

TEST(MzComBase, ReleaseRefWithKeepAliveLeavesTheObject) {
  Tracker tracker;
  auto* object = new TrackedObject(tracker);
  object->addRef();
  // With true the count falls to 0 without finalising or deleting. The object stays usable, and
  // the next addRef takes it from 0 to 1 again.
  EXPECT_EQ(object->releaseRef(true), 0);
  EXPECT_EQ(tracker.finalReleases, 0);
  EXPECT_EQ(tracker.destroyed, 0);
  object->addRef();
  EXPECT_EQ(object->releaseRef(false), 0);
  EXPECT_EQ(tracker.destroyed, 1);
}

TEST(MzComBase, QueryAnswersUnknownOnlyAndLeavesOutOtherwise) {
  Tracker tracker;
  mzComObjPtrT<TrackedObject> object(new TrackedObject(tracker));
  mzIUnknown* out = nullptr;
  EXPECT_EQ(object->queryInterface(IID_mzIUnknown(), out), 0);
  EXPECT_EQ(out, static_cast<mzIUnknown*>(object.get()));
  // One reference belongs to the holder and one came with the successful query, which
  // mzComSlotRelease gives back below.
  EXPECT_EQ(object->refCount(), 2);
  mzIUnknown* before = out;
  EXPECT_EQ(object->queryInterface(IID_mzIException(), out), 1);
  EXPECT_EQ(out, before);  // untouched
  mzComSlotRelease(out);
  EXPECT_EQ(object->refCount(), 1);
}

TEST(MzComBase, AggregatedObjectDefersToItsOuterObject) {
  Tracker innerTracker;
  mzComObjPtrT<TestIfaceObject> outer(new TestIfaceObject());
  auto* inner = new TrackedObject(innerTracker);
  // From here inner passes its counting and unanswered queries to outer. Its own count is not
  // used, so no holder keeps it alive.
  inner->setOuter(outer->controllingUnknown());
  EXPECT_EQ(inner->controllingUnknown(), outer->controllingUnknown());

  // outer had 1 from its holder, so a reference taken through inner makes it 2.
  EXPECT_EQ(inner->addRef(), 2);  // the outer object's count
  EXPECT_EQ(outer->refCount(), 2);
  EXPECT_EQ(inner->release(), 1);

  // The holder queries inner, which does not know the interface. The request goes on to outer, and
  // that is why value() gives 42.
  mzComPtrT<mzITestIface> viaInner(static_cast<mzIUnknown*>(inner));  // not answered by inner itself
  ASSERT_TRUE(viaInner);
  EXPECT_EQ(viaInner->value(), 42);
  mzComPtrT<mzIUnknown> identity(static_cast<mzIUnknown*>(inner));
  EXPECT_EQ(identity.get(), outer->controllingUnknown());
  identity.release();
  viaInner.release();
  delete inner;  // the inner object's life is its owner's business
  // Deleting directly does not pass through release, so finalRelease must not have run.
  EXPECT_EQ(innerTracker.finalReleases, 0);
}

TEST(MzComDispatchBase, AnswersDispatchWithItsSecondBase) {
  mzComObjPtrT<DispatchObject> object(new DispatchObject());
  // Building a holder from a holder of another type queries the object, and success adds the
  // second reference.
  mzComPtrT<mzIDispatch> dispatch(object);
  ASSERT_TRUE(dispatch);
  EXPECT_EQ(dispatch.get(), object->dispatchInterface());
  EXPECT_EQ(object->refCount(), 2);
  dispatch->addRef();  // through the second base lands on the one count
  EXPECT_EQ(object->refCount(), 3);
  dispatch->release();

  mzComPtrT<mzIUnknown> unknown(dispatch);
  EXPECT_EQ(unknown.get(), object->controllingUnknown());

  // A failed query releases what the slot held.
  mzComPtrT<mzIUnknown> slotHolder(unknown);
  // The four references are object, dispatch, unknown and slotHolder.
  EXPECT_EQ(object->refCount(), 4);
  EXPECT_EQ(object->queryInterface(IID_mzIException(), slotHolder.slot()), 1);
  EXPECT_FALSE(slotHolder);
  EXPECT_EQ(object->refCount(), 3);
}

TEST(DefMzComWrapperNew, CountsInItsSharedBaseAndDeletesAtZero) {
  int destroyed = 0;
  // create passes its argument on to the constructor of WrappedImpl; the new object is then taken
  // over by the first holder.
  WrappedObject* object = WrappedObject::create(&destroyed);
  ASSERT_NE(object, nullptr);
  {
    // The holders live in this inner block, so its end drops the last reference and destroyed can
    // be checked right after it.
    mzComPtrT<mzITestIface> iface(static_cast<mzITestIface*>(object));
    EXPECT_EQ(iface->value(), 7);
    mzComPtrT<mzIUnknown> unknown(iface);
    ASSERT_TRUE(unknown);
    mzComPtrT<mzITestIface> again(unknown);
    EXPECT_EQ(again.get(), iface.get());
    // The wrapper was not given this interface, so the holder stays empty and adds no count.
    mzComPtrT<mzIDispatch> none(iface);
    EXPECT_FALSE(none);
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(MzComPtr, QueryConstructionAndBalancedCounts) {
  auto* object = new TestIfaceObject();
  mzComObjPtrT<TestIfaceObject> keep(object);

  mzComPtrT<mzIUnknown> empty;
  mzComPtrT<mzITestIface> fromEmpty(empty);
  EXPECT_FALSE(fromEmpty);

  // Two casts are needed because TestIfaceObject reaches mzIUnknown through both of its bases.
  mzComPtrT<mzIUnknown> unknown(static_cast<mzIUnknown*>(static_cast<mzComBaseC*>(object)));
  EXPECT_EQ(object->queries, 1);  // the unknown holder asks for "mzIUnknown"
  mzComPtrT<mzITestIface> iface(unknown);
  EXPECT_EQ(object->queries, 2);
  ASSERT_TRUE(iface);
  EXPECT_EQ(iface->value(), 42);
  mzComPtrT<mzIException> missing(unknown);
  EXPECT_FALSE(missing);
  EXPECT_EQ(object->refCount(), 3);  // keep, unknown, iface

  mzComPtrT<mzITestIface> copy(iface);
  EXPECT_EQ(object->refCount(), 4);
  copy = copy;  // self-assignment changes nothing
  copy = iface;  // same pointer: nothing changes
  EXPECT_EQ(object->refCount(), 4);
  // release returns the count that remains: 4 before, 3 after.
  EXPECT_EQ(copy.release(), 3);
  EXPECT_EQ(copy.release(), 0);  // nothing left to release

  // Moving hands the reference over, so the count stays at 3 with moved in the place of iface.
  mzComPtrT<mzITestIface> moved(std::move(iface));
  EXPECT_FALSE(iface);
  EXPECT_EQ(object->refCount(), 3);
  moved = nullptr;
  unknown = nullptr;
  EXPECT_EQ(object->refCount(), 1);
}

TEST(MzComPtr, ConcurrentAssignAndReleaseKeepCountsBalanced) {
  constexpr int kObjects = 4;
  Tracker trackers[kObjects];
  std::vector<mzComObjPtrT<TrackedObject>> objects;
  // The vector keeps one reference to each object during the whole run, so none may be destroyed
  // early and the raw pointers taken below stay valid.
  for (auto& t : trackers) objects.emplace_back(new TrackedObject(t));

  // These two holders are read and written by all threads with no lock, so the holders themselves
  // must keep pointer and count in step.
  mzComObjPtrT<TrackedObject> shared;
  mzComPtrT<mzIUnknown> sharedIface;
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 3000; ++i) {
        // As 3 and 4 share no factor, each action meets each object. The sums 0, 3, 6 and 9, for
        // instance, assign objects 0, 3, 2 and 1.
        TrackedObject* pick = objects[(t + i) % kObjects].get();
        switch ((t + i) % 3) {
          case 0:
            shared = pick;
            sharedIface = static_cast<mzIUnknown*>(pick);
            break;
          case 1:
            shared.release();
            sharedIface.release();
            break;
          default: {
            // Copies a holder that another thread may be emptying at that moment, so the copy has
            // to secure its reference before the old one is dropped.
            mzComObjPtrT<TrackedObject> local(shared);
            mzComPtrT<mzIUnknown> localIface(sharedIface);
          }
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  // The shared holders may still hold an object, so they are emptied before the counts are
  // compared with 1.
  shared.release();
  sharedIface.release();
  for (int i = 0; i < kObjects; ++i) {
    EXPECT_EQ(objects[i]->refCount(), 1) << i;
    EXPECT_EQ(trackers[i].destroyed, 0);
  }
  // Drops the vector's references, the last ones, so each object must now finalise and die exactly
  // once.
  objects.clear();
  for (auto& t : trackers) {
    EXPECT_EQ(t.destroyed, 1);
    EXPECT_EQ(t.finalReleases, 1);
  }
}
