// The native check-in: built once through a new object factory, every operation one call by name
// on the built object (arguments, flags, answers), the errors in both forms, and a check-in whose
// factory built nothing or could not be reached.
#include "ifaces/libs/KorvCadProxies/tests/bareobject.h"
#include "ifaces/libs/KorvCadProxies/tests/cadproxy_fixture.h"

namespace cadproxy_test {
namespace {

// Plays both foreign sides of a check-in: a class registered under the factory name the proxy asks
// for, and the object its "Build" hands out. Tests construct the proxy themselves, because the
// constructor already goes to the factory and some tests must change the factory's behaviour
// first.
class NativeCheckin : public CadProxyTest {
 protected:
  void SetUp() override {
    CadProxyTest::SetUp();
    checkinClass = foreignClass("Test.Checkin");
    checkin = newObject(checkinClass);
    factoryClass = foreignClass("iface.cadobjectfactory");
    // Each creation gives a new factory object, so the object count of the class tells how often a
    // factory was asked for.
    api().setCreatable(factoryClass, korvSCRIPT_NEW_PER_CREATION);
    answer(factoryClass, "Build", 1, mzComVariantC(checkin.get()));
  }
  korvScriptClassH checkinClass = nullptr, factoryClass = nullptr;
  mzIDispatchC checkin;
};

TEST_F(NativeCheckin, IsBuiltOnceThroughANewFactory) {
  mzComObjPtrT<cadNativeCheckinC> instance(new cadNativeCheckinC());
  EXPECT_EQ(instance->checkinObject().get(), checkin.get());
  ASSERT_EQ(api().objectCount(factoryClass), 1u);
  mzComPtrT<mzIUnknown> factory;
  // The factory was created inside the proxy's constructor, so the test can reach it only through
  // the class's list of objects.
  factory.attach(reinterpret_cast<mzIUnknown*>(api().objectAt(factoryClass, 0)));
  ASSERT_EQ(callNames(factory.get()), std::vector<std::string>{"Build"});
  EXPECT_EQ(argumentsAt(factory.get(), 0)[0].asString().toStdString(), "iface.cadnativecheckin");

  answer(checkinClass, "GetOutputFileName", 0, mzComVariantC("out.ipt"));
  EXPECT_EQ(instance->GetOutputFileName().toStdWString(), u"out.ipt");
  EXPECT_EQ(callByName(instance.get(), "GetOutputFileName").status, 0u);
  // Still one after a native call and a call by name, so both use the object that the constructor
  // obtained.
  EXPECT_EQ(callCount(factory.get()), 1u) << "nothing is built again";

  mzComPtrT<mzIUnknown> own;
  EXPECT_EQ(instance->queryInterface(cadNativeCheckinC::classId(), own.slot()), 0);
  // The cast goes through mzIDispatch because the address of an mzIUnknown depends on the base it
  // is taken from; the class id must answer with this one.
  EXPECT_EQ(own.get(), static_cast<mzIUnknown*>(static_cast<mzIDispatch*>(instance.get())));
}

TEST_F(NativeCheckin, ScriptCallsAreSentAsTheyCome) {
  korvScriptClassH documentClass = foreignClass("Test.Document");
  answer(documentClass, "GetObjectType", 0, mzComVariantC("cadDocumentC"));
  const mzIDispatchC document = newObject(documentClass);
  const mzIDispatchC root = newObject(foreignClass("Test.Root"));
  const mzIDispatchC parameters = newObject(foreignClass("Test.Parameters"));
  // All six members answer 3, so one check in the loop covers the way back for every case.
  for (const char* member : {"Execute", "BindToCad", "BindToScriptingRoot", "SetCadDocument", "SetCustomParameters",
                             "SetTemporaryFilesDirectory"})
    answer(checkinClass, member, 1, mzComVariantC(3));
  mzComObjPtrT<cadNativeCheckinC> instance(new cadNativeCheckinC());
  // Drops the calls recorded so far, so that `index` can start at 0 for the first case.
  api().clearCalls();

  struct CaseS {
    const char* name;
    mzComVariantC argument;
    mzComVariantC sent;  // what must arrive
  };
  // Flags are reduced to 1 or 0, so -4 arrives as 1. An empty document is a legal argument and is
  // passed on as an empty value, unlike empty custom parameters, which are refused below.
  const CaseS cases[] = {
      {"Execute", mzComVariantC(true), mzComVariantC(1)},
      {"Execute", mzComVariantC(false), mzComVariantC(0)},
      {"Execute", mzComVariantC(-4), mzComVariantC(1)},
      {"BindToCad", mzComVariantC("Inventor"), mzComVariantC("Inventor")},
      {"SetTemporaryFilesDirectory", mzComVariantC("/tmp/ci"), mzComVariantC("/tmp/ci")},
      {"BindToScriptingRoot", mzComVariantC(root.get()), mzComVariantC(root.get())},
      {"SetCadDocument", mzComVariantC(document.get()), mzComVariantC(document.get())},
      {"SetCadDocument", mzComVariantC(), mzComVariantC()},
      {"SetCustomParameters", mzComVariantC(parameters.get()), mzComVariantC(parameters.get())},
  };
  // Calls are not cleared between cases, so case number n is call number n on the check-in: before
  // the third case `index` is 2, and after its call the count must be 3.
  uint32_t index = 0;
  for (const CaseS& c : cases) {
    SCOPED_TRACE(c.name);
    const CallS call = callByName(instance.get(), c.name, {c.argument});
    ASSERT_EQ(call.status, 0u);
    EXPECT_TRUE(call.result == mzComVariantC(3));
    ASSERT_EQ(callCount(checkin.get()), index + 1);
    EXPECT_EQ(callAt(checkin.get(), index).name, std::string(c.name));
    const mzComVariantArrayC sent = argumentsAt(checkin.get(), index++);
    ASSERT_EQ(sent.size(), 1u);
    // Objects are compared by identity, since the very object handed in must arrive; other values
    // are compared as variants.
    if (heldObject(c.sent)) {
      EXPECT_EQ(heldObject(sent[0]), heldObject(c.sent));
    } else {
      EXPECT_TRUE(sent[0] == c.sent);
    }
  }
  // Passing an object on must not call into it. The document is left out of the sum, being the one
  // argument object with an answer prepared.
  EXPECT_EQ(callCount(root.get()) + callCount(parameters.get()), 0u);

  // Custom parameters must be an object answering "mzIDispatch"; nothing is sent otherwise.
  api().clearCalls();
  for (const mzComVariantC& refused : {mzComVariantC(5), mzComVariantC(), mzComVariantC("p"), bareObject()})
    EXPECT_NE(callByName(instance.get(), "SetCustomParameters", {refused}).status, 0u);
  // A failed status alone would not show this: the refusal has to come before anything reaches the
  // check-in.
  EXPECT_EQ(callCount(checkin.get()), 0u);
}

TEST_F(NativeCheckin, ErrorsPassUnchangedToScriptsAndAsTextsNatively) {
  mzComVariantArrayC errors;
  // One text, one number and one empty value, so that the two forms of the list differ visibly.
  errors.append(mzComVariantC("no file")).append(mzComVariantC(12)).append(mzComVariantC());
  answer(checkinClass, "GetErrors", 0, mzComVariantC(errors));
  answer(checkinClass, "GetCustomParameters", 0, mzComVariantC("none"));
  mzComObjPtrT<cadNativeCheckinC> instance(new cadNativeCheckinC());

  const CallS byName = callByName(instance.get(), "GetErrors");
  ASSERT_EQ(byName.status, 0u);
  mzComVariantArrayC seen;
  ASSERT_EQ(byName.result.getArray(seen), 0);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(seen[1] == mzComVariantC(12)) << "elements are not converted";
  pageMemC<mzComStringC> texts;
  instance->GetErrors(texts);
  // Elements without text become empty strings instead of being dropped, so a position in the
  // native list matches the same position in the script's list.
  ASSERT_EQ(texts.count(), 3);
  EXPECT_EQ(texts[0].toStdWString(), u"no file");
  EXPECT_TRUE(texts[1].isEmpty());
  EXPECT_TRUE(texts[2].isEmpty());

  // The answer "none" is a text where an object is expected, so the call itself succeeds and only
  // the conversion of its result throws.
  const ExceptionParts p = failureOf([&] { instance->GetCustomParameters(); });
  EXPECT_EQ(p.description, u"Error convert return value in method 'GetCustomParameters'");
  const mzIDispatchC parameters = newObject(foreignClass("Test.Parameters"));
  // Answers belong to the class, so this one replaces "none" for the check-in object that already
  // exists.
  answer(checkinClass, "GetCustomParameters", 0, mzComVariantC(parameters.get()));
  const CallS read = callByName(instance.get(), "GetCustomParameters");
  ASSERT_EQ(read.status, 0u);
  EXPECT_EQ(heldObject(read.result), parameters.get());
}

TEST_F(NativeCheckin, WithoutABuiltObjectEveryCallFailsOnTheNullObject) {
  // Replaces the answer from SetUp: the factory is reached but hands out nothing. Construction
  // still succeeds, and the failure shows only at the first operation.
  answer(factoryClass, "Build", 1, mzComVariantC());
  mzComObjPtrT<cadNativeCheckinC> instance(new cadNativeCheckinC());
  EXPECT_FALSE(instance->checkinObject());
  const ExceptionParts direct = failureOf([&] { instance->Execute(true); });
  EXPECT_EQ(direct.source, u"Invoke");
  EXPECT_EQ(direct.description, u"Call on NULL object");
  for (const char* name : {"GetErrors", "GetCadDocumentName", "GetCustomParameters"}) {
    SCOPED_TRACE(name);
    const CallS call = callByName(instance.get(), name);
    EXPECT_NE(call.status, 0u);
    EXPECT_EQ(partsOf(call.exception).description, u"Call on NULL object");
  }
  EXPECT_NE(callByName(instance.get(), "BindToCad", {mzComVariantC("x")}).status, 0u);
}

TEST_F(NativeCheckin, FactoryThatCannotBeReachedFailsTheConstructionAndLeavesNothingBehind) {
  api().setCreatable(factoryClass, korvSCRIPT_NOT_CREATABLE);
  // Taken before the attempt, so the comparison below shows whether the failed construction left a
  // proxy counted as live.
  const int32_t live = cadLiveProxyCount();
  // The text is the same as for a missing check-in object, but here the constructor throws it, so
  // `never` is not initialised and no proxy exists to call.
  const ExceptionParts p = failureOf([] { mzComObjPtrT<cadNativeCheckinC> never(new cadNativeCheckinC()); });
  EXPECT_EQ(p.description, u"Call on NULL object");
  EXPECT_EQ(cadLiveProxyCount(), live);
}

}  // namespace
}  // namespace cadproxy_test
