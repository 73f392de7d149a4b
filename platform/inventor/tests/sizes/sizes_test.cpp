// Part geometry in the pointer size of this build: the same parts, saved with their STEP file, in
// the 64-bit suite and in its 32-bit twin (which runs on the i386 geometry runtime). With
// KORV_SIZES_OUT set, the saved documents stay in that folder, so a test can compare the two runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <numbers>

#include "platform/inventor/testing/part_kit.h"

using namespace inventor;
using namespace hostPartKit;

namespace {

constexpr bool k32 = KORV_TEST_OS_SIZE[0] == '3';

struct sizedPartS {
  const char* name;
  int features;
  std::function<double(partS&)> build;  // builds the part, returns its volume by hand
};

const sizedPartS kParts[] = {
    // A 4 x 2 x 1 block with a through hole of radius 0.5: 8 - pi 0.25.
    {"DrilledBlock", 2,
     [](partS& p) {
       p.extrude(p.rectangle(p.plane(3), 0, 0, 4, 2), 1.0);
       p.extrude(p.circle(p.plane(3), 2, 1, 0.5), 1.0, kCut);
       return 8.0 - std::numbers::pi * 0.25;
     }},
    // A half disc of radius 5 turned 90 degrees about its diameter: a quarter ball, pi 125 / 3.
    {"QuarterBall", 1,
     [](partS& p) {
       PlanarSketchPtr s = p.sketch(p.plane(3));
       s.SketchArcs().AddByThreePoints(p.tg.CreatePoint2d(5, 0), p.tg.CreatePoint2d(0, 5), p.tg.CreatePoint2d(-5, 0));
       SketchLinePtr diameter = s.SketchLines().AddByTwoPoints(p.tg.CreatePoint2d(-5, 0), p.tg.CreatePoint2d(5, 0));
       p.def.Features().RevolveFeatures().AddByAngle(s.Profiles().AddForSolid(), diameter, u"90 deg", kPositive, kJoin);
       return std::numbers::pi * 125.0 / 3.0;
     }},
};

TEST(BothSizes, PartsSaveWithTheirHandCalculatedVolumes) {
  hostFixtureC fx;
  const char* keep = std::getenv("KORV_SIZES_OUT");
  const std::filesystem::path dir = keep && *keep ? std::filesystem::path(keep) : fx.targetDir();
  for (const sizedPartS& c : kParts) {
    SCOPED_TRACE(c.name);
    partS p(fx);
    const double expected = c.build(p);
    // The road up to the first geometry query runs in every build.
    EXPECT_EQ(p.def.Features().Count(), c.features);
    if (k32 && !KORV_TEST_GEOMETRY_32) {
      try {
        p.volume();
        ADD_FAILURE() << "a volume without geometry";
      } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_NOTIMPL);
      }
      continue;
    }
    EXPECT_TRUE(nearRel(p.volume(), expected, 1e-9)) << p.volume() << " vs " << expected;
    const std::filesystem::path file = dir / (std::string(c.name) + ".ipt");
    p.doc.SaveAs(file.u16string(), false);
    savedDocC saved(file);
    ASSERT_TRUE(saved.ok()) << saved.error();
    ASSERT_TRUE(saved.geometry());
    EXPECT_TRUE(nearRel(saved.geometry()->volume, expected, 1e-9));
    const auto step = saved.stepSummary();
    ASSERT_TRUE(step.ok()) << step.message;
    EXPECT_TRUE(nearRel(step.value.volume, expected, 1e-9));
  }
  if (k32 && !KORV_TEST_GEOMETRY_32) GTEST_SKIP() << "32-bit geometry not compared: " << KORV_TEST_HOST32_MISSING;
}

}  // namespace
