// The kernel's bound on its operations: a pattern whose boolean runs past the time limit fails with
// the reason and leaves the body before it, a batched run so fails each of its features; patterns
// of elements on one another or of more elements than a boolean takes are refused at creation.
#include <string>
#include <vector>

#include "platform/inventor/geom/tests/geomfixture.h"

namespace {

// A time limit for one test.
struct boundLimitS {
  explicit boundLimitS(double seconds) { hostSetKernelTimeLimit(seconds); }
  ~boundLimitS() { hostSetKernelTimeLimit(0); }
  boundLimitS(const boundLimitS&) = delete;
  boundLimitS& operator=(const boundLimitS&) = delete;
};

// A 12 × 8 × 4 block with a boss of radius 1.5 and height 2 on it; returns the boss.
hostIdT boundBossOnBlock(geomPartS& g) {
  g.extrude(g.rectangle({0, 0}, {12, 8}), "4 cm");
  const hostIdT top = g.part.addWorkPlaneOffset(g.part.originPlane(2), "4 cm").value;
  return g.extrude(g.circle({6, 4}, 1.5, top), "2 cm");
}

// What a damaged flange document made of its feature pattern: the boss repeated on an 11 × 11 grid
// of skew directions 0.38 cm apart, 121 bosses each overlapping dozens of others in one join,
// which OCCT does not finish in minutes.
hostIdT boundDenseGrid(geomPartS& g, hostIdT boss) {
  hostPartModelC::rectangularPatternS p;
  p.parents = {boss};
  p.direction[0] = {0, {}, {0.919145, 0.393919, 0}};  // 23.2°
  p.direction[1] = {0, {}, {0.393919, 0.919145, 0}};  // 66.8°
  p.count[0] = p.count[1] = "11";
  p.spacing[0] = p.spacing[1] = "0.3808 cm";
  const auto r = g.part.addRectangularPattern(p);
  EXPECT_TRUE(r.ok()) << r.message;
  return r.value;
}

TEST(GeomBound, APatternPastTheTimeLimitFailsWithTheReasonAndKeepsTheBodyBefore) {
  const boundLimitS limit(0.5);
  const double before = 12 * 8 * 4 + std::numbers::pi * 1.5 * 1.5 * 2;
  {
    // Evaluated at creation: the creation is refused with the reason.
    geomPartS g;
    g.kernel->setBatching(false);
    const hostIdT grid = boundDenseGrid(g, boundBossOnBlock(g));
    const hostStatusT checked = g.kernel->checkNewFeature(grid);
    EXPECT_EQ(checked.status, hostStatusE::failed);
    EXPECT_NE(checked.message.find("the kernel gave up on the feature \""), std::string::npos) << checked.message;
    EXPECT_NE(checked.message.find("\" after 0.5 s"), std::string::npos) << checked.message;
    EXPECT_NEAR(g.volume(), before, kRel * before);
  }
  {
    // Deferred: accepted at creation, in error once evaluated.
    geomPartS g;
    const hostIdT grid = boundDenseGrid(g, boundBossOnBlock(g));
    ASSERT_TRUE(g.kernel->checkNewFeature(grid).ok());
    EXPECT_EQ(g.kernel->featureHealth(grid), hostHealthError);
    EXPECT_NEAR(g.volume(), before, kRel * before);
  }
}

// The same dense grid as separate cuts, batched into one boolean: past the limit each cut fails (done
// one by one they would take as long again), and the block stays whole.
TEST(GeomBound, ABatchedRunPastTheTimeLimitFailsEachOfItsFeatures) {
  const boundLimitS limit(0.5);
  geomPartS g;
  g.extrude(g.rectangle({0, 0}, {12, 8}), "4 cm");
  std::vector<hostIdT> cuts;
  for (int i = 0; i < 11; ++i)
    for (int j = 0; j < 11; ++j) {
      const hostVec2 c{2 + 0.3808 * (0.919145 * i + 0.393919 * j), 1.5 + 0.3808 * (0.393919 * i + 0.919145 * j)};
      cuts.push_back(g.extrude(g.circle(c, 1.5), "10 cm", hostOperationCut, hostDirectionSymmetric));
      ASSERT_TRUE(g.kernel->checkNewFeature(cuts.back()).ok());
    }
  for (hostIdT cut : cuts) EXPECT_EQ(g.kernel->featureHealth(cut), hostHealthError);
  EXPECT_NEAR(g.volume(), 12 * 8 * 4, kRel * 12 * 8 * 4);
}

TEST(GeomBound, PatternsOfElementsOnOneAnotherOrOfTooManyAreRefused) {
  struct caseS {
    const char* what;
    const char* count;
    const char* angle;
    bool fitWithin;
    const char* says;  // empty: accepted
  };
  const caseS cases[] = {
      {"four about a full turn", "4", "360 deg", true, ""},
      {"four 90° apart", "4", "90 deg", false, ""},
      {"five 90° apart: the fifth on the first", "5", "90 deg", false, "its elements lie on one another"},
      {"two a full turn apart", "2", "360 deg", false, "its elements lie on one another"},
      {"a hundred thousand", "100000", "360 deg", true, "it has more than 10000 elements"},
  };
  for (const caseS& c : cases) {
    SCOPED_TRACE(c.what);
    geomPartS g;
    const hostIdT boss = boundBossOnBlock(g);
    const hostIdT axis = g.part.addWorkAxisFixed({3, 4, 0}, {0, 0, 1}).value;
    const auto added = g.part.addCircularPattern({boss}, {axis, {}, {}}, true, c.count, c.angle, c.fitWithin,
                                                 hostPatternComputeOptimized);
    ASSERT_TRUE(added.ok()) << added.message;
    const hostStatusT checked = g.kernel->checkNewFeature(added.value);
    if (!*c.says) {
      EXPECT_TRUE(checked.ok()) << checked.message;
      continue;
    }
    EXPECT_EQ(checked.status, hostStatusE::failed);
    EXPECT_NE(checked.message.find(c.says), std::string::npos) << checked.message;
  }
}

}  // namespace
