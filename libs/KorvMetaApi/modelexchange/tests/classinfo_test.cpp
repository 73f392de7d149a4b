// Classification information: text and tree forms, and the lookups over the records.
#include <gtest/gtest.h>

#include <string>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/modelexchange/mclassinfo.h"

namespace {

using metatest::str;

// The first record holds the class BRXPHYPROP itself, so a lookup in "brx" that strays outside its
// own record would show. In "brx", STEELPROPS has BRXPHYPROP only as a parent, and BRXDENSITY
// occurs twice to show which one a search by name takes.
const char* const kList =
    "DOCCLASSIFYLIST {"
    " DOCCLASSIFYINFO { NAME { \"other\" } DOCCLASSIFYIDLIST { DOCCLASSIFYIDINFO { CLASSID { \"BRXPHYPROP\" } } } }"
    " DOCCLASSIFYINFO { NAME { \"brx\" } DOCCLASSIFYIDLIST {"
    "  DOCCLASSIFYIDINFO { CLASSID { \"SCREW\" } DOCCLASSIFYVARLIST {"
    "   DOCCLASSIFYVARINFO { VARID { \"V1\" } VARNAME { \"LENGTH\" } VALUE { \"20\" } } } }"
    "  DOCCLASSIFYIDINFO { CLASSID { \"STEELPROPS\" } DOCCLASSPARENTLST { \"BASE\" \"BRXPHYPROP\" }"
    "   DOCCLASSIFYVARLIST {"
    "    DOCCLASSIFYVARINFO { VARID { \"D1\" } VARNAME { \"BRXMASSEXACT\" } VALUE { \"0.25\" } }"
    "    DOCCLASSIFYVARINFO { VARID { \"D2\" } VARNAME { \"BRXDENSITY\" } VALUE { \"7.85\" } }"
    "    DOCCLASSIFYVARINFO { VARID { \"D3\" } VARNAME { \"BRXDENSITY\" } VALUE { \"9.99\" } } } }"
    " } } }";

class ClassInfo : public metatest::MetaTest {
 protected:
  // Parses afresh on each call, so no test sees changes made by another; the view does not own the
  // tree.
  mDocClassifyListC list() { return mDocClassifyListC(parse(kList), 0); }
};

TEST_F(ClassInfo, LookupByNameIsCaseSensitive) {
  mDocClassifyListC l = list();
  EXPECT_EQ(str(l.getInfoByName(mzComStringC("brx")).getName()), "brx");
  EXPECT_FALSE(l.getInfoByName(mzComStringC("BRX")).isValid());
  EXPECT_FALSE(mDocClassifyListC().getInfoByName(mzComStringC("brx")).isValid());
}

TEST_F(ClassInfo, EntriesOfAClassIncludeThoseThatNameItAsParent) {
  mDocClassifyListC l = list();
  mDocClassifyInfoC brx = l.getInfoByName(mzComStringC("brx"));
  // The index counts the matching entries. STEELPROPS matches through its parent list and is the
  // only match in this record, so 1 and -1 both give an empty view.
  mDocClassifyIdInfoC phys = brx.getIdInfo(mzComStringC("BRXPHYPROP"), 0);
  ASSERT_TRUE(phys.isValid());
  EXPECT_EQ(str(phys.getClassId()), "STEELPROPS");
  EXPECT_FALSE(brx.getIdInfo(mzComStringC("BRXPHYPROP"), 1).isValid());
  EXPECT_FALSE(brx.getIdInfo(mzComStringC("BRXPHYPROP"), -1).isValid());
  EXPECT_EQ(brx.findIdInfos(mzComStringC("SCREW")).count(), 1);
  EXPECT_EQ(brx.findIdInfos(mzComStringC("screw")).count(), 0);
  EXPECT_EQ(brx.findIdInfos(mzComStringC("BASE")).count(), 1);
  // An entry without parent list gains none from the test.
  mDocClassifyIdInfoC screw = brx.getIdInfo(mzComStringC("SCREW"), 0);
  EXPECT_FALSE(screw.isOfClass(mzComStringC("BASE")));
  EXPECT_FALSE(screw.hasChild("DOCCLASSPARENTLST"));
}

TEST_F(ClassInfo, VariableValuesWithDefaults) {
  mDocClassifyListC l = list();
  mDocClassifyInfoC brx = l.getInfoByName(mzComStringC("brx"));
  mDocClassifyIdInfoC phys = brx.getIdInfo(mzComStringC("BRXPHYPROP"), 0);
  EXPECT_EQ(str(phys.getVarValueByName(mzComStringC("BRXDENSITY"), mzComStringC("0"))), "7.85");  // the first
  // The variable does not exist, so the default comes back. In the same way "d3" below misses
  // "D3", since identifications compare with case.
  EXPECT_EQ(str(phys.getVarValueByName(mzComStringC("BRXVOLUMEEXACT"), mzComStringC("0"))), "0");
  EXPECT_EQ(str(phys.getVarValueById(mzComStringC("D3"), mzComStringC("0"))), "9.99");
  EXPECT_EQ(str(phys.getVarValueById(mzComStringC("d3"), mzComStringC("x"))), "x");
  EXPECT_TRUE(mDocClassifyVarInfoC::isVarInfo(phys.getVarByName(mzComStringC("BRXMASSEXACT"))));
  EXPECT_FALSE(phys.getVarByName(mzComStringC("NONE")).isValid());
  mDocClassifyIdInfoC none;
  EXPECT_EQ(str(none.getVarValueByName(mzComStringC("BRXDENSITY"), mzComStringC("0"))), "0");
  EXPECT_FALSE(mDocClassifyVarInfoC::isVarInfo(phys));
}

TEST_F(ClassInfo, EntryByVariableValue) {
  mDocClassifyListC l = list();
  mDocClassifyInfoC brx = l.getInfoByName(mzComStringC("brx"));
  // The second argument names the child that picks the variable, "VARNAME" or "VARID", and the
  // last is the value it must have. LENGTH is "20", so asking for "21" finds nothing.
  mDocClassifyIdInfoC hit = brx.findIdInfoByVar(mzComStringC("BRXPHYPROP"), mzComStringC("VARNAME"),
                                            mzComStringC("BRXMASSEXACT"), mzComStringC("0.25"));
  EXPECT_EQ(str(hit.getClassId()), "STEELPROPS");
  EXPECT_FALSE(brx.findIdInfoByVar(mzComStringC("SCREW"), mzComStringC("VARNAME"), mzComStringC("LENGTH"),
                               mzComStringC("21"))
                   .isValid());
  EXPECT_TRUE(brx.findIdInfoByVar(mzComStringC("SCREW"), mzComStringC("VARID"), mzComStringC("V1"),
                              mzComStringC("20"))
                  .isValid());
}

TEST_F(ClassInfo, TextIsParsedOnceAndKeptInStepWithTheText) {
  metaTreePtrT root = parse("DOCATTR { }");
  mDocumentAttrC attrs(root, 0);
  const mzComStringC text = mDocClassifyListC(parse(kList), 0).toString(1, 0);
  setClassificationInfo(attrs, text);
  EXPECT_FALSE(attrs.hasChild("DOCCLASSIFYLIST"));  // nothing parsed yet
  mDocClassifyListC first = getClassifyList(attrs);
  ASSERT_TRUE(first.isValid());
  EXPECT_EQ(first.count(), 2);
  // The first call stores the parsed list as a child of the attributes; the second has to return
  // that same node and add no other list.
  EXPECT_EQ(getClassifyList(attrs).getNode(), first.getNode());
  EXPECT_EQ(attrs.countChildrenWithKey(mzComStringC("DOCCLASSIFYLIST")), 1);

  // New text makes the kept list out of date. The next call has to give the one new record, not
  // the two old ones.
  setClassificationInfo(attrs, mzComStringC("DOCCLASSIFYLIST { DOCCLASSIFYINFO { NAME { \"new\" } } }"));
  mDocClassifyListC again = getClassifyList(attrs);
  ASSERT_EQ(again.count(), 1);
  EXPECT_TRUE(again.getInfoByName(mzComStringC("new")).isValid());
  EXPECT_EQ(str(getClassificationInfo(attrs)).find("new") != std::string::npos, true);
}

TEST_F(ClassInfo, BadTextGivesAnEmptyListThatIsKept) {
  // Empty text, text that does not parse and a tree with another root key are treated alike. The
  // second getClassifyList call in the loop would add a third child if the empty list were not
  // kept.
  const char* texts[] = {"", "DOCCLASSIFYLIST { unbalanced", "OTHER { NAME { \"x\" } }"};
  for (const char* t : texts) {
    mDocumentAttrC attrs(parse("DOCATTR { }"), 0);
    setClassificationInfo(attrs, mzComStringC(t));
    mDocClassifyListC l = getClassifyList(attrs);
    ASSERT_TRUE(l.isValid()) << t;
    EXPECT_TRUE(l.isKey(mzComStringC("DOCCLASSIFYLIST"))) << t;
    EXPECT_EQ(l.count(), 0) << t;
    getClassifyList(attrs);
    EXPECT_EQ(attrs.getChildCount(), 2) << t;  // the text and one kept list
  }
  // Without a node there is nowhere to keep a list, so this case gives an invalid view instead of
  // an empty list.
  mDocumentAttrC none;
  EXPECT_FALSE(getClassifyList(none).isValid());
  EXPECT_EQ(str(getClassificationInfo(none)), "");
}

TEST_F(ClassInfo, SetClassifyListWritesTextThatParsesBack) {
  mDocumentAttrC attrs(parse("DOCATTR { CLASSIFICATIONINFO { \"DOCCLASSIFYLIST { }\" } }"), 0);
  mDocClassifyListC kept = getClassifyList(attrs);
  EXPECT_EQ(kept.count(), 0);
  mDocClassifyListC source = list();
  setClassifyList(attrs, source);
  // kept was taken before the call and now counts 2, so the list is refilled in its own node.
  // Putting another node in its place would leave earlier views behind.
  EXPECT_EQ(kept.count(), 2);
  mDocClassifyListC reparsed(keep(metaTreeFromString(getClassificationInfo(attrs))), 0);
  // compareNode gives nonzero for equal trees. The text and the kept list are checked separately,
  // as setClassifyList has to update both.
  EXPECT_NE(reparsed.compareNode(source, 1), 0);
  EXPECT_NE(kept.compareNode(source, 1), 0);
}

}  // namespace
