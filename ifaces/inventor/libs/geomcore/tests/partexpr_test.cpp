// Part expressions and the creation options' attribute map read from a part document.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "KorvMetaApi/metaread/metatree.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"

namespace {

// The fixture owns the parsed tree: parse() stores the root and TearDown releases it. Call parse()
// once per test, since a second call would overwrite the root before it is released, and use the
// returned objects only while the test runs.
class PartExpr : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
    setenv("BRELLIX_NOSTARTENV", "1", 1);
  }
  void TearDown() override { metaTreeReleaseNode(m_root); }
  metaObjectC parse(const char* text) {
    m_root = metaTreeFromString(mzComStringC(text));
    return metaObjectC(m_root, 0);
  }
  metaTreePtrT m_root = nullptr;
};

TEST_F(PartExpr, ExpressionsWithTheirVariablesAndTheAttributeMapOfAPartDocument) {
  // The attribute map holds the key "Set" twice and puts a node that is not a PAIR, but has the
  // key "Other", before the real "Other" pair. This tests both duplicates and foreign nodes.
  metaObjectC part = parse(
      "PART { PARTEXPR { PARTEXPRREFS {"
      "  PARTEXPRREF { EXPR { \"L\" } PARTEXPRREFDEP { \"L\" } }"
      "  PARTEXPRREF { EXPR { \"B*2+C\" } PARTEXPRREFDEP { \"B\" \"C\" } } } }"
      " CREAOPTS { CREAOPTATTRMAP {"
      "  PAIR { CREAOPTATTRMAPKEY { \"Set\" } EXTATTRLIST { EXTATTRSTR { NAME { \"first\" } } } }"
      "  NOTAPAIR { CREAOPTATTRMAPKEY { \"Other\" } }"
      "  PAIR { CREAOPTATTRMAPKEY { \"Other\" } EXTATTRLIST { } }"
      "  PAIR { CREAOPTATTRMAPKEY { \"Set\" } EXTATTRLIST { EXTATTRSTR { NAME { \"second\" } } } } } } }");
  m3dPartExprRefsC refs = getPartExpr(part).getRefs();
  ASSERT_EQ(refs.getCount(), 2);
  m3dPartExprRefC second = refs.getExprRef(1);
  // Starts at 0, so the 1 expected below must come from the call.
  int32_t found = 0;
  EXPECT_EQ(second.getExpression(&found), mzComStringC("B*2+C"));
  EXPECT_EQ(found, 1);
  metaObjListStrContainerC vars = second.getDependVars();
  ASSERT_EQ(vars.count(), 2);
  EXPECT_EQ(vars.get(0), mzComStringC("B"));
  EXPECT_EQ(vars.get(1), mzComStringC("C"));

  mDocumentCreationOptionsC opts(metaObjectC(part.findChild(mzComStringC("CREAOPTS")), 0), 0);
  mDocumentCreationOptionAttrMapC map = opts.getAttrMap();
  mDocumentCreationOptionAttrPairC set = map.findPair(mzComStringC("Set"));
  ASSERT_TRUE(set.getNode());
  EXPECT_EQ(set.getValue().getAttribute(0).getName(), mzComStringC("first"));  // the first of two
  // Index 1 is the third child of the map: NOTAPAIR is left out of the pair index as well as of
  // the key search.
  EXPECT_EQ(map.findPair(mzComStringC("Other")).getNode(), map.getPair(1).getNode());
  EXPECT_FALSE(map.findPair(mzComStringC("set")).getNode());  // letter case counts
  EXPECT_FALSE(map.findPair(mzComStringC("None")).getNode());
}

TEST_F(PartExpr, APartWithoutExpressionsGetsAnEmptyStructure) {
  metaObjectC part = parse("PART { }");
  EXPECT_EQ(getPartExpr(part).getRefs().getCount(), 0);
  // Asking for the expressions changes the tree: the part was parsed without a PARTEXPR node and
  // has one after getPartExpr.
  EXPECT_TRUE(part.findChild(mzComStringC("PARTEXPR")));
}

}  // namespace
