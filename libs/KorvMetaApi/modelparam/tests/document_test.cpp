// The parametric document: its twenty lists (counts, positions, appends), the lookups by name,
// type and content, the root model and selected instance, and the unit conversion and scaling
// reached directly and through the 3D document interface.
#include <functional>
#include <string>
#include <vector>

#include "paramfixture.h"

using namespace metatest;
using namespace paramtest;

namespace {

// Adds nothing to MetaTest. The empty class gives these tests a suite name of their own, while
// parsing and node keeping come from the base.
class ParamDocument : public MetaTest {};

// One row per document list: its key and its operations, so that every list is checked alike.
struct ListOpsS {
  // Key of the list node under the document root, also used as the trace label when a row fails.
  const char* key;
  std::function<int32_t(m3dParamDocumentC&)> count;
  // Hands out the bare node instead of the typed view, so that twenty view types fit one signature
  // and nullptr can stand for "no element there".
  std::function<metaTreePtrT(m3dParamDocumentC&, int32_t)> at;
  // The last argument is the owned flag for the view built around the node: with 0 the view only
  // borrows the node, with 1 it owns the node until the append takes it over.
  std::function<bool(m3dParamDocumentC&, metaTreePtrT, int)> add;
  std::function<metaTreePtrT(m3dParamDocumentC&)> list;
};

// X is pasted into four method names (getXCount, getX, addX, getXList), so a list can have a row
// only if the document offers all four. The view type comes from decltype(d.getX(0)); decltype
// does not evaluate its operand, so naming the type neither calls the getter nor touches the tree.
#define LIST_OPS(X, Key)                                                                            \
  ListOpsS {                                                                                        \
    Key, [](m3dParamDocumentC& d) { return d.get##X##Count(); },                                    \
        [](m3dParamDocumentC& d, int32_t i) { return d.get##X(i).getNode(); },                      \
        [](m3dParamDocumentC& d, metaTreePtrT n, int owned) {                                       \
          return d.add##X(decltype(d.get##X(0))(n, owned));                                         \
        },                                                                                          \
        [](m3dParamDocumentC& d) { return d.get##X##List().getNode(); }                             \
  }

// Built on the first call and shared afterwards. The test below expects exactly 20 children under
// the root after walking this table, one per distinct key, so adding a list means adding a row
// here and raising that number.
const std::vector<ListOpsS>& allLists() {
  static const std::vector<ListOpsS> lists = {
      LIST_OPS(Model, "PMODELS"),
      LIST_OPS(ModelInstance, "PMODELIS"),
      LIST_OPS(Feature, "PFEATS"),
      LIST_OPS(FeatureInstance, "PFEATIS"),
      LIST_OPS(FeatureVector, "PFEATVECS"),
      LIST_OPS(FeatureVectorDesc, "PFEATVECDESCS"),
      LIST_OPS(Location, "PLOCS"),
      LIST_OPS(Annotation, "PANNOS"),
      LIST_OPS(AnnotationInstance, "PANNOIS"),
      LIST_OPS(Attribute, "PATTRS"),
      LIST_OPS(AttributeInstance, "PATTRIS"),
      LIST_OPS(Attachment, "PATTACHS"),
      LIST_OPS(AttachmentInstance, "PATTACHIS"),
      LIST_OPS(Classification, "PCLASSES"),
      LIST_OPS(ClassificationEntry, "PCLASSENTRIES"),
      LIST_OPS(ClassificationEntryInstance, "PCLASSENTRYIS"),
      LIST_OPS(ClassificationValue, "PCLASSVALUES"),
      LIST_OPS(ClassificationValueInstance, "PCLASSVALUEIS"),
      LIST_OPS(RuntimeClass, "PRCCS"),
      LIST_OPS(RuntimeClassProperty, "PRCCPS"),
  };
  return lists;
}

// One document serves all rows. A list that stored its nodes under another list's key would
// therefore show up twice: the other row would not start at count 0, and the root would not end
// with 20 children.
TEST_F(ParamDocument, EveryListCountsReadsAndAppendsUnderItsOwnKey) {
  metaTreePtrT root = parse("PDOC");
  m3dParamDocumentC doc(root, 0);
  for (const ListOpsS& ops : allLists()) {
    SCOPED_TRACE(ops.key);
    EXPECT_EQ(ops.count(doc), 0);
    EXPECT_EQ(ops.at(doc, 0), nullptr);
    // Looked up only after count and at have run, because those two calls are the first use that
    // has to create the list node.
    const metaTreePtrT list = listNode(root, ops.key);
    ASSERT_NE(list, nullptr) << "the list node is created on first use";
    EXPECT_EQ(ops.list(doc), list);

    // A node of any key is linked itself, at the end; an owning view hands its node over.
    metaTreePtrT first = metaTreeNewElementNode(s("ANY"));
    // Flag 0 leaves the caller's pointer usable: first is compared again below, as the element at
    // position 0.
    EXPECT_TRUE(ops.add(doc, first, 0));
    // The owning view is a temporary that ends inside the add call. If it kept ownership after the
    // append, the node would go with it and the parent check below would look at a node that no
    // longer exists.
    EXPECT_TRUE(ops.add(doc, metaTreeNewElementNode(s("OTHER")), 1));
    EXPECT_EQ(ops.count(doc), 2);
    EXPECT_EQ(ops.at(doc, 0), first);
    EXPECT_EQ(metaTreeGetParent(ops.at(doc, 1)), list);
    EXPECT_EQ(ops.at(doc, 2), nullptr);
    EXPECT_EQ(ops.at(doc, -1), nullptr);
    // A linked node is not moved: the positions behind it would shift.
    EXPECT_FALSE(ops.add(doc, first, 0));
    // The refused append must leave the order alone, since other nodes refer to list elements by
    // position.
    EXPECT_EQ(ops.at(doc, 0), first);

    // Nothing to add, or no document: nothing happens and the append says so.
    EXPECT_FALSE(ops.add(doc, nullptr, 0));
    // A default-constructed document has no root node, so there is no list to create or to append
    // to.
    m3dParamDocumentC none;
    // Put under keep because the append is expected to refuse it, so no tree takes the node over.
    metaTreePtrT loose = keep(metaTreeNewElementNode(s("LOOSE")));
    EXPECT_FALSE(ops.add(none, loose, 0));
    EXPECT_EQ(metaTreeGetParent(loose), nullptr);
    EXPECT_EQ(ops.count(none), 0);
    EXPECT_EQ(ops.at(none, 0), nullptr);
    // Still 2 after three refused appends: the node already linked, the null node, and the node
    // offered to the empty document.
    EXPECT_EQ(ops.count(doc), 2);
  }
  // No operation may leave a stray node under the root: 20 rows, 20 distinct keys, 20 children.
  EXPECT_EQ(metaObjectC(root, 0).getChildCount(), 20);
}

// Position and element count are two different measures. Under PMODELS the children are PPART at
// 0, PASM at 1, the "~" entry at 2 and PMODEL at 3, so the document counts 4 and finds the only
// PMODEL at position 3.
TEST_F(ParamDocument, PositionsRunOverChildrenOfEveryKey) {
  metaTreePtrT root = parse("PDOC { PMODELS { PPART PASM ~ PMODEL } }");
  m3dParamDocumentC doc(root, 0);
  EXPECT_EQ(doc.getModelCount(), 4);
  EXPECT_EQ(doc.getModel(3).getNode(), element(root, "PMODELS", 3));
  // Because this view skips foreign keys, an index taken from it cannot be used as a document
  // position: its single element is number 3 for the document.
  EXPECT_EQ(doc.getModelList().count(), 1) << "the list view counts its element key only";
}

// Each searched name or type occurs twice, so a lookup that returned the last match instead of the
// first would fail.
TEST_F(ParamDocument, LookupsByNameAndTypeTakeTheFirstExactMatch) {
  metaTreePtrT root = parse(R"(PDOC {
    PMODELS { PMODEL { NAME { "Bolt" } } PMODEL { NAME { "Bolt" } } PMODEL }
    PCLASSES { PCLASS { NAME { "DIN" } } PCLASS { NAME { "DIN" } } }
    PFEATVECDESCS { PFEATVECDESC { TYPE { "HOLE" } } PFEATVECDESC { TYPE { "HOLE" } } }
  })");
  m3dParamDocumentC doc(root, 0);
  EXPECT_EQ(doc.getModelByName(s("Bolt")).getNode(), element(root, "PMODELS", 0));
  EXPECT_FALSE(doc.getModelByName(s("bolt")).isValid()) << "names compare case-sensitively";
  // The third PMODEL has no NAME child, which reads as an empty string and so equals the searched
  // name; the two Bolt models before it are passed over.
  EXPECT_EQ(doc.getModelByName(s("")).getNode(), element(root, "PMODELS", 2)) << "a model without a name";
  EXPECT_EQ(doc.getClassificationByName(s("DIN")).getNode(), element(root, "PCLASSES", 0));
  EXPECT_FALSE(doc.getClassificationByName(s("ISO")).isValid());
  EXPECT_EQ(doc.getFeatureVectorDescByType(s("HOLE")).getNode(), element(root, "PFEATVECDESCS", 0));
  EXPECT_FALSE(doc.getFeatureVectorDescByType(s("hole")).isValid());
}

// The root model is found through the name in the preferences, and the selected instance depends
// on that model in turn. The order of steps matters: the lookups come first, because the end of
// the test changes the root model name in the tree.
TEST_F(ParamDocument, RootModelAndSelectedInstanceFollowThePreferences) {
  metaTreePtrT root = parse(kBoltDocument);
  m3dParamDocumentC doc(root, 0);
  // Taken before the first lookup, since reading a missing key can add an empty node to the tree.
  const std::string before = textOf(root);
  EXPECT_EQ(doc.getRootModel().getNode(), element(root, "PMODELS", 0));
  EXPECT_EQ(str(doc.getRootModel().getName()), "Bolt");
  EXPECT_EQ(doc.getSelectedInstance().getNode(), element(root, "PMODELIS", 1));
  EXPECT_EQ(str(doc.getDocumentPreferences().getSelectedInstanceName()), "M8x30");
  EXPECT_EQ(textOf(root), before) << "reading keys that exist adds nothing";

  m3dParamModelInstanceC selected = doc.getSelectedInstance();
  EXPECT_EQ(str(selected.getMIdent()), "4711");

  // The lookups by name of a model and a model instance, through the document.
  m3dParamModelC bolt = doc.getRootModel();
  // Position 0 is deliberately not the selected instance, which is at position 1; the lookups
  // below must follow the instance they are given and not the selection.
  m3dParamModelInstanceC m8x20 = doc.getModelInstance(0);
  EXPECT_EQ(doc.getModelInstanceByName(bolt, s("M8x20")).getNode(), element(root, "PMODELIS", 0));
  EXPECT_FALSE(doc.getModelInstanceByName(bolt, s("M8x40")).isValid());
  EXPECT_EQ(doc.getFeatureByName(bolt, s("Hole")).getNode(), element(root, "PFEATS", 0));
  EXPECT_FALSE(doc.getFeatureByName(bolt, s("Chamfer")).isValid()) << "not one of the model's features";
  EXPECT_EQ(doc.getAttributeByName(bolt, s("MIDENT")).getNode(), element(root, "PATTRS", 0));
  EXPECT_EQ(doc.getAttributeInstanceByName(m8x20, s("MIDENT")).getNode(), element(root, "PATTRIS", 0));
  // The first listed feature instance holds no "PFEATUREREF": it reads 0 and names "Hole" too.
  EXPECT_EQ(doc.getFeatureInstanceByName(m8x20, s("Hole")).getNode(), element(root, "PFEATIS", 1));
  // An empty name finds nothing here, unlike getModelByName in the test above, where it matched a
  // model without a name.
  EXPECT_FALSE(doc.getFeatureInstanceByName(m8x20, s("")).isValid());
  // Without a node, the chain behind getMIdent ends in an empty string.
  EXPECT_EQ(str(m3dParamModelInstanceC().getMIdent()), "");

  // Without a root model there is no selected instance, and every model carries a name.
  doc.getDocumentPreferences().setRootModelName(s("Washer"));
  // The preferences view is a temporary, yet the name it writes lands in the shared tree, so doc
  // sees it on the next call. Washer matches no model, and losing the root model takes the
  // selected instance with it.
  EXPECT_FALSE(doc.getRootModel().isValid());
  EXPECT_FALSE(doc.getSelectedInstance().isValid());
  EXPECT_FALSE(m3dParamDocumentC().getRootModel().isValid());
}

// Checks the same search in two forms, by full matrix and by leading values, with one expected
// position for both. The type has to match as well as the numbers.
TEST_F(ParamDocument, LocationsAreFoundByTypeAndPlacementWithinTheTolerance) {
  metaTreePtrT root = parse(kBoltDocument);
  m3dParamDocumentC doc(root, 0);
  struct CaseS {
    int32_t type;
    // The only coordinate that varies; y and z stay at 2 and 3.
    double x;
    // Position in "PLOCS", or -1 when nothing matches.
    int32_t expected;
  } cases[] = {
      {2, 0.0, 0},     // the first location's placement
      {2, 1e-8, 0},    // a difference of exactly the tolerance is equal
      {2, 1.5e-8, -1}, // a larger one is not
      {1, 0.0, -1},    // the same placement under another type
  };
  for (const CaseS& c : cases) {
    // Folds both inputs into one number: 10 for the row of type 1, and 20 plus x for the rows of
    // type 2.
    SCOPED_TRACE(c.type * 10 + c.x);
    // The matrix is stored column by column, so elements 12 to 14 hold the translation, here (c.x,
    // 2, 3) with no rotation.
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, c.x, 2, 3, 1};
    EXPECT_EQ(doc.findLocation(c.type, m), c.expected);
    // Only x and y are given. The stored location has a z value too, which the search has to leave
    // out of the comparison.
    pageMemC<double> values;
    values.add(c.x);
    values.add(2);
    EXPECT_EQ(doc.findLocationByValues(c.type, values), c.expected) << "leading values";
  }
  // Placement at (10, 20, 30), which only the second location has, so the search must go on past
  // the first one of the same type.
  double second[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
  EXPECT_EQ(doc.findLocation(2, second), 1);
  EXPECT_EQ(doc.findLocation(2, nullptr), -1);
  EXPECT_EQ(m3dParamDocumentC().findLocation(2, second), -1);
}

// The given lists are compared element by element from the front, and stored elements beyond them
// are ignored: {1, 2, 3} finds the BOX vector although it holds five reals. An empty list sets no
// condition, so the type alone is enough for a match.
TEST_F(ParamDocument, FeatureVectorsAreFoundByTypeAndLeadingElements) {
  metaTreePtrT root = parse(R"(PDOC { PFEATVECS {
    PFEATVEC { TYPE { "BOX" } PDELS { 1 2 3 4 5 } }
    PFEATVEC { TYPE { "HOLE" } PLELS { 7 } PDELS { 0 } PSELS { "M8" } PV2ELS { POINT { 1 2 } }
               PV3ELS { POINT3D { 1 2 3 } } }
  } })");
  m3dParamDocumentC doc(root, 0);
  struct CaseS {
    const char* what;
    const char* type;
    // In the row {7, 0} the vector stores only the 7. The second integer reads 0 when missing and
    // therefore matches.
    std::vector<int32_t> longs;
    std::vector<double> doubles;
    std::vector<const char*> strings;
    std::vector<vectorC2d> v2;
    std::vector<vectorC3d<double>> v3;
    // Position in "PFEATVECS": 0 is the BOX vector, 1 the HOLE vector, -1 means no match.
    int32_t expected;
  } cases[] = {
      {"type only", "HOLE", {}, {}, {}, {}, {}, 1},
      {"type case", "hole", {}, {}, {}, {}, {}, -1},
      {"leading reals", "BOX", {}, {1, 2, 3}, {}, {}, {}, 0},
      {"a differing real", "BOX", {}, {1, 2, 3.5}, {}, {}, {}, -1},
      {"every kind", "HOLE", {7}, {1e-8}, {"M8"}, {{1, 2}}, {{1, 2, 3}}, 1},
      {"real past the tolerance", "HOLE", {}, {1.5e-8}, {}, {}, {}, -1},
      {"string case", "HOLE", {}, {}, {"m8"}, {}, {}, -1},
      {"missing integer reads 0", "HOLE", {7, 0}, {}, {}, {}, {}, 1},
      {"a differing integer", "HOLE", {8}, {}, {}, {}, {}, -1},
      {"2D component", "HOLE", {}, {}, {}, {{1, 2.1}}, {}, -1},
      {"3D component", "HOLE", {}, {}, {}, {}, {{1, 2, 2.9}}, -1},
  };
  for (const CaseS& c : cases) {
    SCOPED_TRACE(c.what);
    // The table uses std::vector for its brace lists, and the search takes pageMemC, so each row
    // is copied over first.
    pageMemC<int32_t> longs;
    pageMemC<double> doubles;
    pageMemC<mzComStringC> strings;
    pageMemC<vectorC2d> v2;
    pageMemC<vectorC3d<double>> v3;
    for (int32_t v : c.longs) longs.add(v);
    for (double v : c.doubles) doubles.add(v);
    for (const char* v : c.strings) strings.add(s(v));
    for (const vectorC2d& v : c.v2) v2.add(v);
    for (const vectorC3d<double>& v : c.v3) v3.add(v);
    EXPECT_EQ(doc.findFeatureVector(s(c.type), longs, doubles, strings, v2, v3), c.expected);
  }
}

// Both matrices start out equal, and only element 13, the y translation, is changed. The bound
// itself, 1e-8, still counts as equal, and 2e-8 does not.
TEST_F(ParamDocument, MatricesAreEqualWithinTheTolerance) {
  matrixC4x4<double> a;
  matrixC4x4<double> b;
  EXPECT_TRUE(matrixIsEqual(a, b, kParamTolerance));
  b[13] = 1e-8;
  EXPECT_TRUE(matrixIsEqual(a, b, kParamTolerance));
  b[13] = 2e-8;
  EXPECT_FALSE(matrixIsEqual(a, b, kParamTolerance));
  // A comparison with NaN is false, so a check of the form "difference greater than tolerance"
  // would take NaN for equal. The equality has to demand "difference within tolerance".
  b[13] = std::nan("");
  EXPECT_FALSE(matrixIsEqual(a, b, kParamTolerance)) << "NaN equals nothing";
}

// Reads the stored numbers directly from "PLOCVALS", without the location view, so the checks see
// what the tree holds. The result is copied because the buffer ends with the function. The
// position must exist in "PLOCS".
std::vector<double> locationValues(metaTreePtrT root, int position) {
  metaObjValueBufferC buffer;
  metaObjListValContainerT<double>(metaObjectC(element(root, "PLOCS", position), 0).findChild(s("PLOCVALS")), 0)
      .getValues(buffer);
  return std::vector<double>(buffer.data, buffer.data + buffer.count());
}

// The factor is old unit over new unit: from 1 to 1000 the value becomes 1000 * 1 / 1000 = 1, from
// 1000 to 1 it becomes 1000 * 1000 / 1 = 1000000.
TEST_F(ParamDocument, UnitConversionRescalesByOldOverNew) {
  struct CaseS {
    const char* unitBase;  // the stored "UNITBASE", or null for none
    double newUnit;
    double firstValue;     // the first location's x (1000 before)
    double storedUnit;     // "UNITBASE" afterwards (0: none stored)
  } cases[] = {
      {"1", 1000, 1, 1000},
      {"1000", 1, 1000000, 1},
      {"1", 0, 1000, 1},     // 0 changes nothing
      {"0", 1, 1000, 0},     // 0 counts as 1: unchanged
      {nullptr, 1, 1000, 0}, // so does a missing one
      {"10", 10, 1000, 10},
  };
  for (const CaseS& c : cases) {
    SCOPED_TRACE(std::string(c.unitBase ? c.unitBase : "none") + " -> " + std::to_string(c.newUnit));
    std::string text = "PDOC { PLOCS { PLOC { TYPE { 2 } PLOCVALS { 1000 2000 3000 } } } PDOCPREFS { ";
    // The key is left out entirely for a null unit, so a missing unit is tested apart from a
    // stored 0.
    if (c.unitBase) text += std::string("UNITBASE { ") + c.unitBase + " } ";
    text += "} }";
    metaTreePtrT root = parse(text.c_str());
    // Through the 3D document interface, as the build starter calls it.
    m3dDocumentC(root, 0).convertUnitBase(c.newUnit, true);
    EXPECT_DOUBLE_EQ(locationValues(root, 0)[0], c.firstValue);
    // With a stored 0, or none, and a new unit of 1, old and new count as equal. Nothing is
    // written then, not even the new unit, and the read still gives 0.
    EXPECT_DOUBLE_EQ(m3dParamDocumentC(root, 0).getDocumentPreferences().getUnitBase(), c.storedUnit);
  }
}

// The two views on one root behave differently: scale through the general document interface
// returns 0 and changes nothing, while the parametric document scales and returns 1. The unchanged
// text has to be checked before the second scaling.
TEST_F(ParamDocument, DocumentOperationsThroughTheDocumentInterface) {
  metaTreePtrT root = parse(kBoltDocument);
  m3dDocumentC asDocument(root, 0);
  const std::string before = textOf(root);
  EXPECT_EQ(asDocument.scale(2.0), 0) << "the parametric document is no geometric-operation class";
  EXPECT_EQ(textOf(root), before);
  EXPECT_TRUE(asDocument.collectPartNodes().isEmpty());
  // The parametric document stands for itself: one document node, its own root, and no part nodes.
  const pageMemC<metaTreePtrT> nodes = asDocument.collectDocumentNodes();
  ASSERT_EQ(nodes.count(), 1);
  EXPECT_EQ(nodes[0], root);
  EXPECT_EQ(asDocument.getPreferences().getNode(), listNode(root, "PDOCPREFS"));

  m3dParamDocumentC doc(root, 0);
  EXPECT_EQ(doc.scale(2.0), 1);
  // The second location was at (10, 20, 30), and the factor 2 doubles all three coordinates.
  EXPECT_EQ(locationValues(root, 1), (std::vector<double>{20, 40, 60}));
  // Without a root there is nothing to scale, and the document reports 0.
  EXPECT_EQ(m3dParamDocumentC().scale(2.0), 0);
  EXPECT_TRUE(m3dParamDocumentC().collectDocumentNodes().isEmpty());
}

}  // namespace
