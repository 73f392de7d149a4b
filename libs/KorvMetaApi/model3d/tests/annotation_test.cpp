// Annotation sets: the searches by class name and by classification reference over the "FACD"
// class texts, the property lookup they rely on, the cosmetic-draws accessors and the geometric
// operations of the set kinds.
#include <algorithm>
#include <string>
#include <vector>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/model3d/m3dannotation.h"
#include "KorvMetaApi/model3d/mdocclassify.h"
#include "KorvMetaApi/model3d/mrcclass.h"
#include "m3dtest.h"

using namespace metatest;

namespace {

using namespace m3dtest;

// Adds no state to the shared fixture, so each test parses the trees it needs and no test depends
// on another having run.
class Annotations : public MetaTest {};

// Reuses an existing "FACD" child and creates one only when it is missing, so a second call on the
// same annotation replaces the text instead of adding another. The view is built with owned 0,
// which leaves the annotation with its tree.
void setFacd(metaTreePtrT annotation, const std::string& text) {
  metaObjStrC(metaObjectC(annotation, 0).getOrCreateChild("FACD"), 0).set(mzComStringC(text.c_str()));
}

// The text of an instance of the class, with the given property values.
std::string instanceText(const std::string& className, const std::string& properties = "") {
  // The properties go in verbatim, so several stringProperty results can simply be joined. Nothing
  // is escaped: a quote or brace inside a name would change the structure of the text.
  return "RCCINS { NAME { \"" + className + "\" } RCIPL { " + properties + " } }";
}

std::string stringProperty(const std::string& name, const std::string& value) {
  return "RCIPS { NAME { \"" + name + "\" } VALUE { \"" + value + "\" } }";
}

// Reduces the views to node pointers, so comparing with an expected vector checks identity and
// order together; an equal copy of an annotation would not pass.
std::vector<metaTreePtrT> nodesOf(const pageMemC<m3dAnnotationC>& list) {
  std::vector<metaTreePtrT> out;
  for (int32_t i = 0; i < list.count(); ++i) out.push_back(list[i].getNode());
  return out;
}

// Reads only the first number below the keyed child: for "POINT3D { 1 2 3 }" that is 1, and 2 once
// the point has been scaled by 2.
double firstValue(metaTreePtrT owner, const char* key) {
  return metaTreeReadNumber(metaTreeGetFirstChild(childByKey(owner, key)));
}

// The order expected is that of the sets in the list, then of the children in each set. The
// missing "FACD" has to be looked for before getFacd is called, so that its presence is the work
// of the search.
TEST_F(Annotations, ClassNameSearchKeepsSetAndChildOrderAndCreatesMissingFacd) {
  metaTreePtrT sets = parse(
      "ANNOTATIONSETS {"
      " ANNOTATIONSETFACE { ANNOTATIONFACE { } ANNOTATIONFACE { } }"
      " ANNOTATIONSETEDGE { ANNOTATIONEDGE { } ANNOTATIONEDGE { } ANNOTATIONFEAT { } }"
      " ANNOTATIONSETPOINT { ANNOTATIONPOINT { } }"
      " ANNOTATIONSETTHREAD { } }");
  metaTreePtrT face = child(sets, 0), edge = child(sets, 1), point = child(sets, 2);
  const std::string colour = instanceText("SYS_FaceAttributeColor");
  setFacd(child(face, 0), instanceText("OtherClass"));  // the second face annotation has no "FACD"
  setFacd(child(edge, 0), colour);
  // Differs from the searched name only in case, which leaves a gap between the two matches of the
  // edge set.
  setFacd(child(edge, 1), instanceText("sys_faceattributecolor"));
  setFacd(child(edge, 2), colour);
  setFacd(child(point, 0), colour);

  m3dAnnotationSetsC view(sets, 0);
  const pageMemC<m3dAnnotationC> found = view.findAnnotationsByClassName(s("SYS_FaceAttributeColor"));
  // The third edge child matches although its key is "ANNOTATIONFEAT": the class text decides, not
  // the kind of annotation.
  EXPECT_EQ(nodesOf(found), (std::vector<metaTreePtrT>{child(edge, 0), child(edge, 2), child(point, 0)}));
  // The results only refer to nodes of the parsed tree, so dropping the list must not release
  // them.
  for (int32_t i = 0; i < found.count(); ++i) EXPECT_FALSE(found[i].isOwned());
  // The annotation without a text now has an empty one.
  ASSERT_NE(childByKey(child(face, 1), "FACD"), nullptr);
  EXPECT_EQ(str(m3dAnnotationC(child(face, 1), 0).getFacd()), "");

  // A single set can be searched as well as the whole list; this one has no children and gives an
  // empty result.
  EXPECT_EQ(m3dAnnotationSetC(child(sets, 3), 0).findAnnotationsByClassName(s("SYS_FaceAttributeColor")).count(), 0);
  EXPECT_EQ(nodesOf(view.findAnnotationsByClassName(s("OtherClass"))), (std::vector<metaTreePtrT>{child(face, 0)}));
  // A view without a node is a valid receiver and finds nothing.
  EXPECT_EQ(m3dAnnotationSetsC().findAnnotationsByClassName(s("OtherClass")).count(), 0);
}

TEST_F(Annotations, ClassNamesCompareWholeAndCaseSensitively) {
  metaTreePtrT set = parse("ANNOTATIONSETFACE { ANNOTATIONFACE { } }");
  // Two spellings that differ in case, one name longer by a letter, one that is a prefix of the
  // searched name, and one with a leading blank. Together they rule out folding, prefix or
  // substring matching and trimming.
  const char* const others[] = {"sys_faceattributecolor", "SYS_FACEATTRIBUTECOLOR", "SYS_FaceAttributeColorX",
                                "SYS_FaceAttribute", " SYS_FaceAttributeColor"};
  for (const char* name : others) {
    setFacd(child(set, 0), instanceText(name));
    EXPECT_EQ(m3dAnnotationSetC(set, 0).findAnnotationsByClassName(s("SYS_FaceAttributeColor")).count(), 0) << name;
  }
  // The same annotation with the exact name is found, so the zeros above come from the names and
  // not from the way the tree is set up.
  setFacd(child(set, 0), instanceText("SYS_FaceAttributeColor"));
  EXPECT_EQ(m3dAnnotationSetC(set, 0).findAnnotationsByClassName(s("SYS_FaceAttributeColor")).count(), 1);
}

TEST_F(Annotations, IndexedAccessCreatesNothing) {
  metaTreePtrT sets = parse("ANNOTATIONSETS { ANNOTATIONSETFACE { ANNOTATIONFACE { } UNKNOWNKIND { } } }");
  // The text of the whole tree is taken before any access and compared at the end, so a child
  // created by any of the getters in between would show up.
  const std::string before = textOf(sets);
  m3dAnnotationSetsC view(sets, 0);
  EXPECT_EQ(view.count(), 1);
  EXPECT_EQ(view.getSet(0).getNode(), child(sets, 0));
  m3dAnnotationSetC set = view.getSet(0);
  EXPECT_EQ(set.count(), 2);
  EXPECT_EQ(set.getAnnotation(1).getNode(), child(child(sets, 0), 1));  // any key
  // With two children the valid indexes are 0 and 1; -1 and 2 are the nearest ones outside on
  // either side.
  for (int32_t index : {-1, 2}) EXPECT_FALSE(set.getAnnotation(index).isValid()) << index;
  for (int32_t index : {-1, 1}) EXPECT_FALSE(view.getSet(index).isValid()) << index;
  // The view without a node is passed along the chain: no set 5, hence no annotation 0, hence an
  // empty text, and nothing is added to the tree on the way.
  EXPECT_EQ(str(view.getSet(5).getAnnotation(0).getFacd()), "");
  EXPECT_EQ(textOf(sets), before);
}

TEST_F(Annotations, UnreadableTextsMatchNoClass) {
  metaTreePtrT set = parse("ANNOTATIONSETFACE { }");
  const std::vector<std::string> texts = {
      "",
      "RCCINS { NAME { \"X\" }",  // the closing brace is missing
      "RCCINS { NAME { \"X\" } } RCCINS { NAME { \"X\" } }",
      "{ { unbalanced",
      "\"X\"",  // a value without a name: no instance
  };
  for (const std::string& text : texts) setFacd(metaObjectC(set, 0).createChild(s("ANNOTATIONFACE")), text);
  m3dAnnotationSetC view(set, 0);
  // "X" is the class named in the broken texts, while "RCCINS" and "NAME" are node keys. Searching
  // for the keys as well makes sure that a key is never taken for a class name.
  for (const char* name : {"X", "RCCINS", "NAME"})
    EXPECT_EQ(view.findAnnotationsByClassName(s(name)).count(), 0) << name;
  // The parsed trees are released after every annotation; the fixture checks that nothing is left.
}

TEST_F(Annotations, ClassReferenceSearchMatchesNameClassAndInstanceIds) {
  metaTreePtrT set = parse("ANNOTATIONSETFACE { }");
  // Both ids as the record below holds them, shared by the cases in which only the class name, the
  // instance name or nothing differs.
  const std::string ids = stringProperty("CLASSID", "C-7") + stringProperty("INSTID", "I-1");
  struct Case {
    const char* what;
    std::string text;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"all equal", instanceText("ECLASSREF", stringProperty("CLASSNAME", "Screw") + ids), true},
      {"instance id differs",
       instanceText("ECLASSREF", stringProperty("CLASSNAME", "Screw") + stringProperty("CLASSID", "C-7") +
                                     stringProperty("INSTID", "I-2")),
       false},
      {"class id differs",
       instanceText("ECLASSREF", stringProperty("CLASSNAME", "Screw") + stringProperty("CLASSID", "C-8") +
                                     stringProperty("INSTID", "I-1")),
       false},
      {"class name differs", instanceText("ECLASSREF", stringProperty("CLASSNAME", "Nut") + ids), false},
      {"longer instance name", instanceText("ECLASSREFX", stringProperty("CLASSNAME", "Screw") + ids), false},
      {"instance name in lower case", instanceText("eclassref", stringProperty("CLASSNAME", "Screw") + ids), false},
      {"property names in lower case",
       instanceText("ECLASSREF", stringProperty("classname", "Screw") + stringProperty("classid", "C-7") +
                                     stringProperty("instid", "I-1")),
       false},
      {"ids from a base-class instance, other order",
       "RCCINS { NAME { \"ECLASSREF\" } RCIPL { " + stringProperty("INSTID", "I-1") + " } RCCIBC { " +
           instanceText("BASE", stringProperty("CLASSID", "C-7") + stringProperty("CLASSNAME", "Screw")) + " } }",
       true},
      {"unreadable", "RCCINS { NAME { \"ECLASSREF\" }", false},
  };
  // Filled while the annotations are created, so it holds the matching nodes in child order, which
  // is the order the search has to return.
  std::vector<metaTreePtrT> expected;
  for (const Case& c : cases) {
    const metaTreePtrT annotation = metaObjectC(set, 0).createChild(s("ANNOTATIONFACE"));
    setFacd(annotation, c.text);
    if (c.matches) expected.push_back(annotation);
  }
  // The record carries the two ids; the class name is passed to the search separately, and all
  // three must agree with the properties of the annotation's instance.
  metaTreePtrT record = parse("DOCCLASSIFYIDINFO { CLASSID { \"C-7\" } INSTID { \"I-1\" } }");
  const pageMemC<m3dAnnotationC> found =
      m3dAnnotationSetC(set, 0).findAnnotationsByClassReference(s("Screw"), mDocClassifyIdInfoC(record, 0));
  EXPECT_EQ(nodesOf(found), expected);
  for (size_t i = 0; i < cases.size(); ++i) {
    const bool listed = std::find(expected.begin(), expected.end(), child(set, static_cast<int>(i))) != expected.end();
    EXPECT_EQ(listed, cases[i].matches) << cases[i].what;
  }
}

TEST_F(Annotations, ClassReferenceMissingValuesReadAsEmpty) {
  metaTreePtrT set = parse("ANNOTATIONSETFACE { ANNOTATIONFACE { } }");
  // The instance has no "INSTID" property and the record has no "INSTID" child. Both sides read as
  // an empty text and therefore compare equal, which gives the one match.
  setFacd(child(set, 0), instanceText("ECLASSREF", stringProperty("CLASSNAME", "Screw") +
                                                       stringProperty("CLASSID", "C-7")));
  metaTreePtrT record = parse("DOCCLASSIFYIDINFO { CLASSID { \"C-7\" } }");
  mDocClassifyIdInfoC info(record, 0);
  EXPECT_EQ(m3dAnnotationSetC(set, 0).findAnnotationsByClassReference(s("Screw"), info).count(), 1);
  // Starts as true so that the false expected below must have been written by the getter.
  bool found = true;
  EXPECT_EQ(str(info.getInstId(&found)), "");  // created by the search, still without a value
  EXPECT_FALSE(found);
  ASSERT_NE(childByKey(record, "INSTID"), nullptr);
  EXPECT_EQ(str(info.getClassId(&found)), "C-7");
  EXPECT_TRUE(found);

  // Now only the record has an instance id: "I-1" against the empty text of the annotation no
  // longer matches, though class name and class id still do.
  info.setInstId(s("I-1"));
  EXPECT_EQ(m3dAnnotationSetC(set, 0).findAnnotationsByClassReference(s("Screw"), info).count(), 0);
}

TEST_F(Annotations, PropertyLookupOwnFirstThenBasesWithOptionalCase) {
  // "L" occurs twice, as 40 in the instance itself and as 99 in its base "Part", while "Maker"
  // exists only in the base. This separates the search order from the descent into the bases.
  const metaObjectC parsed = metaObjectC::fromString(
      mzComStringC(("RCCINS { NAME { \"Bolt\" } RCIPL { RCIPD { NAME { \"Diameter\" } VALUE { 8 } } "
                    "RCIPD { NAME { \"L\" } VALUE { 40 } } } RCCIBC { " +
                    instanceText("Part", "RCIPD { NAME { \"L\" } VALUE { 99 } } " + stringProperty("Maker", "M")) +
                    " } }")
                       .c_str()),
      0, 1);
  // Built with the owned flag set, so the parsed tree is released together with this view.
  mRCClassInstanceC bolt(parsed.getNode(), 1);
  ASSERT_TRUE(bolt.isValid());
  EXPECT_TRUE(bolt.hasBaseClasses());
  EXPECT_FALSE(bolt.findProperty(s("DIAMETER"), true).isValid());
  // The lookup returns a property of no particular kind; viewing its node as a double property
  // with owned 0 gives access to the value and leaves the node in the instance.
  EXPECT_EQ(mRCClassInstanceDoublePropertyC(bolt.findProperty(s("DIAMETER"), false), 0).getValue(), 8);
  EXPECT_EQ(mRCClassInstanceDoublePropertyC(bolt.findProperty(s("L"), true), 0).getValue(), 40);  // own wins
  EXPECT_EQ(str(mRCClassInstanceStringPropertyC(bolt.findProperty(s("maker"), false), 0).getValue()), "M");
  // "Part" is the class name of the base instance, not a property, so the lookup must not find it.
  EXPECT_FALSE(bolt.findProperty(s("Part"), true).isValid());
  EXPECT_FALSE(mRCClassInstanceC().findProperty(s("L"), true).isValid());
  EXPECT_TRUE(mRCClassInstanceC::isClassInstance(bolt));
  EXPECT_FALSE(mRCClassInstanceC::isClassInstance(mRCClassInstanceC()));
}

TEST_F(Annotations, CosmeticDrawsHandOutAndOperateOnSketchesOnly) {
  // The point stands between the two sketches, so sketch indexes and child indexes differ: sketch
  // 1 is child 2.
  metaTreePtrT set = parse(
      "ANNOTATIONSETCOSDRAWS {"
      " ANNOTATIONCOSSKETCH { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1 } }"
      " ANNOTATIONPOINT { POINT3D { 1 2 3 } }"
      " ANNOTATIONCOSSKETCH { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 4 5 6 1 } } }");
  m3dAnnotationSetCosmeticDrawsC draws(set, 0);
  EXPECT_EQ(draws.getCosSketchCount(), 2);
  EXPECT_EQ(draws.getCosSketch(1).getNode(), child(set, 2));
  for (int32_t index : {-1, 2}) EXPECT_FALSE(draws.getCosSketch(index).isValid()) << index;

  const std::string pointBefore = textOf(child(set, 1));
  // The operation works on the nodes in place, and 1 reports that it was carried out. The sketches
  // are scaled while the point between them keeps its text.
  EXPECT_EQ(m3dGeomOpBaseC(set, 0).scale(2), 1);
  EXPECT_EQ(textOf(child(set, 1)), pointBefore);
  // Elements 12 to 14 of the matrix are the translation: 1 2 3 becomes 2 4 6 in the first sketch,
  // and 4 5 6 becomes 8 10 12 in the second.
  EXPECT_EQ(draws.getCosSketch(0).getMatrix()[12], 2);
  EXPECT_EQ(draws.getCosSketch(1).getMatrix()[14], 12);

  // Only the x translation is set. It acts on the sketch as already scaled, so the expected value
  // is 2 + 10 = 12; without the scaling before it, the sum would be 11.
  matrixC4x4<double> shift;
  shift[12] = 10;
  EXPECT_EQ(m3dGeomOpBaseC(set, 0).transform(shift), 1);
  EXPECT_EQ(textOf(child(set, 1)), pointBefore);
  bool ok = false;
  EXPECT_EQ(draws.getCosSketch(0).getMatrix(&ok)[12], 12);
  EXPECT_TRUE(ok);
}

TEST_F(Annotations, OtherSetKindsReachEveryRegisteredChild) {
  for (const char* setKey : {"ANNOTATIONSETFACE", "ANNOTATIONSETEDGE", "ANNOTATIONSETPOINT",
                             "ANNOTATIONSETCUSTOMDIM", "ANNOTATIONSETTHREAD"}) {
    // Names the set kind in a failure message, since the same checks run for each of the five
    // kinds.
    SCOPED_TRACE(setKey);
    const std::string text = std::string("ANNOTATIONSETS { ") + setKey +
                             " { ANNOTATIONFACE { POINT3D { 1 2 3 } VEC3D { 0 0 1 } }"
                             " ANNOTATIONFEAT { POINT3D { 1 2 3 } }"
                             " ANNOTATIONEDGE { POINT3D { 1 2 3 } }"
                             " ANNOTATIONPOINT { POINT3D { 1 2 3 } } } }";
    metaTreePtrT sets = parse(text.c_str());
    metaTreePtrT set = child(sets, 0);
    // Called on the outer list, so the scaling has to pass through the set to its annotations
    // before any of the values below can change.
    EXPECT_EQ(m3dGeomOpBaseC(sets, 0).scale(2), 1);  // through the list of sets
    EXPECT_EQ(firstValue(child(set, 0), "POINT3D"), 2);
    EXPECT_EQ(firstValue(child(set, 0), "VEC3D"), 0);
    EXPECT_EQ(firstValue(child(set, 1), "POINT3D"), 1);  // not registered: left alone
    EXPECT_EQ(firstValue(child(set, 2), "POINT3D"), 2);
    EXPECT_EQ(firstValue(child(set, 3), "POINT3D"), 2);
  }
  // The feature set is not registered: nothing scales it.
  metaTreePtrT feat = parse("ANNOTATIONSETFEAT { ANNOTATIONPOINT { POINT3D { 1 2 3 } } }");
  // The same call that returned 1 for the other kinds returns 0 here, and the point inside keeps
  // its 1 even though points are scaled in the sets above.
  EXPECT_EQ(m3dGeomOpBaseC(feat, 0).scale(2), 0);
  EXPECT_EQ(firstValue(child(feat, 0), "POINT3D"), 1);
}

}  // namespace
