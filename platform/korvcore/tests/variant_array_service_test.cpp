/*
 * Exercises the array table `arr` through its C-style calls, where status 0 means success and
 * results come back through out-parameters. Each test takes its array from the fixture, changes it
 * by index, append or range, then reads elements back as variants and checks them through `var`.
 * Handles that a test gets straight from the service are passed to `adopt` or released by hand.
 * Much of the checking is about value semantics: elements read out, copied arrays and nested
 * arrays must not follow later changes to their source.
 */
#include "value_tables.h"

namespace {

using VariantArrayService = ValueServiceTest;

uint32_t sizeOf(const mzVariantArrayServiceS* arr, mzVariantArrayH a) {
  // The odd start value makes a size call that writes nothing show up, where a start of 0 would
  // pass for an empty array.
  uint32_t n = 12345;
  arr->size(a, &n);
  return n;
}

TEST_F(VariantArrayService, ResizeThenFillAndReadByIndex) {
  mzVariantArrayH& a = newArray();
  EXPECT_EQ(sizeOf(arr, a), 0u);
  ASSERT_EQ(arr->resize(a, 3), 0);
  EXPECT_EQ(sizeOf(arr, a), 3u);
  ASSERT_EQ(arr->setElement(a, 0, intVariant(10)), 0);
  ASSERT_EQ(arr->setElement(a, 2, stringVariant(u"z")), 0);
  EXPECT_NE(arr->setElement(a, 3, intVariant(1)), 0);  // past the end: nothing changes
  EXPECT_EQ(sizeOf(arr, a), 3u);

  // A read into a null handle creates the variant; a read into an existing one assigns.
  mzVariantH e0 = nullptr;
  ASSERT_EQ(arr->getElement(a, 0, &e0), 0);
  adopt(e0);
  int32_t i = 0;
  EXPECT_EQ(var->getInt(e0, &i), 0);
  EXPECT_EQ(i, 10);
  mzVariantH& e = newVariant();
  ASSERT_EQ(arr->getElement(a, 1, &e), 0);  // a new element is empty
  // Starts at 99 so that the check below passes only if `typeCode` really writes its result.
  uint32_t code = 99;
  var->typeCode(e, &code);
  EXPECT_EQ(code, mzVT_EMPTY);
  ASSERT_EQ(arr->getElement(a, 2, &e), 0);
  EXPECT_EQ(textOf(var->text, e), u"z");
  EXPECT_NE(arr->getElement(a, 3, &e), 0);
  EXPECT_EQ(textOf(var->text, e), u"z");  // left as it was

  // An element read is a copy: changing it leaves the array alone.
  var->assignInt(e0, 99);
  mzVariantH again = nullptr;
  arr->getElement(a, 0, &again);
  adopt(again);
  var->getInt(again, &i);
  EXPECT_EQ(i, 10);

  // Shrinking drops the tail.
  ASSERT_EQ(arr->resize(a, 1), 0);
  EXPECT_EQ(sizeOf(arr, a), 1u);
}

TEST_F(VariantArrayService, AppendClearAndNullHandles) {
  mzVariantArrayH& a = newArray();
  ASSERT_EQ(arr->append(a, intVariant(1)), 0);
  ASSERT_EQ(arr->append(a, nullptr), 0);  // a null variant is an empty element
  ASSERT_EQ(arr->append(a, doubleVariant(2.5)), 0);
  EXPECT_EQ(sizeOf(arr, a), 3u);
  mzVariantH e = nullptr;
  arr->getElement(a, 1, &e);
  adopt(e);
  uint32_t code = 99;
  var->typeCode(e, &code);
  EXPECT_EQ(code, mzVT_EMPTY);

  int32_t at = 0;
  arr->indexOf(a, doubleVariant(2.5), &at);
  EXPECT_EQ(at, 2);
  // `at` still holds 2 from the hit above, so the -1 must have been written by the miss itself.
  arr->indexOf(a, intVariant(7), &at);
  EXPECT_EQ(at, -1);

  ASSERT_EQ(arr->clear(a), 0);
  EXPECT_EQ(sizeOf(arr, a), 0u);

  // A null array has size 0 and refuses changes.
  EXPECT_EQ(sizeOf(arr, nullptr), 0u);
  EXPECT_NE(arr->append(nullptr, intVariant(1)), 0);
  EXPECT_NE(arr->resize(nullptr, 2), 0);
  mzVariantH none = nullptr;
  EXPECT_NE(arr->getElement(nullptr, 0, &none), 0);
  EXPECT_EQ(none, nullptr);
  mzVariantArrayH gone = nullptr;
  EXPECT_EQ(arr->release(&gone), 0);
}

TEST_F(VariantArrayService, CopiesAreIndependent) {
  mzVariantArrayH& a = newArray();
  arr->append(a, stringVariant(u"one"));
  // The mode is set before the copy is made, so reading 3 from `c` shows that a copy takes the
  // mode along with the elements.
  arr->setMode(a, 3);

  mzVariantArrayH c = nullptr;
  ASSERT_EQ(arr->createCopy(a, &c), 0);
  arr->append(c, intVariant(2));
  arr->setElement(c, 0, intVariant(1));
  EXPECT_EQ(sizeOf(arr, a), 1u);
  mzVariantH e = nullptr;
  arr->getElement(a, 0, &e);
  adopt(e);
  EXPECT_EQ(textOf(var->text, e), u"one");
  uint32_t mode = 0;
  arr->getMode(c, &mode);
  EXPECT_EQ(mode, 3u);

  mzVariantArrayH& target = newArray();
  ASSERT_EQ(arr->assign(target, c), 0);
  // `c` held two elements when it was assigned. Emptying it now must leave `target` at size 2,
  // which fails if the two share storage.
  arr->clear(c);
  EXPECT_EQ(sizeOf(arr, target), 2u);
  // An assign that empties its target before reading the source would lose both elements here.
  ASSERT_EQ(arr->assign(target, target), 0);
  EXPECT_EQ(sizeOf(arr, target), 2u);
  arr->release(&c);
  EXPECT_EQ(c, nullptr);

  // A copy of a null array is a new empty array.
  mzVariantArrayH fromNull = nullptr;
  ASSERT_EQ(arr->createCopy(nullptr, &fromNull), 0);
  EXPECT_NE(fromNull, nullptr);
  EXPECT_EQ(sizeOf(arr, fromNull), 0u);
  arr->release(&fromNull);
}

TEST_F(VariantArrayService, RangesAreClippedToTheArray) {
  mzVariantArrayH& a = newArray();
  for (int32_t i = 0; i < 5; ++i) arr->append(a, intVariant(i));
  // One `copyRange` call with the expected size and first element. The source is 0 to 4, so {3,
  // 100} is cut to the two elements 3 and 4, and a start at or past the end still succeeds with an
  // empty array. `firstValue` is not looked at when `size` is 0.
  struct Case {
    uint32_t first, count, size;
    int32_t firstValue;
  } cases[] = {{1, 2, 2, 1}, {3, 100, 2, 3}, {5, 1, 0, -1}, {0xffffffffu, 0xffffffffu, 0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    mzVariantArrayH part = nullptr;
    ASSERT_EQ(arr->copyRange(a, c.first, c.count, &part), 0);
    EXPECT_EQ(sizeOf(arr, part), c.size);
    if (c.size) {
      mzVariantH e = nullptr;
      arr->getElement(part, 0, &e);
      adopt(e);
      int32_t v = -1;
      var->getInt(e, &v);
      EXPECT_EQ(v, c.firstValue);
    }
    arr->release(&part);
  }

  ASSERT_EQ(arr->removeRange(a, 1, 2), 0);  // 0, 3, 4
  EXPECT_EQ(sizeOf(arr, a), 3u);
  // In 32 bits 2 + 0xffffffff wraps to 1, which lies before the start. The count therefore has to
  // be clipped against the one element left, not by comparing the sum with the size.
  ASSERT_EQ(arr->removeRange(a, 2, 0xffffffffu), 0);  // 0, 3
  EXPECT_EQ(sizeOf(arr, a), 2u);
  // The size is now 2, so the start is at the end. Removing from there fails, whereas `copyRange`
  // accepts the same position and gives an empty array.
  EXPECT_NE(arr->removeRange(a, 2, 1), 0);
  int32_t at = -1;
  arr->indexOf(a, intVariant(3), &at);
  EXPECT_EQ(at, 1);
}

// Arrays nest inside variants by value.
TEST_F(VariantArrayService, NestedArraysInsideVariants) {
  mzVariantArrayH& inner = newArray();
  arr->append(inner, intVariant(1));
  mzVariantH holder = nullptr;
  var->createArray(asArray(inner), &holder);
  adopt(holder);
  mzVariantArrayH& outer = newArray();
  arr->append(outer, holder);
  arr->append(inner, intVariant(2));  // after the copy was taken

  mzVariantH e = nullptr;
  arr->getElement(outer, 0, &e);
  adopt(e);
  // `outer` holds a copy of `holder`, which holds a copy of `inner` from when it had one element,
  // so the later 2 must not appear.
  EXPECT_EQ(textOf(var->text, e), u"{1}");
}

}  // namespace
