// The by-name call functions against the engine library's scriptable objects: the status, the
// converted result and the pending error of each call, argument packing, the method-stub parameter
// converter and the leave-call trace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "KorvCore/loader/mzcatalogue.h"
#include "KorvCore/loader/mzcomdsp.h"
#include "KorvCore/loader/mzlog.h"
#include "KorvCore/loader/proxyobj.h"
#include "engine_fixture.h"
#include "scriptable_fixture.h"

namespace {

using namespace script_fixture;

// Builds one scriptable class whose members cover the outcomes of a call: a number, text that
// converts to a number, text that does not, and a failure of the member itself.
class MzByName : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 0); }
  void SetUp() override {
    api().reset();
    // Drops a pending error that an earlier test left behind, since the tests check whether one is
    // present.
    mzComLastErrorStore().get().release();
    cls = api().defineClass("Test.Catalogue");
    addValue(cls, "Number", korvSCRIPT_CALL, -1, mzComVariantC(42));
    addValue(cls, "Digits", korvSCRIPT_CALL, -1, mzComVariantC("17"));
    addValue(cls, "Word", korvSCRIPT_CALL, -1, mzComVariantC("abc"));
    // The call is answered with status 1 and an exception with this source, this text and code 2.
    api().addFailure(cls, "Broken", korvSCRIPT_CALL, -1, 1, "Catalogue", "no such part", 2);
    target = newObject(cls);
  }
  void TearDown() override {
    // Lets go of the object before the reset removes the class it was made from.
    target.release();
    api().reset();
  }

  korvScriptClassH cls = nullptr;
  mzIDispatchC target;
};

TEST_F(MzByName, IntResultsAreConvertedOrReported) {
  // One row per outcome. A null source means that no error may be pending after the call.
  struct Case {
    const char* member;
    uint32_t status;
    int result;  // -1: left as it was
    const char16_t* source;
    const char16_t* description;
  };
  const Case cases[] = {
      {"Number", 0, 42, nullptr, nullptr},
      {"Digits", 0, 17, nullptr, nullptr},
      {"Word", 1, -1, u"Typeconversion", u"Error convert return value in method 'Word'"},
      {"Broken", 1, -1, u"Catalogue", u"no such part"},  // no conversion is attempted
      {"Absent", 4, -1, u"'Absent' is not member of object 'Test.Catalogue'", u"Object call error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    // An error is already pending before each call, so the rows that succeed also show that a call
    // clears it, and the failing rows that it is replaced.
    setPending("Earlier", "failure");
    // A value that none of the members yields, so a result the call did not write can be told
    // apart.
    int result = -1;
    EXPECT_EQ(mzComInvokeMethod(target, mzComStringC(c.member), 1, result, mzComStringC("arg")), c.status);
    EXPECT_EQ(result, c.result);
    const ExceptionParts p = pendingParts();
    EXPECT_EQ(p.present, c.source != nullptr);
    if (c.source) {
      EXPECT_EQ(p.source, c.source);
      EXPECT_EQ(p.description, c.description);
      // Code 2 comes from the member's own exception, while the errors made by the call functions
      // carry 1. Building a u16string compares the text rather than two pointers.
      EXPECT_EQ(p.code, c.source == std::u16string(u"Catalogue") ? 2 : 1);
    }
  }
}

TEST_F(MzByName, EmptyTargetIsReportedAsCallOnNullObject) {
  setPending("Earlier", "failure");
  mzComVariantC result;
  // The call cannot reach an object, so it returns 1 and puts its own error in place of the
  // earlier one.
  EXPECT_EQ(mzComInvokeByName(mzComPtrT<mzIDispatch>(), mzComStringC("Number"), 1, mzComVariantArrayC(), result), 1u);
  ExceptionParts p = pendingParts();
  EXPECT_EQ(p.source, u"Invoke");
  EXPECT_EQ(p.description, u"Call on NULL object");
  EXPECT_EQ(p.code, 1);

  // The converting form must leave the caller's integer alone when there is no target.
  int value = 5;
  EXPECT_EQ(mzComInvokeMethod(mzComPtrT<mzIDispatch>(), mzComStringC("Number"), 1, value, mzComStringC("a")), 1u);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(pendingParts().source, u"Invoke");
}

TEST_F(MzByName, EveryFormPacksItsArgumentsInOrder) {
  // The same object through mzIUnknown, the interface under which the recorded calls are looked up
  // and the arguments compared.
  const mzComPtrT<mzIUnknown> self(target.get());
  const mzComStringC number("Number");
  int r = 0;
  mzComVariantC v;
  // The five calls are recorded under the indexes 0 to 4 that describe() uses below. They are
  // asserted so that the indexes can be relied on.
  ASSERT_EQ(mzComInvokeMethod(target, number, 1, r, mzComStringC("a")), 0u);
  ASSERT_EQ(mzComInvokeMethod(target, number, 1, r, mzComStringC("a"), mzComStringC("b"), mzComStringC("c")), 0u);
  ASSERT_EQ(mzComInvokeMethod(target, number, 1, r, self), 0u);
  // An empty holder as first argument still has to take its place, or "s" would move to the front.
  ASSERT_EQ(mzComInvokeMethod(target, number, 1, r, mzComPtrT<mzIUnknown>(), mzComStringC("s")), 0u);
  ASSERT_EQ(mzComInvokeMethod(target, number, 1, v, self, mzComStringC("t")), 0u);
  EXPECT_EQ(v.asString().toStdWString(), u"42") << "the variant form writes the caller's variant";

  // Turns the recorded arguments of one call into a text joined by bars, so call 1 becomes a|b|c
  // and a wrong order or count shows at once.
  auto describe = [&](uint32_t call) {
    std::u16string all;
    mzComVariantArrayC args = argumentsAt(self.get(), call);
    for (uint32_t i = 0; i < args.size(); ++i) {
      mzComPtrT<mzIUnknown> o;
      std::u16string one = args[i].asString().toStdWString();
      // Objects have no useful text, so the pointer is compared with the target: self when it
      // matches, null when the argument holds no object.
      if (args[i].typeCode() == mzVT_OBJECT) one = args[i].getObject(o) == 0 && o.get() == self.get() ? u"self" : u"null";
      all += (i ? u"|" : u"") + one;
    }
    return all;
  };
  EXPECT_EQ(describe(0), u"a");
  EXPECT_EQ(describe(1), u"a|b|c");
  EXPECT_EQ(describe(2), u"self");
  EXPECT_EQ(describe(3), u"null|s");
  EXPECT_EQ(describe(4), u"self|t");
  EXPECT_EQ(callAt(self.get(), 4).flags, 1u);
}

TEST_F(MzByName, ConversionErrorGoesToTheSlotOrThePendingError) {
  // With a slot given, the error is handed to the caller through this raw pointer, together with a
  // reference.
  mzIException* slot = nullptr;
  EXPECT_EQ(mzComReportConversionError(target, mzComStringC("Size"), 1, mzComVariantArrayC(), &slot), 0u);
  ASSERT_NE(slot, nullptr);
  mzComPtrT<mzIException> taken;
  // attach takes over the reference in the slot without adding one; a counting assignment would
  // leave the exception with one too many.
  taken.attach(slot);  // the caller's reference
  EXPECT_EQ(partsOf(taken).description, u"Error convert return value in method 'Size'");
  EXPECT_FALSE(pendingParts().present);
  EXPECT_EQ(taken.release(), 0) << "the slot carried exactly one reference";

  setPending("Earlier", "failure");
  // Without a slot the same error becomes the pending one and replaces the earlier failure.
  EXPECT_EQ(mzComReportConversionError(target, mzComStringC("Size"), 1, mzComVariantArrayC(), nullptr), 0u);
  EXPECT_EQ(pendingParts().source, u"Typeconversion");
}

TEST_F(MzByName, StubParameterMustHoldADispatchObject) {
  const mzComPtrT<mzIUnknown> self(target.get());
  mzComPtrT<mzIDispatch> out;
  // The braces matter: with parentheses this line would declare a function that takes a variant
  // named self.
  proxyAutoTypeCastC direct{mzComVariantC(self)};
  EXPECT_EQ(proxyParamToDispatch(direct, out).get(), target.get());

  // A symbol reference with automatic dereference is read through.
  class Ref final : public mzComBaseC, public mzScriptSymbolRefI {
   public:
    explicit Ref(const mzComVariantC& v) : m_value(v) {}
    int32_t queryInterface(const mzIIDS& id, mzIUnknown*& out) override {
      // Answers the symbol reference id itself and leaves the other ids, mzIUnknown among them, to
      // the base.
      if (!mzIIDSEqual(id, IID_mzScriptSymbolRefI())) return mzComBaseC::queryInterface(id, out);
      mzComSlotAssign(out, static_cast<mzScriptSymbolRefI*>(this));
      return 0;
    }
    // Both bases declare addRef and release. Sending them to mzComBaseC keeps one count, whichever
    // interface a holder uses.
    int32_t addRef() override { return mzComBaseC::addRef(); }
    int32_t release() override { return mzComBaseC::release(); }
    int32_t reserved() override { return 0; }
    int32_t value(mzComVariantC& out) override {
      out = m_value;
      return 0;
    }
    int32_t flags(uint32_t& out) override {
      // This flag is what lets the converter go on from the reference to the value it holds.
      out = AutoDeref;
      return 0;
    }

   private:
    mzComVariantC m_value;
  };
  mzComObjPtrT<Ref> ref(new Ref(mzComVariantC(self)));
  // The cast picks one base, since the object has mzIUnknown through both and a direct conversion
  // would be ambiguous.
  proxyAutoTypeCastC viaRef{mzComVariantC(static_cast<mzComBaseC*>(ref.get()))};
  // Emptied first, so the target found below must come from this call and not from the one before.
  out.release();
  EXPECT_EQ(proxyParamToDispatch(viaRef, out).get(), target.get());

  // Three values that lead to no dispatch object: a number, an object value without an object, and
  // an object that lacks the interface.
  for (const mzComVariantC& bad : {mzComVariantC(3), mzComVariantC(mzComPtrT<mzIUnknown>()),
                                   mzComVariantC(static_cast<mzComBaseC*>(new engine_fixture::TestObjectC()))}) {
    proxyAutoTypeCastC parameter{bad};
    // The holder starts with a valid object, so the converter must throw because of the parameter
    // and not because the holder is empty.
    out = mzComPtrT<mzIDispatch>(target);
    EXPECT_THROW(proxyParamToDispatch(parameter, out), proxyAutoTypeCastExceptionC);
  }
}

TEST_F(MzByName, LeaveCallTraceWritesWhenTheLevelAdmitsIt) {
  using SetLevelF = int32_t (*)(int32_t*, int32_t);
  using ReadF = int32_t (*)(void (*)(void*, const mzLogEntryS*), void*);
  // When the library is already loaded, dlopen returns that same copy, so its log levels and sink
  // are the ones the functions under test use.
  void* engine = dlopen(KORV_TEST_ENGINE_DIR "/KorvCore.so", RTLD_NOW | RTLD_LOCAL);
  auto setLevel = reinterpret_cast<SetLevelF>(dlsym(engine, "korvLogSetLevel"));
  auto read = reinterpret_cast<ReadF>(dlsym(engine, "korvLogSinkRead"));
  auto clear = reinterpret_cast<void (*)()>(dlsym(engine, "korvLogSinkClear"));
  ASSERT_TRUE(setLevel && read && clear);
  // Asking once makes the level variable known to the log service before setLevel addresses it.
  mzComLogAdmits(&mzComLogLevel, mzLOG_WARNING);
  auto texts = [&] {
    std::vector<std::u16string> out;
    read(
        [](void* context, const mzLogEntryS* e) {
          // The sink may hold entries of other units too; the address of the level variable tells
          // which ones belong here.
          if (e->levelVariable == &mzComLogLevel)
            static_cast<std::vector<std::u16string>*>(context)->emplace_back(e->text, size_t(e->textLength));
        },
        &out);
    return out;
  };

  // The largest 32-bit unsigned value. Formatted as a signed number it would read -1.
  const uint32_t status = 4294967295u;
  setLevel(&mzComLogLevel, mzLOG_PROGRESS);
  clear();
  // The function returns its first argument by reference, so it can stand inside a return
  // statement. The progress level does not admit a trace entry, hence the empty list.
  EXPECT_EQ(&mzComLeaveCallTrace(status, "file", "sig", 7, mzComStringC("Insert"), mzLOG_TRACE), &status);
  EXPECT_TRUE(texts().empty());
  setLevel(&mzComLogLevel, mzLOG_TRACE);
  mzComLeaveCallTrace(status, "file", "sig", 7, mzComStringC("Insert"), mzLOG_TRACE);
  EXPECT_EQ(texts(), std::vector<std::u16string>{u"Leave Call Insert -> 4294967295"});
  // The level outlasts the test, so it is turned down again for whatever runs next in this
  // process.
  setLevel(&mzComLogLevel, mzLOG_NOTHING);

  // Zero is the edge case for a conversion that stops when no digits remain, which would give an
  // empty text.
  EXPECT_EQ(unsignedToString(0).toStdWString(), u"0");
}

}  // namespace
