// Identities through later features: a face a cut trims keeps its key, a face a cut removes
// resolves empty and answers "deleted", edges keep theirs where their faces do, and a parameter
// change rebuilds without renaming.
#include <algorithm>

#include "platform/inventor/geom/tests/geomfixture.h"

namespace {

hostFaceH planeAt(hostKernelC& k, const hostVec3& normal) {
  for (hostFaceH f : k.bodyFaces(hostBodyH{1, k.revision()}).value) {
    const auto s = k.faceGeometry(f).value;
    if (s.type == hostSurfacePlane && (s.axis - normal).length() < 1e-9) return f;
  }
  return {};
}

TEST(GeomHistory, ModifiedFacesKeepIdentityRemovedOnesAreGone) {
  geomPartS g;
  const hostIdT block = g.extrude(g.rectangle({0, 0}, {10, 6}), "2 cm");
  hostKernelC& k = *g.kernel;
  const hostFaceH top = planeAt(k, {0, 0, 1});
  const hostFaceH right = planeAt(k, {1, 0, 0});
  ASSERT_FALSE(top.empty());
  ASSERT_FALSE(right.empty());
  EXPECT_NEAR(k.faceArea(top).value, 60, 1e-9);
  hostEdgeH topFront;
  for (hostEdgeH e : k.faceEdges(top).value)
    if (std::fabs(k.edgePointOnEdge(e).value.y) < 1e-12) topFront = e;
  ASSERT_FALSE(topFront.empty());

  // A hole trims the top face: same identity, new revision, new area.
  g.extrude(g.circle({5, 3}, 1), "10 cm", hostOperationCut, hostDirectionSymmetric);
  const hostFaceH topNow = k.resolve(top);
  ASSERT_FALSE(topNow.empty());
  EXPECT_EQ(topNow.key, top.key);
  EXPECT_NE(topNow.revision, top.revision);
  EXPECT_NEAR(k.faceArea(top).value, 60 - std::numbers::pi, 1e-9);
  EXPECT_EQ(k.faceFeature(top).value, block);
  EXPECT_EQ(k.resolve(topFront).key, topFront.key);

  // A cut over the right end removes the face at x = 10 and trims the top again.
  g.extrude(g.rectangle({8, -1}, {12, 7}), "10 cm", hostOperationCut, hostDirectionSymmetric);
  EXPECT_TRUE(k.resolve(right).empty());
  EXPECT_EQ(k.faceArea(right).status, hostStatusE::deleted);
  EXPECT_EQ(k.faceNormalsAtParams(right, {{0, 0}}).status, hostStatusE::deleted);
  EXPECT_EQ(k.faceArea(hostFaceH{}).status, hostStatusE::deleted);
  EXPECT_NEAR(k.faceArea(top).value, 48 - std::numbers::pi, 1e-9);
  EXPECT_EQ(k.resolve(topFront).key, topFront.key);  // still between the top and the front face
  const hostFaceH newRight = planeAt(k, {1, 0, 0});
  EXPECT_NE(newRight.key, right.key);
}

TEST(GeomHistory, ParameterChangesKeepIdentities) {
  geomPartS g;
  const hostIdT block = g.extrude(g.rectangle({0, 0}, {4, 2}), "1 cm");
  const hostIdT boss = g.extrude(g.circle({2, 1}, 0.5), "3 cm");
  hostKernelC& k = *g.kernel;
  auto keysOf = [&](hostIdT f) {
    std::vector<uint32_t> keys;
    for (hostFaceH h : k.featureFaces(f).value) keys.push_back(h.key);
    std::sort(keys.begin(), keys.end());
    return keys;
  };
  const auto blockKeys = keysOf(block), bossKeys = keysOf(boss);
  const hostFaceH side = planeAt(k, {1, 0, 0});
  const uint32_t rev = k.revision();
  ASSERT_TRUE(g.part.setParameterExpression(g.part.feature(block)->distance, "15 mm").ok());
  EXPECT_NEAR(g.volume(), 8 * 1.5 + std::numbers::pi * 0.25 * 1.5, 1e-9);
  EXPECT_NE(k.revision(), rev);
  EXPECT_EQ(keysOf(block), blockKeys);
  EXPECT_EQ(keysOf(boss), bossKeys);
  EXPECT_NEAR(k.faceRangeBox(side).value.max.z, 1.5, 1e-9);
}

TEST(GeomHistory, SketchEditsKeepTheSweepsFaces) {
  // The caps and sides of a sweep are named after the section's region and edge that made them,
  // so a hole added to the sketch later leaves their identities alone.
  geomPartS g;
  const hostIdT s = g.sketchXY();
  g.part.addSketchRectangle(s, {0, 0}, {4, 2});
  g.extrude(g.part.addProfile(s).value, "1 cm");
  hostKernelC& k = *g.kernel;
  const hostFaceH top = planeAt(k, {0, 0, 1}), bottom = planeAt(k, {0, 0, -1}), side = planeAt(k, {0, -1, 0});
  ASSERT_TRUE(g.part.addSketchCircle(s, {2, 1}, 0.5).ok());
  EXPECT_NEAR(g.volume(), 8 - std::numbers::pi * 0.25, 1e-9);
  for (hostFaceH f : {top, bottom, side}) EXPECT_FALSE(k.resolve(f).empty());
  EXPECT_NEAR(k.faceArea(top).value, 8 - std::numbers::pi * 0.25, 1e-9);
  EXPECT_EQ(planeAt(k, {0, 0, 1}).key, top.key);

  geomPartS r;  // a partial revolution: sides and both ends
  const hostIdT rs = r.sketchXY();
  r.part.addSketchRectangle(rs, {1, 0}, {2, 1});
  ASSERT_TRUE(r.part.addRevolveAngle(r.part.addProfile(rs).value, {0, 0, r.part.originAxis(1)}, "90 deg",
                                     hostDirectionPositive, hostOperationJoin).ok());
  const auto faces = r.kernel->featureFaces(r.part.features().back()).value;
  EXPECT_EQ(faces.size(), 6u);
  const hostFaceH start = planeAt(*r.kernel, {0, 0, 1});  // the section: the material turns away to -z
  ASSERT_FALSE(start.empty());
  ASSERT_TRUE(r.part.setParameterExpression(r.part.feature(r.part.features().back())->angle, "120 deg").ok());
  EXPECT_EQ(r.kernel->resolve(start).key, start.key);
  EXPECT_NEAR(r.volume(), std::numbers::pi * (4 - 1) * 1 / 3, 1e-9);
}

}  // namespace
