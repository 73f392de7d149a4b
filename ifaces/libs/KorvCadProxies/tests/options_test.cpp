// Options: the option manager, options providers and the option callback on the wire (names and
// arguments sent, flags as 1 and 0, lists, answers that do not convert), the callback that scripts
// may hand over only as a native object, providers that travel as themselves, creation options
// passed as meta objects, and the option manager reached from the scripting root and handed to the
// event manager.
#include "KorvCadComm/xchgcallbacks.h"
#include "KorvMetaApi/metaread/metaobject.h"
#include "ifaces/libs/KorvCadProxies/tests/bareobject.h"
#include "ifaces/libs/KorvCadProxies/tests/cadproxy_fixture.h"

namespace cadproxy_test {
namespace {

// A native callback of this library: each operation answers a fixed value.
class NativeCallbackC : public cadOptionCallbackC {
 public:
  // The callback is its own dispatch object, so the handle that a manager receives can be compared
  // directly with the native pointer.
  mzIDispatchC getDispatch() override { return mzIDispatchC(static_cast<mzIDispatch*>(this)); }
  bool HasOption(mzComStringC) override { return true; }
  mzComStringC GetStringOption(mzComStringC) override { return mzComStringC("native"); }
  int GetIntegerOption(mzComStringC) override { return 1; }
  double GetDoubleOption(mzComStringC) override { return 1; }
  bool GetBooleanOption(mzComStringC) override { return true; }
  int SetStringOption(mzComStringC, mzComStringC) override { return 0; }
  int SetIntegerOption(mzComStringC, int) override { return 0; }
  int SetDoubleOption(mzComStringC, double) override { return 0; }
  int SetBooleanOption(mzComStringC, bool) override { return 0; }
};

// The sent argument as an integer (the flags travel as integer variants).
int sentInt(const mzComVariantC& v) {
  // Starts at a value that is neither flag, so a failed conversion cannot pass for a 1 or a 0 in
  // the caller's comparison.
  int out = -1;
  EXPECT_EQ(v.getInt(out), 0) << "not an integer";
  return out;
}

// Holds three foreign objects and one forwarder around each. Tests prepare answers on the classes,
// call through a forwarder, natively or by name, and then read from the foreign object's call
// record what arrived.
class Options : public CadProxyTest {
 protected:
  void SetUp() override {
    CadProxyTest::SetUp();
    managerClass = foreignClass("Test.OptionManager");
    providerClass = foreignClass("Test.Provider");
    callbackClass = foreignClass("Test.Callback");
    manager = newObject(managerClass);
    provider = newObject(providerClass);
    callback = newObject(callbackClass);
    // Wrapping happens here for every test, so a question asked while wrapping would show up in
    // the call counts of the tests.
    managerForwarder = wrapDispatchAsCadOptionManager(manager);
    providerForwarder = wrapDispatchAsCadOptionsProvider(provider);
    callbackForwarder = wrapDispatchAsCadOptionCallback(callback);
  }
  // The forwarders are released before the base TearDown runs. Left to the destructor of the
  // fixture they would outlive it, because googletest destroys the fixture only after TearDown.
  void TearDown() override {
    managerForwarder = nullptr;
    providerForwarder = nullptr;
    callbackForwarder = nullptr;
    CadProxyTest::TearDown();
  }

  korvScriptClassH managerClass = nullptr, providerClass = nullptr, callbackClass = nullptr;
  mzIDispatchC manager, provider, callback;
  ProxyPtrT<cadOptionManagerC> managerForwarder;
  ProxyPtrT<cadOptionsProviderC> providerForwarder;
  ProxyPtrT<cadOptionCallbackC> callbackForwarder;
};

TEST_F(Options, WrapsAskNothingAndKeepNativeObjects) {
  ASSERT_TRUE(managerForwarder && providerForwarder && callbackForwarder);
  EXPECT_EQ(managerForwarder->getDispatch().get(), manager.get());
  EXPECT_EQ(providerForwarder->getDispatch().get(), provider.get());
  EXPECT_EQ(callbackForwarder->getDispatch().get(), callback.get());
  // Wrapping and reading the dispatch back must cause no call at all, so a wrong object is not
  // noticed until an operation is used.
  EXPECT_EQ(callCount(), 0u);

  // A dispatch that already belongs to a native manager gives that same manager back, so wrapping
  // twice does not stack one forwarder on another.
  const mzIDispatchC itself(static_cast<mzIDispatch*>(managerForwarder.get()));
  EXPECT_EQ(wrapDispatchAsCadOptionManager(itself).get(), managerForwarder.get());
  // Unlike the wrap function, this conversion does not build a forwarder: it finds a native
  // manager or gives null.
  EXPECT_EQ(toCadOptionManager(manager.get()).get(), nullptr) << "a script object is no native manager";
  // Neither an empty value nor a number holds an object to wrap, and both give a null pointer
  // instead of an exception.
  EXPECT_FALSE(variantToCadOptionCallback(mzComVariantC()));
  EXPECT_FALSE(variantToCadOptionsProvider(mzComVariantC(3)));
}

// Flags reach every foreign object as the integers 1 and 0, whichever interface sends them.
TEST_F(Options, FlagsAreSentAsOneAndZero) {
  // The number is the count of arguments the member is called with, and it has to match the cases
  // below.
  answer(managerClass, "SetBooleanOption", 3, mzComVariantC(0));
  answer(providerClass, "AddBooleanOption", 5, mzComVariantC(0));
  answer(providerClass, "SetBooleanOption", 2, mzComVariantC(0));
  answer(callbackClass, "SetBooleanOption", 2, mzComVariantC(0));
  struct CaseS {
    // `object` is the forwarder that is called, `foreign` the object behind it on which the call
    // must arrive.
    proxyObjectC* object;
    mzIUnknown* foreign;
    const char* name;
    std::vector<mzComVariantC> arguments;
    // Zero-based position of the flag in `arguments`, which is also its position in what is sent.
    uint32_t flagAt;
    int flag;  // the integer that must arrive
  };
  // The flags come in as booleans and as numbers: true becomes 1, false becomes 0, 7 becomes 1 and
  // 0 stays 0. The flag is last in three of the cases and second of five in AddBooleanOption.
  const CaseS cases[] = {
      {managerForwarder.get(), manager.get(), "SetBooleanOption", {mzComVariantC("S"), mzComVariantC("k"), mzComVariantC(true)}, 2, 1},
      {providerForwarder.get(), provider.get(), "AddBooleanOption",
       {mzComVariantC("n"), mzComVariantC(false), mzComVariantC("a"), mzComVariantC("b"), mzComVariantC("c")}, 1, 0},
      {providerForwarder.get(), provider.get(), "SetBooleanOption", {mzComVariantC("n"), mzComVariantC(7)}, 1, 1},
      {callbackForwarder.get(), callback.get(), "SetBooleanOption", {mzComVariantC("k"), mzComVariantC(0)}, 1, 0},
  };
  for (const CaseS& c : cases) {
    SCOPED_TRACE(c.name);
    // The provider is used by two cases, so the record is emptied each time to make call 0 the
    // call of the current case.
    api().clearCalls();
    ASSERT_EQ(callByName(c.object, c.name, c.arguments).status, 0u);
    ASSERT_EQ(callNames(c.foreign), std::vector<std::string>{c.name});
    const mzComVariantArrayC sent = argumentsAt(c.foreign, 0);
    ASSERT_EQ(sent.size(), c.arguments.size());
    EXPECT_EQ(sentInt(sent[c.flagAt]), c.flag);
    // Only the flag may change on the way; every other argument must arrive equal and in its
    // place.
    for (uint32_t i = 0; i < sent.size(); ++i) {
      if (i != c.flagAt) {
        EXPECT_TRUE(sent[i] == c.arguments[i]) << "argument " << i;
      }
    }
  }
  // Natively the same.
  api().clearCalls();
  callbackForwarder->SetBooleanOption(mzComStringC("k"), true);
  managerForwarder->SetBooleanOption(mzComStringC("S"), mzComStringC("k"), false);
  // The flag is the second argument for the callback but the third for the manager, whose calls
  // start with the section, hence the indexes 1 and 2.
  EXPECT_EQ(sentInt(argumentsAt(callback.get(), 0)[1]), 1);
  EXPECT_EQ(sentInt(argumentsAt(manager.get(), 0)[2]), 0);
}

TEST_F(Options, AnswersAreReadAsTheirTypesOrFailWithTheConversionError) {
  mzComVariantArrayC values;
  // The number in the middle shows what becomes of an element that is no text, and "b" before "a"
  // shows that the order is kept and not sorted.
  values.append(mzComVariantC("b")).append(mzComVariantC(4)).append(mzComVariantC("a"));
  answer(managerClass, "GetOptionCollection", 2, mzComVariantC(values));
  answer(managerClass, "GetDoubleOption", 2, mzComVariantC(2.5));
  // A text that is no number, a number where an object is expected and an array where a flag is
  // expected are the three answers that must fail to convert below.
  answer(managerClass, "GetIntegerOption", 2, mzComVariantC("abc"));
  answer(providerClass, "GetOptionNames", 0, mzComVariantC(mzComVariantArrayC()));
  answer(providerClass, "GetOptionMetaData", 1, mzComVariantC(3));
  answer(providerClass, "GetSectionKey", 0, mzComVariantC("Placement"));
  answer(callbackClass, "HasOption", 1, mzComVariantC(mzComVariantArrayC()));

  const pageMemC<mzComStringC> collection = managerForwarder->GetOptionCollection(mzComStringC("S"), mzComStringC("k"));
  ASSERT_EQ(collection.count(), 3);
  EXPECT_EQ(collection[0].toStdWString(), u"b");
  EXPECT_TRUE(collection[1].isEmpty()) << "an element that holds no text is an empty text";
  EXPECT_EQ(collection[2].toStdWString(), u"a");
  const CallS byName = callByName(managerForwarder.get(), "GetOptionCollection", {mzComVariantC("S"), mzComVariantC("k")});
  mzComVariantArrayC seen;
  // The script gets an array of the same length, with the number counted as an element too.
  ASSERT_EQ(byName.result.getArray(seen), 0);
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(managerForwarder->GetDoubleOption(mzComStringC("S"), mzComStringC("k")), 2.5);
  EXPECT_EQ(providerForwarder->GetSectionKey().toStdWString(), u"Placement");

  const CallS names = callByName(providerForwarder.get(), "GetOptionNames");
  ASSERT_EQ(names.status, 0u);
  ASSERT_EQ(names.result.getArray(seen), 0);
  // `seen` still holds the three elements of the earlier read, so a size of 0 also shows that
  // getArray replaced them.
  EXPECT_EQ(seen.size(), 0u) << "an empty list reaches the script as an empty array";

  struct CaseS {
    const char* method;
    std::function<void()> call;
  };
  // Every call here is native, since only then does the answer have to become a C++ type; the
  // arguments themselves do not matter.
  const CaseS failing[] = {
      {"GetIntegerOption", [&] { managerForwarder->GetIntegerOption(mzComStringC("S"), mzComStringC("k")); }},
      {"GetOptionMetaData", [&] { providerForwarder->GetOptionMetaData(mzComStringC("n")); }},
      {"HasOption", [&] { callbackForwarder->HasOption(mzComStringC("k")); }},
  };
  for (const CaseS& c : failing) {
    SCOPED_TRACE(c.method);
    const ExceptionParts p = failureOf(c.call);
    EXPECT_EQ(p.source, u"Typeconversion");
    // The message names the method whose answer failed, so each entry needs its own expected text,
    // for example "Error convert return value in method 'HasOption'".
    EXPECT_EQ(p.description, u"Error convert return value in method '" + mzComStringC(c.method).toStdWString() + u"'");
  }
  // The metadata object reaches a script as itself.
  const mzIDispatchC meta = newObject(foreignClass("Test.Meta"));
  // Replaces the answer 3 that made the same method fail above; an object is what it expects.
  answer(providerClass, "GetOptionMetaData", 1, mzComVariantC(meta.get()));
  const CallS described = callByName(providerForwarder.get(), "GetOptionMetaData", {mzComVariantC("n")});
  ASSERT_EQ(described.status, 0u);
  EXPECT_EQ(heldObject(described.result), meta.get());
}

TEST_F(Options, ScriptsHandOverOnlyANativeCallback) {
  // The answer 5 lets the test tell a result that came from the manager from a default value.
  answer(managerClass, "SetCadCallback", 1, mzComVariantC(5));
  // A script object implementing the callback by name is refused, and nothing is sent.
  const CallS refused = callByName(managerForwarder.get(), "SetCadCallback", {mzComVariantC(callback.get())});
  EXPECT_NE(refused.status, 0u);
  EXPECT_NE(callByName(managerForwarder.get(), "SetCadCallback", {mzComVariantC()}).status, 0u) << "nor is no object";
  // Covers both refusals above: the argument is checked before the manager is called.
  EXPECT_EQ(callCount(manager.get()), 0u);

  // A native callback is sent as its own dispatch handle.
  ProxyPtrT<cadOptionCallbackC> native(new NativeCallbackC());
  const CallS accepted =
      callByName(managerForwarder.get(), "SetCadCallback", {mzComVariantC(static_cast<mzIDispatch*>(native.get()))});
  ASSERT_EQ(accepted.status, 0u);
  EXPECT_EQ(sentInt(accepted.result), 5);
  ASSERT_EQ(callCount(manager.get()), 1u);
  // Compared as mzIDispatch pointers, because that base is what the callback hands out as its
  // dispatch.
  EXPECT_EQ(heldObject(argumentsAt(manager.get(), 0)[0]), static_cast<mzIDispatch*>(native.get()));

  // The variant form takes a script object too, sent as itself; an empty value as an empty value.
  api().clearCalls();
  // This overload does not insist on a native callback, so the script object refused by name above
  // goes through here and the manager's answer comes back.
  EXPECT_EQ(managerForwarder->SetCadCallback(mzComVariantC(callback.get())), 5);
  EXPECT_EQ(managerForwarder->SetCadCallback(mzComVariantC()), 5);
  ASSERT_EQ(callCount(manager.get()), 2u);
  EXPECT_EQ(heldObject(argumentsAt(manager.get(), 0)[0]), callback.get());
  // The empty value is still sent as a call with one argument, not left out.
  EXPECT_TRUE(argumentsAt(manager.get(), 1)[0].isNull());
  // Handing the callback over must not call any of its operations, whether it is refused or
  // accepted.
  EXPECT_EQ(callCount(callback.get()), 0u);
}

TEST_F(Options, ProvidersTravelAsThemselves) {
  answer(managerClass, "RegisterOptionsProvider", 1, mzComVariantC(1));
  answer(managerClass, "UnregisterOptionsProvider", 1, mzComVariantC(1));
  // The provider is handed over in three ways: as a variant by name, as a variant natively, and as
  // a forwarder. The loop below expects the same foreign object each time, so the forwarder must
  // be unwrapped before sending.
  const CallS registered = callByName(managerForwarder.get(), "RegisterOptionsProvider", {mzComVariantC(provider.get())});
  ASSERT_EQ(registered.status, 0u);
  EXPECT_EQ(managerForwarder->UnregisterOptionsProvider(mzComVariantC(provider.get())), 1);
  EXPECT_EQ(managerForwarder->RegisterOptionsProvider(providerForwarder), 1);
  ASSERT_EQ(callCount(manager.get()), 3u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(heldObject(argumentsAt(manager.get(), i)[0]), provider.get()) << i;
  // Registering and unregistering must not ask the provider anything, such as its names or its
  // section key.
  EXPECT_EQ(callCount(provider.get()), 0u);

  // Lists keep their length and order; an element without an object is an empty entry.
  const mzIDispatchC second = newObject(providerClass);
  mzComVariantArrayC list;
  // Two providers enclose an empty value and a text, so a list that skipped bad elements would
  // have 2 entries instead of 4.
  list.append(mzComVariantC(provider.get())).append(mzComVariantC()).append(mzComVariantC("x")).append(mzComVariantC(second.get()));
  answer(managerClass, "GetOptionsProviders", 0, mzComVariantC(list));
  const pageMemC<ProxyPtrT<cadOptionsProviderC>> providers = managerForwarder->GetOptionsProviders();
  ASSERT_EQ(providers.count(), 4);
  EXPECT_EQ(providers[0]->getDispatch().get(), provider.get());
  // The empty entries are null pointers, so code walking such a list has to test each entry before
  // using it.
  EXPECT_FALSE(providers[1]);
  EXPECT_FALSE(providers[2]);
  EXPECT_EQ(providers[3]->getDispatch().get(), second.get());
  const CallS byName = callByName(managerForwarder.get(), "GetOptionsProviders");
  mzComVariantArrayC seen;
  ASSERT_EQ(byName.result.getArray(seen), 0);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(heldObject(seen[0]), provider.get());
  EXPECT_TRUE(seen[1].isNull());
  // The text "x" reaches the script as an empty value, not as the text the manager answered: the
  // script's list matches the native one entry by entry.
  EXPECT_TRUE(seen[2].isNull());
  EXPECT_EQ(heldObject(seen[3]), second.get());

  // No provider is a valid answer here. It gives a null pointer natively and an empty value by
  // name, with no conversion error in either form.
  answer(managerClass, "GetOptionsProvider", 1, mzComVariantC());
  EXPECT_FALSE(managerForwarder->GetOptionsProvider(mzComStringC("none")));
  const CallS none = callByName(managerForwarder.get(), "GetOptionsProvider", {mzComVariantC("none")});
  ASSERT_EQ(none.status, 0u);
  EXPECT_TRUE(none.result.isNull());
}

// Creation options cross as meta objects of a tree node.
class CreationOptions : public Options {
 protected:
  void SetUp() override {
    Options::SetUp();
    document = metaObjectC::fromString(mzComStringC("PART { CREAOPTS { } }"), 1);
    // A fatal failure in SetUp makes googletest skip the test body, so the tests can use
    // `document` and `metaObject` without checking them again.
    ASSERT_TRUE(document.isValid());
    // Ties the dispatch object to the root node of `document`; boundNode() below reads that tie
    // back from whatever the manager receives.
    metaObject = KorvCadXchg::getDispatchFromMetaObject(document.getNode(), 0);
    ASSERT_TRUE(metaObject) << "the engine's meta object factory";
    answer(managerClass, "GetDoubleCreationOption", 2, mzComVariantC(0.25));
    answer(managerClass, "GetStringCreationOption", 2, mzComVariantC("abc"));
    // Deliberately no number, for the conversion failure of the integer option.
    answer(managerClass, "GetIntegerCreationOption", 2, mzComVariantC("abc"));
    answer(managerClass, "InitCreationOptions", 1, mzComVariantC(1));
    // Nothing done during set-up may count, because one test expects that the manager received no
    // call at all.
    api().clearCalls();
  }
  // Releases the meta object while the document whose node it refers to still exists, and before
  // the base fixture is taken down.
  void TearDown() override {
    metaObject = mzIDispatchC();
    Options::TearDown();
  }
  // The node that a sent meta object is bound to.
  static void* boundNode(const mzComVariantC& sent) {
    mzComPtrT<mzIUnknown> object, binding;
    // Every step that fails gives null, so an argument that is no object, or an object without a
    // binding, simply compares unequal to the expected node.
    if (sent.getObject(object) != 0 || !object) return nullptr;
    if (object->queryInterface(IID_prxMetaBaseI(), binding.slot()) != 0) return nullptr;
    void* node = nullptr;
    // Starts as nonzero, so the node counts only if boundNode() really wrote a flag of 0.
    int32_t flag = -1;
    // The downcast is valid because queryInterface was asked for exactly this interface.
    static_cast<prxMetaBaseI*>(binding.get())->boundNode(node, flag);
    return flag == 0 ? node : nullptr;
  }
  // Declared before `metaObject`, so it is also destroyed after it: members go in reverse order,
  // and the node must outlive what is bound to it.
  metaObjectC document;
  mzIDispatchC metaObject;
};

TEST_F(CreationOptions, MetaObjectOfTheNodeIsSentFirstAndTheKeySecond) {
  const CallS read = callByName(managerForwarder.get(), "GetDoubleCreationOption",
                                {mzComVariantC(metaObject.get()), mzComVariantC("createiMates")});
  ASSERT_EQ(read.status, 0u);
  double value = 0;
  EXPECT_EQ(read.result.toDouble(value), 0);
  EXPECT_EQ(value, 0.25);
  ASSERT_EQ(callNames(manager.get()), std::vector<std::string>{"GetDoubleCreationOption"});
  const mzComVariantArrayC sent = argumentsAt(manager.get(), 0);
  ASSERT_EQ(sent.size(), 2u);
  // The nodes are compared and not the objects, since the manager may receive another meta object
  // than the one the script passed, as long as it is bound to the same node.
  EXPECT_EQ(boundNode(sent[0]), static_cast<void*>(document.getNode())) << "a meta object of the same node";
  EXPECT_EQ(sent[1].asString().toStdString(), "createiMates");

  EXPECT_EQ(callByName(managerForwarder.get(), "InitCreationOptions", {mzComVariantC(metaObject.get())}).status, 0u);
  // Native callers pass the tree node itself, while scripts pass a meta object; the manager is
  // called by the same member name either way.
  EXPECT_EQ(managerForwarder->GetStringCreationOption(document.getNode(), mzComStringC("k")).toStdWString(), u"abc");
  const ExceptionParts p = failureOf([&] { managerForwarder->GetIntegerCreationOption(document.getNode(), mzComStringC("k")); });
  EXPECT_EQ(p.description, u"Error convert return value in method 'GetIntegerCreationOption'");
  // Without a node the manager receives an empty value.
  managerForwarder->InitCreationOptions(nullptr);
  // The calls of this test are not cleared in between, so the last one is picked: five have been
  // recorded by now, including the one whose answer failed to convert, and index 4 is this one.
  EXPECT_TRUE(argumentsAt(manager.get(), callCount(manager.get()) - 1)[0].isNull());
}

TEST_F(CreationOptions, ArgumentWithoutABoundMetaObjectIsRefusedAndNothingSent) {
  // A real meta object that belongs to no node. It is the hardest case, because it differs from an
  // accepted argument only in the missing binding.
  mzComVariantC unbound;
  {
    const mzIDispatchC factory = mzIDispatchC::createObject("brxtools.metaobjectfactory");
    mzComVariantArrayC key;
    key.append(mzComVariantC("PART"));
    unbound = factory.invoke(mzComStringC("Create"), key);
    // Makes sure that the factory did give an object; an empty value would be refused for another
    // reason and the case would prove nothing.
    ASSERT_TRUE(mzComVariantGetDispatch(unbound));
  }
  // A number, an empty value, a text, a script object, an object without dispatch, and the meta
  // object without a node.
  const mzComVariantC refused[] = {mzComVariantC(7), mzComVariantC(), mzComVariantC("PART"),
                                   mzComVariantC(callback.get()), bareObject(), unbound};
  for (const char* method : {"GetStringCreationOption", "GetIntegerCreationOption", "GetDoubleCreationOption",
                             "GetBooleanCreationOption", "InitCreationOptions"}) {
    for (const mzComVariantC& argument : refused) {
      SCOPED_TRACE(std::string(method) + " with " + argument.asString().toStdString());
      std::vector<mzComVariantC> arguments{argument};
      // The four reading methods also take a key. It is supplied so that a refusal can only come
      // from the first argument and not from a missing second one.
      if (std::string(method) != "InitCreationOptions") arguments.push_back(mzComVariantC("k"));
      const CallS call = callByName(managerForwarder.get(), method, arguments);
      EXPECT_NE(call.status, 0u);
      // The script must get an exception object to read along with the failed status.
      EXPECT_TRUE(call.exception);
    }
  }
  // Checked once for all 30 combinations of five methods and six arguments, since nothing is
  // cleared inside the loops.
  EXPECT_EQ(callCount(manager.get()), 0u);
}

TEST_F(Options, RootAndEventManagerHandOutAndTakeForeignManagersAsThemselves) {
  korvScriptClassH rootClass = foreignClass("Test.Root");
  answer(rootClass, "GetOptionManager", 0, mzComVariantC(manager.get()));
  ProxyPtrT<cadScriptingRootC> root = wrapDispatchAsCadScriptingRoot(newObject(rootClass));
  // Natively the root's answer is wrapped in a forwarder, and the dispatch of that forwarder is
  // still the foreign manager.
  ProxyPtrT<cadOptionManagerC> options = root->GetOptionManager();
  ASSERT_TRUE(options);
  EXPECT_EQ(options->getDispatch().get(), manager.get());
  answer(managerClass, "GetConfigKey", 0, mzComVariantC("hostbridge"));
  EXPECT_EQ(options->GetConfigKey().toStdWString(), u"hostbridge") << "the manager's forwarder forwards";
  const CallS byName = callByName(root.get(), "GetOptionManager");
  ASSERT_EQ(byName.status, 0u);
  EXPECT_EQ(heldObject(byName.result), manager.get()) << "the script receives the foreign manager itself";

  korvScriptClassH eventsClass = foreignClass("Test.EventManager");
  answer(eventsClass, "RegisterCadOptions", 1, mzComVariantC(1));
  const mzIDispatchC events = newObject(eventsClass);
  ProxyPtrT<cadEventManagerC> eventManager = wrapDispatchAsCadEventManager(events);
  // Passes on exactly what the script received from the root, the foreign manager without a
  // wrapper.
  ASSERT_EQ(callByName(eventManager.get(), "RegisterCadOptions", {byName.result}).status, 0u);
  // Here the forwarder is handed over instead, and it has to be unwrapped so that both calls
  // deliver the same object to the event manager.
  EXPECT_EQ(eventManager->RegisterCadOptions(options), 1);
  ASSERT_EQ(callCount(events.get()), 2u);
  EXPECT_EQ(heldObject(argumentsAt(events.get(), 0)[0]), manager.get());
  EXPECT_EQ(heldObject(argumentsAt(events.get(), 1)[0]), manager.get());
}

}  // namespace
}  // namespace cadproxy_test
