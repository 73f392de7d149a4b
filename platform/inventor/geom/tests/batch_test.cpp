// Batched booleans: a part evaluated with runs of cuts and joins as single booleans answers exactly
// as when each feature is cut one by one (faces and keys per feature, health, volume), and the
// creation check of a feature that may be batched refuses what cannot make geometry.
#include <algorithm>
#include <functional>
#include <map>
#include <numbers>

#include "platform/inventor/geom/tests/geomfixture.h"

namespace {

// What the tests compare between the two ways of evaluating.
struct evaluationS {
  std::map<hostIdT, std::vector<uint32_t>> facesByFeature;  // sorted keys
  std::map<hostIdT, int32_t> health;
  std::vector<uint32_t> bodyFaces;  // in body order
  double volume = 0;
};

evaluationS evaluation(geomPartS& g) {
  evaluationS e;
  for (hostIdT f : g.part.features()) {
    std::vector<uint32_t> keys;
    for (hostFaceH h : g.kernel->featureFaces(f).value) keys.push_back(h.key);
    std::sort(keys.begin(), keys.end());
    e.facesByFeature[f] = keys;
    e.health[f] = g.kernel->featureHealth(f);
  }
  for (hostFaceH h : g.kernel->bodyFaces({1, g.kernel->revision()}).value) e.bodyFaces.push_back(h.key);
  e.volume = g.volume();
  return e;
}

// A 40 × 30 × 2 plate; round cuts through it (two of them overlapping); a boss joined and a knob
// joined on the boss's top face (so the knob cannot share the boss's boolean); more cuts; a
// pattern of one cut.
struct plateS {
  geomPartS g;
  hostIdT plate = 0, boss = 0, knob = 0, pattern = 0;
  std::vector<hostIdT> cuts;

  hostIdT cut(hostVec2 c, double r) {
    cuts.push_back(g.extrude(g.circle(c, r), "5 cm", hostOperationCut, hostDirectionSymmetric));
    EXPECT_TRUE(g.kernel->checkNewFeature(cuts.back()).ok());
    return cuts.back();
  }

  plateS() {
    plate = g.extrude(g.rectangle({0, 0}, {40, 30}), "2 cm");
    for (double x : {5.0, 10.0, 15.0, 20.0}) cut({x, 5}, 1);
    cut({30, 5}, 1);
    cut({31, 5}, 1);  // overlaps the one before
    boss = g.extrude(g.rectangle({5, 15}, {15, 25}), "3 cm");
    // The boss's top face, z = 3.
    hostFaceH top;
    for (hostFaceH f : g.kernel->featureFaces(boss).value) {
      const hostSurfaceS s = g.kernel->faceGeometry(f).value;
      if (s.type == hostSurfacePlane && std::fabs(s.origin.z - 3) < 1e-9 && s.axis.z > 0.5) top = f;
    }
    EXPECT_TRUE(top);
    const hostSurfaceS s = g.kernel->faceGeometry(top).value;
    const hostIdT sketch = g.part.addSketchOnFace(*hostMakeFrame(s.origin, s.axis, s.xAxis), top.key).value;
    g.part.addSketchCircle(sketch, g.part.modelToSketch(sketch, {10, 20, 3}).value, 2);
    knob = g.extrude(g.part.addProfile(sketch).value, "1 cm");
    cut({5, 28}, 1);
    cut({35, 20}, 1.5);
    const hostPatternAxisS y{g.part.originAxis(1), {}, {}};
    hostPartModelC::rectangularPatternS p;
    p.parents = {cuts[3]};
    p.direction[0] = y;
    p.count[0] = "3";
    p.spacing[0] = "4 cm";
    pattern = g.part.addRectangularPattern(p).value;  // (20, 9) and (20, 13)
    EXPECT_TRUE(g.kernel->checkNewFeature(pattern).ok());
  }

  // Plate, boss above it (10 × 10 × 1), knob (π 2² · 1); through the plate's thickness 2: six round
  // holes of radius 1 (two of them patterned), the overlapping pair (two discs less their lens at
  // distance 1) and one of radius 1.5.
  static double analytic() {
    const double lens = 2 * std::acos(0.5) - 0.5 * std::sqrt(3.0);
    return 40 * 30 * 2 + 100 + 4 * std::numbers::pi - 2 * (7 * std::numbers::pi + (2 * std::numbers::pi - lens) + 2.25 * std::numbers::pi);
  }
};

TEST(GeomBatch, BatchedAndOneByOneGiveTheSameFacesKeysHealthAndVolume) {
  plateS p;
  p.g.kernel->setBatching(true);
  const evaluationS batched = evaluation(p.g);
  EXPECT_TRUE(std::fabs(batched.volume - plateS::analytic()) <= 1e-9 * batched.volume) << batched.volume;
  EXPECT_EQ(batched.facesByFeature.at(p.pattern).size(), 2u);
  for (const auto& [f, h] : batched.health) EXPECT_EQ(h, hostHealthOk) << f;

  p.g.kernel->setBatching(false);
  const evaluationS single = evaluation(p.g);
  EXPECT_EQ(single.facesByFeature, batched.facesByFeature);
  EXPECT_EQ(single.health, batched.health);
  EXPECT_EQ(single.bodyFaces, batched.bodyFaces);
  EXPECT_TRUE(std::fabs(single.volume - batched.volume) <= 1e-9 * batched.volume);

  // A cut in the middle of a run that breaks later (its distance set to nothing): that one is in
  // error and leaves its hole's material, the others keep their faces, both ways.
  ASSERT_TRUE(p.g.part.setParameterExpression(p.g.part.feature(p.cuts[1])->distance, "0 cm").ok());
  const evaluationS brokenSingle = evaluation(p.g);
  p.g.kernel->setBatching(true);
  const evaluationS brokenBatched = evaluation(p.g);
  EXPECT_EQ(brokenBatched.health.at(p.cuts[1]), hostHealthError);
  EXPECT_TRUE(brokenBatched.facesByFeature.at(p.cuts[1]).empty());
  EXPECT_EQ(brokenBatched.facesByFeature.at(p.cuts[2]), batched.facesByFeature.at(p.cuts[2]));
  EXPECT_EQ(brokenBatched.health, brokenSingle.health);
  EXPECT_EQ(brokenBatched.facesByFeature, brokenSingle.facesByFeature);
  EXPECT_TRUE(std::fabs(brokenBatched.volume - (plateS::analytic() + 2 * std::numbers::pi)) <= 1e-9 * brokenBatched.volume);
}

TEST(GeomBatch, CreationChecksOfDeferredCutsAndPatterns) {
  struct caseS {
    const char* what;
    bool ok;
    std::function<hostIdT(geomPartS&)> add;
  };
  const caseS cases[] = {
      {"a cut through the plate", true,
       [](geomPartS& g) { return g.extrude(g.circle({5, 5}, 1), "5 cm", hostOperationCut, hostDirectionSymmetric); }},
      {"a cut beside the plate", false,
       [](geomPartS& g) { return g.extrude(g.circle({50, 5}, 1), "5 cm", hostOperationCut, hostDirectionSymmetric); }},
      {"a cut in the notch of an L: within its box, off the body", false,
       [](geomPartS& g) {
         g.extrude(g.rectangle({20, 15}, {40, 30}), "5 cm", hostOperationCut, hostDirectionSymmetric);
         g.extrude(g.rectangle({2, 2}, {4, 4}), "3 cm");  // a join: the next cut starts a run on the L
         return g.extrude(g.circle({30, 22}, 1), "5 cm", hostOperationCut, hostDirectionSymmetric);
       }},
      {"a void inside the plate", true,
       [](geomPartS& g) {
         const hostIdT plane = g.part.addWorkPlaneOffset(g.part.originPlane(2), "0.5 cm").value;
         return g.extrude(g.circle({5, 5}, 1, plane), "1 cm", hostOperationCut);
       }},
      {"a join beside the plate", true,
       [](geomPartS& g) { return g.extrude(g.circle({50, 5}, 1), "2 cm"); }},
      {"an open profile", false,
       [](geomPartS& g) {
         const hostIdT s = g.sketchXY();
         g.part.addSketchLine(s, hostVec2{1, 1}, hostVec2{3, 1});
         return g.extrude(g.part.addProfile(s).value, "1 cm", hostOperationCut);
       }},
  };
  for (const caseS& c : cases) {
    SCOPED_TRACE(c.what);
    geomPartS g;
    g.extrude(g.rectangle({0, 0}, {40, 30}), "2 cm");
    ASSERT_TRUE(g.kernel->checkNewFeature(g.part.features()[0]).ok());
    const hostIdT f = c.add(g);
    const hostStatusT checked = g.kernel->checkNewFeature(f);
    EXPECT_EQ(checked.ok(), c.ok) << checked.message;
    if (!c.ok) {
      EXPECT_EQ(checked.status, hostStatusE::failed);
    }
  }
}

}  // namespace

namespace {

// What is recorded on a parent's tool face (a tapped hole's thread) finds that face's copies:
// a 4 × 3 grid of a hole gives the hole's own face and 11 copies, each made by the pattern at its
// element's place; a suppressed element has none; a pattern whose parent goes is in error.
TEST(GeomPattern, CopiesOfAToolFaceFollowTheElements) {
  geomPartS g;
  g.extrude(g.rectangle({0, 0}, {40, 30}), "10 cm");
  const hostIdT hole = g.extrude(g.circle({5, 5}, 1), "30 cm", hostOperationCut, hostDirectionSymmetric);
  hostPartModelC::rectangularPatternS p;
  p.parents = {hole};
  p.direction[0] = {g.part.originAxis(0), {}, {}};
  p.direction[1] = {g.part.originAxis(1), {}, {}};
  p.count[0] = "4";
  p.count[1] = "3";
  p.spacing[0] = "10 cm";
  p.spacing[1] = "8 cm";
  const hostIdT grid = g.part.addRectangularPattern(p).value;
  ASSERT_TRUE(g.kernel->checkNewFeature(grid).ok());

  const auto seed = g.kernel->featureFaces(hole).value;
  ASSERT_EQ(seed.size(), 1u);
  auto copyCentres = [&] {
    std::vector<std::pair<double, double>> out;
    for (hostFaceH f : g.kernel->facePatternCopies(seed[0].key).value) {
      EXPECT_EQ(g.kernel->faceFeature(f).value, grid);
      const hostSurfaceS s = g.kernel->faceGeometry(f).value;
      EXPECT_EQ(s.type, hostSurfaceCylinder);
      out.emplace_back(std::round(s.origin.x * 1e6) / 1e6, std::round(s.origin.y * 1e6) / 1e6);
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  std::vector<std::pair<double, double>> expected;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j)
      if (i || j) expected.emplace_back(5 + 10.0 * i, 5 + 8.0 * j);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(copyCentres(), expected);

  ASSERT_TRUE(g.part.setPatternElementSuppressed(grid, 6, true).ok());  // i = 1, j = 1: (15, 13)
  expected.erase(std::find(expected.begin(), expected.end(), std::pair{15.0, 13.0}));
  EXPECT_EQ(copyCentres(), expected);

  ASSERT_TRUE(g.part.deleteFeature(hole).ok());
  EXPECT_EQ(g.kernel->featureHealth(grid), hostHealthError);
  EXPECT_TRUE(std::fabs(g.volume() - 12000) < 1e-9 * 12000);
}

}  // namespace
