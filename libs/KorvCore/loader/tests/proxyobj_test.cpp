// Proxy objects: counting with and without an outer object, interface queries, casts by class name,
// member maps, the per-object lock, parameter lists with write-back and typed proxy pointers.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "KorvCore/loader/mzcombase.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvCore/loader/mzvariant.h"
#include "KorvCore/loader/proxyobj.h"

namespace {

class ProxyObj : public ::testing::Test {
 protected:
  // Set once before the first test of the suite; the 0 leaves a value already in the environment
  // untouched.
  static void SetUpTestSuite() { setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 0); }
};

// Fills the stub column of the method tables. These tests look at records and maps and call no
// member through them, so it has nothing to do.
void noStub(void*, proxyAutoParaListC&, proxyAutoTypeCastC&, proxySignatureT*, bool) {}

// A base with two entries whose names differ only in case, and a derived class without members.
class BaseProxyC : public proxyObjectC {
  PROXY_DECLARE_CLASS(BaseProxyC)
 public:
  // The two constructors differ only in pointer type, so a bare nullptr would be ambiguous. The
  // default argument makes a plain proxy with neither a counter nor an outer object.
  explicit BaseProxyC(int* destroyed = nullptr) : m_destroyed(destroyed) {}
  explicit BaseProxyC(mzIUnknown* outer) : proxyObjectC(outer) {}
  // Bumps the test's counter, which makes destruction visible after the object itself is gone.
  ~BaseProxyC() override {
    if (m_destroyed) ++*m_destroyed;
  }

 private:
  int* m_destroyed = nullptr;
};
// The argument counts 2 and 3 are what tells the two case variants apart once they share one entry
// in the member map.
const proxyMethodS kBaseMethods[] = {
    {"TerminateCadInstanceExclusive", proxyKindCall, 2, &noStub},
    {"TerminatecadInstanceExclusive", proxyKindCall, 3, &noStub},
    {"Other", proxyKindGet, 0, &noStub},
    {nullptr, 0, 0, nullptr},
};
PROXY_DEFINE_CLASS(BaseProxyC, proxyObjectC, "BaseProxyC", kBaseMethods)

class DerivedProxyC : public BaseProxyC {
  PROXY_DECLARE_CLASS(DerivedProxyC)
};
// Just the end marker, so whatever the derived class's member map holds must come from its base.
const proxyMethodS kNoMethods[] = {{nullptr, 0, 0, nullptr}};
PROXY_DEFINE_CLASS(DerivedProxyC, BaseProxyC, "DerivedProxyC", kNoMethods)

class FreeProxyC : public proxyObjectC {
  PROXY_DECLARE_CLASS(FreeProxyC)
};
// The free-threaded mark is a bit combined with the kind, set per member; the affinity test shows
// its effect on the whole class.
const proxyMethodS kFreeMethods[] = {
    {"Anywhere", proxyKindCall | proxyKindFreeThreaded, 0, &noStub},
    {nullptr, 0, 0, nullptr},
};
PROXY_DEFINE_CLASS(FreeProxyC, proxyObjectC, "FreeProxyC", kFreeMethods)

// An outer object that counts the references passed on to it.
class OuterC : public mzComBaseC {
 public:
  // Totals of calls, which only grow, unlike the reference count that the base class keeps. Both
  // overrides still forward to the base, so refCount() stays correct.
  std::atomic<int> adds{0}, releases{0};
  int32_t addRef() override {
    ++adds;
    return mzComBaseC::addRef();
  }
  int32_t release() override {
    ++releases;
    return mzComBaseC::release();
  }
};

TEST_F(ProxyObj, CountsAndDestroysAtZero) {
  int destroyed = 0;
  auto* object = new BaseProxyC(&destroyed);
  // A new proxy starts at 0, not 1, so its creator must take the first reference. The release that
  // brings the count back to 0 destroys it.
  EXPECT_EQ(object->refCount(), 0);
  EXPECT_EQ(object->addRef(), 1);
  EXPECT_EQ(object->addRef(), 2);
  EXPECT_EQ(object->release(), 1);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(object->release(), 0);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(ProxyObj, AggregatedProxyPassesReferencesToOuterAndKeepsItsOwnCount) {
  OuterC outer;
  outer.addRef();  // the test's own reference
  auto* inner = new BaseProxyC(static_cast<mzIUnknown*>(&outer));
  // Creation itself adds references to the outer object, so later checks compare against this
  // snapshot and not against 0.
  const int addsAfterCreation = outer.adds.load();  // the proxy holds the outer's identity
  EXPECT_EQ(inner->outer(), static_cast<mzIUnknown*>(&outer));
  EXPECT_EQ(inner->getControllingObject(), static_cast<mzIUnknown*>(&outer));

  inner->addRef();
  EXPECT_EQ(outer.adds.load(), addsAfterCreation + 1);
  const int releasesBefore = outer.releases.load();
  EXPECT_EQ(inner->release(), 0);  // own count reaches 0: destroyed, and outer released too
  EXPECT_GE(outer.releases.load(), releasesBefore + 2);  // the passed-on one and the held identity
  // Only the test's own reference is left, so the proxy gave back all that it took.
  EXPECT_EQ(outer.refCount(), 1);
  outer.releaseRef(true);
}

TEST_F(ProxyObj, QueryInterfaceOrder) {
  OuterC outer;
  outer.addRef();
  BaseProxyC plain;
  BaseProxyC aggregated(static_cast<mzIUnknown*>(&outer));
  // A release down to 0 destroys a proxy, and these two live on the stack. One reference held
  // throughout keeps the query and release pairs below from reaching 0.
  plain.addRef();
  aggregated.addRef();

  mzIUnknown* out = nullptr;
  EXPECT_EQ(plain.queryInterface(IID_mzIUnknown(), out), 0);
  // The expected identity is the mzIUnknown base reached through mzIDispatch, hence the double
  // cast.
  EXPECT_EQ(out, static_cast<mzIUnknown*>(static_cast<mzIDispatch*>(&plain)));
  mzComSlotRelease(out);
  EXPECT_EQ(plain.queryInterface(IID_mzIDispatch(), out), 0);
  mzComSlotRelease(out);
  // Without an outer object an unknown id is refused and the slot stays as it was.
  EXPECT_EQ(plain.queryInterface(IID_mzIException(), out), 1);
  EXPECT_EQ(out, nullptr);

  // With an outer object: "mzIDispatch" is still the proxy, everything else is the outer's.
  EXPECT_EQ(aggregated.queryInterface(IID_mzIDispatch(), out), 0);
  EXPECT_EQ(out, static_cast<mzIUnknown*>(static_cast<mzIDispatch*>(&aggregated)));
  mzComSlotRelease(out);
  EXPECT_EQ(aggregated.queryInterface(IID_mzIUnknown(), out), 0);
  EXPECT_EQ(out, static_cast<mzIUnknown*>(&outer));
  mzComSlotRelease(out);

  // The test's reference, the held identity and the one passed on by aggregated.addRef().
  EXPECT_EQ(outer.refCount(), 3);
  // Dropping the outer object gives back only the held identity, taking the count from 3 to 2; the
  // reference passed on by addRef() stays.
  aggregated.setOuter(nullptr);
  EXPECT_EQ(aggregated.outer(), nullptr);
  EXPECT_EQ(outer.refCount(), 2);
}

TEST_F(ProxyObj, TearOffIdsGoToTheInstalledFactory) {
  auto* object = new BaseProxyC();
  object->addRef();
  mzIUnknown* out = nullptr;
  // The factory below is a lambda without captures, so it can reach only static variables; that is
  // why these two are static.
  static std::vector<std::string> asked;
  static mzComBaseC* tearOff = nullptr;
  tearOff = new mzComBaseC();
  // The test's own reference keeps the tear-off alive while the slots are filled and released. At
  // the end its release must return 0, which shows that no slot reference was left over.
  tearOff->addRef();
  // The earlier factory is kept and put back further down, because the setting is shared by the
  // whole process.
  const proxyTearOffFactoryF previous = proxySetTearOffFactory([](proxyObjectC*, const mzIIDS& id, mzIUnknown*& slot) -> int32_t {
    asked.push_back(id.data);
    mzComSlotAssign(slot, tearOff);
    return 0;
  });
  for (const mzIIDS* id : {&IID_mzIComNativePointer(), &IID_mzIThreadAffinity(), &IID_mzIThreadCreatorInfo(),
                           &IID_mzIComExternalConnection(), &IID_mzIWeakReferable()}) {
    ASSERT_EQ(object->queryInterface(*id, out), 0);
    EXPECT_EQ(out, static_cast<mzIUnknown*>(tearOff));
    mzComSlotRelease(out);
  }
  // Without a factory an id that was just answered is refused and the slot stays null.
  proxySetTearOffFactory(nullptr);
  EXPECT_EQ(object->queryInterface(IID_mzIThreadAffinity(), out), 1) << "no tear-off creator installed";
  EXPECT_EQ(out, nullptr);
  proxySetTearOffFactory(previous);
  // Each of the five ids reached the factory exactly once and in the order asked; the refused
  // query added nothing.
  EXPECT_EQ(asked, (std::vector<std::string>{"mzIComNativePointer", "mzIThreadAffinity", "mzIThreadCreatorInfo",
                                             "mzIComExternalConnection", "mzIWeakReferable"}));
  EXPECT_EQ(tearOff->release(), 0);
  object->release();
}

TEST_F(ProxyObj, CastByClassNameWalksTheBasesExactly) {
  DerivedProxyC object;
  // Each expected address is taken by casting to the named class first, since a base part need not
  // start at the same address as the whole object.
  void* self = static_cast<void*>(static_cast<proxyObjectC*>(&object));
  EXPECT_EQ(object.castByClassName(mzComStringC("proxyObjectC")), self);
  EXPECT_EQ(object.castByClassName(mzComStringC("BaseProxyC")), static_cast<void*>(static_cast<BaseProxyC*>(&object)));
  EXPECT_EQ(object.castByClassName(mzComStringC("DerivedProxyC")), static_cast<void*>(&object));
  // Class names are compared with case, unlike member names. The next check asks for a class that
  // exists but is not among the object's bases.
  EXPECT_EQ(object.castByClassName(mzComStringC("baseproxyc")), nullptr);
  EXPECT_EQ(object.castByClassName(mzComStringC("FreeProxyC")), nullptr);
}

TEST_F(ProxyObj, RecordsAndClassNames) {
  const proxyClassInfoS& root = proxyObjectC::classInfo();
  EXPECT_STREQ(root.className, "proxyObjectC");
  // The root class has no list of bases at all, while its method list exists and holds just the
  // end marker.
  EXPECT_EQ(root.bases, nullptr);
  EXPECT_EQ(root.flags, 2u);
  EXPECT_EQ(root.methods[0].name, nullptr);

  const proxyClassInfoS& derived = DerivedProxyC::classInfo();
  EXPECT_EQ(&derived, &DerivedProxyC::classInfo()) << "completed once";
  ASSERT_NE(derived.bases, nullptr);
  EXPECT_EQ(derived.bases[0], &BaseProxyC::classInfo());
  // The list of bases ends with a null pointer, so code walking it needs no count.
  EXPECT_EQ(derived.bases[1], nullptr);
  EXPECT_EQ(BaseProxyC::classInfo().bases[0], &proxyObjectC::classInfo());
  EXPECT_EQ(derived.creationName, nullptr);
  EXPECT_EQ(derived.create, nullptr);

  DerivedProxyC object;
  EXPECT_EQ(object.getClassInfo(), &derived);
  // Called through a reference to the root class, it still names the object's real class.
  EXPECT_EQ(static_cast<proxyObjectC&>(object).className().toStdString(), "DerivedProxyC");
  EXPECT_EQ(DerivedProxyC::className().toStdString(), "DerivedProxyC");
  EXPECT_STREQ(DerivedProxyC::classId().data, "DerivedProxyC");
  // The id carries the class name in its data while its length field is 0, so the length does not
  // tell how long the name is.
  EXPECT_EQ(DerivedProxyC::classId().length, 0u);
}

TEST_F(ProxyObj, MemberMapsMergeCaseVariantsAndInheritBases) {
  proxyObjectCPrivateCache& cache = proxyObjectCPrivateCache::instance();
  const proxyMemberMapT& derived = cache.memberMapOf(&DerivedProxyC::classInfo());
  EXPECT_EQ(&derived, &cache.memberMapOf(&DerivedProxyC::classInfo())) << "built once per class";
  // The base table has three entries, but the two case variants share one key, which leaves two
  // keys. The derived class adds none.
  ASSERT_EQ(derived.size(), 2u);
  const proxyMemberListT& terminate = derived.at(mzComStringC("terminatecadinstanceexclusive"));
  ASSERT_EQ(terminate.size(), 2u);
  // Each list item pairs the record of the class that declares the member with its table entry,
  // here the base and not the class asked about. The entries keep table order: 2 arguments, then
  // 3.
  EXPECT_EQ(terminate[0].first, &BaseProxyC::classInfo());
  EXPECT_EQ(terminate[0].second->argumentCount, 2);
  EXPECT_EQ(terminate[1].second->argumentCount, 3);

  EXPECT_TRUE(cache.memberMapOf(&proxyObjectC::classInfo()).empty());

  DerivedProxyC object;
  proxyObjectCPrivate* p = object.privateData();
  const mzComStringC other("OTHER");
  // The name is matched without regard to case, and every bit of the mask must be present. "Other"
  // is marked as get only, so asking for get and call together fails.
  EXPECT_TRUE(p->memberHasMarks(&DerivedProxyC::classInfo(), other, proxyKindGet));
  EXPECT_FALSE(p->memberHasMarks(&DerivedProxyC::classInfo(), other, proxyKindGet | proxyKindCall));
  EXPECT_FALSE(p->isMemberFreeThreaded(&DerivedProxyC::classInfo(), other, proxyKindGet));
  // An unknown member answers false even for an empty mask, which no existing mark could fail.
  EXPECT_FALSE(p->memberHasMarks(&DerivedProxyC::classInfo(), mzComStringC("Missing"), 0));
}

TEST_F(ProxyObj, AffinityThread) {
  DerivedProxyC bound;
  EXPECT_EQ(bound.getCreatorThread(), mzCurrentThreadId());
  EXPECT_EQ(bound.getAffinityThread(), mzCurrentThreadId());
  // Any id other than the current thread's would do; it shows that the affinity follows the stored
  // creator and not the calling thread.
  bound.setCreatorThread(4242);
  EXPECT_EQ(bound.getAffinityThread(), 4242u);
  // Clearing the affinity gives 0, meaning no particular thread, but leaves the object lock in
  // use.
  bound.clearThreadAffinity();
  EXPECT_EQ(bound.getAffinityThread(), 0u);
  EXPECT_FALSE(bound.isLockingDisabled());

  FreeProxyC freeClass;  // a free-threaded member makes the whole class callable anywhere
  EXPECT_EQ(freeClass.getAffinityThread(), 0u);
  EXPECT_TRUE(freeClass.privateData()->isFreeThreadedClass(&FreeProxyC::classInfo()));

  DerivedProxyC unlocked;
  // Goes further than clearing the affinity: locking is switched off too, so lockObject() takes
  // nothing and the owner stays 0.
  unlocked.setFreeThreaded();
  EXPECT_TRUE(unlocked.isLockingDisabled());
  unlocked.lockObject();
  EXPECT_EQ(unlocked.privateData()->lockOwner(), 0u);
}

TEST_F(ProxyObj, LockIsReentrantAndOwnedByOneThread) {
  DerivedProxyC object;
  proxyObjectCPrivate* p = object.privateData();
  object.lockObject();
  // A second lock by the same thread does not block; it raises the count to 2, and as many unlocks
  // are needed to free the object.
  object.lockObject();
  EXPECT_EQ(p->lockOwner(), mzCurrentThreadId());
  EXPECT_EQ(p->lockCount(), 2);

  std::thread([&] { object.unlockObject(); }).join();  // not the owner: nothing changes
  EXPECT_EQ(p->lockCount(), 2);
  EXPECT_EQ(p->lockOwner(), mzCurrentThreadId());

  std::atomic<bool> taken{false};
  std::thread other([&] {
    object.lockObject();  // waits for the two unlocks below
    taken = true;
    object.unlockObject();
  });
  object.unlockObject();
  // The first unlock takes the count from 2 to 1 and this thread still owns the lock, so the flag
  // must be false however far the other thread has got.
  EXPECT_FALSE(taken.load());
  object.unlockObject();
  other.join();
  EXPECT_TRUE(taken.load());
  EXPECT_EQ(p->lockOwner(), 0u);
}

// Records its runs into a shared log; answers `ok`.
class RecordingWriteBackC : public proxyWriteBackC {
 public:
  // The log is held by reference, so it must outlive the list: a list may still run its
  // write-backs while being destroyed.
  RecordingWriteBackC(std::string& log, char tag, bool ok) : m_log(log), m_tag(tag), m_ok(ok) {}
  bool writeBack() override {
    // The tag is written before the answer is given, so a failing write-back appears in the log as
    // well.
    m_log += m_tag;
    return m_ok;
  }

 private:
  std::string& m_log;
  char m_tag;
  bool m_ok;
};

// An integer, a string and a double, so that a mixed-up index or a changed type would show.
mzComVariantArrayC threeArguments() {
  mzComVariantArrayC array;
  array.append(mzComVariantC(1)).append(mzComVariantC("two")).append(mzComVariantC(3.5));
  return array;
}

TEST_F(ProxyObj, ParameterListCopiesAndIndexes) {
  proxyAutoParaListC empty;
  EXPECT_EQ(empty.count(), 0);
  // Before any access the last index is -1; afterwards it is the index most recently passed to
  // at().
  EXPECT_EQ(empty.lastIndex(), -1);

  proxyAutoParaListC list(threeArguments());
  ASSERT_EQ(list.count(), 3);
  mzComStringC two;
  EXPECT_EQ(list.at(1).value.getString(two), 0);
  EXPECT_EQ(two.toStdString(), "two");
  EXPECT_EQ(list.lastIndex(), 1);
  // One step below and one step above the valid range 0 to 2. The index is recorded before the
  // throw, so lastIndex() can name the position that failed.
  for (int32_t outside : {-1, 3}) {
    EXPECT_THROW(list.at(outside), proxyAutoTypeCastExceptionC);
    EXPECT_EQ(list.lastIndex(), outside);
  }
  const mzComVariantArrayC back = list.toVariantArray();
  ASSERT_EQ(back.size(), 3u);
  // The copy keeps the type: 3.5 comes back as a double, not as text.
  EXPECT_TRUE(back[2].isDouble());
}

TEST_F(ProxyObj, WriteBackRunsInOrderAndStopsAtTheFirstFailure) {
  std::string log;
  {
    proxyAutoParaListC list(threeArguments());
    list.at(0).setWriteBack(new RecordingWriteBackC(log, 'a', true));
    list.at(1).setWriteBack(new RecordingWriteBackC(log, 'b', false));
    list.at(2).setWriteBack(new RecordingWriteBackC(log, 'c', true));
    // Returns the index of the first failure: 'a' at 0 succeeds, 'b' at 1 fails, so the result is
    // 1 and 'c' is not reached.
    EXPECT_EQ(list.writeBack(), 1);
    EXPECT_EQ(log, "ab");
    // -1 means that nothing failed. The second call does not carry on with 'c' either, as the
    // unchanged log after the block shows.
    EXPECT_EQ(list.writeBack(), -1) << "each write-back runs once";
  }
  EXPECT_EQ(log, "ab") << "the destructor does not run them again";

  log.clear();
  // A list destroyed without an explicit write-back runs them itself and never throws, even on a
  // failure.
  EXPECT_NO_THROW({
    proxyAutoParaListC list(threeArguments());
    list.at(0).setWriteBack(new RecordingWriteBackC(log, 'x', false));
    list.at(2).setWriteBack(new RecordingWriteBackC(log, 'y', true));
  });
  // The failure at index 0 stops the destructor's run as well, so 'y' at index 2 is skipped.
  EXPECT_EQ(log, "x");

  proxyAutoTypeCastC single;
  EXPECT_TRUE(single.writeBack()) << "nothing to write back";
}

TEST_F(ProxyObj, ProxyPtrHoldsOnlyTheRightClass) {
  int destroyed = 0;
  auto* object = new BaseProxyC(&destroyed);
  {
    ProxyPtrT<BaseProxyC> typed = ProxyPtrT<BaseProxyC>::fromNative(object);
    ASSERT_FALSE(typed.isNull());
    EXPECT_EQ(object->refCount(), 1);
    // The object is a BaseProxyC and not the derived class, so the typed pointer comes out null
    // instead of holding a wrong cast.
    ProxyPtrT<DerivedProxyC> wrong = ProxyPtrT<DerivedProxyC>::fromNative(object);
    EXPECT_TRUE(wrong.isNull());
    EXPECT_TRUE(ProxyPtrT<BaseProxyC>::fromNative(nullptr).isNull());
  }
  // The typed pointer held the only reference, so leaving the block destroyed the object, and
  // exactly once.
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
