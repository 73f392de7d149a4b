// The export manager and its history entries: what the forwarders send to the component, in which
// order and form, and how its answers reach native callers and scripts.
#include <map>
#include <string>
#include <vector>

#include "KorvCadComm/xchgcallbacks.h"
#include "KorvMetaApi/metaread/metaobject.h"
#include "ifaces/libs/KorvCadProxies/tests/cadproxy_fixture.h"

namespace cadproxy_test {
namespace {
// Turns one recorded call into a list of short texts, so that a test can compare a whole argument
// list at once: known objects appear by their given name, other values by their form. The fixture
// puts a forwarder over a scripted component. Each test first sets the component's answers, then
// calls the forwarder by name as a script would or directly as native code does, and finally reads
// the component's call log. Call indexes count from the last clearing of that log, so added calls
// shift the indexes used after them.
std::vector<std::string> sentArguments(mzIUnknown* object, uint32_t call, const std::map<mzIDispatch*, std::string>& names) {
  std::vector<std::string> out;
  const mzComVariantArrayC sent = argumentsAt(object, call);
  for (uint32_t i = 0; i < sent.size(); ++i) out.push_back(describeArgument(sent[i], names));
  return out;
}

class ExportManager : public CadProxyTest {
 protected:
  void SetUp() override {
    CadProxyTest::SetUp();
    componentClass = foreignClass("Test.ExportManager");
    // The object exists before a test adds answers to its class. This works because answers are
    // looked up when a call arrives, so tests may add or replace them at any time.
    component = newObject(componentClass);
    manager = wrapDispatchAsCadExportManager(component);
    rootObject = newObject(foreignClass("Test.Root"));
    handler = newObject(foreignClass("Test.Handler"));
    // Keyed by address: a test that expects "root" proves that this very object was sent, not
    // merely some object.
    names = {{rootObject.get(), "root"}, {handler.get(), "handler"}};
  }
  korvScriptClassH componentClass = nullptr;
  mzIDispatchC component, rootObject, handler;
  ProxyPtrT<cadExportManagerC> manager;
  std::map<mzIDispatch*, std::string> names;
};

TEST_F(ExportManager, ScriptArgumentsAreSentInTheirOrderWithTheRootAsItsObject) {
  // The number after the name is the argument count the answer serves: 7 here is the root, five
  // texts and the handler.
  answer(componentClass, "AddCadExportHandler", 7, mzComVariantC(4));
  answer(componentClass, "AddCallbackHandler", 6, mzComVariantC(5));
  answer(componentClass, "RegisterCadInstance", 2, mzComVariantC(-1));
  answer(componentClass, "GetExportMode", 1, mzComVariantC("batch"));
  const mzComVariantC root(rootObject.get()), h(handler.get());
  auto text = [](const char* t) { return mzComVariantC(t); };

  const CallS added = callByName(manager.get(), "AddCadExportHandler",
                                 {root, text("a"), text("b"), text("c"), text("d"), text("e"), h});
  ASSERT_EQ(added.status, 0u);
  int status = 0;
  // getInt returns 0 on success and writes the value into its argument, so the component's 4 is
  // checked separately below.
  EXPECT_EQ(added.result.getInt(status), 0);
  EXPECT_EQ(status, 4) << "the component's status passes unchanged";
  ASSERT_EQ(callCount(component.get()), 1u);
  EXPECT_EQ(callAt(component.get(), 0).name, std::string("AddCadExportHandler"));
  EXPECT_EQ(sentArguments(component.get(), 0, names),
            (std::vector<std::string>{"root", "'a'", "'b'", "'c'", "'d'", "'e'", "handler"}));

  // An empty root is sent as an empty value; a handler value without an object as an empty handle.
  api().clearCalls();
  EXPECT_EQ(callByName(manager.get(), "AddCallbackHandler",
                       {mzComVariantC(), text("a"), text("b"), text("c"), text("d"), mzComVariantC(3)})
                .status,
            0u);
  EXPECT_EQ(sentArguments(component.get(), 0, names),
            (std::vector<std::string>{"empty", "'a'", "'b'", "'c'", "'d'", "null object"}));

  // Native callers: a root forwarder travels as the object it wraps.
  api().clearCalls();
  ProxyPtrT<cadScriptingRootC> rootProxy = wrapDispatchAsCadScriptingRoot(rootObject);
  EXPECT_EQ(manager->RegisterCadInstance(rootProxy, handler), -1);
  EXPECT_EQ(manager->GetExportMode(rootProxy).toStdString(), "batch");
  // The log keeps call order: index 0 is RegisterCadInstance and index 1 is GetExportMode.
  EXPECT_EQ(sentArguments(component.get(), 0, names), (std::vector<std::string>{"root", "handler"}));
  EXPECT_EQ(sentArguments(component.get(), 1, names), (std::vector<std::string>{"root"}));
}

TEST_F(ExportManager, HistoryEntriesAreNewForwardersAndAnEmptyAnswerIsNoError) {
  korvScriptClassH entryClass = foreignClass("Test.HistoryEntry");
  answer(entryClass, "GetFormat", 0, mzComVariantC("STEP"));
  // A text where an object is expected, used below to show that GetOptions gives an empty handle
  // instead of an error.
  answer(entryClass, "GetOptions", 0, mzComVariantC("not an object"));
  const mzIDispatchC entryObject = newObject(entryClass);
  mzComVariantArrayC entries;
  // The 7 is no entry at all; it is there to show that the list is passed on without checking or
  // wrapping its elements.
  entries.append(mzComVariantC(entryObject.get())).append(mzComVariantC(7));
  // For an unknown key the result stays untouched and the call still returns 0, so "no such entry"
  // reaches the forwarder as a successful call with an empty answer.
  addFunction(componentClass, "GetHistoryEntry", korvSCRIPT_CALL, 2, [&](korvScriptCallS& call) -> uint32_t {
    mzComStringC key;
    (*call.arguments)[1].getString(key);
    if (key.toStdString() == "known") *call.result = mzComVariantC(entryObject.get());
    return 0;
  });
  answer(componentClass, "GetHistoryEntries", 1, mzComVariantC(entries));
  // This text has no reading as a yes or no, so converting it must fail in the last check of this
  // test.
  answer(componentClass, "HasHistoryEntry", 2, mzComVariantC("perhaps"));
  const mzComVariantC root(rootObject.get());

  const CallS missing = callByName(manager.get(), "GetHistoryEntry", {root, mzComVariantC("other")});
  EXPECT_EQ(missing.status, 0u);
  EXPECT_TRUE(missing.result.isNull());
  // The braces pass an empty root; the scripted component looks only at the key.
  EXPECT_FALSE(manager->GetHistoryEntry({}, mzComStringC("other")));

  const CallS known = callByName(manager.get(), "GetHistoryEntry", {root, mzComVariantC("known")});
  ASSERT_EQ(known.status, 0u);
  EXPECT_EQ(heldObject(known.result), entryObject.get()) << "the script receives the component's entry itself";
  ProxyPtrT<cadExportHistoryEntryC> one = manager->GetHistoryEntry({}, mzComStringC("known"));
  ProxyPtrT<cadExportHistoryEntryC> two = manager->GetHistoryEntry({}, mzComStringC("known"));
  ASSERT_TRUE(one && two);
  // Both forwarders wrap the same component object, yet each call makes a new one. Callers must
  // therefore not compare entries by forwarder address.
  EXPECT_NE(one.get(), two.get());
  // No native cast: even this library's own entry object is wrapped anew.
  EXPECT_NE(wrapDispatchAsCadExportHistoryEntry(mzIDispatchC(static_cast<mzIDispatch*>(one.get()))).get(), one.get());

  // Taken as a base because the entry may already have been called while it was wrapped; the next
  // call then has exactly this index.
  const uint32_t before = callCount(entryObject.get());
  EXPECT_EQ(one->GetFormat().toStdString(), "STEP");
  ASSERT_EQ(callCount(entryObject.get()), before + 1);
  EXPECT_EQ(callAt(entryObject.get(), before).name, std::string("GetFormat"));
  EXPECT_EQ(argumentsAt(entryObject.get(), before).size(), 0u);
  EXPECT_FALSE(one->GetOptions()) << "an answer without an object is an empty handle";
  const CallS options = callByName(one.get(), "GetOptions");
  EXPECT_EQ(options.status, 0u);
  EXPECT_TRUE(options.result.isNull());

  // The list comes back element by element as the component gave it.
  const CallS list = callByName(manager.get(), "GetHistoryEntries", {root});
  mzComVariantArrayC got;
  ASSERT_EQ(list.result.getArray(got), 0);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(heldObject(got[0]), entryObject.get());
  EXPECT_TRUE(got[1].isInt());

  // Unlike GetOptions, which turns a wrong answer into an empty handle, a yes or no has no empty
  // form, so the wrong answer becomes an error naming the method.
  EXPECT_EQ(failureOf([&] { manager->HasHistoryEntry({}, mzComStringC("x")); }).description,
            u"Error convert return value in method 'HasHistoryEntry'");
}

TEST_F(ExportManager, AHistoryEntrySendsTheNodesOwnMetaObjectAndRefusesAnythingElse) {
  answer(componentClass, "AddHistoryEntry", 5, mzComVariantC(1));
  metaObjectC document = metaObjectC::fromString(mzComStringC("PART { NAME { \"bracket\" } }"), 1);
  ASSERT_TRUE(document.isValid());
  // The script's meta object of the node, as the engine's meta object factory makes it.
  const mzIDispatchC given = KorvCadXchg::getDispatchFromMetaObject(document.getNode(), 0);
  ASSERT_TRUE(given);
  const mzComVariantC root(rootObject.get());
  // Only the meta argument varies. The other four stay valid, so a refusal can only come from the
  // meta value, which is argument 3 in the recorded call.
  auto add = [&](const mzComVariantC& meta) {
    return callByName(manager.get(), "AddHistoryEntry",
                      {root, mzComVariantC("k"), mzComVariantC("Bracket"), meta, mzComVariantC(handler.get())});
  };

  ASSERT_EQ(add(mzComVariantC(given.get())).status, 0u);
  ASSERT_EQ(callCount(component.get()), 1u);
  const mzComVariantArrayC sent = argumentsAt(component.get(), 0);
  ASSERT_EQ(sent.size(), 5u);
  const mzIDispatchC made = mzComVariantGetDispatch(sent[3]);
  ASSERT_TRUE(made);
  EXPECT_NE(made.get(), given.get()) << "a new object made by the factory for the node";
  mzComVariantC keyName;
  // KeyName is read as a property and gives the name of the node itself, PART, while NAME below is
  // looked up inside that node.
  ASSERT_EQ(mzComInvokeByName(made, mzComStringC("KeyName"), proxyKindGet, mzComVariantArrayC(), keyName), 0u);
  EXPECT_EQ(keyName.asString().toStdString(), "PART");
  mzComVariantArrayC key;
  key.append(mzComVariantC("NAME"));
  EXPECT_EQ(made.invoke(mzComStringC("GetValue"), key).asString().toStdString(), "bracket") << "bound to the same node";
  EXPECT_EQ(heldObject(sent[4]), handler.get());

  // A number, an object that is no meta object and an unbound meta object are refused before
  // anything is sent.
  const mzIDispatchC factory = createDispatchObject(mzComStringC("brxtools.metaobjectfactory"));
  mzComVariantArrayC part;
  part.append(mzComVariantC("PART"));
  const mzComVariantC unbound = factory.invoke(mzComStringC("Create"), part);
  // Makes sure Create really returned an object; otherwise the loop would test an empty value
  // twice and never an unbound meta object.
  ASSERT_TRUE(heldObject(unbound));
  // The list ends with an empty variant: unlike an empty root, a missing meta object is not passed
  // on.
  for (const mzComVariantC& wrong : {mzComVariantC(3), mzComVariantC(handler.get()), unbound, mzComVariantC()}) {
    const CallS refused = add(wrong);
    EXPECT_NE(refused.status, 0u);
    EXPECT_TRUE(refused.exception);
  }
  // Still the one call of the accepted entry, so none of the four refused values reached the
  // component.
  EXPECT_EQ(callCount(component.get()), 1u);

  // A native caller passes the node.
  EXPECT_EQ(manager->AddHistoryEntry({}, mzComStringC("k"), mzComStringC("n"), document.getNode(), mzIDispatchC()), 1);
  // Index 1 is the native call. Its fourth argument is an object, so the bare node was turned into
  // one on the way.
  EXPECT_TRUE(heldObject(argumentsAt(component.get(), 1)[3]));
}

TEST_F(ExportManager, TheRootMakesANewManagerOverItsOwnComponentAndAMissingOneFailsEveryCall) {
  EXPECT_EQ(failureOf([&] {
              mzComObjPtrT<cadExportManagerVBST<cadExportManagerC>> none(
                  new cadExportManagerVBST<cadExportManagerC>(mzIDispatchC()));
              none->GetCountHistoryEntries({});
            }).description,
            u"Call on NULL object");

  // The class must be creatable under this name before the root is asked. The root's own object
  // has no answer for GetExportManager, so the forwarder creates the component by name instead of
  // asking that object.
  korvScriptClassH made = foreignClass("iface.cadexportmanager");
  ASSERT_EQ(api().setCreatable(made, korvSCRIPT_NEW_PER_CREATION), 0);
  answer(made, "GetCountHistoryEntries", 1, mzComVariantC(2));
  ProxyPtrT<cadScriptingRootC> root = wrapDispatchAsCadScriptingRoot(rootObject);
  ProxyPtrT<cadExportManagerC> fromRoot = root->GetExportManager();
  ASSERT_TRUE(fromRoot && fromRoot->getDispatch());
  // The 2 is set only on the creatable class, which proves that the call went to the newly created
  // component and not to the fixture's one.
  EXPECT_EQ(fromRoot->GetCountHistoryEntries(root), 2);
  EXPECT_EQ(heldObject(argumentsAt(fromRoot->getDispatch().get(), 0)[0]), rootObject.get());
  // A manager is recognised as native and returned as itself, in contrast to history entries,
  // which are wrapped anew each time.
  EXPECT_EQ(toCadExportManager(static_cast<mzIDispatch*>(fromRoot.get())).get(), fromRoot.get());
}

}  // namespace
}  // namespace cadproxy_test
