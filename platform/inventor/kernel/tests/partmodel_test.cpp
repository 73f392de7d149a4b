// The part model: snapshots are copies and ids are never reused across restores; parameters with
// expressions, cycles and renames; sketches with their conversions and entity kinds; feature
// validation; names; deleting.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/inventor/kernel/partmodel.h"

namespace {

// Builds small part models through their editing calls and checks what can be read back through
// the returned ids. The fixture draws a 4 by 2 cm rectangle on the third origin plane and then
// makes a profile of that sketch, which the extrude, revolve and loft calls take as input. Copying
// a whole model gives a snapshot, and comparing state keys shows whether a refused call left
// anything behind. Lengths are plain centimetres when passed as numbers, while texts carry their
// own units.
struct fixtureS {
  hostPartModelC part;
  hostIdT sketch = 0, profile = 0;
  fixtureS() {
    sketch = part.addSketchOnPlane(part.originPlane(2)).value;
    part.addSketchRectangle(sketch, {0, 0}, {4, 2});
    profile = part.addProfile(sketch).value;
  }
};

TEST(PartModel, OriginElementsAndNames) {
  hostPartModelC part;
  EXPECT_EQ(part.workFeature(part.originPlane(0))->name, "YZ Plane");
  EXPECT_EQ(part.workFeature(part.originAxis(2))->name, "Z Axis");
  EXPECT_EQ(part.workFeature(part.originPoint())->name, "Center Point");
  // Valid indices are 0 to 2; one past the end gives id 0 instead of failing.
  EXPECT_EQ(part.originPlane(3), 0u);
  // The expected vector works out to +y. Negation turns its zeros into -0.0, which compares equal
  // to 0.0.
  EXPECT_EQ(part.workPlaneFrame(part.originPlane(1)).value.normal(), (hostVec3{0, -1, 0}) * -1.0);
  EXPECT_FALSE(part.deleteWorkFeature(part.originPlane(2)).ok());
}

TEST(PartModel, SnapshotRestoresAndIdsStayUnique) {
  fixtureS f;
  const hostPartModelC snapshot = f.part;
  const auto key = snapshot.stateKey();
  const hostIdT e1 = f.part.addExtrude(f.profile, "10 mm", hostDirectionPositive, hostOperationJoin).value;
  const hostIdT e2 = f.part.addExtrude(f.profile, "5 mm", hostDirectionNegative, hostOperationJoin).value;
  EXPECT_EQ(f.part.features().size(), 2u);
  EXPECT_NE(f.part.stateKey(), key);
  // Assigning the copy back is the whole restore; e1 and e2 then name nothing in the model.
  f.part = snapshot;
  EXPECT_EQ(f.part.stateKey(), key);
  EXPECT_TRUE(f.part.features().empty());
  EXPECT_EQ(f.part.feature(e1), nullptr);
  // A feature made after the restore has a new id, so nothing held for e1/e2 names it.
  const hostIdT e3 = f.part.addExtrude(f.profile, "1 mm", hostDirectionPositive, hostOperationJoin).value;
  EXPECT_NE(e3, e1);
  EXPECT_NE(e3, e2);
  // The id counter must not go back with the snapshot, or e1 would be handed out again. The name
  // does start over at Extrusion1, because the restored model has no extrusion.
  EXPECT_GT(e3, e2);
  EXPECT_EQ(f.part.feature(e3)->name, "Extrusion1");
}

TEST(PartModel, ParametersEvaluateThroughNamesAndRefuseCycles) {
  fixtureS f;
  const hostIdT w = f.part.addUserParameter("width", "20 mm", hostUnitKindE::length).value;
  // The extrude creates its own distance parameter, d0, holding this text: 20 mm is 2 cm, and half
  // of it is 1.0.
  const hostIdT e = f.part.addExtrude(f.profile, "width / 2", hostDirectionPositive, hostOperationJoin).value;
  const hostIdT d = f.part.feature(e)->distance;
  EXPECT_EQ(f.part.parameter(d)->name, "d0");
  EXPECT_DOUBLE_EQ(f.part.parameterValue(d).value, 1.0);
  // The number is in centimetres and is written back as text in the document's unit, so 4.0
  // becomes "40 mm" and d0 follows to 2.0.
  ASSERT_TRUE(f.part.setParameterValue(w, 4.0).ok());
  EXPECT_EQ(f.part.parameter(w)->expression, "40 mm");
  EXPECT_DOUBLE_EQ(f.part.parameterValue(d).value, 2.0);

  const hostPartModelC before = f.part;
  EXPECT_EQ(f.part.setParameterExpression(w, "d0 + 1 mm").status, hostStatusE::invalidArgument);  // d0 reads width
  EXPECT_EQ(f.part.setParameterExpression(w, "3 deg").status, hostStatusE::invalidArgument);
  EXPECT_EQ(f.part.addUserParameter("width", "1", hostUnitKindE::length).status, hostStatusE::invalidArgument);
  EXPECT_EQ(f.part.addUserParameter("cm", "1", hostUnitKindE::length).status, hostStatusE::invalidArgument);
  // Expressions refer to parameters by name, so renaming one that is being read would leave d0
  // without its source.
  EXPECT_EQ(f.part.renameParameter(w, "breadth").status, hostStatusE::invalidArgument);  // d0 reads it
  EXPECT_EQ(f.part.stateKey(), before.stateKey());  // failed changes change nothing

  // Nothing reads d0, since the cyclic expression was refused above, so this rename goes through.
  ASSERT_TRUE(f.part.renameParameter(d, "depth").ok());
  EXPECT_EQ(f.part.parameterByName("depth")->id, d);
  // The distance parameter is listed before the user parameter although width was created first,
  // so the order is not that of creation.
  EXPECT_EQ(f.part.parameters(), (std::vector<hostIdT>{d, w}));
  EXPECT_EQ(f.part.userParameters(), (std::vector<hostIdT>{w}));
  // An id that was never handed out reports the same status as a deleted one.
  EXPECT_EQ(f.part.parameterValue(12345).status, hostStatusE::deleted);
}

TEST(PartModel, SketchEntitiesAndSpaces) {
  hostPartModelC part;
  const hostIdT plane = part.addWorkPlaneOffset(part.originPlane(1), "5 mm").value;  // XZ moved along -y? its normal
  const hostIdT sk = part.addSketchOnPlane(plane).value;
  const hostVec3 n = part.workPlaneFrame(plane).value.normal();
  const auto p = part.sketchToModel(sk, {1, 2});
  ASSERT_TRUE(p.ok());
  const auto back = part.modelToSketch(sk, p.value + n * 3.0);  // off the plane: projected
  EXPECT_NEAR(back.value.x, 1, 1e-12);
  EXPECT_NEAR(back.value.y, 2, 1e-12);
  // The 5 mm offset appears as 0.5 cm along the plane's normal, measured from the model origin.
  EXPECT_NEAR((p.value - hostVec3{0, 0, 0}).dot(n), 0.5, 1e-12);

  // The corners are given upper right first, so the shared-corner checks below also cover reversed
  // input.
  const auto rect = part.addSketchRectangle(sk, {3, 1}, {0, 0});
  ASSERT_TRUE(rect.ok());
  const hostSketchS* s = part.sketch(sk);  // valid until the next change
  EXPECT_EQ(rect.value.size(), 4u);
  EXPECT_EQ(s->constraints.size(), 4u);
  // Consecutive lines share their corner point.
  EXPECT_EQ(s->entity(rect.value[0])->points[1], s->entity(rect.value[1])->points[0]);
  EXPECT_EQ(s->entity(rect.value[3])->points[1], s->entity(rect.value[0])->points[0]);
  s = nullptr;

  // Running from (1, 0) over (0, 1) to (-1, 0) is counter-clockwise; the same points in reverse
  // order, further down, must set the clockwise flag. The centre is the arc's first point.
  const auto arc = part.addSketchArcThreePoints(sk, {1, 0}, {0, 1}, {-1, 0});
  ASSERT_TRUE(arc.ok());
  const hostSketchEntityS* a = part.sketch(sk)->entity(arc.value);
  EXPECT_FALSE(a->clockwise);
  const auto centre = part.sketchPointPosition(sk, a->points[0]);
  EXPECT_NEAR(centre.value.x, 0, 1e-12);
  EXPECT_NEAR(centre.value.y, 0, 1e-12);
  const hostIdT clockwise = part.addSketchArcThreePoints(sk, {-1, 0}, {0, 1}, {1, 0}).value;
  EXPECT_TRUE(part.sketch(sk)->entity(clockwise)->clockwise);

  const auto dim = part.addSketchDimension(sk, hostDimensionEntity, {rect.value[0]}, 0, {1, -1}, 3.0);
  ASSERT_TRUE(dim.ok());
  EXPECT_DOUBLE_EQ(part.parameterValue(part.sketch(sk)->dimensions.back().parameter).value, 3.0);

  // Bad input is refused and leaves the sketch as it was.
  const size_t entities = part.sketch(sk)->entities.size();
  // The refused shapes are degenerate: a rectangle without width, three arc points on one line, a
  // negative radius, a line without length and a spline with one point.
  EXPECT_FALSE(part.addSketchRectangle(sk, {1, 1}, {1, 5}).ok());
  EXPECT_FALSE(part.addSketchArcThreePoints(sk, {0, 0}, {1, 1}, {2, 2}).ok());
  EXPECT_FALSE(part.addSketchCircle(sk, {0, 0}, -1).ok());
  EXPECT_FALSE(part.addSketchLine(sk, {1, 1}, {1, 1}).ok());
  EXPECT_FALSE(part.addSketchSpline(sk, {{0, 0}}).ok());
  EXPECT_FALSE(part.addSketchLine(sk, rect.value[0], rect.value[1]).ok());  // lines, not points
  // Counting entities catches a call that adds its points first and only then finds the shape
  // impossible.
  EXPECT_EQ(part.sketch(sk)->entities.size(), entities);
  EXPECT_EQ(part.addSketchPoint(999, {0, 0}).status, hostStatusE::deleted);
}

TEST(PartModel, WorkGeometryFollowsItsDefinition) {
  hostPartModelC part;
  const hostIdT offset = part.addWorkPlaneOffset(part.originPlane(2), "1 cm").value;
  const hostIdT p1 = part.addWorkPointFixed({0, 0, 1}).value;
  const hostIdT p2 = part.addWorkPointFixed({1, 0, 1}).value;
  const hostIdT p3 = part.addWorkPointFixed({0, 1, 1}).value;
  // The normal is +z because the points run from p1 along x and then along y, at height 1.
  const hostIdT three = part.addWorkPlaneThreePoints(p1, p2, p3).value;
  EXPECT_NEAR(part.workPlaneFrame(three).value.normal().z, 1.0, 1e-12);
  // A repeated point leaves only two distinct ones, which do not fix a plane.
  EXPECT_EQ(part.addWorkPlaneThreePoints(p1, p2, p1).status, hostStatusE::invalidArgument);
  // The new plane takes p2 as its origin instead of keeping the origin of the plane it is based
  // on.
  const hostIdT through = part.addWorkPlanePlaneAndPoint(offset, p2).value;
  EXPECT_EQ(part.workPlaneFrame(through).value.origin, (hostVec3{1, 0, 1}));
  const hostIdT param = part.workFeature(offset)->offset;
  ASSERT_TRUE(part.setParameterExpression(param, "25 mm").ok());
  EXPECT_DOUBLE_EQ(part.workPlaneFrame(offset).value.origin.z, 2.5);
  EXPECT_EQ(part.deleteWorkFeature(p1).status, hostStatusE::invalidArgument);  // in use
  // Numbering leaves out the origin planes: the offset plane was the first work plane and this one
  // the second.
  EXPECT_EQ(part.workFeature(three)->name, "Work Plane2");
  EXPECT_EQ(part.addWorkAxisFixed({0, 0, 0}, {0, 0, 0}).status, hostStatusE::invalidArgument);
}

TEST(PartModel, FeatureInputsAreChecked) {
  fixtureS f;
  hostPartModelC& p = f.part;
  // The rectangle's points are stored before its lines, so the last entity is a line usable as an
  // axis, while the first is a point and serves as the bad axis below.
  const hostIdT line = p.sketch(f.sketch)->entities.back()->id;
  const hostAxisRefS axis{f.sketch, line, 0};
  struct caseS {
    const char* what;
    hostResultT<hostIdT> result;
  };
  const hostPartModelC before = p;
  // The calls run while this table is being filled, so the one state comparison after the loop
  // covers every refused call, including parameters created before a check failed.
  const caseS refused[] = {
      {"zero distance", p.addExtrude(f.profile, "0 mm", hostDirectionPositive, hostOperationJoin)},
      {"bad direction", p.addExtrude(f.profile, "1 mm", 1, hostOperationJoin)},
      {"bad operation", p.addExtrude(f.profile, "1 mm", hostDirectionPositive, 7)},
      {"angle as distance", p.addExtrude(f.profile, "1 deg", hostDirectionPositive, hostOperationJoin)},
      {"taper 90", p.addExtrude(f.profile, "1 mm", hostDirectionPositive, hostOperationJoin, "90 deg")},
      {"no profile", p.addExtrude(4242, "1 mm", hostDirectionPositive, hostOperationJoin)},
      {"axis not a line", p.addRevolveFull(f.profile, {f.sketch, p.sketch(f.sketch)->entities.front()->id, 0}, hostOperationJoin)},
      {"angle 0", p.addRevolveAngle(f.profile, axis, "0 deg", hostDirectionPositive, hostOperationJoin)},
      {"angle 400", p.addRevolveAngle(f.profile, axis, "400 deg", hostDirectionPositive, hostOperationJoin)},
      {"one section", p.addLoft({{f.profile, 0}}, hostOperationJoin)},
      {"point in the middle", p.addLoft({{f.profile, 0}, {0, p.originPoint()}, {f.profile, 0}}, hostOperationJoin)},
      {"only points", p.addLoft({{0, p.originPoint()}, {0, p.originPoint()}}, hostOperationJoin)},
  };
  for (const caseS& c : refused) {
    EXPECT_EQ(c.result.status, hostStatusE::invalidArgument) << c.what;
  }
  EXPECT_EQ(p.stateKey(), before.stateKey());

  const hostIdT r = p.addRevolveAngle(f.profile, axis, "90 deg", hostDirectionPositive, hostOperationJoin).value;
  EXPECT_NEAR(p.parameterValue(p.feature(r)->angle).value, std::numbers::pi / 2, 1e-15);
  // A point is accepted as a section at the end of a loft, unlike in the middle or when there is
  // no profile at all.
  const hostIdT l = p.addLoft({{f.profile, 0}, {0, p.originPoint()}}, hostOperationJoin).value;
  // Sections are numbered from one. This loft has two, so a mapping that names section 3 is
  // refused and the one over 1 and 2 is stored as a single entry.
  EXPECT_EQ(p.setLoftMapping(l, {{{1, {0, 0, 0}}, {3, {0, 0, 0}}}}).status, hostStatusE::invalidArgument);
  ASSERT_TRUE(p.setLoftMapping(l, {{{1, {0, 0, 0}}, {2, {0, 0, 0}}}}).ok());
  EXPECT_EQ(p.feature(l)->mapping.size(), 1u);

  // The loft already holds this name, and feature names must be unique across kinds.
  EXPECT_EQ(p.setFeatureName(r, "Loft1").status, hostStatusE::invalidArgument);
  ASSERT_TRUE(p.setFeatureName(r, "Spin").ok());
  // The angle's id has to be read before the delete, because the feature record is gone
  // afterwards; the parameter must go with it.
  const hostIdT angle = p.feature(r)->angle;
  ASSERT_TRUE(p.deleteFeature(r).ok());
  EXPECT_EQ(p.parameter(angle), nullptr);
  EXPECT_EQ(p.features(), (std::vector<hostIdT>{l}));
  EXPECT_EQ(p.deleteFeature(r).status, hostStatusE::deleted);
}

}  // namespace
