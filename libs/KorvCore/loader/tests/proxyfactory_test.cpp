// The proxy factory: registration with bases, lookups, creation by creation name, enumeration and
// the registration with the engine while the server runs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "KorvCore/loader/mzengine.h"
#include "KorvCore/loader/mzserverstate.h"
#include "KorvCore/loader/proxyfactory.h"
#include "KorvCore/loader/tests/engine_fixture.h"
#include "KorvCore/loader/tests/proxytest.h"

namespace {

using proxytest::kNone;

// A diamond of plain records: A derives from B and C, both derive from D.
extern const proxyClassInfoS kRecB, kRecC, kRecD;
// Base lists end with a null pointer. They hold the addresses of records defined further down,
// which is why those records are declared first.
const proxyClassInfoS* const kBasesA[] = {&kRecB, &kRecC, nullptr};
const proxyClassInfoS* const kBasesBC[] = {&kRecD, nullptr};
const proxyClassInfoS kRecA{"facA", nullptr, kBasesA, kNone, nullptr, 0, nullptr};
const proxyClassInfoS kRecB{"facB", nullptr, kBasesBC, kNone, nullptr, 0, nullptr};
const proxyClassInfoS kRecC{"facC", nullptr, kBasesBC, kNone, nullptr, 0, nullptr};
const proxyClassInfoS kRecD{"facD", nullptr, nullptr, kNone, nullptr, 0, nullptr};

// Creatable classes: one object per request, and one shared instance.
int g_created = 0;

class creatableC : public proxyObjectC {
  PROXY_DECLARE_CLASS(creatableC)
};
proxyObjectC* makeCreatable() {
  // Counts the objects made here and in makeShared together, so a test compares it with an earlier
  // reading and not with a fixed number.
  ++g_created;
  return new creatableC();
}
const proxyClassInfoS& creatableC::classInfo() {
  // The class has two names: the class name and the creation name that requests use. The 0 asks
  // for a new object per request; sharedC passes 1 in the same place and gets one instance for all
  // requests.
  return proxyCompleteClassInfo<creatableC, proxyObjectC>("creatableC", kNone, "Test.Creatable", 0, &makeCreatable);
}

class sharedC : public proxyObjectC {
  PROXY_DECLARE_CLASS(sharedC)
};
proxyObjectC* makeShared() {
  ++g_created;
  return new sharedC();
}
const proxyClassInfoS& sharedC::classInfo() {
  return proxyCompleteClassInfo<sharedC, proxyObjectC>("sharedC", kNone, "Test.Shared", 1, &makeShared);
}

// A creation name without a create function, and a create function that fails.
class namedOnlyC : public proxyObjectC {
  PROXY_DECLARE_CLASS(namedOnlyC)
};
const proxyClassInfoS& namedOnlyC::classInfo() {
  return proxyCompleteClassInfo<namedOnlyC, proxyObjectC>("namedOnlyC", kNone, "Test.NamedOnly");
}
class failingC : public proxyObjectC {
  PROXY_DECLARE_CLASS(failingC)
};
// Stands for a create function that runs but has no object to give; the request must then be
// refused like one for an unknown name.
proxyObjectC* makeNothing() { return nullptr; }
const proxyClassInfoS& failingC::classInfo() {
  return proxyCompleteClassInfo<failingC, proxyObjectC>("failingC", kNone, "Test.Failing", 1, &makeNothing);
}

// Registered by its registration object when the server starts.
class autoRegisteredC : public proxyObjectC {
  PROXY_DECLARE_CLASS(autoRegisteredC)
};
proxyObjectC* makeAuto() { return new autoRegisteredC(); }
const proxyClassInfoS& autoRegisteredC::classInfo() {
  return proxyCompleteClassInfo<autoRegisteredC, proxyObjectC>("autoRegisteredC", kNone, "Test.Auto", 0, &makeAuto);
}

// Collects what an enumeration reports. It lives on the test's stack, so addRef and release return
// a constant and count nothing, and no release can delete it.
class RecorderC : public mzIClassEnumCallback {
 public:
  int32_t queryInterface(const mzIIDS&, mzIUnknown*&) override { return 1; }
  int32_t addRef() override { return 1; }
  int32_t release() override { return 1; }
  int32_t classFound(mzIClassFactory* factory, const mzIIDS& classId, const mzComStringC& modulePath) override {
    // The three lists grow together, so one index describes the same reported class in all of
    // them.
    factories.push_back(factory);
    ids.push_back(classId.data);
    paths.push_back(modulePath.toStdString());
    return 0;
  }
  std::vector<mzIClassFactory*> factories;
  std::vector<std::string> ids;
  std::vector<std::string> paths;
};

// Builds an id that carries a creation name, the only form of id that createInstance serves in
// these tests.
mzIIDS nameRecord(const char* name) {
  mzIIDS id;
  mzComNameRecord(id, name);
  return id;
}

// The factory is one singleton for the whole process, so classes registered by one test are still
// there in the next. The tests therefore look for their own entries and do not count all of them.
proxyFactoryC& factory() { return proxyFactoryC::instance(); }

// Engine-backed strings need the build's engine library.
class ProxyFactory : public ::testing::Test {
 protected:
  // The last argument 0 keeps a value that is already set in the environment.
  static void SetUpTestSuite() { setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 0); }
};

}  // namespace

TEST_F(ProxyFactory, RegistrationWalksEveryBaseAndCollectsAncestors) {
  int32_t counter = 0;
  RecorderC recorder;
  // Hands over the address of the counter as well; the registrations that follow raise it.
  ASSERT_EQ(factory().privateData()->enumerateClasses(&recorder, &counter), 0);
  factory().registerClass(&kRecA);
  // The walk counts D once for each path of the diamond, through B and through C, although D has a
  // single record.
  EXPECT_EQ(counter, 5);  // A, B, D, C, D
  factory().registerClass(&kRecA);
  EXPECT_EQ(counter, 10);  // a second registration changes nothing but the counter
  // The counter is a local variable, so a null pointer takes its place before the test goes on and
  // the variable ends.
  factory().privateData()->enumerateClasses(&recorder, nullptr);

  // The set holds direct and indirect bases without the class itself, and D appears once in spite
  // of its two paths.
  EXPECT_EQ(factory().ancestorsOf("facA"), (std::set<mzComStringC>{"facB", "facC", "facD"}));
  EXPECT_EQ(factory().ancestorsOf("facB"), (std::set<mzComStringC>{"facD"}));
  EXPECT_TRUE(factory().ancestorsOf("facD").empty());
  for (const char* name : {"facA", "facB", "facC", "facD"}) EXPECT_TRUE(factory().hasClass(name)) << name;

  EXPECT_TRUE(factory().isDerivedFrom("facA", "facD"));
  EXPECT_FALSE(factory().isDerivedFrom("facA", "FACD"));  // exact names
  EXPECT_FALSE(factory().isDerivedFrom("facD", "facA"));
  EXPECT_FALSE(factory().isDerivedFrom("unknownC", "facD"));
  EXPECT_EQ(factory().findClass("facA"), &kRecA);
  EXPECT_EQ(factory().findClass("FACA"), nullptr);

  factory().registerClass(nullptr);  // ignored
}

TEST_F(ProxyFactory, LooksUpCreationNamesNormalisedAndClassNamesExactly) {
  factory().registerClass(&creatableC::classInfo());
  factory().registerClass(&namedOnlyC::classInfo());

  EXPECT_EQ(factory().findByCreationName("TEST.creatable"), &creatableC::classInfo());
  EXPECT_EQ(factory().findByCreationName("creatableC"), nullptr);
  // findClass accepts either name, under different rules: a creation name matches in any letter
  // case, a class name only as it is written. That is why FACA above finds nothing.
  EXPECT_EQ(factory().findClass("test.CREATABLE"), &creatableC::classInfo());
  EXPECT_EQ(factory().findClass("creatableC"), &creatableC::classInfo());
  mzComStringC name;
  EXPECT_TRUE(factory().classNameOf("Test.Creatable", name));
  EXPECT_EQ(name, mzComStringC("creatableC"));
  EXPECT_FALSE(factory().classNameOf("creatableC", name));

  EXPECT_TRUE(factory().canCreate("creatableC"));
  EXPECT_TRUE(factory().hasClass("Test.NamedOnly"));
  // Being registered is not enough to be creatable: the record is found under its creation name
  // but has no create function, so createByName gives null too.
  EXPECT_FALSE(factory().canCreate("Test.NamedOnly"));
  EXPECT_EQ(factory().createByName("namedOnlyC"), nullptr);
  mzComObjPtrT<proxyObjectC> made(factory().createByName("Test.Creatable"));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->className(), mzComStringC("creatableC"));
  EXPECT_TRUE(factory().isDerivedFrom("creatableC", "proxyObjectC"));
}

TEST_F(ProxyFactory, CreateInstanceRefusesWhatItCannotServe) {
  factory().registerClass(&creatableC::classInfo());
  factory().registerClass(&namedOnlyC::classInfo());
  factory().registerClass(&failingC::classInfo());
  mzIClassFactory* classFactory = factory().classFactory();
  engine_fixture::TestObjectC outer;
  // The object lives on the stack; the reference taken here is kept, so that a balanced addRef and
  // release elsewhere does not bring its count to zero.
  outer.addRef();

  mzIIDS raw;
  // The 14 bytes spell a registered creation name, yet the request must fail: the kind of id
  // decides, not its text.
  mzIIDSFromBytes(raw, "Test.Creatable", 14);
  struct CaseS {
    const char* what;
    mzIUnknown* outer;
    mzIIDS id;
  } cases[] = {
      {"outer object", &outer, nameRecord("Test.Creatable")},
      {"raw id", nullptr, raw},
      {"class name", nullptr, nameRecord("creatableC")},
      {"unknown", nullptr, nameRecord("Test.Unknown")},
      {"no create function", nullptr, nameRecord("Test.NamedOnly")},
      {"create function fails", nullptr, nameRecord("Test.Failing")},
  };
  for (const CaseS& c : cases) {
    // A fresh pointer per case, so that the check for an empty result cannot see an object left by
    // the case before.
    mzComPtrT<mzIUnknown> out;
    EXPECT_EQ(classFactory->createInstance(c.outer, c.id, out.slot()), 1) << c.what;
    EXPECT_FALSE(out) << c.what;
  }

  mzComPtrT<mzIUnknown> one, two;
  ASSERT_EQ(classFactory->createInstance(nullptr, nameRecord("test.creatable"), one.slot()), 0);
  ASSERT_EQ(classFactory->createInstance(nullptr, nameRecord("Test.Creatable"), two.slot()), 0);
  ASSERT_TRUE(one && two);
  EXPECT_NE(one.get(), two.get());
  // The caller's pointer is the only holder of an unshared object. The cast goes through
  // mzIDispatch because that is the path from proxyObjectC to mzIUnknown.
  EXPECT_EQ(static_cast<proxyObjectC*>(static_cast<mzIDispatch*>(one.get()))->refCount(), 1);
}

TEST_F(ProxyFactory, SharedInstancesLiveUntilTheServerStops) {
  factory().registerClass(&sharedC::classInfo());
  mzIClassFactory* classFactory = factory().classFactory();
  const int before = g_created;
  mzComPtrT<mzIUnknown> one, two;
  ASSERT_EQ(classFactory->createInstance(nullptr, nameRecord("Test.Shared"), one.slot()), 0);
  ASSERT_EQ(classFactory->createInstance(nullptr, nameRecord("TEST.SHARED"), two.slot()), 0);
  EXPECT_EQ(one.get(), two.get());
  EXPECT_EQ(g_created, before + 1);
  // The factory holds one reference; ours are the other two.
  EXPECT_EQ(static_cast<proxyObjectC*>(static_cast<mzIDispatch*>(one.get()))->refCount(), 3);

  // Drops the factory's own reference, so the count falls from 3 to 2 and the object lives on
  // through the two pointers here.
  factory().privateData()->serverDone();
  EXPECT_EQ(static_cast<proxyObjectC*>(static_cast<mzIDispatch*>(one.get()))->refCount(), 2);
  mzComPtrT<mzIUnknown> three;
  ASSERT_EQ(classFactory->createInstance(nullptr, nameRecord("Test.Shared"), three.slot()), 0);
  // The old object is still held by the first two pointers, so its address cannot be used again
  // and a different address proves a new object.
  EXPECT_NE(three.get(), one.get());
  // Lets go of the second shared instance, so that none stays in the factory for later tests.
  factory().privateData()->serverDone();
}

TEST_F(ProxyFactory, EnumeratesCreationNamesAndVisitsClassesInNameOrder) {
  factory().registerClass(&creatableC::classInfo());
  factory().registerClass(&kRecA);
  RecorderC recorder;
  ASSERT_EQ(factory().privateData()->enumerateClasses(&recorder), 0);
  ASSERT_FALSE(recorder.ids.empty());
  // Creation names are reported in their normalised form, in lower case, whatever case they were
  // registered with.
  auto it = std::find(recorder.ids.begin(), recorder.ids.end(), "test.creatable");
  ASSERT_NE(it, recorder.ids.end());
  const std::size_t i = static_cast<std::size_t>(it - recorder.ids.begin());
  EXPECT_EQ(recorder.factories[i], factory().classFactory());
  EXPECT_NE(recorder.paths[i].find("loader_tests"), std::string::npos) << recorder.paths[i];
  // facA has no creation name, so it is left out here although its record is registered and the
  // visitor below does reach it.
  EXPECT_EQ(std::find(recorder.ids.begin(), recorder.ids.end(), "facA"), recorder.ids.end());
  EXPECT_EQ(factory().privateData()->enumerateClasses(nullptr), 1);

  struct NamesC : proxyClassVisitorC {
    void visit(const proxyClassInfoS* record) override { names.push_back(record->className); }
    std::vector<std::string> names;
  } visitor;
  factory().forEachClass(visitor);
  EXPECT_TRUE(std::is_sorted(visitor.names.begin(), visitor.names.end()));
  // facD and proxyObjectC were not registered by name in this test; they are present because
  // registering a class brings in its bases.
  EXPECT_NE(std::find(visitor.names.begin(), visitor.names.end(), "facD"), visitor.names.end());
  EXPECT_NE(std::find(visitor.names.begin(), visitor.names.end(), "proxyObjectC"), visitor.names.end());
}

TEST_F(ProxyFactory, ServerStartRegistersClassesAndTheFactoryWithTheEngine) {
  engine_fixture::runWithEngine([] {
    // Made before the start, as the static registration objects are at load.
    proxyAutoRegisterT<autoRegisteredC> registration;
    CHILD_CHECK(registration.priority() == 80);
    // Making a registration object must not create the factory yet; the class waits until the
    // server starts.
    CHILD_CHECK((!mzSingletonT<proxyFactoryC, proxyFactoryC::kExitPriority>::alive()));
    CHILD_CHECK(mzComEngineStart(0) == 0);
    CHILD_CHECK(proxyFactoryC::instance().hasClass("autoRegisteredC"));
    // The engine holds one class object, the factory, however many classes are registered with it.
    CHILD_CHECK(engine_fixture::probe().now().classObjects == 1);

    // The engine creates a registered class by its creation name through the factory.
    mzComPtrT<mzIDispatch> made;
    CHILD_CHECK(mzComCreateInstance("test.auto", made) == 0 && made);
    mzComPtrT<mzIDispatch> none;
    // The engine knows creation names only, so the class name is refused although the factory has
    // the class.
    CHILD_CHECK(mzComCreateInstance("autoRegisteredC", none) != 0 && !none);
    // A registration object made while the server runs registers its class at once.
    CHILD_CHECK(mzComCreateInstance("Test.Creatable", none) != 0);
    {
      proxyAutoRegisterT<creatableC> late;
      CHILD_CHECK(mzComCreateInstance("Test.Creatable", made) == 0 && made);
    }

    CHILD_CHECK(mzComEngineStop() == 0);
    // Stopping takes the factory's class object back from the engine, while the factory keeps its
    // records.
    CHILD_CHECK(engine_fixture::probe().now().classObjects == 0);
    CHILD_CHECK(proxyFactoryC::instance().hasClass("autoRegisteredC"));  // records stay
  });
}
