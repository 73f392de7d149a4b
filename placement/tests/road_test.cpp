// A user's placement in the host program, end to end: catalogue documents converted through the
// add-in, placed through the place-manager dialog by the strategies with the user's picks, the
// assembly saved and read back. Along each connection direction the part lands where its
// connection point and plane say; an assembly's negative drilling is cut into the target where
// the strategy placed the assembly, and a negative cut is refused with the target left whole.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <set>
#include <string>

#include "KorvMetaApi/metaread/metaobject.h"
#include "KorvMetaApi/metaread/metatree.h"
#include "platform/inventor/testing/host_fixture.h"
#include "platform/inventor/testing/inspect_run.h"
#include "placement/tests/placement_kit.h"

namespace placementKit {
namespace {

namespace fs = std::filesystem;

const char* kIdentity = "MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1 }";

std::string at(double x, double y, double z) {
  return "MAT { 1 0 0 0  0 1 0 0  0 0 1 0  " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) +
         " 1 }";
}

// The target: a plate 30 x 10 x 2 from the origin with holes of radius 0.4 through it at x 5, 15
// and 25 on y = 5.
const std::string kPlate =
    "PART { NAME { \"Plate\" } CREAOPTS { CREAOPTSETS { CREAOPTSET { KEY { \"FileName\" } VAL { \"Plate.ipt\" } } } } "
    "PARTPREFS { UNITBASE { 10 } } ITEMS { SKETCH { NAME { \"S\" } " + std::string(kIdentity) +
    " LOOP { LINE { POINT { 0 0 } POINT { 30 0 } } LINE { POINT { 30 0 } POINT { 30 10 } } "
    "LINE { POINT { 30 10 } POINT { 0 10 } } LINE { POINT { 0 10 } POINT { 0 0 } } } } "
    "BASE { NAME { \"B\" } USED { \"S\" } TYP { EXTRUDE } PARAM { 2 0 0 } } "
    "SKETCH { NAME { \"H\" } " + std::string(kIdentity) +
    " LOOP { CIRCLE { POINT { 5 5 } RAD { 0.4 } } } LOOP { CIRCLE { POINT { 15 5 } RAD { 0.4 } } } "
    "LOOP { CIRCLE { POINT { 25 5 } RAD { 0.4 } } } } "
    "CUT { NAME { \"Holes\" } USED { \"H\" } TYP { EXTRUDE } PARAM { 2 0 0 } } } }";
const double kPlateVolume = 30 * 10 * 2 - 3 * std::numbers::pi * 0.16 * 2;

// The pin: a cylinder of radius 0.4 along its z from 0 to 3 about its connection point CP1.
std::string pinPart(const std::string& name = "Pin") {
  return "PART { NAME { \"" + name + "\" } CREAOPTS { CREAOPTSETS { CREAOPTSET { KEY { \"FileName\" } VAL { \"" + name +
         ".ipt\" } } } } PARTPREFS { UNITBASE { 10 } } ITEMS { SKETCH { NAME { \"S\" } " + kIdentity +
         " LOOP { CIRCLE { POINT { 0 0 } RAD { 0.4 } } } } BASE { NAME { \"B\" } USED { \"S\" } TYP { EXTRUDE } "
         "PARAM { 3 0 0 } } } CONNECT { CONNPOINT { NAME { \"CP1\" } " + kIdentity + " } } }";
}

// An assembly of a pin at its origin and a negative member 3 cm along its x: a drilling of
// diameter 0.6 and depth 1 down from the member's origin, or a square cut of the same place.
std::string pegAssembly(const std::string& name, bool drilling) {
  const std::string tool =
      drilling ? "ITEMS { DRILLING { NAME { \"DRILLING\" } STARTPOINT { 0 0 0 } DIRECTION { 0 0 -1 } "
                 "DIAMETER { 0.6 } DEPTH { 1 } } }"
               : "ITEMS { SKETCH { NAME { \"Q\" } " + std::string(kIdentity) +
                     " LOOP { LINE { POINT { -0.3 -0.3 } POINT { 0.3 -0.3 } } LINE { POINT { 0.3 -0.3 } "
                     "POINT { 0.3 0.3 } } LINE { POINT { 0.3 0.3 } POINT { -0.3 0.3 } } LINE { POINT { -0.3 0.3 } "
                     "POINT { -0.3 -0.3 } } } } CUT { NAME { \"Q\" } USED { \"Q\" } TYP { EXTRUDE } PARAM { 1 0 1 } } }";
  return "ASSEMBLY { NAME { \"" + name + "\" } ASMPREFS { UNITBASE { 10 } } CREAOPTS { CREAOPTSETS { CREAOPTSET { "
         "KEY { \"FileName\" } VAL { \"" + name + ".iam\" } } } } MEMBER { " + kIdentity + " " + pinPart(name + "Pin") +
         " } MEMBER { " + at(3, 0, 0) + " PART { NAME { \"Tool\" } MTYP { NEG } PARTPREFS { UNITBASE { 10 } } " + tool +
         " } } }";
}

class PlacementRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = hostMakeTempDir("korv-placement-road-");
    write("plate.m3d", kPlate);
  }
  void TearDown() override { fs::remove_all(dir); }
  void write(const char* file, const std::string& text) {
    metaTreePtrT root = metaTreeFromString(mzComStringC(text.c_str()));
    ASSERT_NE(root, nullptr) << text;
    metaObjectC(root, 0).saveToFile(mzComStringC((dir / file).string().c_str()));
    metaTreeReleaseNode(root);
  }
  // The plate converted and placed by hand at the origin, then the script's lines, the assembly
  // saved, then the plate as it is saved as `plateAs`.
  hostRunS place(const std::string& lines, const std::string& plateAs = "") {
    std::ofstream(dir / "place.txt") << "strategy Manual Plate.ipt\nplace 0 0 0\nfinish\n" << lines
                                     << "save Mount.iam\n"
                                     << (plateAs.empty() ? "" : "activate Plate.ipt\nsave " + plateAs + "\n");
    return hostRunCommand("cd '" + dir.string() + "' && '" KORV_TEST_KORVHOST "' --addin '" +
                          (fs::path(KORV_ADDIN_DIR) / "hostbridge2021_64.addin").string() +
                          "' --new assembly --script place.txt convert plate.m3d 2>&1");
  }
  fs::path dir;
};

// Along X, Y and Z, by the cylinder strategy into the holes and on the plate's top by point on
// surface: the connection point lands on the hole's top centre or the click, the connection
// direction (the pin's own x, y or z) turned up along the face's normal, flush.
TEST_F(PlacementRoad, AConvertedPartIsPlacedAlongEachConnectionDirection) {
  write("pin.m3d", pinPart());
  struct caseS {
    const char* strategy;
    const char* direction;
    const char* pick;
    double x, y;  // where the connection point lands
    int column;   // the matrix column of the connection direction
  } cases[] = {
      {"OnEdge", "X", "Plate:1/edge 5.4 5 2", 5, 5, 0},   {"OnEdge", "Y", "Plate:1/edge 15.4 5 2", 15, 5, 1},
      {"OnEdge", "Z", "Plate:1/edge 25.4 5 2", 25, 5, 2}, {"OnPoint", "X", "Plate:1/face 3 8 2", 3, 8, 0},
      {"OnPoint", "Y", "Plate:1/face 13 8 2", 13, 8, 1},  {"OnPoint", "Z", "Plate:1/face 23 8 2", 23, 8, 2},
  };
  std::string lines = "convert pin.m3d\n";
  for (const caseS& c : cases)
    lines += std::string("strategy ") + c.strategy + " Pin.ipt CP1 " + c.direction + "\npick " + c.pick + "\nfinish\n";
  const hostRunS r = place(lines);
  ASSERT_EQ(r.code, 0) << r.out;
  savedDocC saved(dir / "Mount.iam");
  ASSERT_TRUE(saved.ok()) << saved.error() << r.out;
  const auto& occurrences = saved.doc().occurrences;
  ASSERT_EQ(occurrences.size(), 7u) << r.out;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const caseS& c = cases[i];
    SCOPED_TRACE(std::string(c.strategy) + " along " + c.direction);
    const hostMatrixT& m = occurrences[i + 1].matrix;
    EXPECT_NEAR(m[0][3], c.x, 1e-9);
    EXPECT_NEAR(m[1][3], c.y, 1e-9);
    EXPECT_NEAR(m[2][3], 2.0, 1e-9);
    EXPECT_NEAR(m[2][c.column], 1.0, 1e-9) << "the connection direction along the face's normal";
  }
  // Per cylinder placement a flush of the connection plane on the face and a mate of its axis on
  // the hole's edge; per point a flush.
  std::multiset<std::string> kinds;
  std::set<std::string> planes;
  for (const auto& k : saved.doc().constraints) {
    kinds.insert(k.kind);
    for (const std::string& key : {k.key1, k.key2})
      if (key.rfind("workPlane ", 0) == 0) planes.insert(key);
  }
  EXPECT_EQ(kinds.count("flush"), 6u);
  EXPECT_EQ(kinds.count("mate"), 3u);
  EXPECT_EQ(kinds.size(), 9u);
  EXPECT_EQ(planes, (std::set<std::string>{"workPlane CP1_XY", "workPlane CP1_YZ", "workPlane CP1_ZX"}));
  ASSERT_TRUE(saved.geometry().has_value());
  EXPECT_NEAR(saved.geometry()->volume, kPlateVolume + 6 * std::numbers::pi * 0.16 * 3, 1e-6);
}

// A catalogue assembly whose negative member is a drilling, placed by the cylinder strategy into
// the hole at (15, 5) and by point on surface at (5, 8): the pin member sits where the connection
// says, the assembly's occurrence with it, and the drilling, 3 cm along the assembly's x, is cut
// 1 cm deep into the plate's top at (18, 5) or (8, 8): 0.09 pi out. A pin the user then places
// into the new hole, picked on its rim, stands on the hole's centre.
TEST_F(PlacementRoad, ANegativeDrillingIsCutWhereTheAssemblyIsPlaced) {
  write("peg.m3d", pegAssembly("Peg", true));
  write("pin.m3d", pinPart());
  struct caseS {
    const char* strategy;
    const char* pick;
    double x, y;
  } cases[] = {{"OnEdge", "Plate:1/edge 15.4 5 2", 15, 5}, {"OnPoint", "Plate:1/face 5 8 2", 5, 8}};
  for (const caseS& c : cases) {
    SCOPED_TRACE(c.strategy);
    const std::string rim = "Plate:1/edge " + std::to_string(c.x + 3.3) + " " + std::to_string(c.y) + " 2";
    const hostRunS r = place(std::string("convert peg.m3d\nconvert pin.m3d\nstrategy ") + c.strategy +
                                 " Peg.iam CP1 Z\npick " + c.pick + "\nfinish\nstrategy OnEdge Pin.ipt CP1 Z\npick " +
                                 rim + "\nfinish\n",
                             "Drilled.ipt");
    ASSERT_EQ(r.code, 0) << r.out;
    savedDocC saved(dir / "Mount.iam");
    ASSERT_TRUE(saved.ok()) << saved.error() << r.out;
    const auto& occurrences = saved.doc().occurrences;
    ASSERT_EQ(occurrences.size(), 3u) << r.out;
    const hostMatrixT identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    EXPECT_EQ(occurrences[0].matrix, identity) << "the plate stays";
    EXPECT_EQ(fs::path(occurrences[1].file).filename(), "Peg.iam");
    const std::pair<double, double> landed[] = {{c.x, c.y}, {c.x + 3, c.y}};  // the peg, the pin in its hole
    for (size_t i = 0; i < 2; ++i) {
      const hostMatrixT& m = occurrences[i + 1].matrix;
      EXPECT_NEAR(m[0][3], landed[i].first, 1e-9) << i;
      EXPECT_NEAR(m[1][3], landed[i].second, 1e-9) << i;
      EXPECT_NEAR(m[2][3], 2.0, 1e-9) << i;
      EXPECT_NEAR(m[2][2], 1.0, 1e-9) << i;
    }
    savedDocC plate(dir / "Drilled.ipt");
    ASSERT_TRUE(plate.ok()) << plate.error() << r.out;
    ASSERT_TRUE(plate.geometry().has_value());
    EXPECT_NEAR(plate.geometry()->volume, kPlateVolume - std::numbers::pi * 0.09 * 1, 1e-6);
  }
}

// A negative member that is a cut cannot be made a hole: point on surface passes the builder's
// text on, the cylinder strategy reports its general failure; the plate is left unchanged.
TEST_F(PlacementRoad, ANegativeCutIsRefusedAndLeavesTheTargetWhole) {
  write("slot.m3d", pegAssembly("Slotted", false));
  struct caseS {
    const char* strategy;
    const char* pick;
    const char* message;  // the host program's catalogue text of the strategy's message key
  } cases[] = {{"OnEdge", "Plate:1/edge 15.4 5 2", "The part could not be placed"},
               {"OnPoint", "Plate:1/face 5 8 2", "The negative geometry cannot be built in Inventor: it must be a drilling"}};
  for (const caseS& c : cases) {
    SCOPED_TRACE(c.strategy);
    const hostRunS r = place(std::string("convert slot.m3d\nstrategy ") + c.strategy + " Slotted.iam CP1 Z\npick " +
                             c.pick + "\nfinish\n");
    EXPECT_EQ(r.code, 1) << r.out;
    const std::string failed = std::string("finish: E_FAIL: the placement failed: ") + c.message;
    EXPECT_NE(r.out.find(failed), std::string::npos) << failed << "\n" << r.out;
    // The script ends at the failure; the plate left open is as it was converted.
    EXPECT_NE(r.out.find("  " + (dir / "Plate.ipt").string() + " (part)\n"), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace placementKit
