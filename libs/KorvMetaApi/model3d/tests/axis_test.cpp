// m3dFeatAxisS::classifyDirection: the direction classes at and around both tolerances, degenerate
// and non-finite axes, and the exact order of the arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "KorvMetaApi/model3d/m3dfeataxis.h"

namespace {

using V = vectorC3d<double>;

constexpr double kPerpendicular = 1e-8;
constexpr double kParallel = 0.99999999;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

double up(double v) { return std::nextafter(v, 2.0); }
double down(double v) { return std::nextafter(v, -2.0); }

// A unit reference whose cosine with the x axis is exactly c.
V referenceWithCosine(double c) { return V{c, std::sqrt(1.0 - c * c), 0.0}; }

m3dFeatAxisS axis(V start, V end, int32_t directionClass = m3dFeatAxisS::directionNone) {
  m3dFeatAxisS a;
  a.start = start;
  a.end = end;
  a.directionClass = directionClass;
  a.tag = 77;
  return a;
}

TEST(M3dFeatAxis, ClassifiesByTheTwoTolerances) {
  const V x0{0, 0, 0}, x1{1, 0, 0};
  struct Case {
    const char* name;
    V start, end, reference;
    int32_t result, directionClass;
  } cases[] = {
      {"along the reference", {0, 0, 0}, {0, 0, 5}, {0, 0, 1}, 1, m3dFeatAxisS::directionParallel},
      {"against the reference", {0, 0, 5}, {0, 0, 0}, {0, 0, 1}, 1, m3dFeatAxisS::directionParallel},
      {"offset start", {2, -3, 1}, {2, -3, -4}, {0, 0, 1}, 1, m3dFeatAxisS::directionParallel},
      {"across the reference", {0, 0, 0}, {3, 0, 0}, {0, 0, 1}, 1, m3dFeatAxisS::directionPerpendicular},
      {"diagonal", {0, 0, 0}, {1, 1, 0}, {1, 0, 0}, 0, m3dFeatAxisS::directionNone},
      {"cosine just below 1e-8", x0, x1, referenceWithCosine(down(kPerpendicular)), 1,
       m3dFeatAxisS::directionPerpendicular},
      {"cosine exactly 1e-8", x0, x1, referenceWithCosine(kPerpendicular), 0, m3dFeatAxisS::directionNone},
      {"cosine just above 1e-8", x0, x1, referenceWithCosine(up(kPerpendicular)), 0, m3dFeatAxisS::directionNone},
      {"negative cosine just above -1e-8", x0, x1, V{-down(kPerpendicular), 1, 0}, 1,
       m3dFeatAxisS::directionPerpendicular},
      {"cosine just below 0.99999999", x0, x1, referenceWithCosine(down(kParallel)), 0, m3dFeatAxisS::directionNone},
      {"cosine exactly 0.99999999", x0, x1, referenceWithCosine(kParallel), 0, m3dFeatAxisS::directionNone},
      {"cosine just above 0.99999999", x0, x1, referenceWithCosine(up(kParallel)), 1,
       m3dFeatAxisS::directionParallel},
      {"negative cosine just below -0.99999999", x0, x1, V{-up(kParallel), 0, 0}, 1,
       m3dFeatAxisS::directionParallel},
      // With the reciprocal the unit axis is not exactly what a division gives, and the dot product
      // summed z, y, x would differ too: both would call this axis parallel.
      {"reciprocal and sum order decide",
       {0x1.328183b8203dcp+0, -0x1.7aa4e58bab9dbp+1, 0x1.c98fa63c8230ap+0},
       {0x1.f6f4955e3f6a2p+1, -0x1.2914cd9588ee7p+3, 0x1.e2d8a22cfb514p-1},
       {0x1.932075853a922p-2, -0x1.d283bbcc13e54p-1, -0x1.f256c7d490ac9p-4}, 0, m3dFeatAxisS::directionNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m3dFeatAxisS a = axis(c.start, c.end);
    EXPECT_EQ(a.classifyDirection(c.reference), c.result);
    EXPECT_EQ(a.directionClass, c.directionClass);
    EXPECT_EQ(a.tag, 77);
  }
}

// A zero-length axis has length 0, an infinite reciprocal and NaN components (0 times infinity), so
// the cosine is NaN and fails both comparisons; so does any non-finite coordinate.
TEST(M3dFeatAxis, DegenerateAndNonFiniteAxesAreNeverClassified) {
  struct Case {
    const char* name;
    V start, end, reference;
  } cases[] = {
      {"zero length at the origin", {0, 0, 0}, {0, 0, 0}, {0, 0, 1}},
      {"zero length elsewhere", {4, 5, 6}, {4, 5, 6}, {1, 0, 0}},
      {"NaN coordinate", {0, 0, 0}, {0, 0, kNaN}, {0, 0, 1}},
      {"infinite coordinate", {0, 0, 0}, {0, 0, kInf}, {0, 0, 1}},
      {"infinite across the reference", {0, 0, 0}, {kInf, 0, 0}, {0, 0, 1}},
      {"NaN reference", {0, 0, 0}, {0, 0, 1}, {0, 0, kNaN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32_t before : {m3dFeatAxisS::directionNone, m3dFeatAxisS::directionParallel,
                           m3dFeatAxisS::directionPerpendicular}) {
      m3dFeatAxisS a = axis(c.start, c.end, before);
      EXPECT_EQ(a.classifyDirection(c.reference), 0);
      EXPECT_EQ(a.directionClass, before);
    }
  }
}

TEST(M3dFeatAxis, KeepsAnEarlierClassWhenALaterTestFails) {
  m3dFeatAxisS a = axis({0, 0, 0}, {0, 0, 2});
  ASSERT_EQ(a.classifyDirection({0, 0, 1}), 1);
  ASSERT_EQ(a.directionClass, m3dFeatAxisS::directionParallel);
  EXPECT_EQ(a.classifyDirection(V{0, std::sqrt(0.5), std::sqrt(0.5)}), 0);
  EXPECT_EQ(a.directionClass, m3dFeatAxisS::directionParallel);
  EXPECT_EQ(a.classifyDirection({1, 0, 0}), 1);
  EXPECT_EQ(a.directionClass, m3dFeatAxisS::directionPerpendicular);
}

}  // namespace
