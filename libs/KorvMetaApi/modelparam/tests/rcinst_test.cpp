// Run-time class instances of parametric annotations: the class and property views, the instance's
// name and its string and double property values in reference order, annotations without a class
// reference or with one past the end, and that the caller, not the view, keeps the new node.
#include <string>

#include "paramfixture.h"
#include "KorvMetaApi/modelparam/m3dparamrcinst.h"

using namespace metatest;
using namespace paramtest;

namespace {

// Class 0 "Thread" (whose entity "NAME" is another text) lists its properties as 1, 0, 3, 9 (past
// the end), 2: a string property, a double one, one without type or expression (a double) and one
// of type "s" (a double too). Class 1 has no properties. Annotation 0 names class 0, annotation 1
// holds no "PRCCREF" (so it names class 0 too), annotation 2 names class 1 and annotation 3 a
// position "PRCCS" does not have. Annotation instance 1 holds no "PANNOREF": annotation 0.
const char* const kRuntimeClassDocument = R"(PDOC {
  PRCCS { PRCC { NAME { "entity" } PNAME { "Thread" } PRCCPREFS { 1 0 3 9 2 } } PRCC { PNAME { "Empty" } } }
  PRCCPS {
    PRCCP { PNAME { "Pitch" } PTYPE { "D" } PEXPR { "p" } PVALUE { "12.5" } }
    PRCCP { PNAME { "Label" } PTYPE { "S" } PEXPR { "l" } PVALUE { " M8 x 1" } }
    PRCCP { PNAME { "Lower" } PTYPE { "s" } PEXPR { "" } PVALUE { "abc" } }
    PRCCP { PNAME { "Pitch" } PVALUE { "-3" } }
  }
  PANNOS { PANNO { PRCCREF { 0 } } PANNO { } PANNO { PRCCREF { 1 } } PANNO { PRCCREF { 5 } } }
  PANNOIS { PANNOI { PANNOREF { 0 } } PANNOI { } }
})";

class RuntimeClassInstance : public MetaTest {
 protected:
  void SetUp() override {
    MetaTest::SetUp();
    root = parse(kRuntimeClassDocument);
    doc = m3dParamDocumentC(root, 0);
    holder = metaObjectC(parse("HOLDER"), 0);
  }
  // Links a made instance into the test's holder tree, which releases it; the node's text.
  std::string linked(const mRCClassInstanceC& instance) {
    EXPECT_FALSE(instance.isOwned()) << "the view does not own the new node";
    EXPECT_EQ(metaTreeGetParent(instance.getNode()), nullptr) << "a free node";
    holder.appendChild(instance.getNode(), 0);
    return textOf(instance.getNode());
  }
  metaTreePtrT root = nullptr;
  m3dParamDocumentC doc;
  metaObjectC holder;
};

const char* const kThreadInstance =
    "RCCINS { NAME { \"Thread\" } RCIPL {"
    " RCIPS { NAME { \"Label\" } EXPR { \"l\" } VALUE { \" M8 x 1\" } }"
    " RCIPD { NAME { \"Pitch\" } EXPR { \"p\" } VALUE { 12.5 } }"
    " RCIPD { NAME { \"Pitch\" } EXPR { \"\" } VALUE { -3 } }"
    " RCIPD { NAME { \"Lower\" } EXPR { \"\" } VALUE { 0 } } } }";

TEST_F(RuntimeClassInstance, ClassAndPropertyViewsReadTheirOwnKeys) {
  m3dParamRuntimeClassC thread = doc.getRuntimeClass(0);
  EXPECT_EQ(str(thread.getName()), "Thread") << "PNAME, not the entity NAME";
  m3dParamRuntimeClassPropertyC label = thread.getProperty(0);
  EXPECT_EQ(str(label.getName()), "Label");
  EXPECT_EQ(str(label.getType()), "S");
  EXPECT_EQ(str(label.getExpr()), "l");
  EXPECT_EQ(str(label.getValue()), " M8 x 1");
  bool found = true;
  m3dParamRuntimeClassPropertyC bare = doc.getRuntimeClassProperty(3);
  EXPECT_EQ(str(bare.getType(&found)), "");
  EXPECT_FALSE(found);
  EXPECT_NE(metaObjectC(bare.getNode(), 0).findChild(s("PTYPE")), nullptr) << "the key node is created";
  EXPECT_EQ(str(m3dParamRuntimeClassC().getName()), "");
}

TEST_F(RuntimeClassInstance, PropertiesBecomeStringOrDoubleValuesInReferenceOrder) {
  m3dParamAnnotationC annotation = doc.getAnnotation(0);
  mRCClassInstanceC instance = annotation.getRuntimeClassInstance();
  ASSERT_TRUE(instance.isValid());
  EXPECT_EQ(linked(instance), textOf(parse(kThreadInstance)));
  // Values read back through the run-time class views.
  EXPECT_EQ(mRCClassInstanceDoublePropertyC(instance.findProperty(s("Pitch"), true), 0).getValue(), 12.5);
  EXPECT_EQ(str(mRCClassInstanceStringPropertyC(instance.findProperty(s("Label"), true), 0).getValue()), " M8 x 1");
  EXPECT_EQ(str(instance.findProperty(s("Pitch"), true).getExpr()), "p");

  // Through an annotation instance: the same content, a new node each call.
  m3dParamAnnotationInstanceC annotationInstance = doc.getAnnotationInstance(0);
  mRCClassInstanceC again = annotationInstance.getRuntimeClassInstance();
  EXPECT_NE(again.getNode(), instance.getNode());
  EXPECT_EQ(linked(again), textOf(instance.getNode()));
}

TEST_F(RuntimeClassInstance, AMissingReferenceReadsZeroAndOnePastTheEndGivesNoInstance) {
  // No "PRCCREF", and an annotation instance without "PANNOREF": the first class.
  m3dParamAnnotationC unreferenced = doc.getAnnotation(1);
  EXPECT_EQ(linked(unreferenced.getRuntimeClassInstance()), textOf(parse(kThreadInstance)));
  m3dParamAnnotationInstanceC unannotated = doc.getAnnotationInstance(1);
  EXPECT_EQ(linked(unannotated.getRuntimeClassInstance()), textOf(parse(kThreadInstance)));

  // A position "PRCCS" does not have, and a view without node: nothing is made.
  const uint64_t live = liveNodes();
  m3dParamAnnotationC past = doc.getAnnotation(3);
  EXPECT_FALSE(past.getRuntimeClassInstance().isValid());
  EXPECT_FALSE(m3dParamAnnotationC().getRuntimeClassInstance().isValid());
  EXPECT_FALSE(m3dParamAnnotationInstanceC().getRuntimeClassInstance().isValid());
  EXPECT_EQ(liveNodes(), live);

  // A class without properties: only the name.
  m3dParamAnnotationC empty = doc.getAnnotation(2);
  EXPECT_EQ(linked(empty.getRuntimeClassInstance()), "RCCINS { NAME { \"Empty\" } }");
}

TEST_F(RuntimeClassInstance, TheCallerKeepsTheNode) {
  m3dParamAnnotationC annotation = doc.getAnnotation(0);
  metaTreePtrT node = nullptr;
  {
    mRCClassInstanceC dropped = annotation.getRuntimeClassInstance();
    EXPECT_FALSE(dropped.isOwned());
    node = dropped.getNode();
  }  // dropping the view leaves the node alive
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(str(mRCClassInstanceC(node, 0).getName()), "Thread");
  metaTreeReleaseNode(node);  // the caller's to release; the fixture fails the test on a leak
}

}  // namespace
