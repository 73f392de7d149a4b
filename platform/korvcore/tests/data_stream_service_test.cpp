#include <cmath>
#include <cstring>
#include <limits>

#include "value_tables.h"

namespace {

using DataStreamService = ValueServiceTest;

uint8_t statusOf(const mzDataStreamServiceS* ds, mzDataStreamH s) {
  uint8_t st = 0xee;
  ds->status(s, &st);
  return st;
}

uint64_t bitsOf(double d) {
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

// The serialisation pattern of the add-in's native types: the doubles of a value in storage order,
// read back the same number of times in the same order, every bit kept.
TEST_F(DataStreamService, DoublesRoundTripInStorageOrder) {
  double matrix[16];
  for (int i = 0; i < 16; ++i) matrix[i] = (i - 7) / 3.0;
  matrix[3] = -0.0;
  matrix[4] = std::numeric_limits<double>::denorm_min();
  matrix[5] = std::numeric_limits<double>::infinity();
  uint64_t payload = 0x7ff8000000000abcULL;
  std::memcpy(&matrix[6], &payload, sizeof payload);

  mzDataStreamH s = nullptr;
  ASSERT_EQ(ds->createEmpty(&s), 0);
  uint8_t empty = 0;
  ds->isEmpty(s, &empty);
  EXPECT_EQ(empty, 1);
  for (double d : matrix) ASSERT_EQ(ds->writeDouble(s, &d), 0);
  EXPECT_EQ(statusOf(ds, s), mzDS_GOOD);

  for (int i = 0; i < 16; ++i) {
    double d = 0;
    ASSERT_EQ(ds->readDouble(s, &d), 0);
    EXPECT_EQ(bitsOf(d), bitsOf(matrix[i])) << i;
  }
  uint8_t end = 0;
  ds->atEnd(s, &end);
  EXPECT_EQ(end, 1);
  EXPECT_EQ(statusOf(ds, s), mzDS_GOOD);

  // One read too many fails, keeps the destination and sticks.
  double d = 42;
  EXPECT_NE(ds->readDouble(s, &d), 0);
  EXPECT_EQ(d, 42);
  EXPECT_EQ(statusOf(ds, s), mzDS_PAST_END);
  ds->release(&s);
  EXPECT_EQ(s, nullptr);
}

TEST_F(DataStreamService, EveryKindRoundTrips) {
  mzDataStreamH s = nullptr;
  ds->createEmpty(&s);
  const bool flag = true;
  const int32_t i = -5;
  const uint32_t u = 0xfffffff0u;
  const int64_t l = std::numeric_limits<int64_t>::min();
  const double d = 6.25;
  mzBinaryH blob = nullptr;
  bin->createFrom("\x00\x01\x02", 3, &blob);

  // A variant with a nested array, a string and a byte block.
  mzVariantArrayH& a = newArray();
  arr->append(a, stringVariant(u"\u00e9t\u00e9 \"q\""));
  arr->append(a, doubleVariant(-1.5));
  mzVariantH inner = nullptr;
  var->createBinary(asBinary(blob), &inner);
  arr->append(a, adopt(inner));
  arr->setMode(a, 9);
  mzVariantH v = nullptr;
  var->createArray(asArray(a), &v);
  adopt(v);

  ASSERT_EQ(ds->writeBool(s, &flag), 0);
  ASSERT_EQ(ds->writeInt(s, &i), 0);
  ASSERT_EQ(ds->writeUInt(s, &u), 0);
  ASSERT_EQ(ds->writeInt64(s, &l), 0);
  ASSERT_EQ(ds->writeDouble(s, &d), 0);
  ASSERT_EQ(ds->writeString(s, text(u"line\nnext\u20ac")), 0);
  ASSERT_EQ(ds->writeVariant(s, v), 0);
  ASSERT_EQ(ds->writeBinary(s, blob), 0);
  ASSERT_EQ(ds->writeVariant(s, nullptr), 0);  // a null variant is stored as empty

  bool flag2 = false;
  int32_t i2 = 0;
  uint32_t u2 = 0;
  int64_t l2 = 0;
  double d2 = 0;
  ASSERT_EQ(ds->readBool(s, &flag2), 0);
  ASSERT_EQ(ds->readInt(s, &i2), 0);
  ASSERT_EQ(ds->readUInt(s, &u2), 0);
  ASSERT_EQ(ds->readInt64(s, &l2), 0);
  ASSERT_EQ(ds->readDouble(s, &d2), 0);
  EXPECT_EQ(flag2, flag);
  EXPECT_EQ(i2, i);
  EXPECT_EQ(u2, u);
  EXPECT_EQ(l2, l);
  EXPECT_EQ(d2, d);

  mzStringHandle& st = emptyText();
  ASSERT_EQ(ds->readString(s, st), 0);
  EXPECT_EQ(read(st), u"line\nnext\u20ac");
  mzVariantH& v2 = newVariant();
  ASSERT_EQ(ds->readVariant(s, v2), 0);
  uint8_t same = 0;
  var->compare(v, v2, 2, &same);
  EXPECT_EQ(same, 1);
  mzVariantArrayH& a2 = newArray();
  ASSERT_EQ(var->getArray(v2, asArray(a2)), 0);
  uint32_t mode = 0;
  arr->getMode(a2, &mode);
  EXPECT_EQ(mode, 9u);
  mzBinaryH blob2 = nullptr;
  bin->createEmpty(&blob2);
  ASSERT_EQ(ds->readBinary(s, blob2), 0);
  uint32_t n = 0;
  bin->size(blob2, &n);
  EXPECT_EQ(n, 3u);
  mzVariantH e = intVariant(1);
  ASSERT_EQ(ds->readVariant(s, e), 0);
  uint32_t code = 99;
  var->typeCode(e, &code);
  EXPECT_EQ(code, mzVT_EMPTY);
  EXPECT_EQ(statusOf(ds, s), mzDS_GOOD);

  bin->release(&blob);
  bin->release(&blob2);
  ds->release(&s);
}

TEST_F(DataStreamService, ReadingAnotherKindFailsAndSticks) {
  mzDataStreamH s = nullptr;
  ds->createEmpty(&s);
  const int32_t i = 3;
  const double d = 1;
  ds->writeInt(s, &i);
  ds->writeDouble(s, &d);

  double got = -1;
  EXPECT_NE(ds->readDouble(s, &got), 0);
  EXPECT_EQ(got, -1);
  EXPECT_EQ(statusOf(ds, s), mzDS_WRONG_KIND);
  int32_t gi = 0;
  EXPECT_NE(ds->readInt(s, &gi), 0);  // the failure sticks

  // A derived stream reads the same items from the start with a fresh status; a copy keeps both.
  mzDataStreamH fresh = nullptr, copy = nullptr;
  ASSERT_EQ(ds->derive(s, &fresh), 0);
  ASSERT_EQ(ds->createCopy(s, &copy), 0);
  EXPECT_EQ(statusOf(ds, copy), mzDS_WRONG_KIND);
  ASSERT_EQ(ds->readInt(fresh, &gi), 0);
  EXPECT_EQ(gi, 3);

  // The copy reads on from where its source stood.
  mzDataStreamH reader = nullptr;
  ds->createCopy(fresh, &reader);
  ASSERT_EQ(ds->readDouble(reader, &got), 0);
  EXPECT_EQ(got, 1);
  ASSERT_EQ(ds->readDouble(fresh, &got), 0);  // the source is unaffected

  for (auto* h : {&s, &fresh, &copy, &reader}) ds->release(h);
}

TEST_F(DataStreamService, ValuesThatCannotBeStored) {
  mzDataStreamH s = nullptr;
  ds->createEmpty(&s);
  CountedObject obj;
  mzVariantH v = nullptr;
  var->createObject(&obj, &v);
  EXPECT_NE(ds->writeVariant(s, v), 0);
  EXPECT_EQ(statusOf(ds, s), mzDS_NOT_STORABLE);
  uint8_t empty = 0;
  ds->isEmpty(s, &empty);
  EXPECT_EQ(empty, 1);  // nothing partial was written
  ds->release(&s);
  EXPECT_EQ(obj.refs, 2);  // the stream took no reference
  var->release(&v);
  EXPECT_EQ(obj.refs, 1);
}

// Arrays nested within the stored depth round trip; deeper nesting is refused on writing, so that
// everything written can be read back.
TEST_F(DataStreamService, NestingDepth) {
  auto nested = [&](int levels) {
    mzVariantH v = intVariant(7);
    for (int i = 0; i < levels; ++i) {
      mzVariantArrayH& a = newArray();
      arr->append(a, v);
      mzVariantH holder = nullptr;
      var->createArray(asArray(a), &holder);
      v = adopt(holder);
    }
    return v;
  };
  for (int levels : {256, 257}) {
    SCOPED_TRACE(levels);
    mzDataStreamH s = nullptr;
    ds->createEmpty(&s);
    mzVariantH v = nested(levels);
    const bool storable = levels <= 256;
    EXPECT_EQ(ds->writeVariant(s, v) == 0, storable);
    if (storable) {
      mzVariantH& back = newVariant();
      ASSERT_EQ(ds->readVariant(s, back), 0);
      uint8_t same = 0;
      var->compare(v, back, 2, &same);
      EXPECT_EQ(same, 1);
    }
    ds->release(&s);
  }
}

TEST_F(DataStreamService, NullStream) {
  EXPECT_EQ(statusOf(ds, nullptr), mzDS_NO_STREAM);
  const double d = 1;
  double back = 0;
  EXPECT_NE(ds->writeDouble(nullptr, &d), 0);
  EXPECT_NE(ds->readDouble(nullptr, &back), 0);
  mzDataStreamH none = nullptr;
  EXPECT_EQ(ds->release(&none), 0);
  mzDataStreamH fromNull = nullptr;
  ASSERT_EQ(ds->createCopy(nullptr, &fromNull), 0);
  EXPECT_EQ(statusOf(ds, fromNull), mzDS_GOOD);
  ds->release(&fromNull);
}

}  // namespace
