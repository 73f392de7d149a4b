// Model instances: their five lists, the lookups by annotation, attachment, attribute, feature and
// classification entry, the model and "MIDENT", and the property list of a run-time class.
#include <string>

#include "paramfixture.h"

using namespace metatest;
using namespace paramtest;

namespace {

class ParamModelInstance : public MetaTest {
 protected:
  void SetUp() override {
    MetaTest::SetUp();
    root = parse(kClassifiedDocument);
    doc = m3dParamDocumentC(root, 0);
    m8x20 = doc.getModelInstance(0);
    m8x30 = doc.getModelInstance(1);
    bare = doc.getModelInstance(2);
  }
  metaTreePtrT at(const char* list, int position) { return element(root, list, position); }

  metaTreePtrT root = nullptr;
  m3dParamDocumentC doc;
  m3dParamModelInstanceC m8x20, m8x30, bare;
};

TEST_F(ParamModelInstance, ListsResolveEntriesAndNothingOutOfRange) {
  EXPECT_EQ(m8x20.getFeatureInstanceCount(), 2);
  EXPECT_EQ(m8x20.getFeatureInstance(0).getNode(), at("PFEATIS", 1));
  EXPECT_EQ(m8x20.getAnnotationInstance(1).getNode(), at("PANNOIS", 0));
  EXPECT_EQ(m8x20.getAttachmentInstance(1).getNode(), at("PATTACHIS", 1));
  EXPECT_EQ(m8x20.getAttributeInstance(0).getNode(), at("PATTRIS", 0));
  EXPECT_EQ(m8x20.getClassificationEntryInstance(2).getNode(), at("PCLASSENTRYIS", 2));
  // Past the end of the list, below -1, and in a document list that lacks the position: nothing.
  EXPECT_FALSE(m8x20.getFeatureInstance(m8x20.getFeatureInstanceCount()).isValid());
  EXPECT_FALSE(m8x20.getFeatureInstance(-2).isValid());
  // -1 names the last entry of a list.
  EXPECT_EQ(m8x20.getFeatureInstance(-1).getNode(), at("PFEATIS", 0));
  EXPECT_EQ(m8x20.getClassificationEntryInstance(-1).getNode(), at("PCLASSENTRYIS", 2));
  EXPECT_EQ(m8x30.getAttributeInstance(-1).getNode(), at("PATTRIS", 2));
  EXPECT_EQ(bare.getAnnotationInstanceCount(), 0);
  EXPECT_FALSE(bare.getAnnotationInstance(0).isValid());

  EXPECT_TRUE(bare.addFeatureInstanceReference(1));
  EXPECT_TRUE(bare.addClassificationEntryInstanceReference(3));
  EXPECT_EQ(bare.getFeatureInstance(0).getNode(), at("PFEATIS", 1));
  EXPECT_EQ(bare.getClassificationEntryInstance(0).getNode(), at("PCLASSENTRYIS", 3));
  const uint64_t live = liveNodes();
  m3dParamModelInstanceC none;
  EXPECT_FALSE(none.addAnnotationInstanceReference(0));
  EXPECT_FALSE(none.addAttachmentInstanceReference(0));
  EXPECT_FALSE(none.addAttributeInstanceReference(0));
  EXPECT_EQ(none.getAttributeInstanceCount(), 0);
  EXPECT_EQ(liveNodes(), live);
}

TEST_F(ParamModelInstance, LookupsByNameTakeTheFirstListedWholeCaseSensitiveMatch) {
  // Both features are named "Hole": the instance listed first wins, whichever feature is given.
  EXPECT_EQ(m8x20.getFeatureInstance(doc.getFeature(0)).getNode(), at("PFEATIS", 1));
  EXPECT_EQ(m8x20.getFeatureInstanceByName(s("Hole")).getNode(), at("PFEATIS", 1));
  EXPECT_FALSE(m8x20.getFeatureInstanceByName(s("hole")).isValid());
  EXPECT_EQ(m8x20.getAttachmentInstanceByIdent(s("drawing")).getNode(), at("PATTACHIS", 1));
  EXPECT_EQ(m8x20.getAttachmentInstance(doc.getAttachment(1)).getNode(), at("PATTACHIS", 0));
  EXPECT_FALSE(m8x20.getAttachmentInstanceByIdent(s("Drawing")).isValid());
  EXPECT_EQ(m8x20.getAttributeInstance(doc.getAttribute(0)).getNode(), at("PATTRIS", 0));
  EXPECT_EQ(m8x30.getAttributeInstanceByName(s("midENT")).getNode(), at("PATTRIS", 1));
  EXPECT_FALSE(m8x20.getAttributeInstanceByName(s("midENT")).isValid());
  // Views without node match nothing.
  EXPECT_FALSE(m8x20.getFeatureInstance(m3dParamFeatureC()).isValid());
  EXPECT_FALSE(m8x20.getAttachmentInstance(m3dParamAttachmentC()).isValid());
  EXPECT_FALSE(m8x20.getAttributeInstance(m3dParamAttributeC()).isValid());
  EXPECT_FALSE(m3dParamModelInstanceC().getFeatureInstanceByName(s("Hole")).isValid());
}

TEST_F(ParamModelInstance, AnnotationAndEntryLookupsCompareNodes) {
  // Annotation 0 is an equal copy of annotation 1, at another node; instance 1 refers past the end.
  EXPECT_FALSE(m8x20.getAnnotationInstance(doc.getAnnotation(0)).isValid());
  EXPECT_EQ(m8x20.getAnnotationInstance(doc.getAnnotation(1)).getNode(), at("PANNOIS", 0));
  EXPECT_FALSE(m8x20.getAnnotationInstance(m3dParamAnnotationC()).isValid());

  EXPECT_EQ(m8x20.getClassificationEntryInstance(doc.getClassificationEntry(1)).getNode(), at("PCLASSENTRYIS", 1));
  EXPECT_FALSE(m8x20.getClassificationEntryInstance(m3dParamClassificationEntryC()).isValid());

  struct Case {
    const char* classification;
    const char* classId;
    int entryInstance;  // -1: none
  } cases[] = {
      {"DIN", "C1", 0},  {"DIN", "C2", 1},  {"ISO", "C1", -1} /* entry of "Nut", not of "Bolt" */,
      {"ISO", "C2", -1}, {"din", "C1", -1}, {"XX", "C1", -1},
      {"DIN", "c1", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.classification) + "/" + c.classId);
    m3dParamClassificationEntryInstanceC found =
        m8x20.getClassificationEntryInstance(s(c.classification), s(c.classId));
    EXPECT_EQ(found.getNode(), c.entryInstance < 0 ? nullptr : at("PCLASSENTRYIS", c.entryInstance));
  }
  // "M8x30" uses C1 of "DIN" through another entry instance; "Bare" has no model to search.
  EXPECT_EQ(m8x30.getClassificationEntryInstance(s("DIN"), s("C1")).getNode(), at("PCLASSENTRYIS", 3));
  EXPECT_FALSE(bare.getClassificationEntryInstance(s("DIN"), s("C1")).isValid());
  EXPECT_FALSE(m8x20.getClassificationEntryInstance(m3dParamClassificationC(), s("C1")).isValid());
}

TEST_F(ParamModelInstance, ModelAndMIdent) {
  EXPECT_EQ(m8x20.getModel().getNode(), at("PMODELS", 0));
  bool found = true;
  EXPECT_EQ(bare.getModelRef(&found), 0);
  EXPECT_FALSE(found);
  EXPECT_EQ(bare.getModel().getNode(), at("PMODELS", 0)) << "a missing reference reads 0: the first model";

  EXPECT_EQ(str(m8x20.getMIdent()), "4710");
  // "M8x30": "midENT" is another name; the "MIDENT" instance has no value, which is created empty.
  EXPECT_EQ(str(m8x30.getMIdent()), "");
  EXPECT_NE(metaObjectC(at("PATTRIS", 2), 0).findChild(s("VALUE")), nullptr);
  EXPECT_EQ(str(bare.getMIdent()), "");
}

TEST_F(ParamModelInstance, RuntimeClassProperties) {
  m3dParamRuntimeClassC thread = doc.getRuntimeClass(0);
  EXPECT_EQ(thread.getPropertyCount(), 3);
  EXPECT_EQ(thread.getProperty(0).getNode(), at("PRCCPS", 1));
  EXPECT_EQ(thread.getProperty(1).getNode(), at("PRCCPS", 0));
  EXPECT_FALSE(thread.getProperty(2).isValid()) << "position past the end of PRCCPS";
  EXPECT_FALSE(thread.getProperty(3).isValid());
  EXPECT_TRUE(thread.addPropertyReference(1));
  EXPECT_EQ(thread.getProperty(3).getNode(), at("PRCCPS", 1));
  EXPECT_FALSE(m3dParamRuntimeClassC().addPropertyReference(0));
}

}  // namespace
