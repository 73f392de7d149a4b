// The item handlers' choices and failures against a host part: which support plane a sketch gets,
// what the item walk skips, fixed sketches, open and mixed loops, and the errors of bad items.
#include <cmath>
#include <string>

#include "ifaces/inventor/libs/geomcore/tests/host/items_kit.h"

using namespace inventor;
using hostTools::treeC;

namespace {

class ItemHandlers : public ::testing::Test {
 protected:
  void SetUp() override { hostTools::useEngine(); }
};

// A part of the given items.
struct handlerBuildS : itemsKit::buildS {
  handlerBuildS(const hostFixtureC& fx, const std::string& items) : itemsKit::buildS(fx, "PART { ITEMS { " + items + " } }") {}
};

const char* kIdentity = "MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1 }";
const char* kShifted = "MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 4 1 }";  // the XY plane moved to z = 4
const char* kSquare =
    "LOOP { LINE { POINT { 0 0 } POINT { 2 0 } } LINE { POINT { 2 0 } POINT { 2 2 } }"
    " LINE { POINT { 2 2 } POINT { 0 2 } } LINE { POINT { 0 2 } POINT { 0 0 } } }";

std::string handlerSketch(const std::string& name, const std::string& on, const std::string& mat, const std::string& body) {
  std::string t = "SKETCH { NAME { \"" + name + "\" } " + mat;
  if (!on.empty()) t += " SKETCHON { PLANE { \"" + on + "\" } }";
  return t + " " + body + " }";
}

double sketchZ(const PlanarSketchPtr& s) { return hostPartKit::vecOf(s.PlanarEntityGeometry().RootPoint()).z; }

TEST_F(ItemHandlers, SketchPlaneIsTheNamedPlaneElseTheHostPlaneAtItsPlacementElseANewOne) {
  const struct {
    const char* what;
    std::string items;
    int32_t workPlanes;  // after the build; the part's own three come first
    double normalZ;      // |z| of the sketch normal
    double z;            // height of the sketch origin
  } cases[] = {
      {"a basic plane is no new plane; the sketch finds the host's XY plane by its placement",
       "PLANE { NAME { \"XY\" } TYP { XY } } " + handlerSketch("S", "XY", kIdentity, kSquare), 3, 1, 0},
      {"a plane that is not there: a work plane of the sketch's own placement",
       handlerSketch("S", "Missing", kShifted, kSquare), 4, 1, 4},
      {"no placement: a work plane of the identity", handlerSketch("S", "", "", kSquare), 4, 1, 0},
      {"a named plane, looked up in any letter case",
       std::string("PLANE { NAME { \"Top\" } TYP { ABS_PLANE } ") + kShifted + " } " +
           handlerSketch("S", "TOP", kIdentity, kSquare),
       4, 1, 4},
  };
  for (const auto& c : cases) {
    hostFixtureC fx;
    handlerBuildS b(fx, c.items);
    b.run();
    EXPECT_EQ(b.workPlanes(), c.workPlanes) << c.what;
    ASSERT_EQ(b.p.def.Sketches().Count(), 1) << c.what;
    const PlanarSketchPtr s = b.sketch(1);
    EXPECT_EQ(b.part.findSketchByName(mzComStringC("s")), s) << c.what;
    EXPECT_FALSE(b.part.findPlaneByName(mzComStringC("XY"))) << c.what;
    EXPECT_NEAR(std::fabs(hostPartKit::vecOf(s.PlanarEntityGeometry().Normal()).z), c.normalZ, 1e-12) << c.what;
    EXPECT_EQ(s.SketchPoints().Count(), 4) << c.what;
    EXPECT_EQ(s.Profiles().Count(), 1) << c.what;
    EXPECT_NEAR(sketchZ(s), c.z, 1e-12) << c.what;
  }
}

TEST_F(ItemHandlers, ItemWalkSkipsLoopsAndOtherKindsAndKeepsDocumentOrder) {
  hostFixtureC fx;
  handlerBuildS b(fx, std::string(kSquare) + " ANNOTATIONSETS { } " + handlerSketch("First", "", kIdentity, kSquare) + " NOTE { } " +
                   handlerSketch("Second", "", kShifted, kSquare));
  b.run();  // a loop at item level would draw into no sketch
  ASSERT_EQ(b.p.def.Sketches().Count(), 2);
  EXPECT_EQ(b.part.findSketchByName(mzComStringC("first")), b.sketch(1));
  EXPECT_EQ(b.part.findSketchByName(mzComStringC("second")), b.sketch(2));
  EXPECT_EQ(b.part.currentSketch, b.sketch(2));
}

TEST_F(ItemHandlers, FixedSketchesGroundEveryPointAndCircleAndNothingElse) {
  // A square and a circle; the constraints with the option minus those without it are the grounds.
  const std::string items =
      handlerSketch("S", "", kIdentity, std::string(kSquare) + " LOOP { CIRCLE { POINT { 5 5 } RAD { 1 } } }");
  int32_t constraints[2] = {0, 0};
  int32_t grounded = 0;
  for (int fixed : {0, 1}) {
    hostFixtureC fx;
    const std::string opts =
        fixed ? " CREAOPTS { CREAOPTSETS { CREAOPTSET { KEY { \"fixSketches\" } VAL { \"1\" } } } }" : "";
    hostPartKit::partS p(fx);
    treeC tree("DOC { PART { ITEMS { " + items + " } }" + opts + " }");
    invPartC part(metaTreeGetFirstChild(tree.node()));
    part.componentDefinition = p.def;
    itemsKit::itemReaderS reader;
    reader.execute(metaTreeGetFirstChild(metaTreeGetFirstChild(tree.node())), &part);
    const PlanarSketchPtr s(p.def.Sketches().Item(1));
    constraints[fixed] = s.GeometricConstraints().Count();
    grounded = s.SketchPoints().Count() + s.SketchCircles().Count();
    EXPECT_EQ(s.SketchCircles().Count(), 1);
  }
  EXPECT_EQ(constraints[1] - constraints[0], grounded);
}

TEST_F(ItemHandlers, OpenChainsStayOpenAndCirclesDoNotBreakTheChain) {
  hostFixtureC fx;
  hostPartKit::partS p(fx);
  const struct {
    const char* what;
    const char* loop;
    int32_t points;  // sketch points the loop adds (lines share theirs)
    int32_t lines;
  } cases[] = {
      {"an open chain gets no closing edge",
       "LOOP { LINE { POINT { 0 0 } POINT { 1 0 } } LINE { POINT { 1 0 } POINT { 1 1 } } }", 3, 2},
      {"a single line keeps both its ends", "LOOP { LINE { POINT { 0 0 } POINT { 1 0 } } }", 2, 1},
      {"a leading circle, then a closed triangle",
       "LOOP { CIRCLE { POINT { 5 5 } RAD { 1 } } LINE { POINT { 0 0 } POINT { 2 0 } } "
       "LINE { POINT { 2 0 } POINT { 0 2 } } LINE { POINT { 0 2 } POINT { 0 0 } } }",
       3, 3},
      {"a circle between two lines of one chain",
       "LOOP { LINE { POINT { 0 0 } POINT { 2 0 } } CIRCLE { POINT { 5 5 } RAD { 1 } } "
       "LINE { POINT { 2 0 } POINT { 0 2 } } LINE { POINT { 0 2 } POINT { 0 0 } } }",
       3, 3},
  };
  for (const auto& c : cases) {
    treeC loop(c.loop);
    const PlanarSketchPtr s = p.sketch(p.plane(3));
    drawMetaLoop(s, m3dLoopC(loop.node(), 0), p.tg, matrixC4x4<double>());
    const int32_t circles = s.SketchCircles().Count();
    // A circle brings its centre, and the host's circle its own centre point.
    int32_t circlePoints = 0;
    if (circles) {
      const PlanarSketchPtr alone = p.sketch(p.plane(3));
      alone.SketchCircles().AddByCenterRadius(alone.SketchPoints().Add(p.tg.CreatePoint2d(5, 5), false), 1.0);
      circlePoints = alone.SketchPoints().Count();
      alone.Delete();
    }
    EXPECT_EQ(s.SketchPoints().Count(), c.points + circlePoints) << c.what;
    EXPECT_EQ(s.SketchLines().Count(), c.lines) << c.what;
    s.Delete();
  }
}

TEST_F(ItemHandlers, BadItemsGiveClearErrorsAndChangeNothingRemembered) {
  hostFixtureC fx;
  {
    // A placement that spans no plane: the sketch's own error, nothing remembered.
    handlerBuildS b(fx, handlerSketch("Flat", "", "MAT { 0 0 0 0  0 0 0 0  0 0 0 0  0 0 0 1 }", kSquare));
    try {
      b.run();
      ADD_FAILURE() << "no error";
    } catch (const errorC& e) {
      EXPECT_EQ(e.text(), mzComStringC("Could not create sketch \"Flat\""));
    }
    EXPECT_EQ(b.part.namedSketches.count(), 0);
    EXPECT_FALSE(b.part.currentSketch);
    EXPECT_EQ(b.p.def.Sketches().Count(), 0);
  }
  {
    // A loop handed on without a sketch before it, and a handler without its builder.
    handlerBuildS b(fx, "");
    treeC loop(kSquare);
    meta3dComLoopC handler;
    try {
      handler.execute(&b.reader, metaTreeGetFirstChild(loop.node()), &b.part);
      ADD_FAILURE() << "no error";
    } catch (const _com_error& e) {
      EXPECT_EQ(e.Error(), E_POINTER);
    }
    meta3dComSketchC sketchHandler;
    try {
      sketchHandler.execute(&b.reader, metaTreeGetFirstChild(loop.node()), nullptr);
      ADD_FAILURE() << "no error";
    } catch (const _com_error& e) {
      EXPECT_EQ(e.Error(), E_INVALIDARG);
    }
  }
}

}  // namespace
