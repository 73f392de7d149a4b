// The dispatch client against the engine library's scriptable objects and script symbol
// references: call flags, the pending error, failure traces, default values and symbol unwrapping.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "KorvCore/loader/mzcatalogue.h"
#include "KorvCore/loader/mzcomdsp.h"
#include "KorvCore/loader/mzlasterror.h"
#include "KorvCore/loader/mzlog.h"
#include "engine_fixture.h"
#include "scriptable_fixture.h"

namespace {

using namespace script_fixture;

// Reads a variant as an integer, with -999 for one that does not convert; the tests expect no such
// value, so a failed conversion cannot match.
int intOf(const mzComVariantC& v) {
  int out = -999;
  return v.getInt(out) == 0 ? out : -999;
}

// Gives the tests access to the engine's log sink, through functions looked up by name in the
// engine library.
struct LogSink {
  int32_t (*read)(void (*)(void*, const mzLogEntryS*), void*) = nullptr;
  void (*clear)() = nullptr;
  int32_t (*setLevel)(int32_t*, int32_t) = nullptr;

  static const LogSink& get() {
    // Looked up once and kept for the process. The library is not closed again, so the function
    // pointers stay valid.
    static const LogSink sink = [] {
      LogSink s;
      void* engine = dlopen(KORV_TEST_ENGINE_DIR "/KorvCore.so", RTLD_NOW | RTLD_LOCAL);
      s.read = reinterpret_cast<decltype(s.read)>(dlsym(engine, "korvLogSinkRead"));
      s.clear = reinterpret_cast<decltype(s.clear)>(dlsym(engine, "korvLogSinkClear"));
      s.setLevel = reinterpret_cast<decltype(s.setLevel)>(dlsym(engine, "korvLogSetLevel"));
      return s;
    }();
    return sink;
  }
  // A copy of the fields that the tests compare, independent of the sink's own memory.
  struct Entry {
    int32_t level, line;
    std::string file;
    std::u16string text;
  };
  std::vector<Entry> entries() const {
    std::vector<Entry> out;
    // The sink calls a plain function pointer, so the lambda captures nothing and gets the output
    // vector through the context argument.
    read(
        [](void* context, const mzLogEntryS* e) {
          // Leaves out entries of other units, which would upset the exact counts in the tests.
          if (e->levelVariable != &mzComLogLevel) return;
          static_cast<std::vector<Entry>*>(context)->push_back(
              {e->level, e->line, e->sourceFile, std::u16string(e->text, size_t(e->textLength))});
        },
        &out);
    return out;
  }
};

class MzDispatch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 0); }
  // Starts from no classes, no pending error and a silent log, so each test sees only what it
  // causes itself.
  void SetUp() override {
    api().reset();
    mzComLastErrorStore().get().release();
    mzComLogAdmits(&mzComLogLevel, mzLOG_WARNING);  // registers the unit with the log service
    // A failed assertion in SetUp keeps the test body from running, so a missing engine symbol
    // does not end in a call through a null pointer.
    ASSERT_NE(LogSink::get().read, nullptr);
    LogSink::get().setLevel(&mzComLogLevel, mzLOG_NOTHING);
  }
  void TearDown() override {
    // The level is shared by the whole process, so it is silenced again even when a test stops
    // halfway.
    LogSink::get().setLevel(&mzComLogLevel, mzLOG_NOTHING);
    api().reset();
  }

  // A class whose every member name answers any call kind with an empty result.
  mzIDispatchC recorder() {
    korvScriptClassH cls = api().defineClass("Test.Recorder");
    // The empty name is the default member, the one that getDefaultProperty, putDefaultValue and
    // callDefault reach.
    api().addHandler(
        cls, "", korvSCRIPT_ANY, -1, [](void*, korvScriptCallS*) -> uint32_t { return 0; }, nullptr);
    // The two named members the tests use. They do nothing but succeed, which leaves the record of
    // the call as the thing to examine.
    for (const char* name : {"M", "P"})
      api().addHandler(
          cls, name, korvSCRIPT_ANY, -1, [](void*, korvScriptCallS*) -> uint32_t { return 0; }, nullptr);
    return newObject(cls);
  }
};

TEST_F(MzDispatch, NullHandleLeavesEmptyObjectAsPendingError) {
  const mzIDispatchC none;
  const mzComStringC name("M");
  const mzComVariantArrayC args;
  // Each entry boils its call down to a number that must be 1: calls returning a value give 1 for
  // a null result, the others give their status. One loop can then check them all.
  const std::vector<std::pair<const char*, std::function<uint32_t()>>> calls = {
      {"_invoke", [&] { return none._invoke(name, args).isNull() ? 1u : 0u; }},
      {"invoke", [&] { return none.invoke(name, "x").isNull() ? 1u : 0u; }},
      {"_invokeAsync", [&] { return none._invokeAsync(name, args).isNull() ? 1u : 0u; }},
      {"getProperty", [&] { return none.getProperty(name).isNull() ? 1u : 0u; }},
      {"getProperty status",
       [&] {
         mzComVariantC r;
         return none.getProperty(name, r);
       }},
      {"getDefaultProperty status",
       [&] {
         mzComVariantC r;
         return none.getDefaultProperty(r);
       }},
      {"setProperty", [&] { return none.setProperty(name, mzComVariantC(1)); }},
      {"setPropertyArgs", [&] { return none.setPropertyArgs(name, args); }},
      {"mzComCallByName",
       [&] {
         mzComVariantC r;
         return mzComCallByName(none, name, args, r);
       }},
      {"mzComCallByNameEx",
       [&] {
         mzComPtrT<mzIException> mine;
         // The caller's own holder is passed, yet with no object to call the error still goes to
         // the pending one, as the loop below checks.
         return mzComCallByNameEx(none, name, args, mine);
       }},
  };
  for (const auto& [what, run] : calls) {
    SCOPED_TRACE(what);
    // Set again before each call, so the "Empty Object" left by the row before cannot satisfy this
    // one.
    setPending("Earlier", "failure");
    EXPECT_EQ(run(), 1u);
    const ExceptionParts p = pendingParts();
    EXPECT_EQ(p.source, u"Dispatch Call");
    EXPECT_EQ(p.description, u"Empty Object");
    EXPECT_EQ(p.code, 1);
  }
  // The default-value put keeps its failure to itself.
  setPending("Earlier", "failure");
  // The put returns 1 like the others, but the earlier error must still be pending.
  EXPECT_EQ(none.putDefaultValue(mzComVariantC(1)), 1u);
  EXPECT_EQ(pendingParts().source, u"Earlier");
}

TEST_F(MzDispatch, CallsSendTheirFlagsNamesAndArguments) {
  const mzIDispatchC d = recorder();
  mzComPtrT<mzIUnknown> self(d.get());
  mzComVariantC r;
  const mzComStringC m("M");
  // The order of the ten calls from here on matters: the expected table and the argument checks
  // below address them by index.
  d._invoke(m, mzComVariantArrayC());
  d._invokeAsync(m, mzComVariantArrayC());
  d.getProperty(mzComStringC("P"));
  d.getDefaultProperty();
  d.setProperty(mzComStringC("P"), mzComVariantC(5));
  mzComVariantArrayC two;
  // append returns the array, so the calls can be chained; this makes the put with two arguments.
  two.append(mzComVariantC(1)).append(mzComVariantC(2));
  d.setPropertyArgs(mzComStringC("P"), two);
  d.setDefaultProperty(mzComVariantC(6));
  d.putDefaultValue(mzComVariantC(7));
  d.callDefault();
  mzComCallByName(d, m, mzComVariantArrayC(), r);

  struct Expected {
    const char* name;
    uint32_t flags;
    uint32_t arguments;
  };
  // Read with the calls above, the flags are 1 for a method call, 2 for a get and 4 for a put. The
  // asynchronous call adds 0x200 to the 1, giving 0x201.
  const Expected expected[] = {{"M", 1, 0}, {"M", 0x201, 0}, {"P", 2, 0}, {"", 2, 0}, {"P", 4, 1},
                               {"P", 4, 2}, {"", 4, 1},      {"", 4, 1},  {"", 1, 0}, {"M", 1, 0}};
  // Asserted before the loop, so no record is asked for that does not exist.
  ASSERT_EQ(callCount(self.get()), std::size(expected));
  for (uint32_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const korvScriptCallRecordS c = callAt(self.get(), i);
    EXPECT_STREQ(c.name, expected[i].name);
    EXPECT_EQ(c.flags, expected[i].flags);
    EXPECT_EQ(c.argumentCount, expected[i].arguments);
  }
  // Index 4 is the setProperty with 5, and index 7 the putDefaultValue with 7.
  EXPECT_EQ(intOf(argumentsAt(self.get(), 4)[0]), 5);
  EXPECT_EQ(intOf(argumentsAt(self.get(), 7)[0]), 7);
}

TEST_F(MzDispatch, InvokeFormsPackTheirArgumentsInOrder) {
  const mzIDispatchC d = recorder();
  mzComPtrT<mzIUnknown> self(d.get());
  const mzComStringC m("M");
  // These six calls are recorded as 0 to 5. They mix literals, strings, variants and objects to
  // cover the different forms of invoke.
  d.invoke(m, "text");
  d.invoke(m, mzComStringC("a"), mzComStringC("b"), mzComStringC("c"));
  d.invoke(m, mzComStringC("s"), mzComVariantC(3));
  d.invoke(m, mzComVariantC(4), mzComVariantC(5.5));
  d.invoke(m, self);
  d.invoke(m, mzComPtrT<mzIUnknown>(), mzComStringC("t"));

  auto texts = [&](uint32_t call) {
    std::u16string all;
    mzComVariantArrayC args = argumentsAt(self.get(), call);
    // The bar goes in front of every argument but the first, so call 1 reads a|b|c.
    for (uint32_t i = 0; i < args.size(); ++i) all += (i ? u"|" : u"") + args[i].asString().toStdWString();
    return all;
  };
  EXPECT_EQ(texts(0), u"text");
  EXPECT_EQ(texts(1), u"a|b|c");
  EXPECT_EQ(texts(2), u"s|3");
  EXPECT_EQ(texts(3), u"4|5.5");
  mzComPtrT<mzIUnknown> passed;
  // An object argument is compared by identity, because its text would not tell which object was
  // passed.
  ASSERT_EQ(argumentsAt(self.get(), 4)[0].getObject(passed), 0);
  EXPECT_EQ(passed.get(), self.get());
  mzComVariantArrayC last = argumentsAt(self.get(), 5);
  // Asserted because the lines below index both arguments.
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last[0].typeCode(), uint32_t(mzVT_OBJECT)) << "an empty holder still gives an object argument";
  EXPECT_FALSE(last[0].isObject());
  EXPECT_EQ(last[1].asString().toStdWString(), u"t");
}

TEST_F(MzDispatch, PendingErrorHoldsTheCalleesFailureUntilTheNextCall) {
  korvScriptClassH cls = api().defineClass("Test.Failing");
  // The member fails with status 3, and its exception carries this source, this text and code 8.
  api().addFailure(cls, "Fail", korvSCRIPT_ANY, -1, 3, "Callee", "went wrong", 8);
  addValue(cls, "Ok", korvSCRIPT_ANY, -1, mzComVariantC(42));
  // Succeeds but leaves an exception behind.
  addFunction(cls, "Noisy", korvSCRIPT_ANY, -1, [](korvScriptCallS& call) -> uint32_t {
    // Raises an exception but returns 0, which lets the test see what each kind of call does with
    // an exception left after success.
    api().raise(&call, "Noisy", "left over", 1);
    return 0;
  });
  const mzIDispatchC d = newObject(cls);

  d._invoke(mzComStringC("Fail"), mzComVariantArrayC());
  ExceptionParts p = pendingParts();
  EXPECT_EQ(p.source, u"Callee");
  EXPECT_EQ(p.description, u"went wrong");
  EXPECT_EQ(p.code, 8);
  EXPECT_EQ(intOf(d._invoke(mzComStringC("Ok"), mzComVariantArrayC())), 42);
  EXPECT_FALSE(pendingParts().present) << "a successful call leaves no pending error";

  mzComVariantC r;
  // The form with an output argument returns the callee's own status, 3, and not a general failure
  // code.
  EXPECT_EQ(d.getProperty(mzComStringC("Fail"), r), 3u);
  EXPECT_EQ(pendingParts().source, u"Callee");

  // Only the method call empties the pending error again after success.
  d._invoke(mzComStringC("Noisy"), mzComVariantArrayC());
  EXPECT_FALSE(pendingParts().present);
  // A property read leaves the exception in place even though it succeeded, unlike the method call
  // just above.
  d.getProperty(mzComStringC("Noisy"));
  EXPECT_EQ(pendingParts().source, u"Noisy");

  // The caller's own holder in place of the pending error.
  mzComPtrT<mzIException> mine;
  // Here the object exists and the member fails, so the exception lands in mine and nothing is
  // pending afterwards.
  EXPECT_EQ(mzComCallByNameEx(d, mzComStringC("Fail"), mzComVariantArrayC(), r, mine), 3u);
  EXPECT_EQ(partsOf(mine).source, u"Callee");
  EXPECT_FALSE(pendingParts().present);

  // Calls with a local slot do not touch the pending error.
  setPending("Earlier", "failure");
  EXPECT_TRUE(d.callDefault().isNull()) << "no default member: an empty result";
  // The class has no default member. The form with a status reports that, while the one above just
  // gives an empty result.
  EXPECT_NE(d.callDefault(r), 0u);
  EXPECT_EQ(pendingParts().source, u"Earlier");
}

TEST_F(MzDispatch, FailuresAreTracedWithTheChainText) {
  korvScriptClassH cls = api().defineClass("Test.Traced");
  api().addFailure(cls, "Color", korvSCRIPT_ANY, -1, 1, "S", "D", 1);
  addValue(cls, "Fine", korvSCRIPT_ANY, -1, mzComVariantC(1));
  const mzIDispatchC d = newObject(cls);

  LogSink::get().setLevel(&mzComLogLevel, mzLOG_TRACE);
  // Cleared after the level is raised, so the count below covers these four calls alone.
  LogSink::get().clear();
  d._invoke(mzComStringC("Color"), mzComVariantArrayC());
  d._invokeAsync(mzComStringC("Color"), mzComVariantArrayC());
  d.getProperty(mzComStringC("Color"));
  // A call that succeeds must add no entry, hence three entries for four calls.
  d._invoke(mzComStringC("Fine"), mzComVariantArrayC());
  std::vector<LogSink::Entry> entries = LogSink::get().entries();
  ASSERT_EQ(entries.size(), 3u);
  // The text is the place of the call, an arrow, then source and description on lines of their
  // own.
  EXPECT_EQ(entries[0].text, u"mzIDispatchC::invoke ->\nS\nD");
  // The invoke and _invokeAsync entries have the same text, so the line is what tells them apart:
  // 321 against 344. If the positions carried by the traces change, these numbers must change with
  // them.
  EXPECT_EQ(entries[0].line, 321);
  EXPECT_EQ(entries[1].text, u"mzIDispatchC::invoke ->\nS\nD");
  EXPECT_EQ(entries[1].line, 344);
  // The property trace names the member as well, here Color.
  EXPECT_EQ(entries[2].text, u"error:Color::getProperty ->\nS\nD");
  EXPECT_EQ(entries[2].line, 237);
  for (const auto& e : entries) {
    EXPECT_EQ(e.level, mzLOG_TRACE);
    EXPECT_EQ(e.file, "libs/KorvCore/loader/mzcomdsp.cpp");
  }

  // At this level the same failing call must leave no entry, so the level is what decides.
  LogSink::get().setLevel(&mzComLogLevel, mzLOG_PROGRESS);
  LogSink::get().clear();
  d._invoke(mzComStringC("Color"), mzComVariantArrayC());
  EXPECT_TRUE(LogSink::get().entries().empty());
}

TEST_F(MzDispatch, DefaultValueFollowsDefaultMembers) {
  korvScriptClassH number = api().defineClass("Test.Number");
  // The default member has the empty name and id 0, and answers a call with 42.
  addValue(number, "", korvSCRIPT_CALL, 0, mzComVariantC(42));
  const mzIDispatchC leaf = newObject(number);
  EXPECT_EQ(intOf(leaf.defaultValue()), 42);

  korvScriptClassH wrapper = api().defineClass("Test.Wrapper");
  // The wrapper's default value is the leaf object, so the walk takes two steps: outer to leaf,
  // then leaf to 42.
  addValue(wrapper, "", korvSCRIPT_CALL, 0, mzComVariantC(mzComPtrT<mzIUnknown>(leaf.get())));
  const mzIDispatchC outer = newObject(wrapper);
  EXPECT_EQ(intOf(outer.defaultValue()), 42);
  EXPECT_EQ(intOf(mzComVariantDefaultValue(mzComVariantC(mzComPtrT<mzIUnknown>(outer.get())))), 42);

  // An object whose default member returns itself ends with itself.
  korvScriptClassH selfish = api().defineClass("Test.Self");
  // Counts how often the default member is asked, which shows whether the walk went round again.
  int rounds = 0;
  addFunction(selfish, "", korvSCRIPT_CALL, 0, [&rounds](korvScriptCallS& call) -> uint32_t {
    ++rounds;
    *call.result = asDispatch(call.object);
    return 0;
  });
  const mzIDispatchC loop = newObject(selfish);
  const mzComVariantC ended = loop.defaultValue();
  mzComPtrT<mzIUnknown> held;
  ASSERT_EQ(ended.getObject(held), 0);
  // Both sides are compared as mzIUnknown, since the dispatch pointer of an object may have
  // another address than its identity.
  EXPECT_EQ(held.get(), mzComPtrT<mzIUnknown>(loop.get()).get());
  EXPECT_EQ(rounds, 1) << "the walk stops when it comes back to an object it passed";

  // A failing default member: whatever the result held, nothing recorded.
  korvScriptClassH broken = api().defineClass("Test.Broken");
  api().addFailure(broken, "", korvSCRIPT_ANY, -1, 1, "S", "D", 1);
  // A default member that fails gives a null value, and the next line checks that its exception
  // did not become pending.
  EXPECT_TRUE(newObject(broken).defaultValue().isNull());
  EXPECT_FALSE(pendingParts().present);

  // Values without objects are copied; a null handle stays null.
  EXPECT_EQ(intOf(mzComVariantDefaultValue(mzComVariantC(5))), 5);
  // A variant without a handle differs from an empty one; both functions must hand it back as it
  // came.
  EXPECT_TRUE(mzComVariantDefaultValue(mzComVariantC::fromHandle(nullptr)).isNullHandle());
  EXPECT_TRUE(mzComVariantUnwrapDispatch(mzComVariantC::fromHandle(nullptr)).isNullHandle());
}

TEST_F(MzDispatch, VariantDispatchReadsAndPropertyObjects) {
  korvScriptClassH cls = api().defineClass("Test.Holder");
  const mzIDispatchC inner = newObject(api().defineClass("Test.Inner"));
  const mzComPtrT<mzIUnknown> innerId(inner.get());
  // The two properties answer reads: one with an object, one with a plain number.
  addValue(cls, "Child", korvSCRIPT_GET, 0, mzComVariantC(innerId));
  addValue(cls, "Count", korvSCRIPT_GET, 0, mzComVariantC(3));
  const mzIDispatchC d = newObject(cls);
  EXPECT_EQ(d.getPropertyObject(mzComStringC("Child")).get(), inner.get());
  // A number cannot become an object handle, so the result is null, the same as for the missing
  // property below.
  EXPECT_TRUE(d.getPropertyObject(mzComStringC("Count")).isNull());
  EXPECT_TRUE(d.getPropertyObject(mzComStringC("Missing")).isNull());

  // 1 with the holder untouched for a null handle or a value that holds no object.
  mzComPtrT<mzIDispatch> out(inner);
  EXPECT_EQ(mzComVariantGetDispatch(mzComVariantC::fromHandle(nullptr), out), 1);
  EXPECT_EQ(mzComVariantGetDispatch(mzComVariantC(7), out), 1);
  EXPECT_EQ(out.get(), inner.get());
  engine_fixture::TestObjectC plain;
  // The object lives on the stack. This reference taken by hand keeps the count from reaching zero
  // when variants and holders let go, which would make the object delete itself.
  plain.addRef();
  EXPECT_EQ(mzComVariantGetDispatch(mzComVariantC(static_cast<mzComBaseC*>(&plain)), out), 1);
  EXPECT_TRUE(out.isNull()) << "an object without the interface empties the holder";
  EXPECT_EQ(mzComVariantGetDispatch(mzComVariantC(innerId), out), 0);
  EXPECT_EQ(mzComVariantGetDispatch(mzComVariantC(innerId)).get(), inner.get());
  // Building a handle from an object without the interface gives a null handle.
  EXPECT_TRUE(mzIDispatchC(&plain).isNull());
  EXPECT_FALSE(mzComIsDispatchObject(mzComPtrT<mzIUnknown>(&plain)));
  EXPECT_TRUE(mzComIsDispatchObject(innerId));

  // The converting read: a value that is no object fails and keeps the holder.
  mzComPtrT<mzIDispatch> q(inner);
  // True means failure here. The three reads show the cases: a number keeps the holder, an object
  // without the interface empties it, and a dispatch object fills it and returns false.
  EXPECT_TRUE(queryDispatchOf(mzComVariantC(1), q));
  EXPECT_EQ(q.get(), inner.get());
  EXPECT_TRUE(queryDispatchOf(mzComVariantC(static_cast<mzComBaseC*>(&plain)), q));
  EXPECT_TRUE(q.isNull());
  EXPECT_FALSE(queryDispatchOf(mzComVariantC(innerId), q));
  EXPECT_EQ(q.get(), inner.get());
  q.release();
  out.release();
  // Just the reference taken by hand is left, so the variants and holders above gave back what
  // they took.
  EXPECT_EQ(plain.refCount(), 1);
}

// ---- through the engine: creation by name and script symbol references ---------------------------

using engine_fixture::runWithEngine;

TEST(MzDispatchEngine, CreatesObjectsByClassName) {
  runWithEngine([] {
    korvScriptClassH cls = api().defineClass("Korvadesk.Application");
    // The unnamed variant lives until the call is over, so its raw handle is valid for as long as
    // addValue runs.
    api().addValue(cls, "Version", korvSCRIPT_GET, 0, mzComVariantC(2021).handle());
    // With a shared instance each creation yields the same object, which the pointer comparisons
    // with app below depend on.
    api().setCreatable(cls, korvSCRIPT_SHARED_INSTANCE);
    // The class was defined with capitals and is asked for in lower case, so the lookup must
    // ignore case.
    const mzIDispatchC app = mzIDispatchC::createObject("korvadesk.application");
    CHILD_CHECK(app);
    CHILD_CHECK(intOf(app.getProperty(mzComStringC("Version"))) == 2021);
    CHILD_CHECK(mzIDispatchC::createObjectEx("Korvadesk.Application", 2).get() == app.get());
    CHILD_CHECK(mzIDispatchC::createObjectEx("Korvadesk.Application", 0).get() == app.get());

    setPending("Earlier", "failure");
    // An unknown class gives a null handle from both functions, and the check after them shows
    // that the earlier pending error is untouched.
    CHILD_CHECK(mzIDispatchC::createObject("No.Such.Class").isNull());
    CHILD_CHECK(mzIDispatchC::createObjectEx("No.Such.Class", 0).isNull());
    CHILD_CHECK(pendingParts().source == u"Earlier");
  });
}

TEST(MzDispatchEngine, SymbolReferencesAreReadAndUnwrapped) {
  runWithEngine([] {
    mzComPtrT<mzScriptSymbolRefI> ref;
    // A new reference holds the value given and has flags 0.
    mzComNewSymbolRef(ref, mzComVariantC(5));
    CHILD_CHECK(ref);
    CHILD_CHECK(intOf(mzComSymbolValue(ref)) == 5);
    CHILD_CHECK(mzComSymbolFlags(ref) == 0);
    mzComVariantC out;
    CHILD_CHECK(mzComSymbolValue(ref, out) == 0 && intOf(out) == 5);
    // An empty holder gives status 1 when its value is read, and 0 when its flags are.
    CHILD_CHECK(mzComSymbolValue(mzComPtrT<mzScriptSymbolRefI>(), out) == 1);
    CHILD_CHECK(mzComSymbolFlags(mzComPtrT<mzScriptSymbolRefI>()) == 0);
    CHILD_CHECK(mzComIsSymbolRef(mzComPtrT<mzIUnknown>(ref)));
    // The engine's reference is also a dispatch object, and writing its Flags property is how the
    // test changes what mzComSymbolFlags returns.
    CHILD_CHECK(mzIDispatchC(mzComPtrT<mzIUnknown>(ref)).setProperty(mzComStringC("Flags"), mzComVariantC(1)) == 0);
    CHILD_CHECK(mzComSymbolFlags(ref) == 1);

    // The variant's readers with the engine's references: one level, the chain's last reference,
    // all the way.
    mzComPtrT<mzScriptSymbolRefI> outer;
    // Builds a chain for the reads below: outer refers to ref, and ref holds 5.
    mzComNewSymbolRef(outer, mzComVariantC(mzComPtrT<mzIUnknown>(ref)));
    const mzComVariantC viaOuter{mzComPtrT<mzIUnknown>(outer)};
    CHILD_CHECK(viaOuter.derefSymbol().isObject() == true);  // flags 0: the reference itself
    // Follows both references down to the number, whatever the flags of outer are.
    CHILD_CHECK(intOf(viaOuter.derefSymbolAll()) == 5);
    mzComPtrT<mzIUnknown> last;
    // The chain read stops one step earlier, at ref, the last reference, and does not go on to its
    // value 5.
    CHILD_CHECK(viaOuter.derefSymbolChain().getObject(last) == 0 && last.get() == mzComPtrT<mzIUnknown>(ref).get());

    // Unwrapping: a reference to a number stays the reference; references to dispatch objects
    // lead to the object.
    auto heldBy = [](const mzComVariantC& v) {
      mzComPtrT<mzIUnknown> o;
      v.getObject(o);
      return o.get();
    };
    const mzIDispatchC refHandle{mzComPtrT<mzIUnknown>(ref)};
    // ref still holds the number 5 here, so there is no object to lead to and the reference itself
    // comes back.
    CHILD_CHECK(heldBy(refHandle.unwrapSymbols()) == mzComPtrT<mzIUnknown>(ref).get());
    const mzIDispatchC target = newObject(api().defineClass("Test.Target"));
    const mzComPtrT<mzIUnknown> targetId(target.get());
    // A put to the default value replaces what ref holds, 5 by the target, so outer now leads
    // through ref to a dispatch object.
    CHILD_CHECK(refHandle.putDefaultValue(mzComVariantC(targetId)) == 0);
    CHILD_CHECK(heldBy(mzIDispatchC(mzComPtrT<mzIUnknown>(outer)).unwrapSymbols()) == targetId.get());
    CHILD_CHECK(heldBy(mzComVariantUnwrapDispatch(viaOuter)) == targetId.get());
    // An object that is no reference unwraps to itself.
    CHILD_CHECK(heldBy(target.unwrapSymbols()) == targetId.get());

    // A reference to an object without "mzIDispatch" ends without an object.
    mzComObjPtrT<engine_fixture::TestObjectC> plain(new engine_fixture::TestObjectC());
    refHandle.putDefaultValue(mzComVariantC(static_cast<mzComBaseC*>(plain.get())));
    const mzComVariantC none = refHandle.unwrapSymbols();
    // The result keeps the object type but holds nothing, which differs from the number case,
    // where the reference came back.
    CHILD_CHECK(none.typeCode() == mzVT_OBJECT && !none.isObject());

    // References that refer to each other end instead of looping.
    refHandle.putDefaultValue(mzComVariantC(mzComPtrT<mzIUnknown>(outer)));
    // Reaching this check is the main point. It asks for some object and leaves open which of the
    // two the walk ends on.
    CHILD_CHECK(heldBy(refHandle.unwrapSymbols()) != nullptr);
    refHandle.putDefaultValue(mzComVariantC(0));  // breaks the cycle so both can go
  });
}

}  // namespace
