// Snapshots: restoring the model and the kernel's state taken before three features brings back
// the feature count, the volume and the handles of that time; handles made inside are empty, and
// identities made after the restore are new.
#include <algorithm>

#include "platform/inventor/geom/tests/geomfixture.h"

namespace {

TEST(GeomTransactions, RestoreBeforeThreeFeatures) {
  geomPartS g;
  g.extrude(g.rectangle({0, 0}, {10, 6}), "2 cm");
  hostKernelC& k = *g.kernel;
  const double before = g.volume();
  const auto facesBefore = k.bodyFaces({1, k.revision()}).value;

  const hostPartModelC model = g.part;
  const hostKernelStateT state = k.snapshot();

  const hostIdT hole = g.extrude(g.circle({5, 3}, 1), "10 cm", hostOperationCut, hostDirectionSymmetric);
  g.extrude(g.circle({2, 2}, 0.5), "3 cm");
  const hostIdT plane = g.part.addWorkPlaneOffset(g.part.originPlane(2), "2 cm").value;
  g.extrude(g.circle({8, 4}, 0.5, plane), "1 cm");
  EXPECT_EQ(g.part.features().size(), 4u);
  const std::vector<hostFaceH> inside = k.featureFaces(hole).value;
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_NE(g.volume(), before);

  g.part = model;
  k.restore(state);
  EXPECT_EQ(g.part.features().size(), 1u);
  EXPECT_NEAR(g.volume(), before, before * 1e-12);
  EXPECT_TRUE(k.resolve(inside[0]).empty());
  EXPECT_EQ(k.faceSurfaceType(inside[0]).status, hostStatusE::deleted);
  for (hostFaceH f : facesBefore) EXPECT_EQ(k.resolve(f), f);  // the same body revision as before
  EXPECT_EQ(g.part.workFeature(plane), nullptr);

  // The same hole again is a new feature with new identities.
  const hostIdT again = g.extrude(g.circle({5, 3}, 1), "10 cm", hostOperationCut, hostDirectionSymmetric);
  EXPECT_NE(again, hole);
  const auto now = k.featureFaces(again).value;
  ASSERT_EQ(now.size(), 1u);
  EXPECT_NE(now[0].key, inside[0].key);
  EXPECT_TRUE(k.resolve(inside[0]).empty());
}

}  // namespace
