// The feature pattern handler against a host part built from a part text: grids and circles of
// holes become host patterns (elements without a catalogue position suppressed), refused compute
// types are retried, and whatever cannot become a host pattern is rolled back into copies that the
// item walk builds, with a warning. Volumes are checked against the holes worked out by hand.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "KorvCadComm/korvcadcomm.h"
#include "ifaces/inventor/libs/geomcore/tests/host/items_kit.h"

using namespace inventor;
using hostTools::treeC;

namespace {

struct patternReaderS : itemsKit::itemReaderS {
  patternReaderS() {
    registerHandler(new meta3dComFeatBaseC);
    registerHandler(new meta3dComFeatCutC);
    registerHandler(new meta3dComFeatDrillingC);
    registerHandler(new meta3dComFeatDrillingHistoryC);
    registerHandler(new meta3dComFeatPatC);
  }
};

class Pattern : public ::testing::Test {
 protected:
  void SetUp() override { hostTools::useEngine(); }
};

std::string num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

std::string square(const std::string& name, double z, double x0, double y0, double x1, double y1) {
  const auto pt = [](double x, double y) { return "POINT { " + num(x) + " " + num(y) + " }"; };
  return "SKETCH { NAME { \"" + name + "\" } MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 " + num(z) + " 1 } LOOP { LINE { " +
         pt(x0, y0) + " " + pt(x1, y0) + " } LINE { " + pt(x1, y0) + " " + pt(x1, y1) + " } LINE { " + pt(x1, y1) +
         " " + pt(x0, y1) + " } LINE { " + pt(x0, y1) + " " + pt(x0, y0) + " } } }";
}

// An 8 × 6 × 2 block (96), its top face at z = 2.
const std::string kBlock =
    square("Block", 0, 0, 0, 8, 6) + " BASE { NAME { \"Base\" } USED { \"Block\" } TYP { EXTRUDE } PARAM { 2 0 0 } }";
constexpr double kBlockVolume = 96;

// A counterbored drilling "Drilling 3" down from (x, y, 2): diameter 0.6, 1.5 deep to the 90°
// tip, counterbore 1.2 wide and 0.4 deep. Removed: π (0.6² 0.4 + 0.3² (1.2 - 0.4) + 0.3² 0.3 / 3).
std::string drilling(double x, double y) {
  return "DRILLING { NAME { \"Drilling 3\" } STARTPOINT { " + num(x) + " " + num(y) +
         " 2 } DIRECTION { 0 0 -1 } DIAMETER { 0.6 } DEPTH { 1.5 } COUNTERBOREDEPTH { 0.4 } "
         "COUNTERBOREDIAMETER { 1.2 } SINKANGLE { 90 } }";
}
const double kHole = std::numbers::pi * (0.36 * 0.4 + 0.09 * 0.8 + 0.09 * 0.1);

// A 1 × 1 pocket "Pocket" 1 deep into the top at (x, y) .. (x + 1, y + 1): removes 1.
std::string pocket(double x, double y) {
  return square("PocketSketch", 2, x, y, x + 1, y + 1) +
         " CUT { NAME { \"Pocket\" } USED { \"PocketSketch\" } TYP { EXTRUDE } PARAM { 1 1 0 } }";
}

using pointsT = std::vector<std::pair<double, double>>;

// A pattern "Pat" of `base` placed at `basePoint` (on the top face) to the other positions, in
// the plane of the top face; `extra` goes into the pattern sketch.
std::string pattern(const std::string& base, std::pair<double, double> basePoint, const pointsT& points,
                    const std::string& extra = "") {
  std::string list;
  for (const auto& [x, y] : points) list += "POINT { " + num(x) + " " + num(y) + " } ";
  return "FEATPATTERN { NAME { \"Pat\" } FPBASEFEAT { NAME { \"" + base + "\" } POINT3D { " + num(basePoint.first) +
         " " + num(basePoint.second) + " 2 } } FPSKETCH { MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 2 1 } FPSKETCHPOINTS { " +
         list + "} " + extra + " } }";
}

// The 3 × 2 grid of spacing 2 from (2, 2), without the base position.
const pointsT kGrid = {{4, 2}, {6, 2}, {2, 4}, {4, 4}, {6, 4}};
const pointsT kGridWithoutMiddle = {{4, 2}, {6, 2}, {2, 4}, {6, 4}};

// The pentagon about (4, 3) of radius 2, from the base position (6, 3), counter-clockwise.
pointsT pentagon() {
  pointsT out;
  for (int k = 1; k < 5; ++k) out.push_back({4 + 2 * std::cos(k * 2 * std::numbers::pi / 5), 3 + 2 * std::sin(k * 2 * std::numbers::pi / 5)});
  return out;
}

struct patternBuildS {
  hostPartKit::partS p;
  treeC tree;
  invPartC part;
  patternReaderS reader;
  int32_t axesBefore;
  patternBuildS(const hostFixtureC& fx, const std::string& items, const std::string& rest = "")
      : p(fx),
        tree("PART { NAME { \"Plate\" } PARTPREFS { UNITBASE { 1 } } " + rest + " ITEMS { " + items + " } }"),
        part(tree.node()) {
    part.partDocument = p.doc;
    part.componentDefinition = p.def;
    part.registerWorkPlanes();
    axesBefore = p.def.WorkAxes().Count();
  }
  void run() { reader.execute(metaTreeGetFirstChild(tree.node()), &part); }
  double savedVolume(const hostFixtureC& fx, const std::string& name) {
    p.doc.SaveAs(fx.target(name).u16string(), false);
    savedDocC doc(fx.target(name));
    EXPECT_TRUE(doc.ok()) << doc.error();
    return doc.ok() && doc.geometry() ? doc.geometry()->volume : -1;
  }
  int32_t patterns() const {
    return p.def.Features().RectangularPatternFeatures().Count() + p.def.Features().CircularPatternFeatures().Count();
  }
  int32_t holes() const { return p.def.Features().HoleFeatures().Count(); }
  // The items of that key left in the document.
  int itemsOf(const char* key) const {
    int n = 0;
    const metaTreePtrT items = metaObjectC(tree.node(), 0).findChild(mzComStringC("ITEMS"));
    for (metaTreePtrT at = metaTreeGetFirstChild(items); at; at = metaTreeGetNextSibling(at))
      n += metaObjectC(at, 0).getKeyName() == mzComStringC(key) ? 1 : 0;
    return n;
  }
  // The indices of the suppressed elements of the only pattern.
  std::vector<int32_t> suppressed(FeaturePatternElementsPtr elements) const {
    std::vector<int32_t> out;
    for (int32_t i = 1; i <= elements.Count(); ++i) {
      const FeaturePatternElementPtr e(elements.Item(i));
      if (e.Suppressed()) out.push_back(e.Index());
    }
    return out;
  }
};

const std::u16string kRollback = u"Msg   =Failed to create feature pattern for feature 'Drilling 3', executing rollback";

int rollbacks(const commtest::LogCapture& log) {
  const std::vector<std::u16string> e = hostTools::entries(log);
  int n = 0;
  for (size_t i = 0; i < e.size(); ++i)
    if (e[i].rfind(u"Msg   =Failed to create feature pattern", 0) == 0) ++n;
  return n;
}

// A grid of holes, whole or with its middle position of the second row missing: one rectangular
// pattern of 3 × 2 elements; the element of the missing position (index 5) is suppressed.
TEST_F(Pattern, AGridBecomesOneRectangularPatternWithTheMissingPositionsSuppressed) {
  const struct {
    const char* what;
    pointsT points;
    std::vector<int32_t> suppressed;
    int holes;
  } cases[] = {
      {"whole", kGrid, {}, 6},
      {"middle missing", kGridWithoutMiddle, {5}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hostFixtureC fx;
    patternBuildS b(fx, kBlock + " " + drilling(2, 2) + " " + pattern("Drilling 3", {2, 2}, c.points));
    commtest::LogCapture log;
    b.run();
    EXPECT_EQ(rollbacks(log), 0);
    ASSERT_EQ(b.p.def.Features().RectangularPatternFeatures().Count(), 1);
    EXPECT_EQ(b.p.def.Features().CircularPatternFeatures().Count(), 0);
    const RectangularPatternFeaturePtr made(b.p.def.Features().RectangularPatternFeatures().Item(1));
    EXPECT_EQ(made.PatternElements().Count(), 6);
    EXPECT_EQ(b.suppressed(made.PatternElements()), c.suppressed);
    EXPECT_EQ(made.ComputeType(), 47361);
    EXPECT_EQ(b.holes(), 1);  // the base hole; the others are the pattern's
    EXPECT_NEAR(b.savedVolume(fx, "Grid.ipt"), kBlockVolume - c.holes * kHole, 1e-9);
    // The two pattern directions stay as fixed work axes.
    EXPECT_EQ(b.p.def.WorkAxes().Count(), b.axesBefore + 2);
  }
}

// Holes on a circle: one circular pattern of five; a rotation centre on the detected centre, or
// none, is accepted.
TEST_F(Pattern, ACircleBecomesOneCircularPattern) {
  for (const char* centre : {"", "FPSKETCHROTCP { 4 3 }"}) {
    SCOPED_TRACE(centre);
    hostFixtureC fx;
    patternBuildS b(fx, kBlock + " " + drilling(6, 3) + " " + pattern("Drilling 3", {6, 3}, pentagon(), centre));
    commtest::LogCapture log;
    b.run();
    EXPECT_EQ(rollbacks(log), 0);
    EXPECT_EQ(b.p.def.Features().RectangularPatternFeatures().Count(), 0);
    ASSERT_EQ(b.p.def.Features().CircularPatternFeatures().Count(), 1);
    const CircularPatternFeaturePtr made(b.p.def.Features().CircularPatternFeatures().Item(1));
    EXPECT_EQ(made.PatternElements().Count(), 5);
    EXPECT_TRUE(b.suppressed(made.PatternElements()).empty());
    EXPECT_NEAR(b.savedVolume(fx, "Circle.ipt"), kBlockVolume - 5 * kHole, 1e-9);
    EXPECT_EQ(b.p.def.WorkAxes().Count(), b.axesBefore + 1);
  }
}

// The host refuses the first compute type (no feature, or for a grid an error): the second makes
// the one pattern, for both kinds.
TEST_F(Pattern, AFirstComputeTypeRefusedMeansTheSecondIsUsed) {
  const struct {
    const char* fault;
    bool circular;
  } cases[] = {
      {"RectangularPatternFeatures.Add#1=E_FAIL \"cannot compute\"", false},
      {"RectangularPatternFeatures.Add#1=null", false},
      {"CircularPatternFeatures.Add#1=null", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    hostFixtureC fx;
    patternBuildS b(fx, kBlock + " " + (c.circular ? drilling(6, 3) + " " + pattern("Drilling 3", {6, 3}, pentagon())
                                            : drilling(2, 2) + " " + pattern("Drilling 3", {2, 2}, kGrid)));
    ASSERT_TRUE(fx.host().faults().add(c.fault));
    commtest::LogCapture log;
    b.run();
    EXPECT_EQ(rollbacks(log), 0);
    ASSERT_EQ(b.patterns(), 1);
    const int32_t type = c.circular
                             ? CircularPatternFeaturePtr(b.p.def.Features().CircularPatternFeatures().Item(1)).ComputeType()
                             : RectangularPatternFeaturePtr(b.p.def.Features().RectangularPatternFeatures().Item(1))
                                   .ComputeType();
    EXPECT_EQ(type, 47362);
    EXPECT_NEAR(b.savedVolume(fx, "Retried.ipt"), kBlockVolume - (c.circular ? 5 : 6) * kHole, 1e-9);
    EXPECT_EQ(b.p.def.WorkAxes().Count(), b.axesBefore + (c.circular ? 1 : 2));
  }
}

// What cannot become a host pattern is rolled back: a warning, no pattern, and the copies of the
// base drilling built as holes by the walk that goes on over the items. The work axes made for the
// pattern stay when the host refused every compute type or made a pattern that was deleted again
// (unhealthy, or its finishing failed); they go when a host error came before any pattern.
TEST_F(Pattern, WhatTheHostCannotPatternIsRolledBackIntoCopiesTheWalkBuilds) {
  const std::string grid = pattern("Drilling 3", {2, 2}, kGridWithoutMiddle);
  const std::string circle = pattern("Drilling 3", {6, 3}, pentagon());
  const struct {
    const char* what;
    std::string pattern;
    const char* fault;
    int holes;
    int faults;  // host calls the fault rule failed
    int axes;    // work axes left
  } cases[] = {
      // Neither a grid nor a circle (the four points lie on no common circle).
      {"irregular", pattern("Drilling 3", {2, 2}, {{3.5, 2.3}, {5.3, 4.1}, {6.7, 2.9}, {2.4, 4.6}}), "", 5, 0, 0},
      {"off-centre", pattern("Drilling 3", {6, 3}, pentagon(), "FPSKETCHROTCP { 4.00002 3 }"), "", 5, 0, 0},
      {"grid refused", grid, "RectangularPatternFeatures.Add#*=E_FAIL", 5, 3, 2},
      {"circle refused", circle, "CircularPatternFeatures.Add#*=null", 5, 3, 1},
      {"circle creation error", circle, "CircularPatternFeatures.Add#1=E_FAIL \"cannot compute\"", 5, 1, 0},
      {"unhealthy", pattern("Drilling 3", {2, 2}, kGrid), "RectangularPatternFeature.HealthStatus#*=empty", 6, 1, 2},
      {"circle unhealthy", circle, "CircularPatternFeature.HealthStatus#*=empty", 5, 1, 1},
      {"finishing error", grid, "RectangularPatternFeature.PatternElements#1=E_FAIL", 5, 1, 2},
      {"no pattern collection", grid, "PartFeatures.RectangularPatternFeatures#1=E_FAIL", 5, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hostFixtureC fx;
    const bool circleBase = c.pattern == circle || std::string(c.what) == "off-centre";
    patternBuildS b(fx, kBlock + " " + (circleBase ? drilling(6, 3) : drilling(2, 2)) + " " + c.pattern);
    if (*c.fault) {
      ASSERT_TRUE(fx.host().faults().add(c.fault));
    }
    commtest::LogCapture log;
    b.run();
    const std::vector<std::u16string> e = hostTools::entries(log);
    EXPECT_EQ(rollbacks(log), 1);
    EXPECT_EQ(hostTools::countOf(e, kRollback), 1);
    EXPECT_EQ(hostTools::countOf(e, u"Source=Geometry engine; part 'Plate'"), 1);
    EXPECT_EQ(hostTools::countOf(e, u"Level =25"), 1);
    if (*c.fault) {
      EXPECT_EQ(fx.host().faults().fired(), static_cast<uint64_t>(c.faults));
    }
    EXPECT_EQ(b.patterns(), 0);
    EXPECT_EQ(b.p.def.WorkAxes().Count(), b.axesBefore + c.axes);
    EXPECT_EQ(b.holes(), c.holes);
    EXPECT_NEAR(b.savedVolume(fx, "Rolled.ipt"), kBlockVolume - c.holes * kHole, 1e-9);
    // The document holds the copies in the pattern's place.
    EXPECT_EQ(b.itemsOf("FEATPATTERN"), 0);
    EXPECT_EQ(b.itemsOf("DRILLING"), c.holes);
  }
}

// A base feature the host part does not have (yet) is no pattern built: one listed after the
// pattern is rolled back into copies built with it; one the part lacks altogether is an error.
TEST_F(Pattern, APatternWhoseBaseWasNotBuiltIsReported) {
  {
    hostFixtureC fx;
    patternBuildS b(fx, kBlock + " " + pattern("Pocket", {2, 2}, kGridWithoutMiddle) + " " + pocket(2, 2));
    commtest::LogCapture log;
    b.run();
    EXPECT_EQ(hostTools::countOf(hostTools::entries(log),
                                 u"Msg   =Failed to create feature pattern for feature 'Pocket', executing rollback"),
              1);
    EXPECT_EQ(b.patterns(), 0);
    EXPECT_NEAR(b.savedVolume(fx, "Later.ipt"), kBlockVolume - 5, 1e-9);
  }
  {
    hostFixtureC fx;
    patternBuildS b(fx, kBlock + " " + pattern("Nowhere", {2, 2}, kGrid));
    try {
      b.run();
      FAIL() << "no error";
    } catch (const errorC& e) {
      EXPECT_EQ(e.text(), mzComStringC("Could not create feature pattern: Pat"));
    }
    EXPECT_EQ(b.patterns(), 0);
  }
}

// A pocket (a cut of a sketch) is patterned like a hole: the grid without its middle is one
// pattern removing five pockets.
TEST_F(Pattern, ACutIsPatternedWithItsSketch) {
  hostFixtureC fx;
  patternBuildS b(fx, kBlock + " " + pocket(1.5, 1.5) + " " + pattern("Pocket", {2, 2}, kGridWithoutMiddle));
  commtest::LogCapture log;
  b.run();
  EXPECT_EQ(rollbacks(log), 0);
  ASSERT_EQ(b.p.def.Features().RectangularPatternFeatures().Count(), 1);
  EXPECT_NEAR(b.savedVolume(fx, "Pockets.ipt"), kBlockVolume - 5, 1e-9);
}

// A negative build places the pattern with its base feature: a circle of holes drawn 3 beside the
// block, moved onto it by the placement, turns about the placed centre.
TEST_F(Pattern, ANegativeBuildPlacesThePatternByThePlacement) {
  pointsT beside;
  for (const auto& [x, y] : pentagon()) beside.push_back({x + 3, y + 3});
  hostFixtureC fx;
  patternBuildS b(fx, drilling(9, 6) + " " + pattern("Drilling 3", {9, 6}, beside));
  b.p.extrude(b.p.rectangle(b.p.plane(3), 0, 0, 8, 6), 2.0);
  b.part.sketchMatrixValid = 1;
  b.part.sketchMatrix[12] = -3;
  b.part.sketchMatrix[13] = -3;
  commtest::LogCapture log;
  b.run();
  EXPECT_EQ(rollbacks(log), 0);
  ASSERT_EQ(b.p.def.Features().CircularPatternFeatures().Count(), 1);
  EXPECT_NEAR(b.savedVolume(fx, "Placed.ipt"), kBlockVolume - 5 * kHole, 1e-9);
}

// A threaded bore is patterned with its thread: both are the pattern's parents.
TEST_F(Pattern, TheThreadsOfTheBaseArePatternedWithIt) {
  // A bore of radius 0.25 about (2, 2) through the block with an M6x1 thread along its wall.
  const std::string top = "2.25 2 2", bottom = "2.25 2 0";
  const std::string thread =
      "ANNOTATIONSETS { ANNOTATIONSETTHREAD { ANNOTATIONTHREAD { THSTDNAME { \"ISO\" } THDESC { \"M6x1\" } "
      "THTYPE { \"Metric\" } DESIGNUNITBASE { 1 } ANNOTATIONTHREADSPEC { ANNOTATIONCYLTHREADSPEC { THDIA { 0.6 } "
      "THFEATDIA { 0.5 } THPITCH { 1.0 } THLEN { 1.5 } THDIR { 0 } ANNOTHAXISDIR { 0.0 0.0 1.0 } "
      "ANNOTHDIASTARTPNT { " + top + " } ANNOTHDIAENDPNT { " + bottom + " } ANNOFTDIASTARTPNT { " + top +
      " } ANNOFTDIAENDPNT { " + bottom + " } } } } } }";
  const std::string bore =
      "SKETCH { NAME { \"Bore\" } MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1 } LOOP { CIRCLE { POINT { 2 2 } RAD { 0.25 } "
      "} } } CUT { NAME { \"Bore\" } USED { \"Bore\" } TYP { EXTRUDE } PARAM { 2 0 0 } " + thread + " }";
  const std::string options =
      "CREAOPTS { CREAOPTSETS { CREAOPTSET { KEY { \"threadgrouprx_m\" } VAL { \"M[0-9]+x[0-9]+\" } } "
      "CREAOPTSET { KEY { \"ThreadGroupTable_m\" } VAL { \"ISO Metric profile\" } } } }";
  hostFixtureC fx;
  patternBuildS b(fx, kBlock + " " + bore + " " + pattern("Bore", {2, 2}, kGridWithoutMiddle), options);
  commtest::LogCapture log;
  b.run();
  EXPECT_EQ(rollbacks(log), 0);
  ASSERT_EQ(b.p.def.Features().RectangularPatternFeatures().Count(), 1);
  const RectangularPatternFeaturePtr made(b.p.def.Features().RectangularPatternFeatures().Item(1));
  ASSERT_EQ(made.ParentFeatures().Count(), 2);
  EXPECT_EQ(PartFeaturePtr(made.ParentFeatures().Item(1)), b.part.namedFeatures[1].feature);
  EXPECT_EQ(PartFeaturePtr(made.ParentFeatures().Item(2)), b.part.namedFeatures[1].threads[0]);
  // 96 - 5 π 0.25² 2.
  EXPECT_NEAR(b.savedVolume(fx, "Threaded.ipt"), kBlockVolume - 5 * std::numbers::pi * 0.0625 * 2, 1e-9);
}

// Malformed patterns: clear errors or a rollback, never a crash.
TEST_F(Pattern, MalformedPatternsAreErrorsOrRollbacks) {
  const struct {
    const char* what;
    std::string items;
    bool error;
  } cases[] = {
      {"no content", "FEATPATTERN { }", true},
      {"no base feature", "FEATPATTERN { NAME { \"Pat\" } FPSKETCH { FPSKETCHPOINTS { POINT { 4 2 } } } }", true},
      {"no pattern sketch", drilling(2, 2) + " FEATPATTERN { NAME { \"Pat\" } FPBASEFEAT { NAME { \"Drilling 3\" } } }",
       false},
      {"points without values",
       drilling(2, 2) + " FEATPATTERN { NAME { \"Pat\" } FPBASEFEAT { NAME { \"Drilling 3\" } POINT3D { 2 } } "
                        "FPSKETCH { MAT { 1 0 } FPSKETCHPOINTS { POINT { } POINT { 4 } POINT { x y } } } }",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hostFixtureC fx;
    patternBuildS b(fx, kBlock + " " + c.items);
    commtest::LogCapture log;
    bool threw = false;
    try {
      b.run();
    } catch (const errorC& e) {
      threw = true;
      EXPECT_EQ(e.text().left(30), mzComStringC("Could not create feature patte"));
    }
    EXPECT_EQ(threw, c.error);
    if (!c.error) {
      EXPECT_EQ(rollbacks(log), 1);
    }
    EXPECT_EQ(b.patterns(), 0);
    EXPECT_EQ(b.p.def.WorkAxes().Count(), b.axesBefore);
  }
}

}  // namespace
