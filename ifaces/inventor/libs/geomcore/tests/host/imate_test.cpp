// iMates from the classification data of a built document: the connection point names after the
// last comma of "BRX_3DID", cleaned up as the work geometry's, the entries skipped, the warning
// of a refused iMate, and documents without iMate definitions.
#include <string>

#include "KorvMetaApi/modelexchange/mclassinfo.h"
#include "ifaces/inventor/libs/geomcore/invimate.h"
#include "ifaces/inventor/libs/geomcore/tests/host/items_kit.h"

using namespace inventor;
using hostPartKit::partS;
using hostTools::treeC;

namespace {

constexpr int32_t kDrawing = 12292;

class Imate : public ::testing::Test {
 protected:
  void SetUp() override { hostTools::useEngine(); }
};

// The box [0,4] x [0,3] x [0,2] with the connection points A_1 and B on its top face (made as the
// connection handler makes them: work point N_Center, work axis N_Z up).
struct boxS : partS {
  explicit boxS(const hostFixtureC& fx) : partS(fx) {
    extrude(rectangle(plane(3), 0, 0, 4, 3), 2.0);
    connection(u"A_1", 1, 1);
    connection(u"B", 3, 2);
  }
  void connection(const char16_t* name, double x, double y) const {
    const PointPtr at = tg.CreatePoint(x, y, 2);
    def.WorkPoints().AddFixed(at, false).putName(std::u16string(name) + u"_Center");
    def.WorkAxes().AddFixed(at, tg.CreateUnitVector(0, 0, 1), false).putName(std::u16string(name) + u"_Z");
  }
  int32_t imates() const { return def.iMateDefinitions().Count(); }
  std::u16string imate(int i) const { return std::u16string(iMateDefinitionPtr(def.iMateDefinitions().Item(i)).Name()); }
};

// A part node whose classification data lists connection points by their "BRX_3DID" texts, one
// entry of another class between them.
struct classifiedS {
  treeC tree{"PART { }"};
  explicit classifiedS(std::initializer_list<const char*> ids, const char* system = "brx") {
    std::string entries;
    for (const char* id : ids)
      entries += std::string("DOCCLASSIFYIDINFO { CLASSID { \"BRX_CP_PLACE_PA\" } DOCCLASSIFYVARLIST { ") +
                 "DOCCLASSIFYVARINFO { VARNAME { \"BRX_3DID\" } VALUE { \"" + id + "\" } } } } " +
                 "DOCCLASSIFYIDINFO { CLASSID { \"OTHER\" } DOCCLASSIFYVARLIST { DOCCLASSIFYVARINFO { " +
                 "VARNAME { \"BRX_3DID\" } VALUE { \"x,B\" } } } } ";
    treeC list("DOCCLASSIFYLIST { DOCCLASSIFYINFO { NAME { \"" + std::string(system) + "\" } DOCCLASSIFYIDLIST { " +
               entries + "} } }");
    m3dDocAttrC attributes = m3dDocumentC(tree.node(), 0).getAttributes();
    setClassifyList(attributes, mDocClassifyListC(list.node(), 0));
  }
};

TEST_F(Imate, EachListedPointGetsItsIMateUnderTheCleanedUpNameAfterTheLastComma) {
  hostFixtureC fx;
  boxS p(fx);
  // "A-1" names the work geometry A_1; an id without a comma and a point without geometry are
  // passed over silently.
  classifiedS data({"cat,part,A-1", "nocomma", "cat,part,Missing", "cat,B"});
  commtest::LogCapture log;
  DocumentPtr doc(p.doc);
  EXPECT_EQ(inviMateC().addiMates(doc, data.tree.node()), 1);
  ASSERT_EQ(p.imates(), 2);
  EXPECT_EQ(p.imate(1), u"A_1");
  EXPECT_EQ(p.imate(2), u"B");
  EXPECT_EQ(hostTools::countOf(hostTools::entries(log), u"Source=Adding IMates"), 0);

  // Saved and read back: mates on the top face.
  p.doc.SaveAs(fx.target("Box.ipt").u16string(), false);
  savedDocC saved(fx.target("Box.ipt"));
  ASSERT_TRUE(saved.ok()) << saved.error();
  const auto partData = saved.partData();
  ASSERT_TRUE(partData);
  ASSERT_EQ(partData->imates.size(), 2u);
  EXPECT_EQ(partData->imates[0].kind, "mate");
  EXPECT_EQ(partData->imates[0].entity, "face");
  EXPECT_EQ(partData->imates[0].key, partData->imates[1].key);  // both on the top face
}

TEST_F(Imate, ARefusedIMateWarnsOnceAndTheNextPointIsStillTried) {
  hostFixtureC fx;
  boxS p(fx);
  fx.host().faults().add("iMateDefinitions.AddMateiMateDefinition#1=E_FAIL \"refused\"");
  classifiedS data({"c,A_1", "c,B"});
  commtest::LogCapture log;
  DocumentPtr doc(p.doc);
  EXPECT_EQ(inviMateC().addiMates(doc, data.tree.node()), 1);
  EXPECT_EQ(hostTools::countOf(hostTools::entries(log), u"Source=Adding IMates"), 1);
  ASSERT_EQ(p.imates(), 1);
  EXPECT_EQ(p.imate(1), u"B");
}

TEST_F(Imate, NothingToAddGivesZeroWithoutWarnings) {
  hostFixtureC fx;
  boxS p(fx);
  DocumentPtr doc(p.doc);
  DocumentPtr drawing = fx.application().Documents().Add(kDrawing, u"", true);
  commtest::LogCapture log;
  classifiedS otherSystem({"c,A_1"}, "other");
  EXPECT_EQ(inviMateC().addiMates(doc, otherSystem.tree.node()), 0);
  treeC bare("PART { }");
  EXPECT_EQ(inviMateC().addiMates(doc, bare.node()), 0);
  classifiedS listed({"c,A_1"});
  EXPECT_EQ(inviMateC().addiMates(drawing, listed.tree.node()), 0);
  EXPECT_EQ(inviMateC().addiMateOnConnectionPoint(drawing, mzComStringC("A_1")), 0);
  EXPECT_EQ(inviMateC().addiMateOnConnectionPoint(doc, mzComStringC("Missing")), 0);
  EXPECT_EQ(p.imates(), 0);
  EXPECT_EQ(hostTools::countOf(hostTools::entries(log), u"Source=Adding IMates"), 0);
  int32_t count = -1;
  EXPECT_FALSE(imateDefinitionsOf(drawing, &count));
  EXPECT_EQ(count, 0);
}

TEST_F(Imate, AConnectionPointWithoutItsAxisIsAWarningNotACrash) {
  hostFixtureC fx;
  boxS p(fx);
  p.def.WorkPoints().AddFixed(p.tg.CreatePoint(2, 2, 2), false).putName(u"Lone_Center");
  commtest::LogCapture log;
  DocumentPtr doc(p.doc);
  EXPECT_EQ(inviMateC().addiMateOnConnectionPoint(doc, mzComStringC("Lone")), 0);
  EXPECT_EQ(hostTools::countOf(hostTools::entries(log), u"Source=Adding IMates"), 1);
  EXPECT_EQ(p.imates(), 0);
}

}  // namespace
