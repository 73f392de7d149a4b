// The host's commands, events, event manager and scripting roots against catalogue-side objects of
// the engine: the observer conversation of Execute, the enabled and suspended flags, what the
// event manager registers and unregisters, and the singletons of the roots.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <dlfcn.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "KorvCore/loader/tests/scriptable_fixture.h"
#include "korvcore/components.h"
#include "libs/proxies/invproxies.h"

using namespace KorvCadProxies;
using namespace KorvCadProxies::Inv;
using namespace script_fixture;

namespace {

// Turns any variant into text, so numbers and strings are compared alike: a result of 42 reads
// "42".
std::string text(const mzComVariantC& v) {
  mzComStringC s;
  v.toString(s);
  return s.toStdString();
}

// "Class.Member" of every call on catalogue-side objects since the last clear, with the first
// argument's text where it is one.
std::vector<std::string> steps() {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < callCount(); ++i) {
    // The null class asks for the calls of all classes in the order they were made, which lets a
    // test check the sequence across several objects.
    const korvScriptCallRecordS r = callAt(nullptr, i);
    std::string step = std::string(r.className) + "." + r.name;
    if (r.argumentCount > 0) {
      const mzComVariantArrayC args = mzComVariantArrayC::fromHandle(api().callArguments(nullptr, i));
      // Only a string or an integer is added. A call with an object as first argument, or with
      // none, shows its bare name, such as "Base.NotifySubscribers".
      if (args[0].isString() || args[0].isInt()) step += "(" + text(args[0]) + ")";
    }
    out.push_back(step);
  }
  return out;
}

// Takes the bare "Class.Member" without the argument text that steps() adds, and gives the
// arguments of the first such call. Later calls of the same member have to be read by their index.
mzComVariantArrayC argumentsOf(const std::string& step) {
  for (uint32_t i = 0; i < callCount(); ++i) {
    const korvScriptCallRecordS r = callAt(nullptr, i);
    if (std::string(r.className) + "." + r.name == step)
      return mzComVariantArrayC::fromHandle(api().callArguments(nullptr, i));
  }
  // A missing call fails the test but does not stop it; the caller goes on with an empty list.
  ADD_FAILURE() << "no call " << step;
  return {};
}

// Replaces the engine's objects with recording classes, so that the tests can compare whole call
// sequences. Commands and events get their base objects from the factory set up here; their native
// parts are the real ones.
class InvProxies : public ::testing::Test {
 protected:
  // The last argument 0 keeps a value that is already set in the environment.
  static void SetUpTestSuite() { setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 0); }
  void SetUp() override {
    // Classes, components and the last error are process-wide, so what an earlier test left must
    // go before the new definitions are made.
    api().reset();
    components().reset();
    mzComLastErrorStore().get().release();
    // The object factory makes the command and event bases by name.
    korvScriptClassH factory = api().defineClass("iface.cadobjectfactory");
    api().setCreatable(factory, korvSCRIPT_NEW_PER_CREATION);
    // Only the members listed here exist. "GetResultNames" is left out, which a later test uses to
    // see the failure of a forwarded call.
    korvScriptClassH base = api().defineClass("Base");
    for (const char* m : {"ClearResults", "ClearParameters", "NotifyObserver", "SetParameter", "NotifySubscribers"})
      addValue(base, m, korvSCRIPT_CALL, -1, mzComVariantC(1));
    // The requested name is not looked at: every request gives a new "Base" object. Commands and
    // events therefore both show up as "Base." in the steps. Asking defineClass again for a known
    // name gives the same class.
    addFunction(factory, "createInProcesObject", korvSCRIPT_CALL, 1, [](korvScriptCallS& call) {
      *call.result = mzComVariantC(newObject(api().defineClass("Base")).get());
      return 0u;
    });
    // The information dictionary and the exception object, recorded in place of the engine's own.
    for (const char* component : {"scripting.dictionary", "brxtools.exception"}) {
      korvScriptClassH c = api().defineClass(component);
      // Execute and fire make these objects by name, so the classes must be creatable.
      api().setCreatable(c, korvSCRIPT_NEW_PER_CREATION);
      for (const char* m : {"RemoveAll", "Add"}) addValue(c, m, korvSCRIPT_CALL, -1, mzComVariantC(1));
      // The properties are plain storage: what Execute writes into the exception object can be
      // read back by the test.
      for (const char* p : {"Number", "Source", "Description"}) api().addProperty(c, p, nullptr);
    }
    // Its "Run" call marks in the log the moment the run step was executed, between the notices
    // before and after it.
    probe = newObject(api().defineClass("Probe"));
    addValue(api().defineClass("Probe"), "Run", korvSCRIPT_CALL, 0, mzComVariantC(1));
  }
  void TearDown() override { api().reset(); }

  mzIDispatchC probe;
};

// A host command whose run step leaves a mark and then answers or throws as told.
class testCommandC final : public InvCommandProxyC {
 public:
  explicit testCommandC(mzIDispatchC probe) : m_probe(std::move(probe)) {}
  // Selects which of Execute's three ways is taken: the normal return, the handler for
  // cadExceptionC, or the handler for everything else.
  enum class outcomeE { result, cadError, otherError } outcome = outcomeE::result;

 protected:
  // The mark is left before the outcome is looked at, so "Probe.Run" is logged for failing runs
  // too.
  unsigned executeImpl() override {
    mzComVariantC ignored;
    mzComInvokeByName(m_probe, mzComStringC("Run"), proxyKindCall, mzComVariantArrayC(), ignored);
    // Code, context and text all differ from the defaults, so a test can follow each of them to
    // the observers and to the caller.
    if (outcome == outcomeE::cadError) throw cadExceptionC(7, mzComStringC("Place"), mzComStringC("no target"));
    // Not a cadExceptionC, so it ends in Execute's catch-all and is thrown on unchanged.
    if (outcome == outcomeE::otherError) throw std::runtime_error("host gone");
    return 42;
  }

 private:
  mzIDispatchC m_probe;
};

struct callS {
  uint32_t status;
  mzComVariantC result;
  ExceptionParts failure;
};
// Calls a member the way a script does. A proxy execution exception comes back here as a status
// and an exception object, while a direct native call throws it; the tests below check both ways.
callS callByName(proxyObjectC* object, const char* name, const std::vector<mzComVariantC>& arguments = {}) {
  mzComVariantArrayC list;
  for (const mzComVariantC& a : arguments) list.append(a);
  callS c{};
  mzComPtrT<mzIException> exception;
  c.status = object->invokeByName(mzComStringC(name), proxyKindCall, list, c.result, exception);
  c.failure = partsOf(exception);
  return c;
}

TEST_F(InvProxies, ExecuteNotifiesBeginAndCompleteAroundTheRunStep) {
  mzComObjPtrT<testCommandC> command(new testCommandC(probe));
  // Making the command already goes through the factory and is logged. Clearing here leaves only
  // the calls of Execute, so the whole sequence can be compared.
  api().clearCalls();
  const callS r = callByName(command.get(), "Execute");
  EXPECT_EQ(r.status, 0u);
  EXPECT_EQ(text(r.result), "42");
  // The parameters are cleared after the run step but before "OnComplete", so observers of the end
  // find the results and no parameters. One information dictionary serves both notices and is
  // emptied before each.
  EXPECT_EQ(steps(), (std::vector<std::string>{"Base.ClearResults", "scripting.dictionary.RemoveAll",
                                               "Base.NotifyObserver(OnBegin)", "Probe.Run", "Base.ClearParameters",
                                               "scripting.dictionary.RemoveAll", "scripting.dictionary.Add(Success)",
                                               "Base.NotifyObserver(OnComplete)"}));
  // The value stored under "Success" is what executeImpl returned, the same 42 that the caller
  // gets.
  EXPECT_EQ(text(argumentsOf("scripting.dictionary.Add")[1]), "42");
}

TEST_F(InvProxies, ACadErrorInTheRunStepIsNotifiedAndRaisedWithItsTexts) {
  mzComObjPtrT<testCommandC> command(new testCommandC(probe));
  command->outcome = testCommandC::outcomeE::cadError;
  api().clearCalls();
  const callS r = callByName(command.get(), "Execute");
  EXPECT_EQ(r.status, uint32_t(proxyResultFailed));
  EXPECT_EQ(r.failure.source, u"Place");
  EXPECT_EQ(r.failure.description, u"no target");
  // Here the order differs from a good run: "OnException" is sent first and the parameters are
  // cleared last, so observers of the failure can still read them.
  EXPECT_EQ(steps(), (std::vector<std::string>{"Base.ClearResults", "scripting.dictionary.RemoveAll",
                                               "Base.NotifyObserver(OnBegin)", "Probe.Run",
                                               "scripting.dictionary.RemoveAll", "scripting.dictionary.Add(Exception)",
                                               "Base.NotifyObserver(OnException)", "Base.ClearParameters"}));
  // The observers get the exception object with the error's code and texts.
  mzComPtrT<mzIUnknown> held;
  // Stops the test if the second argument is no object, as the property reads below depend on it.
  ASSERT_EQ(argumentsOf("scripting.dictionary.Add")[1].getObject(held), 0);
  const mzIDispatchC exception(held);
  // The three values are the arguments of the cadExceptionC thrown in the run step; the code 7 is
  // compared as text.
  for (auto [property, value] : {std::pair{"Number", "7"}, {"Source", "Place"}, {"Description", "no target"}}) {
    mzComVariantC got;
    EXPECT_EQ(mzComInvokeByName(exception, mzComStringC(property), proxyKindGet, mzComVariantArrayC(), got), 0u);
    EXPECT_EQ(text(got), value) << property;
  }
  // Natively the same code, context and text.
  api().clearCalls();
  try {
    command->Execute();
    ADD_FAILURE() << "no exception";
  } catch (const proxyExecuteExceptionC& e) {
    EXPECT_EQ(e.code, 7);
    EXPECT_EQ(e.source.toStdString(), "Place");
    EXPECT_EQ(e.description.toStdString(), "no target");
  }
}

TEST_F(InvProxies, AnyOtherErrorPassesButLeavesNoStaleParameters) {
  mzComObjPtrT<testCommandC> command(new testCommandC(probe));
  command->outcome = testCommandC::outcomeE::otherError;
  api().clearCalls();
  EXPECT_THROW(command->Execute(), std::runtime_error);
  // After the run step only the parameters are cleared. There is no "OnException" notice, because
  // the observers are told of cadExceptionC failures alone, but the next run still starts without
  // old parameters.
  EXPECT_EQ(steps(), (std::vector<std::string>{"Base.ClearResults", "scripting.dictionary.RemoveAll",
                                               "Base.NotifyObserver(OnBegin)", "Probe.Run", "Base.ClearParameters"}));
}

TEST_F(InvProxies, CommandStorageGoesToTheBaseAndCloneIsNotImplemented) {
  mzComObjPtrT<testCommandC> command(new testCommandC(probe));
  api().clearCalls();
  EXPECT_EQ(callByName(command.get(), "SetParameter", {mzComVariantC("depth"), mzComVariantC(5)}).status, 0u);
  // A single step: the command keeps no copy of its own and makes no other call for it.
  EXPECT_EQ(steps(), std::vector<std::string>{"Base.SetParameter(depth)"});
  EXPECT_EQ(text(argumentsOf("Base.SetParameter")[1]), "5");
  // A member the base lacks: the base's failure reaches the caller.
  EXPECT_NE(callByName(command.get(), "GetResultNames").status, 0u);

  const callS clone = callByName(command.get(), "Clone");
  EXPECT_EQ(clone.status, uint32_t(proxyResultFailed));
  // Neither text is given by the command itself: cloneImpl throws with the "not implemented" text
  // only, and the context comes from cadExceptionC.
  EXPECT_EQ(clone.failure.source, u"Proxies");
  EXPECT_EQ(clone.failure.description, u"Not Implemented");
  try {
    command->Clone();
    ADD_FAILURE() << "cloned";
  } catch (const proxyExecuteExceptionC& e) {
    // -1 is the code of a cadExceptionC made from a text alone; compare the 7 given explicitly in
    // the run step above.
    EXPECT_EQ(e.code, -1);
  }
  // The dispatch handed out is the command itself and not its base object, so callers by name
  // reach the native Execute.
  EXPECT_EQ(command->getDispatch().get(), static_cast<mzIDispatch*>(command.get()));
}

TEST_F(InvProxies, EventFlagsEnableDisableSuspendResume) {
  mzComObjPtrT<InvModelChangedEventProxyC> event(new InvModelChangedEventProxyC());
  // The results tell whether the state changed. Disabling a new event changes nothing and gives 0;
  // the first Enable gives 1 and the second 0.
  EXPECT_EQ(text(callByName(event.get(), "Disable").result), "0") << "new events are disabled";
  EXPECT_EQ(text(callByName(event.get(), "Enable").result), "1");
  EXPECT_EQ(text(callByName(event.get(), "Enable").result), "0");
  EXPECT_TRUE(event->IsEnabled());

  event->resume();  // not suspended: nothing
  EXPECT_TRUE(event->isEnabledImpl());
  // The event is enabled here, so suspend disables it and remembers that; the resume that follows
  // can then enable it again.
  event->suspend();
  EXPECT_FALSE(event->isEnabledImpl());
  event->resume();
  EXPECT_TRUE(event->isEnabledImpl());

  event->Disable();
  event->suspend();  // disabled: nothing, so a resume keeps it disabled
  event->resume();
  EXPECT_FALSE(event->isEnabledImpl());
}

TEST_F(InvProxies, ModelEventsFireOnlyWhenEnabled) {
  mzComObjPtrT<InvModelChangedEventProxyC> changed(new InvModelChangedEventProxyC());
  mzComObjPtrT<InvModelSavedEventProxyC> saved(new InvModelSavedEventProxyC());
  // The two events fetched their base objects from the factory, so the log is emptied to make the
  // check for no steps below meaningful.
  api().clearCalls();
  EXPECT_EQ(changed->fire(), 1);
  EXPECT_EQ(saved->fire(), 1);
  EXPECT_TRUE(steps().empty()) << "a disabled event notifies nobody";

  changed->Enable();
  saved->Enable();
  EXPECT_EQ(changed->fire(), 1);
  EXPECT_EQ(saved->fire(), 1);
  // Each fire makes an information dictionary of its own, so there is no "RemoveAll" between them.
  // "NotifySubscribers" has no text in brackets because its argument is that dictionary.
  EXPECT_EQ(steps(), (std::vector<std::string>{"scripting.dictionary.Add(EventName)", "Base.NotifySubscribers",
                                               "scripting.dictionary.Add(EventName)", "Base.NotifySubscribers"}));
  EXPECT_EQ(text(argumentsOf("scripting.dictionary.Add")[1]), "ModelChanged");
  // Call 2 is the second "Add", counted from 0 in the four steps above. argumentsOf would find the
  // first one again, which belongs to the other event.
  EXPECT_EQ(text(mzComVariantArrayC::fromHandle(api().callArguments(nullptr, 2))[1]), "ModelSaved");

  // A failing notice stays inside: the host's event handler gets 1.
  api().addFailure(api().defineClass("Base"), "NotifySubscribers", korvSCRIPT_CALL, -1, 1, "Script", "broken", 1);
  EXPECT_EQ(changed->fire(), 1);
}

// A root over a catalogue object whose managers are catalogue objects too.
ProxyPtrT<cadScriptingRootC> catalogueRoot() {
  korvScriptClassH root = api().defineClass("Test.Root");
  for (auto [member, cls] : {std::pair{"GetEventManager", "Test.EventManager"}, {"GetOptionManager", "Test.OptionManager"}}) {
    korvScriptClassH c = api().defineClass(cls);
    // Both manager classes get all four members, as one loop serves them; the steps show which
    // object was really called.
    for (const char* m : {"RegisterEvent", "UnregisterEvent", "RegisterCadOptions", "UnregisterCadOptions"})
      addValue(c, m, korvSCRIPT_CALL, -1, mzComVariantC(1));
    // The manager is a fixed value, so asking the root again gives the same object.
    addValue(root, member, korvSCRIPT_CALL, 0, mzComVariantC(newObject(c).get()));
  }
  // The constructor takes any dispatch object, so a root can be built here without loading the
  // script package and without touching the root singleton.
  return ProxyPtrT<cadScriptingRootC>(new InvScriptingRootProxyC(newObject(root)));
}

TEST_F(InvProxies, EventManagerRegistersTheHostEventsAndTheOptions) {
  EXPECT_FALSE(InvEventManagerProxyC::Instance());
  ProxyPtrT<cadScriptingRootC> root = catalogueRoot();
  api().clearCalls();
  // The constructor of the manager does the registration, so all the steps checked below come from
  // this first call; the second InitInstance only returns the same object.
  ProxyPtrT<InvEventManagerProxyC> manager = InvEventManagerProxyC::InitInstance(root);
  ASSERT_TRUE(manager);
  EXPECT_EQ(InvEventManagerProxyC::InitInstance(root).get(), manager.get()) << "one manager";
  EXPECT_EQ(InvEventManagerProxyC::Instance().get(), manager.get());
  std::vector<std::string> made = steps();
  std::vector<std::string> registered;
  // Making the two events also logs calls on the factory. Keeping only names that begin with
  // "Test." leaves the conversation with the root and its managers.
  for (const std::string& s : made)
    if (s.rfind("Test.", 0) == 0) registered.push_back(s);
  // Both events are registered before the options. The option manager is fetched from the root and
  // is used with the event manager's "RegisterCadOptions".
  EXPECT_EQ(registered, (std::vector<std::string>{"Test.Root.GetEventManager",
                                                  "Test.EventManager.RegisterEvent(ModelChanged)",
                                                  "Test.EventManager.RegisterEvent(ModelSaved)",
                                                  "Test.Root.GetOptionManager", "Test.EventManager.RegisterCadOptions"}));
  const mzComVariantArrayC args = argumentsOf("Test.EventManager.RegisterEvent");
  mzComPtrT<mzIUnknown> event;
  ASSERT_EQ(args[1].getObject(event), 0);
  // The argument casts back to the C++ class, so the script side holds the very object whose fire
  // the host calls, with no wrapper between them.
  EXPECT_NE(dynamic_cast<InvModelChangedEventProxyC*>(event.get()), nullptr) << "the native event itself";

  api().clearCalls();
  // The destructor unregisters, and it runs only when the last reference goes. With this handle
  // still held, Teardown would empty the holder but no unregister call would be logged yet.
  manager = nullptr;
  InvEventManagerProxyC::Teardown();
  EXPECT_FALSE(InvEventManagerProxyC::Instance());
  // The options go first, since they were registered last; the two events follow in the order in
  // which they were registered.
  EXPECT_EQ(steps(), (std::vector<std::string>{"Test.EventManager.UnregisterCadOptions",
                                               "Test.EventManager.UnregisterEvent(ModelChanged)",
                                               "Test.EventManager.UnregisterEvent(ModelSaved)"}));
  // Without a root nothing is made.
  EXPECT_FALSE(InvEventManagerProxyC::InitInstance(ProxyPtrT<cadScriptingRootC>()));
}

uint32_t alive(const char* component) {
  uint32_t created = 0;
  // If the component is unknown and the count isn't filled in, the -1 becomes a huge unsigned
  // number that matches none of the expected counts.
  int32_t live = -1;
  components().componentStats(component, &created, &live);
  return static_cast<uint32_t>(live);
}

TEST_F(InvProxies, RootsAreSingletonsWithTheirOwnCommandManagers) {
  korvScriptPackageH package = components().definePackage("package.cadproxy.inventor");
  // InitInstance loads the package and then makes this class from it, so both must be defined
  // before the first call.
  components().addPackageClass(package, "iface.inventor", korvSCRIPT_NEW_PER_CREATION);
  addValue(api().defineClass("iface.inventor"), "GetCadName", korvSCRIPT_CALL, 0, mzComVariantC("INVENTOR"));

  EXPECT_FALSE(InvScriptingRootProxyC::Instance());
  InvScriptingRootProxyC::Teardown();  // before InitInstance: nothing
  ProxyPtrT<InvScriptingRootProxyC> root = InvScriptingRootProxyC::InitInstance();
  ASSERT_TRUE(root);
  EXPECT_EQ(InvScriptingRootProxyC::InitInstance().get(), root.get());
  EXPECT_EQ(InvScriptingRootProxyC::Instance().get(), root.get());
  // InitInstance has run twice by now, but the package was requested once: the second call
  // returned the existing root.
  EXPECT_EQ(components().packageLoadRequests("package.cadproxy.inventor"), 1u);
  EXPECT_EQ(root->GetCadName().toStdString(), "INVENTOR") << "forwards to iface.inventor";
  // Making the root also made its command manager, although the test never asked for one.
  EXPECT_EQ(alive("iface.cadcommandmanager"), 1u);
  EXPECT_FALSE(InvOfflineScriptingRootProxyC::Instance()) << "the offline root keeps its own";

  ProxyPtrT<InvOfflineScriptingRootProxyC> offline = InvOfflineScriptingRootProxyC::InitInstance();
  ASSERT_TRUE(offline);
  // One command manager per root: the offline root does not share the first one.
  EXPECT_EQ(alive("iface.cadcommandmanager"), 2u);
  EXPECT_EQ(InvScriptingRootProxyC::Instance().get(), root.get());

  // The test's own handle goes first, so that Teardown gives up the last reference and the root
  // really ends there.
  root = nullptr;
  InvScriptingRootProxyC::Teardown();
  EXPECT_FALSE(InvScriptingRootProxyC::Instance());
  // Of the two managers the offline root's is left, so tearing down one root does not disturb the
  // other.
  EXPECT_EQ(alive("iface.cadcommandmanager"), 1u) << "the root's command manager released";
  EXPECT_TRUE(InvOfflineScriptingRootProxyC::Instance());
  offline = nullptr;
  InvOfflineScriptingRootProxyC::Teardown();
  EXPECT_EQ(alive("iface.cadcommandmanager"), 0u);

  // A later start builds a new root.
  EXPECT_TRUE(InvScriptingRootProxyC::InitInstance());
  // The holders live as long as the process, so a root left in them would still be there for the
  // next test, which expects to start with none.
  InvScriptingRootProxyC::Teardown();
}

TEST_F(InvProxies, CommandManagerSingletonIsMadeOnce) {
  ProxyPtrT<InvCommandManagerProxyC> first = InvCommandManagerProxyC::InitInstance();
  ASSERT_TRUE(first);
  // Asks again while the first handle is held; the same pointer and the count of 1 below show that
  // no second manager was made and thrown away.
  EXPECT_EQ(InvCommandManagerProxyC::InitInstance().get(), first.get());
  EXPECT_EQ(alive("iface.cadcommandmanager"), 1u);
  first = nullptr;
  // The local handle is already empty, so the holder has the last reference and the engine object
  // goes with it.
  InvCommandManagerProxyC::Teardown();
  EXPECT_EQ(alive("iface.cadcommandmanager"), 0u);
}

}  // namespace

// ---- objects outliving the catalogue connection ----------------------------------------------

#include "KorvCadWin/tests/engine_log.h"
#include "KorvCore/loader/mzengine.h"
#include "KorvCore/loader/tests/engine_fixture.h"

namespace {

// A command that is never run. It exists because executeImpl is pure virtual, so InvCommandProxyC
// can't be made by itself.
class idleCommandC final : public InvCommandProxyC {
 protected:
  unsigned executeImpl() override { return 0; }
};

TEST(InvProxiesLifetime, CommandsAndEventsAliveAtEngineStopAreReported) {
  engine_fixture::runWithEngine([] {
    // The engine must run before the objects are made, since their constructors ask it for their
    // base objects.
    CHILD_CHECK(mzComEngineStart(0) == 0);
    // Recording has to start before the engine stops, because the reports are written during the
    // stop.
    engine_log::record(mzLOG_TRACE);
    // Both handles stay in scope across the stop, which makes these objects the leftovers to be
    // reported. A command and an event are used because each gives its own kind in the message.
    mzComObjPtrT<idleCommandC> command(new idleCommandC());
    mzComObjPtrT<InvModelSavedEventProxyC> event(new InvModelSavedEventProxyC());
    CHILD_CHECK(mzComEngineStop() == 0);
    CHILD_CHECK(engine_log::contains(u"Bad thing will happen soon: C++ CadCommand not destructed before KorvCadCommTerm"));
    CHILD_CHECK(engine_log::contains(u"Bad thing will happen soon: C++ CadEvent not destructed before KorvCadCommTerm"));
    // The one reference left is the local handle: the report did not release the objects, so they
    // are still valid here and end with the scope.
    CHILD_CHECK(command->refCount() == 1 && event->refCount() == 1);  // reported, not released
  });
}

}  // namespace
