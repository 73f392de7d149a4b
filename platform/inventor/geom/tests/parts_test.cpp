// Feature evaluation on parts with analytic volumes: the tapered block, the quarter ball and the
// loft frustum; extrusion directions and operations; profiles with holes; revolutions; features
// in error leave the body as it was; suppression and deletion re-evaluate.
#include <numbers>
#include "platform/inventor/geom/tests/geomfixture.h"

namespace {

TEST(GeomParts, AcceptanceVolumesAreAnalytic) {
  struct caseS {
    const char* name;
    double (*build)(geomPartS&);
    int32_t firstSurface;  // a surface type the part must have
  };
  const caseS cases[] = {
      {"tapered block", geomTaperedBlock, hostSurfacePlane},
      {"quarter ball", geomQuarterBall, hostSurfaceSphere},
      {"loft frustum", geomLoftFrustum, hostSurfaceCone},
  };
  for (const caseS& c : cases) {
    SCOPED_TRACE(c.name);
    geomPartS g;
    const double expected = c.build(g);
    EXPECT_NEAR(g.volume(), expected, kRel * expected);
    const auto s = g.kernel->summary();
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s.value.solids, 1);
    EXPECT_GT(s.value.facesByType.count(c.firstSurface), 0u);
    for (hostIdT f : g.part.features()) EXPECT_EQ(g.kernel->featureHealth(f), hostHealthOk);
  }
}

TEST(GeomParts, CurvedFacesGeometry) {
  geomPartS ball;
  geomQuarterBall(ball);
  geomPartS loft;
  geomLoftFrustum(loft);
  int spheres = 0, cones = 0;
  for (hostFaceH f : ball.kernel->bodyFaces({1, ball.kernel->revision()}).value) {
    const auto s = ball.kernel->faceGeometry(f).value;
    if (s.type != hostSurfaceSphere) continue;
    ++spheres;
    EXPECT_NEAR(s.radius, 5, 1e-12);
    geomExpectNear(s.origin, {0, 0, 0}, 1e-12);
  }
  for (hostFaceH f : loft.kernel->bodyFaces({1, loft.kernel->revision()}).value) {
    const auto s = loft.kernel->faceGeometry(f).value;
    if (s.type != hostSurfaceCone) continue;
    ++cones;
    EXPECT_NEAR(std::fabs(s.halfAngle), std::atan(2.0 / 10.0), 1e-12);
    EXPECT_NEAR(std::fabs(s.axis.z), 1, 1e-12);
    // The radius at the origin fits the frustum's line from r 4 at z 0 to r 2 at z 10.
    EXPECT_NEAR(s.radius, 4 - 0.2 * s.origin.z, 1e-9);
  }
  EXPECT_EQ(spheres, 1);
  EXPECT_EQ(cones, 1);
}

TEST(GeomParts, ExtrudeDirectionsAndOperations) {
  struct caseS {
    int32_t direction;
    const char* taper;
    double zMin, zMax;
  };
  const caseS cases[] = {
      {hostDirectionPositive, "", 0, 3},
      {hostDirectionNegative, "", -3, 0},
      {hostDirectionSymmetric, "", -1.5, 1.5},
      {hostDirectionSymmetric, "-10 deg", -1.5, 1.5},
  };
  for (const caseS& c : cases) {
    SCOPED_TRACE(c.direction);
    geomPartS g;
    g.extrude(g.rectangle({0, 0}, {4, 2}), "30 mm", hostOperationJoin, c.direction, c.taper);
    const auto box = g.kernel->rangeBox();
    ASSERT_TRUE(box.ok());
    // Tapered sides are spline surfaces, whose exact box is found to 1e-7 by optimisation.
    const double tol = *c.taper ? 1e-6 : 1e-9;
    EXPECT_NEAR(box.value.min.z, c.zMin, tol);
    EXPECT_NEAR(box.value.max.z, c.zMax, tol);
    if (*c.taper == 0) {
      EXPECT_NEAR(g.volume(), 24.0, 24.0 * kRel);
    }
  }

  // On a 4 × 2 × 3 block, a 2 × 2 × 6 block through its middle (x 1..3, symmetric in z).
  for (int32_t operation : {hostOperationJoin, hostOperationCut, hostOperationIntersect}) {
    SCOPED_TRACE(operation);
    geomPartS g;
    g.extrude(g.rectangle({0, 0}, {4, 2}), "3 cm");
    g.extrude(g.rectangle({1, -1}, {3, 1}), "6 cm", operation, hostDirectionSymmetric);
    // The tool is 2 × 2 × 6 at y -1..1, z -3..3: inside the block it covers 2 × 1 × 3.
    const double inside = 2 * 1 * 3, tool = 2 * 2 * 6;
    const double expected = operation == hostOperationJoin  ? 24 + tool - inside
                            : operation == hostOperationCut ? 24 - inside
                                                              : inside;
    EXPECT_NEAR(g.volume(), expected, expected * kRel);
  }
}

TEST(GeomParts, ProfilesWithHolesAndRevolutions) {
  geomPartS g;
  const hostIdT s = g.sketchXY();
  g.part.addSketchRectangle(s, {0, 0}, {10, 10});
  g.part.addSketchCircle(s, {5, 5}, 2);
  g.part.addSketchCircle(s, {5, 5}, 1);  // an island inside the hole: solid again
  g.extrude(g.part.addProfile(s).value, "1 cm");
  EXPECT_NEAR(g.volume(), 100 - std::numbers::pi * 4 + std::numbers::pi, 100 * kRel);

  geomPartS r;
  const hostIdT rs = r.sketchXY();
  const auto lines = r.part.addSketchRectangle(rs, {0, 0}, {2, 5});
  const hostIdT profile = r.part.addProfile(rs).value;
  ASSERT_TRUE(r.part.addRevolveFull(profile, {rs, lines.value[3], 0}, hostOperationJoin).ok());  // about x = 0
  EXPECT_NEAR(r.volume(), std::numbers::pi * 4 * 5, std::numbers::pi * 20 * kRel);
  const hostIdT yAxis = r.part.originAxis(1);
  geomPartS h;
  const hostIdT hs = h.sketchXY();
  h.part.addSketchRectangle(hs, {1, 0}, {2, 5});
  ASSERT_TRUE(h.part.addRevolveAngle(h.part.addProfile(hs).value, {0, 0, yAxis}, "180 deg", hostDirectionSymmetric,
                                     hostOperationJoin).ok());
  EXPECT_NEAR(h.volume(), std::numbers::pi * (4 - 1) * 5 / 2, kRel * 30);
  const auto box = h.kernel->rangeBox();
  EXPECT_NEAR(box.value.min.z, -2, 1e-9);  // symmetric about the sketch plane
  EXPECT_NEAR(box.value.max.z, 2, 1e-9);
}

TEST(GeomParts, LoftToAnApexPoint) {
  geomPartS g;
  const hostIdT base = g.circle({0, 0}, 3);
  const hostIdT apex = g.part.addWorkPointFixed({0, 0, 6}).value;
  const auto loft = g.part.addLoft({{base, 0}, {0, apex}}, hostOperationJoin);
  ASSERT_TRUE(loft.ok());
  EXPECT_EQ(g.kernel->featureHealth(loft.value), hostHealthOk);
  EXPECT_NEAR(g.volume(), std::numbers::pi * 9 * 6 / 3, std::numbers::pi * 18 * 1e-6);
  EXPECT_NEAR(g.kernel->rangeBox().value.max.z, 6, 1e-6);
}

TEST(GeomParts, FeatureInErrorChangesNothing) {
  geomPartS g;
  // A cut with nothing to cut, then a block, then an open profile, then a taper that closes it.
  const hostIdT early = g.extrude(g.circle({0, 0}, 1), "1 cm", hostOperationCut);
  const hostIdT block = g.extrude(g.rectangle({0, 0}, {4, 2}), "1 cm");
  const hostIdT open = g.sketchXY();
  g.part.addSketchLine(open, hostVec2{0, 0}, hostVec2{5, 5});
  const hostIdT bad = g.extrude(g.part.addProfile(open).value, "1 cm");
  const hostIdT closing = g.extrude(g.rectangle({0, 0}, {1, 1}), "10 cm", hostOperationJoin, hostDirectionPositive, "-30 deg");
  EXPECT_EQ(g.kernel->featureHealth(early), hostHealthError);
  EXPECT_EQ(g.kernel->featureHealth(block), hostHealthOk);
  EXPECT_EQ(g.kernel->featureHealth(bad), hostHealthError);
  EXPECT_EQ(g.kernel->featureHealth(closing), hostHealthError);
  EXPECT_NEAR(g.volume(), 8, 8 * kRel);
  EXPECT_EQ(g.kernel->featureHealth(4242), hostHealthUnknown);

  // A parameter that no longer evaluates puts its feature in error.
  const hostIdT w = g.part.addUserParameter("w", "5 mm", hostUnitKindE::length).value;
  const hostIdT lid = g.extrude(g.rectangle({0, 0}, {4, 2}), "w", hostOperationJoin, hostDirectionNegative);
  EXPECT_NEAR(g.volume(), 12, 12 * kRel);
  ASSERT_TRUE(g.part.setParameterExpression(w, "10 mm").ok());
  EXPECT_NEAR(g.volume(), 16, 16 * kRel);
  EXPECT_EQ(g.kernel->featureHealth(lid), hostHealthOk);
}

TEST(GeomParts, SuppressAndDeleteReevaluate) {
  geomPartS g;
  auto [block, hole] = geomDrilledBlock(g);
  const double drilled = 120 - 2 * std::numbers::pi;
  EXPECT_NEAR(g.volume(), drilled, drilled * kRel);
  const uint32_t rev = g.kernel->revision();
  EXPECT_EQ(g.kernel->revision(), rev);  // nothing changed: nothing rebuilt
  ASSERT_TRUE(g.part.setFeatureSuppressed(hole, true).ok());
  EXPECT_NEAR(g.volume(), 120, 120 * kRel);
  EXPECT_EQ(g.kernel->featureHealth(hole), hostHealthSuppressed);
  ASSERT_TRUE(g.part.setFeatureSuppressed(hole, false).ok());
  EXPECT_NEAR(g.volume(), drilled, drilled * kRel);
  ASSERT_TRUE(g.part.deleteFeature(block).ok());
  EXPECT_EQ(g.kernel->featureHealth(hole), hostHealthError);  // nothing left to cut
  const auto bodies = g.kernel->bodies();
  ASSERT_TRUE(bodies.ok());
  EXPECT_TRUE(bodies.value.empty());
  EXPECT_EQ(g.kernel->rangeBox().status, hostStatusE::deleted);
  EXPECT_NEAR(g.volume(), 0, 1e-12);
}

}  // namespace
