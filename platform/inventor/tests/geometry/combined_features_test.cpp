// Features of different kinds on one part, as the part builders combine them: a tapped hole placed
// on the face a ray finds, patterned and followed by fillets; a counterbored hole patterned about an
// axis, whose faces answer the feature that made them.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/inventor/testing/part_calls.h"

using namespace inventor;

namespace {

using namespace hostPartKit;

ObjectCollectionPtr collectionOf(const partS& p, const PartFeaturePtr& f) {
  ObjectCollectionPtr c = p.app.TransientObjects().CreateObjectCollection();
  c.Add(f);
  return c;
}

TEST(CombinedFeatures, PatternedTappedHolesAndFilletsGiveTheAnalyticVolumeAndTwelveThreads) {
  hostFixtureC fx;
  partS p(fx);
  // A 10 × 8 × 2 block; an M6 tapped through hole at (2, 2), repeated 4 × 3 on a 2 cm grid; the four
  // vertical edges filleted r 1 (the nearest hole is 2.8 cm from a corner, clear of the fillets).
  p.extrude(p.rectangle(p.plane(3), 0, 0, 10, 8), 2.0);
  HoleFeaturesPtr holes = p.def.Features().HoleFeatures();
  HoleTapInfoPtr tap = holes.CreateTapInfo(true, u"ISO Metric profile", u"M6x1", u"6H", true, hostMissing());
  const holePlacementS at = holePlacementAt(p, 2, 2, 2);
  PartFeaturePtr hole = holes.AddDrilledByDistanceExtent(at.points, tap, 2.5, kPositive, true, hostMissing());
  at.sketch.Delete();
  RectangularPatternFeaturePtr grid = p.def.Features().RectangularPatternFeatures().Add(
      collectionOf(p, hole), WorkAxisPtr(p.def.WorkAxes().Item(1)), true, 4, 2.0, kSpacingDefault, hostMissing(),
      WorkAxisPtr(p.def.WorkAxes().Item(2)), true, 3, 2.0, kSpacingDefault, hostMissing(), kComputeOptimized,
      kOrientationIdentical);
  EdgeCollectionPtr vertical = p.app.TransientObjects().CreateEdgeCollection();
  EdgesPtr edges = SurfaceBodyPtr(p.def.SurfaceBodies().Item(1)).Edges();
  for (int i = 1; i <= edges.Count(); ++i) {
    EdgePtr e(edges.Item(i));
    const vecS m = vecOf(e.PointOnEdge());
    const bool corner = (std::fabs(m.x) < 1e-9 || std::fabs(m.x - 10) < 1e-9) && (std::fabs(m.y) < 1e-9 || std::fabs(m.y - 8) < 1e-9);
    if (corner && std::fabs(m.z - 1) < 1e-9) vertical.Add(e);
  }
  ASSERT_EQ(vertical.Count(), 4);
  PartFeaturePtr fillet = p.def.Features().FilletFeatures().AddSimple(vertical, 1.0, false, false, false, false, true, false);

  // The tap drill of M6x1 is 5 mm: twelve cylinders r 0.25 through 2 cm; each rounded corner
  // removes (1 - π/4)·r²·h.
  const double expected = 10.0 * 8 * 2 - 12 * std::numbers::pi * 0.25 * 0.25 * 2 - 4 * (1 - std::numbers::pi / 4) * 1 * 1 * 2;
  EXPECT_TRUE(nearRel(p.volume(), expected, 1e-9)) << p.volume() << " vs " << expected;
  for (const PartFeaturePtr& f : {hole, PartFeaturePtr(grid), fillet}) EXPECT_EQ(f.HealthStatus(), 0x2E02);
  // Each grid position is a through hole: the ray down its axis meets nothing.
  for (double x : {2.0, 4.0, 6.0, 8.0})
    for (double y : {2.0, 4.0, 6.0}) EXPECT_FALSE(p.faceBelow(x, y, 10)) << x << ", " << y;
  EXPECT_TRUE(p.faceBelow(3, 3, 10));

  p.doc.SaveAs(fx.target("Grid.ipt").u16string(), false);
  savedDocC saved(fx.target("Grid.ipt"));
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(saved.doc().features, 4);
  ASSERT_EQ(saved.doc().threads.size(), 12u);
  for (const hostSavedThreadS& t : saved.doc().threads) EXPECT_EQ(t.designation, "M6x1");
  ASSERT_TRUE(saved.geometry());
  EXPECT_TRUE(nearRel(saved.geometry()->volume, expected, 1e-9));
  const auto step = saved.stepSummary();
  ASSERT_TRUE(step.ok()) << step.message;
  EXPECT_TRUE(nearRel(step.value.volume, expected, 1e-9)) << step.value.volume;
}

TEST(CombinedFeatures, FacesOfACircularPatternOfACounterboredHoleAnswerTheirFeature) {
  hostFixtureC fx;
  partS p(fx);
  // A 10 × 10 × 2 block centred on the Z axis; a counterbored hole at (3, 0): diameter 1, depth 1.5,
  // counterbore diameter 1.6 and depth 0.4; four of them 90° apart about Z.
  PartFeaturePtr block = p.extrude(p.rectangle(p.plane(3), -5, -5, 5, 5), 2.0);
  const holePlacementS at = holePlacementAt(p, 3, 0, 2);
  PartFeaturePtr hole =
      p.def.Features().HoleFeatures().AddCBoreByDistanceExtent(at.points, 1.0, 1.5, kPositive, 1.6, 0.4, true, hostMissing());
  at.sketch.Delete();
  CircularPatternFeaturePtr ring = p.def.Features().CircularPatternFeatures().Add(
      collectionOf(p, hole), WorkAxisPtr(p.def.WorkAxes().Item(3)), true, 4, std::numbers::pi / 2, false, kComputeOptimized);
  // Each hole: the counterbore (r 0.8, 0.4 deep) and the drill below it (r 0.5, 1.1 more).
  const double removed = std::numbers::pi * 0.8 * 0.8 * 0.4 + std::numbers::pi * 0.5 * 0.5 * 1.1;
  EXPECT_TRUE(nearRel(p.volume(), 200 - 4 * removed, 1e-9)) << p.volume();

  // Down onto the counterbore's step of the seed, of each instance, and onto the block's top.
  PartFeaturePtr seedStep = p.faceBelow(3.65, 0, 10).CreatedByFeature();
  EXPECT_TRUE(seedStep == hole);
  for (auto [x, y] : {std::pair{0.0, 3.65}, std::pair{-3.65, 0.0}, std::pair{0.0, -3.65}}) {
    FacePtr step = p.faceBelow(x, y, 10);
    ASSERT_TRUE(step);
    EXPECT_NEAR(vecOf(step.PointOnFace()).z, 1.6, 1e-9);
    EXPECT_TRUE(step.CreatedByFeature() == PartFeaturePtr(ring)) << x << ", " << y;
  }
  EXPECT_TRUE(p.faceBelow(0, 0, 10).CreatedByFeature() == block);
  ObjectCollectionPtr parents = ring.ParentFeatures();
  ASSERT_EQ(parents.Count(), 1);
  EXPECT_TRUE(PartFeaturePtr(parents.Item(1)) == hole);

  // Suppressing an instance gives its material back and keeps the seed's face objects.
  FacePtr seedFace = p.faceBelow(3.65, 0, 10);
  FeaturePatternElementPtr(ring.PatternElements().Item(3)).putSuppressed(true);
  EXPECT_TRUE(nearRel(p.volume(), 200 - 3 * removed, 1e-9)) << p.volume();
  EXPECT_TRUE(p.faceBelow(3.65, 0, 10) == seedFace);
  EXPECT_TRUE(p.faceBelow(-3.65, 0, 10).CreatedByFeature() == block);
}

}  // namespace
