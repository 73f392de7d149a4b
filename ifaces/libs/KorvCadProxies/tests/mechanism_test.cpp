// The mechanism on the test interface cadSampleC: script-side dispatch through the generated
// member table and stubs (overloads, letter case, strict and lenient passes, native-only object
// parameters), the generated forwarders (packing, result reading, the failure table), and the live
// set behind the native cast under concurrent use.
#include <atomic>
#include <thread>

#include "KorvCore/loader/proxytearoff.h"
#include "ifaces/libs/KorvCadProxies/tests/cadproxy_fixture.h"

namespace KorvCadProxies {
#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tests/tables/cadsample.def"
// The class definition refers to the member table by name, so the table has to be in scope first,
// which is why the includes stand above it inside the same namespace.
PROXY_DEFINE_CLASS(cadSampleC, proxyObjectC, "cadSampleC", k_cadSample_Members)
}  // namespace KorvCadProxies

namespace cadproxy_test {
namespace {

// Each test gets a new NativeSampleC, whose ran and taken record what reached the native side. The
// tests of forwarders put a cadSampleVBST on a foreign peer instead.
class Mechanism : public CadProxyTest {
 protected:
  void SetUp() override {
    // The base fixture comes first, so that its preparation is complete before the first interface
    // object is made.
    CadProxyTest::SetUp();
    native = mzComObjPtrT<NativeSampleC>(new NativeSampleC());
  }
  mzComObjPtrT<NativeSampleC> native;
};

TEST_F(Mechanism, ScriptCallsReachTheRightOverloadByNameInAnyCase) {
  struct CaseS {
    const char* name;
    std::vector<mzComVariantC> arguments;
    // In these cases 0 means that a member ran, 1 that an entry fits by name and count but its
    // arguments do not convert, and 4 that no entry has this name with this count.
    uint32_t status;
    const char* ran;  // null: nothing ran
  };
  // The overload is chosen by the number of arguments. The log text also shows their order: 2 and
  // 3 give 203, 1 and 9 give 109, so swapped arguments would be seen.
  const CaseS cases[] = {
      {"Count", {mzComVariantC(7)}, 0, "Count1:7"},
      {"Count", {mzComVariantC(2), mzComVariantC(3)}, 0, "Count2:203"},
      {"count", {mzComVariantC(5)}, 0, "Count1:5"},
      {"COUNT", {mzComVariantC(1), mzComVariantC(9)}, 0, "Count2:109"},
      {"Count", {mzComVariantC("8")}, 0, "Count1:8"},      // lenient pass converts the text
      {"Count", {mzComVariantC("eight")}, 1, nullptr},     // no pass converts it
      {"Ratio", {mzComVariantC(2.5)}, 0, "Ratio:25"},       // a real number only in the lenient pass
      {"Flag", {mzComVariantC(0)}, 0, "Flag:0"},
      {"Cuont", {mzComVariantC(7)}, 4, nullptr},            // misspelt
      {"Count", {}, 4, nullptr},                            // no entry takes no arguments
  };
  for (const CaseS& c : cases) {
    SCOPED_TRACE(c.name);
    native->ran.clear();
    const CallS call = callByName(native.get(), c.name, c.arguments);
    EXPECT_EQ(call.status, c.status);
    if (c.ran) {
      // Exactly one entry is expected even where the strict pass refused first, so a second pass
      // must not run a member twice.
      ASSERT_EQ(native->ran.size(), 1u);
      EXPECT_EQ(native->ran[0], c.ran);
    } else {
      EXPECT_TRUE(native->ran.empty());
      EXPECT_TRUE(call.exception);
    }
  }
  const CallS sum = callByName(native.get(), "Count", {mzComVariantC(2), mzComVariantC(3)});
  int value = 0;
  EXPECT_EQ(sum.result.getInt(value), 0);
  EXPECT_EQ(value, 5);
}

TEST_F(Mechanism, NativeObjectParameterTakesOnlyThisLibrarysObjects) {
  korvScriptClassH cls = foreignClass("Test.Model");
  answer(cls, "GetObjectType", 0, mzComVariantC("cadObjectC"));
  const mzIDispatchC foreign = newObject(cls);
  // This forwarder stands on the very peer that is refused below, so the difference lies in what
  // is passed and not in the object behind it.
  mzComObjPtrT<cadObjectVBST<cadObjectC>> mine(new cadObjectVBST<cadObjectC>(foreign));

  EXPECT_NE(callByName(native.get(), "Take", {mzComVariantC(foreign.get())}).status, 0u);
  EXPECT_NE(callByName(native.get(), "Take", {mzComVariantC(42)}).status, 0u);  // no object at all
  EXPECT_NE(callByName(native.get(), "Take", {mzComVariantC()}).status, 0u);
  EXPECT_TRUE(native->ran.empty()) << "nothing is called with a refused argument";

  const mzComVariantC object(static_cast<mzIDispatch*>(mine.get()));
  EXPECT_EQ(callByName(native.get(), "Take", {object}).status, 0u);
  // The member receives the forwarder itself and not a new one made around the same peer.
  EXPECT_EQ(native->taken, mine.get());
  EXPECT_EQ(callCount(foreign.get()), 0u) << "a native object is used as itself";

  // A variant parameter typed by the wrap welcomes the foreign object and hands it back as itself.
  const CallS wrapped = callByName(native.get(), "Wrap", {mzComVariantC(foreign.get())});
  EXPECT_EQ(wrapped.status, 0u);
  EXPECT_EQ(heldObject(wrapped.result), foreign.get());
}

TEST_F(Mechanism, StubWithoutObjectOnlyPublishesItsSignature) {
  // The test picks entries by position: 0 is Count with one argument and 1 is Count with two. A
  // member placed before them in the table would shift both.
  const proxyMethodS* entry = cadSampleC::classInfo().methods;
  proxyAutoParaListC parameters;
  proxyAutoTypeCastC result;
  proxySignatureT signature = nullptr;
  entry[1].stub(nullptr, parameters, result, &signature, false);  // Count(int, int)
  ASSERT_NE(signature, nullptr);
  // There are three types for two arguments because the result has a place too. A null ends the
  // list, so a reader needs no separate length.
  EXPECT_EQ(*signature[0], typeid(int*));
  EXPECT_EQ(*signature[1], typeid(int*));
  EXPECT_EQ(*signature[2], typeid(int*));
  EXPECT_EQ(signature[3], nullptr);
  EXPECT_TRUE(result.value.isNull());
  EXPECT_EQ(entry[0].argumentCount, 1);
  EXPECT_EQ(entry[1].argumentCount, 2);
}

TEST_F(Mechanism, ForwardersPackArgumentsAndReadAnswers) {
  korvScriptClassH cls = foreignClass("Test.Sample");
  // The answer -1 reads as true, since any value but 0 counts as a set flag.
  answer(cls, "Flag", 1, mzComVariantC(-1));
  answer(cls, "Count", -1, mzComVariantC("12"));
  // The member is called Text on the native side but travels as "SampleText", so the peer has to
  // answer to that name.
  answer(cls, "SampleText", 1, mzComVariantC(3));
  mzComVariantArrayC names;
  names.append(mzComVariantC(1)).append(mzComVariantC("a"));
  answer(cls, "Names", 0, mzComVariantC(names));
  // The answer's type depends on the name asked for: a real 2.0 for "double", otherwise the
  // integer 3. That separates a strict reading from a lenient one.
  addFunction(cls, "Constant", korvSCRIPT_CALL, 1, [](korvScriptCallS& call) -> uint32_t {
    mzComStringC which;
    (*call.arguments)[0].getString(which);
    *call.result = which == mzComStringC("double") ? mzComVariantC(2.0) : mzComVariantC(3);
    return 0;
  });
  const mzIDispatchC foreign = newObject(cls);
  mzComObjPtrT<cadSampleVBST<cadSampleC>> sample(new cadSampleVBST<cadSampleC>(foreign));
  EXPECT_EQ(sample->Constant(mzComStringC("int")), 3);
  EXPECT_EQ(sample->Constant(mzComStringC("double")), 0) << "a constant is read strictly, 0 otherwise";
  api().clearCalls();

  EXPECT_TRUE(sample->Flag(true));
  EXPECT_TRUE(sample->Flag(false));
  // Ordinary results are read leniently: the text "12" becomes 12, while the constant 2.0 above
  // was not accepted as an integer.
  EXPECT_EQ(sample->Count(4, 5), 12);
  EXPECT_EQ(sample->Text(mzComStringC("t")).toStdWString(), u"3");
  const pageMemC<mzComStringC> read = sample->Names();
  ASSERT_EQ(read.count(), 2);
  EXPECT_TRUE(read[0].isEmpty()) << "an element holding no text reads as an empty text";
  EXPECT_EQ(read[1].toStdWString(), u"a");

  const std::vector<std::string> sent{"Flag", "Flag", "Count", "SampleText", "Names"};
  EXPECT_EQ(callNames(foreign.get()), sent);
  for (uint32_t i = 0; i < 2; ++i) {
    mzComVariantArrayC args = argumentsAt(foreign.get(), i);
    // The start value is neither 0 nor 1, so a read that leaves it untouched cannot pass for a
    // flag.
    int flag = -5;
    EXPECT_TRUE(args[0].isInt()) << "a flag travels as an integer";
    EXPECT_EQ(args[0].getInt(flag), 0);
    EXPECT_EQ(flag, i == 0 ? 1 : 0);
  }
  mzComVariantArrayC counts = argumentsAt(foreign.get(), 2);
  int a = 0, b = 0;
  EXPECT_EQ(counts[0].getInt(a), 0);
  EXPECT_EQ(counts[1].getInt(b), 0);
  // One number checks both values and their order: 4 and 5 give 45, swapped they would give 54.
  EXPECT_EQ(a * 10 + b, 45);
  for (uint32_t i = 0; i < callCount(foreign.get()); ++i) EXPECT_EQ(callAt(foreign.get(), i).flags, 1u);
}

TEST_F(Mechanism, FailedForwardedCallsThrowTheirCause) {
  korvScriptClassH cls = foreignClass("Test.Failing");
  api().addFailure(cls, "Count", korvSCRIPT_CALL, 1, 1, "Catalogue", "no count today", 7);
  // This callee reports failure without leaving an exception, so the forwarder has to supply
  // source and description itself.
  addFunction(cls, "Flag", korvSCRIPT_CALL, 1, [](korvScriptCallS&) -> uint32_t { return 1; });
  answer(cls, "Ratio", 1, mzComVariantC("abc"));
  const mzIDispatchC foreign = newObject(cls);
  mzComObjPtrT<cadSampleVBST<cadSampleC>> empty(new cadSampleVBST<cadSampleC>(mzIDispatchC()));
  mzComObjPtrT<cadSampleVBST<cadSampleC>> sample(new cadSampleVBST<cadSampleC>(foreign));

  struct CaseS {
    const char* what;
    std::function<void()> call;
    const char16_t* source;
    const char16_t* description;
    int32_t code;
  };
  // The causes differ in origin: no object to call, an exception from the callee passed on with
  // its own code 7, a failure without details, and an answer "abc" that is no number.
  const CaseS cases[] = {
      {"empty handle", [&] { empty->Count(1); }, u"Invoke", u"Call on NULL object", 1},
      {"callee throws", [&] { sample->Count(1); }, u"Catalogue", u"no count today", 7},
      {"callee fails silently", [&] { sample->Flag(true); }, u"Scripting", u"DSP Exception", 1},
      {"answer does not convert", [&] { sample->Ratio(1.0); }, u"Typeconversion",
       u"Error convert return value in method 'Ratio'", 1},
  };
  for (const CaseS& c : cases) {
    SCOPED_TRACE(c.what);
    const ExceptionParts p = failureOf(c.call);
    ASSERT_TRUE(p.present);
    EXPECT_EQ(p.source, c.source);
    EXPECT_EQ(p.description, c.description);
    EXPECT_EQ(p.code, c.code);
  }
  EXPECT_FALSE(empty->getDispatch()) << "nothing fails at construction; the handle stays empty";

  // Called by name, the script sees the foreign object's own failure.
  const CallS byName = callByName(sample.get(), "Count", {mzComVariantC(1)});
  EXPECT_NE(byName.status, 0u);
  EXPECT_EQ(partsOf(byName.exception).description, u"no count today");
}

TEST_F(Mechanism, NativeCastTrustsOnlyLiveInterfaceObjects) {
  // An object answering the native-pointer interface with a pointer that is no interface object.
  struct LiarC : public mzIComNativePointer {
    int32_t queryInterface(const mzIIDS& id, mzIUnknown*& out) override {
      if (!mzIIDSEqual(id, IID_mzIComNativePointer()) && !mzIIDSEqual(id, IID_mzIUnknown())) return 1;
      out = this;
      return 0;
    }
    // The object lives on the stack, so the counts are fixed: release never reports 0, and nobody
    // may delete it.
    int32_t addRef() override { return 2; }
    int32_t release() override { return 1; }
    int32_t getClassName(mzComStringC&) override { return 1; }
    int32_t getNativePointer(const mzComStringC&, const void*, void*& out) override {
      // The address given out is plain memory. The cast has to look it up among the live objects
      // before using it as one, since reading it as an interface object would be undefined.
      out = &junk;
      return 0;
    }
    long junk[8] = {};
  } liar;
  EXPECT_FALSE(nativeProxyOf(&liar));
  EXPECT_FALSE(cadNativeCast<cadSampleC>(&liar));
  EXPECT_EQ(cadNativeCast<cadSampleC>(native.get()).get(), native.get());
  EXPECT_FALSE(cadNativeCast<cadObjectC>(native.get())) << "an object of another interface";
}

TEST_F(Mechanism, LiveSetStaysConsistentUnderConcurrentUse) {
  // The fixture's own object is already alive, so the count is compared with this starting value
  // and not with 0.
  const int32_t before = cadLiveProxyCount();
  std::atomic<bool> stop{false};
  std::atomic<int> casts{0};
  std::thread reader([&] {
    while (!stop.load()) {
      // The reader looks up an object that stays alive throughout, while the makers keep changing
      // the set around it.
      if (cadNativeCast<cadSampleC>(native.get())) casts.fetch_add(1);
    }
  });
  std::vector<std::thread> makers;
  for (int t = 0; t < 3; ++t)
    makers.emplace_back([] {
      // Three threads make 200 objects each, 600 in all. Every object leaves the set at the end of
      // its turn, so adding, finding and removing overlap between threads.
      for (int i = 0; i < 200; ++i) {
        mzComObjPtrT<NativeSampleC> made(new NativeSampleC());
        EXPECT_EQ(cadNativeCast<cadSampleC>(made.get()).get(), made.get());
      }
    });
  for (std::thread& m : makers) m.join();
  // The flag is set only after the makers are done, so the reader runs beside them to the end. It
  // must be set before the join, or the reader would loop forever.
  stop.store(true);
  reader.join();
  EXPECT_GT(casts.load(), 0);
  // The count is read after all threads have ended, when each of the 600 objects must have left
  // the set again.
  EXPECT_EQ(cadLiveProxyCount(), before);
}

}  // namespace
}  // namespace cadproxy_test
