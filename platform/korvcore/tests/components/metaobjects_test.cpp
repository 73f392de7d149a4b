// "scripting.dictionary", the meta object factory with its binding to tree nodes, and the option
// service writing creation options into a bound node.
#include "KorvCore/loader/tests/test_env.h"
#include "KorvMetaApi/metaread/metaobject.h"
#include "component_fixture.h"
#include "korvcore/metaobjects.h"

namespace {

// Covers three components that meet in the second test: the factory makes an object, the object is
// bound to a tree node, and the option service then writes through that object into the node.
class MetaComponents : public component_fixture::ComponentTest {
 protected:
  static mzIDispatchC create(const char* name) { return mzIDispatchC::createObject(name); }
};

// Ends with b before A: the pair a is added and removed, and giving b a new value does not move
// it.
TEST_F(MetaComponents, DictionaryKeepsPairsInOrder) {
  const mzIDispatchC d = create("scripting.dictionary");
  ASSERT_TRUE(d);
  mzComVariantC r;
  ASSERT_EQ(call(d, "Add", args("b", 1), r), 0u);
  ASSERT_EQ(call(d, "add", args("a", 2), r), 0u);
  // The refused duplicate returns 1 and sets the error description checked next.
  EXPECT_EQ(call(d, "Add", args("a", 3), r), 1u);
  EXPECT_EQ(script_fixture::pendingParts().description, u"Key already exists");
  ASSERT_EQ(call(d, "Add", args("A", 4), r), 0u);  // keys keep their letter case
  // Item is written as a property that takes the key as an argument, then read back below as a
  // method.
  ASSERT_EQ(d.setPropertyArgs(mzComStringC("Item"), args("b", 5)), 0u);
  ASSERT_EQ(call(d, "Item", args("b"), r), 0u);
  EXPECT_EQ(r.asString().toStdString(), "5");
  EXPECT_EQ(call(d, "Remove", args("zz"), r), 1u);
  ASSERT_EQ(call(d, "Remove", args("a"), r), 0u);
  ASSERT_EQ(call(d, "Keys", args(), r), 0u);
  mzComVariantArrayC keys;
  ASSERT_EQ(r.getArray(keys), 0);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].asString().toStdString(), "b");
  EXPECT_EQ(keys[1].asString().toStdString(), "A");
  EXPECT_EQ(d.getProperty(mzComStringC("Count")).asString().toStdString(), "2");
}

// Follows one object from its creation, through the failure of reading it unbound, to a bound
// object whose node can be read and filled.
TEST_F(MetaComponents, MetaObjectsBindToNodesAndReadThem) {
  metaObjectC part = metaObjectC::fromString(mzComStringC("PART { FileName { \"m8.ipt\" } }"), 1);
  ASSERT_TRUE(part.isValid());
  const mzIDispatchC factory = create("brxtools.metaobjectfactory");
  mzComVariantC r;
  // An empty class name is a successful call whose result holds no object.
  ASSERT_EQ(call(factory, "Create", args(""), r), 0u);
  EXPECT_FALSE(r.isObject());
  ASSERT_EQ(call(factory, "Create", args("PART"), r), 0u);
  const mzIDispatchC object = mzComVariantGetDispatch(r);
  ASSERT_TRUE(object);
  EXPECT_EQ(call(object, "GetValue", args("FileName"), r), 1u);
  EXPECT_EQ(script_fixture::pendingParts().description, u"Meta object not bound");

  mzComPtrT<mzIUnknown> base;
  // Binding is not done by name: it goes through the object's own prxMetaBaseI interface, which
  // has to be asked for. The base pointer holds that reference for the call.
  ASSERT_EQ(object->queryInterface(mzIIDSConst("prxMetaBaseI"), base.slot()), 0);
  // The second argument is the flag that the BindFlag property gives back as "1" below.
  reinterpret_cast<mzEngineMetaBaseI*>(base.get())->bindNode(part.getNode(), 1);
  ASSERT_EQ(call(object, "GetValue", args("FileName"), r), 0u);
  EXPECT_EQ(r.asString().toStdString(), "m8.ipt");
  EXPECT_EQ(object.getProperty(mzComStringC("NodeKey")).asString().toStdString(), "PART");
  EXPECT_EQ(object.getProperty(mzComStringC("BindFlag")).asString().toStdString(), "1");

  // The option service fills the bound node's creation options from the options files.
  TempDir folder;
  // Only the CreationOptions section should reach the node; X sits in another section to prove it.
  folder.write("options.ini", "[CreationOptions]\nPoolPath = \"/pool\"\nCount = 3\n[Other]\nX = 1\n");
  ScopedEnv config("KORV_CONFIG_DIR", folder.path().c_str());
  const mzIDispatchC options = create("iface.metaoptionservice");
  mzComVariantArrayC arguments;
  // The object is appended as an object argument, so that the service can get from it to the bound
  // node.
  mzComAppendObjectArg(arguments, mzComPtrT<mzIUnknown>(object));
  ASSERT_EQ(call(options, "SetupObject", arguments, r), 0u);
  EXPECT_EQ(r.asString().toStdString(), "1");
  // Read from the part itself and not from the bound object, which shows that the tree was
  // changed.
  const std::string text = part.toString(0, 0).toStdString();
  EXPECT_NE(text.find("CREAOPTSET"), std::string::npos) << text;
  EXPECT_NE(text.find("/pool"), std::string::npos) << text;
  EXPECT_EQ(text.find("\"X\""), std::string::npos) << text;
  ASSERT_EQ(call(options, "SetupObject", arguments, r), 0u);  // settings already there are kept
  // The text must be identical, so a second run neither repeats nor rewrites the option set.
  EXPECT_EQ(part.toString(0, 0).toStdString(), text);

  mzComVariantArrayC unbound;
  unbound.append(mzComVariantC(7));
  // A number instead of an object is no failure: the call succeeds and answers "0".
  ASSERT_EQ(call(options, "SetupObject", unbound, r), 0u);
  EXPECT_EQ(r.asString().toStdString(), "0");
  // The list now holds the object and a configuration name; a name that steps out of the folder
  // fails the call.
  arguments.append(mzComVariantC("../x"));
  EXPECT_EQ(call(options, "SetupObjectWithConfigName", arguments, r), 1u);
}

}  // namespace
