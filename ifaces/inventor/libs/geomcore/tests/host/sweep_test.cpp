// The sweep handler against a host part: the loft through named sketches with its saved point
// mappings and volume, sections that cannot take part, and bad sweep nodes.
#include <string>

#include "ifaces/inventor/libs/geomcore/tests/host/items_kit.h"

using namespace inventor;
using hostTools::treeC;

namespace {

class Sweep : public ::testing::Test {
 protected:
  void SetUp() override { hostTools::useEngine(); }
};

struct sweepReaderS : itemsKit::itemReaderS {
  sweepReaderS() { registerHandler(new meta3dComFeatSweepC); }
};

struct sweepBuildS : itemsKit::buildS {
  sweepReaderS sweepReader;
  sweepBuildS(const hostFixtureC& fx, const std::string& items) : itemsKit::buildS(fx, "PART { ITEMS { " + items + " } }") {}
  void run() { sweepReader.execute(metaTreeGetFirstChild(tree.node()), &part); }
  savedDocC save(const hostFixtureC& fx) const {
    const auto file = fx.target("Sweep.ipt");
    p.doc.SaveAs(file.u16string(), false);
    return savedDocC(file);
  }
};

const char* kBottom = "MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1 }";
// Facing down at z = 5: sketch (x, y) is model (x, -y, 5).
const char* kTopFlipped = "MAT { 1 0 0 0  0 -1 0 0  0 0 -1 0  0 0 5 1 }";
const char* kTop = "MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 5 1 }";
const char* kMiddle = "MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 2 1 }";

std::string square(double x0, double y0, double x1, double y1) {
  auto pt = [](double x, double y) { return "POINT { " + std::to_string(x) + " " + std::to_string(y) + " }"; };
  auto line = [&](double ax, double ay, double bx, double by) { return "LINE { " + pt(ax, ay) + " " + pt(bx, by) + " } "; };
  return "LOOP { " + line(x0, y0, x1, y0) + line(x1, y0, x1, y1) + line(x1, y1, x0, y1) + line(x0, y1, x0, y0) + "}";
}
std::string sweepSketch(const std::string& name, const std::string& mat, const std::string& loop) {
  return "SKETCH { NAME { \"" + name + "\" } " + mat + " " + loop + " }";
}
std::string sweep(const std::string& names, int op = 0) {
  return "SWEEP { NAME { \"Loft\" } SWEEPSKLIST { " + names + " } SOLIDOP { " + std::to_string(op) + " } }";
}

// The 2 x 2 square at z = 0 and the 1 x 1 square above its centre at z = 5, the upper sketch facing
// down: its loop, in sketch terms starting at (0.5, -0.5), starts at model (0.5, 0.5) and runs the
// other way round, so its vertices are mapped in the order 0, 3, 2, 1.
TEST_F(Sweep, FlippedSectionIsMappedInReverseAfterItsFirstVertex) {
  hostFixtureC fx;
  sweepBuildS b(fx, sweepSketch("Bottom", kBottom, square(0, 0, 2, 2)) + sweepSketch("Top", kTopFlipped, square(0.5, -0.5, 1.5, -1.5)) +
                   sweep("\"Bottom\" \"Top\""));
  b.run();
  invNamedFeatureS entry;
  EXPECT_TRUE(b.part.findFeatureByName(mzComStringC("LOFT"), entry));

  const savedDocC saved = b.save(fx);
  ASSERT_TRUE(saved.ok()) << saved.error();
  const auto& lofts = saved.doc().state.lofts;
  ASSERT_EQ(lofts.size(), 1u);
  EXPECT_EQ(lofts[0].startCondition, 34305);
  EXPECT_EQ(lofts[0].endCondition, 34305);
  const double bottom[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  // Top vertices in model terms: (0.5, 0.5), (1.5, 0.5), (1.5, 1.5), (0.5, 1.5), taken 0, 3, 2, 1.
  const double top[4][2] = {{0.5, 0.5}, {0.5, 1.5}, {1.5, 1.5}, {1.5, 0.5}};
  ASSERT_EQ(lofts[0].mapping.size(), 4u);
  for (size_t j = 0; j < 4; ++j) {
    SCOPED_TRACE(j);
    const auto& set = lofts[0].mapping[j];
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0].section, 1);
    EXPECT_NEAR(set[0].point.x, bottom[j][0], 1e-12);
    EXPECT_NEAR(set[0].point.y, bottom[j][1], 1e-12);
    EXPECT_NEAR(set[0].point.z, 0, 1e-12);
    EXPECT_EQ(set[1].section, 2);
    EXPECT_NEAR(set[1].point.x, top[j][0], 1e-12);
    EXPECT_NEAR(set[1].point.y, top[j][1], 1e-12);
    EXPECT_NEAR(set[1].point.z, 5, 1e-12);
  }
  // A frustum: h / 3 (A1 + sqrt(A1 A2) + A2) = 5 / 3 (4 + 2 + 1) = 35 / 3.
  const auto g = saved.geometry();
  ASSERT_TRUE(g);
  EXPECT_NEAR(g->volume, 35.0 / 3.0, 1e-9);
}

// Join and cut: a 2 x 2 x 5 prism, then the same sections cut out of a 2 x 2 x 5 prism again.
TEST_F(Sweep, SolidOperationJoinsOrCuts) {
  hostFixtureC fx;
  const std::string sections = sweepSketch("A", kBottom, square(0, 0, 2, 2)) + sweepSketch("B", kTop, square(0, 0, 2, 2));
  sweepBuildS b(fx, sections + sweep("\"A\" \"B\"") + "SWEEP { NAME { \"Cut\" } SWEEPSKLIST { \"A\" \"B\" } SOLIDOP { 1 } }");
  b.run();
  EXPECT_EQ(b.p.def.Features().LoftFeatures().Count(), 2);
  const savedDocC saved = b.save(fx);
  ASSERT_TRUE(saved.ok()) << saved.error();
  // Same-facing sections: vertex j to vertex j.
  ASSERT_EQ(saved.doc().state.lofts.size(), 2u);
  const auto& set = saved.doc().state.lofts[0].mapping.at(1);
  EXPECT_NEAR(set.at(0).point.x, 2, 1e-12);
  EXPECT_NEAR(set.at(1).point.x, 2, 1e-12);
  EXPECT_NEAR(set.at(1).point.y, 0, 1e-12);
  // The prism of volume 20 joined, then removed again: nothing is left.
  const auto g = saved.geometry();
  EXPECT_TRUE(!g || g->volume < 1e-9);
}

// "Later" is a meta sketch the build has not made yet when the sweep runs, "Ring" gives no vertex.
// Each section keeps its own vertices, so the mappings never name a section with another one's
// points; the missing sketch is reported.
TEST_F(Sweep, SectionsWithoutHostSketchOrVerticesKeepTheMappingOnTheirSections) {
  const std::string ring = "LOOP { CIRCLE { POINT { 1 1 } RAD { 1 } } }";
  const struct {
    const char* what;
    std::string items;
    size_t sets;   // mapping sets saved, each from section 1 to section 2
    int warnings;  // of the missing sketch
  } cases[] = {
      {"no host sketch",
       sweepSketch("A", kBottom, square(0, 0, 2, 2)) + sweepSketch("B", kTop, square(0, 0, 2, 2)) +
           sweep("\"A\" \"Later\" \"B\"") + sweepSketch("Later", kMiddle, square(0, 0, 2, 2)),
       4, 1},
      {"no vertices", sweepSketch("A", kBottom, square(0, 0, 2, 2)) + sweepSketch("Ring", kTop, ring) + sweep("\"A\" \"Ring\""), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hostFixtureC fx;
    sweepBuildS b(fx, c.items);
    commtest::LogCapture log;
    b.run();
    int warned = 0;
    for (const std::u16string& e : hostTools::entries(log))
      warned += e == u"Creation Warning: Sweep \"Loft\": sketch \"Later\" was not built; the sweep lacks that section";
    EXPECT_EQ(warned, c.warnings);
    const savedDocC saved = b.save(fx);
    ASSERT_TRUE(saved.ok()) << saved.error();
    ASSERT_EQ(saved.doc().state.lofts.size(), 1u);
    const auto& mapping = saved.doc().state.lofts[0].mapping;
    ASSERT_EQ(mapping.size(), c.sets);
    for (const auto& set : mapping) {
      ASSERT_EQ(set.size(), 2u);
      EXPECT_EQ(set[0].section, 1);
      EXPECT_EQ(set[1].section, 2);
      EXPECT_NEAR(set[1].point.z, 5, 1e-12);  // the points of "B", not of "Later" at z = 2
    }
  }
}

// Sweeps that cannot be built raise a clear error and add no feature.
TEST_F(Sweep, BadSweepsFailClearlyAndAddNothing) {
  const std::string a = sweepSketch("A", kBottom, square(0, 0, 2, 2));
  const struct {
    const char* what;
    std::string items;
    bool userError;  // errorC; otherwise the host's refusal
  } cases[] = {
      {"no content", "SWEEP { }", true},
      {"no sketch list", "SWEEP { NAME { \"Loft\" } }", true},
      {"no listed sketch built", a + sweep("\"Nope\" \"Other\""), true},
      {"a feature that is no sketch", a + "EXTRUSION { NAME { \"E\" } }" + sweep("\"E\""), true},
      {"one section", a + sweep("\"A\""), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hostFixtureC fx;
    sweepBuildS b(fx, c.items);
    if (c.userError) {
      EXPECT_THROW(b.run(), errorC);
    } else {
      EXPECT_THROW(b.run(), _com_error);
    }
    EXPECT_EQ(b.p.def.Features().LoftFeatures().Count(), 0);
    EXPECT_EQ(b.part.namedFeatures.count(), 0);
  }
  // No data for the build.
  meta3dComFeatSweepC handler;
  treeC tree("SWEEP { NAME { \"Loft\" } }");
  EXPECT_THROW(handler.execute(nullptr, metaTreeGetFirstChild(tree.node()), nullptr), _com_error);
}

}  // namespace
