// What the scripting root and the object factory do with the engine's components created by name:
// the once-per-process load of the core proxy package (each case in a fresh process, as the load
// is process-wide), the matrix made and released by every construction, the factories and managers
// made per call, and the object factory's and builder's calls and results with no object.
#include <dlfcn.h>

#include <thread>

#include "KorvCore/loader/mzengine.h"
#include "KorvCore/loader/tests/engine_fixture.h"
#include "ifaces/libs/KorvCadProxies/tests/cadproxy_fixture.h"
#include "korvcore/components.h"

namespace cadproxy_test {
namespace {

// Gives the engine's component table, looked up once per process by the static initialiser, which
// also holds when several threads arrive together. The library is never closed, so the table stays
// valid. If the library or its entry point is not found, the pointer stays null and the check
// below reports it on every call.
const korvComponentApiS& components() {
  static const korvComponentApiS* const table = [] {
    void* module = dlopen(KORV_TEST_BRELLIX_DIR "/bin/x86/64/KorvCore.so", RTLD_NOW | RTLD_LOCAL);
    auto fn = module ? reinterpret_cast<korvComponentApiF>(dlsym(module, "korvComponentApi")) : nullptr;
    const korvComponentApiS* t = nullptr;
    if (fn) fn(&t);
    return t;
  }();
  CHILD_CHECK(table != nullptr);
  return *table;
}

// The core package, holding the factory component as a catalogue class.
void defineCorePackage() {
  // Runs after the engine start in each case. The moment matters: a root made before this finds no
  // package to load.
  korvScriptPackageH core = components().definePackage("package.cadproxy.core");
  CHILD_CHECK(components().addPackageClass(core, "iface.cadobjectfactory", korvSCRIPT_NEW_PER_CREATION) == 0);
}

ProxyPtrT<cadScriptingRootC> newRoot() {
  // Every call makes a new foreign object, and wrapping it constructs a root, which is the step
  // that triggers the package load and the matrix.
  return wrapDispatchAsCadScriptingRoot(newObject(api().defineClass("Test.Root")));
}

uint32_t matricesMade() {
  uint32_t created = 0;
  // Starts at -1 so that a stats call that leaves it unwritten cannot pass the check for zero.
  int32_t alive = -1;
  CHILD_CHECK(components().componentStats("brxtools.matrix4x4", &created, &alive) == 0);
  // This holds only while no construction is running, so callers with threads must join them
  // first.
  CHILD_CHECK(alive == 0);  // released at the end of every construction
  return created;
}

TEST(RootConstruction, LoadsTheCorePackageOnceAndMakesAMatrixEachTime) {
  engine_fixture::runWithEngine([] {
    CHILD_CHECK(mzComEngineStart(0) == 0);
    defineCorePackage();
    // Starting the engine and defining the package request nothing; the first root does.
    CHILD_CHECK(!cadCorePackageRequested());
    ProxyPtrT<cadScriptingRootC> first = newRoot();
    ProxyPtrT<cadScriptingRootC> second = newRoot();
    CHILD_CHECK(components().packageLoads("package.cadproxy.core") == 1);
    // Requests are counted apart from loads: a 1 here shows that the second root did not even ask,
    // rather than asking and being given the loaded package.
    CHILD_CHECK(components().packageLoadRequests("package.cadproxy.core") == 1);
    CHILD_CHECK(matricesMade() == 2);
    CHILD_CHECK(cadCorePackageRequested());
    first = nullptr;
    second = nullptr;
    CHILD_CHECK(mzComEngineStop() == 0);
  });
}

TEST(RootConstruction, ConcurrentFirstConstructionsLoadOnce) {
  engine_fixture::runWithEngine([] {
    CHILD_CHECK(mzComEngineStart(0) == 0);
    defineCorePackage();
    const mzIDispatchC foreign = newObject(api().defineClass("Test.Root"));
    std::vector<std::thread> threads;
    // The four threads race for the first construction over one shared foreign object, and each
    // drops its root at once. Without a process-wide guard the request count could reach 4.
    for (int i = 0; i < 4; ++i) threads.emplace_back([&] { wrapDispatchAsCadScriptingRoot(foreign); });
    for (std::thread& t : threads) t.join();
    CHILD_CHECK(components().packageLoadRequests("package.cadproxy.core") == 1);
    // The matrix is not covered by the once-only rule: four constructions make four.
    CHILD_CHECK(matricesMade() == 4);
    CHILD_CHECK(mzComEngineStop() == 0);
  });
}

TEST(RootConstruction, WithoutScriptManagerTheLoadWaitsAndAFailedLoadIsNotRetried) {
  engine_fixture::runWithEngine([] {
    CHILD_CHECK(mzComEngineStart(0) == 0);
    // An engine without a script manager: the root is made all the same, the load waits.
    CHILD_CHECK(components().setComponentAvailable("brxtools.scriptmanager", 0) == 0);
    ProxyPtrT<cadScriptingRootC> early = newRoot();
    // The flag stays false when there is no script manager, which leaves the load open for a later
    // root.
    CHILD_CHECK(early && !cadCorePackageRequested());
    CHILD_CHECK(components().setComponentAvailable("brxtools.scriptmanager", 1) == 0);
    // The package is not defined: the load fails, and is not asked for again.
    ProxyPtrT<cadScriptingRootC> failed = newRoot();
    // The flag records the attempt, not its success, so it is true although nothing was loaded.
    CHILD_CHECK(cadCorePackageRequested());
    // From here a load would succeed and be counted, so the zeros below prove that the third root
    // did not try again. The earlier attempt on the undefined package is not in these counts
    // either.
    defineCorePackage();
    ProxyPtrT<cadScriptingRootC> later = newRoot();
    CHILD_CHECK(components().packageLoadRequests("package.cadproxy.core") == 0);
    CHILD_CHECK(components().packageLoads("package.cadproxy.core") == 0);
    early = failed = later = nullptr;
    CHILD_CHECK(mzComEngineStop() == 0);
  });
}

TEST(ObjectFactory, EachCallMakesAFactoryOverItsOwnComponent) {
  engine_fixture::runWithEngine([] {
    CHILD_CHECK(mzComEngineStart(0) == 0);
    // Without the component the factory forwarder exists, and its calls fail as on no object.
    ProxyPtrT<cadScriptingRootC> root = newRoot();
    ProxyPtrT<cadObjectFactoryC> none = root->GetObjectFactory();
    // The handle itself is not null, only the object behind it is. Callers that test just the
    // handle learn of the absence at their first call.
    CHILD_CHECK(none && !none->getDispatch());
    const ExceptionParts p = failureOf([&] { none->Build(mzComStringC("x")); });
    CHILD_CHECK(p.source == u"Invoke" && p.description == u"Call on NULL object" && p.code == 1);

    korvScriptClassH factoryClass = api().defineClass("iface.cadobjectfactory");
    // Makes the class creatable by its name, with a new object for each creation; that is why a
    // and b hold different components.
    CHILD_CHECK(api().setCreatable(factoryClass, korvSCRIPT_NEW_PER_CREATION) == 0);
    ProxyPtrT<cadObjectFactoryC> a = root->GetObjectFactory();
    ProxyPtrT<cadObjectFactoryC> b = root->GetObjectFactory();
    CHILD_CHECK(a.get() != b.get());
    CHILD_CHECK(a->getDispatch() && b->getDispatch() && a->getDispatch().get() != b->getDispatch().get());
    CHILD_CHECK(api().objectCount(factoryClass) == 2);

    // By name the script receives the component itself.
    const CallS byName = callByName(root.get(), "GetObjectFactory");
    CHILD_CHECK(byName.status == 0 && heldObject(byName.result) != nullptr);
    // The call by name made a third component beside those of a and b.
    CHILD_CHECK(api().objectCount(factoryClass) == 3);
    a = b = nullptr;
    CHILD_CHECK(mzComEngineStop() == 0);
  });
}

TEST(ObjectFactory, ManagersOfLaterInterfacesAreMadePerCallOverTheirComponents) {
  engine_fixture::runWithEngine([] {
    CHILD_CHECK(mzComEngineStart(0) == 0);
    const char* names[] = {"iface.cadconstantfactory", "iface.cadattributeutils", "iface.cadassistdlgmgr",
                           "iface.cadexportmanager"};
    for (const char* n : names) CHILD_CHECK(api().setCreatable(api().defineClass(n), korvSCRIPT_NEW_PER_CREATION) == 0);
    ProxyPtrT<cadScriptingRootC> root = newRoot();
    // Paired with names by index: getters[i] creates the component names[i], so both arrays must
    // keep the same order.
    const char* getters[] = {"GetConstantFactory", "GetAttributeUtils", "GetDialogManager", "GetExportManager"};
    for (int i = 0; i < 4; ++i) {
      const CallS one = callByName(root.get(), getters[i]);
      const CallS two = callByName(root.get(), getters[i]);
      CHILD_CHECK(one.status == 0 && two.status == 0);
      // Both results are still held here, so different addresses mean two objects and not one
      // address used again.
      CHILD_CHECK(heldObject(one.result) && heldObject(one.result) != heldObject(two.result));
      // Defining a name that exists gives back the existing class, which is how its object count
      // is reached here.
      CHILD_CHECK(api().objectCount(api().defineClass(names[i])) == 2);  // one component per call
    }
    CHILD_CHECK(mzComEngineStop() == 0);
  });
}

class FactoryCalls : public CadProxyTest {
 protected:
  void SetUp() override {
    CadProxyTest::SetUp();
    factoryClass = foreignClass("Test.Factory");
    factory = newObject(factoryClass);
    // The typed wrap takes the interface from the template argument and asks the object nothing,
    // so the call record starts with the first factory call.
    forwarder = wrapDispatchAs<cadObjectFactoryC>(factory);
  }
  korvScriptClassH factoryClass = nullptr;
  mzIDispatchC factory;
  ProxyPtrT<cadObjectFactoryC> forwarder;
};

TEST_F(FactoryCalls, NamesSentAndObjectsPassedAsThemselves) {
  // This is the name the forwarder sends, with a single s, and it differs from the method's own
  // name. The answer must be registered under this spelling to be found.
  answer(factoryClass, "createInProcesObject", 1, mzComVariantC());
  answer(factoryClass, "getInProcessObject", 1, mzComVariantC(7));
  // The count of -1 lets one answer serve both forms below, with two and with three arguments.
  answer(factoryClass, "RegisterBuilder", -1, mzComVariantC(1));
  const mzIDispatchC root = newObject(foreignClass("Test.Root"));
  const mzIDispatchC builder = newObject(foreignClass("Test.Builder"));

  EXPECT_FALSE(forwarder->CreateInProcessObject(mzComStringC("iface.cadcommandbase")))
      << "no object gives an empty handle, without error";
  EXPECT_FALSE(forwarder->GetInProcessObject(mzComStringC("x")));
  const CallS two = callByName(forwarder.get(), "RegisterBuilder", {mzComVariantC("n"), mzComVariantC(builder.get())});
  // The argument count selects the form with a leading root; the lower-case name is still sent as
  // RegisterBuilder.
  const CallS three = callByName(forwarder.get(), "registerbuilder",
                                 {mzComVariantC(root.get()), mzComVariantC("n"), mzComVariantC(builder.get())});
  EXPECT_EQ(two.status, 0u);
  EXPECT_EQ(three.status, 0u);
  const CallS built = callByName(forwarder.get(), "CreateInProcessObject", {mzComVariantC("y")});
  EXPECT_EQ(built.status, 0u);
  EXPECT_TRUE(built.result.isNull()) << "an empty handle is stored as an empty variant";

  EXPECT_EQ(callNames(factory.get()),
            (std::vector<std::string>{"createInProcesObject", "getInProcessObject", "RegisterBuilder",
                                      "RegisterBuilder", "createInProcesObject"}));
  // Index 3 is the three-argument call and index 2 the two-argument one. The leading root moves
  // the builder from position 1 to position 2.
  mzComVariantArrayC longer = argumentsAt(factory.get(), 3);
  ASSERT_EQ(longer.size(), 3u);
  EXPECT_EQ(heldObject(longer[0]), root.get()) << "the scripting root first, as its foreign object";
  EXPECT_EQ(heldObject(longer[2]), builder.get());
  EXPECT_EQ(heldObject(argumentsAt(factory.get(), 2)[1]), builder.get());
  EXPECT_EQ(callCount(root.get()) + callCount(builder.get()), 0u) << "roots and builders are asked nothing";
}

TEST_F(FactoryCalls, BuildWithoutObjectIsEmptyForTheFactoryAndAnErrorForABuilder) {
  answer(factoryClass, "Build", 1, mzComVariantC(3));
  mzComVariantArrayC names;
  // The integer becomes an empty string at index 0, so "bolt" keeps index 1.
  names.append(mzComVariantC(1)).append(mzComVariantC("bolt"));
  answer(factoryClass, "GetBuilderNames", 0, mzComVariantC(names));
  EXPECT_FALSE(forwarder->Build(mzComStringC("bolt")));
  const pageMemC<mzComStringC> read = forwarder->GetBuilderNames();
  ASSERT_EQ(read.count(), 2);
  EXPECT_TRUE(read[0].isEmpty());
  EXPECT_EQ(read[1].toStdWString(), u"bolt");

  korvScriptClassH builderClass = foreignClass("Test.Builder");
  answer(builderClass, "Build", 0, mzComVariantC());
  // The foreign object is a temporary of this statement, so the Build call below relies on the
  // forwarder keeping it alive.
  ProxyPtrT<cadObjectBuilderC> builder = variantToCadObjectBuilder(mzComVariantC(newObject(builderClass).get()));
  ASSERT_TRUE(builder);
  // A builder must deliver an object, so the empty answer throws here, while the factory's Build
  // above turned a 3 into an empty handle.
  const ExceptionParts p = failureOf([&] { builder->Build(); });
  EXPECT_EQ(p.source, u"Typeconversion");
  EXPECT_EQ(p.description, u"Error convert return value in method 'Build'");

  const mzIDispatchC made = newObject(foreignClass("Test.Made"));
  api().reset();
  builderClass = foreignClass("Test.Builder2");
  answer(builderClass, "Build", 0, mzComVariantC(made.get()));
  ProxyPtrT<cadObjectBuilderC> good = wrapDispatchAsCadObjectBuilder(newObject(builderClass));
  // The answer is handed on as the same object, without a forwarder around it.
  EXPECT_EQ(good->Build().get(), made.get());
}

}  // namespace
}  // namespace cadproxy_test
