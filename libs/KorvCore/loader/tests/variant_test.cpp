// mzComVariantC, mzComVariantArrayC and the symbol-reference helpers over the engine's variant and
// variant-array services, loaded from the build's install tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "KorvCore/loader/mzcombase.h"
#include "KorvCore/loader/mzcomptr.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvCore/loader/mzvariant.h"

namespace {

// Exercises variants, variant arrays and symbol references through their public calls, comparing
// values, return codes and object lifetimes. Much of it turns on the difference between a null
// handle, which a moved-from variant has, and an owned value that is empty; nullVariant supplies
// the first kind. Small counted objects are put into variants, and the counters they raise on
// destruction show whether each reference was given back. The suite sets its environment variable
// before the first test body runs.
class MzVariant : public ::testing::Test {
 protected:
  // The last argument 0 means that a value already set in the environment wins over the build's
  // folder.
  static void SetUpTestSuite() { setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 0); }
};

std::u16string units(const mzComStringC& s) { return s.toStdWString(); }

// The result depends on source being moved or elided on return. A copy of a null handle is a new
// empty value, so returning a copy would defeat every null-handle test.
mzComVariantC nullVariant() {
  mzComVariantC source(1);
  mzComVariantC taken(std::move(source));
  return source;  // moved-from: null handle
}

// The strict read is used, so a double gives -99 just as a null handle does. Expected values must
// therefore differ from -99.
int intOf(const mzComVariantC& v) {
  int out = -99;
  return v.getInt(out) == 0 ? out : -99;
}

// Counted object that reports its destruction.
class PlainObject : public mzComBaseC {
 public:
  explicit PlainObject(int& destroyed) : m_destroyed(destroyed) {}
  ~PlainObject() override { ++m_destroyed; }

 private:
  // A reference to the test's counter, which must be declared outside the scope that ends the
  // object.
  int& m_destroyed;
};

class DispatchObject : public mzComDispatchBaseC {
 public:
  // Fails without touching its outputs; the tests just need an object that offers a dispatch
  // interface.
  uint32_t invokeByName(const mzComStringC&, uint32_t, const mzComVariantArrayC&, mzComVariantC&,
                        mzComPtrT<mzIException>&) override {
    return 1;
  }
};

// A script symbol reference: a value and flags.
class SymbolObject final : public mzComBaseC, public mzScriptSymbolRefI {
 public:
  explicit SymbolObject(uint32_t flags, int* destroyed = nullptr) : m_flags(flags), m_destroyed(destroyed) {}
  ~SymbolObject() override {
    if (m_destroyed) ++*m_destroyed;
  }

  // The symbol interface is answered here, and all other ids go on to mzComBaseC.
  int32_t queryInterface(const mzIIDS& id, mzIUnknown*& out) override {
    if (mzIIDSEqual(id, IID_mzScriptSymbolRefI())) {
      // The inner cast selects the mzIUnknown reached through mzScriptSymbolRefI, so the pointer
      // handed out belongs to the interface that was asked for.
      mzComSlotAssign(out, static_cast<mzIUnknown*>(static_cast<mzScriptSymbolRefI*>(this)));
      return 0;
    }
    return mzComBaseC::queryInterface(id, out);
  }
  // Both counting calls forward to mzComBaseC, so references taken through either base share one
  // count.
  int32_t addRef() override { return mzComBaseC::addRef(); }
  int32_t release() override { return mzComBaseC::release(); }

  int32_t reserved() override { return 1; }
  int32_t value(mzComVariantC& out) override {
    out = m_value;
    return 0;
  }
  int32_t flags(uint32_t& out) override {
    out = m_flags;
    return 0;
  }

  // May hold another symbol, which builds a chain, or lead back to this one, which builds a cycle
  // that counting alone cannot free. It is public so that tests can redirect a symbol after it is
  // made.
  mzComVariantC m_value;
  uint32_t m_flags;

 private:
  // Null when the test does not count destructions.
  int* m_destroyed;
};

using SymbolPtr = mzComObjPtrT<SymbolObject>;

SymbolPtr newSymbol(const mzComVariantC& value, uint32_t flags, int* destroyed = nullptr) {
  SymbolPtr s(new SymbolObject(flags, destroyed));
  s->m_value = value;
  return s;
}

// The variant takes its own reference, so a symbol stored this way stays alive after the caller's
// SymbolPtr has gone.
mzComVariantC holding(const SymbolPtr& s) { return mzComVariantC(static_cast<mzComBaseC*>(s.get())); }

// The object a variant holds, by identity.
mzIUnknown* objectOf(const mzComVariantC& v) {
  // This pointer drops its reference on return, so the result is good for comparing addresses and
  // not for calls, unless something else keeps the object alive. Null comes back both for a failed
  // read and for an object variant that holds a null pointer.
  mzComPtrT<mzIUnknown> o;
  if (v.getObject(o) != 0) return nullptr;
  return o.get();
}
// A variant hands out the controlling unknown, so that is the address to compare with, not the
// SymbolObject pointer.
mzIUnknown* identityOf(const SymbolPtr& s) { return static_cast<mzComBaseC*>(s.get())->controllingUnknown(); }

// ---- values --------------------------------------------------------------------------------------

TEST_F(MzVariant, TableOfCases) {
  // Reads return 0 on success. Failure cases preload the destination, for example i = 3, and check
  // that it still holds that value afterwards.
  struct Case {
    const char* name;
    std::function<bool()> holds;
  } cases[] = {
      // defaults
      {"default owns an empty object", [] { mzComVariantC v; return !v.isNullHandle() && v.isNull() && v.typeCode() == 0; }},
      {"default reads fail", [] { int i = 3; return mzComVariantC().getInt(i) != 0 && i == 3; }},
      {"default text is empty", [] { return units(mzComVariantC().asString()).empty(); }},
      {"int type", [] { mzComVariantC v(5); return v.isInt() && !v.isNull() && v.typeCode() == mzVT_INT; }},
      {"text constructors", [] { return units(mzComVariantC("ab").asString()) == u"ab" && units(mzComVariantC(u"\u00e4").asString()) == u"\u00e4"; }},
      {"type name and display text", [] { mzComVariantC v(2.5); return units(v.typeName()) == u"double" && units(v.displayText()) == u"2.5"; }},
      // strict against converting reads
      {"getInt of a double fails", [] { int i = 7; return mzComVariantC(2.0).getInt(i) != 0 && i == 7; }},
      {"toInt of a double converts", [] { int i = 0; return mzComVariantC(2.0).toInt(i) == 0 && i == 2; }},
      {"getDouble of an int fails", [] { double d = 0; return mzComVariantC(3).getDouble(d) != 0; }},
      {"toDouble of an int converts", [] { double d = 0; return mzComVariantC(3).toDouble(d) == 0 && d == 3.0; }},
      {"getString of an int fails", [] { mzComStringC s; return mzComVariantC(3).getString(s) != 0; }},
      {"toString of an int converts", [] { mzComStringC s; return mzComVariantC(3).toString(s) == 0 && units(s) == u"3"; }},
      {"toInt of a number text", [] { int i = 0; return mzComVariantC("42").toInt(i) == 0 && i == 42; }},
      {"toInt of a word fails", [] { int i = 9; return mzComVariantC("abc").toInt(i) != 0 && i == 9; }},
      {"toBool of an int", [] { bool b = false; return mzComVariantC(2).toBool(b) == 0 && b; }},
      {"getArray of an array", [] {
         mzComVariantArrayC a;
         a.append(mzComVariantC(1));
         mzComVariantArrayC out;
         return mzComVariantC(a).getArray(out) == 0 && out.size() == 1 && mzComVariantC(a).isArray();
       }},
      {"toArray of an int fails", [] { mzComVariantArrayC out; return mzComVariantC(1).toArray(out) != 0; }},
      // comparisons
      {"int equals double by value", [] { return mzComVariantC(1) == mzComVariantC(1.0); }},
      {"different texts differ", [] { return mzComVariantC("a") != mzComVariantC("b"); }},
      {"case ignored with flag 1", [] { return mzComVariantC("ABC").equals(mzComVariantC("abc"), 1) && mzComVariantC("ABC") != mzComVariantC("abc"); }},
      {"kinds required with flag 2", [] { return !mzComVariantC(1).equals(mzComVariantC(1.0), 2); }},
      // null handles
      {"null handle reads fail", [] {
         // Every destination starts with a recognisable value, and each read must return exactly
         // 1, not just some nonzero code.
         mzComVariantC v = nullVariant();
         int i = 4;
         double d = 4;
         mzComStringC s("keep");
         mzComPtrT<mzIUnknown> o;
         return v.isNullHandle() && v.getInt(i) == 1 && v.toInt(i) == 1 && v.getDouble(d) == 1 && v.toString(s) == 1 &&
                v.getObject(o) == 1 && i == 4 && d == 4 && units(s) == u"keep";
       }},
      {"null handle tests", [] {
         // These answers match those of an owned empty value; isNullHandle is what tells the two
         // apart.
         mzComVariantC v = nullVariant();
         return v.isNull() && v.typeCode() == 0 && !v.isInt() && !v.isArray() && !v.isObject() && !v.isDispatch();
       }},
      {"null handle texts", [] {
         mzComVariantC v = nullVariant();
         return units(v.asString()).empty() && units(v.typeName()).empty() && units(v.displayText()).empty();
       }},
      {"null == anything is false", [] {
         // Equality depends on operand order: a null handle on the left equals nothing, not even
         // another null handle, while an owned empty value on the left does equal a null one, as
         // the next case shows.
         mzComVariantC v = nullVariant();
         return !(v == mzComVariantC()) && !(v == nullVariant()) && (v != mzComVariantC()) && !v.equals(mzComVariantC(), 1);
       }},
      {"empty equals a null other", [] { return mzComVariantC() == nullVariant(); }},
      {"null copy is a new empty value", [] {
         // The const source makes this a real copy, which creates a value instead of passing on
         // the missing handle.
         const mzComVariantC n = nullVariant();
         mzComVariantC c(n);
         return n.isNullHandle() && !c.isNullHandle() && c.isNull();
       }},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.holds()) << c.name;
}

TEST_F(MzVariant, AssignmentsIntoANullHandleCreate) {
  struct Case {
    const char* name;
    // Takes the variant by reference because each assignment runs twice, once on a null handle and
    // once on a variant that already holds text.
    std::function<void(mzComVariantC&)> assign;
    const char16_t* text;
  } cases[] = {
      {"int", [](mzComVariantC& v) { v = 7; }, u"7"},
      {"double", [](mzComVariantC& v) { v = 0.5; }, u"0.5"},
      {"bool", [](mzComVariantC& v) { v = true; }, u"true"},
      {"int64", [](mzComVariantC& v) { v = int64_t{1} << 40; }, u"1099511627776"},
      {"string", [](mzComVariantC& v) { v = mzComStringC("s"); }, u"s"},
      {"char text", [](mzComVariantC& v) { v = "c"; }, u"c"},
      {"wide text", [](mzComVariantC& v) { v = u"w"; }, u"w"},
      {"variant", [](mzComVariantC& v) { v = mzComVariantC(3); }, u"3"},
      {"array", [](mzComVariantC& v) {
         mzComVariantArrayC a;
         a.append(mzComVariantC(1)).append(mzComVariantC("x"));
         v = a;
       }, u"{1,\"x\"}"},
  };
  for (const Case& c : cases) {
    mzComVariantC fresh = nullVariant();
    c.assign(fresh);
    EXPECT_FALSE(fresh.isNullHandle()) << c.name;
    EXPECT_EQ(units(fresh.asString()), c.text) << c.name;
    // The second run shows that the new value replaces an old one of another kind: after the int
    // case the text is 7, with nothing left of "old".
    mzComVariantC existing("old");
    c.assign(existing);
    EXPECT_EQ(units(existing.asString()), c.text) << c.name;
  }
  // The bool setter without a creation step.
  mzComVariantC v = nullVariant();
  // Assigning true with the operator creates a value in the table above, but this setter reports
  // an error and leaves the handle null.
  EXPECT_NE(v.setBool(true), 0);
  EXPECT_TRUE(v.isNullHandle());
}

TEST_F(MzVariant, CopiesAndMovesAreIndependent) {
  mzComVariantC a("first");
  mzComVariantC b(a);
  mzComVariantC c;
  c = a;
  // The source changes after both copies were made; had they shared its value, b and c would now
  // read 5.
  a = 5;
  EXPECT_EQ(units(b.asString()), u"first");
  EXPECT_EQ(units(c.asString()), u"first");
  c.clear();
  EXPECT_TRUE(c.isNull());
  EXPECT_EQ(units(b.asString()), u"first");

  mzComVariantC m(std::move(b));
  // Reading b after the move is deliberate: a moved-from variant has a defined state, the null
  // handle, and the move assignment below fills it again.
  EXPECT_TRUE(b.isNullHandle());
  EXPECT_EQ(units(m.asString()), u"first");
  b = std::move(m);
  EXPECT_EQ(units(b.asString()), u"first");
  b = b;  // self-assignment keeps the value
  EXPECT_EQ(units(b.asString()), u"first");

  // A string read out is a copy, not the variant's own text.
  mzComStringC s;
  // The variant holds the int 5 here, so this is a converting read that yields the text 5.
  ASSERT_EQ(a.toString(s), 0);
  a = "changed";
  EXPECT_EQ(units(s), u"5");
}

TEST_F(MzVariant, ObjectsAreHeldCountedAndReleased) {
  // Declared outside the block because the object writes to it from its destructor.
  int destroyed = 0;
  {
    mzComObjPtrT<PlainObject> object(new PlainObject(destroyed));
    {
      mzComVariantC v(static_cast<mzComBaseC*>(object.get()));
      // One reference belongs to the smart pointer and one to the variant.
      EXPECT_EQ(object->refCount(), 2);
      EXPECT_TRUE(v.isObject());
      EXPECT_FALSE(v.isDispatch());
      EXPECT_EQ(objectOf(v), object->controllingUnknown());
      mzComVariantC copy(v);
      EXPECT_EQ(object->refCount(), 3);
      EXPECT_TRUE(copy == v);
      v = 1;  // overwriting the object releases it
      EXPECT_EQ(object->refCount(), 2);
      // Receives the object twice. The second read must give back the reference from the first, or
      // the count after the block would not return to 1.
      mzComPtrT<mzIUnknown> strict;
      EXPECT_EQ(copy.getObject(strict), 0);
      EXPECT_EQ(copy.toObject(strict), 0);
      EXPECT_EQ(strict.get(), object->controllingUnknown());
    }
    EXPECT_EQ(object->refCount(), 1);
  }
  EXPECT_EQ(destroyed, 1);

  mzComObjPtrT<DispatchObject> dispatch(new DispatchObject);
  mzComVariantC d(dispatch->dispatchInterface());
  EXPECT_TRUE(d.isObject());
  EXPECT_TRUE(d.isDispatch());

  // A typed null pointer keeps the object type code but does not count as an object. Reading it
  // succeeds with an empty pointer, so a 0 return does not prove that there is an object to use.
  mzComVariantC none(static_cast<mzIUnknown*>(nullptr));
  EXPECT_EQ(none.typeCode(), mzVT_OBJECT);
  EXPECT_FALSE(none.isObject());
  mzComPtrT<mzIUnknown> out;
  EXPECT_EQ(none.getObject(out), 0);
  EXPECT_FALSE(out);
}

// ---- arrays --------------------------------------------------------------------------------------

TEST_F(MzVariant, ArrayElementsReadAndWrite) {
  mzComVariantArrayC a;
  a.append(mzComVariantC(1)).append(mzComVariantC("two"));
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(intOf(a[0]), 1);
  EXPECT_EQ(units(a[1].asString()), u"two");

  // The index operator returns a temporary element object, and assigning to that object writes
  // through to the array.
  a[0] = mzComVariantC(10);
  EXPECT_EQ(intOf(a[0]), 10);

  // The element reference re-reads after a write and keeps reading its cached copy otherwise.
  mzComVariantArrayElementC e = a[1];
  e = 3.5;
  double d = 0;
  EXPECT_EQ(e.getDouble(d), 0);
  EXPECT_EQ(d, 3.5);
  // This write goes through a different element object, so e has no notice of it and still reads
  // 3.5.
  a[1] = mzComVariantC(4);
  EXPECT_EQ(e.getDouble(d), 0);  // still the copy fetched at its last write
  EXPECT_EQ(intOf(a[1]), 4);

  // An element assigned from another element takes its value.
  a[1] = a[0];
  // Assigning one element object to another copies the value 10 into slot 1; it does not make the
  // left side refer to slot 0.
  EXPECT_EQ(intOf(a[1]), 10);

  // Past the end: nothing is read or written.
  mzComVariantArrayElementC past = a[5];
  EXPECT_TRUE(past.isNullHandle());
  // Assigning past the end does not grow the array; append and resize do that.
  past = mzComVariantC(1);
  EXPECT_EQ(a.size(), 2u);
  EXPECT_TRUE(past.isNullHandle());

  // A copy of the array is independent.
  mzComVariantArrayC copy(a);
  a[0] = mzComVariantC(0);
  EXPECT_EQ(intOf(copy[0]), 10);
  // The copy was taken when both slots held 10, so the search returns the first match, index 0. A
  // value that is not found gives -1.
  EXPECT_EQ(copy.indexOf(mzComVariantC(10)), 0);
  EXPECT_EQ(copy.indexOf(mzComVariantC(99)), -1);
}

TEST_F(MzVariant, WritingAnEmptyVariantLeavesTheElementUnchanged) {
  mzComVariantArrayC a;
  a.append(mzComVariantC("kept"));
  a[0] = nullVariant();
  EXPECT_EQ(units(a[0].asString()), u"kept");

  // A variant that owns an empty value is a value, and does overwrite.
  a[0] = mzComVariantC();
  EXPECT_TRUE(a[0].isNull());
  EXPECT_EQ(a.size(), 1u);
}

TEST_F(MzVariant, ArrayNullHandlesAndSizes) {
  mzComVariantArrayC a;
  // New slots get owned empty values, not null handles, so they can be read like any other
  // element.
  a.resize(3);
  EXPECT_EQ(a.size(), 3u);
  EXPECT_TRUE(a[2].isNull());
  EXPECT_FALSE(a[2].isNullHandle());
  a[2] = mzComVariantC(8);
  EXPECT_EQ(a.setMode(0), 0);

  mzComVariantArrayC moved(std::move(a));
  EXPECT_EQ(a.size(), 0u);
  EXPECT_TRUE(a[0].isNullHandle());
  a.append(mzComVariantC(1));  // passed to the service, which refuses a null array
  EXPECT_EQ(a.size(), 0u);
  EXPECT_TRUE(a.isNullHandle());
  a.resize(2);  // creates first
  EXPECT_EQ(a.size(), 2u);

  // The array holds empty, empty, 8. The range starts at index 1 and is cut off at the end, which
  // gives two elements with 8 at index 1.
  mzComVariantArrayC b = moved.copyRange(1, 5);
  EXPECT_EQ(b.size(), 2u);
  EXPECT_EQ(intOf(b[1]), 8);
  // Removing the first two of three elements leaves the one that holds 8.
  EXPECT_EQ(moved.removeRange(0, 2), 0);
  EXPECT_EQ(moved.size(), 1u);
  moved.clear();
  EXPECT_EQ(moved.size(), 0u);

  // Copy assignment into a null array creates a copy; from a null array gives an empty one.
  mzComVariantArrayC target(std::move(b));
  // b was moved from just above, so this assignment starts from a null array and has to create
  // one.
  b = target;
  EXPECT_EQ(b.size(), 2u);
  mzComVariantArrayC empty(std::move(target));
  // target is null after the move, so b loses its two elements but ends up owning an empty array.
  b = target;
  EXPECT_EQ(b.size(), 0u);
  EXPECT_FALSE(b.isNullHandle());
  mzComVariantArrayC fromNull(target);
  EXPECT_FALSE(fromNull.isNullHandle());
}

// ---- symbol references ---------------------------------------------------------------------------

TEST_F(MzVariant, SymbolReferenceTests) {
  SymbolPtr autoRef = newSymbol(mzComVariantC(5), mzScriptSymbolRefI::AutoDeref);
  SymbolPtr plainRef = newSymbol(mzComVariantC(6), 0);
  mzComObjPtrT<DispatchObject> dispatch(new DispatchObject);

  EXPECT_TRUE(holding(autoRef).isAutoDerefSymbol());
  EXPECT_FALSE(holding(plainRef).isAutoDerefSymbol());
  // The interface is found with or without the flag; the flag matters to isAutoDerefSymbol and
  // derefSymbol.
  EXPECT_TRUE(holding(plainRef).getSymbolRef());
  EXPECT_EQ(intOf(holding(autoRef).derefSymbol()), 5);
  // Without the flag the reference itself stays.
  EXPECT_EQ(objectOf(holding(plainRef).derefSymbol()), identityOf(plainRef));
  // A value that is not a symbol comes back unchanged, and a null handle stays null.
  EXPECT_EQ(intOf(mzComVariantC(9).derefSymbol()), 9);
  EXPECT_TRUE(nullVariant().derefSymbol().isNullHandle());

  // The out form: 1 and untouched without an object; 1 and emptied for an object without it.
  mzComPtrT<mzScriptSymbolRefI> out = holding(autoRef).getSymbolRef();
  EXPECT_EQ(mzComVariantC(1).getSymbolRef(out), 1);
  EXPECT_TRUE(out);
  // The dispatch object is an object but does not offer the symbol interface, so the lookup runs,
  // fails and clears the pointer.
  EXPECT_EQ(mzComVariantC(dispatch->dispatchInterface()).getSymbolRef(out), 1);
  EXPECT_FALSE(out);
  EXPECT_EQ(holding(plainRef).getSymbolRef(out), 0);
  EXPECT_TRUE(out);
}

TEST_F(MzVariant, DerefSymbolChainEndsAtTheLastReference) {
  int destroyed = 0;
  {
    // Unlike derefSymbol, these walks give the same result whatever flags the first symbol
    // carries.
    for (uint32_t flags : {0u, 1u}) {
      SymbolPtr b = newSymbol(mzComVariantC(5), 0, &destroyed);
      SymbolPtr a = newSymbol(holding(b), flags, &destroyed);
      // The walk from a stops at b, because b's value 5 is not a reference. derefSymbolAll takes
      // one more step and returns the 5 itself.
      mzComVariantC r = holding(a).derefSymbolChain();
      EXPECT_EQ(objectOf(r), identityOf(b)) << "flags " << flags;
      EXPECT_EQ(intOf(holding(a).derefSymbolAll()), 5) << "flags " << flags;
    }
    EXPECT_EQ(intOf(mzComVariantC(5).derefSymbolChain()), 5);
    EXPECT_EQ(intOf(mzComVariantC(5).derefSymbolAll()), 5);
    EXPECT_TRUE(nullVariant().derefSymbolChain().isNullHandle());
    EXPECT_TRUE(nullVariant().derefSymbolAll().isNullHandle());

    // A longer chain: every reference is followed.
    SymbolPtr d = newSymbol(mzComVariantC("end"), 0, &destroyed);
    // Flags alternate along the chain a, b, c, d, so a walk that stopped at an unflagged link
    // would end at b instead of d.
    SymbolPtr c = newSymbol(holding(d), 1, &destroyed);
    SymbolPtr b = newSymbol(holding(c), 0, &destroyed);
    SymbolPtr a = newSymbol(holding(b), 1, &destroyed);
    EXPECT_EQ(objectOf(holding(a).derefSymbolChain()), identityOf(d));
    EXPECT_EQ(units(holding(a).derefSymbolAll().asString()), u"end");
  }
  // Two symbols in each of the two loop passes make 4, and the longer chain adds 4 more. The block
  // has to close first so that the smart pointers let go.
  EXPECT_EQ(destroyed, 8);  // nothing kept alive by the walks
}

TEST_F(MzVariant, DerefSymbolCyclesEndWithANullResult) {
  int destroyed = 0;
  {
    // The 0 is a placeholder: the symbol must exist before it can be stored as its own value.
    SymbolPtr self = newSymbol(mzComVariantC(0), 1, &destroyed);
    self->m_value = holding(self);
    // The pair is closed in the same way: a is made first, b holds a, and then a is pointed at b.
    SymbolPtr a = newSymbol(mzComVariantC(0), 0, &destroyed);
    SymbolPtr b = newSymbol(holding(a), 1, &destroyed);
    a->m_value = holding(b);

    // Covers a symbol that refers to itself and a loop of two entered from either side. Each walk
    // has to notice the loop, and the null handle is how it reports that no end was found.
    for (const SymbolPtr* start : {&self, &a, &b}) {
      EXPECT_TRUE(holding(*start).derefSymbolChain().isNullHandle());
      EXPECT_TRUE(holding(*start).derefSymbolAll().isNullHandle());
    }
    // Break the reference cycles so that the objects can go.
    self->m_value = 0;
    // Cutting one link is enough for the pair: with a no longer holding b, b goes when its pointer
    // does and then releases a.
    a->m_value = 0;
  }
  // Without the two resets above, the symbols would keep one another alive and this count would
  // stay at 0.
  EXPECT_EQ(destroyed, 3);
}

// ---- native values -------------------------------------------------------------------------------

struct Pair {
  int32_t a;
  int32_t b;
};

TEST_F(MzVariant, NativeValuesByTypeId) {
  // Starts at 0, which the check below treats as not registered; a successful registration writes
  // the new id here.
  static int32_t pairType = 0;
  const mzNativeTypeOpsS plain{sizeof(Pair), nullptr, nullptr};
  ASSERT_EQ(mzComVariantC::registerNativeType(pairType, plain), 0);
  ASSERT_NE(pairType, 0);

  const Pair p{3, -4};
  mzComVariantC v = mzComVariantC::fromNative(pairType, &p);
  EXPECT_TRUE(v.isNative(pairType));
  EXPECT_TRUE(v.isAnyNative());
  // The read below uses the copy, so it also shows that a native value survives copying a variant.
  mzComVariantC copy(v);
  Pair back{0, 0};
  ASSERT_EQ(copy.getNative(pairType, &back), 0);
  EXPECT_EQ(back.a, 3);
  EXPECT_EQ(back.b, -4);

  // Another type id, a plain value and a null handle leave the destination as it was.
  Pair keep{7, 7};
  // Any id other than the one the value was made with has to fail; the offset just yields a
  // different number.
  EXPECT_NE(v.getNative(pairType + 1000, &keep), 0);
  EXPECT_NE(mzComVariantC(1).getNative(pairType, &keep), 0);
  EXPECT_NE(nullVariant().getNative(pairType, &keep), 0);
  EXPECT_EQ(keep.a, 7);

  // Assigning into a null handle creates the value.
  mzComVariantC target = nullVariant();
  const Pair q{1, 2};
  EXPECT_EQ(target.assignNative(pairType, &q), 0);
  ASSERT_EQ(target.getNative(pairType, &back), 0);
  // back held 3 and -4 from the earlier read, so the 2 can only come from the value assigned here.
  EXPECT_EQ(back.b, 2);

  // An id without a description cannot hold values.
  int32_t bare = 0;
  // Registering without a description still succeeds and gives a distinct id, so the failure shows
  // up later, when a value is stored under it.
  ASSERT_EQ(mzComVariantC::registerNativeType(bare), 0);
  EXPECT_NE(bare, pairType);
  EXPECT_FALSE(mzComVariantC::fromNative(bare, &p).isNative(bare));
  // The target owns a value here, so the error comes from the id and not from a null handle.
  EXPECT_NE(mzComVariantC().assignNative(bare, &p), 0);

  // A description the engine refuses registers nothing.
  int32_t refused = 0;
  // A size of 0 is what gets refused. The id variable must keep its 0, so that it cannot be
  // mistaken for a registered type.
  EXPECT_NE(mzComVariantC::registerNativeType(refused, mzNativeTypeOpsS{0, nullptr, nullptr}), 0);
  EXPECT_EQ(refused, 0);
}

}  // namespace
