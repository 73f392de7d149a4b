// Invocation by name on proxy objects: overload choice (strict before lenient, own members before
// the base's), the default-member and indexed-set fallbacks, result codes, failure texts, exception
// mapping, write-back and the thread decision.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "KorvCore/loader/mzengine.h"
#include "KorvCore/loader/mzexception.h"
#include "KorvCore/loader/mzlog.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvCore/loader/mzvariant.h"
#include "KorvCore/loader/proxyobj.h"

namespace {

class ProxyInvoke : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 0); }
};

std::string text(const mzComStringC& s) { return s.toStdString(); }

// Returns a marker when the value is no string, so that a failed conversion shows up as a mismatch
// and not as an empty text. intOf does the same with -999.
std::string stringOf(const mzComVariantC& v) {
  mzComStringC s;
  return v.getString(s) == 0 ? text(s) : "<no string>";
}

int intOf(const mzComVariantC& v) {
  int out = -999;
  return v.getInt(out) == 0 ? out : -999;
}

// A leaf object: a default member taking any number of arguments, an indexed default set, and Ping.
class LeafProxyC : public proxyObjectC {
  PROXY_DECLARE_CLASS(LeafProxyC)
 public:
  // Answers with the number of arguments it received, so a test can see how many were passed on:
  // two arguments give \"leaf 2\".
  mzComStringC Default(proxyAutoParaListC& list) { return mzComStringC("leaf ") + mzComStringC::number(list.count()); }
  void SetDefault(mzComStringC value) { stored = value; }
  mzComStringC Ping() const { return mzComStringC("pong"); }
  mzComStringC stored;
};
// An empty name marks the default member, and the count -1 accepts any number of arguments. The
// row with a null name ends the table, here and in the tables below.
const proxyMethodS kLeafMethods[] = {
    {"", proxyKindCall, -1, &proxyStubT<&LeafProxyC::Default>::stub},
    {"", proxyKindSet, 1, &proxyStubT<&LeafProxyC::SetDefault>::stub},
    {"Ping", proxyKindCall, 0, &proxyStubT<&LeafProxyC::Ping>::stub},
    {nullptr, 0, 0, nullptr},
};
PROXY_DEFINE_CLASS(LeafProxyC, proxyObjectC, "LeafProxyC", kLeafMethods)

class ShapeProxyC : public proxyObjectC {
  PROXY_DECLARE_CLASS(ShapeProxyC)
 public:
  // The base returns 10 and BoxProxyC returns 20 under the same name, so the result tells which of
  // the two members ran.
  int32_t Area() { return 10; }
  mzComStringC DescribeDouble(double) { return mzComStringC("base double"); }
};
const proxyMethodS kShapeMethods[] = {
    {"Area", proxyKindCall, 0, &proxyStubT<&ShapeProxyC::Area>::stub},
    {"Describe", proxyKindCall, 1, &proxyStubT<&ShapeProxyC::DescribeDouble>::stub},
    {nullptr, 0, 0, nullptr},
};
PROXY_DEFINE_CLASS(ShapeProxyC, proxyObjectC, "ShapeProxyC", kShapeMethods)

struct Thrown {
  int kind;
  int32_t code;
};

// The main subject of the tests: it overloads and hides members of its base, hands out a leaf
// object, throws on request and records how it is entered.
class BoxProxyC : public ShapeProxyC {
  PROXY_DECLARE_CLASS(BoxProxyC)
 public:
  BoxProxyC() : leaf(new LeafProxyC()) {}
  int32_t Area() { return 20; }
  mzComStringC DescribeInt(int32_t) { return mzComStringC("int"); }
  mzComStringC DescribeString(mzComStringC) { return mzComStringC("string"); }
  int32_t Attach(mzComPtrT<mzIDispatch>) { return 1; }
  int32_t Move(int32_t, mzComPtrT<mzIDispatch>) { return 1; }
  mzComPtrT<mzIDispatch> Child() { return mzComPtrT<mzIDispatch>(static_cast<mzIDispatch*>(leaf.get())); }
  // Keeps the index it was called with and returns the leaf, so a test can check both halves of an
  // indexed set.
  mzComPtrT<mzIDispatch> Items(int32_t index) {
    lastIndex = index;
    return Child();
  }
  // Leaves by an exception in every case: an execute exception made from texts, one made from an
  // exception object, a bare exception pointer, or a standard exception. No case returns a value,
  // which is why none ends with a break.
  int32_t Fail(int32_t kind, int32_t code) {
    switch (kind) {
      case 1: throwProxyExecuteException(mzComStringC("desc"), mzComStringC("src"), code);
      case 2: {
        mzComPtrT<mzIException> e;
        mzComNewException(e, mzComStringC("inner src"), mzComStringC("inner desc"));
        throwProxyExecuteComException(e, code);
      }
      case 3: {
        mzComPtrT<mzIException> e;
        mzComNewException(e, mzComStringC("held src"), mzComStringC("held desc"));
        throw e;
      }
      default: throw std::runtime_error("boom");
    }
  }
  int32_t ThreadId() { return static_cast<int32_t>(mzCurrentThreadId()); }
  // Detects two threads inside at once: the second to enter would get 2 from the increment and
  // raise the maximum above 1.
  int32_t Critical() {
    const int now = ++inside;
    maxInside = std::max(maxInside.load(), now);
    ++unguarded;  // a plain counter: only safe under the object's lock
    // Gives another thread a chance to enter at the worst moment, before the inner count goes down
    // again.
    std::this_thread::yield();
    --inside;
    return now;
  }
  int32_t Reenter() {
    // A member calling its own object again takes the lock once more.
    mzComVariantC r;
    mzComPtrT<mzIException> e;
    // Goes through the full call by name and not straight to Area, so the lock is requested while
    // this thread already holds it. A lock that cannot be taken twice would block here for good.
    invokeByName(mzComStringC("Area"), proxyKindCall, mzComVariantArrayC(), r, e);
    return intOf(r);
  }

  ProxyPtrT<LeafProxyC> leaf;
  int32_t lastIndex = -1;
  std::atomic<int> inside{0}, maxInside{0};
  int unguarded = 0;
};
// Names match in any letter case, so Describe and describe are two overloads of one name. The
// three thread-id entries share one stub and differ only in their flags, so a different thread in
// the result can only come from those flags.
const proxyMethodS kBoxMethods[] = {
    {"Area", proxyKindCall, 0, &proxyStubT<&BoxProxyC::Area>::stub},
    {"Describe", proxyKindCall, 1, &proxyStubT<&BoxProxyC::DescribeInt>::stub},
    {"describe", proxyKindCall, 1, &proxyStubT<&BoxProxyC::DescribeString>::stub},
    {"Attach", proxyKindCall, 1, &proxyStubT<&BoxProxyC::Attach>::stub},
    {"Move", proxyKindCall, 2, &proxyStubT<&BoxProxyC::Move>::stub},
    {"Child", proxyKindGet, 0, &proxyStubT<&BoxProxyC::Child>::stub},
    {"Items", proxyKindCall, 1, &proxyStubT<&BoxProxyC::Items>::stub},
    {"Fail", proxyKindCall, 2, &proxyStubT<&BoxProxyC::Fail>::stub},
    {"ThreadId", proxyKindCall, 0, &proxyStubT<&BoxProxyC::ThreadId>::stub},
    {"FreeThreadId", proxyKindCall | proxyKindFreeThreaded, 0, &proxyStubT<&BoxProxyC::ThreadId>::stub},
    {"AsyncThreadId", proxyKindCall | proxyKindAsync, 0, &proxyStubT<&BoxProxyC::ThreadId>::stub},
    {"Critical", proxyKindCall, 0, &proxyStubT<&BoxProxyC::Critical>::stub},
    {"Reenter", proxyKindCall, 0, &proxyStubT<&BoxProxyC::Reenter>::stub},
    {nullptr, 0, 0, nullptr},
};
PROXY_DEFINE_CLASS(BoxProxyC, ShapeProxyC, "BoxProxyC", kBoxMethods)

// An object whose default member hands out the leaf.
class HolderProxyC : public proxyObjectC {
  PROXY_DECLARE_CLASS(HolderProxyC)
 public:
  HolderProxyC() : leaf(new LeafProxyC()) {}
  mzComPtrT<mzIDispatch> Default() { return mzComPtrT<mzIDispatch>(static_cast<mzIDispatch*>(leaf.get())); }
  ProxyPtrT<LeafProxyC> leaf;
};
const proxyMethodS kHolderMethods[] = {
    {"", proxyKindCall, 0, &proxyStubT<&HolderProxyC::Default>::stub},
    {nullptr, 0, 0, nullptr},
};
PROXY_DEFINE_CLASS(HolderProxyC, proxyObjectC, "HolderProxyC", kHolderMethods)

// An object whose default member hands out the object itself.
class SelfProxyC : public proxyObjectC {
  PROXY_DECLARE_CLASS(SelfProxyC)
 public:
  // Following the default member from here leads back to the same object, so a search that kept
  // following it would not end.
  mzComPtrT<mzIDispatch> Default() { return mzComPtrT<mzIDispatch>(static_cast<mzIDispatch*>(this)); }
};
const proxyMethodS kSelfMethods[] = {
    {"", proxyKindCall, 0, &proxyStubT<&SelfProxyC::Default>::stub},
    {nullptr, 0, 0, nullptr},
};
PROXY_DEFINE_CLASS(SelfProxyC, proxyObjectC, "SelfProxyC", kSelfMethods)

// Hand-written stub with an out-parameter whose write-back succeeds or fails as the argument says.
class WriterProxyC : public proxyObjectC {
  PROXY_DECLARE_CLASS(WriterProxyC)
 public:
  int writeBacks = 0;
};
// Counts each attempt, even one that reports failure. It keeps a reference to the counter inside
// the proxy object, so it must not be used after that object is gone.
class CountingWriteBackC : public proxyWriteBackC {
 public:
  CountingWriteBackC(int& count, bool ok) : m_count(count), m_ok(ok) {}
  bool writeBack() override {
    ++m_count;
    return m_ok;
  }

 private:
  int& m_count;
  bool m_ok;
};
// Serves two kinds of call: with a null object it only reports its signature, with an object it
// also carries out the call.
void writerStub(void* object, proxyAutoParaListC& list, proxyAutoTypeCastC& result, proxySignatureT* slot,
                bool lenient) {
  static const proxySignatureT signature = proxySignatureOf<int32_t*, int32_t*>();
  // Comes before the check for an object, because a caller that only wants the signature passes
  // none.
  if (slot) *slot = signature;
  if (!object) return;
  auto* self = static_cast<WriterProxyC*>(object);
  proxyAutoTypeCastC& entry = list.at(0);
  // The argument chooses the outcome: 1 makes the write-back succeed, 0 makes it fail.
  const bool ok = proxyParamToInt(entry, lenient) != 0;
  // The entry receives the new object and this stub does not delete it; the write-back itself
  // happens after the stub has returned.
  entry.setWriteBack(new CountingWriteBackC(self->writeBacks, ok));
  // Set even when the write-back is going to fail, so the test can see that a failed call drops a
  // result that was already there.
  result.value = 7;
}
const proxyMethodS kWriterMethods[] = {
    {"Write", proxyKindCall, 1, &writerStub},
    {nullptr, 0, 0, nullptr},
};
PROXY_DEFINE_CLASS(WriterProxyC, proxyObjectC, "WriterProxyC", kWriterMethods)

template <class... V>
mzComVariantArrayC args(V... values) {
  mzComVariantArrayC a;
  (a.append(mzComVariantC(values)), ...);
  return a;
}

struct CallS {
  uint32_t code;
  mzComVariantC result;
  mzComPtrT<mzIException> exception;
  std::string source() const { return part(&mzIException::getSource); }
  std::string description() const { return part(&mzIException::getDescription); }
  mzComPtrT<mzIException> inner() const {
    mzComPtrT<mzIException> i;
    if (exception) exception->getInner(i);
    return i;
  }
  // Reads one text of the exception through a member pointer, so that both readers share the check
  // for null. The marker keeps a call without an exception apart from an exception with an empty
  // text.
  std::string part(int32_t (mzIException::*get)(mzComStringC&)) const {
    if (!exception) return "<none>";
    mzComStringC s;
    (exception.get()->*get)(s);
    return text(s);
  }
};

CallS call(proxyObjectC& object, const char* name, const mzComVariantArrayC& arguments, uint32_t flags = proxyKindCall) {
  CallS c;
  // Filled with -1 beforehand, so that an empty result after a failed call shows that the call
  // cleared it.
  c.result = mzComVariantC(-1);
  c.code = object.invokeByName(mzComStringC(name), flags, arguments, c.result, c.exception);
  return c;
}

// Takes the type name from the value itself, so the expected texts do not depend on how an integer
// type is spelled.
std::string typeOf(const mzComVariantC& v) { return text(v.typeName()); }

TEST_F(ProxyInvoke, OverloadsStrictBeforeLenientOwnBeforeBase) {
  BoxProxyC box;
  struct Case {
    mzComVariantArrayC arguments;
    std::string expected;
  };
  const Case cases[] = {
      {args(5), "int"},            // own int overload, strictly
      {args("7"), "string"},       // the int overload would take "7" leniently: strict comes first
      {args(2.5), "base double"},  // no own overload takes a double strictly, the base's does
  };
  for (const Case& c : cases) {
    // Neither table spells the name this way, so each case also needs the match to ignore letter
    // case.
    CallS r = call(box, "DESCRIBE", c.arguments);
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(stringOf(r.result), c.expected);
    EXPECT_TRUE(r.exception.isNull());
  }
  EXPECT_EQ(intOf(call(box, "area", args()).result), 20) << "own member before the base's";

  ShapeProxyC shape;
  EXPECT_EQ(intOf(call(shape, "Area", args()).result), 10);
  CallS lenient = call(shape, "Describe", args(3));  // only accepted leniently
  EXPECT_EQ(lenient.code, 0u);
  EXPECT_EQ(stringOf(lenient.result), "base double");
}

TEST_F(ProxyInvoke, TypeMismatchNamesTheParameterAndListsCandidates) {
  BoxProxyC box;
  const std::string intType = typeOf(mzComVariantC(5));
  CallS r = call(box, "Attach", args(5));
  EXPECT_EQ(r.code, 1u);
  // The source text shows the call as it was made, with type and value of the arguments, while the
  // candidates below show the declared parameter types.
  EXPECT_EQ(r.source(), "'Attach(" + intType + "=5)' on object 'BoxProxyC'");
  EXPECT_EQ(r.description(), "type mismatch on parameter 1\ncandidates are:\ncall int Attach(object)");
  EXPECT_EQ(r.result.typeCode(), static_cast<uint32_t>(mzVT_EMPTY)) << "result cleared";

  // The first argument fits the int parameter, so the message must name parameter 2. Parameters
  // are counted from 1.
  CallS second = call(box, "Move", args(1, 2));
  EXPECT_EQ(second.code, 1u);
  EXPECT_EQ(second.description(), "type mismatch on parameter 2\ncandidates are:\ncall int Move(int,object)");
}

TEST_F(ProxyInvoke, MissingMembers) {
  BoxProxyC box;
  CallS missing = call(box, "Missing", args());
  EXPECT_EQ(missing.code, 4u);
  EXPECT_EQ(missing.source(), "'Missing' is not member of object 'BoxProxyC'");
  EXPECT_EQ(missing.description(), "Object call error");

  // The kind of access is put in front of the name for get and set, while a plain call has no
  // prefix.
  EXPECT_EQ(call(box, "Missing", args(), proxyKindGet).source(), "get 'Missing' is not member of object 'BoxProxyC'");
  EXPECT_EQ(call(box, "Missing", args(), proxyKindSet).source(), "set 'Missing' is not member of object 'BoxProxyC'");
  // An empty name asks for the default member, which this class lacks; the text uses a word for it
  // instead of empty quotes.
  EXPECT_EQ(call(box, "", args()).source(), "'defcall' is not member of object 'BoxProxyC'");

  // A known name with no fitting argument count lists every entry of that name, the base's too.
  CallS count = call(box, "Area", args(1));
  EXPECT_EQ(count.code, 4u);
  // One line comes from BoxProxyC and one from its base. The text starts with a line break because
  // no mismatch line precedes the list. The code is 4 and not 1, since no entry takes one
  // argument.
  EXPECT_EQ(count.description(), "\ncandidates are:\ncall int Area()\ncall int Area()");

  // Quiet: code 4 alone, the exception slot untouched, the result cleared.
  mzComPtrT<mzIException> sentinel;
  // A known object placed in the exception slot, so that the comparison of pointers below shows
  // whether the call wrote to it.
  mzComNewException(sentinel, mzComStringC("s"), mzComStringC("d"));
  mzComPtrT<mzIException> slot = sentinel;
  mzComVariantC result(3);
  EXPECT_EQ(box.invokeByName(mzComStringC("Missing"), proxyKindCall | proxyCallQuietMissing, args(), result, slot), 4u);
  EXPECT_EQ(slot.get(), sentinel.get());
  EXPECT_EQ(result.typeCode(), static_cast<uint32_t>(mzVT_EMPTY));
}

TEST_F(ProxyInvoke, DefaultMemberFallbacks) {
  BoxProxyC box;
  // A method call on a property holding an object goes to that object's default member.
  CallS child = call(box, "Child", args(1, 2));
  EXPECT_EQ(child.code, 0u);
  // Child is a property without arguments, so both arguments are passed on to the leaf, which
  // reports how many it got.
  EXPECT_EQ(stringOf(child.result), "leaf 2");

  // A name the object lacks goes to the object its own default member returns.
  HolderProxyC holder;
  CallS ping = call(holder, "Ping", args());
  EXPECT_EQ(ping.code, 0u);
  EXPECT_EQ(stringOf(ping.result), "pong");
  // The leaf has no Pong either, and its own default member returns a string and not an object, so
  // the search ends there.
  EXPECT_EQ(call(holder, "Pong", args()).code, 4u);

  // An indexed set: the member called with the index, then the returned object's default set.
  CallS set = call(box, "Items", args(3, "value"), proxyKindSet);
  EXPECT_EQ(set.code, 0u);
  // The two arguments are split: 3 goes to Items as the index, and the value goes to the default
  // set of the leaf that Items returns.
  EXPECT_EQ(box.lastIndex, 3);
  EXPECT_EQ(text(box.leaf->stored), "value");
}

TEST_F(ProxyInvoke, ADefaultMemberReturningItsOwnObjectEndsAsAMissingMember) {
  // The code 4 is the same as for an unknown name; the point is that the call comes back at all.
  ProxyPtrT<SelfProxyC> self(new SelfProxyC());
  EXPECT_EQ(call(*self, "Anything", args()).code, 4u);
}

TEST_F(ProxyInvoke, ExceptionsBecomeExceptionObjects) {
  BoxProxyC box;
  const std::string intType = typeOf(mzComVariantC(1));
  // Rebuilds the text that describes the call, with type and value of both arguments, as the added
  // inner exception must carry it.
  auto callText = [&](int kind, int code) {
    return "'Fail(" + intType + "=" + std::to_string(kind) + "," + intType + "=" + std::to_string(code) +
           ")' on object 'BoxProxyC'";
  };
  struct Case {
    int kind;
    int code;
    std::string source;
    std::string description;
    // Whether an inner exception describing the call is expected. Execute exceptions get one only
    // when their code is not 0, as in 1,5 but not 1,0; a bare exception pointer and a standard
    // exception get one even with code 0.
    bool appended;
  };
  const Case cases[] = {
      {1, 0, "src", "desc", false},  // an execute exception with code 0 passes unchanged
      {1, 5, "src", "desc", true},
      {2, 0, "inner src", "inner desc", false},
      {2, 3, "inner src", "inner desc", true},
      {3, 0, "held src", "held desc", true},
      {4, 0, "", "unhandled exception", true},
  };
  for (const Case& c : cases) {
    // Marks a failure with kind and code in one number: kind 2 with code 3 shows as 23.
    SCOPED_TRACE(c.kind * 10 + c.code);
    CallS r = call(box, "Fail", args(c.kind, c.code));
    EXPECT_EQ(r.code, 1u);
    EXPECT_EQ(r.source(), c.source);
    EXPECT_EQ(r.description(), c.description);
    EXPECT_EQ(r.result.typeCode(), static_cast<uint32_t>(mzVT_EMPTY));
    mzComPtrT<mzIException> added = r.inner();
    // Must stop the test on a mismatch, because the lines below use the inner exception without
    // checking it again.
    ASSERT_EQ(added.isNull(), !c.appended);
    if (!c.appended) continue;
    mzComStringC s, d;
    added->getSource(s);
    added->getDescription(d);
    EXPECT_EQ(text(s), callText(c.kind, c.code));
    EXPECT_EQ(text(d), "runtime error");
  }
}

TEST_F(ProxyInvoke, FailedWriteBackFailsTheCall) {
  WriterProxyC writer;
  CallS ok = call(writer, "Write", args(1));
  EXPECT_EQ(ok.code, 0u);
  EXPECT_EQ(intOf(ok.result), 7);
  EXPECT_EQ(writer.writeBacks, 1);

  CallS failed;
  // The failure must arrive as a result code with an exception object, not as a C++ exception
  // leaving the call.
  EXPECT_NO_THROW(failed = call(writer, "Write", args(0)));
  // One attempt per call: the failed write-back is counted but not tried again.
  EXPECT_EQ(writer.writeBacks, 2);
  EXPECT_EQ(failed.code, 1u);
  EXPECT_EQ(failed.result.typeCode(), static_cast<uint32_t>(mzVT_EMPTY));
  EXPECT_EQ(failed.description(), "write-back failed on parameter 1");
  EXPECT_EQ(failed.source(), "'Write(" + typeOf(mzComVariantC(0)) + "=0)' on object 'WriterProxyC'");
}

TEST_F(ProxyInvoke, ReentrantCallOnTheSameObject) {
  BoxProxyC box;
  EXPECT_EQ(intOf(call(box, "Reenter", args()).result), 20);
  // Both levels of the lock have been given back: an owner of 0 means that no thread holds it.
  EXPECT_EQ(box.privateData()->lockOwner(), 0u);
}

// The proxy unit's entries at level 5000 and above while `work` runs, through the engine's test sink.
template <class F>
std::vector<std::string> traced(F&& work) {
  mzComLogAdmits(&mzComLogLevelProxy, 0);  // registers the unit with the log service
  // RTLD_NOLOAD gives a handle only if the engine is already loaded. Loading a second copy would
  // give a sink that does not see the entries of the running one.
  void* engine = dlopen(KORV_TEST_ENGINE_DIR "/KorvCore.so", RTLD_NOW | RTLD_NOLOAD);
  auto read = reinterpret_cast<int32_t (*)(void (*)(void*, const mzLogEntryS*), void*)>(
      engine ? dlsym(engine, "korvLogSinkRead") : nullptr);
  auto clear = reinterpret_cast<void (*)()>(engine ? dlsym(engine, "korvLogSinkClear") : nullptr);
  auto setLevel = reinterpret_cast<int32_t (*)(int32_t*, int32_t)>(engine ? dlsym(engine, "korvLogSetLevel") : nullptr);
  // Without the test functions the marker is returned, so the comparison fails with a readable
  // text and no null pointer is called.
  if (!read || !clear || !setLevel) return {"<no sink>"};
  const int32_t before = mzComLogLevelProxy;
  // The order matters: the level is raised first, then older entries are cleared, then the work
  // runs. The entries are read before the saved level is put back.
  setLevel(&mzComLogLevelProxy, 5000);
  clear();
  work();
  std::vector<std::string> seen;
  read(
      [](void* context, const mzLogEntryS* e) {
        // The sink holds entries of other units as well; the address of the level variable tells
        // which unit wrote an entry.
        if (e->levelVariable != &mzComLogLevelProxy) return;
        static_cast<std::vector<std::string>*>(context)->push_back(
            std::to_string(e->level) + " " + mzComStringC(e->text, e->textLength).toStdString());
      },
      &seen);
  setLevel(&mzComLogLevelProxy, before);
  return seen;
}

TEST_F(ProxyInvoke, TraceTexts) {
  BoxProxyC box;
  const std::vector<std::string> seen = traced([&] {
    call(box, "Area", args());
    call(box, "Missing", args());
    call(box, "Fail", args(1, 0));
  });
  // The entry at level 5000 marks the point where the call has reached the right thread. A call
  // refused for its name ends with a failure entry, one that threw an execute exception with the
  // texts of that exception.
  const std::vector<std::string> expected = {
      "10000 called invokebyname with name=Area,flags=1",
      "5000 called invokebyname in correct thread=Area,flags=1",
      "10000 invokebyname ok",
      "10000 called invokebyname with name=Missing,flags=1",
      "5000 called invokebyname in correct thread=Missing,flags=1",
      "10000 invokebyname failed: 'Missing' is not member of object 'BoxProxyC', Object call error",
      "10000 called invokebyname with name=Fail,flags=1",
      "5000 called invokebyname in correct thread=Fail,flags=1",
      "10000 execute exception s=src,d=desc",
  };
  EXPECT_EQ(seen, expected);
}

// The creator thread serves carried-over calls in its event wait until `done`.
template <class F>
void serveWhile(F&& work) {
  std::atomic<bool> done{false};
  std::thread caller([&] {
    work();
    // Set last, so the creator thread keeps serving until the work has finished its final call.
    done = true;
  });
  while (!done) mzComEngineWaitEvents(5);
  caller.join();
}

TEST_F(ProxyInvoke, ForeignCallRunsOnTheCreatorThread) {
  auto* box = new BoxProxyC();
  box->addRef();
  const int32_t creator = static_cast<int32_t>(mzCurrentThreadId());
  int32_t ranOn = 0, freeRanOn = 0, foreign = 0;
  // Starts at a value the test does not expect, so the 0 below must have been written by the call.
  uint32_t code = 99;
  serveWhile([&] {
    foreign = static_cast<int32_t>(mzCurrentThreadId());
    CallS r = call(*box, "ThreadId", args());
    code = r.code;
    ranOn = intOf(r.result);
    freeRanOn = intOf(call(*box, "FreeThreadId", args()).result);
  });
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(ranOn, creator);
  EXPECT_EQ(freeRanOn, foreign) << "a free-threaded member runs where it is called";

  // A member marked for asynchronous carrying gets the flag 0x200 on the way over.
  int32_t asyncRanOn = 0;
  const std::vector<std::string> seen =
      traced([&] { serveWhile([&] { asyncRanOn = intOf(call(*box, "AsyncThreadId", args()).result); }); });
  EXPECT_EQ(asyncRanOn, creator);
  // The call is logged twice, first on the calling thread and then on the creator thread. The
  // second entry shows flags 513, which is the original 1 plus 0x200 (512).
  const std::vector<std::string> expected = {
      "10000 called invokebyname with name=AsyncThreadId,flags=1",
      "10000 object is not thread safe -> starting thread marshalling",
      "10000 called invokebyname with name=AsyncThreadId,flags=513",
      "5000 called invokebyname in correct thread=AsyncThreadId,flags=513",
      "10000 invokebyname ok",
  };
  EXPECT_EQ(seen, expected);
  box->release();
}

TEST_F(ProxyInvoke, WithoutAffinityForeignCallsRunInTheCallerUnderTheLock) {
  BoxProxyC box;
  // From here on the object belongs to no thread, so calls are no longer carried over and only its
  // lock keeps them apart.
  box.clearThreadAffinity();
  // Sized before the threads start: each thread writes only its own element, and the vectors do
  // not grow meanwhile.
  std::vector<int32_t> ranOn(2, 0), callers(2, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      callers[t] = static_cast<int32_t>(mzCurrentThreadId());
      ranOn[t] = intOf(call(box, "ThreadId", args()).result);
      for (int i = 0; i < 50; ++i) call(box, "Critical", args());
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(ranOn, callers);
  // No call ever found another one inside Critical, although the two threads made their calls at
  // the same time.
  EXPECT_EQ(box.maxInside.load(), 1);
  // Two threads with 50 calls each give 100. Unlocked increments of this plain counter could
  // overwrite each other and leave a smaller number.
  EXPECT_EQ(box.unguarded, 100);
}

}  // namespace
