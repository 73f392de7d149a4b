// Subtree checksums: the CRC-32, the checksummed text and the "MOCRC" node's passes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KorvMetaApi/metaread/metachecksum.h"
#include "KorvMetaApi/metaread/metaleaf.h"
#include "metatest.h"

namespace {

using metatest::child;
using metatest::str;
using metatest::textOf;

class Checksum : public metatest::MetaTest {
 protected:
  metaTreePtrT findKey(metaTreePtrT parent, const char* key) { return metaObjectC(parent, 0).findChild(mzComStringC(key)); }
};

TEST(Crc32, PublishedCheckValue) {
  EXPECT_EQ(metaTreeCrcC::crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(metaTreeCrcC::crc32("", 0), 0u);
  EXPECT_EQ(metaTreeCrcC::crc32("a", 1), 0xE8B7BE43u);
}

TEST_F(Checksum, TextLeavesOutNumbersAndCustomStorage) {
  metaTreePtrT root = parse(
      "P { A { 1.5 } K = -2 MOCRC { CRCVALUE { 5 } } B { \"s\" @KEY } MOREF { X { \"hidden\" } } }");
  const metaTreeCrcC crc(root, 1);
  EXPECT_EQ(str(crc.text()), "PAVALVALB\"s\"@KEY");
  // Only the numbers differ: the same text and checksum.
  metaTreePtrT other = parse("P { A { 99 } K = 7 B { \"s\" @KEY } }");
  const metaTreeCrcC same(other, 1);
  EXPECT_EQ(str(same.text()), str(crc.text()));
  EXPECT_EQ(same.crc(), crc.crc());
  const std::string bytes = crc.text().toByteString();
  EXPECT_EQ(crc.crc(), metaTreeCrcC::crc32(bytes.data(), uint32_t(bytes.size())));
  // Without topOnly the siblings after the start node count as well.
  EXPECT_EQ(str(metaTreeCrcC(child(root, 0), 0).text()), "AVALVALB\"s\"@KEY");
  EXPECT_EQ(metaTreeCrcC(nullptr, 1).crc(), 0u);
}

// The checksum is taken while the text is formed, without keeping it: it must be the CRC of the
// very text that text() forms, for every kind of node, names met with and without values, texts
// longer than the pieces the CRC takes, and custom storage deep in the tree.
TEST_F(Checksum, CrcIsThatOfTheFormedText) {
  std::string longText(70000, 'x');
  longText[100] = '"';
  std::string text = "P { A = \"Grüße\" A 'needs quoting' { 'needs quoting' = @K } B { %int(3) %string(\"s\") "
                     "%bool(true) } V = 1.5 { V } S { \"" + longText + "\" } ";
  for (int i = 0; i < 3000; ++i) text += "F { N { \"feature " + std::to_string(i) + "\" } X = 1 { 2 } MOREF { Q } } ";
  text += "D { E { MOCRC { CRCVALUE { 1 } } G } } }";
  text.replace(text.find(longText) + 100, 1, "\\\"");
  metaTreePtrT root = parse(text.c_str());
  for (metaTreePtrT start : {root, child(root, 2), child(root, 6)}) {
    for (int32_t topOnly : {1, 0}) {
      const metaTreeCrcC crc(start, topOnly);
      const std::string bytes = crc.text().toByteString();
      EXPECT_GT(bytes.size(), 0u);
      EXPECT_EQ(crc.crc(), metaTreeCrcC::crc32(bytes.data(), uint32_t(bytes.size()))) << topOnly;
    }
  }
  EXPECT_EQ(str(metaTreeCrcC(child(root, 1), 1).text()), "A");
  EXPECT_EQ(str(metaTreeCrcC(child(root, 2), 1).text()), "'needs quoting''needs quoting' = @K");
  EXPECT_EQ(str(metaTreeCrcC(child(root, 4), 1).text()), "VALV");
}

TEST_F(Checksum, StoredBeforeWritingAndVerified) {
  metaTreePtrT root = parse("DOC { PART { A { 1 } B { \"x\" } MOCRC } }");
  metaTreePtrT part = child(root, 0);
  metaObjectCRCC mocrc(child(part, 2), 0);

  const mzComStringC text = metaObjectC(root, 0).toString();  // the write preparation stores it
  int32_t found = 0;
  const int32_t stored = mocrc.getCrcValue(found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(uint32_t(stored), metaTreeCrcC(part, 1).crc());
  EXPECT_EQ(metaObjIntC(findKey(child(part, 2), "CRCTYPE"), 0).get(), 0);
  EXPECT_EQ(mocrc.verify(), 1);

  // The written document verifies too.
  const metaObjectC loaded = metaObjectC::fromString(text, 1);
  EXPECT_EQ(metaObjectCRCC(child(child(loaded.getNode(), 0), 2), 0).verify(), 1);

  // Changing a number keeps the checksum; adding a node does not.
  metaObjIntNodeC(child(child(part, 0), 0), 0).set(42);
  EXPECT_EQ(mocrc.verify(), 1);
  metaTreeCreateChildAt(part, mzComStringC("C"), -1);
  EXPECT_EQ(mocrc.verify(), 0);
  EXPECT_EQ(mocrc.beforeWrite(nullptr), 1);
  EXPECT_EQ(mocrc.verify(), 1);
}

TEST_F(Checksum, ReferencedNodeIsChecksummed) {
  metaTreePtrT root = parse("DOC { PART { A } OTHER { B { \"b\" } } MOCRC }");
  metaObjectCRCC mocrc(child(root, 2), 0);
  EXPECT_EQ(mocrc.hasReference(), 0);
  metaObjectRefC ref;
  mocrc.getReference(ref);
  EXPECT_EQ(mocrc.hasReference(), 1);
  ref.setTarget(child(root, 1));
  ASSERT_EQ(mocrc.beforeWrite(nullptr), 1);
  int32_t found = 0;
  EXPECT_EQ(uint32_t(mocrc.getCrcValue(found)), metaTreeCrcC(child(root, 1), 1).crc());

  // The reference survives writing and loading; the loaded checksum still matches its target.
  const metaObjectC loaded = metaObjectC::fromString(metaObjectC(root, 0).toString(), 1);
  EXPECT_EQ(metaObjectCRCC(child(loaded.getNode(), 2), 0).verify(), 1);

  // A reference that resolves to nothing falls back to the parent.
  ref.setTarget(nullptr);
  ASSERT_EQ(mocrc.beforeWrite(nullptr), 1);
  EXPECT_EQ(uint32_t(mocrc.getCrcValue(found)), metaTreeCrcC(root, 1).crc());
}

TEST_F(Checksum, NothingToChecksum) {
  metaTreePtrT root = parse("MOCRC");
  metaObjectCRCC mocrc(root, 0);
  EXPECT_EQ(mocrc.beforeWrite(nullptr), 0);
  EXPECT_EQ(textOf(root), "MOCRC");  // nothing stored
  EXPECT_EQ(mocrc.verify(), 0);
  metaObjectCRCC empty;
  EXPECT_EQ(empty.beforeWrite(nullptr), 0);
  EXPECT_EQ(empty.verify(), 0);
  EXPECT_EQ(empty.hasReference(), 0);

  // A missing value reads as 0, so only a checksum of 0 verifies; verify adds the empty child.
  metaTreePtrT doc = parse("DOC { MOCRC }");
  metaObjectCRCC unstored(child(doc, 0), 0);
  EXPECT_EQ(unstored.verify(), metaTreeCrcC(doc, 1).crc() == 0 ? 1 : 0);
  EXPECT_EQ(textOf(child(doc, 0)), "MOCRC { CRCVALUE }");
}

TEST_F(Checksum, DeepTreeIsWalkedWithoutRecursion) {
  metaTreePtrT root = parse("DOC { MOCRC }");
  metaTreePtrT node = root;
  for (int i = 0; i < 100000; ++i) node = metaTreeCreateChildAt(node, mzComStringC("L"), -1);
  const metaTreeCrcC crc(root, 1);
  EXPECT_EQ(crc.text().length(), 3 + 100000);
  EXPECT_EQ(metaObjectCRCC(child(root, 0), 0).beforeWrite(nullptr), 1);
}

// Checksums stored deep in a tree, in plain data and inside a reference's data: each checksum is
// that of the text worked out by hand (the reference's data gives the empty text, CRC 0).
TEST_F(Checksum, DeepChecksumsStoredBeforeWriting) {
  constexpr int kLevels = 3000, kChecksums = 1200;
  for (const bool inReference : {false, true}) {
    metaTreePtrT root = parse(inReference ? "DOC { MOREF { REFTRGPTR } }" : "DOC");
    metaTreePtrT node = inReference ? child(child(root, 0), 0) : root;
    std::vector<metaTreePtrT> checksums;
    for (int level = 1; level <= kLevels; ++level) {
      node = metaTreeCreateChildAt(node, mzComStringC("L"), -1);
      if (level > kLevels - kChecksums) checksums.push_back(metaTreeCreateChildAt(node, mzComStringC("MOCRC"), -1));
    }
    metaObjectC(root, 0).toString();  // the write preparation stores every checksum
    for (int k = 0; k < kChecksums; ++k) {
      // The checksum's parent and the levels below it: one "L" each; the checksums are left out.
      const std::string text(static_cast<size_t>(kChecksums - k), 'L');
      const uint32_t expected = inReference ? 0u : metaTreeCrcC::crc32(text.data(), uint32_t(text.size()));
      int32_t found = 0;
      ASSERT_EQ(uint32_t(metaObjectCRCC(checksums[size_t(k)], 0).getCrcValue(found)), expected) << inReference << k;
      ASSERT_EQ(found, 1);
    }
  }
}

// One checksum among 100,000 siblings, each with a value below it: the write's conversion copies
// the wide list whole and in order, and what is written reads back as the tree with its checksum.
TEST_F(Checksum, OneChecksumAmongAHundredThousandSiblingsIsWrittenWhole) {
  constexpr int kSiblings = 100000;
  metaTreePtrT root = parse("DOC { MOCRC }");
  for (int i = 0; i < kSiblings; ++i) {
    metaTreePtrT v = metaTreeCreateChildAt(root, mzComStringC("V"), -1);
    metaTreeAppend(metaTreeNewIntNode(i), v);
  }
  const metaObjectC loaded = metaObjectC::fromString(metaObjectC(root, 0).toString(), 1);
  ASSERT_TRUE(loaded.getNode());
  EXPECT_EQ(metaTreeChainLength(metaTreeGetFirstChild(loaded.getNode())), kSiblings + 1);
  EXPECT_EQ(metaTreeNodesEqual(loaded.getNode(), root, 1), 1);
  EXPECT_EQ(metaObjectCRCC(child(loaded.getNode(), 0), 0).verify(), 1);
  EXPECT_EQ(textOf(child(loaded.getNode(), kSiblings)), "V { 99999 }");
}

}  // namespace
