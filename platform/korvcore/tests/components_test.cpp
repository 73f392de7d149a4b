// The helper components of the registry, created by class name through the engine's factory:
// the matrix, the exception object, and the script manager with the packages it loads; and the
// registry's counts of creations and live instances.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvcore/components.h"
#include "korvcore/engine.h"
#include "korvcore/scriptable.h"
#include "value_tables.h"

namespace {

// Looks up an exported function that hands out a table through its pointer argument. The cast is
// unchecked, so T has to be the table type that belongs to the export name.
template <class T>
const T& table(const char* exportName) {
  auto fn = reinterpret_cast<void (*)(const T**)>(dlsym(engineModule(), exportName));
  const T* t = nullptr;
  if (fn) fn(&t);
  EXPECT_NE(t, nullptr) << exportName;
  return *t;
}
const korvComponentApiS& components() { return table<korvComponentApiS>("korvComponentApi"); }
const korvScriptableApiS& scriptable() { return table<korvScriptableApiS>("korvScriptableApi"); }

// Works on the raw engine interfaces, so references are counted by hand: the fixture keeps one for
// the engine, one for each created component and one for the last exception, and gives them back
// in TearDown.
class Components : public ValueServiceTest {
 protected:
  void SetUp() override {
    ValueServiceTest::SetUp();
    auto getEngine = reinterpret_cast<mzComGetEngineRemoteF>(dlsym(engineModule(), "mzComGetEngineRemote"));
    ASSERT_NE(getEngine, nullptr);
    void* e = nullptr;
    ASSERT_EQ(getEngine(&e), 0);
    // The export hands out an untyped pointer to the engine interface, so it is cast to that type
    // first and only then to its base.
    engine = static_cast<mzEngineUnknownI*>(static_cast<mzEngineComEngineI*>(e));
    // Both resets come before the test body, since the tests compare exact counts of creations,
    // loads and objects.
    components().reset();
    scriptable().reset();
  }
  // Components and the exception go before the engine that made them, and the base fixture is torn
  // down last.
  void TearDown() override {
    for (mzEngineUnknownI* o : made) o->release();
    if (lastException) lastException->release();
    if (engine) engine->release();
    ValueServiceTest::TearDown();
  }

  // A new component asked for the interface (kept until the end of the test), or null.
  mzEngineUnknownI* create(const char* className, const char* interfaceName = "mzIDispatch") {
    // Gets the factory from the engine, creates the object and asks it for the wanted interface.
    // Null covers a failed creation as well as an object without that interface.
    mzEngineUnknownI* f = nullptr;
    if (engine->queryInterface(id("mzIComEngineFactory"), f) != 0) return nullptr;
    auto* factory = static_cast<mzEngineFactoryI*>(f);
    mzEngineUnknownI* object = nullptr;
    const int32_t rc = factory->createInstance(nullptr, id(className), object);
    factory->release();
    if (rc != 0 || !object) return nullptr;
    mzEngineUnknownI* asked = nullptr;
    const int32_t q = object->queryInterface(id(interfaceName), asked);
    // The query gave a reference of its own, so the one from the creation is dropped whether or
    // not the query succeeded.
    object->release();
    if (q != 0) return nullptr;
    made.push_back(asked);
    return asked;
  }

  uint32_t call(mzEngineUnknownI* object, const std::u16string& member, uint32_t flags,
                std::vector<mzVariantH> arguments, mzVariantH* out = nullptr) {
    // The flags select the kind of access: 1 calls a method, 2 reads a property and 4 writes one.
    // The status is 0 for success, 1 for a refused call and 4 for an unknown member.
    mzVariantArrayH& args = newArray();
    for (mzVariantH v : arguments) arr->append(args, v);
    mzVariantH& result = newVariant();
    // Released and cleared before the call, because the call receives this slot for a new
    // exception. Afterwards a non-null value belongs to this call.
    if (lastException) lastException->release();
    lastException = nullptr;
    // The raw handles are passed as the client's value classes, which works only while both have
    // the same layout.
    const uint32_t rc = static_cast<mzEngineDispatchI*>(object)->invokeByName(
        *asString(text(member)), flags, *asArray(args), *reinterpret_cast<mzComVariantC*>(&result),
        *reinterpret_cast<mzComPtrT<mzIException>*>(&lastException));
    if (out) *out = result;
    return rc;
  }
  double number(mzVariantH h) {
    // Starts at a value that no test expects, so a conversion that writes nothing cannot pass for
    // a result.
    double d = -999;
    var->toDouble(h, &d);
    return d;
  }

  mzEngineUnknownI* engine = nullptr;
  mzEngineUnknownI* lastException = nullptr;
  // Holds one reference per component. A test that releases one itself has to take it out of the
  // list first.
  std::vector<mzEngineUnknownI*> made;
};

// The sixteen values are addressed by one index, column by column: 0 is on the diagonal, 4 is the
// first row of the second column.
TEST_F(Components, MatrixStartsAsIdentityAndTransformsPoints) {
  mzEngineUnknownI* m = create("BRXTOOLS.Matrix4x4");
  ASSERT_NE(m, nullptr);
  mzVariantH out = nullptr;
  ASSERT_EQ(call(m, u"GetValue", 1, {intVariant(0)}, &out), 0u);
  EXPECT_EQ(number(out), 1.0);
  ASSERT_EQ(call(m, u"GetValue", 1, {intVariant(4)}, &out), 0u);
  EXPECT_EQ(number(out), 0.0);
  // A quarter turn about z (column major), then a translation appended: p' = R * (T * p).
  ASSERT_EQ(call(m, u"SetValue", 1, {intVariant(0), doubleVariant(0)}), 0u);
  ASSERT_EQ(call(m, u"SetValue", 1, {intVariant(1), doubleVariant(1)}), 0u);
  ASSERT_EQ(call(m, u"SetValue", 1, {intVariant(4), doubleVariant(-1)}), 0u);
  ASSERT_EQ(call(m, u"SetValue", 1, {intVariant(5), doubleVariant(0)}), 0u);
  ASSERT_EQ(call(m, u"Translate", 1, {doubleVariant(10), doubleVariant(0), doubleVariant(0)}), 0u);
  // The point (1, 0, 5) is first moved to (11, 0, 5); the quarter turn then takes x to y, which
  // gives (0, 11, 5).
  ASSERT_EQ(call(m, u"TransformPoint", 1, {doubleVariant(1), doubleVariant(0), doubleVariant(5)}, &out), 0u);
  mzVariantArrayH& point = newArray();
  ASSERT_EQ(var->getArray(out, asArray(point)), 0);
  std::vector<double> p;
  for (uint32_t i = 0; i < 3; ++i) {
    mzVariantH& e = newVariant();
    ASSERT_EQ(arr->getElement(point, i, &e), 0);
    p.push_back(number(e));
  }
  EXPECT_EQ(p, (std::vector<double>{0.0, 11.0, 5.0}));
  ASSERT_EQ(call(m, u"SetIdentity", 1, {}), 0u);
  // Index 13 is the y part of the translation. Before the reset it held 10, the turned shift of 10
  // along x, so a zero shows that the reset reached it.
  ASSERT_EQ(call(m, u"GetValue", 1, {intVariant(13)}, &out), 0u);
  EXPECT_EQ(number(out), 0.0);

  // Valid indexes run from 0 to 15.
  EXPECT_EQ(call(m, u"GetValue", 1, {intVariant(16)}), 1u);
  EXPECT_NE(lastException, nullptr);
  EXPECT_EQ(call(m, u"SetValue", 1, {intVariant(2), stringVariant(u"x")}), 1u);
  // An unknown member gives 4, unlike the 1 of a known member that refuses its arguments.
  EXPECT_EQ(call(m, u"Invert", 1, {}), 4u);
}

TEST_F(Components, ExceptionObjectKeepsItsPropertiesForBothInterfaces) {
  mzEngineUnknownI* e = create("brxtools.exception");
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(call(e, u"Number", 4, {intVariant(-1)}), 0u);
  ASSERT_EQ(call(e, u"Source", 4, {stringVariant(u"Proxies")}), 0u);
  ASSERT_EQ(call(e, u"description", 4, {stringVariant(u"Not Implemented")}), 0u);
  // A text that is no number is refused, and the earlier -1 must still be there when Number is
  // read below.
  EXPECT_EQ(call(e, u"Number", 4, {stringVariant(u"many")}), 1u);
  mzVariantH out = nullptr;
  ASSERT_EQ(call(e, u"Number", 2, {}, &out), 0u);
  EXPECT_EQ(number(out), -1.0);
  // The property can also be read with the method flag.
  ASSERT_EQ(call(e, u"Source", 1, {}, &out), 0u);
  EXPECT_EQ(textOf(var->toString, out), u"Proxies");

  // This is a second, separate object, so none of the properties set above may show in it.
  mzEngineUnknownI* asException = create("brxtools.exception", "mzIException");
  ASSERT_NE(asException, nullptr);
  auto* ex = static_cast<mzEngineExceptionI*>(asException);
  // Starts at 5 so that the 0 checked below must have been written by the call.
  int32_t code = 5;
  EXPECT_EQ(ex->getCode(code), 0);
  EXPECT_EQ(code, 0) << "a new exception object";
  mzStringHandle& description = emptyText();
  EXPECT_EQ(ex->getDescription(*asString(description)), 0);
  EXPECT_EQ(read(description), u"");
  EXPECT_EQ(call(e, u"Line", 2, {}), 4u);
}

// Defines a class, puts it into a package and shows that only loading the package makes the class
// creatable. The load is then repeated by name, where failures are reported differently.
TEST_F(Components, ScriptManagerLoadsDefinedPackagesOnly) {
  korvScriptClassH cls = scriptable().defineClass("iface.cadobjectfactory");
  korvScriptPackageH core = components().definePackage("package.cadproxy.core");
  ASSERT_EQ(components().addPackageClass(core, "iface.cadobjectfactory", korvSCRIPT_NEW_PER_CREATION), 0);
  // 9 is not an accepted creation mode, so nothing is added.
  EXPECT_EQ(components().addPackageClass(core, "x", 9), 1);
  EXPECT_EQ(create("iface.cadobjectfactory"), nullptr) << "not creatable before its package is loaded";

  mzEngineUnknownI* manager = create("brxtools.scriptmanager", "mzScriptMgrExtI");
  ASSERT_NE(manager, nullptr);
  auto* ext = static_cast<mzEngineScriptMgrExtI*>(manager);
  mzEngineUnknownI* module = nullptr;
  mzEngineUnknownI* error = nullptr;
  // The package is found although the letter case differs. Success leaves both the module and the
  // error null.
  EXPECT_EQ(ext->loadPackage(0, *asString(text(u"Package.CadProxy.Core")), *asString(emptyText()), module, error), 0);
  EXPECT_EQ(module, nullptr);
  EXPECT_EQ(error, nullptr);
  EXPECT_NE(create("iface.cadobjectfactory"), nullptr);
  EXPECT_EQ(scriptable().objectCount(cls), 1u);

  EXPECT_EQ(ext->loadPackage(0, *asString(text(u"package.none")), *asString(emptyText()), module, error), 1);
  ASSERT_NE(error, nullptr) << "a failed load says why";
  // The error is handed over with a reference, which the caller has to release.
  error->release();

  mzEngineUnknownI* byName = create("brxtools.scriptmanager");
  mzVariantH out = nullptr;
  ASSERT_EQ(call(byName, u"LoadPackage", 1, {stringVariant(u"package.cadproxy.core")}, &out), 0u);
  EXPECT_EQ(number(out), 0.0);
  // By name, a package that cannot be loaded is still an answered call: the status is 0 and the
  // result is 1. Only an argument of the wrong type, as below, fails the call.
  ASSERT_EQ(call(byName, u"LoadPackage", 1, {stringVariant(u"package.none")}, &out), 0u);
  EXPECT_EQ(number(out), 1.0);
  EXPECT_EQ(call(byName, u"LoadPackage", 1, {intVariant(3)}), 1u);
  // One load came through the interface and one by name; the attempts on other names do not count
  // here.
  EXPECT_EQ(components().packageLoads("package.cadproxy.core"), 2u);
  EXPECT_EQ(components().packageLoadRequests("PACKAGE.CADPROXY.CORE"), 2u);
}

TEST_F(Components, RegistryCountsCreationsAndLiveInstances) {
  uint32_t created = 9;
  int32_t alive = 9;
  ASSERT_EQ(components().componentStats("brxtools.matrix4x4", &created, &alive), 0);
  EXPECT_EQ(created, 0u);
  // Only the creation count is known to start at zero, so live instances are compared with this
  // starting value.
  const int32_t before = alive;
  mzEngineUnknownI* a = create("brxtools.matrix4x4");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(create("brxtools.matrix4x4"), nullptr);
  ASSERT_EQ(components().componentStats("brxtools.matrix4x4", &created, &alive), 0);
  EXPECT_EQ(created, 2u);
  EXPECT_EQ(alive, before + 2);
  // The first entry is a itself. It is taken out before the release, or TearDown would release it
  // again.
  made.erase(made.begin());
  a->release();
  ASSERT_EQ(components().componentStats("brxtools.matrix4x4", &created, &alive), 0);
  EXPECT_EQ(alive, before + 1);

  // Switching a component off makes its creation fail; the reset below lifts that again.
  ASSERT_EQ(components().setComponentAvailable("brxtools.matrix4x4", 0), 0);
  EXPECT_EQ(create("brxtools.matrix4x4"), nullptr);
  components().reset();
  EXPECT_NE(create("brxtools.matrix4x4"), nullptr) << "a reset makes every component available";
  // Names the registry does not know are answered with 1 by both functions.
  EXPECT_EQ(components().componentStats("brxtools.nothing", &created, &alive), 1);
  EXPECT_EQ(components().setComponentAvailable("brxtools.nothing", 0), 1);
}

}  // namespace
