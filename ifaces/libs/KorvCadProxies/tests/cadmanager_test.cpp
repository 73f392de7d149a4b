// The CAD instance manager, the start information and the proxy information: overloads and the
// names they send, how answers of mixed kinds reach native callers and scripts, and on which thread
// a call by name runs.
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "KorvCore/loader/mzengine.h"
#include "KorvCore/loader/mzprocess.h"
#include "ifaces/libs/KorvCadProxies/tests/cadproxy_fixture.h"

namespace cadproxy_test {
namespace {

using Names = std::map<mzIDispatch*, std::string>;
// The last call on the object: its name and its arguments.
std::vector<std::string> lastCall(mzIUnknown* object, const Names& names) {
  const uint32_t n = callCount(object);
  if (n == 0) return {};
  // The newest call is at n - 1, which is valid because n is at least 1 here. The result starts
  // with the name, followed by the described arguments, for example "TerminateCadInstance",
  // "instance", "0".
  std::vector<std::string> out{callAt(object, n - 1).name};
  const mzComVariantArrayC sent = argumentsAt(object, n - 1);
  for (uint32_t i = 0; i < sent.size(); ++i) out.push_back(describeArgument(sent[i], names));
  return out;
}

// Keeps the order given and lets kinds mix, which the tests use to put numbers, texts, objects and
// empty values into one list.
mzComVariantArrayC listOf(std::initializer_list<mzComVariantC> values) {
  mzComVariantArrayC list;
  for (const mzComVariantC& v : values) list.append(v);
  return list;
}

// Fixture with one script object as the manager's foreign side and its forwarder on top. Tests add
// answers to managerClass after the object exists, and these still serve it.
class CadManager : public CadProxyTest {
 protected:
  void SetUp() override {
    CadProxyTest::SetUp();
    managerClass = foreignClass("Test.CadManager");
    foreign = newObject(managerClass);
    manager = wrapDispatchAsCadManager(foreign);
    instance = newObject(foreignClass("Test.Instance"));
    startInfo = newObject(foreignClass("Test.StartInfo"));
    // The keys are raw pointers, which stay valid because the handles are members of the fixture.
    // Objects listed here appear by these words in the expected calls.
    names = {{instance.get(), "instance"}, {startInfo.get(), "start"}};
  }
  korvScriptClassH managerClass = nullptr;
  mzIDispatchC foreign, instance, startInfo;
  ProxyPtrT<cadManagerC> manager;
  Names names;
};

TEST_F(CadManager, OverloadsSendTheFullOperationWithItsName) {
  for (const char* name : {"TerminateCadInstance", "TerminateCadInstanceExclusive", "LoadProxyPackages",
                           "AcquireCadInstance", "StartCadInstance", "StartCadInstanceExclusive"})
    answer(managerClass, name, -1, mzComVariantC(1));
  const mzComVariantC i(instance.get()), s(startInfo.get());
  struct CaseS {
    const char* script;
    std::vector<mzComVariantC> arguments;
    std::vector<std::string> sent;
  };
  // The left side is what a script passes, the right side what the foreign manager receives.
  // Leaving out the last argument of a terminate call sends 0 in its place, so one argument
  // becomes two; LoadProxyPackages adds nothing and sends just what it was given. The fourth row
  // spells the name with a small "c", and the name sent still has the capital.
  const CaseS cases[] = {
      {"TerminateCadInstance", {i}, {"TerminateCadInstance", "instance", "0"}},
      {"TerminateCadInstance", {i, mzComVariantC(5)}, {"TerminateCadInstance", "instance", "5"}},
      {"TerminateCadInstanceExclusive", {mzComVariantC(3), i}, {"TerminateCadInstanceExclusive", "3", "instance", "0"}},
      {"TerminatecadInstanceExclusive", {mzComVariantC(3), i, mzComVariantC(7)},
       {"TerminateCadInstanceExclusive", "3", "instance", "7"}},
      {"LoadProxyPackages", {}, {"LoadProxyPackages"}},
      {"LoadProxyPackages", {mzComVariantC("p")}, {"LoadProxyPackages", "'p'"}},
      {"AcquireCadInstance", {mzComVariantC(2), i}, {"AcquireCadInstance", "2", "instance"}},
      {"StartCadInstance", {mzComVariantC()}, {"StartCadInstance", "empty"}},
      {"StartCadInstanceExclusive", {mzComVariantC(1), s}, {"StartCadInstanceExclusive", "1", "start"}},
  };
  for (const CaseS& c : cases) {
    // The trace adds the argument count to the name, such as "TerminateCadInstance1" and
    // "TerminateCadInstance2", so that a failure tells which overload it belongs to.
    SCOPED_TRACE(c.script + std::to_string(c.arguments.size()));
    const CallS call = callByName(manager.get(), c.script, c.arguments);
    EXPECT_EQ(call.status, 0u);
    EXPECT_EQ(lastCall(foreign.get(), names), c.sent);
  }

  // The instance of the exclusive forms must be an object: refused before anything is sent.
  const uint32_t sentSoFar = callCount(foreign.get());
  EXPECT_NE(callByName(manager.get(), "TerminateCadInstanceExclusive", {mzComVariantC(3), mzComVariantC("x")}).status, 0u);
  EXPECT_NE(callByName(manager.get(), "AcquireCadInstance", {mzComVariantC(3), mzComVariantC()}).status, 0u);
  EXPECT_EQ(callCount(foreign.get()), sentSoFar);

  // Native callers reach the same forms on the forwarder.
  ProxyPtrT<cadScriptingRootC> root = wrapDispatchAsCadScriptingRoot(instance);
  // The root is a proxy made from the instance; what arrives is the foreign instance itself, with
  // the same added 0 as in the script form.
  manager->TerminateCadInstance(root);
  EXPECT_EQ(lastCall(foreign.get(), names), (std::vector<std::string>{"TerminateCadInstance", "instance", "0"}));
  // A native caller may pass a null handle, which travels as an empty value, while the calls by
  // name above are refused when no object is given.
  manager->TerminateCadInstanceExclusive(4, ProxyPtrT<cadScriptingRootC>());
  EXPECT_EQ(lastCall(foreign.get(), names), (std::vector<std::string>{"TerminateCadInstanceExclusive", "4", "empty", "0"}));
  manager->LoadProxyPackages("q");
  EXPECT_EQ(lastCall(foreign.get(), names), (std::vector<std::string>{"LoadProxyPackages", "'q'"}));
}

TEST_F(CadManager, ListsPassUnchangedAndObjectsAreTyped) {
  const mzComVariantArrayC instances = listOf({mzComVariantC(instance.get()), mzComVariantC("x"), mzComVariantC()});
  answer(managerClass, "GetCadInstances", 0, mzComVariantC(instances));
  answer(managerClass, "GetExportFormats", 0, mzComVariantC(listOf({mzComVariantC(1), mzComVariantC("STEP")})));
  // A text where a list is expected. The manager treats this as a conversion error, unlike the
  // attribute utilities, which answer with an empty list.
  answer(managerClass, "GetImportFormats", 0, mzComVariantC("STEP"));
  answer(managerClass, "GetCadInstanceByCadIdentifier", 1, mzComVariantC());
  answer(managerClass, "GetDefaultCadStartInfo", 1, mzComVariantC(startInfo.get()));
  answer(managerClass, "GetCadInstance", 1, mzComVariantC(instance.get()));
  // The same class name as in the fixture reaches the class of the existing startInfo object, so
  // this answer is the one read through the default start information below.
  korvScriptClassH startClass = foreignClass("Test.StartInfo");
  answer(startClass, "GetProxyName", 0, mzComVariantC("hostbridge"));

  const CallS all = callByName(manager.get(), "GetCadInstances");
  mzComVariantArrayC got;
  ASSERT_EQ(all.result.getArray(got), 0);
  ASSERT_EQ(got.size(), 3u);
  // The three elements come through in order and in kind: the object as the foreign object itself,
  // the text as text and the empty value as empty.
  EXPECT_EQ(heldObject(got[0]), instance.get());
  EXPECT_EQ(describeArgument(got[1], names), "'x'");
  EXPECT_TRUE(got[2].isNull());
  const mzComVariantArrayC formats = manager->GetExportFormats();
  ASSERT_EQ(formats.size(), 2u);
  EXPECT_TRUE(formats[0].isInt()) << "the manager's elements are not converted";
  EXPECT_EQ(failureOf([&] { manager->GetImportFormats(); }).source, u"Typeconversion");

  // An empty answer means "not found": a null handle for the native caller, and for the script a
  // successful call with an empty result.
  EXPECT_FALSE(manager->GetCadInstanceByCadIdentifier(mzComStringC("none")));
  const CallS none = callByName(manager.get(), "GetCadInstanceByCadIdentifier", {mzComVariantC("none")});
  EXPECT_EQ(none.status, 0u);
  EXPECT_TRUE(none.result.isNull());

  // The script receives the foreign object itself, whereas the native call after it receives a
  // typed proxy around the same object.
  EXPECT_EQ(heldObject(callByName(manager.get(), "GetDefaultCadStartInfo", {mzComVariantC("x")}).result), startInfo.get());
  ProxyPtrT<cadStartInfoC> start = manager->GetDefaultCadStartInfo(mzComStringC("x"));
  ASSERT_TRUE(start);
  EXPECT_EQ(start->GetProxyName().toStdString(), "hostbridge");
  EXPECT_EQ(lastCall(startInfo.get(), names), (std::vector<std::string>{"GetProxyName"}));

  // Not a script member: the forwarder alone asks for an instance by name.
  EXPECT_NE(callByName(manager.get(), "GetCadInstance", {mzComVariantC("i")}).status, 0u);
  // GetCadInstance is reached on the concrete forwarder class, so the test creates one over the
  // same foreign manager instead of using the interface handle.
  mzComObjPtrT<cadManagerVBSC> forwarder(new cadManagerVBSC(foreign));
  ProxyPtrT<cadScriptingRootC> found = forwarder->GetCadInstance(mzComStringC("i"));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->getDispatch().get(), instance.get());
  EXPECT_EQ(lastCall(foreign.get(), names), (std::vector<std::string>{"GetCadInstance", "'i'"}));

  // The proxy's own dispatch interface leads back to the proxy, and an empty handle gives a null
  // one, not a forwarder without an object.
  EXPECT_EQ(wrapDispatchAsCadManager(mzIDispatchC(static_cast<mzIDispatch*>(manager.get()))).get(), manager.get());
  EXPECT_FALSE(wrapDispatchAsCadManager(mzIDispatchC()));
}

TEST_F(CadManager, StartInformationForwardsEachValueByName) {
  korvScriptClassH cls = foreignClass("Test.StartInfo2");
  answer(cls, "GetConfigurationName", 0, mzComVariantC("default"));
  answer(cls, "SetConfigurationName", 1, mzComVariantC(0));
  // An unusual value such as -3 shows that the setter's result is the foreign object's own answer,
  // handed on unchanged, and not a fixed success code.
  answer(cls, "SetCadTimeout", 1, mzComVariantC(-3));
  answer(cls, "GetCadTimeout", 0, mzComVariantC("long"));
  answer(cls, "SetEnhancedProperties", 1, mzComVariantC(1));
  const mzIDispatchC object = newObject(cls);
  ProxyPtrT<cadStartInfoC> info = variantToCadStartInfo(mzComVariantC(object.get()));
  ASSERT_TRUE(info);

  EXPECT_EQ(info->GetConfigurationName().toStdString(), "default");
  EXPECT_EQ(lastCall(object.get(), names), (std::vector<std::string>{"GetConfigurationName"}));
  EXPECT_EQ(callByName(info.get(), "SetConfigurationName", {mzComVariantC("fast")}).status, 0u);
  EXPECT_EQ(lastCall(object.get(), names), (std::vector<std::string>{"SetConfigurationName", "'fast'"}));
  const CallS timeout = callByName(info.get(), "SetCadTimeout", {mzComVariantC(30)});
  int status = 0;
  EXPECT_EQ(timeout.result.getInt(status), 0);
  EXPECT_EQ(status, -3);
  EXPECT_EQ(lastCall(object.get(), names), (std::vector<std::string>{"SetCadTimeout", "30"}));
  EXPECT_EQ(failureOf([&] { info->GetCadTimeout(); }).description, u"Error convert return value in method 'GetCadTimeout'");

  // Enhanced properties: an answer without an object is an empty handle, and the script an empty value.
  for (const mzComVariantC& answered : {mzComVariantC("text"), mzComVariantC()}) {
    // Replaces the answer of the previous round: first a text, then an empty value. Neither holds
    // an object, and neither may raise the conversion error that a wrong timeout value does.
    answer(cls, "GetEnhancedProperties", 0, answered);
    EXPECT_FALSE(info->GetEnhancedProperties());
    const CallS read = callByName(info.get(), "GetEnhancedProperties");
    EXPECT_EQ(read.status, 0u);
    EXPECT_TRUE(read.result.isNull());
  }
  // The 1 is the answer prepared above, and the start information arrives as the very object that
  // was passed.
  EXPECT_EQ(info->SetEnhancedProperties(startInfo), 1);
  EXPECT_EQ(lastCall(object.get(), names), (std::vector<std::string>{"SetEnhancedProperties", "start"}));
  EXPECT_NE(callByName(info.get(), "SetEnhancedProperties", {mzComVariantC(2)}).status, 0u) << "an object is needed";

  EXPECT_FALSE(variantToCadStartInfo(mzComVariantC()));
  // The pointer form finds the interface on the proxy itself and returns the same object, so no
  // second forwarder comes into being.
  EXPECT_EQ(toCadStartInfo(static_cast<mzIDispatch*>(info.get())).get(), info.get());
  EXPECT_FALSE(toCadStartInfo(object.get())) << "the pointer form casts natively only";
}

TEST_F(CadManager, ProxyInformationReadsListsElementByElement) {
  korvScriptClassH cls = foreignClass("Test.ProxyInfo");
  // Each operation answers with its own name, so a row that sends a neighbour's name is noticed by
  // its result as well as by the recorded call.
  for (const char* indexed : {"GetProxyPackage", "GetExtension", "GetExportFormat", "GetImportFormat"})
    answer(cls, indexed, 1, mzComVariantC(indexed));
  answer(cls, "GetExportFormats", 0, mzComVariantC(listOf({mzComVariantC(1), mzComVariantC("a")})));
  answer(cls, "GetExtensions", 0, mzComVariantC("ipt"));
  answer(cls, "GetStartConfigurations", 0, mzComVariantC(listOf({mzComVariantC(startInfo.get()), mzComVariantC("s")})));
  answer(cls, "GetStartConfiguration", 1, mzComVariantC());
  answer(cls, "HasStartConfiguration", 1, mzComVariantC("perhaps"));
  const mzIDispatchC object = newObject(cls);
  ProxyPtrT<cadProxyInfoC> info = wrapDispatchAsCadProxyInfo(object);

  for (const char* indexed : {"GetProxyPackage", "GetExtension", "GetExportFormat", "GetImportFormat"}) {
    const CallS call = callByName(info.get(), indexed, {mzComVariantC(2)});
    EXPECT_EQ(call.result.asString().toStdString(), indexed);
    EXPECT_EQ(lastCall(object.get(), names), (std::vector<std::string>{indexed, "2"}));
  }

  // The list [1, "a"] becomes ["", "a"]: an element of the wrong kind turns into an empty text and
  // keeps its place, so positions still match those of the foreign list. The manager's operation
  // of the same name leaves the 1 a number.
  const pageMemC<mzComStringC> formats = info->GetExportFormats();
  ASSERT_EQ(formats.count(), 2);
  EXPECT_TRUE(formats[0].isEmpty()) << "a number is no text";
  EXPECT_EQ(formats[1].toStdString(), "a");
  mzComVariantArrayC scriptFormats;
  ASSERT_EQ(callByName(info.get(), "GetExportFormats").result.getArray(scriptFormats), 0);
  // A script sees the converted list too, not the foreign one: its first element is an empty text
  // where the component answered 1.
  ASSERT_EQ(scriptFormats.size(), 2u);
  EXPECT_EQ(describeArgument(scriptFormats[0], names), "''");
  EXPECT_EQ(describeArgument(scriptFormats[1], names), "'a'");
  // The tolerance is for elements only; an answer that is no list at all still fails.
  EXPECT_EQ(failureOf([&] { info->GetExtensions(); }).source, u"Typeconversion");

  const pageMemC<ProxyPtrT<cadStartInfoC>> configurations = info->GetStartConfigurations();
  ASSERT_EQ(configurations.count(), 2);
  ASSERT_TRUE(configurations[0]);
  EXPECT_EQ(configurations[0]->getDispatch().get(), startInfo.get());
  // The text "s" is no object, so its place holds a null handle, which a script reads as an empty
  // value. Callers must test each element before they use it.
  EXPECT_FALSE(configurations[1]);
  mzComVariantArrayC scriptConfigurations;
  ASSERT_EQ(callByName(info.get(), "GetStartConfigurations").result.getArray(scriptConfigurations), 0);
  ASSERT_EQ(scriptConfigurations.size(), 2u);
  EXPECT_EQ(heldObject(scriptConfigurations[0]), startInfo.get());
  EXPECT_TRUE(scriptConfigurations[1].isNull());

  EXPECT_FALSE(info->GetStartConfiguration(mzComStringC("none")));
  EXPECT_TRUE(callByName(info.get(), "GetStartConfiguration", {mzComVariantC("none")}).result.isNull());
  // The text "perhaps" has no truth value, and the call fails instead of answering false.
  EXPECT_EQ(failureOf([&] { info->HasStartConfiguration(mzComStringC("x")); }).source, u"Typeconversion");
}

// A call by name from a second thread while the creating thread serves its queue: the thread the
// foreign object was called on.
uint32_t threadOfCallFromSecondThread(proxyObjectC* proxy, mzIUnknown* foreignObject) {
  std::atomic<bool> done{false};
  // A call bound to the creating thread waits until that thread serves its queue, so the loop
  // below has to run before the join; joining at once would leave both threads waiting. The
  // captured locals outlive the thread because of that join.
  std::thread second([&] {
    callByName(proxy, "GetProxyName");
    done = true;
  });
  while (!done) mzComEngineWaitEvents(5);
  second.join();
  const uint32_t n = callCount(foreignObject);
  // The result 0 stands for "no call was recorded", which is why the callers compare with 0 before
  // they compare with their own thread.
  return n ? callAt(foreignObject, n - 1).threadId : 0;
}

TEST_F(CadManager, StartAndProxyInformationRunOnTheCallingThreadTheManagerOnItsOwn) {
  korvScriptClassH cls = foreignClass("Test.Described");
  answer(cls, "GetProxyName", 0, mzComVariantC("p"));
  answer(cls, "GetProxyInfo", 1, mzComVariantC());
  // One foreign object stands behind all three proxies, so a difference in the thread comes from
  // the interface it was wrapped as and not from the object.
  const mzIDispatchC object = newObject(cls);
  ProxyPtrT<cadStartInfoC> start = wrapDispatchAsCadStartInfo(object);
  ProxyPtrT<cadProxyInfoC> info = wrapDispatchAsCadProxyInfo(object);
  ProxyPtrT<cadManagerC> described = wrapDispatchAsCadManager(object);
  const uint32_t self = mzCurrentThreadId();

  const uint32_t startRanOn = threadOfCallFromSecondThread(start.get(), object.get());
  EXPECT_NE(startRanOn, 0u);
  EXPECT_NE(startRanOn, self);
  const uint32_t infoRanOn = threadOfCallFromSecondThread(info.get(), object.get());
  EXPECT_NE(infoRanOn, 0u);
  EXPECT_NE(infoRanOn, self);

  std::atomic<bool> done{false};
  // Written out instead of using the helper above, which calls GetProxyName without arguments; the
  // manager is asked for GetProxyInfo with one.
  std::thread second([&] {
    callByName(described.get(), "GetProxyInfo", {mzComVariantC("x")});
    done = true;
  });
  while (!done) mzComEngineWaitEvents(5);
  second.join();
  // Stops the test when nothing was recorded, since the index below, count minus 1, would wrap
  // round for a count of 0.
  ASSERT_GT(callCount(object.get()), 0u);
  EXPECT_EQ(callAt(object.get(), callCount(object.get()) - 1).threadId, self) << "carried to the creating thread";
}

}  // namespace
}  // namespace cadproxy_test
