// mzComBinaryC, mzComDataStreamC and the stream forms of the model's vector and matrix values, over
// the engine's services loaded from the build's install tree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "KorvCore/loader/mzbinary.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvCore/loader/mzvariant.h"

namespace {

// Every test here goes through the engine's services, so the suite setup names the BRELLIX
// directory before the first test body runs.
class MzBinaryStream : public ::testing::Test {
 protected:
  // The last argument 0 keeps a BRELLIX value that the environment already has, so a run can be
  // pointed at another directory from outside.
  static void SetUpTestSuite() { setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 0); }
};

// Compares memory instead of values: with == a lost sign of -0.0 would pass as equal to 0.0, and a
// NaN would differ even from itself. The count n is in doubles, not bytes.
bool sameBits(const double* a, const double* b, std::size_t n) { return std::memcmp(a, b, n * sizeof(double)) == 0; }

// Doubles whose bits a text form or an arithmetic copy would lose.
double nanWithPayload() {
  // All exponent bits set with a nonzero fraction make a NaN, and the low bits 0x1234 are the
  // payload that has to survive.
  uint64_t bits = 0x7ff8000000001234ull;
  double d;
  // Moves the bits as they are; assigning the integer to a double would convert it to a large
  // ordinary number.
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

matrixC4x4<double> sampleMatrix() {
  matrixC4x4<double> m;
  // Gives the elements different values, so that swapped rows and columns or a shifted copy would
  // show: i = 5 gives 0.5 + 25 = 25.5.
  for (int i = 0; i < 16; ++i) m[i] = 0.1 * i + i * i;
  // This and the next three lines put in values that are easily damaged: a signed zero, the
  // smallest denormal, a NaN with payload and a very large magnitude.
  m[3] = -0.0;
  m[7] = std::numeric_limits<double>::denorm_min();
  m[11] = nanWithPayload();
  m[12] = -1e300;
  return m;
}

// ---- binary data ---------------------------------------------------------------------------------

TEST_F(MzBinaryStream, BinaryBlocksHoldCopies) {
  // The zero bytes at the start, and again at the end, would cut the block short if it were
  // handled as a C string.
  const unsigned char bytes[] = {0, 1, 2, 0xff, 0};
  mzComBinaryC a(bytes, sizeof bytes);
  ASSERT_EQ(a.size(), sizeof bytes);
  ASSERT_NE(a.data(), nullptr);
  EXPECT_EQ(std::memcmp(a.data(), bytes, sizeof bytes), 0);

  // Both the copy and the assignment are made while a holds five bytes and are checked after a has
  // changed, so shared storage would show as the new three-byte content.
  mzComBinaryC copy(a);
  mzComBinaryC assigned;
  EXPECT_EQ(assigned.size(), 0u);
  EXPECT_EQ(assigned.data(), nullptr);
  assigned = a;
  const char other[] = "xyz";
  // The count is 3, not sizeof other, which would be 4 with the terminating zero.
  EXPECT_EQ(a.setData(other, 3), 0);
  EXPECT_EQ(a.size(), 3u);
  EXPECT_EQ(std::memcmp(a.data(), "xyz", 3), 0);
  EXPECT_EQ(copy.size(), sizeof bytes);
  EXPECT_EQ(std::memcmp(copy.data(), bytes, sizeof bytes), 0);
  EXPECT_EQ(std::memcmp(assigned.data(), bytes, sizeof bytes), 0);

  // Contents replaced by a part of themselves.
  EXPECT_EQ(copy.setData(static_cast<unsigned char*>(copy.data()) + 1, 3), 0);
  EXPECT_EQ(std::memcmp(copy.data(), bytes + 1, 3), 0);

  // Missing bytes for a nonzero count: no block, and everything on it fails cleanly.
  mzComBinaryC bad(nullptr, 4);
  // The size reads 0 rather than the 4 asked for, and a later setData with valid bytes still
  // fails, so such an object does not recover.
  EXPECT_EQ(bad.size(), 0u);
  EXPECT_NE(bad.setData(bytes, 2), 0);

  // Binary values travel in variants as copies.
  mzComVariantC v(assigned);
  mzComBinaryC out;
  ASSERT_EQ(v.getBinary(out), 0);
  EXPECT_EQ(out.size(), sizeof bytes);
}

// ---- data streams --------------------------------------------------------------------------------

TEST_F(MzBinaryStream, VectorAndMatrixRoundTripBitForBit) {
  // Writing and reading go through one handle, and items come back in the order written: 3 + 16 +
  // 5 = 24 doubles.
  mzComDataStreamC stream;
  const vectorC3d<double> v{1.5, -0.0, nanWithPayload()};
  const matrixC4x4<double> m = sampleMatrix();
  const double values[5] = {1, 2, 3, std::numeric_limits<double>::infinity(), -7.25};

  EXPECT_EQ(mzDataStreamWriteVector3d(stream.handle(), v), 0);
  EXPECT_EQ(mzDataStreamWriteMatrix4x4(stream.handle(), m), 0);
  mzDataStreamWriteDoubles(stream.handle(), values, 5);
  // The status is kept by the stream, so this one check also covers the array write above, whose
  // outcome is not looked at there.
  EXPECT_EQ(mzComDataStreamC::status(stream.handle()), 0);

  vectorC3d<double> v2;
  matrixC4x4<double> m2;
  double values2[5] = {};
  ASSERT_EQ(mzDataStreamReadVector3d(stream.handle(), v2), 0);
  ASSERT_EQ(mzDataStreamReadMatrix4x4(stream.handle(), m2), 0);
  ASSERT_EQ(mzDataStreamReadDoubles(stream.handle(), values2, 5), 0);
  // Passing &v.x with a count of 3 relies on the three components lying next to each other in
  // memory.
  EXPECT_TRUE(sameBits(&v.x, &v2.x, 3));
  EXPECT_TRUE(sameBits(m.data(), m2.data(), 16));
  EXPECT_TRUE(sameBits(values, values2, 5));
  // Being at the end after three reads shows that the readers took exactly as many items as the
  // writers put in.
  EXPECT_NE(mzComDataStreamC::atEnd(stream.handle()), 0);

  // The stream holds the doubles one by one, in storage order.
  mzComDataStreamC again;
  ASSERT_EQ(mzDataStreamWriteMatrix4x4(again.handle(), m), 0);
  for (int i = 0; i < 16; ++i) {
    double d = 0;
    ASSERT_EQ(mzComDataStreamC::readDouble(again.handle(), &d), 0) << i;
    EXPECT_TRUE(sameBits(&d, &m[i], 1)) << i;
  }
}

TEST_F(MzBinaryStream, FailedReadsReportFailureAndKeepTheValue) {
  struct Case {
    const char* name;
    std::function<void(mzDataStreamH)> fill;
  } cases[] = {
      {"nothing written", [](mzDataStreamH) {}},
      {"too few doubles", [](mzDataStreamH s) {
         // Two doubles are fewer than even a vector needs, so each of the three readers runs out
         // after it has begun.
         for (int i = 0; i < 2; ++i) {
           const double d = i;
           mzComDataStreamC::writeDouble(s, &d);
         }
       }},
      {"another kind of item", [](mzDataStreamH s) {
         // The integer comes first. The 16 doubles behind it would be enough for the vector and
         // the matrix, so there the failure must come from the kind of the first item.
         const int32_t i = 1;
         mzComDataStreamC::writeInt(s, &i);
         const double d = 2;
         for (int k = 0; k < 16; ++k) mzComDataStreamC::writeDouble(s, &d);
       }},
  };
  for (const Case& c : cases) {
    // Each reader gets its own stream, because a failure stays with the stream and would make the
    // next reader fail for the wrong reason.
    mzComDataStreamC forMatrix;
    mzComDataStreamC forVector;
    mzComDataStreamC forArray;
    c.fill(forMatrix.handle());
    c.fill(forVector.handle());
    c.fill(forArray.handle());
    matrixC4x4<double> m;
    // Marks one element, so the matrix differs from a default one and a reader that resets it on
    // failure is noticed.
    m[12] = 42;
    const matrixC4x4<double> before = m;
    EXPECT_NE(mzDataStreamReadMatrix4x4(forMatrix.handle(), m), 0) << c.name;
    EXPECT_TRUE(sameBits(m.data(), before.data(), 16)) << c.name;

    // A reader that stored values as it went would leave {0, 1, 9} after the two-double case.
    vectorC3d<double> v{9, 9, 9};
    EXPECT_NE(mzDataStreamReadVector3d(forVector.handle(), v), 0) << c.name;
    EXPECT_EQ(v, (vectorC3d<double>{9, 9, 9})) << c.name;

    // Twenty is more than any of the fills supplies; the longest one has 16 doubles.
    double values[20];
    for (double& d : values) d = 5;
    EXPECT_NE(mzDataStreamReadDoubles(forArray.handle(), values, 20), 0) << c.name;
    for (double d : values) EXPECT_EQ(d, 5) << c.name;
  }

  // A failure sticks: a later read reports it, even where an item would be there.
  mzComDataStreamC stream;
  const double d = 1;
  int32_t i = 0;
  // Reading from an empty stream sets the failure. The three doubles written next would be enough
  // for a vector, yet the vector read still reports mzDS_PAST_END.
  EXPECT_NE(mzComDataStreamC::readInt(stream.handle(), &i), 0);
  for (int k = 0; k < 3; ++k) mzComDataStreamC::writeDouble(stream.handle(), &d);
  vectorC3d<double> v;
  EXPECT_EQ(mzDataStreamReadVector3d(stream.handle(), v), mzDS_PAST_END);
}

TEST_F(MzBinaryStream, NullStreamsFailCleanly) {
  const vectorC3d<double> v{1, 2, 3};
  EXPECT_EQ(mzDataStreamWriteVector3d(nullptr, v), mzDS_NO_STREAM);
  EXPECT_EQ(mzDataStreamWriteMatrix4x4(nullptr, matrixC4x4<double>()), mzDS_NO_STREAM);
  vectorC3d<double> out{4, 4, 4};
  EXPECT_NE(mzDataStreamReadVector3d(nullptr, out), 0);
  EXPECT_EQ(out.x, 4);
  EXPECT_EQ(mzComDataStreamC::status(nullptr), mzDS_NO_STREAM);
  // No result is checked here: the call just has to return when there is no stream.
  mzDataStreamWriteDoubles(nullptr, &v.x, 3);
  EXPECT_NE(mzDataStreamReadDoubles(nullptr, &out.x, 3), 0);
}

TEST_F(MzBinaryStream, StreamCopiesAreIndependent) {
  mzComDataStreamC a;
  const double one = 1, two = 2;
  mzComDataStreamC::writeDouble(a.handle(), &one);
  mzComDataStreamC::writeDouble(a.handle(), &two);
  double d = 0;
  // Moves a on to its second item, so a copy that started over would give 1 where 2 is expected
  // below.
  ASSERT_EQ(mzComDataStreamC::readDouble(a.handle(), &d), 0);

  mzComDataStreamC copy(a);  // same items and read position
  ASSERT_EQ(mzComDataStreamC::readDouble(copy.handle(), &d), 0);
  EXPECT_EQ(d, 2);
  mzComDataStreamC assigned;
  // The assignment comes after copy was read, so it also shows that reading copy did not move a.
  assigned = a;
  ASSERT_EQ(mzComDataStreamC::readDouble(assigned.handle(), &d), 0);
  EXPECT_EQ(d, 2);
  ASSERT_EQ(mzComDataStreamC::readDouble(a.handle(), &d), 0);  // the original did not move on
  EXPECT_EQ(d, 2);

  mzComDataStreamC derived = a.derive();  // read from the start
  ASSERT_EQ(mzComDataStreamC::readDouble(derived.handle(), &d), 0);
  EXPECT_EQ(d, 1);
  EXPECT_EQ(mzComDataStreamC::isEmpty(derived.handle()), 0);
  // The unnamed stream lives until the end of the full expression, so its handle is still valid
  // during the call.
  EXPECT_NE(mzComDataStreamC::isEmpty(mzComDataStreamC().handle()), 0);
}

TEST_F(MzBinaryStream, HandleValuedItemsRoundTrip) {
  mzComDataStreamC s;
  const unsigned char bytes[] = {9, 8, 7};
  // The escape takes exactly four hex digits, so the text is one letter outside ASCII followed by
  // a plain b.
  EXPECT_EQ(mzComDataStreamC::writeString(s.handle(), mzComStringC(u"\u00e4b")), 0);
  EXPECT_EQ(mzComDataStreamC::writeVariant(s.handle(), mzComVariantC(12)), 0);
  EXPECT_EQ(mzComDataStreamC::writeBinary(s.handle(), mzComBinaryC(bytes, 3)), 0);
  // 2 to the power of 50 needs more than 32 bits; cut to 32 bits it would read back as 0.
  const int64_t big = int64_t{1} << 50;
  EXPECT_EQ(mzComDataStreamC::writeInt64(s.handle(), &big), 0);

  mzComStringC text;
  mzComVariantC value;
  mzComBinaryC block;
  int64_t big2 = 0;
  // Reads follow the order of the writes, since a read of another kind than the next item fails
  // and would spoil the rest.
  ASSERT_EQ(mzComDataStreamC::readString(s.handle(), text), 0);
  ASSERT_EQ(mzComDataStreamC::readVariant(s.handle(), value), 0);
  ASSERT_EQ(mzComDataStreamC::readBinary(s.handle(), block), 0);
  ASSERT_EQ(mzComDataStreamC::readInt64(s.handle(), &big2), 0);
  EXPECT_EQ(text.toStdWString(), u"\u00e4b");
  int i = 0;
  EXPECT_EQ(value.getInt(i), 0);
  EXPECT_EQ(i, 12);
  EXPECT_EQ(block.size(), 3u);
  EXPECT_EQ(big2, big);
}

// ---- native vector and matrix values in variants ---------------------------------------------------

TEST_F(MzBinaryStream, NativeVectorAndMatrixTravelInVariants) {
  // The type ids are handed out at run time, so the test asks that they are nonzero, different
  // from each other and stable, not that they have given values.
  const int32_t matrixType = mzMatrix4x4NativeTypeId();
  const int32_t vectorType = mzVector3dNativeTypeId();
  ASSERT_NE(matrixType, 0);
  ASSERT_NE(vectorType, 0);
  EXPECT_NE(matrixType, vectorType);
  EXPECT_EQ(mzMatrix4x4NativeTypeId(), matrixType);  // registered once

  const matrixC4x4<double> m = sampleMatrix();
  mzComVariantC vm = mzComVariantC::fromNative(matrixType, &m);
  ASSERT_TRUE(vm.isNative(matrixType));
  // Reads from a copy of the variant, so the matrix has to survive the copying of the variant as
  // well as the storing.
  mzComVariantC copy(vm);
  matrixC4x4<double> back;
  ASSERT_EQ(copy.getNative(matrixType, &back), 0);
  EXPECT_TRUE(sameBits(m.data(), back.data(), 16));

  // 1e-310 lies below the smallest normal double, so it would be lost if denormals were flushed to
  // zero.
  const vectorC3d<double> v{-1, 0.25, 1e-310};
  mzComVariantC vv = mzComVariantC::fromNative(vectorType, &v);
  vectorC3d<double> vback;
  ASSERT_EQ(vv.getNative(vectorType, &vback), 0);
  EXPECT_TRUE(sameBits(&v.x, &vback.x, 3));

  // The wrong type leaves the destination as it was.
  matrixC4x4<double> keep;
  // vv holds three doubles. Filling a matrix from it would need 16, so the type check has to come
  // before the copy.
  EXPECT_NE(vv.getNative(matrixType, &keep), 0);
  EXPECT_EQ(keep, matrixC4x4<double>());
}

TEST_F(MzBinaryStream, FirstUseFromSeveralThreadsRegistersOneType) {
  // Run on its own (as CTest does), the type is not yet registered when the threads start.
  constexpr int kThreads = 8;
  // Sized before the threads start and not resized after, so each thread can write its own element
  // without a lock.
  std::vector<int32_t> ids(kThreads, 0);
  std::vector<std::thread> threads;
  // The index is captured by value because i changes while the threads run. The results are read
  // only after all joins.
  for (int i = 0; i < kThreads; ++i) threads.emplace_back([&ids, i] { ids[i] = mzVector3dNativeTypeId(); });
  for (std::thread& t : threads) t.join();
  for (int32_t id : ids) EXPECT_EQ(id, ids[0]);
  EXPECT_NE(ids[0], 0);
}

}  // namespace
