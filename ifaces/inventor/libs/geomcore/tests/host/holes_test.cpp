// Hole features from drillings on a real part: the volume each hole removes, worked out by hand,
// and the drillings the host is not asked to build.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "ifaces/inventor/libs/geomcore/tests/host/hosttools.h"
#include "ifaces/inventor/libs/geomcore/tests/host/tools_env.h"
#include "platform/inventor/testing/part_kit.h"

namespace {

using namespace hostPartKit;
using hostTools::treeC;

// A plate 0..4 x 0..4 x 0..2 (cm), 32 cm^3.
struct plateS : partS {
  explicit plateS(const hostFixtureC& fx) : partS(fx) { extrude(rectangle(plane(3), 0, 0, 4, 4), 2.0); }
};

// A drilling down from (2, 2, z) with diameter 0.6 and depth 1.5, and the extra members given.
std::string drilling(const std::string& extra, double z = 2.0) {
  return "DRILLING { STARTPOINT { 2 2 " + std::to_string(z) +
         " } DIRECTION { 0 0 -1 } DIAMETER { 0.6 } DEPTH { 1.5 } " + extra + " }";
}

struct holeRunS {
  PartFeaturePtr hole;
  mzComStringC failure;
};

holeRunS build(const plateS& p, const std::string& text) {
  treeC tree(text);
  treeC opts("CREAOPTS { CREAOPTSETS { CREAOPTSET { KEY { \"threadgrouprx_m\" } VAL { \"M[0-9]+x[0-9]+\" } } "
             "CREAOPTSET { KEY { \"ThreadGroupTable_m\" } VAL { \"ISO Metric profile\" } } } }");
  m3dFeatDrillingC d(tree.node(), 0);
  mDocumentCreationOptionsC options(opts.node(), 0);
  holeRunS run;
  run.hole = createHoleFeature(p.app, DocumentPtr(p.doc), d, options, 1.0, run.failure);
  return run;
}

class Holes : public ::testing::Test {
 protected:
  void SetUp() override { hostTools::useEngine(); }
};

TEST_F(Holes, EachKindRemovesItsVolumeFromThePlateAsSaved) {
  struct caseS {
    const char* name;
    std::string extra;
    double removed;
  } cases[] = {
      // flat drilled: pi 0.3^2 1.5
      {"drilled", "", std::numbers::pi * 0.09 * 1.5},
      // counterbore 1.2 x 0.4; the host's depth is the whole hole's:
      // pi (0.3^2 (1.5 - 0.4) + 0.6^2 0.4) = pi 0.243
      {"counterbore", "COUNTERBOREDEPTH { 0.4 } COUNTERBOREDIAMETER { 1.2 }", std::numbers::pi * 0.243},
      // pointed, 90 degrees: the catalogue's depth 1.5 reaches the tip, the cone is 0.3 high:
      // cylinder pi 0.09 1.2 plus cone pi 0.09 0.3 / 3
      {"pointed", "SINKANGLE { 90 }", std::numbers::pi * 0.09 * (1.2 + 0.1)},
      // countersink 0.2 deep at 90 degrees: top diameter 0.6 + 2 0.2 tan 45 = 1.0; the cone frustum
      // from r 0.5 to 0.3 over 0.2 replaces that much of the bore:
      // pi 0.09 (1.5 - 0.2) + pi 0.2 (0.25 + 0.15 + 0.09) / 3
      {"countersink", "COUNTERSINKDEPTH { 0.2 } COUNTERSINKANGLE { 90 }",
       std::numbers::pi * 0.09 * 1.3 + std::numbers::pi * 0.2 * 0.49 / 3},
  };
  for (const caseS& c : cases) {
    SCOPED_TRACE(c.name);
    hostFixtureC fx;
    plateS p(fx);
    const holeRunS run = build(p, drilling(c.extra));
    ASSERT_TRUE(run.hole) << run.failure.toStdString();
    EXPECT_TRUE(run.failure.isEmpty());
    const auto file = fx.target(std::string(c.name) + ".ipt");
    p.doc.SaveAs(file.u16string(), false);
    savedDocC saved(file);
    ASSERT_TRUE(saved.ok()) << saved.error();
    ASSERT_TRUE(saved.geometry());
    EXPECT_NEAR(saved.geometry()->volume, 32.0 - c.removed, 1e-6);
  }
}

TEST_F(Holes, TappedDrillingCarriesItsThread) {
  hostFixtureC fx;
  plateS p(fx);
  const std::string thread =
      "ANNOTATIONSETS { ANNOTATIONSETTHREAD { ANNOTATIONTHREAD { THDESC { \"M6x1\" } DESIGNUNITBASE { 1 } "
      "ANNOTATIONTHREADSPEC { ANNOTATIONCYLTHREADSPEC { THDIA { 0.6 } THFEATDIA { 0.5 } THPITCH { 0.1 } "
      "THLEN { 1.0 } THDIR { 0 } } } } } }";
  const holeRunS run = build(p, drilling(thread));
  ASSERT_TRUE(run.hole) << run.failure.toStdString();
  const auto file = fx.target("Tapped.ipt");
  p.doc.SaveAs(file.u16string(), false);
  savedDocC saved(file);
  ASSERT_TRUE(saved.ok()) << saved.error();
  ASSERT_EQ(saved.doc().threads.size(), 1u);
  EXPECT_EQ(saved.doc().threads[0].designation, "M6x1");
  EXPECT_FALSE(saved.doc().threads[0].fullLength);
  EXPECT_NEAR(saved.doc().threads[0].length, 1.0, 1e-9);  // THLEN plus no offset
}

TEST_F(Holes, DrillingsTheHostIsNotAskedToBuild) {
  struct caseS {
    const char* name;
    std::string text;
    bool failureText;
  } cases[] = {
      {"both sink and bore", drilling("COUNTERSINKDEPTH { 0.2 } COUNTERBOREDEPTH { 0.4 }"), true},
      {"end counterbore", drilling("ENDCOUNTERBOREDIAMETER { 1 }"), true},
      {"conic", drilling("CONIC { 1 }"), true},
      {"start above the face", drilling("", 2.001), true},
      {"start beside the part", "DRILLING { STARTPOINT { 9 9 2 } DIRECTION { 0 0 -1 } DIAMETER { 0.6 } "
                                "DEPTH { 1 } }", true},
  };
  for (const caseS& c : cases) {
    SCOPED_TRACE(c.name);
    hostFixtureC fx;
    plateS p(fx);
    const double before = p.volume();
    const holeRunS run = build(p, c.text);
    EXPECT_FALSE(run.hole);
    EXPECT_EQ(!run.failure.isEmpty(), c.failureText);
    EXPECT_DOUBLE_EQ(p.volume(), before);
  }
}

// A negative member: its part holds a drilling down from (0, 0, 2) in its own coordinates, or
// only an extrusion; its matrix moves it by (dx, dy, 0).
negMemberS member(treeC& tree, const char* name, double dx, double dy) {
  negMemberS m;
  m.name = mzComStringC(name);
  m.matrix[12] = dx;
  m.matrix[13] = dy;
  m.document = m3dDocumentC(tree.node(), 0);
  return m;
}
const char* kNegativePart =
    "DOC { PART { PARTPREFS { UNITBASE { 1 } } ITEMS { DRILLING { NAME { \"DRILLING\" } STARTPOINT { 0 0 2 } DIRECTION { 0 0 -1 } "
    "DIAMETER { 0.6 } DEPTH { 1.5 } } } } }";

TEST_F(Holes, NegativeMembersCutTheirHolesAndWarnOnlyForThemselves) {
  hostFixtureC fx;
  plateS p(fx);
  treeC off(kNegativePart), on(kNegativePart);
  pageMemC<negMemberS> members;
  members.add(member(off, "Beside", 9, 9));  // misses the plate
  members.add(member(on, "Bore", 2, 2));
  // A placement entry of 3e-6 is taken as 0: kept, the start would lie 3e-6 above the face.
  matrixC4x4<double> placement;
  placement[14] = 3e-6;
  mzComStringC failure;
  createHoleFeatures(p.app, DocumentPtr(p.doc), members, placement, failure);
  EXPECT_FALSE(failure.isEmpty());  // the member beside the plate
  EXPECT_NEAR(p.volume(), 32.0 - std::numbers::pi * 0.09 * 1.5, 1e-6);

  // Later members that succeed leave the caller's text as it was.
  treeC again(kNegativePart);
  pageMemC<negMemberS> good;
  good.add(member(again, "Second", 1, 1));
  mzComStringC untouched;
  createHoleFeatures(p.app, DocumentPtr(p.doc), good, matrixC4x4<double>(), untouched);
  EXPECT_TRUE(untouched.isEmpty());
  EXPECT_NEAR(p.volume(), 32.0 - 2 * std::numbers::pi * 0.09 * 1.5, 1e-6);
}

TEST_F(Holes, NegativePartWithoutDrillingEndsTheLoop) {
  hostFixtureC fx;
  plateS p(fx);
  // No feature of that name; a feature of that name that is no drilling.
  for (const char* items : {"ITEMS { }", "ITEMS { EXTRUSION { NAME { \"DRILLING\" } } }"}) {
    SCOPED_TRACE(items);
    treeC none(std::string("DOC { PART { PARTPREFS { UNITBASE { 1 } } ") + items + " } }"), later(kNegativePart);
    pageMemC<negMemberS> members;
    members.add(member(none, "Plain", 2, 2));
    members.add(member(later, "Later", 2, 2));
    mzComStringC failure;
    const double before = p.volume();
    EXPECT_THROW(createHoleFeatures(p.app, DocumentPtr(p.doc), members, matrixC4x4<double>(), failure),
                 errorC);
    EXPECT_DOUBLE_EQ(p.volume(), before);  // the later member was not built
  }
}

}  // namespace
