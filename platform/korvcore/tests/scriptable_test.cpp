// Scriptable objects and the script symbol reference, as a caller of the engine library sees them:
// created through the engine's class registry, called by name with one-handle names, argument
// arrays and result variants, every call recorded.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <strings.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "korvcore/engine.h"
#include "korvcore/scriptable.h"
#include "value_tables.h"

namespace {

// Gives null when the library or its export cannot supply the table; SetUp checks for that before
// any use.
const korvScriptableApiS* scriptApi() {
  auto fn = reinterpret_cast<korvScriptableApiF>(dlsym(engineModule(), "korvScriptableApi"));
  const korvScriptableApiS* api = nullptr;
  if (fn) fn(&api);
  return api;
}

// Asks an object for an interface and gives null for a null object or a refusal. A pointer that is
// returned carries a reference which the caller has to release.
template <class I>
I* query(mzEngineUnknownI* object, const char* name) {
  mzEngineUnknownI* out = nullptr;
  if (!object || object->queryInterface(id(name), out) != 0) return nullptr;
  return static_cast<I*>(out);
}

// The exception of a call, read through its interface.
struct ExceptionText {
  std::u16string source, description;
  // Stays 0 when there is no exception to read, so a test that expects a code has to use another
  // value.
  int32_t code = 0;
};

// Sets up the script API and the engine object for each test. Classes and recorded calls live in
// the library and outlast a test, so the API is reset both before and after it.
class Scriptable : public ValueServiceTest {
 protected:
  void SetUp() override {
    ValueServiceTest::SetUp();
    api = scriptApi();
    ASSERT_NE(api, nullptr);
    api->reset();
    auto getEngine = reinterpret_cast<mzComGetEngineRemoteF>(dlsym(engineModule(), "mzComGetEngineRemote"));
    ASSERT_NE(getEngine, nullptr);
    void* e = nullptr;
    ASSERT_EQ(getEngine(&e), 0);
    // A void pointer must first be turned back into the interface it was stored as; only then can
    // it be converted to the base interface.
    engine = static_cast<mzEngineUnknownI*>(static_cast<mzEngineComEngineI*>(e));
  }
  void TearDown() override {
    // Exceptions kept by call() are released here, while the engine and the value services of the
    // base fixture are still up.
    for (mzEngineUnknownI* e : exceptions_) e->release();
    api->reset();
    engine->release();
    ValueServiceTest::TearDown();
  }

  // Creates an object through the engine's class factory and gives null when creation fails. The
  // caller owns the returned reference; the factory is released on both outcomes.
  mzEngineUnknownI* create(const char* className) {
    auto* factory = query<mzEngineFactoryI>(engine, "mzIComEngineFactory");
    mzEngineUnknownI* out = nullptr;
    const int32_t rc = factory->createInstance(nullptr, id(className), out);
    factory->release();
    return rc == 0 ? out : nullptr;
  }

  // Calls the object by name; the exception (if any) is kept for exceptionOf().
  uint32_t call(mzEngineUnknownI* object, const std::u16string& name, uint32_t flags,
                std::vector<mzVariantH> arguments, mzVariantH& result) {
    auto* dispatch = query<mzEngineDispatchI>(object, "mzIDispatch");
    // 99 marks an object without the dispatch interface. It differs from every status the tests
    // expect, so such a call fails the comparison.
    if (!dispatch) return 99;
    mzVariantArrayH& args = newArray();
    for (mzVariantH v : arguments) arr->append(args, v);
    mzEngineUnknownI* slot = nullptr;
    // The parameters are wrapper objects made of a single handle or pointer, so the address of the
    // bare handle can stand for the wrapper. A wrapper with a second field would break these
    // casts.
    const uint32_t rc = dispatch->invokeByName(*asString(text(name)), flags, *asArray(args),
                                               *reinterpret_cast<mzComVariantC*>(&result),
                                               *reinterpret_cast<mzComPtrT<mzIException>*>(&slot));
    dispatch->release();
    // Overwritten by every call that reaches the object, with null when no exception was raised.
    // Read the exception before making the next call; the pointer itself stays valid until
    // TearDown.
    lastException = slot;
    if (slot) exceptions_.push_back(slot);
    return rc;
  }
  uint32_t call(mzEngineUnknownI* object, const std::u16string& name, uint32_t flags,
                std::vector<mzVariantH> arguments = {}) {
    return call(object, name, flags, std::move(arguments), newVariant());
  }

  // Reads source, description and code through the exception's interface. A null slot gives empty
  // texts and code 0 instead of a crash, so a missing exception shows up as a failed comparison.
  ExceptionText exceptionOf(mzEngineUnknownI* slot) {
    ExceptionText t;
    auto* e = query<mzEngineExceptionI>(slot, "mzIException");
    if (!e) return t;
    mzStringHandle& s = emptyText();
    mzStringHandle& d = emptyText();
    e->getSource(*asString(s));
    e->getDescription(*asString(d));
    e->getCode(t.code);
    e->release();
    t.source = read(s);
    t.description = read(d);
    return t;
  }

  // -999 stands for "no integer here", whether the read fails or the variant holds something else
  // that cannot be read as one. The case tables use the same number.
  int32_t intOf(mzVariantH h) {
    int32_t out = -999;
    return var->getInt(h, &out) == 0 ? out : -999;
  }
  std::u16string stringOf(mzVariantH h) { return textOf(var->text, h); }

  const korvScriptableApiS* api = nullptr;
  mzEngineUnknownI* engine = nullptr;
  mzEngineUnknownI* lastException = nullptr;

 private:
  std::vector<mzEngineUnknownI*> exceptions_;
};

// Walks one class through its modes: not creatable, a new object per creation, then one shared
// instance. The object count shows who still holds a reference at each step.
TEST_F(Scriptable, CreationByClassNameFollowsTheClassMode) {
  korvScriptClassH cls = api->defineClass("Korvadesk.Application");
  EXPECT_EQ(api->defineClass("KORVADESK.application"), cls) << "class names ignore case";
  EXPECT_EQ(create("Korvadesk.Application"), nullptr) << "not creatable until asked";

  ASSERT_EQ(api->setCreatable(cls, korvSCRIPT_NEW_PER_CREATION), 0);
  mzEngineUnknownI* a = create("korvadesk.application");
  mzEngineUnknownI* b = create("Korvadesk.Application");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(api->objectCount(cls), 2u);
  // objectAt hands out a reference of its own, so this pointer is released in addition to a,
  // although both are the same object. Without that release the count below would not reach 0.
  mzEngineUnknownI* first = api->objectAt(cls, 0);
  EXPECT_EQ(first, a);
  EXPECT_EQ(api->objectAt(cls, 2), nullptr);
  first->release();
  a->release();
  b->release();
  EXPECT_EQ(api->objectCount(cls), 0u) << "released objects leave the class's list";

  ASSERT_EQ(api->setCreatable(cls, korvSCRIPT_SHARED_INSTANCE), 0);
  mzEngineUnknownI* c = create("Korvadesk.Application");
  mzEngineUnknownI* d = create("Korvadesk.Application");
  EXPECT_TRUE(c && c == d);
  c->release();
  d->release();
  // Both callers have released theirs, so the remaining object is held by the class itself.
  EXPECT_EQ(api->objectCount(cls), 1u) << "the class keeps its shared instance";
  api->reset();
  EXPECT_EQ(create("Korvadesk.Application"), nullptr) << "reset forgets the class";
}

TEST_F(Scriptable, MembersAnswerByNameKindAndArgumentCount) {
  korvScriptClassH cls = api->defineClass("Test.Members");
  // Two members share a name apart from case. With one argument both fit and the one added later
  // answers 1; with two arguments only this one, whose count is -1, fits and answers 2.
  ASSERT_EQ(api->addValue(cls, "answer", korvSCRIPT_CALL, -1, intVariant(2)), 0);
  ASSERT_EQ(api->addValue(cls, "Answer", korvSCRIPT_CALL, 1, intVariant(1)), 0);
  // An empty name defines the default member. It is registered for two kinds, and the call with
  // flag 2 and an empty name further down reaches it through the second.
  ASSERT_EQ(api->addValue(cls, "", korvSCRIPT_CALL | korvSCRIPT_GET, 0, stringVariant(u"default")), 0);
  ASSERT_EQ(api->addProperty(cls, "Color", intVariant(3)), 0);
  ASSERT_EQ(api->addFailure(cls, "Broken", korvSCRIPT_ANY, -1, 7, "Src", "Desc", 5), 0);
  mzEngineUnknownI* object = api->newObject(cls);
  mzEngineUnknownI* other = api->newObject(cls);

  struct Case {
    std::u16string name;
    uint32_t flags;
    size_t arguments;
    uint32_t status;
    int32_t value;  // -999: no int result
  };
  const Case cases[] = {
      {u"ANSWER", 1, 1, 0, 1},  // the newest member that fits, name without regard to case
      {u"answer", 1, 2, 0, 2},  // count -1 takes any
      {u"Answer", 2, 1, 4, -999},  // no member of that kind
      {u"Color", 2, 0, 0, 3},
      {u"Nothing", 1, 0, 4, -999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    std::vector<mzVariantH> args;
    for (size_t i = 0; i < c.arguments; ++i) args.push_back(intVariant(int32_t(i)));
    // A fresh variant for each case, so that a value left by an earlier one cannot pass as the
    // result of a failed call.
    mzVariantH& result = newVariant();
    EXPECT_EQ(call(object, c.name, c.flags, args, result), c.status);
    EXPECT_EQ(intOf(result), c.value);
  }

  mzVariantH& result = newVariant();
  EXPECT_EQ(call(object, u"", 2, {}, result), 0u);
  EXPECT_EQ(stringOf(result), u"default");

  // A member added later overrides the answer, also for objects made before.
  ASSERT_EQ(api->addValue(cls, "ANSWER", korvSCRIPT_CALL, 1, intVariant(11)), 0);
  mzVariantH& overridden = newVariant();
  EXPECT_EQ(call(object, u"Answer", 1, {intVariant(0)}, overridden), 0u);
  EXPECT_EQ(intOf(overridden), 11);

  // Not a member: 4 with an exception naming the call, or none with flag 0x100.
  EXPECT_EQ(call(object, u"Missing", 1), 4u);
  // The exception quotes the member name as the caller wrote it and the class name as it was
  // defined.
  const ExceptionText missing = exceptionOf(lastException);
  EXPECT_EQ(missing.source, u"'Missing' is not member of object 'Test.Members'");
  EXPECT_EQ(missing.description, u"Object call error");
  // 0x101 is the call kind 1 together with 0x100. The status stays 4; only the exception is left
  // out.
  EXPECT_EQ(call(object, u"Missing", 0x101), 4u);
  EXPECT_EQ(lastException, nullptr);

  // A failure member clears the result and leaves its exception in the slot.
  mzVariantH& cleared = newVariant();
  // Given a value first, since an already empty variant would not show that the failure cleared
  // it.
  var->assignInt(cleared, 9);
  EXPECT_EQ(call(object, u"broken", 1, {}, cleared), 7u);
  uint32_t code = 99;
  var->typeCode(cleared, &code);
  EXPECT_EQ(code, uint32_t(mzVT_EMPTY));
  const ExceptionText broken = exceptionOf(lastException);
  EXPECT_EQ(broken.source, u"Src");
  EXPECT_EQ(broken.description, u"Desc");
  // The exception's code, 5, is separate from the status 7 that the call itself returned.
  EXPECT_EQ(broken.code, 5);

  // Properties are per object.
  EXPECT_EQ(call(object, u"COLOR", 4, {intVariant(12)}), 0u);
  mzVariantH& mine = newVariant();
  mzVariantH& theirs = newVariant();
  // The value 12 was set on one object only. The other still reads 3, the initial value given with
  // the class.
  call(object, u"Color", 2, {}, mine);
  call(other, u"Color", 2, {}, theirs);
  EXPECT_EQ(intOf(mine), 12);
  EXPECT_EQ(intOf(theirs), 3);
  object->release();
  other->release();
}

// Three calls on two objects, one of them to an unknown member, read back both through the whole
// record and filtered by object.
TEST_F(Scriptable, EveryCallIsRecordedWithNameFlagsAndArguments) {
  korvScriptClassH cls = api->defineClass("Test.Record");
  api->addValue(cls, "Run", korvSCRIPT_ANY, -1, nullptr);
  mzEngineUnknownI* a = api->newObject(cls);
  mzEngineUnknownI* b = api->newObject(cls);
  call(a, u"Run", 1, {intVariant(4), stringVariant(u"x")});
  call(b, u"Unknown", 2);
  call(a, u"run", 0x201);

  EXPECT_EQ(api->callCount(nullptr), 3u);
  EXPECT_EQ(api->callCount(a), 2u);
  korvScriptCallRecordS r{};
  // A null object selects the whole record, where index 1 is the call on b. With a as the filter,
  // index 1 means a's second call, the third one overall.
  ASSERT_EQ(api->callAt(nullptr, 1, &r), 0);
  EXPECT_EQ(r.object, b);
  EXPECT_STREQ(r.name, "Unknown") << "failed calls are recorded too";
  EXPECT_STREQ(r.className, "Test.Record");
  ASSERT_EQ(api->callAt(a, 1, &r), 0);
  EXPECT_STREQ(r.name, "run");
  EXPECT_EQ(r.flags, 0x201u);
  // The sequence number starts at 1 and counts calls on all objects, so it keeps its value when
  // the record is filtered.
  EXPECT_EQ(r.sequence, 3u);
  ASSERT_EQ(api->callAt(a, 0, &r), 0);
  EXPECT_EQ(r.argumentCount, 2u);
  EXPECT_EQ(api->callAt(a, 2, &r), 1);

  mzVariantArrayH args = api->callArguments(a, 0);
  ASSERT_NE(args, nullptr);
  mzVariantH& first = newVariant();
  mzVariantH& second = newVariant();
  arr->getElement(args, 0, &first);
  arr->getElement(args, 1, &second);
  EXPECT_EQ(intOf(first), 4);
  EXPECT_EQ(stringOf(second), u"x");
  // The array returned by callArguments belongs to the caller.
  arr->release(&args);

  api->clearCalls();
  EXPECT_EQ(api->callCount(nullptr), 0u);
  a->release();
  b->release();
}

// A handler sees the call, may read the record and raise an exception while it runs.
uint32_t raisingHandler(void* context, korvScriptCallS* call) {
  // The context is the API table that was passed to addHandler, which lets a plain function call
  // back into the API.
  auto* api = static_cast<const korvScriptableApiS*>(context);
  // The name arrives as the caller spelled it, here "fail", so the comparison has to ignore case.
  if (strcasecmp(call->name, "Fail") == 0) {
    // The description carries the number of calls recorded for the object so far. The running call
    // is included: two calls of Check and this one give "3".
    api->raise(call, "Handler", std::to_string(api->callCount(call->object)).c_str(), 3);
    return 1;
  }
  // The return value becomes the status of the call: 0 for flag 1, and 2 for any other flags.
  return call->flags == 1 ? 0 : 2;
}

TEST_F(Scriptable, HandlersDecideTheStatusAndMayRaise) {
  korvScriptClassH cls = api->defineClass("Test.Handler");
  // The context parameter is not const, hence the cast; the handler turns it back into a pointer
  // to const and does not write through it.
  api->addHandler(cls, "Fail", korvSCRIPT_CALL, -1, raisingHandler, const_cast<korvScriptableApiS*>(api));
  api->addHandler(cls, "Check", korvSCRIPT_ANY, -1, raisingHandler, const_cast<korvScriptableApiS*>(api));
  mzEngineUnknownI* object = api->newObject(cls);
  EXPECT_EQ(call(object, u"Check", 1), 0u);
  EXPECT_EQ(call(object, u"Check", 2), 2u);
  EXPECT_EQ(call(object, u"fail", 1), 1u);
  const ExceptionText e = exceptionOf(lastException);
  EXPECT_EQ(e.source, u"Handler");
  EXPECT_EQ(e.description, u"3") << "the handler read the record while it ran";
  EXPECT_EQ(e.code, 3);
  object->release();
}

TEST_F(Scriptable, ObjectsServeAsRunningObjectsAndServices) {
  korvScriptClassH cls = api->defineClass("Test.Service");
  api->addValue(cls, "Ping", korvSCRIPT_CALL, 0, intVariant(1));
  mzEngineUnknownI* object = api->newObject(cls);

  auto* rot = query<mzEngineROTI>(engine, "mzIComEngineROT");
  uint32_t cookie = 0;
  // Registered as "Test.Running" and looked up in lower case below, so running-object names ignore
  // case. The cookie is what revokes the entry later.
  ASSERT_EQ(rot->registerObject(object, id("Test.Running"), 0, cookie), 0);
  mzEngineUnknownI* found = nullptr;
  ASSERT_EQ(rot->getObject(id("test.running"), id("mzIDispatch"), 0, found), 0);
  mzVariantH& result = newVariant();
  EXPECT_EQ(call(found, u"Ping", 1, {}, result), 0u);
  EXPECT_EQ(intOf(result), 1);
  found->release();
  EXPECT_EQ(rot->revokeObject(cookie), 0);
  rot->release();

  auto* services = query<mzEngineServiceFrameworkI>(
      [&] {
        // The lambda's reference to the service framework is not kept in a variable of its own.
        // The query adds a second one, which is why services is released twice at the end.
        auto* e = query<mzEngineComEngineI>(engine, "mzIComEngine");
        mzEngineUnknownI* sf = nullptr;
        e->getServiceFramework(sf);
        e->release();
        return sf;
      }(),
      "mzIComServiceFramework");
  const mzEngineIIDS name = id("test.service");
  // Name and object travel as integers holding addresses. The name is a local variable so that its
  // address stays valid through the calls that follow.
  ASSERT_EQ(services->prepare(reinterpret_cast<intptr_t>(&name), reinterpret_cast<intptr_t>(object)), 0);
  mzEngineUnknownI* service = nullptr;
  ASSERT_EQ(services->call(reinterpret_cast<intptr_t>(&name), reinterpret_cast<intptr_t>(&service)), 0);
  EXPECT_EQ(service, object);
  service->release();
  services->prepare(reinterpret_cast<intptr_t>(&name), 0);
  services->release();
  services->release();  // the reference of getServiceFramework
  object->release();
}

TEST_F(Scriptable, CallsFromSeveralThreadsAreAllRecorded) {
  korvScriptClassH cls = api->defineClass("Test.Threads");
  api->addProperty(cls, "Count", intVariant(0));
  mzEngineUnknownI* object = api->newObject(cls);
  const mzVariantServiceS* v = var;
  const mzVariantArrayServiceS* a = arr;
  const mzStringServiceS* s = str;
  // Works on the service tables directly instead of using call(), which writes lastException and
  // may grow the exception list without a lock. Each thread makes and releases its own handles.
  auto worker = [&, object] {
    mzStringHandle name = nullptr;
    s->createFromUnits(u"Count", 5, &name);
    auto* dispatch = query<mzEngineDispatchI>(object, "mzIDispatch");
    for (int i = 0; i < 50; ++i) {
      mzVariantArrayH args = nullptr;
      a->createEmpty(&args);
      mzVariantH value = nullptr;
      const int32_t n = i;
      v->createInt(&n, &value);
      a->append(args, value);
      mzVariantH result = nullptr;
      mzEngineUnknownI* slot = nullptr;
      dispatch->invokeByName(*reinterpret_cast<mzComStringC*>(&name), 4, *reinterpret_cast<mzComVariantArrayC*>(&args),
                             *reinterpret_cast<mzComVariantC*>(&result),
                             *reinterpret_cast<mzComPtrT<mzIException>*>(&slot));
      v->release(&result);
      v->release(&value);
      a->release(&args);
    }
    dispatch->release();
    s->release(&name);
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(worker);
  for (std::thread& t : threads) t.join();
  // Four threads with 50 calls each; a smaller number would mean that records were lost when calls
  // overlapped.
  EXPECT_EQ(api->callCount(object), 200u);
  object->release();
}

// ---- the script symbol reference -----------------------------------------------------------------

TEST_F(Scriptable, SymbolReferenceHoldsAValueAndFlags) {
  // No test code defines this class. It is still creatable after the reset in SetUp, so the
  // library supplies it itself.
  mzEngineUnknownI* made = create("mzscr.symbol");
  ASSERT_NE(made, nullptr);
  auto* ref = query<mzEngineSymbolRefI>(made, "mzScriptSymbolRefI");
  ASSERT_NE(ref, nullptr);

  // Starts at 99, so that the 0 read below must have been written by the call.
  uint32_t flags = 99;
  EXPECT_EQ(ref->flags(flags), 0);
  EXPECT_EQ(flags, 0u);
  mzVariantH& empty = newVariant();
  EXPECT_EQ(ref->value(*reinterpret_cast<mzComVariantC*>(&empty)), 0);
  uint32_t code = 99;
  var->typeCode(empty, &code);
  EXPECT_EQ(code, uint32_t(mzVT_EMPTY));

  // The default member and "Value" set and get the value, "Flags" the flags.
  EXPECT_EQ(call(made, u"", 4, {intVariant(42)}), 0u);
  mzVariantH null = nullptr;  // the reference creates the caller's value object
  EXPECT_EQ(ref->value(*reinterpret_cast<mzComVariantC*>(&null)), 0);
  adopt(null);
  EXPECT_EQ(intOf(null), 42);
  mzVariantH& got = newVariant();
  EXPECT_EQ(call(made, u"value", 2, {}, got), 0u);
  EXPECT_EQ(intOf(got), 42);
  EXPECT_EQ(call(made, u"Flags", 4, {intVariant(1)}), 0u);
  EXPECT_EQ(ref->flags(flags), 0);
  EXPECT_EQ(flags, 1u);
  // A text that is not a number is refused with status 1, and the exception names the parameter,
  // counting from 1.
  EXPECT_EQ(call(made, u"Flags", 4, {stringVariant(u"no")}), 1u);
  EXPECT_EQ(exceptionOf(lastException).description, u"type mismatch on parameter 1");
  EXPECT_EQ(call(made, u"Other", 1), 4u);

  ref->release();
  made->release();
}

}  // namespace
