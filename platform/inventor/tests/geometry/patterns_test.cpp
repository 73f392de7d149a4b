// Feature patterns through the client wrappers: rectangular and circular patterns of a round cut
// in a block (volume, elements, types, the saved document), suppressed elements, which feature
// made which face, elements off the part, and refused creations.
#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <set>

#include "platform/inventor/testing/part_kit.h"

using namespace inventor;

namespace {

using namespace hostPartKit;

// A 40 × 30 × 10 block on the XY plane with a round cut of radius 1 through it at (5, 5).
struct holedBlockS {
  partS p;
  PartFeaturePtr block, hole;
  explicit holedBlockS(const hostFixtureC& fx, double cx = 5, double cy = 5, double x0 = 0, double y0 = 0,
                       double x1 = 40, double y1 = 30)
      : p(fx) {
    block = p.extrude(p.rectangle(p.plane(3), x0, y0, x1, y1), 10.0);
    hole = p.extrude(p.circle(p.plane(3), cx, cy, 1), 30.0, kCut, kSymmetric);
  }
  WorkAxisPtr axis(int index) const { return WorkAxisPtr(p.def.WorkAxes().Item(index)); }  // 1 X, 2 Y, 3 Z
  ObjectCollectionPtr parents() const {
    ObjectCollectionPtr c = p.app.TransientObjects().CreateObjectCollection();
    c.Add(hole);
    return c;
  }
  RectangularPatternFeaturePtr grid(int32_t n1, double s1, int32_t n2, double s2) const {
    return p.def.Features().RectangularPatternFeatures().Add(parents(), axis(1), true, n1, s1, kSpacingDefault,
                                                              hostMissing(), axis(2), true, n2, s2, kSpacingDefault,
                                                              hostMissing(), kComputeOptimized, kOrientationIdentical);
  }
  // The pattern's faces as a set of objects.
  static std::set<IDispatch*> faceSet(const PartFeaturePtr& f, std::vector<FacePtr>& keep) {
    std::set<IDispatch*> out;
    FacesPtr faces = f.Faces();
    for (int32_t i = 1; i <= faces.Count(); ++i) {
      keep.emplace_back(faces.Item(i));
      out.insert(keep.back().GetInterfacePtr());
    }
    return out;
  }
};

// Each hole: π r² h = 10π removed.
constexpr double kHole = std::numbers::pi * 10.0;

TEST(FeaturePatterns, RectangularGridCutsEveryElementAndSavesTheVolume) {
  hostFixtureC fx;
  holedBlockS b(fx);
  RectangularPatternFeaturePtr grid = b.grid(4, 10.0, 3, 8.0);  // holes at (5 + 10i, 5 + 8j)
  EXPECT_EQ(grid.Type(), 0x05006C00);
  EXPECT_EQ(grid.HealthStatus(), 0x2E02);
  EXPECT_EQ(grid.Name().view(), u"Rectangular Pattern1");
  const double analytic = 40.0 * 30 * 10 - 12 * kHole;
  EXPECT_TRUE(nearRel(b.p.volume(), analytic, 1e-9)) << b.p.volume();

  FeaturePatternElementsPtr elements = grid.PatternElements();
  ASSERT_EQ(elements.Count(), 12);
  for (int32_t i = 1; i <= 12; ++i) {
    FeaturePatternElementPtr e(elements.Item(i));
    EXPECT_EQ(e.Index(), i);
    EXPECT_FALSE(e.Suppressed());
  }
  EXPECT_TRUE(FeaturePatternElementPtr(elements.Item(3)) == FeaturePatternElementPtr(grid.PatternElements().Item(3)));
  // Parents and the parameters made for counts and spacings.
  ObjectCollectionPtr parents = grid.ParentFeatures();
  ASSERT_EQ(parents.Count(), 1);
  EXPECT_TRUE(PartFeaturePtr(parents.Item(1)) == b.hole);
  EXPECT_EQ(grid.Parameters().Count(), 4);
  EXPECT_EQ(grid.ComputeType(), kComputeOptimized);
  EXPECT_EQ(b.p.def.Features().RectangularPatternFeatures().Count(), 1);
  EXPECT_EQ(b.p.def.Features().Count(), 3);

  const auto file = fx.target("Grid.ipt");
  b.p.doc.SaveAs(file.u16string(), false);
  savedDocC saved(file);
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(saved.doc().features, 3);
  const auto summary = saved.geometry();
  ASSERT_TRUE(summary);
  EXPECT_TRUE(nearRel(summary->volume, analytic, 1e-9)) << summary->volume;
  EXPECT_EQ(summary->faces, 6 + 12);
  EXPECT_NE(saved.doc().geometryXml.find("<pattern name=\"Rectangular Pattern1\" kind=\"rectangular\" parents=\"Extrusion2\" "
                                         "elements=\"12\" suppressed=\"\" computeType=\"47361\" health=\"11778\" faces=\"11\"/>"),
            std::string::npos)
      << saved.doc().geometryXml;
  const auto step = saved.stepSummary();
  ASSERT_TRUE(step.ok()) << step.message;
  EXPECT_TRUE(nearRel(step.value.volume, analytic, 1e-9)) << step.value.volume;
}

TEST(FeaturePatterns, CircularPatternRotatesAboutItsAxis) {
  hostFixtureC fx;
  // A 40 × 40 block centred on the Z axis, the hole at (10, 0): six holes 60° apart on radius 10.
  holedBlockS b(fx, 10, 0, -20, -20, 20, 20);
  CircularPatternFeaturePtr ring =
      b.p.def.Features().CircularPatternFeatures().Add(b.parents(), b.axis(3), true, 6, std::numbers::pi / 3, false, kComputeOptimized);
  EXPECT_EQ(ring.Type(), 0x05005C00);
  EXPECT_EQ(ring.HealthStatus(), 0x2E02);
  EXPECT_EQ(ring.PatternElements().Count(), 6);
  EXPECT_TRUE(nearRel(b.p.volume(), 40.0 * 40 * 10 - 6 * kHole, 1e-9)) << b.p.volume();
  // The element at 120°: the ray down its centre passes through the hole and meets no face.
  EXPECT_FALSE(b.p.faceBelow(10 * std::cos(2 * std::numbers::pi / 3), 10 * std::sin(2 * std::numbers::pi / 3), 20));
  EXPECT_TRUE(b.p.faceBelow(10 * std::cos(std::numbers::pi / 6), 10 * std::sin(std::numbers::pi / 6), 20));  // between holes: the top

  // Fit within 360°: the angle is the whole turn, four holes 90° apart.
  holedBlockS fit(fx, 10, 0, -20, -20, 20, 20);
  fit.p.def.Features().CircularPatternFeatures().Add(fit.parents(), fit.axis(3), false, 4, 2 * std::numbers::pi, true, 47362);
  EXPECT_TRUE(nearRel(fit.p.volume(), 40.0 * 40 * 10 - 4 * kHole, 1e-9));
  EXPECT_FALSE(fit.p.faceBelow(0, -10, 20));
  EXPECT_TRUE(fit.p.faceBelow(10 * std::cos(std::numbers::pi / 3), 10 * std::sin(std::numbers::pi / 3), 20));

  // About the cylindrical face of a central hole of radius 2: three holes 120° apart.
  holedBlockS about(fx, 10, 0, -20, -20, 20, 20);
  PartFeaturePtr central = about.p.extrude(about.p.circle(about.p.plane(3), 0, 0, 2), 30.0, kCut, kSymmetric);
  FacePtr bore(central.Faces().Item(1));
  ASSERT_EQ(bore.SurfaceType(), 5891);
  about.p.def.Features().CircularPatternFeatures().Add(about.parents(), bore, true, 3, 2 * std::numbers::pi / 3);
  EXPECT_TRUE(nearRel(about.p.volume(), 40.0 * 40 * 10 - 3 * kHole - 4 * kHole, 1e-9)) << about.p.volume();
  EXPECT_FALSE(about.p.faceBelow(-5, 10 * std::sin(2 * std::numbers::pi / 3), 20));
}

TEST(FeaturePatterns, TheNaturalFlagChoosesTheWayRound) {
  hostFixtureC fx;
  struct caseS {
    const char* what;
    bool natural;
    bool circular;
    double x, y;  // where the second element's hole is
  };
  const caseS cases[] = {
      {"circular, counter-clockwise about +z", true, true, 0, 10},
      {"circular, reversed", false, true, 0, -10},
      {"rectangular along +x", true, false, 18, 0},
      {"rectangular reversed", false, false, 2, 0},
  };
  for (const caseS& c : cases) {
    SCOPED_TRACE(c.what);
    holedBlockS b(fx, 10, 0, -20, -20, 20, 20);
    if (c.circular)
      b.p.def.Features().CircularPatternFeatures().Add(b.parents(), b.axis(3), c.natural, 2, std::numbers::pi / 2);
    else
      b.p.def.Features().RectangularPatternFeatures().Add(b.parents(), b.axis(1), c.natural, 2, 8.0);
    EXPECT_TRUE(nearRel(b.p.volume(), 40.0 * 40 * 10 - 2 * kHole, 1e-9));
    EXPECT_FALSE(b.p.faceBelow(c.x, c.y, 20));  // through the hole
  }
}

TEST(FeaturePatterns, SuppressingAnElementRestoresItsMaterialAndKeepsTheOtherFaces) {
  hostFixtureC fx;
  holedBlockS b(fx);
  RectangularPatternFeaturePtr grid = b.grid(4, 10.0, 3, 8.0);
  const double full = 40.0 * 30 * 10;
  ASSERT_TRUE(nearRel(b.p.volume(), full - 12 * kHole, 1e-9));
  FacePtr top = b.p.faceBelow(0.5, 0.5, 20);
  ASSERT_TRUE(top);
  std::vector<FacePtr> keep;
  const std::set<IDispatch*> before = holedBlockS::faceSet(grid, keep);
  EXPECT_EQ(before.size(), 11u);  // one cylinder per instance; the seed's is the hole's own

  FeaturePatternElementPtr sixth(grid.PatternElements().Item(6));  // i = 1, j = 1: the hole at (15, 13)
  EXPECT_TRUE(b.p.faceBelow(15, 13, 20) == FacePtr());
  sixth.putSuppressed(true);
  EXPECT_TRUE(sixth.Suppressed());
  EXPECT_TRUE(nearRel(b.p.volume(), full - 11 * kHole, 1e-9)) << b.p.volume();
  EXPECT_TRUE(b.p.faceBelow(15, 13, 20) == top);  // material back, the top is the same object
  std::vector<FacePtr> keepAfter;
  const std::set<IDispatch*> after = holedBlockS::faceSet(grid, keepAfter);
  EXPECT_EQ(after.size(), 10u);
  for (IDispatch* f : after) EXPECT_TRUE(before.count(f)) << "a face of a kept element became a new object";
  EXPECT_EQ(grid.PatternElements().Count(), 12);  // suppressed elements stay listed

  sixth.putSuppressed(false);
  EXPECT_TRUE(nearRel(b.p.volume(), full - 12 * kHole, 1e-9));
  std::vector<FacePtr> keepRestored;
  EXPECT_EQ(holedBlockS::faceSet(grid, keepRestored), before);
  // The first element is the parents themselves: it cannot be suppressed.
  EXPECT_EQ(FeaturePatternElementPtr(grid.PatternElements().Item(1)).raw_putSuppressed(true), DISP_E_EXCEPTION);
}

TEST(FeaturePatterns, SeedFacesBelongToTheParentAndInstanceFacesToThePattern) {
  hostFixtureC fx;
  holedBlockS b(fx);
  RectangularPatternFeaturePtr grid = b.grid(2, 10.0, 1, 8.0);
  FacesPtr seed = b.hole.Faces();
  ASSERT_EQ(seed.Count(), 1);  // its cylinder; the tool's caps lie outside the block
  EXPECT_TRUE(PartFeaturePtr(FacePtr(seed.Item(1)).CreatedByFeature()) == b.hole);
  FacesPtr copies = grid.Faces();
  ASSERT_EQ(copies.Count(), 1);
  FacePtr copy(copies.Item(1));
  EXPECT_EQ(copy.SurfaceType(), 5891);
  EXPECT_TRUE(PartFeaturePtr(copy.CreatedByFeature()) == PartFeaturePtr(grid));
  EXPECT_EQ(PartFeaturePtr(copy.CreatedByFeature()).Type(), 0x05006C00);
  // The block's faces stay the block's.
  EXPECT_TRUE(PartFeaturePtr(b.p.faceBelow(0.5, 0.5, 20).CreatedByFeature()) == b.block);
}

TEST(FeaturePatterns, ElementsOffThePartCutNothingAndAPatternWithNoneOnItIsRefused) {
  hostFixtureC fx;
  holedBlockS b(fx);
  // Six along x, 10 apart: the elements at x = 45 and 55 lie beyond the block's 40.
  RectangularPatternFeaturePtr row = b.grid(6, 10.0, 1, 8.0);
  EXPECT_EQ(row.HealthStatus(), 0x2E02);
  EXPECT_EQ(row.PatternElements().Count(), 6);
  EXPECT_TRUE(nearRel(b.p.volume(), 40.0 * 30 * 10 - 4 * kHole, 1e-9)) << b.p.volume();
  EXPECT_EQ(row.Faces().Count(), 3);

  holedBlockS far(fx);
  const double volume = far.p.volume();
  const auto features = far.p.def.Features().Count();
  VARIANT r;
  VariantInit(&r);
  const HRESULT hr = far.p.def.Features().RectangularPatternFeatures().raw_Add(
      &r, far.parents(), far.axis(1), true, 3, 100.0, kSpacingDefault, hostMissing(), hostMissing(), true, 1, 1.0,
      kSpacingDefault, hostMissing(), kComputeOptimized, kOrientationIdentical);
  VariantClear(&r);
  EXPECT_EQ(hr, DISP_E_EXCEPTION);
  EXPECT_EQ(far.p.def.Features().Count(), features);
  EXPECT_EQ(far.p.def.Features().RectangularPatternFeatures().Count(), 0);
  EXPECT_TRUE(nearRel(far.p.volume(), volume, 1e-12));
}

// Holes cut as one batched boolean keep their own face objects and keys: those taken after two
// holes stay through two more, and through a change of the second that rebuilds the whole run.
TEST(FeaturePatterns, HolesCutTogetherKeepTheirOwnFaceObjects) {
  hostFixtureC fx;
  holedBlockS b(fx);
  PartFeaturePtr second = b.p.extrude(b.p.circle(b.p.plane(3), 15, 5, 1), 30.0, kCut, kSymmetric);
  const FacePtr first(b.hole.Faces().Item(1)), next(second.Faces().Item(1));
  const int32_t firstKey = first.TransientKey(), nextKey = next.TransientKey();
  EXPECT_NE(firstKey, nextKey);
  for (double x : {25.0, 35.0}) b.p.extrude(b.p.circle(b.p.plane(3), x, 5, 1), 30.0, kCut, kSymmetric);
  EXPECT_TRUE(nearRel(b.p.volume(), 40.0 * 30 * 10 - 4 * kHole, 1e-9));
  ParameterPtr(second.Parameters().Item(1)).putValue(40.0);
  EXPECT_TRUE(nearRel(b.p.volume(), 40.0 * 30 * 10 - 4 * kHole, 1e-9));
  EXPECT_TRUE(FacePtr(b.hole.Faces().Item(1)) == first);
  EXPECT_TRUE(FacePtr(second.Faces().Item(1)) == next);
  EXPECT_EQ(first.TransientKey(), firstKey);
  EXPECT_EQ(next.TransientKey(), nextKey);
  EXPECT_TRUE(PartFeaturePtr(next.CreatedByFeature()) == second);
  for (int32_t i = 1; i <= b.p.def.Features().Count(); ++i)
    EXPECT_EQ(PartFeaturePtr(b.p.def.Features().Item(i)).HealthStatus(), 0x2E02);
}

// The way a pattern builder makes and undoes one: a fixed work axis through the hole's row, the
// pattern on it; the axis cannot go while the pattern uses it, and can once the pattern is deleted.
TEST(FeaturePatterns, AFixedAxisStaysWhileItsPatternUsesIt) {
  hostFixtureC fx;
  holedBlockS b(fx);
  WorkAxisPtr row = b.p.def.WorkAxes().AddFixed(b.p.tg.CreatePoint(5, 5, 0), b.p.tg.CreateUnitVector(1, 0, 0), true);
  RectangularPatternFeaturePtr pattern = b.p.def.Features().RectangularPatternFeatures().Add(
      b.parents(), row, true, 3, 10.0, kSpacingDefault, hostMissing(), hostMissing(), true, 1, 1.0, kSpacingDefault,
      hostMissing(), 47362, kOrientationIdentical);
  EXPECT_EQ(pattern.ComputeType(), 47362);
  EXPECT_TRUE(nearRel(b.p.volume(), 40.0 * 30 * 10 - 3 * kHole, 1e-9));
  VARIANT r;
  VariantInit(&r);
  EXPECT_EQ(row.raw_Delete(&r, false), DISP_E_EXCEPTION);
  pattern.Delete(false, false, false);
  EXPECT_TRUE(nearRel(b.p.volume(), 40.0 * 30 * 10 - kHole, 1e-9));
  EXPECT_EQ(b.p.def.Features().Count(), 2);
  row.Delete(false);
  EXPECT_EQ(b.p.def.WorkAxes().Count(), 3);
}

TEST(FeaturePatterns, BadArgumentsAreRefusedAndChangeNothing) {
  hostFixtureC fx;
  holedBlockS b(fx);
  CircularPatternFeaturesPtr circular = b.p.def.Features().CircularPatternFeatures();
  ObjectCollectionPtr none = b.p.app.TransientObjects().CreateObjectCollection();
  ObjectCollectionPtr notFeatures = b.p.app.TransientObjects().CreateObjectCollection();
  notFeatures.Add(b.axis(1));
  ObjectCollectionPtr ofPattern = b.p.app.TransientObjects().CreateObjectCollection();
  ofPattern.Add(b.grid(2, 10.0, 1, 1.0));
  struct caseS {
    const char* what;
    std::function<HRESULT(VARIANT*)> call;
  };
  const caseS cases[] = {
      {"no parents", [&](VARIANT* r) { return circular.raw_Add(r, none, b.axis(3), true, 4, 1.0); }},
      {"a parent that is no feature", [&](VARIANT* r) { return circular.raw_Add(r, notFeatures, b.axis(3), true, 4, 1.0); }},
      {"an axis that is a feature", [&](VARIANT* r) { return circular.raw_Add(r, b.parents(), b.block, true, 4, 1.0); }},
      {"count 0", [&](VARIANT* r) { return circular.raw_Add(r, b.parents(), b.axis(3), true, 0, 1.0); }},
      {"count 2.5", [&](VARIANT* r) { return circular.raw_Add(r, b.parents(), b.axis(3), true, 2.5, 1.0); }},
      {"angle 0", [&](VARIANT* r) { return circular.raw_Add(r, b.parents(), b.axis(3), true, 4, 0.0); }},
      {"unknown compute type", [&](VARIANT* r) { return circular.raw_Add(r, b.parents(), b.axis(3), true, 4, 1.0, false, 1); }},
      {"a pattern of a pattern", [&](VARIANT* r) { return circular.raw_Add(r, ofPattern, b.axis(3), true, 4, 1.0); }},
  };
  for (const caseS& c : cases) {
    SCOPED_TRACE(c.what);
    const auto count = b.p.def.Features().Count();
    const double volume = b.p.volume();
    VARIANT r;
    VariantInit(&r);
    EXPECT_TRUE(FAILED(c.call(&r)));
    VariantClear(&r);
    EXPECT_EQ(b.p.def.Features().Count(), count);
    EXPECT_TRUE(nearRel(b.p.volume(), volume, 1e-12));
  }
}

}  // namespace
