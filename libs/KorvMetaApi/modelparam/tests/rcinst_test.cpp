// Run-time class instances of parametric annotations: the instance's name and its string and
// double property values in reference order, annotations that name no class, and who owns the
// new instance node.
#include <string>

#include "paramfixture.h"
#include "KorvMetaApi/modelparam/m3dparamrcinst.h"

using namespace metatest;
using namespace paramtest;

namespace {

// Class 0 "Thread" lists its properties as 1, 0, 3, 9 (past the end), 2: a string property, a
// double one, one without type or expression (a double) and one of type "s" (a double too).
// Class 1 has no properties. Annotation 0 names class 0, annotation 1 holds no "PRCCREF",
// annotation 2 names class 1 and annotation 3 a position "PRCCS" does not have.
const char* const kRuntimeClassDocument = R"(PDOC {
  PRCCS { PRCC { PNAME { "Thread" } PRCCPREFS { 1 0 3 9 2 } } PRCC { PNAME { "Empty" } } }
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
  }
  metaTreePtrT root = nullptr;
  m3dParamDocumentC doc;
};

TEST_F(RuntimeClassInstance, PropertiesBecomeStringOrDoubleValuesInReferenceOrder) {
  m3dParamAnnotationC annotation = doc.getAnnotation(0);
  mRCClassInstanceC instance = getRuntimeClassInstance(annotation);
  ASSERT_TRUE(instance.isValid());
  EXPECT_EQ(metaTreeGetParent(instance.getNode()), nullptr) << "a free node";
  EXPECT_EQ(textOf(instance.getNode()),
            textOf(parse("RCCINS { NAME { \"Thread\" } RCIPL {"
                         " RCIPS { NAME { \"Label\" } EXPR { \"l\" } VALUE { \" M8 x 1\" } }"
                         " RCIPD { NAME { \"Pitch\" } EXPR { \"p\" } VALUE { 12.5 } }"
                         " RCIPD { NAME { \"Pitch\" } EXPR { \"\" } VALUE { -3 } }"
                         " RCIPD { NAME { \"Lower\" } EXPR { \"\" } VALUE { 0 } } } }")));
  // Values read back through the run-time class views.
  EXPECT_EQ(mRCClassInstanceDoublePropertyC(instance.findProperty(s("Pitch"), true), 0).getValue(), 12.5);
  EXPECT_EQ(str(mRCClassInstanceStringPropertyC(instance.findProperty(s("Label"), true), 0).getValue()), " M8 x 1");

  // Through an annotation instance: the same content, a new node each call.
  m3dParamAnnotationInstanceC annotationInstance = doc.getAnnotationInstance(0);
  mRCClassInstanceC again = getRuntimeClassInstance(annotationInstance);
  EXPECT_NE(again.getNode(), instance.getNode());
  EXPECT_EQ(textOf(again.getNode()), textOf(instance.getNode()));
}

TEST_F(RuntimeClassInstance, AnnotationsWithoutAnExistingClassGiveNoInstance) {
  for (int32_t position : {1, 3}) {
    SCOPED_TRACE(position);
    m3dParamAnnotationC annotation = doc.getAnnotation(position);
    EXPECT_FALSE(getRuntimeClassInstance(annotation).isValid()) << "not the first class";
  }
  m3dParamAnnotationInstanceC orphan = doc.getAnnotationInstance(1);
  EXPECT_FALSE(getRuntimeClassInstance(orphan).isValid());
  m3dParamAnnotationC none;
  EXPECT_FALSE(getRuntimeClassInstance(none).isValid());

  // A class without properties: only the name.
  m3dParamAnnotationC empty = doc.getAnnotation(2);
  EXPECT_EQ(textOf(getRuntimeClassInstance(empty).getNode()), "RCCINS { NAME { \"Empty\" } }");
}

TEST_F(RuntimeClassInstance, TheReturnedViewOwnsTheNodeUntilItIsHandedOver) {
  m3dParamAnnotationC annotation = doc.getAnnotation(0);
  {
    mRCClassInstanceC dropped = getRuntimeClassInstance(annotation);
    EXPECT_TRUE(dropped.isOwned());
  }  // released here; the fixture fails the test when it leaks

  metaObjectC holder(parse("HOLDER"), 0);
  mRCClassInstanceC kept = getRuntimeClassInstance(annotation);
  holder.appendChild(kept.getNode(), 0);
  kept.setOwned(false);
  EXPECT_EQ(metaTreeGetParent(kept.getNode()), holder.getNode());
}

}  // namespace
