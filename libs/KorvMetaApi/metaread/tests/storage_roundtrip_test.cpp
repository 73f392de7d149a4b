// Documents with references and checksums: writing a loaded document and loading it again gives
// the same text, the references find the same nodes and the checksums still verify.
#include <gtest/gtest.h>

#include <string>

#include "KorvMetaApi/metaread/metachecksum.h"
#include "KorvMetaApi/metaread/metareference.h"
#include "metatest.h"

namespace {

using metatest::child;
using metatest::str;

class StorageRoundTrip : public metatest::MetaTest {
 protected:
  // The tree of a text, loaded with the load passes and released at the end of the test.
  metaTreePtrT load(const std::string& text) {
    const metaObjectC view = metaObjectC::fromString(mzComStringC(text.c_str()), 0);
    EXPECT_TRUE(view.isValid()) << text;
    return keep(view.getNode());
  }
  static std::string write(metaTreePtrT root) { return str(metaObjectC(root, 0).toString()); }
};

TEST_F(StorageRoundTrip, WrittenTextIsAFixedPointOfLoading) {
  const char* documents[] = {
      // A reference inside another reference's subtree (R, position 2, is the inner one's target).
      "MOREF { R { MOREF { REFTRGPTR { SIZE { 4 } DATA { \"0w0000\" } } } } }",
      // A checksum of a reference's own binary data (position 6).
      "D { T { Z } MOCRC { MOREF { REFTRGPTR { SIZE { 4 } DATA { \"1w0000\" } } } } }",
      "DOC { A { B } MOCRC MOREF { REFTRGPTR { SIZE { 4 } DATA { \"0w0000\" } } } }",
      "DOC { MOREF { X { MOREF { Y { MOREF } } } } }",
  };
  for (const char* text : documents) {
    const std::string first = write(load(text));
    const std::string second = write(load(first));
    EXPECT_EQ(second, first) << text;
  }
}

TEST_F(StorageRoundTrip, ReferencesInsideReferencesKeepTheirTargets) {
  metaTreePtrT root = load("MOREF { R { MOREF { REFTRGPTR { SIZE { 4 } DATA { \"0w0000\" } } } } }");
  const auto inner = [](metaTreePtrT doc) { return child(child(doc, 0), 0); };
  ASSERT_EQ(metaObjectRefC(inner(root), 0).getTarget(), child(root, 0));
  metaTreePtrT again = load(write(root));
  EXPECT_EQ(metaObjectRefC(inner(again), 0).getTarget(), child(again, 0));
  metaTreePtrT third = load(write(again));
  EXPECT_EQ(metaObjectRefC(inner(third), 0).getTarget(), child(third, 0));
}

TEST_F(StorageRoundTrip, ChecksumOfAReferencesDataIsStable) {
  metaTreePtrT root = load("D { T { Z } MOCRC { MOREF { REFTRGPTR { SIZE { 4 } DATA { \"1w0000\" } } } } }");
  const metaTreePtrT mocrc = child(root, 1);
  const metaTreePtrT data = metaObjectRefC(child(mocrc, 0), 0).getTarget();
  ASSERT_EQ(str(metaTreeReadName(data)), "REFTRGPTR");
  EXPECT_EQ(metaTreeCrcC(data, 1).crc(), 0u);  // rewritten by every load and write: not covered
  EXPECT_EQ(metaTreeCrcC(child(data, 0), 1).crc(), 0u);

  metaTreePtrT loaded = load(write(root));
  EXPECT_EQ(metaObjectCRCC(child(loaded, 1), 0).verify(), 1);
  // The rest of the tree is checksummed as before.
  EXPECT_NE(metaTreeCrcC(child(root, 0), 1).crc(), 0u);
}

}  // namespace
