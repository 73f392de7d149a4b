// Events and the event manager: native events registered through the forwarder stay themselves,
// script events are wrapped, the stubs' dispatch and integer arguments, and the members that exist
// only for native callers (GetEventNames, NotifySubscribers).
#include "ifaces/libs/KorvCadProxies/tests/cadproxy_fixture.h"

namespace cadproxy_test {
namespace {

// A native event of this library: its dispatch handle is itself.
class NativeEventC : public cadEventVBST<cadEventC> {
 public:
  NativeEventC() : cadEventVBST<cadEventC>(mzIDispatchC()) {}
  mzIDispatchC getDispatch() override { return mzIDispatchC(static_cast<mzIDispatch*>(this)); }
};

class Events : public CadProxyTest {
 protected:
  void SetUp() override {
    CadProxyTest::SetUp();
    registryClass = foreignClass("Test.EventManager");
    for (const char* n : {"RegisterEvent", "RegisterCadOptions", "GetCountEvents"}) answer(registryClass, n, -1, mzComVariantC(1));
    mzComVariantArrayC names;
    names.append(mzComVariantC("ModelChanged"));
    answer(registryClass, "GetEventNames", 0, mzComVariantC(names));
    registry = newObject(registryClass);
    manager = wrapDispatchAsCadEventManager(registry);
  }
  korvScriptClassH registryClass = nullptr;
  mzIDispatchC registry;
  ProxyPtrT<cadEventManagerC> manager;
};

TEST_F(Events, RegisteredNativeEventComesBackAsItself) {
  mzComObjPtrT<NativeEventC> native(new NativeEventC());
  const mzComVariantC mine(static_cast<mzIDispatch*>(native.get()));
  EXPECT_EQ(callByName(manager.get(), "RegisterEvent", {mzComVariantC("ModelChanged"), mine}).status, 0u);
  mzComVariantArrayC sent = argumentsAt(registry.get(), 0);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(heldObject(sent[1]), static_cast<mzIDispatch*>(native.get())) << "the registry holds the event itself";

  addFunction(registryClass, "GetEvent", korvSCRIPT_CALL, 1, [&](korvScriptCallS& call) -> uint32_t {
    mzComStringC name;
    (*call.arguments)[0].getString(name);
    *call.result = name == mzComStringC("ModelChanged") ? mine : mzComVariantC();
    return 0;
  });
  ProxyPtrT<cadEventManagerC> m = wrapDispatchAsCadEventManager(newObject(registryClass));
  EXPECT_EQ(m->GetEvent(mzComStringC("ModelChanged")).get(), native.get());
  EXPECT_FALSE(m->GetEvent(mzComStringC("Other")));
  const CallS none = callByName(m.get(), "GetEvent", {mzComVariantC("Other")});
  EXPECT_EQ(none.status, 0u);
  EXPECT_TRUE(none.result.isNull());
}

TEST_F(Events, RegisterEventWrapsScriptObjectsAndRefusesOtherValues) {
  const mzIDispatchC scriptEvent = newObject(foreignClass("Test.Event"));
  EXPECT_EQ(callByName(manager.get(), "RegisterEvent", {mzComVariantC("E"), mzComVariantC(scriptEvent.get())}).status, 0u);
  EXPECT_EQ(heldObject(argumentsAt(registry.get(), 0)[1]), scriptEvent.get());
  EXPECT_NE(callByName(manager.get(), "RegisterEvent", {mzComVariantC("E"), mzComVariantC(3)}).status, 0u);
  EXPECT_EQ(callCount(registry.get()), 1u);

  // An option manager without an object is not refused: it is sent on as an empty variant.
  EXPECT_EQ(callByName(manager.get(), "RegisterCadOptions", {mzComVariantC(4)}).status, 0u);
  EXPECT_TRUE(argumentsAt(registry.get(), 1)[0].isNull());
}

TEST_F(Events, GetEventNamesServesNativeCallersOnly) {
  const mzComVariantArrayC names = manager->GetEventNames();
  EXPECT_EQ(names.size(), 1u);
  const CallS byName = callByName(manager.get(), "GetEventNames");
  EXPECT_NE(byName.status, 0u);
  EXPECT_TRUE(byName.exception);
  EXPECT_EQ(callByName(manager.get(), "GetCountEvents").status, 0u);
}

TEST_F(Events, EventForwarderArgumentsAndNotification) {
  korvScriptClassH cls = foreignClass("Test.Event");
  for (const char* n : {"RemoveSubscription", "NotifySubscribers", "AddSubscription"}) answer(cls, n, -1, mzComVariantC(5));
  const mzIDispatchC foreign = newObject(cls);
  ProxyPtrT<cadEventC> event = wrapDispatchAsCadEvent(foreign);
  const mzIDispatchC info = newObject(foreignClass("Test.Info"));

  // RemoveSubscription: a text of digits only in the lenient pass, and sent as an integer.
  EXPECT_EQ(callByName(event.get(), "RemoveSubscription", {mzComVariantC("3")}).status, 0u);
  EXPECT_NE(callByName(event.get(), "RemoveSubscription", {mzComVariantC("three")}).status, 0u);
  mzComVariantArrayC removed = argumentsAt(foreign.get(), 0);
  EXPECT_TRUE(removed[0].isInt());
  EXPECT_EQ(callByName(event.get(), "AddSubscription", {mzComVariantC(info.get()), mzComVariantC("t")}).status, 0u);
  EXPECT_NE(callByName(event.get(), "AddSubscription", {mzComVariantC(1), mzComVariantC("t")}).status, 0u);

  // NotifySubscribers is no member for scripts; natively it sends the argument object alone.
  EXPECT_NE(callByName(event.get(), "NotifySubscribers", {mzComVariantC(info.get())}).status, 0u);
  auto* forwarder = dynamic_cast<cadEventVBST<cadEventC>*>(event.get());
  ASSERT_NE(forwarder, nullptr);
  EXPECT_EQ(forwarder->NotifySubscribers(info), 5);
  const uint32_t last = callCount(foreign.get()) - 1;
  EXPECT_EQ(std::string(callAt(foreign.get(), last).name), "NotifySubscribers");
  mzComVariantArrayC notified = argumentsAt(foreign.get(), last);
  ASSERT_EQ(notified.size(), 1u);
  EXPECT_EQ(heldObject(notified[0]), info.get());
}

}  // namespace
}  // namespace cadproxy_test
