// B-rep queries on a 10 × 6 × 2 block with a through hole of radius 1 at (5, 3): surface types and
// geometry, outward normals, evaluator round trips, ray search (first hit, all hits, edges near
// the ray), closest points, edge curves and evaluators, adjacency, facets, boxes, minimum
// distance with inference, mass, and the features' faces.
#include <algorithm>
#include <map>
#include <numbers>

#include "platform/inventor/geom/tests/geomfixture.h"

namespace {

// Checks the kernel's answers about one drilled block against values worked out by hand from its
// dimensions. The fixture builds the block anew for each test and keeps its body, face and edge
// handles. The tests then pick faces by surface type and outward normal, not by their place in the
// list, so they do not depend on the order in which the kernel returns them. They only query the
// part and never change it, so the handles taken in SetUp serve to the end of a test.
class GeomBRep : public ::testing::Test {
 protected:
  void SetUp() override {
    std::tie(block, hole) = geomDrilledBlock(g);
    const auto b = g.kernel->bodies();
    ASSERT_TRUE(b.ok());
    // A fatal failure here ends SetUp before the first body is read, and the test's own body is
    // then not run.
    ASSERT_EQ(b.value.size(), 1u);
    body = b.value[0];
    faces = g.kernel->bodyFaces(body).value;
    edges = g.kernel->bodyEdges(body).value;
  }
  hostKernelC& k() { return *g.kernel; }
  // The planar face whose outward normal is `n`.
  hostFaceH planeFacing(const hostVec3& n) {
    for (hostFaceH f : faces) {
      const auto s = k().faceGeometry(f);
      // The type is tested as well as the axis, because the hole's wall has its axis along z too
      // and could pass for the top or bottom. The match is on the vector itself, so `n` must have
      // length 1; if no face fits, the handle returned is empty.
      if (s.value.type == hostSurfacePlane && (s.value.axis - n).length() < 1e-9) return f;
    }
    return {};
  }
  hostFaceH cylinder() {
    for (hostFaceH f : faces)
      if (k().faceSurfaceType(f).value == hostSurfaceCylinder) return f;
    return {};
  }

  geomPartS g;
  hostIdT block = 0, hole = 0;
  hostBodyH body;
  std::vector<hostFaceH> faces;
  std::vector<hostEdgeH> edges;
};

TEST_F(GeomBRep, TypesGeometryAndOutwardNormals) {
  std::map<int32_t, int> types;
  for (hostFaceH f : faces) ++types[k().faceSurfaceType(f).value];
  // Comparing whole maps also catches a surface type that should not be there, which separate
  // counts would let through.
  EXPECT_EQ(types, (std::map<int32_t, int>{{hostSurfacePlane, 6}, {hostSurfaceCylinder, 1}}));

  const hostVec3 normals[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  for (const hostVec3& n : normals) {
    const hostFaceH f = planeFacing(n);
    ASSERT_FALSE(f.empty()) << n.x << n.y << n.z;
    const auto p = k().facePointOnFace(f);
    ASSERT_TRUE(p.ok());
    geomExpectNear(geomNormalAt(k(), f, p.value), n);
  }
  // The hole's wall faces into the hole, away from the material.
  const hostFaceH wall = cylinder();
  const auto s = k().faceGeometry(wall).value;
  EXPECT_NEAR(s.radius, 1.0, 1e-12);
  EXPECT_NEAR(std::fabs(s.axis.z), 1.0, 1e-12);
  EXPECT_NEAR(s.origin.x, 5, 1e-12);
  EXPECT_NEAR(s.origin.y, 3, 1e-12);
  const hostVec3 p = k().facePointOnFace(wall).value;
  // The vector from the hole's axis to the point, with z dropped. Its length is the radius, 1, so
  // its negative serves as the expected unit normal without normalising.
  const hostVec3 radial = hostVec3{p.x - 5, p.y - 3, 0};
  EXPECT_NEAR(radial.length(), 1.0, 1e-9);
  geomExpectNear(geomNormalAt(k(), wall, p), radial * -1.0);
}

TEST_F(GeomBRep, EvaluatorRoundTrips) {
  for (hostFaceH f : faces) {
    const auto range = k().faceParamRange(f);
    ASSERT_TRUE(range.ok());
    // The middle of a range need not lie on the face: for the top and bottom it falls at (5, 3),
    // inside the hole. That is why the on-face check below starts from facePointOnFace, while
    // `mid` serves for the round trip alone.
    const hostVec2 mid{0.5 * (range.value.min.x + range.value.max.x), 0.5 * (range.value.min.y + range.value.max.y)};
    const hostVec2 outside{range.value.max.x + 100, range.value.max.y + 100};
    const auto on = k().faceParamsOnFace(f, {k().faceParamsAtPoints(f, {k().facePointOnFace(f).value}).value[0], outside});
    EXPECT_EQ(on.value, (std::vector<bool>{true, false}));
    const auto pts = k().facePointsAtParams(f, {mid});
    const auto uv = k().faceParamsAtPoints(f, pts.value);
    const auto again = k().facePointsAtParams(f, uv.value);
    // Points are compared, not parameters, since on the cylinder angles a full turn apart give the
    // same point.
    geomExpectNear(again.value[0], pts.value[0]);
    const auto box = k().faceRangeBox(f).value;
    EXPECT_GE(pts.value[0].z, box.min.z - 1e-9);
    EXPECT_LE(pts.value[0].z, box.max.z + 1e-9);
  }
  for (hostEdgeH e : edges) {
    const auto ext = k().edgeParamExtents(e).value;
    // The start of the edge and a point 70% along it, so 7 on a range from 0 to 10. On a closed
    // circle the start is also the end; comparing points accepts either parameter for it.
    const std::vector<double> ts{ext.x, 0.3 * ext.x + 0.7 * ext.y};
    const auto pts = k().edgePointsAtParams(e, ts);
    const auto back = k().edgeParamsAtPoints(e, pts.value);
    ASSERT_TRUE(back.ok());
    const auto again = k().edgePointsAtParams(e, back.value);
    geomExpectNear(again.value[0], pts.value[0]);
    geomExpectNear(again.value[1], pts.value[1]);
  }
}

TEST_F(GeomBRep, RaySearch) {
  // First hit: the top face, 8 below the origin.
  const auto first = k().findUsingRay({2, 2, 10}, {0, 0, -3}, 0.0, true);
  ASSERT_TRUE(first.ok());
  ASSERT_EQ(first.value.size(), 1u);
  EXPECT_EQ(first.value[0].kind, hostHitKindE::face);
  EXPECT_EQ(first.value[0].face, planeFacing({0, 0, 1}));
  // The direction given has length 3, yet the distance is a true length and not a multiple of that
  // vector: from z = 10 down to z = 2 is 8, not 8/3.
  EXPECT_NEAR(first.value[0].distance, 8, 1e-9);
  geomExpectNear(first.value[0].point, {2, 2, 2});
  // From below, upwards: the bottom face at 1.
  const auto up = k().findUsingRay({2, 2, -1}, {0, 0, 1}, 0.0, true);
  EXPECT_EQ(up.value[0].face, planeFacing({0, 0, -1}));
  // Pointing away: nothing.
  EXPECT_TRUE(k().findUsingRay({2, 2, 10}, {0, 0, 1}, 0.0, true).value.empty());
  // Down the hole's axis: no face; with all hits and a radius just over 1, the hole's two rims in
  // order along the ray (the wall's seam line lies at the same radius).
  EXPECT_TRUE(k().findUsingRay({5, 3, 10}, {0, 0, -1}, 0.0, true).value.empty());
  const auto all = k().findUsingRay({5, 3, 10}, {0, 0, -1}, 1.0 + 1e-6, false);
  ASSERT_TRUE(all.ok());
  std::vector<double> circles;
  for (const hostRayHitS& h : all.value) {
    EXPECT_EQ(h.kind, hostHitKindE::edge);
    // The seam line is within the radius as well, so only circles are collected. They are kept in
    // the order of the hits, which lets the checks below prove that the rim at z = 2 (distance 8)
    // comes before the one at z = 0 (distance 10).
    if (k().edgeCurveType(h.edge).value == hostCurveCircle) circles.push_back(h.distance);
  }
  ASSERT_EQ(circles.size(), 2u);
  EXPECT_NEAR(circles[0], 8, 1e-6);
  EXPECT_NEAR(circles[1], 10, 1e-6);
  // All hits through the material: the body once, then no edge within a small radius.
  const auto body = k().findUsingRay({2, 2, 10}, {0, 0, -1}, 1e-3, false);
  ASSERT_EQ(body.value.size(), 1u);
  // With all hits asked for, the material is reported as a body and not as its faces: one hit at
  // the entry, 10 - 2 = 8, and none for leaving at z = 0.
  EXPECT_EQ(body.value[0].kind, hostHitKindE::body);
  EXPECT_EQ(body.value[0].body, this->body);
  EXPECT_NEAR(body.value[0].distance, 8, 1e-9);
  // A ray without direction is an invalid argument, unlike a ray that misses, which gives an empty
  // list.
  EXPECT_EQ(k().findUsingRay({0, 0, 0}, {0, 0, 0}, 0, true).status, hostStatusE::invalidArgument);
}

TEST_F(GeomBRep, ClosestPointsAndDistances) {
  const hostFaceH top = planeFacing({0, 0, 1});
  geomExpectNear(k().faceClosestPoint(top, {3, 3, 5}).value, {3, 3, 2});
  // Above the hole the nearest point of the top face is on the rim.
  const hostVec3 rim = k().faceClosestPoint(top, {5, 3, 5}).value;
  EXPECT_NEAR(std::hypot(rim.x - 5, rim.y - 3), 1.0, 1e-9);
  EXPECT_NEAR(rim.z, 2, 1e-9);
  // Every wall point at height 1 is equally near to a point on the axis, so only the distance can
  // be checked, not which point is returned.
  EXPECT_NEAR((k().faceClosestPoint(cylinder(), {5, 3, 1}).value - hostVec3{5, 3, 1}).length(), 1.0, 1e-9);

  using refS = hostGeomRefS;
  const refS wall = refS::ofFace(cylinder());
  const refS topRef = refS::ofFace(top);
  struct caseS {
    const char* what;
    hostGeomRefS a, b;
    int32_t inferA;
    double distance;
  };
  const refS plane = refS::ofPlane({0, 0, 7}, {0, 0, 1});
  const refS axis = refS::ofAxis({20, 0, 0}, {0, 1, 0});
  // The wall's nearest point to (5, 3, 30) is on the upper rim, 1 to the side and 28 below, hence
  // hypot(1, 28). Taken as a line, the wall becomes its axis, which runs through that point, hence
  // 0. The work plane lies at 7 - 2 = 5 from the top, and the work axis at 20 - 10 = 10 from the
  // block's side.
  const caseS cases[] = {
      {"top to point", topRef, refS::ofPoint({3, 3, 5}), hostInferenceNone, 3},
      {"wall to axis point", wall, refS::ofPoint({5, 3, 30}), hostInferenceNone, std::hypot(1.0, 28.0)},
      {"wall as its axis", wall, refS::ofPoint({5, 3, 30}), hostInferenceLine, 0},
      {"top to a work plane", topRef, plane, hostInferenceNone, 5},
      {"body to a work axis", refS::ofBody(body), axis, hostInferenceNone, 10},
  };
  for (const caseS& c : cases) {
    const auto d = k().minimumDistance(c.a, c.b, c.inferA, hostInferenceNone);
    ASSERT_TRUE(d.ok()) << c.what << ": " << d.message;
    EXPECT_NEAR(d.value.distance, c.distance, 1e-7) << c.what;
  }
  // A rim circle as its centre.
  for (hostEdgeH e : k().faceEdges(top).value) {
    if (k().edgeCurveType(e).value != hostCurveCircle) continue;
    // The centre (5, 3, 2) is 8 below the point; the rim itself would be sqrt(1 + 64), about 8.06,
    // away, so the result shows that the inference was applied.
    const auto d = k().minimumDistance(refS::ofEdge(e), refS::ofPoint({5, 3, 10}), hostInferencePoint, hostInferenceNone);
    EXPECT_NEAR(d.value.distance, 8, 1e-9);
  }
  // A key that belongs to no face is answered as deleted, not as an invalid argument.
  EXPECT_EQ(k().minimumDistance(refS::ofFace(hostFaceH{999999, 1}), refS::ofPoint({0, 0, 0})).status, hostStatusE::deleted);
}

TEST_F(GeomBRep, EdgesCurvesAndAdjacency) {
  int lines = 0, circles = 0;
  for (hostEdgeH e : edges) {
    const auto c = k().edgeGeometry(e).value;
    const auto ends = k().edgeEndPoints(e).value;
    // A closed solid: every edge between two faces, but the wall's seam, which has the wall alone.
    const auto around = k().edgeFaces(e).value;
    // All three conditions are needed: a block edge that had lost one of its faces would not count
    // as the seam, and would fail the check for two.
    const bool seam = c.type == hostCurveLine && around.size() == 1 && around[0] == cylinder();
    EXPECT_EQ(around.size(), seam ? 1u : 2u);
    if (c.type == hostCurveLine) {
      ++lines;
      // The end points come in the order of the line's direction, so swapping them would turn the
      // sign.
      geomExpectNear(c.direction, (ends[1] - ends[0]).normalized());
      geomExpectNear(k().edgePointOnEdge(e).value, (ends[0] + ends[1]) * 0.5);
    } else if (c.type == hostCurveCircle) {
      ++circles;
      EXPECT_NEAR(c.radius, 1, 1e-12);
      EXPECT_NEAR(c.origin.x, 5, 1e-12);
      EXPECT_TRUE(std::fabs(c.origin.z) < 1e-12 || std::fabs(c.origin.z - 2) < 1e-12);
    }
  }
  EXPECT_EQ(lines, 12 + 1);  // the block's edges and the wall's seam
  EXPECT_EQ(circles, 2);
  const hostFaceH front = planeFacing({0, -1, 0});
  const auto around = k().faceEdges(front).value;
  EXPECT_EQ(around.size(), 4u);
  // The point on a straight edge is its midpoint, so z is 0 for the bottom edge alone; the two
  // uprights have 1 and the top edge 2.
  const hostEdgeH bottomFront = *std::find_if(around.begin(), around.end(), [&](hostEdgeH e) {
    return std::fabs(k().edgePointOnEdge(e).value.z) < 1e-12;
  });
  const auto sides = k().edgeFaces(bottomFront).value;
  EXPECT_TRUE(std::find(sides.begin(), sides.end(), planeFacing({0, 0, -1})) != sides.end());
  geomExpectNear(k().edgeClosestPoint(bottomFront, {3, -1, -3}).value, {3, 0, 0});
  const auto box = k().edgeRangeBox(bottomFront).value;
  geomExpectNear(box.min, {0, 0, 0});
  geomExpectNear(box.max, {10, 0, 0});
}

TEST_F(GeomBRep, FacetsOfAPlanarFace) {
  const hostFaceH right = planeFacing({1, 0, 0});
  const auto f = k().faceFacets(right, 0.01);
  ASSERT_TRUE(f.ok());
  // The two triangles share the vertices of their diagonal, so there are four vertices and not
  // six.
  EXPECT_EQ(f.value.vertexCount(), 4);
  EXPECT_EQ(f.value.facetCount(), 2);
  for (int32_t i : f.value.indices) {
    EXPECT_GE(i, 1);
    EXPECT_LE(i, 4);
  }
  auto vertex = [&](int32_t i) {
    // Indices count from 1 and each vertex takes three numbers, so vertex 2 starts at position 3.
    const double* v = &f.value.vertices[static_cast<size_t>(3 * (i - 1))];
    return hostVec3{v[0], v[1], v[2]};
  };
  for (int t = 0; t < 2; ++t) {
    const hostVec3 a = vertex(f.value.indices[3 * t]), b = vertex(f.value.indices[3 * t + 1]),
                   c = vertex(f.value.indices[3 * t + 2]);
    EXPECT_NEAR(a.x, 10, 1e-12);
    EXPECT_GT((b - a).cross(c - a).x, 0);  // counter-clockwise seen from outside
  }
  // Normals are stored as x, y, z in turn, so a step of 3 visits the x of each one.
  for (size_t i = 0; i < f.value.normals.size(); i += 3) EXPECT_NEAR(f.value.normals[i], 1, 1e-12);
  // The reversed bottom face keeps its triangles counter-clockwise from outside too.
  const auto bottom = k().faceFacets(planeFacing({0, 0, -1}), 0.01).value;
  for (int t = 0; t < bottom.facetCount(); ++t) {
    const double* v = bottom.vertices.data();
    auto at = [&](int32_t i) { return hostVec3{v[3 * (i - 1)], v[3 * (i - 1) + 1], v[3 * (i - 1) + 2]}; };
    const hostVec3 a = at(bottom.indices[3 * t]), b = at(bottom.indices[3 * t + 1]), c = at(bottom.indices[3 * t + 2]);
    // Outside is below this face, so a counter-clockwise triangle has its cross product pointing
    // to negative z.
    EXPECT_LT((b - a).cross(c - a).z, 0);
  }
  EXPECT_EQ(k().faceFacets(right, 0).status, hostStatusE::invalidArgument);
}

TEST_F(GeomBRep, BoxesMassAndFeatures) {
  const auto box = k().rangeBox().value;
  geomExpectNear(box.min, {0, 0, 0});
  geomExpectNear(box.max, {10, 6, 2});
  const auto m = k().massProperties(7.85).value;
  const double v = 120 - 2 * std::numbers::pi;
  EXPECT_NEAR(m.volume, v, v * 1e-9);
  // Density times volume over 1000: 7.85 × 113.717 / 1000 is about 0.8927.
  EXPECT_NEAR(m.mass, v * 7.85 / 1000, 1e-9);
  // Top and bottom less the hole's disc, the four sides (2 × 32 = 64), and the wall, circumference
  // 2π times height 2: about 190.28 in all.
  EXPECT_NEAR(m.area, 2 * (60 - std::numbers::pi) + 2 * (20 + 12) + 2 * std::numbers::pi * 2, 1e-6);
  // The hole sits in the middle of the block, so drilling it leaves the centre of mass where it
  // was.
  geomExpectNear(m.centre, {5, 3, 1}, 1e-9);
  EXPECT_EQ(k().massProperties(-1).status, hostStatusE::invalidArgument);

  const auto holeFaces = k().featureFaces(hole).value;
  ASSERT_EQ(holeFaces.size(), 1u);
  EXPECT_EQ(holeFaces[0], cylinder());
  EXPECT_EQ(k().faceFeature(cylinder()).value, hole);
  // The top and bottom are trimmed by the hole but still belong to the block, which keeps all six
  // of its faces.
  EXPECT_EQ(k().featureFaces(block).value.size(), 6u);
  const auto holeBox = k().featureRangeBox(hole).value;
  geomExpectNear(holeBox.min, {4, 2, 0});
  geomExpectNear(holeBox.max, {6, 4, 2});
  EXPECT_EQ(k().featureFaces(4242).status, hostStatusE::deleted);
  EXPECT_EQ(k().faceBody(cylinder()).value, body);
  EXPECT_EQ(k().bodyFaces(hostBodyH{2, 1}).status, hostStatusE::deleted);
  // Keys are unique across faces and edges.
  std::vector<uint32_t> keys;
  for (hostFaceH f : faces) keys.push_back(f.key);
  for (hostEdgeH e : edges) keys.push_back(e.key);
  // Sorting brings equal keys side by side, the only place where adjacent_find sees them.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
}

}  // namespace
