/*
 * Exercises the variant table `var`: strict and converting reads, texts, copies, comparison, held
 * interface pointers and values of caller-defined native types. Status 0 means success, and many
 * checks prefill the destination so that a failed call which still writes is caught. Tables of
 * cases run one loop over handles built beforehand. Native types pass through write and read
 * callbacks, which reach the stream table through the global `gStreams`, so a test sets that
 * before storing a value. `CountedObject` makes reference counts visible, and its holders are
 * released before it leaves scope.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <thread>

#include "value_tables.h"

namespace {

using VariantService = ValueServiceTest;

// Strict reads succeed only on their own kind, and a failed read leaves the destination alone.
TEST_F(VariantService, StrictReadsAcceptOnlyTheirOwnKind) {
  mzVariantH i = intVariant(7), d = doubleVariant(2.5), s = stringVariant(u"42");
  mzVariantH b = nullptr;
  var->createBool(true, &b);
  adopt(b);

  int32_t iv = -1;
  double dv = -1;
  bool bv = false;
  EXPECT_EQ(var->getInt(i, &iv), 0);
  EXPECT_EQ(iv, 7);
  EXPECT_NE(var->getInt(d, &iv), 0);
  EXPECT_NE(var->getInt(s, &iv), 0);
  EXPECT_NE(var->getInt(b, &iv), 0);
  // Still the 7 from the one successful read: the three refused reads in between must not touch
  // the destination.
  EXPECT_EQ(iv, 7);
  EXPECT_NE(var->getDouble(i, &dv), 0);
  EXPECT_EQ(var->getDouble(d, &dv), 0);
  EXPECT_EQ(dv, 2.5);
  EXPECT_EQ(var->getBool(b, &bv), 0);
  EXPECT_TRUE(bv);

  mzStringHandle& out = text(u"before");
  EXPECT_NE(var->getString(i, asString(out)), 0);
  EXPECT_EQ(read(out), u"before");
  EXPECT_EQ(var->getString(s, asString(out)), 0);
  EXPECT_EQ(read(out), u"42");

  mzVariantArrayH& a = newArray();
  // Strict array and object reads follow the same rule: text is no array and an int is no object.
  EXPECT_NE(var->getArray(s, asArray(a)), 0);
  mzEngineUnknownI* slot = nullptr;
  EXPECT_NE(var->getObject(i, &slot), 0);
}

TEST_F(VariantService, TypeCodesNamesAndTexts) {
  mzVariantH e = newVariant();
  mzVariantH n = newVariant();
  ASSERT_EQ(var->assignNull(n), 0);
  mzVariantH b = nullptr;
  var->createBool(false, &b);
  adopt(b);
  // Lies below the 32-bit minimum of -2147483648, so a text made through a 32-bit integer would
  // come out wrong.
  int64_t big = -9000000000;
  mzVariantH l = nullptr;
  var->createInt64(&big, &l);
  adopt(l);
  CountedObject obj;
  mzVariantH o = nullptr;
  // This handle is not adopted, because the variant holds a reference to the local `obj` and has
  // to be released while that still exists.
  var->createObject(&obj, &o);

  // `plain` is expected from both `text` and `displayText`, `literal` from `literalText`. They
  // differ only for strings, where the literal form adds quotes and escapes: a"b plus a newline
  // becomes "a\"b\n" with a backslash before the inner quote and a written n.
  struct Case {
    mzVariantH h;
    uint32_t code;
    std::u16string name, plain, literal;
  } cases[] = {
      {e, mzVT_EMPTY, u"empty", u"", u""},
      {n, mzVT_NULL, u"null", u"null", u"null"},
      {b, mzVT_BOOL, u"bool", u"false", u"false"},
      {intVariant(-12), mzVT_INT, u"int", u"-12", u"-12"},
      {l, mzVT_INT64, u"int64", u"-9000000000", u"-9000000000"},
      {doubleVariant(0.1), mzVT_DOUBLE, u"double", u"0.1", u"0.1"},
      {doubleVariant(1e300), mzVT_DOUBLE, u"double", u"1e+300", u"1e+300"},
      {stringVariant(u"a\"b\n"), mzVT_STRING, u"string", u"a\"b\n", u"\"a\\\"b\\n\""},
      {o, mzVT_OBJECT, u"object", u"<object>", u"<object>"},
      {nullptr, mzVT_EMPTY, u"empty", u"", u""},  // a null handle reads as empty
  };
  for (const auto& c : cases) {
    // The type names are plain ASCII, so narrowing each 16-bit unit to a char loses nothing.
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    uint32_t code = 99;
    EXPECT_EQ(var->typeCode(c.h, &code), 0);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(textOf(var->typeName, c.h), c.name);
    EXPECT_EQ(textOf(var->text, c.h), c.plain);
    EXPECT_EQ(textOf(var->displayText, c.h), c.plain);
    EXPECT_EQ(textOf(var->literalText, c.h), c.literal);
  }

  // An array shows its elements in literal form.
  mzVariantArrayH& a = newArray();
  arr->append(a, intVariant(1));
  arr->append(a, stringVariant(u"x"));
  mzVariantH av = nullptr;
  var->createArray(asArray(a), &av);
  adopt(av);
  // The string element appears in quotes even though the plain `text` call is used, so an array
  // always renders its elements as literals.
  EXPECT_EQ(textOf(var->text, av), u"{1,\"x\"}");
  var->release(&o);  // before the object goes
}

// The conversion table of the converting reads.
TEST_F(VariantService, ConvertingReads) {
  // Expected results of the three converting reads for one value. An empty optional means that the
  // read must fail.
  struct Case {
    const char* label;
    mzVariantH h;
    std::optional<int32_t> asInt;
    std::optional<double> asDouble;
    std::optional<bool> asBool;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  mzVariantH t = nullptr;
  var->createBool(true, &t);
  adopt(t);
  // 2 to the power 40 is 1099511627776: too large for an int32, yet exact as a double, so only the
  // integer read has to fail.
  int64_t big = 1LL << 40;
  mzVariantH l = nullptr;
  var->createInt64(&big, &l);
  adopt(l);

  const Case cases[] = {
      {"int", intVariant(5), 5, 5.0, true},
      {"zero", intVariant(0), 0, 0.0, false},
      {"bool", t, 1, 1.0, true},
      {"double rounds to nearest", doubleVariant(2.4), 2, 2.4, true},
      {"half rounds away from zero", doubleVariant(-2.5), -3, -2.5, true},
      {"double out of int range", doubleVariant(3e9), std::nullopt, 3e9, true},
      {"int64 out of int range", l, std::nullopt, double(big), true},
      {"integer text", stringVariant(u"42"), 42, 42.0, true},
      {"blanks around", stringVariant(u" \t42 "), 42, 42.0, true},
      {"signs", stringVariant(u"-17"), -17, -17.0, true},
      {"plus sign", stringVariant(u"+8"), 8, 8.0, true},
      {"letters inside", stringVariant(u"4x2"), std::nullopt, std::nullopt, std::nullopt},
      {"exponent", stringVariant(u"1e3"), std::nullopt, 1000.0, true},
      {"fraction", stringVariant(u"42.0"), std::nullopt, 42.0, true},
      {"word", stringVariant(u"abc"), std::nullopt, std::nullopt, std::nullopt},
      {"empty text", stringVariant(u""), std::nullopt, std::nullopt, std::nullopt},
      {"int overflow", stringVariant(u"2147483648"), std::nullopt, 2147483648.0, true},
      {"int minimum", stringVariant(u"-2147483648"), INT32_MIN, -2147483648.0, true},
      {"inf text", stringVariant(u"inf"), std::nullopt, std::nullopt, std::nullopt},
      {"true text", stringVariant(u"TRUE"), std::nullopt, std::nullopt, true},
      {"false text", stringVariant(u"false"), std::nullopt, std::nullopt, false},
      {"non-ASCII digits", stringVariant(u"\u0664\u0662"), std::nullopt, std::nullopt, std::nullopt},
      {"empty", newVariant(), std::nullopt, std::nullopt, std::nullopt},
      {"null handle", nullptr, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // 12345 and, further down, -0.5 occur nowhere among the expected results. One comparison
    // therefore covers both outcomes: the converted value on success and the untouched start value
    // on failure. For "4x2" `i` must still be 12345.
    int32_t i = 12345;
    EXPECT_EQ(var->toInt(c.h, &i) == 0, c.asInt.has_value());
    EXPECT_EQ(i, c.asInt.value_or(12345));
    double d = -0.5;
    EXPECT_EQ(var->toDouble(c.h, &d) == 0, c.asDouble.has_value());
    EXPECT_EQ(d, c.asDouble.value_or(-0.5));
    bool b = false;
    const bool converted = var->toBool(c.h, &b) == 0;
    EXPECT_EQ(converted, c.asBool.has_value());
    // A bool has no spare value to serve as a marker, so the result is compared only after a
    // successful conversion.
    if (converted && c.asBool) {
      EXPECT_EQ(b, *c.asBool);
    }
  }

  // NaN stays a double but is no integer and no truth value.
  int32_t i = 0;
  bool b = false;
  // NaN cannot be rounded to an integer, and it is neither zero nor a usable nonzero number, so
  // both reads must report failure instead of picking a value.
  EXPECT_NE(var->toInt(doubleVariant(nan), &i), 0);
  EXPECT_NE(var->toBool(doubleVariant(nan), &b), 0);

  // To 64-bit: the same text rules with the wider range.
  int64_t w = 0;
  EXPECT_EQ(var->toInt64(stringVariant(u"-9223372036854775808"), &w), 0);
  EXPECT_EQ(w, std::numeric_limits<int64_t>::min());
  // One more than the largest int64, so parsing has to detect the overflow. The double 1e19 on the
  // next line is beyond about 9.22e18 and must be refused before any cast, since casting an
  // out-of-range double to an integer is undefined in C++.
  EXPECT_NE(var->toInt64(stringVariant(u"9223372036854775808"), &w), 0);
  EXPECT_NE(var->toInt64(doubleVariant(1e19), &w), 0);
}

TEST_F(VariantService, ConvertingReadsToTextArrayAndObject) {
  EXPECT_EQ(textOf(var->toString, intVariant(-3)), u"-3");
  // This double is a neighbour of 0.3 and needs all 17 digits. Printed with 15 it would read 0.3,
  // which is a different value.
  EXPECT_EQ(textOf(var->toString, doubleVariant(0.30000000000000004)), u"0.30000000000000004");
  // An empty result text alone cannot tell success from failure, so the status is taken too. An
  // empty variant converts to empty text with status 0.
  int32_t rc = 0;
  EXPECT_EQ(textOf(var->toString, newVariant(), &rc), u"");
  EXPECT_EQ(rc, 0);

  mzVariantArrayH& a = newArray();
  mzVariantH av = nullptr;
  var->createArray(asArray(a), &av);
  adopt(av);
  // `text` can render an array for display, but as a conversion to string it is refused.
  textOf(var->toString, av, &rc);
  EXPECT_NE(rc, 0);
  mzVariantArrayH& out = newArray();
  // A single value is not wrapped into a one-element array; only a variant that holds an array
  // converts.
  EXPECT_NE(var->toArray(intVariant(1), asArray(out)), 0);
  EXPECT_EQ(var->toArray(av, asArray(out)), 0);
  mzEngineUnknownI* slot = nullptr;
  EXPECT_NE(var->toObject(stringVariant(u"x"), &slot), 0);
}

// A copy or assignment is a value of its own: changing either side leaves the other alone.
TEST_F(VariantService, CopiesAndAssignmentsAreIndependent) {
  mzVariantH s = stringVariant(u"first");
  mzVariantH c = nullptr;
  ASSERT_EQ(var->createCopy(s, &c), 0);
  adopt(c);
  // Overwrites the copy with another kind of value, so a string shared by the two handles would
  // show in `s`.
  var->assignInt(c, 9);
  EXPECT_EQ(textOf(var->text, s), u"first");

  mzVariantH target = intVariant(1);
  ASSERT_EQ(var->assignCopy(target, s), 0);
  var->assignString(s, asString(text(u"second")));
  EXPECT_EQ(textOf(var->text, target), u"first");
  EXPECT_EQ(var->assignCopy(target, target), 0);  // self-assignment keeps the value
  EXPECT_EQ(textOf(var->text, target), u"first");

  // Arrays are held by value: changing the source array afterwards does not reach the variant,
  // and an array read out is a copy too.
  mzVariantArrayH& a = newArray();
  arr->append(a, intVariant(1));
  mzVariantH av = nullptr;
  var->createArray(asArray(a), &av);
  adopt(av);
  arr->append(a, intVariant(2));
  mzVariantArrayH& out = newArray();
  ASSERT_EQ(var->getArray(av, asArray(out)), 0);
  uint32_t n = 0;
  arr->size(out, &n);
  EXPECT_EQ(n, 1u);
  // Empties the array that was read out. The second read below still finds one element, so `av`
  // did not hand out its own storage.
  arr->clear(out);
  mzVariantArrayH fresh = nullptr;  // a null destination receives a new array
  ASSERT_EQ(var->getArray(av, asArray(fresh)), 0);
  arr->size(fresh, &n);
  EXPECT_EQ(n, 1u);
  arr->release(&fresh);

  // Clearing empties the value; the handle stays usable.
  ASSERT_EQ(var->clear(s), 0);
  uint32_t code = 99;
  var->typeCode(s, &code);
  EXPECT_EQ(code, mzVT_EMPTY);
}

TEST_F(VariantService, NullHandleReadsAsEmptyAndCannotBeWritten) {
  int32_t i = 4;
  EXPECT_NE(var->getInt(nullptr, &i), 0);
  EXPECT_NE(var->toInt(nullptr, &i), 0);
  EXPECT_EQ(i, 4);
  uint8_t yes = 1;
  // Type tests differ from reads on a null handle: they succeed and answer 0, while the strict and
  // converting reads above fail.
  EXPECT_EQ(var->isInt(nullptr, &yes), 0);
  EXPECT_EQ(yes, 0);
  EXPECT_NE(var->assignInt(nullptr, 1), 0);
  EXPECT_NE(var->clear(nullptr), 0);
  mzVariantH none = nullptr;
  EXPECT_EQ(var->release(&none), 0);
  // Here the missing argument is the slot for the new handle, so there is nowhere to put a result
  // and the call must fail.
  EXPECT_NE(var->createEmpty(nullptr), 0);
  // A copy of a null handle is a new empty value.
  mzVariantH c = nullptr;
  ASSERT_EQ(var->createCopy(nullptr, &c), 0);
  ASSERT_NE(adopt(c), nullptr);
  uint32_t code = 99;
  var->typeCode(c, &code);
  EXPECT_EQ(code, mzVT_EMPTY);
}

TEST_F(VariantService, TypeTests) {
  mzVariantArrayH& a = newArray();
  mzVariantH av = nullptr;
  var->createArray(asArray(a), &av);
  adopt(av);
  // The table entries of the service are plain function pointers, so each case can carry the type
  // test that it runs.
  struct Case {
    mzVariantH h;
    int32_t (*test)(mzVariantH, uint8_t*);
    bool expected;
  } cases[] = {
      {intVariant(1), var->isInt, true},      {doubleVariant(1), var->isInt, false},
      {av, var->isArray, true},               {intVariant(1), var->isArray, false},
      {doubleVariant(1), var->isDouble, true}, {stringVariant(u""), var->isString, true},
  };
  for (const auto& c : cases) {
    // 7 is neither answer, so a test that succeeds without writing is caught in both directions.
    uint8_t out = 7;
    EXPECT_EQ(c.test(c.h, &out), 0);
    EXPECT_EQ(out, c.expected ? 1 : 0);
  }
  uint8_t out = 0;
  var->isType(av, mzVT_ARRAY, &out);
  EXPECT_EQ(out, 1);
}

TEST_F(VariantService, Comparison) {
  mzVariantH t = nullptr;
  var->createBool(true, &t);
  adopt(t);
  mzVariantArrayH& a1 = newArray();
  mzVariantArrayH& a2 = newArray();
  // The two elements differ only in case. The arrays can match under flag 1 only if the flag is
  // passed on to the comparison of the elements.
  arr->append(a1, stringVariant(u"Abc"));
  arr->append(a2, stringVariant(u"aBC"));
  mzVariantH v1 = nullptr, v2 = nullptr;
  var->createArray(asArray(a1), &v1);
  var->createArray(asArray(a2), &v2);
  adopt(v1);
  adopt(v2);

  // `flags` changes how the two sides are matched: 1 ignores the case of text and 2 demands the
  // same kind. With 0, int 1 equals double 1.0 and true equals 1, but the text "1" does not equal
  // the number 1. NaN differs even from NaN, and a null handle counts as empty.
  struct Case {
    const char* label;
    mzVariantH a, b;
    uint8_t flags;
    bool equal;
  } cases[] = {
      {"same int", intVariant(3), intVariant(3), 0, true},
      {"other int", intVariant(3), intVariant(4), 0, false},
      {"int and double by value", intVariant(1), doubleVariant(1.0), 0, true},
      {"int and fraction", intVariant(1), doubleVariant(1.5), 0, false},
      {"bool and int", t, intVariant(1), 0, true},
      {"exact kinds", intVariant(1), doubleVariant(1.0), 2, false},
      {"text and number differ", stringVariant(u"1"), intVariant(1), 0, false},
      {"case matters", stringVariant(u"ABC"), stringVariant(u"abc"), 0, false},
      {"case ignored", stringVariant(u"ABC"), stringVariant(u"abc"), 1, true},
      {"arrays with case ignored", v1, v2, 1, true},
      {"arrays with case", v1, v2, 0, false},
      {"empty and empty", newVariant(), newVariant(), 0, true},
      {"empty and null handle", newVariant(), nullptr, 0, true},
      {"nan", doubleVariant(NAN), doubleVariant(NAN), 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    uint8_t eq = 7;
    EXPECT_EQ(var->compare(c.a, c.b, c.flags, &eq), 0);
    EXPECT_EQ(eq, c.equal ? 1 : 0);
  }
}

// A held interface pointer carries exactly one reference per holding value, and every reference
// is given back when the value is overwritten, cleared or released.
TEST_F(VariantService, InterfacePointersAreReleasedExactlyOnce) {
  CountedObject obj, other;
  mzVariantH v = nullptr;
  ASSERT_EQ(var->createObject(&obj, &v), 0);
  // The object starts with one reference of its own and the variant adds one: 1 + 1 = 2. The
  // counts below all build on this, one more for each further holder.
  EXPECT_EQ(obj.refs, 2);

  mzVariantH c = nullptr;
  var->createCopy(v, &c);
  EXPECT_EQ(obj.refs, 3);
  var->assignInt(c, 1);  // overwrite
  EXPECT_EQ(obj.refs, 2);
  var->assignCopy(c, v);
  EXPECT_EQ(obj.refs, 3);
  var->clear(c);
  EXPECT_EQ(obj.refs, 2);
  // Takes `obj` to 3 for a moment. The next line must give that reference back and take one on
  // `other`, leaving 2 and 2.
  var->assignObject(c, &obj);
  var->assignObject(c, &other);  // replacing one object by another
  EXPECT_EQ(obj.refs, 2);
  EXPECT_EQ(other.refs, 2);

  // A read hands out one reference into the holder's slot and drops what the slot held.
  mzEngineUnknownI* slot = &other;
  // Raises `other` to 3: its own, the one held by `c` and the slot's. The read drops the slot's,
  // which gives the 2 checked below.
  other.addRef();  // the slot's own reference
  ASSERT_EQ(var->getObject(v, &slot), 0);
  EXPECT_EQ(slot, &obj);
  EXPECT_EQ(obj.refs, 3);
  EXPECT_EQ(other.refs, 2);
  // The reference handed out by the read belongs to the caller, so it is given back here and `obj`
  // returns to 2.
  slot->release();

  // Arrays holding the object count as holders too.
  mzVariantArrayH& a = newArray();
  arr->append(a, v);
  EXPECT_EQ(obj.refs, 3);
  arr->clear(a);
  EXPECT_EQ(obj.refs, 2);

  // Both variants go while the local objects still exist. `v` gives back its reference to `obj`
  // and `c` the one to `other`, so each ends with only its own.
  var->release(&v);
  var->release(&c);
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(obj.refs, 1);
  EXPECT_EQ(other.refs, 1);

  // A variant may hold a null object: the read succeeds and gives null.
  mzVariantH nul = nullptr;
  var->createObject(nullptr, &nul);
  adopt(nul);
  // The slot still points at `obj`, but its reference is already released. Without this reset the
  // read would drop what the slot holds and take a reference it does not own.
  slot = nullptr;
  EXPECT_EQ(var->getObject(nul, &slot), 0);
  EXPECT_EQ(slot, nullptr);
}

// A native value type that writes itself as the sixteen doubles of a 4x4 matrix.
struct Matrix {
  double m[16];
};
// The callbacks receive only a stream and a value, with no context argument, so they find the
// stream table here. It must be set before a native value is stored or read.
const mzDataStreamServiceS* gStreams = nullptr;
int32_t writeMatrix(mzDataStreamH s, const void* value) {
  const auto* mat = static_cast<const Matrix*>(value);
  for (double d : mat->m) gStreams->writeDouble(s, &d);
  // The stream is asked once after all sixteen writes, and its status becomes the callback's
  // result, where 0 means success.
  uint8_t status = 0;
  gStreams->status(s, &status);
  return status;
}
int32_t readMatrix(mzDataStreamH s, void* value) {
  auto* mat = static_cast<Matrix*>(value);
  for (double& d : mat->m) gStreams->readDouble(s, &d);
  return 0;
}

TEST_F(VariantService, NativeValuesRoundTrip) {
  gStreams = ds;
  // Three ids for three situations: a type with its own callbacks, one described by size alone,
  // and one that is never described.
  int32_t matrixType = 0, plainType = 0, undescribed = 0;
  ASSERT_EQ(var->newNativeType(nullptr, &matrixType), 0);
  ASSERT_EQ(var->newNativeType(nullptr, &plainType), 0);
  ASSERT_EQ(var->newNativeType(nullptr, &undescribed), 0);
  EXPECT_NE(matrixType, plainType);
  const mzNativeTypeOpsS matrixOps{sizeof(Matrix), writeMatrix, readMatrix};
  ASSERT_EQ(var->describeNativeType(matrixType, &matrixOps), 0);
  // Without callbacks the size is all the engine gets. The int64 round trip further down shows
  // that this is enough to store and return such a value.
  const mzNativeTypeOpsS plainOps{sizeof(int64_t), nullptr, nullptr};
  ASSERT_EQ(var->describeNativeType(plainType, &plainOps), 0);
  EXPECT_NE(var->describeNativeType(matrixType + 1000, &plainOps), 0);  // not an id handed out

  Matrix m;
  for (int i = 0; i < 16; ++i) m.m[i] = i * 1.25 - 3;
  // Negative zero equals 0.0 in a comparison, so a lost sign would go unnoticed by EXPECT_EQ. This
  // is why `signbit` is used on the value read back.
  m.m[5] = -0.0;
  mzVariantH v = newVariant();
  ASSERT_EQ(var->setNative(v, matrixType, nullptr, &m), 0);
  m.m[0] = 99;  // the variant holds its own copy

  mzVariantH c = nullptr;
  var->createCopy(v, &c);
  adopt(c);
  Matrix back{};
  // Reads from the copy `c`, not from `v`, so the value has to survive storing and copying.
  // Element 0 must be 0 * 1.25 - 3 = -3 and not the 99 written afterwards, and element 15 must be
  // 15.75.
  ASSERT_EQ(var->getNative(c, matrixType, nullptr, &back), 0);
  EXPECT_EQ(back.m[0], -3);
  EXPECT_EQ(back.m[15], 15 * 1.25 - 3);
  EXPECT_TRUE(std::signbit(back.m[5]));
  uint8_t yes = 0;
  var->isNative(c, matrixType, nullptr, &yes);
  EXPECT_EQ(yes, 1);
  var->isNative(c, plainType, nullptr, &yes);
  EXPECT_EQ(yes, 0);
  EXPECT_NE(var->getNative(c, plainType, nullptr, &back), 0);  // another type

  // All eight bytes differ, so a cut or reordered copy cannot compare equal.
  int64_t plain = 0x1122334455667788, plainBack = 0;
  mzVariantH p = newVariant();
  ASSERT_EQ(var->setNative(p, plainType, nullptr, &plain), 0);
  ASSERT_EQ(var->getNative(p, plainType, nullptr, &plainBack), 0);
  EXPECT_EQ(plainBack, plain);

  // A type the engine cannot copy is refused and leaves the variant as it was.
  mzVariantH keep = intVariant(5);
  EXPECT_NE(var->setNative(keep, undescribed, nullptr, &plain), 0);
  int32_t i = 0;
  EXPECT_EQ(var->getInt(keep, &i), 0);
  EXPECT_EQ(i, 5);

  // Read strictly a native value is no object; read "to object" it is a new object of its own,
  // which answers "mzIDispatch".
  mzEngineUnknownI* object = nullptr;
  EXPECT_NE(var->getObject(c, &object), 0);
  EXPECT_EQ(object, nullptr);
  ASSERT_EQ(var->toObject(c, &object), 0);
  ASSERT_NE(object, nullptr);
  mzEngineIIDS dispatchId{0, "mzIDispatch"};
  mzEngineUnknownI* dispatch = nullptr;
  // A successful query hands out a reference of its own, so `dispatch` and `object` are each
  // released once.
  EXPECT_EQ(object->queryInterface(dispatchId, dispatch), 0);
  ASSERT_NE(dispatch, nullptr);
  dispatch->release();
  object->release();

  // Forgetting the type: stored values can no longer be read.
  ASSERT_EQ(var->forgetNativeType(nullptr, plainType), 0);
  EXPECT_NE(var->getNative(p, plainType, nullptr, &plainBack), 0);
}

// A native type whose reader asks for more than was written fails the read.
int32_t readTooMuch(mzDataStreamH s, void* value) {
  double* d = static_cast<double*>(value);
  gStreams->readDouble(s, &d[0]);
  gStreams->readDouble(s, &d[1]);
  // Reports success although the second read had no data left, so the failure that the test
  // expects has to come from the engine's own check of the stream.
  return 0;
}
int32_t writeOne(mzDataStreamH s, const void* value) { return gStreams->writeDouble(s, static_cast<const double*>(value)); }

TEST_F(VariantService, NativeReadThatRunsShortFails) {
  gStreams = ds;
  int32_t type = 0;
  var->newNativeType(nullptr, &type);
  const mzNativeTypeOpsS ops{sizeof(double) * 2, writeOne, readTooMuch};
  ASSERT_EQ(var->describeNativeType(type, &ops), 0);
  double two[2] = {1, 2};
  mzVariantH v = newVariant();
  // Storing succeeds even though the writer puts out one double for a type declared with the size
  // of two. The mismatch surfaces only when the reader asks for the second.
  ASSERT_EQ(var->setNative(v, type, nullptr, two), 0);
  EXPECT_NE(var->getNative(v, type, nullptr, two), 0);
}

// Distinct handles may be used from several threads at once (run under the thread sanitizer too).
TEST_F(VariantService, ConcurrentCallsOnDistinctHandles) {
  std::vector<std::thread> threads;
  // Mismatches are counted from all threads, hence the atomic, and judged once after the join.
  std::atomic<int> failures{0};
  CountedObject shared;
  for (int t = 0; t < 8; ++t) {
    // `t` is captured by value because the loop goes on changing it while the threads run.
    // Everything else is shared by reference and stays alive until the join.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        mzVariantH v = nullptr;
        // `i` stays below 10000, so no two threads use the same number: thread 1 at step 5 has
        // 10005. A value that leaked in from another thread would be noticed.
        const int32_t n = t * 10000 + i;
        var->createInt(&n, &v);
        mzVariantH c = nullptr;
        var->createCopy(v, &c);
        // Overwrites the original after the copy was made, so `c` must still give back `n`. It
        // also makes all threads count references on one object at the same time.
        var->assignObject(v, &shared);
        int32_t back = 0;
        if (var->toInt(c, &back) != 0 || back != n) ++failures;
        mzStringHandle s = nullptr;
        // The string object consists of a single handle, so the address of a bare handle can stand
        // in for it. A null handle receives a new string, which the next line releases.
        var->text(c, reinterpret_cast<mzComStringC*>(&s));
        str->release(&s);
        var->release(&v);
        var->release(&c);
      }
    });
  }
  // The join must come before the checks: until then threads may still be counting, and they refer
  // to locals of this test.
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures, 0);
  // 8 threads with 2000 steps each take and return 16000 references. A single lost update would
  // leave a count other than 1.
  EXPECT_EQ(shared.refs, 1);
}

}  // namespace
