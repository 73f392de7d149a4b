/*
 * Checks safe arrays from creation to destruction: bounds and memory layout, who owns the
 * elements, and resizing. Elements go in and out through index arrays with the left-most dimension
 * first, while the raw data and the stored bounds show the order in memory. Ownership is followed
 * through the reference count of a testObjectC and through texts that are freed right after being
 * put. Locks matter for the order of calls, because a locked array can be neither destroyed nor
 * resized.
 */
#include <gtest/gtest.h>

#include "testobject.h"

namespace {

TEST(SafeArray, BoundsAndIndexingWithAnyLowerBound) {
  // Each bound is a count followed by a lower bound, so {3, -1} runs from -1 to -1 + 3 - 1 = 1.
  SAFEARRAYBOUND bounds[2] = {{3, -1}, {2, 10}};  // [-1..1] x [10..11]
  SAFEARRAY* a = SafeArrayCreate(VT_I4, 2, bounds);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(SafeArrayGetDim(a), 2u);
  EXPECT_EQ(SafeArrayGetElemsize(a), 4u);
  LONG lb = 0, ub = 0;
  EXPECT_EQ(SafeArrayGetLBound(a, 1, &lb), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(a, 1, &ub), S_OK);
  EXPECT_EQ(lb, -1);
  EXPECT_EQ(ub, 1);
  EXPECT_EQ(SafeArrayGetLBound(a, 2, &lb), S_OK);
  EXPECT_EQ(lb, 10);
  EXPECT_EQ(a->rgsabound[0].lLbound, 10) << "bounds are stored right to left";
  // Dimensions are numbered from 1, so both 3 and 0 lie outside this two-dimensional array.
  EXPECT_EQ(SafeArrayGetLBound(a, 3, &lb), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetLBound(a, 0, &lb), DISP_E_BADINDEX);

  for (LONG j = 10; j <= 11; ++j)
    for (LONG i = -1; i <= 1; ++i) {
      LONG at[2] = {i, j};
      // The value encodes its own indexes, so a misplaced element can be recognised: (-1, 11)
      // holds -89 and (1, 11) holds 111.
      LONG value = i * 100 + j;
      ASSERT_EQ(SafeArrayPutElement(a, at, &value), S_OK);
    }
  LONG* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(a, reinterpret_cast<void**>(&data)), S_OK);
  // The offset is (i + 1) + 3 * (j - 10). Slot 1 is therefore (0, 10) with value 10, and slot 3 is
  // (-1, 11), the start of the second column.
  EXPECT_EQ(data[1], 10) << "the first index varies fastest";
  EXPECT_EQ(data[3], -100 + 11);
  EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED) << "locked while its data are accessed";
  EXPECT_EQ(SafeArrayUnaccessData(a), S_OK);
  // The access above took one lock and the first call returned it, so there is none left to undo.
  EXPECT_EQ(SafeArrayUnaccessData(a), E_UNEXPECTED);

  // The first index may be at most 1, so 2 is one past the end while the second index is valid.
  LONG outside[2] = {2, 10};
  LONG value = 0;
  EXPECT_EQ(SafeArrayGetElement(a, outside, &value), DISP_E_BADINDEX);
  LONG inside[2] = {1, 11};
  EXPECT_EQ(SafeArrayGetElement(a, inside, &value), S_OK);
  EXPECT_EQ(value, 111);
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
  EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

TEST(SafeArray, ElementTypesOwnTheirValues) {
  for (VARTYPE vt : {VT_R8, VT_I4, VT_I2, VT_BOOL, VT_BSTR, VT_VARIANT, VT_DISPATCH, VT_UNKNOWN}) {
    SAFEARRAY* a = SafeArrayCreateVector(vt, 0, 2);
    ASSERT_NE(a, nullptr) << vt;
    VARTYPE stored = VT_EMPTY;
    EXPECT_EQ(SafeArrayGetVartype(a, &stored), S_OK);
    EXPECT_EQ(stored, vt);
    SafeArrayDestroy(a);
  }
  // EMPTY and NULL have no element to store, and an array needs at least one dimension, so these
  // give no array.
  EXPECT_EQ(SafeArrayCreateVector(VT_EMPTY, 0, 1), nullptr);
  EXPECT_EQ(SafeArrayCreateVector(VT_NULL, 0, 1), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_R8, 0, nullptr), nullptr);

  // Texts: put copies, get copies.
  SAFEARRAY* texts = SafeArrayCreateVector(VT_BSTR, 1, 2);
  LONG one = 1;
  BSTR hello = SysAllocString(u"hello");
  // A text is put by passing the BSTR itself, not its address as for numbers. Getting it does take
  // an address.
  ASSERT_EQ(SafeArrayPutElement(texts, &one, hello), S_OK);
  SysFreeString(hello);
  BSTR got = nullptr;
  ASSERT_EQ(SafeArrayGetElement(texts, &one, &got), S_OK);
  EXPECT_EQ(std::u16string(got), u"hello");
  SysFreeString(got);

  // Interfaces: references follow the elements, copies and destruction.
  testObjectC object;
  SAFEARRAY* objects = SafeArrayCreateVector(VT_DISPATCH, 0, 1);
  LONG zero = 0;
  // An interface is also passed directly. The count of 2 is the test's own reference plus the
  // element's.
  ASSERT_EQ(SafeArrayPutElement(objects, &zero, static_cast<IDispatch*>(&object)), S_OK);
  EXPECT_EQ(object.refs, 2u);
  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(SafeArrayCopy(objects, &copy), S_OK);
  EXPECT_EQ(object.refs, 3u);
  SafeArrayDestroy(copy);
  SafeArrayDestroy(objects);
  EXPECT_EQ(object.refs, 1u);

  // Variants inside a variant: clearing the variant frees the array and its texts.
  SAFEARRAY* values = SafeArrayCreateVector(VT_VARIANT, 0, 1);
  _variant_t text(u"inside");
  ASSERT_EQ(SafeArrayPutElement(values, &zero, &text), S_OK);
  VARIANT holder;
  VariantInit(&holder);
  holder.vt = VT_ARRAY | VT_VARIANT;
  // The array now belongs to holder, so clearing holder destroys it and there is no separate
  // SafeArrayDestroy for values.
  holder.parray = values;
  VARIANT copied;
  VariantInit(&copied);
  ASSERT_EQ(VariantCopy(&copied, &holder), S_OK);
  // A different array pointer shows a deep copy, which is why both variants can be cleared.
  EXPECT_NE(copied.parray, values);
  VariantClear(&copied);
  VariantClear(&holder);
  SafeArrayDestroy(texts);
}

TEST(SafeArray, RedimChangesTheLastDimensionAndKeepsElements) {
  // A vector with no elements is still a valid one-dimensional array, and the loop below grows it
  // from 0 to 3.
  SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, 0, 0);
  ASSERT_NE(a, nullptr);
  for (LONG i = 0; i < 3; ++i) {
    SAFEARRAYBOUND grown{static_cast<ULONG>(i + 1), 0};
    ASSERT_EQ(SafeArrayRedim(a, &grown), S_OK);
    BSTR t = SysAllocString(i == 0 ? u"a" : i == 1 ? u"b" : u"c");
    ASSERT_EQ(SafeArrayPutElement(a, &i, t), S_OK);
    SysFreeString(t);
  }
  // Two elements starting at 5 have indexes 5 and 6. Elements keep their position, not their
  // index, so "b", once at 1, is now at 6.
  SAFEARRAYBOUND shrunk{2, 5};
  ASSERT_EQ(SafeArrayRedim(a, &shrunk), S_OK) << "the cut element is freed";
  LONG ub = 0;
  SafeArrayGetUBound(a, 1, &ub);
  EXPECT_EQ(ub, 6);
  LONG at = 6;
  BSTR got = nullptr;
  ASSERT_EQ(SafeArrayGetElement(a, &at, &got), S_OK);
  EXPECT_EQ(std::u16string(got), u"b");
  SysFreeString(got);

  SafeArrayLock(a);
  EXPECT_EQ(SafeArrayRedim(a, &shrunk), DISP_E_ARRAYISLOCKED);
  SafeArrayUnlock(a);
  // The flag is set by hand to reach the refusal, then removed again before the array is
  // destroyed.
  a->fFeatures |= FADF_FIXEDSIZE;
  EXPECT_EQ(SafeArrayRedim(a, &shrunk), E_INVALIDARG) << "a fixed-size array cannot grow";
  a->fFeatures &= ~FADF_FIXEDSIZE;
  SafeArrayDestroy(a);

  // Two dimensions: the right-most one grows, the others keep their layout.
  SAFEARRAYBOUND bounds[2] = {{2, 0}, {1, 0}};
  SAFEARRAY* m = SafeArrayCreate(VT_R8, 2, bounds);
  LONG idx[2] = {1, 0};
  double v = 4.5;
  SafeArrayPutElement(m, idx, &v);
  // The bound replaces that of the second dimension. Element (1, 0) is at offset 1 + 2 * 0 = 1
  // before and after, and (1, 2) lands in the new space at offset 5.
  SAFEARRAYBOUND more{3, 0};
  ASSERT_EQ(SafeArrayRedim(m, &more), S_OK);
  double back = 0;
  ASSERT_EQ(SafeArrayGetElement(m, idx, &back), S_OK);
  EXPECT_EQ(back, 4.5);
  LONG last[2] = {1, 2};
  ASSERT_EQ(SafeArrayGetElement(m, last, &back), S_OK);
  EXPECT_EQ(back, 0.0) << "new elements are zero";
  SafeArrayDestroy(m);
}

}  // namespace
