// Models, features and feature instances: their reference lists resolved through the document,
// the lookups by name and by classification, the single references of feature instances, the
// model instances that hold a feature instance, the owning document, and scale and transform.
#include <functional>
#include <string>
#include <vector>

#include "paramfixture.h"

using namespace metatest;
using namespace paramtest;

namespace {

// Checks typed views laid over a node tree that is parsed from text. A test wraps the root in a
// document view, takes entity views from it by position, and compares the nodes they return with
// the nodes found directly in the tree, so an equal copy elsewhere would not pass. A reference is
// an integer position in one of the document's lists, which makes a lookup two steps: entity list
// entry, then document list. Reading a missing key can add it to the tree, so the order of calls
// within a test matters, and tests parse their own trees.
class ParamModel : public MetaTest {};

// Model "Frame" lists its entities out of document order; "Dangling" refers past the end of
// "PMODELIS" and holds an entry without a number. Two features are named "Hole". Model instance
// "A" holds two instances of feature 0, "C" holds instance 2 twice.
const char* const kFrameDocument = R"(PDOC {
  PMODELS {
    PMODEL { NAME { "Frame" } PMODELIREFS { 2 0 } PFEATREFS { 1 0 } PATTRREFS { 1 0 } PANNOREFS { 1 }
             PATTACHREFS { 0 } PCLASSENTRYREFS { 0 1 2 3 } }
    PMODEL { NAME { "Empty" } }
    PASM { NAME { "Dangling" } PMODELIREFS { 9 "x" } }
  }
  PMODELIS {
    PMODELI { NAME { "A" } PATTRIREFS { 0 } PFEATIREFS { 0 1 } }
    PMODELI { NAME { "B" } PFEATIREFS { 1 } }
    PMODELI { NAME { "C" } PATTRIREFS { 1 } PFEATIREFS { 2 2 } }
  }
  PFEATS {
    PFEAT { NAME { "Hole" } TYPE { "hole" } PFEATIREFS { 0 1 3 4 } PANNOREFS { 1 } }
    PFEAT { NAME { "Hole" } TYPE { "boss" } PFEATIREFS { 2 } }
  }
  PFEATIS {
    PFEATI { PFEATUREREF { 0 } PLOCATIONREF { 1 } PFEATUREVECTORREF { 0 } PANNOIREFS { 1 } }
    PFEATI { PFEATUREREF { 0 } PLOCATIONREF { 1 } PFEATUREVECTORREF { 1 } }
    PFEATI { PFEATUREREF { 1 } PLOCATIONREF { 0 } PFEATUREVECTORREF { 1 } }
    PFEATI { PFEATUREREF { 0 } PLOCATIONREF { 1 } PFEATUREVECTORREF { 1 } }
    PFEATI { PFEATUREREF { 7 } }
  }
  PFEATVECS { PFEATVEC { TYPE { "hole" } } PFEATVEC { TYPE { "boss" } } }
  PLOCS { PLOC { TYPE { 2 } } PLOC { TYPE { 2 } } }
  PATTRS { PATTR { NAME { "MIDENT" } } PATTR { NAME { "LENGTH" } } }
  PATTRIS { PATTRI { PATTRIBUTEREF { 0 } VALUE { "10" } } PATTRI { PATTRIBUTEREF { 0 } VALUE { "77" } } }
  PANNOS { PANNO { TYPE { 1 } } PANNO { TYPE { 2 } } }
  PANNOIS { PANNOI PANNOI }
  PATTACHS { PATTACH { IDENT { "sheet" } } }
  PCLASSES { PCLASS { NAME { "DIN" } } PCLASS { NAME { "ISO" } } }
  PCLASSENTRIES {
    PCLASSENTRY { PCLASSREF { 1 } CLASSID { "C1" } }
    PCLASSENTRY { CLASSID { "C1" } }
    PCLASSENTRY { PCLASSREF { 1 } }
    PCLASSENTRY { PCLASSREF { 0 } CLASSID { "C1" } }
  }
})";

// Looks for a direct child by key without creating it, so a test can tell whether an earlier call
// on a view added the key.
metaTreePtrT keyed(metaTreePtrT node, const char* key) { return metaObjectC(node, 0).findChild(s(key)); }

// Follows references through both steps. For "Frame", whose "PMODELIREFS" holds 2 0, entry 0 reads
// 2 and must give the node at position 2 of "PMODELIS", which is "C", not the first model instance
// of the document.
TEST_F(ParamModel, ReferenceListsResolveThroughTheDocument) {
  metaTreePtrT root = parse(kFrameDocument);
  m3dParamDocumentC doc(root, 0);
  m3dParamModelC frame = doc.getModel(0);
  m3dParamModelC dangling = doc.getModel(2);
  m3dParamFeatureC hole = doc.getFeature(0);
  m3dParamFeatureInstanceC first = doc.getFeatureInstance(0);

  struct CaseS {
    const char* what;
    // A callable rather than a node, so the lookup runs inside the loop and a failure in it is
    // reported under the row's trace.
    std::function<metaTreePtrT()> got;
    const char* list;  // nullptr: no entity
    int position;
  } cases[] = {
      {"model instance 0", [&] { return frame.getInstance(0).getNode(); }, "PMODELIS", 2},
      {"model instance 1", [&] { return frame.getInstance(1).getNode(); }, "PMODELIS", 0},
      {"model instance past the list", [&] { return frame.getInstance(2).getNode(); }, nullptr, 0},
      {"index -1: the last entry", [&] { return frame.getInstance(-1).getNode(); }, "PMODELIS", 0},
      {"index below -1", [&] { return frame.getInstance(-2).getNode(); }, nullptr, 0},
      {"position past the document list", [&] { return dangling.getInstance(0).getNode(); }, nullptr, 0},
      {"entry without a number: position 0", [&] { return dangling.getInstance(1).getNode(); }, "PMODELIS", 0},
      {"model feature", [&] { return frame.getFeature(0).getNode(); }, "PFEATS", 1},
      {"model annotation", [&] { return frame.getAnnotation(0).getNode(); }, "PANNOS", 1},
      {"model attachment", [&] { return frame.getAttachment(0).getNode(); }, "PATTACHS", 0},
      {"model attribute", [&] { return frame.getAttribute(0).getNode(); }, "PATTRS", 1},
      {"model classification entry", [&] { return frame.getClassificationEntry(3).getNode(); }, "PCLASSENTRIES", 3},
      {"feature instance", [&] { return hole.getInstance(2).getNode(); }, "PFEATIS", 3},
      {"feature annotation", [&] { return hole.getAnnotation(0).getNode(); }, "PANNOS", 1},
      {"feature annotation past the list", [&] { return hole.getAnnotation(1).getNode(); }, nullptr, 0},
      {"annotation instance", [&] { return first.getAnnotationInstance(0).getNode(); }, "PANNOIS", 1},
  };
  for (const CaseS& c : cases) {
    SCOPED_TRACE(c.what);
    // Compares pointers: the view must sit on the very node of the document list. Rows without a
    // list expect a view whose node is null.
    EXPECT_EQ(c.got(), c.list ? element(root, c.list, c.position) : nullptr);
  }

  // Counts are taken from the entries of the list, whether or not they resolve: "Dangling" counts
  // 2 although its entry 9 lies past the three model instances.
  EXPECT_EQ(frame.getInstanceCount(), 2);
  EXPECT_EQ(frame.getClassificationEntryCount(), 4);
  EXPECT_EQ(hole.getInstanceCount(), 4);
  EXPECT_EQ(first.getAnnotationInstanceCount(), 1);
  EXPECT_EQ(dangling.getInstanceCount(), 2);

  // A model without a list: count 0, and the list node exists afterwards.
  m3dParamModelC empty = doc.getModel(1);
  // The count has to come before the check of "PFEATREFS" below: it is this call that may add the
  // list, while the check itself adds nothing.
  EXPECT_EQ(empty.getFeatureCount(), 0);
  EXPECT_NE(keyed(empty.getNode(), "PFEATREFS"), nullptr);
  EXPECT_FALSE(empty.getFeature(0).isValid());

  // Views without node: nothing resolves, nothing counts.
  EXPECT_EQ(m3dParamModelC().getInstanceCount(), 0);
  EXPECT_FALSE(m3dParamModelC().getInstance(0).isValid());
  EXPECT_FALSE(m3dParamFeatureInstanceC().getAnnotationInstance(0).isValid());
}

// Runs the add methods of three view types through one table. A fresh view is built over the node
// for each call, so an added entry has to be stored in the tree and not in the view.
TEST_F(ParamModel, AddsAppendAnEntryAndReportWhetherTheyDid) {
  struct CaseS {
    const char* key;
    std::function<bool(metaTreePtrT)> add;
  } cases[] = {
      {"PMODELIREFS", [](metaTreePtrT n) { return m3dParamModelC(n, 0).addInstanceReference(7); }},
      {"PFEATREFS", [](metaTreePtrT n) { return m3dParamModelC(n, 0).addFeatureReference(7); }},
      {"PANNOREFS", [](metaTreePtrT n) { return m3dParamModelC(n, 0).addAnnotationReference(7); }},
      {"PATTACHREFS", [](metaTreePtrT n) { return m3dParamModelC(n, 0).addAttachmentReference(7); }},
      {"PATTRREFS", [](metaTreePtrT n) { return m3dParamModelC(n, 0).addAttributeReference(7); }},
      {"PCLASSENTRYREFS", [](metaTreePtrT n) { return m3dParamModelC(n, 0).addClassificationEntryReference(7); }},
      {"PFEATIREFS", [](metaTreePtrT n) { return m3dParamFeatureC(n, 0).addInstanceReference(7); }},
      {"PANNOREFS", [](metaTreePtrT n) { return m3dParamFeatureC(n, 0).addAnnotationReference(7); }},
      {"PANNOIREFS", [](metaTreePtrT n) { return m3dParamFeatureInstanceC(n, 0).addAnnotationInstanceReference(7); }},
  };
  for (const CaseS& c : cases) {
    SCOPED_TRACE(c.key);
    // Parsed anew for each row because "PANNOREFS" occurs twice, once for models and once for
    // features; a shared node would carry entries over and break the count of 2. The node starts
    // without any reference list, so the first add must create it.
    metaTreePtrT node = parse("ENTITY { KEEP { 3 } }");
    EXPECT_TRUE(c.add(node));
    // Adds the same number again: duplicates are kept, and the second view must find the list made
    // by the first instead of starting another.
    EXPECT_TRUE(c.add(node));
    const m3dParamReferenceListC list(keyed(node, c.key), 0);
    // Asserted rather than expected, so that entry 1 is not read from a list that turned out
    // shorter.
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.getReference(1), 7);
    EXPECT_FALSE(c.add(nullptr)) << "nothing is added without node";
  }
}

// "Frame" lists its features as 1 0, so the search for "Hole" meets feature 1 before feature 0.
// Going through the document with the model as argument must give the same result as asking the
// model.
TEST_F(ParamModel, LookupsByNameTakeTheFirstEntryInListOrder) {
  metaTreePtrT root = parse(kFrameDocument);
  m3dParamDocumentC doc(root, 0);
  m3dParamModelC frame = doc.getModel(0);

  // Both features are named "Hole": the one whose entry comes first wins, not document order.
  EXPECT_EQ(frame.getFeatureByName(s("Hole")).getNode(), element(root, "PFEATS", 1));
  EXPECT_EQ(doc.getFeatureByName(frame, s("Hole")).getNode(), element(root, "PFEATS", 1));
  EXPECT_FALSE(frame.getFeatureByName(s("hole")).isValid()) << "case-sensitive";
  EXPECT_FALSE(frame.getFeatureByName(s("Hol")).isValid()) << "whole names";
  EXPECT_EQ(frame.getInstanceByName(s("A")).getNode(), element(root, "PMODELIS", 0));
  EXPECT_EQ(doc.getModelInstanceByName(frame, s("C")).getNode(), element(root, "PMODELIS", 2));
  // "B" exists at position 1 of "PMODELIS", but the list of "Frame" holds 2 and 0, so the search
  // stays within the model's own references.
  EXPECT_FALSE(frame.getInstanceByName(s("B")).isValid()) << "B is not the model's";
  EXPECT_EQ(frame.getAttributeByName(s("MIDENT")).getNode(), element(root, "PATTRS", 0));
  EXPECT_EQ(doc.getAttributeByName(frame, s("LENGTH")).getNode(), element(root, "PATTRS", 1));

  // Dangling entries are passed over; an empty name matches no missing entity.
  m3dParamModelC dangling = doc.getModel(2);
  // The entries are 9 and "x". The second reads 0 and leads to "A", whose name is not empty, so a
  // match could come from nothing but the missing entity at 9, if its name were compared as an
  // empty text.
  EXPECT_FALSE(dangling.getInstanceByName(s("")).isValid());
  EXPECT_FALSE(m3dParamModelC().getFeatureByName(s("")).isValid());
}

// A match needs both the classification and the id, taken in list order. For DIN and "C1", entry 0
// fails on the classification, entry 1 matches, and entry 3, which would match too, comes too
// late.
TEST_F(ParamModel, ClassificationEntriesMatchByClassificationNodeAndClassId) {
  metaTreePtrT root = parse(kFrameDocument);
  m3dParamDocumentC doc(root, 0);
  m3dParamModelC frame = doc.getModel(0);
  m3dParamClassificationC din = doc.getClassification(0);
  m3dParamClassificationC iso = doc.getClassification(1);

  // Entry 0 has the id but belongs to ISO; entry 1 holds no "PCLASSREF", which reads 0: DIN.
  EXPECT_EQ(frame.findClassificationEntry(din, s("C1")).getNode(), element(root, "PCLASSENTRIES", 1));
  EXPECT_EQ(frame.findClassificationEntry(iso, s("C1")).getNode(), element(root, "PCLASSENTRIES", 0));
  EXPECT_FALSE(frame.findClassificationEntry(din, s("c1")).isValid());
  // A classification view without node must not be taken for DIN, even though a missing
  // "PCLASSREF" reads as 0.
  EXPECT_FALSE(frame.findClassificationEntry(m3dParamClassificationC(), s("C1")).isValid());
  EXPECT_FALSE(frame.findClassificationEntry(din, s("")).isValid()) << "entry 2 of ISO is not looked at";
  // Depends on the searches above: the one in ISO has its match in entry 0 and need not go on to
  // entry 2. A search in ISO for another id placed before this line would have to read the id of
  // entry 2 and could add the key.
  EXPECT_EQ(keyed(element(root, "PCLASSENTRIES", 2), "CLASSID"), nullptr)
      << "the id of an entry of another classification is not read";
}

// Covers resolving, missing and replaced references. The part on missing references must run
// before the setters, which fill in the keys it expects to be absent at first.
TEST_F(ParamModel, FeatureInstanceReferences) {
  metaTreePtrT root = parse(kFrameDocument);
  m3dParamDocumentC doc(root, 0);
  m3dParamFeatureInstanceC boss = doc.getFeatureInstance(2);
  EXPECT_EQ(boss.getFeatureByRef().getNode(), element(root, "PFEATS", 1));
  EXPECT_EQ(str(boss.getFeatureName()), "Hole");
  // The type tells which feature was reached; the name cannot, since both features are called
  // "Hole".
  EXPECT_EQ(str(boss.getFeatureType()), "boss");
  EXPECT_EQ(boss.getLocationByRef().getNode(), element(root, "PLOCS", 0));
  EXPECT_EQ(boss.getFeatureVectorByRef().getNode(), element(root, "PFEATVECS", 1));

  // A feature past the end of "PFEATS": no feature. No location or vector reference: they read
  // 0 and name the first location and vector; the reference keys exist afterwards.
  m3dParamFeatureInstanceC bare = doc.getFeatureInstance(4);
  EXPECT_FALSE(bare.getFeatureByRef().isValid());
  EXPECT_EQ(str(bare.getFeatureName()), "");
  // Starts as true so that the false below proves the call wrote the flag.
  bool found = true;
  EXPECT_EQ(bare.getLocationRef(&found), 0);
  EXPECT_FALSE(found);
  // Position 0 is also what a missing reference reads as, so the result alone doesn't show whether
  // a location was ever set; the flag of getLocationRef does.
  EXPECT_EQ(bare.getLocationByRef().getNode(), element(root, "PLOCS", 0));
  EXPECT_EQ(bare.getFeatureVectorByRef().getNode(), element(root, "PFEATVECS", 0));
  EXPECT_NE(keyed(bare.getNode(), "PLOCATIONREF"), nullptr);
  EXPECT_NE(keyed(bare.getNode(), "PFEATUREVECTORREF"), nullptr);

  bare.setLocationRef(1);
  bare.setFeatureVectorRef(0);
  // Sets the same value a second time, to show that writing to an existing key leaves one value
  // under it and does not append.
  bare.setLocationRef(1);
  EXPECT_EQ(bare.getLocationByRef().getNode(), element(root, "PLOCS", 1));
  EXPECT_EQ(bare.getFeatureVectorByRef().getNode(), element(root, "PFEATVECS", 0));
  EXPECT_EQ(metaObjectC(keyed(bare.getNode(), "PLOCATIONREF"), 0).getChildCount(), 1) << "the value is replaced";

  // The model reference of an entity.
  metaTreePtrT instance = parse("PDOC { PMODELS { PMODEL PMODEL } PMODELIS { PMODELI { PMODELREF { 1 } } } }");
  m3dParamModelInstanceC mi(element(instance, "PMODELIS", 0), 0);
  // The reference 1 picks the second of two models, so a reference wrongly read as the default 0
  // would show up.
  EXPECT_EQ(mi.getModelRef(), 1);
  EXPECT_EQ(mi.getModelByRef().getNode(), element(instance, "PMODELS", 1));
}

TEST_F(ParamModel, OwningDocumentIsTheNearestAncestorDocument) {
  // The document is placed below another node, so a search that simply takes the root of the tree
  // would return "OUTER" and fail.
  metaTreePtrT root = parse("OUTER { PDOC { PMODELS { PMODEL { PLOCATIONREF { 0 } } } PLOCS { PLOC } } }");
  metaTreePtrT inner = child(root, 0);
  // The node is a "PMODEL" seen through a feature instance view. That works because the reference
  // is found by its key and the document by walking up the ancestors, neither of which depends on
  // the key of the node itself.
  m3dParamFeatureInstanceC inDocument(child(child(inner, 0), 0), 0);
  EXPECT_EQ(inDocument.getDocument().getNode(), inner);
  EXPECT_EQ(inDocument.getLocationByRef().getNode(), element(inner, "PLOCS", 0));
  EXPECT_FALSE(m3dParamEntityC(inner, 0).getDocument().isValid()) << "a document is not its own";

  // Here the entity is the root. Both references hold a valid number, yet without an owning
  // document there is no list to look them up in.
  metaTreePtrT loose = parse("PFEATI { PLOCATIONREF { 0 } PFEATUREREF { 0 } }");
  m3dParamFeatureInstanceC outside(loose, 0);
  EXPECT_FALSE(outside.getDocument().isValid());
  EXPECT_FALSE(outside.getLocationByRef().isValid());
  EXPECT_FALSE(outside.getFeatureByRef().isValid());
  EXPECT_TRUE(outside.getModelInstances().count() == 0);
  EXPECT_FALSE(m3dParamEntityC().getDocument().isValid());
}

// Goes against the direction of the references: the holders are the model instances whose
// "PFEATIREFS" contain the position of this feature instance, returned in document order. Position
// 1 stands in the lists of "A" and "B", so both are returned.
TEST_F(ParamModel, FeatureInstanceFindsEveryHolderOnce) {
  metaTreePtrT root = parse(kFrameDocument);
  m3dParamDocumentC doc(root, 0);
  // "A" holds two instances of the same feature; the second is found in it as well as in "B".
  EXPECT_EQ(nodesOf(doc.getFeatureInstance(1).getModelInstances()),
            (std::vector<metaTreePtrT>{element(root, "PMODELIS", 0), element(root, "PMODELIS", 1)}));
  EXPECT_EQ(nodesOf(doc.getFeatureInstance(2).getModelInstances()),
            (std::vector<metaTreePtrT>{element(root, "PMODELIS", 2)}))
      << "a holder that names it twice is listed once";
  // Feature 0 lists instance 3, but no model instance does; being listed by a feature doesn't make
  // a holder.
  EXPECT_EQ(doc.getFeatureInstance(3).getModelInstances().count(), 0);
  EXPECT_EQ(m3dParamFeatureInstanceC().getModelInstances().count(), 0) << "an empty view matches nothing";
}

// The arguments are the location and then the vector reference. The result is the number stored in
// the feature's list, not the index of that entry, and -1 when nothing matches; 0 is therefore a
// valid hit.
TEST_F(ParamModel, FindInstanceByReferencesReturnsTheStoredReference) {
  metaTreePtrT root = parse(kFrameDocument);
  m3dParamDocumentC doc(root, 0);
  m3dParamFeatureC hole = doc.getFeature(0);
  EXPECT_EQ(hole.findInstanceByReferences(1, 1), 1) << "the earlier of positions 1 and 3";
  EXPECT_EQ(hole.findInstanceByReferences(1, 0), 0);
  EXPECT_EQ(hole.findInstanceByReferences(0, 1), -1) << "instance 2 is another feature's";
  // Tells the two numbers apart: the list is 0 1 3 4, so the match stands at index 3 but its
  // stored reference is 4. The instance's own "PFEATUREREF" of 7 doesn't keep it from matching, as
  // the feature's list decides.
  EXPECT_EQ(hole.findInstanceByReferences(0, 0), 4) << "instance 4 has no references: they read 0";
  // The instance that the search in feature 0 had to leave out is found from the feature that
  // lists it.
  EXPECT_EQ(doc.getFeature(1).findInstanceByReferences(0, 1), 2);
  EXPECT_EQ(m3dParamFeatureC().findInstanceByReferences(0, 0), -1);
}

// First means first in the model's list. "Frame" starts with reference 2, so "C" supplies the
// value through attribute instance 1, giving "77"; "A", first in the document, would give "10".
TEST_F(ParamModel, MIdentIsTheFirstInstances) {
  metaTreePtrT root = parse(kFrameDocument);
  m3dParamDocumentC doc(root, 0);
  EXPECT_EQ(str(doc.getModel(0).getMIdent()), "77");
  EXPECT_EQ(str(doc.getModel(1).getMIdent()), "");
  EXPECT_EQ(str(doc.getModel(2).getMIdent()), "") << "its first instance does not exist";
  EXPECT_EQ(str(m3dParamModelC().getMIdent()), "");
}

// The return value is 1 when the operation was carried out and 0 when the view has no node or its
// key has no registered type to forward to.
TEST_F(ParamModel, ScaleAndTransformOfModelsFeaturesAndTheirInstances) {
  metaTreePtrT root = parse(kFrameDocument);
  m3dParamDocumentC doc(root, 0);
  const matrixC4x4<double> identity;

  // Models and features walk their instances; forwarding by key reaches them too, but not a
  // "PPART", which is registered only as a model kind.
  EXPECT_EQ(doc.getModel(0).scale(2.0), 1);
  // Entry 9 has no instance and "x" reads 0, which is "A"; the missing one does not turn the
  // result into 0.
  EXPECT_EQ(doc.getModel(2).transform(identity), 1) << "dangling instances are passed over";
  EXPECT_EQ(doc.getFeature(0).transform(identity), 1);
  EXPECT_EQ(m3dParamEntityC(element(root, "PFEATS", 0), 0).scale(2.0), 1);
  EXPECT_EQ(m3dParamEntityC(element(root, "PMODELS", 0), 0).transform(identity), 1);
  metaTreePtrT part = parse("PPART { PMODELIREFS { 0 } }");
  // The same node gives 0 through the general entity view and 1 through a model view: the first
  // depends on a type registered for the key, the second already has its type. The reference
  // resolves to nothing, as the part has no document, and the model view still returns 1.
  EXPECT_EQ(m3dParamEntityC(part, 0).scale(2.0), 0);
  EXPECT_EQ(m3dParamModelC(part, 0).scale(2.0), 1);
  EXPECT_EQ(m3dParamModelC().scale(2.0), 0);
  EXPECT_EQ(m3dParamFeatureC().transform(identity), 0);

  // A feature instance whose entries do not change under the operation keeps them.
  const std::string before = textOf(root);
  EXPECT_EQ(doc.getFeatureInstance(0).scale(2.0), 1);
  EXPECT_EQ(m3dParamEntityC(element(root, "PFEATIS", 0), 0).transform(identity), 1);
  EXPECT_EQ(textOf(root), before);

  // The cast yields null both for a missing prototype and for one of another type, so one check
  // covers both.
  EXPECT_NE(dynamic_cast<m3dParamFeatureC*>(m3dParamEntityC::prototypeForKey(s("PFEAT"))), nullptr);
  EXPECT_NE(dynamic_cast<m3dParamModelC*>(m3dParamEntityC::prototypeForKey(s("PMODEL"))), nullptr);
  EXPECT_EQ(m3dParamEntityC::prototypeForKey(s("PPART")), nullptr);
  EXPECT_EQ(m3dParamEntityC::prototypeForKey(s("PDOC")), nullptr);
}

// Writing is stricter than reading: -1 names the last entry for the getters but is rejected here,
// and an index at the end does not append.
TEST_F(ParamModel, SetIntAtWritesExistingEntriesOnly) {
  metaTreePtrT node = parse("PFEATREFS { 1 2 }");
  m3dParamFeatureReferencesC list(node, 0);
  struct CaseS {
    int32_t index;
    bool found;
  } cases[] = {{1, true}, {0, true}, {2, false}, {-1, false}};
  for (const CaseS& c : cases) {
    SCOPED_TRACE(c.index);
    // Preset to the opposite of the expected value, so a call that leaves the flag alone fails the
    // row.
    bool found = !c.found;
    // The value depends on the index, which makes a misplaced write visible afterwards: 2 would
    // append 42 and change the count, and -1, which runs last, would turn the final 41 into 39.
    setIntAt(list, c.index, 40 + c.index, &found);
    EXPECT_EQ(found, c.found);
  }
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(list.getReference(0), 40);
  EXPECT_EQ(list.getReference(1), 41);
  m3dParamFeatureReferencesC none;
  bool found = true;
  setIntAt(none, 0, 1, &found);
  EXPECT_FALSE(found);
}

}  // namespace
