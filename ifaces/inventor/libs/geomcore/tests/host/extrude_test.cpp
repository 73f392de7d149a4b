// The body feature handlers against a host part built from a part text: the saved solid of
// extrusions, revolutions and cuts against volumes worked out by hand, the extent and direction
// choices, adjustable distances, face colours, the names features are remembered under, and the
// errors of features that cannot be built.
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/korvcadcommui.h"
#include "ifaces/inventor/libs/geomcore/tests/host/items_kit.h"

using namespace inventor;
using hostTools::treeC;

namespace {

struct bodyReaderS : itemsKit::itemReaderS {
  bodyReaderS() {
    registerHandler(new meta3dComFeatBaseC);
    registerHandler(new meta3dComFeatCutC);
  }
};

class Extrude : public ::testing::Test {
 protected:
  void SetUp() override { hostTools::useEngine(); }
};

// A part of the given items (and whatever else the part node holds), built by the body reader.
struct extrudeBuildS {
  hostPartKit::partS p;
  treeC tree;
  invPartC part;
  bodyReaderS reader;
  extrudeBuildS(const hostFixtureC& fx, const std::string& items, const std::string& rest = "")
      : p(fx), tree("PART { ITEMS { " + items + " } " + rest + " }"), part(tree.node()) {
    part.partDocument = p.doc;
    part.componentDefinition = p.def;
    part.registerWorkPlanes();
  }
  void run() { reader.execute(metaTreeGetFirstChild(tree.node()), &part); }
  // The item of that key and name.
  metaTreePtrT item(const char* key, const char* name) {
    const metaTreePtrT items = metaObjectC(tree.node(), 0).findChild(mzComStringC("ITEMS"));
    for (metaTreePtrT at = metaTreeGetFirstChild(items); at; at = metaTreeGetNextSibling(at))
      if (metaObjectC(at, 0).getKeyName() == mzComStringC(key) && m3dFeatGenC(at, 0).getName() == mzComStringC(name))
        return at;
    return nullptr;
  }
  std::optional<hostSolidSummaryS> saved(const hostFixtureC& fx, const std::string& name) {
    p.doc.SaveAs(fx.target(name).u16string(), false);
    savedDocC doc(fx.target(name));
    EXPECT_TRUE(doc.ok()) << doc.error();
    if (!doc.ok()) return std::nullopt;
    return doc.geometry();
  }
};

// A placement with first axis y, second axis z, normal x, at (1, 2, 3).
const char* kTurnedMat = "MAT { 0 1 0 0  0 0 1 0  1 0 0 0  1 2 3 1 }";
const char* kIdentityMat = "MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1 }";

// Line (0,0)-(4,0), the arc of radius 2 about (4,2) bulging out to (6,2) up to (4,4), line back to
// (0,4) ... closed by a line to the start: a 4 × 4 square with a half disc of radius 2 on its
// right side. Area 16 + pi × 2² / 2 = 16 + 2 pi.
const char* kRoundedProfile =
    "LOOP { LINE { POINT { 0 0 } POINT { 4 0 } }"
    " ARC { POINT { 4 0 } POINT { 6 2 } POINT { 4 4 } }"
    " LINE { POINT { 4 4 } POINT { 0 4 } } LINE { POINT { 0 4 } POINT { 0 0 } } }";
const double kRoundedArea = 16 + 2 * std::numbers::pi;

std::string square(double x0, double y0, double x1, double y1) {
  const auto pt = [](double x, double y) { return "POINT { " + std::to_string(x) + " " + std::to_string(y) + " }"; };
  return "LOOP { LINE { " + pt(x0, y0) + " " + pt(x1, y0) + " } LINE { " + pt(x1, y0) + " " + pt(x1, y1) +
         " } LINE { " + pt(x1, y1) + " " + pt(x0, y1) + " } LINE { " + pt(x0, y1) + " " + pt(x0, y0) + " } }";
}

std::string extrudeSketch(const std::string& name, const std::string& on, const std::string& mat, const std::string& loop) {
  std::string t = "SKETCH { NAME { \"" + name + "\" } " + mat;
  if (!on.empty()) t += " SKETCHON { PLANE { \"" + on + "\" } }";
  return t + " " + loop + " }";
}

std::string body(const char* key, const std::string& name, const std::string& used, const std::string& param,
                 const char* type = "EXTRUDE", const std::string& more = "") {
  return std::string(key) + " { NAME { \"" + name + "\" } USED { \"" + used + "\" } TYP { " + type +
         " } PARAM { " + param + " } " + more + " }";
}

TEST_F(Extrude, AProfileOfLinesAndAnArcOnAPlaneIsSavedWithItsAnalyticVolume) {
  hostFixtureC fx;
  extrudeBuildS b(fx, std::string("PLANE { NAME { \"Plane 1\" } TYP { ABS_PLANE } ") + kTurnedMat + " } " +
                   extrudeSketch("Sk1", "PLANE 1", kTurnedMat, kRoundedProfile) + " " + body("BASE", "Base1", "Sk1", "3 0 0"));
  b.run();
  EXPECT_EQ(std::u16string(b.p.app.StatusBarText()), u"Base1");  // the progress text
  invNamedFeatureS entry;
  ASSERT_TRUE(b.part.findFeatureByName(mzComStringC("BASE1"), entry));
  EXPECT_EQ(entry.name, mzComStringC("base1"));
  EXPECT_EQ(entry.threads.count(), 0);
  EXPECT_EQ(b.p.def.Features().ExtrudeFeatures().Count(), 1);
  const auto g = b.saved(fx, "Rounded.ipt");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->solids, 1);
  // (16 + 2 pi) × 3, along the plane's normal x from x = 1 to x = 4.
  EXPECT_NEAR(g->volume / (kRoundedArea * 3), 1.0, 1e-9);
  EXPECT_NEAR(g->box.min.x, 1.0, 1e-9);
  EXPECT_NEAR(g->box.max.x, 4.0, 1e-9);
  // The profile's second axis is z: from 3 up to 3 + 4; its first, y, from 2 to 2 + 6.
  EXPECT_NEAR(g->box.max.y, 8.0, 1e-9);
  EXPECT_NEAR(g->box.max.z, 7.0, 1e-9);
}

TEST_F(Extrude, ExtentAndDirectionFollowTheParametersWhicheverWayTheSketchFaces) {
  // A 2 × 3 rectangle (area 6) on the XY plane at height 5, once with its normal up and once
  // mirrored (first axis y, second x: the normal points down).
  const char* up = "MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 5 1 }";
  const char* down = "MAT { 0 1 0 0  1 0 0 0  0 0 -1 0  0 0 5 1 }";
  const struct {
    const char* what;
    const char* mat;
    const char* param;
    const char* type;
    double volume, zMin, zMax;
  } cases[] = {
      {"one way along the normal", up, "2 0 0", "EXTRUDE", 12, 5, 7},
      {"reversed", up, "2 1 0", "EXTRUDE", 12, 3, 5},
      {"both ways, the distance to each side", up, "2 0 1", "EXTRUDE", 24, 3, 7},
      {"both ways wins over reversed", up, "2 1 1", "EXTRUDE", 24, 3, 7},
      {"normal down, one way", down, "2 0 0", "EXTRUDE", 12, 3, 5},
      {"normal down, reversed", down, "2 1 0", "EXTRUDE", 12, 5, 7},
      // About the sketch's first line, the first axis: a half cylinder of radius 3, length 2.
      {"a half revolution", up, "180 0 0", "ROTATE", std::numbers::pi * 9 / 2 * 2, 5, 8},
      {"a half revolution reversed", up, "180 1 0", "ROTATE", std::numbers::pi * 9 / 2 * 2, 2, 5},
      {"a revolution both ways, the angle to each side", up, "90 0 1", "ROTATE", std::numbers::pi * 9 / 2 * 2, 2, 8},
  };
  for (const auto& c : cases) {
    hostFixtureC fx;
    extrudeBuildS b(fx, extrudeSketch("S", "", c.mat, square(0, 0, 2, 3)) + " " + body("BASE", "B", "S", c.param, c.type));
    b.run();
    const auto g = b.saved(fx, "Extent.ipt");
    ASSERT_TRUE(g) << c.what;
    EXPECT_NEAR(g->volume / c.volume, 1.0, 1e-9) << c.what;
    EXPECT_NEAR(g->box.min.z, c.zMin, 1e-9) << c.what;
    EXPECT_NEAR(g->box.max.z, c.zMax, 1e-9) << c.what;
  }
}

TEST_F(Extrude, ACutRemovesItsVolumeAndIsRememberedUnderItsDrillingWhenItStandsForOne) {
  hostFixtureC fx;
  // A 4 × 4 × 2 block; a 1 × 2 pocket 1 deep from the top (sketch at z = 2, cut reversed, into the
  // block), and a 1 × 1 hole through the block (sketch at z = 0, cut one way over 2).
  const char* top = "MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 2 1 }";
  extrudeBuildS b(fx, extrudeSketch("Block", "", kIdentityMat, square(0, 0, 4, 4)) + " " + body("BASE", "Base", "Block", "2 0 0") +
                   " " + extrudeSketch("Pocket", "", top, square(1, 1, 2, 3)) + " " +
                   body("CUT", "Cut1", "Pocket", "1 1 0") + " " + extrudeSketch("Hole", "", kIdentityMat, square(3, 3, 3.5, 3.5)) +
                   " " +
                   body("CUT", "Cut2", "Hole", "2 0 0", "EXTRUDE",
                        "HISTORY { DRILLING { NAME { \"Drilling 3\" } } }"));
  b.run();
  const auto g = b.saved(fx, "Cut.ipt");
  ASSERT_TRUE(g);
  // 32 - 1 × 2 × 1 - 0.5 × 0.5 × 2.
  EXPECT_NEAR(g->volume / (32 - 2 - 0.5), 1.0, 1e-9);
  ASSERT_EQ(b.part.namedFeatures.count(), 3);
  EXPECT_EQ(b.part.namedFeatures[0].name, mzComStringC("base"));
  EXPECT_EQ(b.part.namedFeatures[1].name, mzComStringC("cut1"));
  EXPECT_EQ(b.part.namedFeatures[2].name, mzComStringC("drilling 3"));
  invNamedFeatureS found;
  EXPECT_FALSE(b.part.findFeatureByName(mzComStringC("cut2"), found));
  EXPECT_EQ(b.p.def.Features().ExtrudeFeatures().Count(), 3);
}

// The block's distance (PARAM's first value) is the part expression of the variable "Length".
std::string adjustableRest(const std::string& unit) {
  return "PARTEXPR { PARTEXPRREFS { PARTEXPRREF { EXPR { \"Length\" } PARTEXPRREFDEP { \"Length\" } } } } "
         "CREAOPTS { CREAOPTSETS { CREAOPTSET { KEY { \"adjustable\" } VAL { \"1\" } } } "
         "CREAOPTATTRMAP { PAIR { CREAOPTATTRMAPKEY { \"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" } EXTATTRLIST { "
         "EXTATTRVAR { NAME { \"Length\" } VALUE { \"25\" } DATATYPE { 0 } TYPE { \"DM\" } UNIT { \"" +
         unit + "\" } } } } } }";
}

TEST_F(Extrude, AnAdjustableDistanceFollowsItsVariableAndAFailureIsAWarningOnly) {
  const mzComStringC message =
      KorvCadComm::translateResourceText(mzComStringC("Msg_3dExport_001"), KorvCadComm::getContextName());
  const struct {
    const char* unit;
    double length;  // the saved distance, cm
    int warnings;
  } cases[] = {{"MM", 2.5, 0}, {"m", 1.0, 1}};  // 25 mm; a unit the host has no length of: as built
  for (const auto& c : cases) {
    hostFixtureC fx;
    extrudeBuildS b(fx, extrudeSketch("S", "", kIdentityMat, square(0, 0, 2, 3)) + " " + body("BASE", "B", "S", "1 0 0"),
             adjustableRest(c.unit));
    m3dFeatExtrudeC view(b.item("BASE", "B"), 0);
    b.part.getPartExpr().getRefs().getExprRef(0).getReference().setTarget(view.getParam().getFirstValue().getNode());
    commtest::LogCapture log;
    b.run();
    const auto lines = hostTools::entries(log);
    EXPECT_EQ(hostTools::countOf(lines, u"Creation Warning: " + message.toStdWString()), c.warnings) << c.unit;
    EXPECT_EQ(hostTools::countOf(lines, u"Level =50"), c.warnings) << c.unit;
    invNamedFeatureS entry;
    EXPECT_TRUE(b.part.findFeatureByName(mzComStringC("b"), entry)) << c.unit;  // remembered either way
    const auto g = b.saved(fx, "Adjustable.ipt");
    ASSERT_TRUE(g) << c.unit;
    EXPECT_NEAR(g->volume / (6 * c.length), 1.0, 1e-9) << c.unit;
  }
}

TEST_F(Extrude, TheFeatureGetsItsFaceColour) {
  hostFixtureC fx;
  extrudeBuildS b(fx, extrudeSketch("S", "", kIdentityMat, square(0, 0, 2, 3)) + " " + body("BASE", "B", "S", "1 0 0"));
  const double rgb[3] = {1, 0.5, 0};
  m3dFeatGenC(b.item("BASE", "B"), 0).setFaceColor(rgb);
  b.run();
  ASSERT_EQ(b.part.namedFeatures.count(), 1);
  EXPECT_EQ(std::u16string(b.part.namedFeatures[0].feature.Appearance().Name()), u"KORVRGB-255-127-0");
}

// One internal M6x1 thread along the bore's wall from (x, 2, 2) down to (x, 2, 0), in cm.
std::string boreThread(double x) {
  const std::string top = std::to_string(x) + " 2 2", bottom = std::to_string(x) + " 2 0";
  return "ANNOTATIONSETS { ANNOTATIONSETTHREAD { ANNOTATIONTHREAD { THSTDNAME { \"ISO\" } THDESC { \"M6x1\" } "
         "THTYPE { \"Metric\" } DESIGNUNITBASE { 1 } ANNOTATIONTHREADSPEC { ANNOTATIONCYLTHREADSPEC { THDIA { 0.6 } "
         "THFEATDIA { 0.5 } THPITCH { 1.0 } THLEN { 1.5 } THDIR { 0 } ANNOTHAXISDIR { 0.0 0.0 1.0 } "
         "ANNOTHDIASTARTPNT { " + top + " } ANNOTHDIAENDPNT { " + bottom + " } ANNOFTDIASTARTPNT { " + top +
         " } ANNOFTDIAENDPNT { " + bottom + " } } } } } }";
}

// The first node of that key below the node, depth first.
metaTreePtrT findBelow(metaTreePtrT node, const char* key) {
  for (metaTreePtrT at = metaTreeGetFirstChild(node); at; at = metaTreeGetNextSibling(at)) {
    if (metaObjectC(at, 0).getKeyName() == mzComStringC(key)) return at;
    if (const metaTreePtrT found = findBelow(at, key)) return found;
  }
  return nullptr;
}

TEST_F(Extrude, ThreadsAreBuiltOnTheFeatureAndKeptInItsEntry) {
  // A 4 × 4 × 2 plate and a bore of radius 0.25 about (2, 2) through it, drawn in a sketch whose
  // placement is moved by 1 along x. An ordinary build hands the annotations over as they stand
  // (the last sketch's placement must not move them); a negative build moves them by the
  // placement first, so there they are written 1 short of the wall.
  const char* moved = "MAT { 1 0 0 0  0 1 0 0  0 0 1 0  1 0 0 1 }";
  const std::string rest =
      "PARTPREFS { UNITBASE { 1 } } CREAOPTS { CREAOPTSETS { CREAOPTSET { KEY { \"threadgrouprx_m\" } "
      "VAL { \"M[0-9]+x[0-9]+\" } } CREAOPTSET { KEY { \"ThreadGroupTable_m\" } VAL { \"ISO Metric profile\" } } } }";
  for (const bool negative : {false, true}) {
    hostFixtureC fx;
    extrudeBuildS b(fx,
             extrudeSketch("Plate", "", kIdentityMat, square(0, 0, 4, 4)) + " " + body("BASE", "Plate", "Plate", "2 0 0") + " " +
                 extrudeSketch("Bore", "", moved, "LOOP { CIRCLE { POINT { 1 2 } RAD { 0.25 } } }") + " " +
                 body("CUT", "Bore", "Bore", "2 0 0", "EXTRUDE", boreThread(negative ? 1.25 : 2.25)),
             rest);
    if (negative) b.part.sketchMatrixValid = 1;
    const metaTreePtrT start = findBelow(b.item("CUT", "Bore"), "ANNOFTDIASTARTPNT");
    ASSERT_TRUE(start);
    const mzComStringC before = metaTreeNodeText(start);
    b.run();
    EXPECT_EQ(metaTreeNodeText(start) == before, !negative) << negative;
    ASSERT_EQ(b.part.namedFeatures.count(), 2) << negative;
    EXPECT_EQ(b.part.namedFeatures[0].threads.count(), 0) << negative;
    ASSERT_EQ(b.part.namedFeatures[1].threads.count(), 1) << negative;
    b.p.doc.SaveAs(fx.target("Threads.ipt").u16string(), false);
    savedDocC saved(fx.target("Threads.ipt"));
    ASSERT_TRUE(saved.ok()) << saved.error();
    ASSERT_EQ(saved.doc().threads.size(), 1u) << negative;
    EXPECT_EQ(saved.doc().threads[0].designation, "M6x1");
    // 32 - pi × 0.25² × 2.
    EXPECT_NEAR(saved.geometry()->volume / (32 - std::numbers::pi * 0.0625 * 2), 1.0, 1e-9);
  }
}

TEST_F(Extrude, FeaturesThatCannotBeBuiltAreClearErrorsAndRememberNothing) {
  hostFixtureC fx;
  const std::string s = extrudeSketch("S", "", kIdentityMat, square(0, 0, 2, 3));
  const struct {
    const char* what;
    std::string items;
    const char* fault;  // a host member refused, or none
    const char* text;   // the build error, or empty for a COM error
    int32_t built;      // the features made and remembered before the failing one
    HRESULT code = E_FAIL;  // the host's error
  } cases[] = {
      {"a base whose sketch was never built", body("BASE", "Base 7", "Nowhere", "1 0 0"), "",
       "Could not create base feature: Base 7", 0},
      {"a cut whose sketch was never built", s + " " + body("BASE", "B", "S", "1 0 0") + " " +
                                                 body("CUT", "C", "Nowhere", "1 0 0"),
       "", "Could not create cut feature: C", 1},
      {"the host refuses the extrusion", s + " " + body("BASE", "B", "S", "1 0 0"),
       "ExtrudeFeatures.AddByDistanceExtent#1=E_FAIL", "", 0},
      {"no distance", s + " " + body("BASE", "B", "S", ""), "", "", 0, E_INVALIDARG},
      {"a revolution of an open chain",
       extrudeSketch("Open", "", kIdentityMat, "LOOP { LINE { POINT { 0 0 } POINT { 1 0 } } LINE { POINT { 1 0 } POINT { 1 1 } } }") +
           " " + body("BASE", "B", "Open", "90 0 0", "ROTATE"),
       "", "", 0},
  };
  for (const auto& c : cases) {
    extrudeBuildS b(fx, c.items);
    if (*c.fault) {
      ASSERT_TRUE(fx.host().faults().add(c.fault)) << c.what;
    }
    try {
      b.run();
      ADD_FAILURE() << "no error: " << c.what;
    } catch (const errorC& e) {
      EXPECT_EQ(e.text(), mzComStringC(c.text)) << c.what;
    } catch (const _com_error& e) {
      EXPECT_EQ(std::string(c.text), "") << c.what;
      EXPECT_EQ(e.Error(), c.code) << c.what;
    }
    fx.host().faults().clear();
    EXPECT_EQ(b.p.def.Features().ExtrudeFeatures().Count(), c.built) << c.what;
    EXPECT_EQ(b.part.namedFeatures.count(), c.built) << c.what;
  }
  // A handler without its builder or without content.
  extrudeBuildS b(fx, "");
  treeC feature("BASE { NAME { \"B\" } USED { \"S\" } }");
  meta3dComFeatBaseC base;
  meta3dComFeatCutC cut;
  for (void* data : {static_cast<void*>(nullptr), static_cast<void*>(&b.part)}) {
    for (metaComC* handler : {static_cast<metaComC*>(&base), static_cast<metaComC*>(&cut)}) {
      try {
        handler->execute(&b.reader, data ? nullptr : metaTreeGetFirstChild(feature.node()), data);
        ADD_FAILURE() << "no error";
      } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_INVALIDARG);
      }
    }
  }
  EXPECT_EQ(b.part.namedFeatures.count(), 0);
}

}  // namespace
