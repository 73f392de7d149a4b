// References by position: reading reference values, resolving single references and reference
// lists through the document (a missing reference reads 0; past-the-end ones give no entity), the searches
// over an annotation's and an attribute's instances, the reverse lookups, the attribute kinds and
// value conversions, the entity forwarding by key, and the paged arrays and constructors of the
// entity views.
#include <string>
#include <vector>

#include "paramfixture.h"

using namespace metatest;
using namespace paramtest;

namespace {

// Checks the parametric views by node identity: a test parses a document, asks a view's getter for
// an entity and compares the returned node pointer with one that element() or child() fetches
// straight from the tree. This shows which entry a reference reached, where comparing contents
// could not tell equal entries apart. Reading a reference can add its key node, so getters may
// change the tree, and the tests parse their own documents instead of sharing one. The later tests
// leave references behind and cover value conversion, forwarding by key, paged arrays and the
// ownership of nodes.
class ParamRefs : public MetaTest {};

// Truncation goes toward zero, so 2.9 reads 2 and -0.5 reads 0 while still counting as found. A
// quoted "3" is a text, not a number, and reads as absent. Since an absent value also reads 0,
// only the flag tells it from a stored 0.
TEST_F(ParamRefs, ReferenceValuesAreTruncatedAndAbsentOnesReported) {
  struct CaseS {
    const char* node;
    int32_t value;
    bool found;
  } cases[] = {
      {"PANNOI { PANNOREF { 2.9 } }", 2, true},
      {"PANNOI { PANNOREF { -0.5 } }", 0, true},
      {"PANNOI { PANNOREF { 7 } }", 7, true},
      {"PANNOI { PANNOREF }", 0, false},
      {"PANNOI { PANNOREF { \"3\" } }", 0, false},
      {"PANNOI", 0, false},
  };
  for (const CaseS& c : cases) {
    SCOPED_TRACE(c.node);
    metaTreePtrT node = parse(c.node);
    // Starts as the opposite of the expected flag, so a getter that leaves it unset fails the
    // check.
    bool found = !c.found;
    EXPECT_EQ(m3dParamAnnotationInstanceC(node, 0).getAnnotationRef(&found), c.value);
    EXPECT_EQ(found, c.found);
    // Holds for the bare "PANNOI" too, so even a read that finds nothing alters the tree.
    EXPECT_NE(metaObjectC(node, 0).findChild(s("PANNOREF")), nullptr) << "the key node is created";
  }
  bool found = true;
  EXPECT_EQ(m3dParamAnnotationInstanceC().getAnnotationRef(&found), 0);
  EXPECT_FALSE(found);
}

TEST_F(ParamRefs, SingleReferencesResolveThroughTheDocument) {
  metaTreePtrT root = parse(kBoltDocument);
  m3dParamDocumentC doc(root, 0);
  // Annotation instance 1 stores PANNOREF 1 and PLOCATIONREF 1, so it leads to the second
  // annotation, whose TYPE is 4, and to the second location.
  m3dParamAnnotationInstanceC second = doc.getAnnotationInstance(1);
  EXPECT_EQ(second.getAnnotation().getNode(), element(root, "PANNOS", 1));
  EXPECT_EQ(second.getAnnotationType(), 4);
  EXPECT_EQ(second.getLocation().getNode(), element(root, "PLOCS", 1));
  // The attachment stores PMODELREF 1. Positions count the list's children whatever their key, so
  // 1 is the PMODEL "Nut" after the PPART "Bolt".
  EXPECT_EQ(doc.getAttachment(0).getModel().getNode(), element(root, "PMODELS", 1));
  EXPECT_EQ(str(doc.getAttachmentInstance(0).getAttachmentIdent()), "drawing");
  EXPECT_EQ(doc.getAttribute(0).getModel().getNode(), element(root, "PMODELS", 0));
  EXPECT_EQ(doc.getAnnotation(0).getRuntimeClass().getNode(), element(root, "PRCCS", 0));

  // No stored value reads 0: the entity at position 0. A position past the end of the list: no
  // entity.
  m3dParamAttributeC withoutModel = doc.getAttribute(1);
  EXPECT_EQ(withoutModel.getModel().getNode(), element(root, "PMODELS", 0));
  // The attribute "LENGTH" was parsed without this key; the getModel call above added it, so this
  // check has to follow that call.
  EXPECT_NE(metaObjectC(withoutModel.getNode(), 0).findChild(s("PMODELREF")), nullptr);
  EXPECT_EQ(doc.getAnnotation(1).getRuntimeClass().getNode(), element(root, "PRCCS", 0));
  EXPECT_FALSE(doc.getAnnotationInstance(0).getFeatureVector().isValid()) << "no PFEATVECS at all";
  // Attribute instance 2 stores PATTRIBUTEREF 9 while "PATTRS" has two entries. The name, read
  // through the missing attribute, falls back to an empty text.
  m3dParamAttributeInstanceC dangling = doc.getAttributeInstance(2);
  EXPECT_FALSE(dangling.getAttribute().isValid());
  EXPECT_EQ(str(dangling.getAttributeName()), "");

  // Setters replace the value.
  second.setLocationRef(0);
  // The setter stores a position without checking it against the document: there is no "PFEATVECS"
  // list here, yet 5 is kept and read back below.
  second.setFeatureVectorRef(5);
  EXPECT_EQ(second.getLocation().getNode(), element(root, "PLOCS", 0));
  EXPECT_EQ(second.getFeatureVectorRef(), 5);
  // One child means that the new 0 took the place of the parsed 1 instead of being appended after
  // it.
  EXPECT_EQ(metaObjectC(metaObjectC(second.getNode(), 0).findChild(s("PLOCATIONREF")), 0).getChildCount(), 1);
}

// There are two steps to each lookup: the index picks an entry of the reference list, and the
// number stored there picks the entity. "Bolt" lists 1 0, so index 0 leads to model instance 1 and
// index 1 to model instance 0.
TEST_F(ParamRefs, ReferenceListEntriesResolveAndEndsGiveNoEntity) {
  metaTreePtrT root = parse(kBoltDocument);
  m3dParamDocumentC doc(root, 0);
  m3dParamModelC bolt = doc.getModel(0);
  ASSERT_EQ(bolt.getInstanceCount(), 2);
  EXPECT_EQ(bolt.getInstance(0).getNode(), element(root, "PMODELIS", 1));
  EXPECT_EQ(bolt.getInstance(1).getNode(), element(root, "PMODELIS", 0));
  EXPECT_FALSE(bolt.getInstance(2).isValid()) << "past the end";
  // Only -1 counts from the end. It picks the last entry, which stores 0, so the result is model
  // instance 0; -2 gives no entity.
  EXPECT_EQ(bolt.getInstance(-1).getNode(), element(root, "PMODELIS", 0)) << "-1: the last entry";
  EXPECT_FALSE(bolt.getInstance(-2).isValid());

  m3dParamAnnotationC annotation = doc.getAnnotation(0);
  EXPECT_EQ(annotation.getInstance(0).getNode(), element(root, "PANNOIS", 1));
  EXPECT_FALSE(annotation.getInstance(annotation.getInstanceCount()).isValid());
  EXPECT_EQ(annotation.getInstance(-1).getNode(), element(root, "PANNOIS", 0));
  // An entry that holds no number names position 0.
  metaObjectC(metaObjectC(annotation.getNode(), 0).findChild(s("PANNOIREFS")), 0)
      .appendChild(metaTreeNewStringNode(s("x")), 0);
  // The text node became the third entry, after 1 and 0. It reads 0 like a missing single
  // reference, so the lookup yields annotation instance 0 rather than no entity.
  EXPECT_EQ(annotation.getInstance(2).getNode(), element(root, "PANNOIS", 0));
  EXPECT_EQ(annotation.getInstanceReferences().getReference(2), 0);
  m3dParamAttributeC midEnt = doc.getAttribute(0);
  EXPECT_EQ(midEnt.getInstance(1).getNode(), element(root, "PATTRIS", 1));
  EXPECT_FALSE(midEnt.getInstance(2).isValid());
  EXPECT_EQ(doc.getAttachment(0).getInstance(0).getNode(), element(root, "PATTACHIS", 0));

  // Appending creates the list; a view without node adds nothing and says so.
  m3dParamAttributeC length = doc.getAttribute(1);
  // Attribute instance 2 itself refers to attribute 9, not to "LENGTH". The lookup through the
  // list still returns it, so the back reference is not compared.
  EXPECT_EQ(length.addInstanceReference(2), 1);
  EXPECT_EQ(length.getInstanceCount(), 1);
  EXPECT_EQ(length.getInstance(0).getNode(), element(root, "PATTRIS", 2));
  EXPECT_EQ(m3dParamAnnotationC().addInstanceReference(0), 0);
  EXPECT_EQ(m3dParamAttachmentC().addInstanceReference(0), 0);
  EXPECT_FALSE(m3dParamModelC().addInstanceReference(0));
  EXPECT_EQ(m3dParamAnnotationC().getInstanceCount(), 0);
}

TEST_F(ParamRefs, InstancesAreFoundByTheirReferencesAndValues) {
  metaTreePtrT root = parse(kBoltDocument);
  m3dParamDocumentC doc(root, 0);
  m3dParamAnnotationC annotation = doc.getAnnotation(0);
  // The arguments are the location and feature vector references. Annotation 0 lists its instances
  // as 1, 0; instance 1 holds location 1 and vector 0, so the match is at entry 0 but the result
  // is 1.
  EXPECT_EQ(annotation.findInstanceByReferences(1, 0), 1) << "the stored reference, not the entry index";
  EXPECT_EQ(annotation.findInstanceByReferences(0, 0), 0);
  EXPECT_EQ(annotation.findInstanceByReferences(1, 1), -1);
  EXPECT_EQ(m3dParamAnnotationC().findInstanceByReferences(0, 0), -1);
  // An instance without references reads 0, 0.
  metaTreePtrT bare = parse("PDOC { PANNOS { PANNO { PANNOIREFS { 0 } } } PANNOIS { PANNOI } }");
  // Here 0 is a hit, the instance at position 0, so a caller has to test for -1 and not for zero.
  EXPECT_EQ(m3dParamDocumentC(bare, 0).getAnnotation(0).findInstanceByReferences(0, 0), 0);
  EXPECT_EQ(m3dParamDocumentC(bare, 0).getAnnotation(0).findInstanceByReferences(0, 1), -1);

  m3dParamAttributeC midEnt = doc.getAttribute(0);
  EXPECT_EQ(midEnt.findInstanceByValue(s("4711")).getNode(), element(root, "PATTRIS", 1));
  EXPECT_FALSE(midEnt.findInstanceByValue(s("4712")).isValid());
  // An empty search text does not match on a view without node either, although its values would
  // read as empty.
  EXPECT_FALSE(m3dParamAttributeC().findInstanceByValue(s("")).isValid());
}

TEST_F(ParamRefs, ReverseLookupsListEveryNamingEntryInDocumentOrder) {
  metaTreePtrT root = parse(kBoltDocument);
  m3dParamDocumentC doc(root, 0);
  const metaTreePtrT hole = element(root, "PFEATS", 0);
  // "Hole" lists annotations 0 1 0, so it appears twice for annotation 0 and once for annotation
  // 1. Results hold one element per naming reference, and a caller that needs distinct holders has
  // to remove duplicates.
  EXPECT_EQ(nodesOf(doc.getAnnotation(0).getFeatures()), (std::vector<metaTreePtrT>{hole, hole}));
  EXPECT_EQ(nodesOf(doc.getAnnotation(1).getFeatures()), (std::vector<metaTreePtrT>{hole}));
  EXPECT_EQ(nodesOf(doc.getAnnotation(0).getModels()),
            (std::vector<metaTreePtrT>{element(root, "PMODELS", 0), element(root, "PMODELS", 1)}));

  const metaTreePtrT m8x20 = element(root, "PMODELIS", 0);
  const metaTreePtrT m8x30 = element(root, "PMODELIS", 1);
  // The instance "M8x30" lists annotation instance 0 twice and is returned twice; "M8x20" lists
  // only instance 1.
  EXPECT_EQ(nodesOf(doc.getAnnotationInstance(0).getModelInstances()), (std::vector<metaTreePtrT>{m8x30, m8x30}));
  EXPECT_EQ(nodesOf(doc.getAnnotationInstance(1).getModelInstances()), (std::vector<metaTreePtrT>{m8x20}));
  EXPECT_EQ(nodesOf(doc.getAnnotationInstance(1).getFeatureInstances()),
            (std::vector<metaTreePtrT>{element(root, "PFEATIS", 0)}));
  EXPECT_EQ(nodesOf(doc.getAttachmentInstance(0).getModelInstances()), (std::vector<metaTreePtrT>{m8x20, m8x20}));

  // A view without node is held by nothing, although entries resolve to no node too.
  metaTreePtrT dangling = parse("PDOC { PFEATS { PFEAT { PANNOREFS { 4 } } } PANNOS { PANNO } }");
  EXPECT_TRUE(m3dParamAnnotationC().getFeatures().isEmpty());
  // The feature refers to annotation 4 and the list has one, so its reference and the view for
  // position 1 both come down to a null node. Comparing nodes alone would match them and report
  // the feature as a holder.
  EXPECT_TRUE(m3dParamDocumentC(dangling, 0).getAnnotation(1).getFeatures().isEmpty());
  EXPECT_TRUE(m3dParamDocumentC(dangling, 0).getAnnotation(0).getFeatures().isEmpty());
}

TEST_F(ParamRefs, AttributeInstancesKnowTheirAttributeAndHolders) {
  metaTreePtrT root = parse(kBoltDocument);
  m3dParamDocumentC doc(root, 0);
  m3dParamAttributeInstanceC first = doc.getAttributeInstance(0);
  EXPECT_EQ(str(first.getAttributeName()), "MIDENT");
  EXPECT_EQ(first.getAttributeType(), 5);
  EXPECT_TRUE(first.isAttributeType0Or5());
  EXPECT_EQ(str(first.getValue()), "4710");
  // Holders come from the PATTRIREFS lists of the model instances: "M8x20" lists 0 and "M8x30"
  // lists 1. Attribute instance 2 is in neither list, hence the empty result below.
  EXPECT_EQ(nodesOf(first.getModelInstances()), (std::vector<metaTreePtrT>{element(root, "PMODELIS", 0)}));
  EXPECT_EQ(nodesOf(doc.getAttributeInstance(1).getModelInstances()),
            (std::vector<metaTreePtrT>{element(root, "PMODELIS", 1)}));
  EXPECT_TRUE(doc.getAttributeInstance(2).getModelInstances().isEmpty());
  EXPECT_TRUE(m3dParamAttributeInstanceC().getModelInstances().isEmpty());
}

// Types n and n + 5 belong to the same kind for n from 0 to 3, while 4 and 9 belong to none of the
// four. A missing "TYPE" reads 0 and so falls into the first kind.
TEST_F(ParamRefs, AttributeKindsComeInPairs) {
  struct CaseS {
    const char* type;  // the "TYPE" text, or "" for none
    bool k0, k1, k2, k3;
  } cases[] = {
      {"", true, false, false, false}, {"0", true, false, false, false}, {"5", true, false, false, false},
      {"1", false, true, false, false}, {"6", false, true, false, false}, {"2", false, false, true, false},
      {"7", false, false, true, false}, {"3", false, false, false, true}, {"8", false, false, false, true},
      {"4", false, false, false, false}, {"9", false, false, false, false},
  };
  for (const CaseS& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string text = std::string("PATTR") + (*c.type ? std::string(" { TYPE { ") + c.type + " } }" : "");
    m3dParamAttributeC attribute(parse(text.c_str()), 0);
    EXPECT_EQ(attribute.isType0Or5(), c.k0);
    EXPECT_EQ(attribute.isType1Or6(), c.k1);
    EXPECT_EQ(attribute.isType2Or7(), c.k2);
    EXPECT_EQ(attribute.isType3Or8(), c.k3);
  }
}

// Whole-number conversion does not truncate: "2.5" gives 2.5 as a double but 0 as a long, unlike a
// reference, where 2.9 reads 2. The bool is true just where the long is not zero, so "2.5" is
// false as well.
TEST_F(ParamRefs, AttributeValuesConvert) {
  struct CaseS {
    const char* value;
    bool asBool;
    double asDouble;
    int32_t asLong;
  } cases[] = {
      {"0", false, 0, 0}, {"2", true, 2, 2}, {"-17", true, -17, -17}, {"2.5", false, 2.5, 0}, {"abc", false, 0, 0},
  };
  for (const CaseS& c : cases) {
    SCOPED_TRACE(c.value);
    m3dParamAttributeInstanceC instance(parse("PATTRI"), 0);
    instance.setValue(s(c.value));
    EXPECT_EQ(instance.getValueAsBool(), c.asBool);
    EXPECT_DOUBLE_EQ(instance.getValueAsDouble(), c.asDouble);
    EXPECT_EQ(instance.getValueAsLong(), c.asLong);
  }
}

TEST_F(ParamRefs, EntityOperationsForwardByKeyAndFailWithoutImplementation) {
  metaTreePtrT root = parse(R"(R { PLOC { TYPE { 2 } PLOCVALS { 1 2 3 } } PPART Q })");
  // The view is a plain entity, but the key "PLOC" selects the location's own scaling, which
  // doubles 1 2 3 to 2 4 6 and returns 1.
  EXPECT_EQ(m3dParamEntityC(child(root, 0), 0).scale(2.0), 1);
  metaObjValueBufferC values;
  metaObjListValContainerT<double>(metaObjectC(child(root, 0), 0).findChild(s("PLOCVALS")), 0).getValues(values);
  ASSERT_EQ(values.count(), 3);
  EXPECT_EQ(values.data[2], 6.0);
  // Taken after the successful scaling, so the comparison below covers only the calls that must
  // fail without touching the tree.
  const std::string before = textOf(root);
  for (int i = 1; i < 3; ++i) {
    SCOPED_TRACE(nameOf(child(root, i)));
    EXPECT_EQ(m3dParamEntityC(child(root, i), 0).scale(2.0), 0);
    EXPECT_EQ(m3dParamEntityC(child(root, i), 0).transform(matrixC4x4<double>()), 0);
  }
  EXPECT_EQ(textOf(root), before);
  EXPECT_EQ(m3dParamEntityC().scale(2.0), 0);
  EXPECT_FALSE(m3dParamEntityC(child(root, 0), 0).getDocument().isValid()) << "no PDOC above";
}

TEST_F(ParamRefs, PagedArraysOfViewsAndTheViewConstructors) {
  metaTreePtrT root = parse(kBoltDocument);
  pageMemC<m3dParamModelInstanceC> views;
  // A page holds eight views: the eighth still fits on the first page and the ninth opens a
  // second.
  for (int i = 0; i < 8; ++i) views.add(m3dParamModelInstanceC(element(root, "PMODELIS", i % 2), 0));
  EXPECT_EQ(views.pageCount(), 1);
  views.add(m3dParamModelInstanceC(element(root, "PMODELIS", 0), 0));
  EXPECT_EQ(views.pageCount(), 2);
  EXPECT_EQ(views.count(), 9);
  EXPECT_EQ(views[8].getNode(), element(root, "PMODELIS", 0));
  // Slots from count() up to the end of the last page can be read although no element was added
  // there.
  for (int i = 9; i < 16; ++i) EXPECT_FALSE(views[i].isValid()) << "a new page holds empty views";

  pageMemC<m3dParamModelInstanceC> three;
  for (int i = 0; i < 3; ++i) three.add(views[i]);
  const pageMemC<m3dParamModelInstanceC> copy3(three);
  EXPECT_EQ(copy3.count(), 3);
  EXPECT_EQ(copy3.pageCount(), 1);
  EXPECT_EQ(copy3[2].getNode(), views[2].getNode());
  EXPECT_FALSE(copy3[2].isOwned());
  EXPECT_EQ(pageMemCopy(views).count(), 9);
  EXPECT_EQ(pageMemCopy(views).pageCount(), 2);
  pageMemC<m3dParamModelInstanceC> assigned;
  assigned = copy3;
  EXPECT_EQ(assigned[0].getNode(), views[0].getNode());
  EXPECT_EQ(three.count(), 3) << "the source is left as it was";
}

// The page count is the size divided by eight, rounded up: 9 needs two pages and 17 needs three. A
// negative size is treated as 0.
TEST_F(ParamRefs, SetSizeCountsZeroedPagesUntilTheElementsFit) {
  struct Case {
    int32_t size;
    int32_t pages;
  } cases[] = {{0, 0}, {1, 1}, {8, 1}, {9, 2}, {17, 3}, {-4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    pageMemC<vectorC3d<double>> points;
    points.setSize(c.size);
    EXPECT_EQ(points.count(), c.size < 0 ? 0 : c.size);
    EXPECT_EQ(points.pageCount(), c.pages);
    // Runs to the capacity, not the count, so the unused slots of the last page are checked for
    // zero too.
    for (int32_t i = 0; i < points.capacity(); ++i) {
      EXPECT_EQ(points[i].x, 0.0);
      EXPECT_EQ(points[i].z, 0.0);
    }
  }
  // Shrinking keeps the pages; growing again within them reads default elements, not the old ones.
  pageMemC<mzComStringC> texts;
  for (const char* t : {"a", "b", "c"}) texts.add(s(t));
  texts.setSize(1);
  EXPECT_EQ(texts.count(), 1);
  EXPECT_EQ(texts.pageCount(), 1);
  // Slots 1 and 2 held "b" and "c" before the shrink, and those texts must not come back when the
  // count covers them again.
  texts.setSize(3);
  EXPECT_EQ(str(texts[0]), "a");
  EXPECT_EQ(str(texts[1]), "");
  EXPECT_EQ(str(texts[2]), "");
  // Appending goes by the count, now 3, so the new text lands at index 3, after the two empty
  // elements.
  texts.add(s("d"));
  EXPECT_EQ(str(texts[3]), "d");
}

TEST_F(ParamRefs, ViewConstructors) {
  metaTreePtrT root = parse(kBoltDocument);

  // Views built from another view share its node, or own it when asked.
  const metaObjectC plain(element(root, "PFEATS", 0), 0);
  const m3dParamEntityC shared(plain, -1);
  EXPECT_EQ(shared.getNode(), plain.getNode());
  EXPECT_FALSE(shared.isOwned());
  const m3dParamFeatureC copy(m3dParamFeatureC(plain.getNode(), 0));
  EXPECT_EQ(copy.getNode(), plain.getNode());

  // A new feature vector owns its free node until the document takes it.
  m3dParamDocumentC doc(root, 0);
  {
    // Never handed to a document, so its node has to go with the view at the end of this scope.
    m3dParamFeatureVectorC loose(1);
    EXPECT_EQ(nameOf(loose.getNode()), "PFEATVEC");
    loose.setType(s("HOLE"));
    EXPECT_EQ(str(loose.getType()), "HOLE");
  }
  m3dParamFeatureVectorC vector(1);
  ASSERT_TRUE(vector.isOwned());
  // Adding moves ownership to the document while the view keeps its node. If both stayed owners,
  // the node would be released twice.
  EXPECT_TRUE(doc.addFeatureVector(vector));
  EXPECT_FALSE(vector.isOwned());
  EXPECT_EQ(doc.getFeatureVector(0).getNode(), vector.getNode());
  // The instance stores vector reference 0, which led nowhere while the document had no
  // "PFEATVECS"; the added vector now fills that position.
  EXPECT_EQ(doc.getAnnotationInstance(0).getFeatureVector().getNode(), vector.getNode());
}

}  // namespace
