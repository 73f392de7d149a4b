// The numbers of a document checked before a build: what is refused, what is passed over because
// it is no geometry, and the item each error names.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <limits>
#include <string>

#include "KorvMetaApi/metaread/metatree.h"
#include "ifaces/inventor/libs/geomcore/builderror.h"
#include "ifaces/inventor/libs/geomcore/docnumbers.h"

namespace {

// Exercises two checks on a parsed document: checkDocumentSizes, which bounds geometric numbers,
// and checkDocumentNumbers, which refuses NaN and infinity in any place. Each case goes through
// tree() and refusalOf(), and the resulting text is compared, empty meaning that the check passed.
// The fixture owns one tree at a time: tree() releases the previous root, so nodes from an earlier
// call must not be used after the next, and TearDown releases the last one. SetUp sets the
// environment before any text is made.
class DocNumbers : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
    setenv("BRELLIX_NOSTARTENV", "1", 1);
  }
  void TearDown() override {
    if (m_root) metaTreeReleaseNode(m_root);
  }
  metaTreePtrT tree(const std::string& text) {
    if (m_root) metaTreeReleaseNode(m_root);
    m_root = metaTreeFromString(mzComStringC(text.c_str()));
    EXPECT_NE(m_root, nullptr) << text;
    return m_root;
  }
  // The text of the error `check` raises, empty when it passes.
  template <class Check>
  static std::string refusalOf(Check check, metaTreePtrT root) {
    // Only errorC becomes text; any other exception leaves the helper and fails the test.
    try {
      check(root);
    } catch (const errorC& e) {
      return e.what();
    }
    return {};
  }

  metaTreePtrT m_root = nullptr;
};

// A part whose items hold `items`, with numbers of other kinds around them.
std::string sizedPart(const std::string& items) {
  return "PART { NAME { \"P\" } DOCNR { 123456789 } CREAOPTS { CREAOPTSETS { CREAOPTSET { KEY { \"Mass\" } VAL { 1e20 } } } }\n"
         "PARTATTR { WEIGHT { 5e12 } } PARTPREFS { UNITBASE { 10 } }\n"
         "ITEMS { CRCTYPE { 0 } CRCVALUE { -2000000000 } " + items + " } }";
}

TEST_F(DocNumbers, SizesBeyondTheBoundAreRefusedOnlyWhereTheyAreGeometry) {
  // The bound is inclusive and applies to the magnitude: -1e6 and 1e6 pass, 1000000.1 and -3e7 do
  // not. The message shows 1000000.1 as 1e+06 because six significant digits are printed. The
  // assembly cases give no unit base, and their numbers count as cm unchanged.
  const struct {
    const char* name;
    std::string document;
    std::string refused;  // empty: passes
  } cases[] = {
      {"at the bound", sizedPart("SKETCH { NAME { \"S\" } LOOP { LINE { POINT { -1e6 0 } POINT { 1e6 0 } } } }"), ""},
      {"just beyond it", sizedPart("SKETCH { NAME { \"S\" } LOOP { LINE { POINT { 0 0 } POINT { 1000000.1 0 } } } }"),
       "The sketch \"S\" has a coordinate of POINT of 1e+06 cm (line 3) once its unit base is applied: sizes and "
       "positions are built up to 1e+06 cm (10 km)"},
      {"a drilling's depth", sizedPart("DRILLING { NAME { \"D\" } DEPTH { -3e7 } }"),
       "The drilling \"D\" has a value of DEPTH of -3e+07 cm (line 3)"},
      {"a tool document's items",
       sizedPart("TOOLDOCS { TOOLDOC { PART { NAME { \"Tool\" } ITEMS { BASE { NAME { \"T\" } PARAM { 5e6 0 0 } } } } } }"),
       "The feature \"T\" has a value of PARAM of 5e+06 cm"},
      {"a member's placement",
       "ASSEMBLY { NAME { \"A\" } MEMBER { MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 2e6 1 } PART { NAME { \"M\" } } } }",
       "The member \"M\" has a matrix entry of 2e+06 cm (line 1)"},
      {"a mate's offset", "ASSEMBLY { NAME { \"A\" } MATES { TRANSZ { VALUE { 4e6 } } } }",
       "The assembly \"A\" has a value of VALUE of 4e+06 cm"},
      {"a connection point", "PART { NAME { \"P\" } CONNECT { CONNPOINT { NAME { \"C\" } POINT3D { 0 0 7e6 } } } }",
       "The connection point \"C\" has a coordinate of POINT3D of 7e+06 cm"},
      {"numbers of other kinds",
       sizedPart("ANNOTATIONSETS { ANNOTATIONSETCOSDRAWS { COSSKETCHOWNERPARTNR { 987654321 } } } DOCNR { 1e9 }"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string said = refusalOf(checkDocumentSizes, tree(c.document));
    // A refusal is compared only up to the length of the expected text, so a case may stop before
    // the common ending. Passing needs its own branch, since an empty prefix would match any
    // message.
    if (c.refused.empty())
      EXPECT_EQ(said, "");
    else
      EXPECT_EQ(said.substr(0, c.refused.size()), c.refused) << said;
    EXPECT_EQ(refusalOf(checkDocumentNumbers, m_root), "");  // all finite
  }
}

TEST_F(DocNumbers, ANumberThatIsNotFiniteIsRefusedWhereverItIs) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    const char* document;
    std::string refused;
  } cases[] = {
      {"a creation option", "PART { NAME { \"P\" } CREAOPTS { CREAOPTSET { VAL { +nan } } } }",
       "The part \"P\" has a value of VAL that is not a number (line 1)"},
      {"a pattern's sketch", "PART { ITEMS { FEATPATTERN { NAME { \"Grid\" }\nFPSKETCH { MAT { 1 0 -inf } } } } }",
       "The pattern \"Grid\" has a matrix entry that is infinite (-inf) (line 2)"},
      {"an unnamed member's document", "ASSEMBLY { MEMBER { PART { PARTPREFS { UNITBASE { +inf } } } } }",
       "The part has a unit base that is infinite (+inf) (line 1)"},
      {"a member without names", "ASSEMBLY { MEMBER { MAT { +nan } PART { } } }",
       "The member has a matrix entry that is not a number (line 1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusalOf(checkDocumentNumbers, tree(c.document)), c.refused);
  }

  // Made in memory: a key holding the value itself, no line to name.
  metaTreePtrT root = tree("DRAWING { NAME { \"Plan\" } FIGURE { NAME { \"Door\" } } }");
  // The root's first child is NAME, so the figure is the sibling after it.
  metaTreePtrT figure = metaTreeGetNextSibling(metaTreeGetFirstChild(root));
  metaTreePtrT height = metaTreeNewDoubleNode(inf);
  metaTreeSetName(height, mzComStringC("HEIGHT"));
  metaTreeAppend(height, figure);
  EXPECT_EQ(refusalOf(checkDocumentNumbers, root), "The figure \"Door\" has a value of HEIGHT that is infinite (+inf)");
  // The same node is changed in place, so the second check has to read the value afresh.
  metaTreeSetDouble(height, nan);
  EXPECT_EQ(refusalOf(checkDocumentNumbers, root), "The figure \"Door\" has a value of HEIGHT that is not a number");
}

TEST_F(DocNumbers, AWalkTakesNoStackPerLevel) {
  // 100,000 levels: a walk that recursed would overflow the stack (the reader takes none per level).
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "ITEMS { ";
  // The only number sits at the very bottom, so the size check can report it only if its walk got
  // through all the levels. Being finite, it passes the other check.
  text += "POINT { 2e6 } ";
  for (int i = 0; i < 100000; ++i) text += "} ";
  metaTreePtrT root = tree(text);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(refusalOf(checkDocumentNumbers, root), "");
  EXPECT_NE(refusalOf(checkDocumentSizes, root).find("a coordinate of POINT of 2e+06 cm"), std::string::npos);
}

}  // namespace
