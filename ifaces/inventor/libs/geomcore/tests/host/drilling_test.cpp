// The drilling handlers against a host part built from a part text: a drilling as a host hole
// (the saved volume against the hole worked out by hand), its alternate history where the host
// cannot make the hole, the warning the user is given, and the document's drilling left unmoved
// by a negative build.
#include <numbers>
#include <string>

#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/korvcadcommui.h"
#include "ifaces/inventor/libs/geomcore/tests/host/items_kit.h"

using namespace inventor;
using hostTools::treeC;

namespace {

struct drillReaderS : itemsKit::itemReaderS {
  drillReaderS() {
    registerHandler(new meta3dComFeatBaseC);
    registerHandler(new meta3dComFeatCutC);
    registerHandler(new meta3dComFeatDrillingC);
    registerHandler(new meta3dComFeatDrillingHistoryC);
  }
};

class Drilling : public ::testing::Test {
 protected:
  void SetUp() override { hostTools::useEngine(); }
};

std::string square(const std::string& name, double z, double x0, double y0, double x1, double y1) {
  const auto pt = [](double x, double y) { return "POINT { " + std::to_string(x) + " " + std::to_string(y) + " }"; };
  return "SKETCH { NAME { \"" + name + "\" } MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 " + std::to_string(z) +
         " 1 } LOOP { LINE { " + pt(x0, y0) + " " + pt(x1, y0) + " } LINE { " + pt(x1, y0) + " " + pt(x1, y1) +
         " } LINE { " + pt(x1, y1) + " " + pt(x0, y1) + " } LINE { " + pt(x0, y1) + " " + pt(x0, y0) + " } } }";
}

// A 4 × 4 × 2 block (32), its top face at z = 2.
const std::string kBlock = square("Block", 0, 0, 0, 4, 4) +
                           " BASE { NAME { \"Base\" } USED { \"Block\" } TYP { EXTRUDE } PARAM { 2 0 0 } }";

// The history a drilling of that name carries: a 1 × 1 square cut 1 deep from the top (1 removed).
std::string history(const std::string& drillingName) {
  return "HISTORY { " + square("Bore", 2, 1.5, 1.5, 2.5, 2.5) +
         " CUT { NAME { \"Cut9\" } USED { \"Bore\" } TYP { EXTRUDE } PARAM { 1 1 0 } HISTORY { DRILLING { NAME { \"" +
         drillingName + "\" } } } } }";
}

// A drilling named "Drilling 3" down from (x, y, 2), diameter 0.6, depth 1.5 to the tip.
std::string drilling(double x, double y, const std::string& extra) {
  return "DRILLING { NAME { \"Drilling 3\" } STARTPOINT { " + std::to_string(x) + " " + std::to_string(y) +
         " 2 } DIRECTION { 0 0 -1 } DIAMETER { 0.6 } DEPTH { 1.5 } " + extra + " }";
}

struct drillBuildS {
  hostPartKit::partS p;
  treeC tree;
  invPartC part;
  drillReaderS reader;
  drillBuildS(const hostFixtureC& fx, const std::string& items)
      : p(fx), tree("PART { PARTPREFS { UNITBASE { 1 } } ITEMS { " + items + " } }"), part(tree.node()) {
    part.partDocument = p.doc;
    part.componentDefinition = p.def;
    part.registerWorkPlanes();
  }
  void run() { reader.execute(metaTreeGetFirstChild(tree.node()), &part); }
  metaTreePtrT drillingNode() const {
    const metaTreePtrT items = metaObjectC(tree.node(), 0).findChild(mzComStringC("ITEMS"));
    return metaObjectC(items, 0).findChild(m3dFeatDrillingC::keyName());
  }
  double savedVolume(const hostFixtureC& fx, const std::string& name) {
    p.doc.SaveAs(fx.target(name).u16string(), false);
    savedDocC doc(fx.target(name));
    EXPECT_TRUE(doc.ok()) << doc.error();
    return doc.ok() && doc.geometry() ? doc.geometry()->volume : -1;
  }
};

int warningsOfHoles(const commtest::LogCapture& log) {
  int n = 0;
  for (const std::u16string& e : hostTools::entries(log)) n += e == u"Source=Create hole feature";
  return n;
}

bool hasEntry(const commtest::LogCapture& log, const std::u16string& text) {
  for (const std::u16string& e : hostTools::entries(log))
    if (e == text) return true;
  return false;
}

// A counterbore 1.2 wide and 0.4 deep with a 90° point: the catalogue's depth 1.5 reaches the
// tip, so the host hole is 1.5 - 0.3 deep to the cone.
const char* kCounterbore = "COUNTERBOREDEPTH { 0.4 } COUNTERBOREDIAMETER { 1.2 } SINKANGLE { 90 }";
// π (0.6² 0.4 + 0.3² (1.2 - 0.4) + 0.3² 0.3 / 3)
const double kCounterboreVolume = std::numbers::pi * (0.36 * 0.4 + 0.09 * 0.8 + 0.09 * 0.1);

TEST_F(Drilling, AHoleTheHostCanMakeIsBuiltAndRememberedAloneAndItsHistoryIsLeft) {
  hostFixtureC fx;
  drillBuildS b(fx, kBlock + " " + drilling(2, 2, std::string(kCounterbore) + " " + history("Drilling 3")));
  commtest::LogCapture log;
  b.run();
  EXPECT_EQ(warningsOfHoles(log), 0);
  EXPECT_NEAR(b.savedVolume(fx, "Counterbore.ipt") / (32 - kCounterboreVolume), 1.0, 1e-9);
  EXPECT_EQ(b.p.def.Features().HoleFeatures().Count(), 1);
  EXPECT_EQ(b.p.def.Features().ExtrudeFeatures().Count(), 1);  // the history's cut was not made
  ASSERT_EQ(b.part.namedFeatures.count(), 2);
  EXPECT_EQ(b.part.namedFeatures[0].name, mzComStringC("base"));
  EXPECT_EQ(b.part.namedFeatures[1].name, mzComStringC("drilling 3"));
  EXPECT_EQ(b.part.namedFeatures[1].threads.count(), 0);
}

// Holes the host is not asked for: the history is built instead, with or without a warning.
TEST_F(Drilling, WithoutAHoleTheHistoryIsBuiltUnderTheDrillingsName) {
  const struct {
    const char* what;
    std::string drilling;
    bool partDocument;
    int warnings;
    double removed;
    int sketches;
  } cases[] = {
      {"conic", drilling(2, 2, "CONIC { 1 } " + history("Drilling 3")), true, 1, 1.0, 2},
      {"conic without history", drilling(2, 2, "CONIC { 1 }"), true, 1, 0.0, 1},
      // A part document that is no Document takes no hole: no warning, the history cuts.
      {"no document", drilling(2, 2, history("Drilling 3")), false, 0, 1.0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hostFixtureC fx;
    drillBuildS b(fx, kBlock + " " + c.drilling);
    if (!c.partDocument) b.part.partDocument = PartDocumentPtr();
    commtest::LogCapture log;
    b.run();
    EXPECT_EQ(warningsOfHoles(log), c.warnings);
    if (c.warnings) {
      EXPECT_TRUE(hasEntry(log, u"Level =75"));
    }
    b.part.partDocument = b.p.doc;
    EXPECT_NEAR(b.savedVolume(fx, "History.ipt"), 32 - c.removed, 1e-9);
    EXPECT_EQ(b.p.def.Features().HoleFeatures().Count(), 0);
    EXPECT_EQ(b.p.def.Sketches().Count(), c.sketches);
    // The history's cut is remembered under the drilling's name; an empty history was added.
    EXPECT_EQ(b.part.namedFeatures.count(), c.removed > 0 ? 2 : 1);
    if (c.removed > 0) {
      EXPECT_EQ(b.part.namedFeatures[1].name, mzComStringC("drilling 3"));
    }
    EXPECT_TRUE(m3dFeatDrillingC(b.drillingNode(), 0).hasHistory());
  }
}

// A negative build moves the drilling by the placement: a drilling beside the block lands on it.
// The document's drilling keeps its own start point. (The block is made beforehand: a sketch of
// the build would set the sketch matrix.)
TEST_F(Drilling, ANegativeBuildMovesOnlyTheCopyHandedToTheHoleBuilder) {
  hostFixtureC fx;
  drillBuildS b(fx, drilling(5, 5, kCounterbore));
  b.p.extrude(b.p.rectangle(b.p.plane(3), 0, 0, 4, 4), 2.0);
  b.part.sketchMatrixValid = 1;
  b.part.sketchMatrix[12] = -3;
  b.part.sketchMatrix[13] = -3;
  commtest::LogCapture log;
  b.run();
  EXPECT_EQ(warningsOfHoles(log), 0);
  EXPECT_NEAR(b.savedVolume(fx, "Moved.ipt") / (32 - kCounterboreVolume), 1.0, 1e-9);
  const vectorC3d<double> start = m3dFeatDrillingC(b.drillingNode(), 0).getStartPoint();
  EXPECT_EQ(start.x, 5);
  EXPECT_EQ(start.y, 5);
  EXPECT_EQ(start.z, 2);
}

// The same drilling in an ordinary build stays beside the block: warned, nothing cut.
TEST_F(Drilling, AnOrdinaryBuildHandsTheDrillingOverInItsOwnCoordinates) {
  hostFixtureC fx;
  drillBuildS b(fx, kBlock + " " + drilling(5, 5, kCounterbore));
  b.part.sketchMatrix[12] = -3;  // not valid: not applied
  commtest::LogCapture log;
  b.run();
  EXPECT_EQ(warningsOfHoles(log), 1);
  EXPECT_NEAR(b.savedVolume(fx, "Beside.ipt"), 32, 1e-9);
}

TEST_F(Drilling, ErrorsOfTheHistoryPassOutUnchanged) {
  hostFixtureC fx;
  // The history's cut names a sketch that is not built.
  drillBuildS b(fx, kBlock + " " +
                   drilling(2, 2,
                            "CONIC { 1 } HISTORY { CUT { NAME { \"Cut9\" } USED { \"Nowhere\" } TYP { EXTRUDE } "
                            "PARAM { 1 1 0 } } }"));
  try {
    b.run();
    FAIL() << "no error";
  } catch (const errorC& e) {
    EXPECT_EQ(e.text(), mzComStringC("Could not create cut feature: Cut9"));
  }
}

}  // namespace
