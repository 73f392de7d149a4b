// Classification of the parametric model: entries, values and their instances by position, the
// lookups by class id and value id, the reverse scans, and the results for references that do
// not resolve.
#include <vector>

#include "paramfixture.h"

using namespace metatest;
using namespace paramtest;

namespace {

// Each test parses the document anew, so references added or key nodes created by one test do not
// reach another. doc views root without owning it (flag 0). at() gives the node at a position of a
// document list, and the tests compare node pointers, so an equal copy at another position would
// not pass.
class ParamClassify : public MetaTest {
 protected:
  void SetUp() override {
    MetaTest::SetUp();
    root = parse(kClassifiedDocument);
    doc = m3dParamDocumentC(root, 0);
  }
  metaTreePtrT at(const char* list, int position) { return element(root, list, position); }

  metaTreePtrT root = nullptr;
  m3dParamDocumentC doc;
};

// The index passed to a getter counts within the entity's own reference list; the number found
// there is the position in the document list. The two differ for the second instance of c1: index
// 1 leads to PCLASSENTRYIS 3.
TEST_F(ParamClassify, ListsResolveThroughTheDocument) {
  m3dParamClassificationC din = doc.getClassification(0);
  EXPECT_EQ(din.getEntryCount(), 2);
  EXPECT_EQ(din.getEntry(1).getNode(), at("PCLASSENTRIES", 1));
  m3dParamClassificationEntryC c1 = din.getEntry(0);
  EXPECT_EQ(c1.getClassification().getNode(), din.getNode());
  EXPECT_EQ(c1.getValue(1).getNode(), at("PCLASSVALUES", 1));
  EXPECT_EQ(c1.getInstance(1).getNode(), at("PCLASSENTRYIS", 3));
  m3dParamClassificationValueC diameter = c1.getValue(0);
  EXPECT_EQ(str(diameter.getValueName()), "Diameter");
  EXPECT_EQ(diameter.getEntry().getNode(), c1.getNode());
  EXPECT_EQ(diameter.getInstance(1).getNode(), at("PCLASSVALUEIS", 2));
  m3dParamClassificationEntryInstanceC i1 = doc.getClassificationEntryInstance(0);
  EXPECT_EQ(str(i1.getInstanceId()), "I1");
  EXPECT_EQ(i1.getEntry().getNode(), c1.getNode());
  // Value and unit are held by the value instance itself, while value id and name are read through
  // its reference, here from PCLASSVALUES 1. The dangling instance in the next test shows the
  // difference.
  m3dParamClassificationValueInstanceC length = i1.getValueInstance(1);
  EXPECT_EQ(str(length.getValue()), "20");
  EXPECT_EQ(str(length.getUnit()), "mm");
  EXPECT_EQ(str(length.getValueId()), "L");
  EXPECT_EQ(str(length.getValueName()), "Length");
  EXPECT_EQ(length.getClassificationValue().getNode(), at("PCLASSVALUES", 1));
}

// Two outcomes are kept apart here: a reference that is missing or not a number reads as position
// 0 and does resolve, while an index or position outside its list gives a view without node.
TEST_F(ParamClassify, MissingReferencesReadZeroAndEndsGiveNoEntity) {
  m3dParamClassificationC din = doc.getClassification(0);
  EXPECT_FALSE(din.getEntry(2).isValid()) << "index equal to the count";
  EXPECT_FALSE(din.getEntry(-2).isValid());
  EXPECT_EQ(din.getEntry(-1).getNode(), at("PCLASSENTRIES", 1)) << "-1 is the last entry";
  m3dParamClassificationEntryC c1 = doc.getClassificationEntry(0);
  EXPECT_EQ(c1.getValue(-1).getNode(), at("PCLASSVALUES", 1));
  EXPECT_EQ(c1.getInstance(-1).getNode(), at("PCLASSENTRYIS", 3));
  m3dParamClassificationEntryC noClassId = doc.getClassificationEntry(4);
  EXPECT_FALSE(noClassId.getValue(0).isValid()) << "position past the end of the document list";

  // A missing single reference reads 0 and names the first classification; its key node is created.
  bool found = true;
  // found starts as true so that the check after this call proves the call wrote it. The returned
  // 0 alone cannot tell a missing reference from a stored 0.
  EXPECT_EQ(noClassId.getClassificationRef(&found), 0);
  EXPECT_FALSE(found);
  EXPECT_EQ(noClassId.getClassification().getNode(), at("PCLASSES", 0));
  EXPECT_NE(metaObjectC(at("PCLASSENTRIES", 4), 0).findChild(s("PCLASSREF")), nullptr);
  // A list entry without a number names position 0 as well.
  m3dParamClassificationEntryInstanceC i2 = doc.getClassificationEntryInstance(1);
  // The list is empty before this add, so the number 1 takes index 0 and creates the list node
  // that the next statement looks up. The text node then lands at index 1, and resolving to
  // position 0 shows that it was read as 0 rather than as its neighbour's 1.
  i2.addValueInstanceReference(1);
  metaObjectC(metaObjectC(at("PCLASSENTRYIS", 1), 0).findChild(s("PCLASSVALUEIREFS")), 0)
      .appendChild(metaTreeNewStringNode(s("not a number")), 0);
  EXPECT_EQ(i2.getValueInstance(1).getNode(), at("PCLASSVALUEIS", 0));

  // With its reference leading nowhere, the id and name read as empty, but the instance's own
  // value "x" stays readable.
  m3dParamClassificationValueInstanceC dangling = doc.getClassificationValueInstance(3);
  EXPECT_FALSE(dangling.getClassificationValue().isValid());
  EXPECT_EQ(str(dangling.getValueId()), "");
  EXPECT_EQ(str(dangling.getValueName()), "");
  EXPECT_EQ(str(dangling.getValue()), "x");

  // An entity outside any document resolves nothing.
  metaTreePtrT loose = parse("PCLASSENTRYI { PCLASSENTRYREF { 0 } PCLASSVALUEIREFS { 0 } }");
  // Position 0 would be valid inside a document; it fails here because no document stands above
  // the parsed node.
  EXPECT_FALSE(m3dParamClassificationEntryInstanceC(loose, 0).getEntry().isValid());
  EXPECT_FALSE(m3dParamClassificationEntryInstanceC(loose, 0).getValueInstance(0).isValid());
}

TEST_F(ParamClassify, LookupsByIdTakeTheFirstWholeCaseSensitiveMatch) {
  struct Case {
    int classification;
    const char* classId;
    int entry;  // -1: none
  } cases[] = {
      {0, "C2", 1}, {1, "C1", 2}, {1, "c1", -1}, {0, "C", -1}, {0, "", -1}, {2, "", 4},
  };
  // The search covers just the entries listed by the given classification: "C1" is also the class
  // id of entry 0, yet classification 1 answers with entry 2. "c1" fails on letter case and "C"
  // because a prefix is no match. The empty id is compared like any other text, finding entry 4 in
  // classification 2 and nothing in classification 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.classId) + " in classification " + std::to_string(c.classification));
    m3dParamClassificationC classification = doc.getClassification(c.classification);
    m3dParamClassificationEntryC entry = classification.getEntryByClassId(s(c.classId));
    EXPECT_EQ(entry.getNode(), c.entry < 0 ? nullptr : at("PCLASSENTRIES", c.entry));
    // The document's lookup hands the same question to the classification.
    EXPECT_EQ(doc.getClassificationEntryByClassId(classification, s(c.classId)).getNode(), entry.getNode());
  }
  m3dParamClassificationEntryC c1 = doc.getClassificationEntry(0);
  EXPECT_EQ(c1.getValueByValueId(s("L")).getNode(), at("PCLASSVALUES", 1));
  EXPECT_FALSE(c1.getValueByValueId(s("l")).isValid());
  EXPECT_FALSE(c1.getValueByValueId(s("M")).isValid()) << "a value of another entry";

  EXPECT_EQ(doc.getClassificationEntryInstance(0).getValueInstanceByValueId(s("L")).getNode(), at("PCLASSVALUEIS", 1));
  // A value instance whose value does not resolve has no value id, not even the empty one.
  EXPECT_FALSE(doc.getClassificationEntryInstance(2).getValueInstanceByValueId(s("")).isValid());
  // The empty id does match an entry in classification 2, so this result comes from the missing
  // node, not from the id.
  EXPECT_FALSE(m3dParamClassificationC().getEntryByClassId(s("")).isValid());
}

TEST_F(ParamClassify, ReverseScansListEveryNamingEntry) {
  // The scan gives one result per reference, not per model: model 0 names the entry twice and is
  // returned twice. Callers that need distinct models have to drop the repeats themselves.
  EXPECT_EQ(nodesOf(doc.getClassificationEntry(0).getModels()),
            (std::vector<metaTreePtrT>{at("PMODELS", 0), at("PMODELS", 0)}));
  EXPECT_EQ(nodesOf(doc.getClassificationEntry(2).getModels()), std::vector<metaTreePtrT>{at("PMODELS", 1)});
  // Entry 3 is used by an entry instance of "M8x30"'s model only through its own lists: not a model's.
  EXPECT_TRUE(nodesOf(doc.getClassificationEntry(3).getModels()).empty());
  EXPECT_EQ(nodesOf(doc.getClassificationEntryInstance(0).getModelInstances()),
            std::vector<metaTreePtrT>{at("PMODELIS", 0)});
  // Repeats are kept here too, since entry instance 3 lists this value instance twice.
  EXPECT_EQ(nodesOf(doc.getClassificationValueInstance(2).getEntryInstances()),
            (std::vector<metaTreePtrT>{at("PCLASSENTRYIS", 3), at("PCLASSENTRYIS", 3)}));
  // An empty view is no node: it is not matched by references that resolve to nothing ("Nut" lists 9).
  EXPECT_EQ(m3dParamClassificationEntryC().getModels().count(), 0);
  EXPECT_EQ(m3dParamClassificationEntryInstanceC().getModelInstances().count(), 0);
  EXPECT_EQ(m3dParamClassificationValueInstanceC().getEntryInstances().count(), 0);
}

TEST_F(ParamClassify, AddsAppendAndReportWhetherTheyDid) {
  m3dParamClassificationEntryC c2 = doc.getClassificationEntry(1);
  EXPECT_TRUE(c2.addValueReference(0));
  // The entry had one value before, so the added reference is found at index 1.
  EXPECT_EQ(c2.getValueCount(), 2);
  EXPECT_EQ(c2.getValue(1).getNode(), at("PCLASSVALUES", 0));
  EXPECT_TRUE(doc.getClassificationEntryInstance(1).addValueInstanceReference(2));
  EXPECT_EQ(doc.getClassificationEntryInstance(1).getValueInstance(0).getNode(), at("PCLASSVALUEIS", 2));
  // A true result says only that a number was appended, not that it names an entry. Classification
  // 2 had one entry, so the -3 sits at index 1, where it resolves to nothing.
  EXPECT_TRUE(doc.getClassification(2).addEntryReference(-3)) << "no range check";
  EXPECT_FALSE(doc.getClassification(2).getEntry(1).isValid());

  // Counting the live nodes around the calls shows that an add refused for want of a node leaves
  // no half-built list or number behind.
  const uint64_t live = liveNodes();
  EXPECT_FALSE(m3dParamClassificationEntryC().addValueReference(5));
  EXPECT_FALSE(m3dParamClassificationC().addEntryReference(0));
  EXPECT_FALSE(m3dParamClassificationValueC().addInstanceReference(0));
  EXPECT_FALSE(m3dParamClassificationEntryC().addInstanceReference(0));
  EXPECT_FALSE(m3dParamClassificationEntryInstanceC().addValueInstanceReference(0));
  EXPECT_EQ(liveNodes(), live);
}

}  // namespace
