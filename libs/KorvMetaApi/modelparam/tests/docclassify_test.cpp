// Document classification records: the record views, and building them from a model instance's
// classification (ownership of the built list, reuse of records by classification name, records
// for references that do not resolve), up to the annotation search by class reference.
#include <string>

#include "KorvMetaApi/model3d/m3dannotation.h"
#include "KorvMetaApi/modelparam/m3dparamdocclassify.h"
#include "paramfixture.h"

using namespace metatest;
using namespace paramtest;

namespace {

// The records expected for model instance 0. Entry instances I1 and I2 share the classification
// name "DIN" and so one record, while "C1" under "ISO" gets its own. I2 has no value instances but
// still carries an empty variable list. The variable of I3 has a value reference that does not
// resolve: its id and name are empty, its value "x" is kept.
const char* const kM8x20Records = R"(DOCCLASSIFYLIST {
  DOCCLASSIFYINFO { NAME { "DIN" } DOCCLASSIFYIDLIST {
    DOCCLASSIFYIDINFO { CLASSID { "C1" } INSTID { "I1" } DOCCLASSIFYVARLIST {
      DOCCLASSIFYVARINFO { VARID { "D" } VARNAME { "Diameter" } VALUE { "8" } UNIT { "mm" } }
      DOCCLASSIFYVARINFO { VARID { "L" } VARNAME { "Length" } VALUE { "20" } UNIT { "mm" } } } }
    DOCCLASSIFYIDINFO { CLASSID { "C2" } INSTID { "I2" } DOCCLASSIFYVARLIST } } }
  DOCCLASSIFYINFO { NAME { "ISO" } DOCCLASSIFYIDLIST {
    DOCCLASSIFYIDINFO { CLASSID { "C1" } INSTID { "I3" } DOCCLASSIFYVARLIST {
      DOCCLASSIFYVARINFO { VARID { "" } VARNAME { "" } VALUE { "x" } UNIT { "" } } } } } }
})";

class DocClassify : public MetaTest {
 protected:
  void SetUp() override {
    MetaTest::SetUp();
    root = parse(kClassifiedDocument);
    doc = m3dParamDocumentC(root, 0);
  }
  metaTreePtrT root = nullptr;
  m3dParamDocumentC doc;
};

TEST_F(DocClassify, RecordViewsReadWriteAndIndex) {
  metaTreePtrT node = parse(R"(DOCCLASSIFYLIST { DOCCLASSIFYINFO { NAME { "A" } } OTHER
    DOCCLASSIFYINFO { NAME { "B" } DOCCLASSIFYIDLIST { DOCCLASSIFYIDINFO { CLASSID { "X" }
      DOCCLASSPARENTLST { "P1" "P2" } } } } })");
  // OTHER stands between the two records, so "B" is the third child but has index 1; the index
  // counts matching records only.
  mDocClassifyListC list(node, 0);
  EXPECT_EQ(list.getInfoCount(), 2) << "only records of the element key";
  EXPECT_EQ(str(list.getInfo(1).getName()), "B");
  EXPECT_EQ(str(list.getInfo(-1).getName()), "B");
  EXPECT_FALSE(list.getInfo(2).isValid());
  EXPECT_FALSE(list.getInfo(-2).isValid());

  mDocClassifyIdInfoC idInfo = list.getInfo(1).getIdList().getIdInfo(0);
  bool found = true;
  EXPECT_EQ(str(idInfo.getInstId(&found)), "");
  EXPECT_FALSE(found);
  EXPECT_EQ(str(idInfo.getParentList().get(1)), "P2");
  // Unlike the variable list used below, a parent list is not made on demand: a record without one
  // gives an invalid view.
  EXPECT_FALSE(list.getInfo(0).getIdList().addIdInfo().getParentList().isValid());

  // The parsed id record has no variable list. Asking for it here creates the node, and the later
  // getVarList reaches that same node, which is why the value is found again. The second setValue
  // replaces the first text instead of adding another.
  mDocClassifyVarInfoC var = idInfo.getVarList().addVarInfo();
  var.setValue(s("12.50"));
  var.setValue(s("12.5"));
  var.setUnit(s("mm"));
  EXPECT_EQ(str(idInfo.getVarList().getVarInfo(0).getValue()), "12.5");
  // Both sides go through textOf, so the comparison does not depend on how the literal is spaced.
  EXPECT_EQ(textOf(metaObjectC(var.getNode(), 0).findChild(s("UNIT"))), textOf(parse(R"(UNIT { "mm" })")));

  // Nothing is created under a view without node.
  const uint64_t live = liveNodes();
  EXPECT_FALSE(mDocClassifyListC().addInfo().isValid());
  mDocClassifyInfoC().setName(s("A"));
  EXPECT_FALSE(mDocClassifyIdInfoC().getVarList().addVarInfo().isValid());
  EXPECT_EQ(liveNodes(), live);
}

TEST_F(DocClassify, BuiltListFollowsTheInstanceReferences) {
  const mDocClassifyListC list = doc.getModelInstance(0).getDocClassifyList();
  ASSERT_TRUE(list.isValid());
  EXPECT_FALSE(list.isOwned()) << "the caller keeps the free node";
  // No parent means the list is not yet part of any tree, so somebody has to release it or link
  // it.
  EXPECT_EQ(metaTreeGetParent(list.getNode()), nullptr);
  keep(list.getNode());  // released at the end of the test
  // Comparing the whole text checks record order, nesting and empty fields in one step.
  EXPECT_EQ(textOf(list.getNode()), textOf(parse(kM8x20Records)));

  // Linked into a tree, the list belongs to the tree; dropping the view changes nothing.
  metaTreePtrT holder = parse("DOCATTRS");
  {
    mDocClassifyListC empty = doc.getModelInstance(2).getDocClassifyList();
    EXPECT_EQ(textOf(empty.getNode()), "DOCCLASSIFYLIST");
    // From here the tree holds the node, so it is not handed to keep() as the first list was; that
    // would give it two owners.
    metaObjectC(holder, 0).appendChild(empty.getNode());
  }
  EXPECT_EQ(mDocClassifyListC(metaObjectC(holder, 0).findChild(s("DOCCLASSIFYLIST")), 0).getInfoCount(), 0);
}

TEST_F(DocClassify, FillingReusesRecordsOfTheSameName) {
  metaTreePtrT node = parse(R"(DOCCLASSIFYLIST {
    DOCCLASSIFYINFO { NAME { "din" } }
    DOCCLASSIFYINFO { NAME { "DIN" } DOCCLASSIFYIDLIST { DOCCLASSIFYIDINFO { CLASSID { "parsed" } } } } })");
  // "din" comes first in the list, so a comparison that ignored letter case would pick index 0 and
  // the checks on index 1 would fail.
  mDocClassifyListC list(node, 0);
  m3dParamModelInstanceC m8x30 = doc.getModelInstance(1);
  m8x30.fillDocClassifyList(list);
  m8x30.fillDocClassifyList(list);
  ASSERT_EQ(list.getInfoCount(), 2) << "the record named in other letter case is not reused";
  // One parsed id record plus one from each of the two fills makes 3. Only the classification
  // record is reused; the id records below it are not compared with those already there, so
  // filling the same list twice doubles them.
  mDocClassifyIdListC ids = list.getInfo(1).getIdList();
  ASSERT_EQ(ids.getIdInfoCount(), 3) << "every fill appends its id records again";
  EXPECT_EQ(str(ids.getIdInfo(0).getClassId()), "parsed");
  // Index 0 is the parsed record, so the loop starts behind it.
  for (int32_t i = 1; i < 3; ++i) {
    mDocClassifyIdInfoC idInfo = ids.getIdInfo(i);
    EXPECT_EQ(str(idInfo.getInstId()), "I4");
    mDocClassifyVarListC vars = idInfo.getVarList();
    ASSERT_EQ(vars.getVarInfoCount(), 2) << "the value instance is listed twice";
    EXPECT_EQ(str(vars.getVarInfo(1).getVarName()), "Diameter");
    EXPECT_EQ(str(vars.getVarInfo(1).getValue()), "10");
  }
  // An instance without node adds nothing and leaves the records already in the list as they were.
  const std::string before = textOf(node);
  m3dParamModelInstanceC().fillDocClassifyList(list);
  EXPECT_EQ(textOf(node), before);
}

TEST_F(DocClassify, BuiltRecordFindsTheAnnotationOfItsClassReference) {
  // Both annotations carry the class name "Screw", so only class id and instance id can tell them
  // apart.
  metaTreePtrT set = parse("ANNOTATIONSETFACE { ANNOTATIONFACE { } ANNOTATIONFACE { } }");
  auto reference = [](const char* classId, const char* instId) {
    auto property = [](const std::string& name, const std::string& value) {
      return "RCIPS { NAME { \"" + name + "\" } VALUE { \"" + value + "\" } }";
    };
    return "RCCINS { NAME { \"ECLASSREF\" } RCIPL { " + property("CLASSNAME", "Screw") + property("CLASSID", classId) +
           property("INSTID", instId) + " } }";
  };
  const std::string texts[] = {reference("C1", "I3"), reference("C2", "I2")};
  for (int i = 0; i < 2; ++i) {
    // The reference is stored as one string below "FACD", not as child nodes, so the search has to
    // read the properties out of that text.
    metaObjStrC(metaObjectC(child(set, i), 0).getOrCreateChild("FACD"), 0).set(mzComStringC(texts[i].c_str()));
  }
  const mDocClassifyListC list = doc.getModelInstance(0).getDocClassifyList();
  keep(list.getNode());
  // Record 0 is "DIN" and its id record 1 holds "C2" with "I2", the pair written into the second
  // annotation. The expected hit is therefore child 1, and "C1" with "I3" must not match.
  mDocClassifyIdInfoC c2 = list.getInfo(0).getIdList().getIdInfo(1);
  const pageMemC<m3dAnnotationC> found = m3dAnnotationSetC(set, 0).findAnnotationsByClassReference(s("Screw"), c2);
  ASSERT_EQ(found.count(), 1);
  EXPECT_EQ(found[0].getNode(), child(set, 1));
}

}  // namespace
