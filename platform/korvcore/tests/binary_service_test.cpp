/*
 * Checks the byte-block service through its function table, reading contents back with bytesOf
 * after each change. The tests cover round trips, independence of copies, a block overwritten from
 * its own storage, empty and null handles, and blocks stored in variants. Handles made here are
 * released by hand at the end of each test.
 */
#include <cstring>

#include "value_tables.h"

namespace {

using BinaryService = ValueServiceTest;

// Both outputs start at zero and the size is tested before the pointer is used, so an empty block,
// whose data pointer is null, gives an empty string.
std::string bytesOf(const mzBinaryServiceS* bin, mzBinaryH h) {
  uint32_t n = 0;
  void* p = nullptr;
  bin->size(h, &n);
  bin->data(h, &p);
  return n ? std::string(static_cast<const char*>(p), n) : std::string();
}

TEST_F(BinaryService, BytesRoundTripAndCopiesAreIndependent) {
  // The zero byte inside and the 0xff at the end show that the length alone bounds the data. The
  // array has no terminator, so its size is exactly 4.
  const char raw[] = {'a', 0, 'b', '\xff'};
  mzBinaryH b = nullptr;
  ASSERT_EQ(bin->createFrom(raw, sizeof raw, &b), 0);
  EXPECT_EQ(bytesOf(bin, b), std::string(raw, sizeof raw));

  mzBinaryH c = nullptr;
  ASSERT_EQ(bin->createCopy(b, &c), 0);
  ASSERT_EQ(bin->setData(c, "xyz", 3), 0);
  EXPECT_EQ(bytesOf(bin, b), std::string(raw, sizeof raw));
  EXPECT_EQ(bytesOf(bin, c), "xyz");

  ASSERT_EQ(bin->assign(b, c), 0);
  EXPECT_EQ(bytesOf(bin, b), "xyz");
  ASSERT_EQ(bin->assign(b, b), 0);
  EXPECT_EQ(bytesOf(bin, b), "xyz");

  // Replacing the contents by a part of themselves.
  void* p = nullptr;
  bin->data(b, &p);
  // The source lies inside the block being replaced: one byte into "xyz", length 2, must leave
  // "yz". A service that dropped the old bytes before copying would read freed or overwritten
  // memory.
  ASSERT_EQ(bin->setData(b, static_cast<char*>(p) + 1, 2), 0);
  EXPECT_EQ(bytesOf(bin, b), "yz");

  bin->release(&b);
  bin->release(&c);
  EXPECT_EQ(b, nullptr);
}

TEST_F(BinaryService, EmptyAndNullBlocks) {
  mzBinaryH e = nullptr;
  ASSERT_EQ(bin->createEmpty(&e), 0);
  // Starts at a value other than 0, as p below starts non-null, so the checks prove that the
  // service wrote its outputs.
  uint32_t n = 7;
  bin->size(e, &n);
  EXPECT_EQ(n, 0u);
  void* p = &n;
  bin->data(e, &p);
  EXPECT_EQ(p, nullptr);
  EXPECT_NE(bin->setData(e, nullptr, 3), 0);  // no bytes to copy
  EXPECT_EQ(bin->setData(e, nullptr, 0), 0);

  // Assignment has no creation step; release accepts a null handle.
  mzBinaryH none = nullptr;
  EXPECT_NE(bin->assign(none, e), 0);
  EXPECT_EQ(bin->release(&none), 0);
  bin->size(nullptr, &n);
  EXPECT_EQ(n, 0u);
  EXPECT_NE(bin->createFrom(nullptr, 4, &none), 0);
  bin->release(&e);
}

// Byte blocks travel inside variants by value.
TEST_F(BinaryService, BlocksInsideVariants) {
  mzBinaryH b = nullptr;
  bin->createFrom("abc", 3, &b);
  mzVariantH v = nullptr;
  ASSERT_EQ(var->createBinary(asBinary(b), &v), 0);
  adopt(v);
  // Changing the block after the variant was made must not show in it; the read below still
  // expects "abc".
  bin->setData(b, "q", 1);

  mzBinaryH out = nullptr;  // a null destination receives a new block
  ASSERT_EQ(var->getBinary(v, asBinary(out)), 0);
  EXPECT_EQ(bytesOf(bin, out), "abc");
  EXPECT_EQ(textOf(var->text, v), u"<binary 3 bytes>");
  // An int is not converted to bytes, so the read has to fail.
  EXPECT_NE(var->getBinary(intVariant(1), asBinary(out)), 0);
  bin->release(&out);
  bin->release(&b);
}

}  // namespace
