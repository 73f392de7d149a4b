/*
 * Converts vectors, points and matrices to safe arrays and back, and checks which error is thrown
 * when an array does not fit. Writes replace the target array, while reads depend on its element
 * count and lower bound. thrownBy turns a thrown CAtlException into its code so that failures can
 * be compared as values.
 */
#include <gtest/gtest.h>

#include "KorvCadWin/safearrayhelpers.h"

using namespace KorvCadWin;

namespace {

// S_OK means nothing was thrown; an exception of another type passes through and fails the test.
HRESULT thrownBy(const std::function<void()>& f) {
  try {
    f();
  } catch (const CAtlException& e) {
    return e;
  }
  return S_OK;
}

TEST(SafeArrayHelpers, ValuesRoundTripFromLowerBoundZero) {
  CComSafeArray<double> array;
  vector3dToSafeArray({1.5, -2.0, 3.25}, array);
  EXPECT_EQ(array.GetLowerBound(), 0);
  EXPECT_EQ(array.GetCount(), 3u);
  EXPECT_EQ(safeArrayToVector3d(array), (vectorC3d<double>{1.5, -2.0, 3.25}));

  point2dToSafeArray({4.0, 5.0}, array);
  EXPECT_EQ(array.GetCount(), 2u) << "the earlier array is replaced";
  EXPECT_EQ(safeArrayToPoint2d(array), (vectorC2d{4.0, 5.0}));

  matrixC4x4<double> m;
  // Index 12 is 3 * 4 + 0, the first row of the fourth column. A transposed copy would put the
  // 10.0 at index 3.
  m[12] = 10.0;  // translation x, column-major
  m[1] = 0.5;
  matrix4x4ToSafeArray(m, array);
  ASSERT_EQ(array.GetCount(), 16u);
  EXPECT_EQ(array.GetAt(12), 10.0);
  const matrixC4x4<double> back = safeArrayToMatrix4x4(array);
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(back[i], m[i]) << i;
}

TEST(SafeArrayHelpers, ReadsStartAtTheLowerBoundAndCheckBothBounds) {
  // The constructor takes the count first, then the lower bound.
  CComSafeArray<double> array(3, 1);  // indices 1..3
  array.SetAt(1, 7.0);
  array.SetAt(2, 8.0);
  array.SetAt(3, 9.0);
  EXPECT_EQ(safeArrayToVector3d(array), (vectorC3d<double>{7.0, 8.0, 9.0}));

  CComSafeArray<double> two;
  point2dToSafeArray({1.0, 2.0}, two);
  EXPECT_EQ(thrownBy([&] { safeArrayToVector3d(two); }), E_INVALIDARG) << "two doubles are no 3D vector";
  EXPECT_EQ(thrownBy([&] { safeArrayToMatrix4x4(two); }), E_INVALIDARG);
  const CComSafeArray<double> none;
  EXPECT_EQ(thrownBy([&] { safeArrayToPoint2d(none); }), E_FAIL) << "no array";
}

TEST(SafeArrayHelpers, AWriteThatCannotReplaceOrGrowTheArrayFails) {
  CComSafeArray<double> target;
  vector3dToSafeArray({1, 2, 3}, target);
  // A locked array cannot be destroyed, which blocks its replacement.
  SafeArrayLock(target.m_psa);  // another holder still reads the data
  EXPECT_EQ(thrownBy([&] { vector3dToSafeArray({4, 5, 6}, target); }), DISP_E_ARRAYISLOCKED)
      << "reported, not written short";
  EXPECT_EQ(safeArrayToVector3d(target), (vectorC3d<double>{1, 2, 3})) << "the array is as it was";
  SafeArrayUnlock(target.m_psa);

  // Growing a fixed-size array fails and leaves it as it was.
  CComSafeArray<double> fixed;
  // Attach takes over the new one-element vector, so fixed frees it.
  ASSERT_EQ(fixed.Attach(SafeArrayCreateVector(VT_R8, 0, 1)), S_OK);
  fixed.m_psa->fFeatures |= FADF_FIXEDSIZE;
  EXPECT_EQ(fixed.Add(1.0), E_INVALIDARG);
  EXPECT_EQ(fixed.GetCount(), 1u);
  // The flag was set by hand for this check only and is taken off before the destructor handles
  // the array.
  fixed.m_psa->fFeatures &= ~FADF_FIXEDSIZE;
}

}  // namespace
