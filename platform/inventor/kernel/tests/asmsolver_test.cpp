// Assembly constraints and the solver, on synthetic occurrences: what moves (only free
// occurrences, by the constraints' relations), what health says, deferral, limits, names and the
// mate-to-flush conversion. Expected placements are worked out by hand from the fixtures' frames.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>

#include "platform/inventor/kernel/asmsolver.h"

namespace {

using vec = hostAsmVec3;
using mat = hostAsmMatrixT;
constexpr double kDeg = std::numbers::pi / 180.0;

// The assembly side: occurrences by id with their placements.
struct occurrencesS : hostAsmOccurrencesI {
  std::map<uint32_t, hostAsmPlacementS> items;
  int writes = 0;

  std::optional<hostAsmPlacementS> placement(uint32_t o) const override {
    const auto it = items.find(o);
    if (it == items.end()) return std::nullopt;
    return it->second;
  }
  void setTransformation(uint32_t o, const mat& t) override {
    items.at(o).transformation = t;
    ++writes;
  }
  const mat& at(uint32_t o) const { return items.at(o).transformation; }
};

mat frame(const vec& origin, const vec& x, const vec& y) {
  mat m;
  return mat::setFromAxes(m, origin, x.normalized(), y.normalized());
}

// Rotated by `a` about z, then tilted by `b` about x, then moved to `origin`.
mat pose(const vec& origin, double a, double b) {
  const mat spin = frame({}, {std::cos(a), std::sin(a), 0}, {-std::sin(a), std::cos(a), 0});
  const mat tilt = frame(origin, {1, 0, 0}, {0, std::cos(b), std::sin(b)});
  return tilt * spin;
}

hostAsmEntityS plane(uint32_t o, vec p, vec n) { return {o, hostAsmEntityKindE::plane, p, n, 0}; }
hostAsmEntityS axis(uint32_t o, vec p, vec d) { return {o, hostAsmEntityKindE::axis, p, d, 0}; }
hostAsmEntityS point(uint32_t o, vec p) { return {o, hostAsmEntityKindE::point, p, {0, 0, 1}, 0}; }

const hostDocUnitsS kMm{hostUnitMillimeter, true};

hostAsmValueS length(const char* text) { return hostAsmValue(text, hostUnitKindE::length, kMm).value; }
hostAsmValueS angle(const char* text) { return hostAsmValue(text, hostUnitKindE::angle, kMm).value; }

hostAsmDraftS draft(hostAsmKindE kind, hostAsmEntityS a, hostAsmEntityS b, hostAsmValueS v = {"0", 0.0}) {
  hostAsmDraftS d;
  d.kind = kind;
  d.first = a;
  d.second = b;
  d.value = v;
  return d;
}

// The check the build driver makes after setting constraints: any of the 16 elements off by
// more than 1e-4.
bool movedBeyond(const mat& a, const mat& b) {
  for (int i = 0; i < 16; ++i)
    if (std::fabs(a[i] - b[i]) > 1e-4) return true;
  return false;
}

double distanceToLine(const vec& p, const vec& linePoint, const vec& dir) {
  const vec w = p - linePoint;
  return (w - dir * w.dot(dir)).length();
}

// A grounded block (occurrence 1) at a skewed pose and a free one (2); the faces meet when the
// free block sits 5 cm up the grounded block's z, turned over.
struct TwoBlocks : ::testing::Test {
  occurrencesS occ;
  hostAsmConstraintSetC set;
  mat ground = pose({1, 2, 3}, 30 * kDeg, 20 * kDeg);
  void SetUp() override {
    occ.items[1] = {ground, true};
    // Turned over: local z runs along the grounded block's -z, origin 5 cm up its z.
    occ.items[2] = {ground * frame({0, 0, 5}, {1, 0, 0}, {0, -1, 0}), false};
  }
  hostAsmEntityS top() const { return plane(1, {0, 0, 5}, {0, 0, 1}); }  // grounded block's top
  // The free block's face at its origin; local +z is down in the assembly.
  hostAsmEntityS bottom() const { return plane(2, {0, 0, 0}, {0, 0, 1}); }
  hostAsmIdT add(const hostAsmDraftS& d) {
    const auto r = set.add(d);
    EXPECT_TRUE(r.ok()) << r.message;
    return r.value;
  }
};

TEST_F(TwoBlocks, ConsistentMatesMoveNothingAndStayHealthy) {
  add(draft(hostAsmKindE::mate, top(), bottom()));
  add(draft(hostAsmKindE::mate, axis(1, {0, 0, 0}, {0, 0, 1}), axis(2, {0, 0, 0}, {0, 0, 1})));
  // The free block's x is the grounded block's x: their xz planes' normals (y) are opposite.
  hostAsmDraftS a = draft(hostAsmKindE::angle, plane(1, {}, {0, 1, 0}), plane(2, {}, {0, 1, 0}), angle("180"));
  a.solution = hostAngleReferenceVector;
  a.reference = axis(1, {}, {1, 0, 0});
  add(a);
  const mat before = occ.at(2);

  const auto report = hostAsmUpdate(set, occ, false);
  EXPECT_TRUE(report.converged);
  EXPECT_TRUE(report.moved.empty());
  EXPECT_EQ(occ.writes, 0);
  EXPECT_EQ(occ.at(2), before);
  for (const auto& c : set.all()) {
    EXPECT_EQ(c->health, hostHealthOk) << c->name;
    EXPECT_FALSE(c->pending);
  }
}

TEST_F(TwoBlocks, WrongOffsetMovesOnlyTheFreeOccurrenceAlongTheNormal) {
  add(draft(hostAsmKindE::mate, top(), bottom(), length("15 mm")));
  const mat before = occ.at(2);
  const auto report = hostAsmUpdate(set, occ, false);

  ASSERT_TRUE(report.converged);
  EXPECT_EQ(report.moved, std::vector<uint32_t>{2});
  EXPECT_EQ(occ.at(1), ground);
  EXPECT_TRUE(movedBeyond(occ.at(2), before));  // the build driver's final check sees it
  // A 1.5 cm gap along the top's normal: the free block's origin goes from local z 5 to 6.5 of
  // the grounded block, its orientation unchanged.
  const vec expected = ground.mapPoint({0, 0, 6.5});
  EXPECT_NEAR((occ.at(2).getTranslation() - expected).length(), 0.0, 1e-9);
  EXPECT_NEAR((occ.at(2).getZAxis() - before.getZAxis()).length(), 0.0, 1e-12);
  EXPECT_EQ(set.all()[0]->health, hostHealthOk);
}

TEST_F(TwoBlocks, FlushWithOffsetHoldsWhicheverSideIsFree) {
  // Flush of the grounded top with the free block's local +z face; the gap is along the first
  // entity's normal, so it must come out the same when the first entity is the free one.
  struct caseS {
    bool firstIsFree;
  };
  for (const caseS c : {caseS{false}, caseS{true}}) {
    SCOPED_TRACE(c.firstIsFree);
    SetUp();
    set = {};
    const hostAsmEntityS g = top();
    const hostAsmEntityS f = plane(2, {0, 0, -1}, {0, 0, 1});  // 1 cm above the top, facing it
    add(c.firstIsFree ? draft(hostAsmKindE::flush, f, g, length("-2 mm"))
                      : draft(hostAsmKindE::flush, g, f, length("2 mm")));
    ASSERT_TRUE(hostAsmUpdate(set, occ, false).converged);
    // World: the free face's point 0.2 cm beyond the top along the top's normal, normals equal.
    const vec n = ground.mapDirection({0, 0, 1});
    const vec pf = occ.at(2).mapPoint({0, 0, -1});
    EXPECT_NEAR((pf - ground.mapPoint({0, 0, 5})).dot(n), 0.2, 1e-9);
    EXPECT_NEAR((occ.at(2).mapDirection({0, 0, 1}) - n).length(), 0.0, 1e-9);
    EXPECT_EQ(occ.at(1), ground);
  }
}

// A plate with a hole (grounded, skewed) and a bolt (free, somewhere else, tilted): an axis mate
// and a face mate seat the bolt's head on the plate, coaxial with the hole.
TEST(AssemblySolver, BoltSeatedCoaxialInHole) {
  const mat plateAt = pose({10, -4, 2}, 40 * kDeg, -25 * kDeg);
  const vec holeCentre{3, 4, 2};  // on the plate's top face z = 2
  struct caseS {
    const char* name;
    hostAsmEntityS holeSide;  // the hole edge as its centre point, or the hole's axis
  };
  const caseS cases[] = {
      {"edge centre on bolt axis", hostAsmInferred(axis(1, holeCentre, {0, 0, 1}), hostInferencePoint).value},
      {"hole axis on bolt axis", axis(1, holeCentre, {0, 0, -1})},
  };
  for (const caseS& c : cases) {
    SCOPED_TRACE(c.name);
    occurrencesS occ;
    occ.items[1] = {plateAt, true};
    occ.items[2] = {pose({-7, 5, 9}, 70 * kDeg, 110 * kDeg), false};
    hostAsmConstraintSetC set;
    // Bolt: shank along local -z from the origin; the head's underside is local z = 0, facing -z.
    ASSERT_TRUE(set.add(draft(hostAsmKindE::mate, c.holeSide, axis(2, {0, 0, 0}, {0, 0, -1}))).ok());
    ASSERT_TRUE(set.add(draft(hostAsmKindE::mate, plane(1, {0, 0, 2}, {0, 0, 1}), plane(2, {}, {0, 0, -1}))).ok());
    const auto report = hostAsmSolvePending(set, occ);
    ASSERT_TRUE(report.converged);

    const mat& bolt = occ.at(2);
    const vec axisPoint = plateAt.mapPoint(holeCentre);
    const vec axisDir = plateAt.mapDirection({0, 0, 1});
    // Coaxial: two points of the bolt's axis on the hole's axis.
    EXPECT_LT(distanceToLine(bolt.mapPoint({0, 0, 0}), axisPoint, axisDir), 1e-8);
    EXPECT_LT(distanceToLine(bolt.mapPoint({0, 0, -3}), axisPoint, axisDir), 1e-8);
    // Seated: the head's underside on the top face, facing it; the shank goes into the plate.
    EXPECT_NEAR((bolt.mapPoint({0, 0, 0}) - axisPoint).dot(axisDir), 0.0, 1e-8);
    EXPECT_NEAR(bolt.mapDirection({0, 0, -1}).dot(axisDir), -1.0, 1e-12);
    EXPECT_EQ(occ.at(1), plateAt);
    for (const auto& k : set.all()) EXPECT_EQ(k->health, hostHealthOk);
  }
}

// Two parts sharing a z axis (the axis mate of the build driver) and an angle between their yz
// planes about it; the angle is the signed one from the first normal to the second.
struct TurnAboutAxis : ::testing::Test {
  occurrencesS occ;
  hostAsmConstraintSetC set;
  hostAsmIdT angleId = 0;
  void SetUp() override {
    occ.items[1] = {pose({2, 0, 0}, 0, 15 * kDeg), true};
    occ.items[2] = {pose({5, 5, 5}, 10 * kDeg, 0), false};
    ASSERT_TRUE(set.add(draft(hostAsmKindE::mate, axis(1, {}, {0, 0, 1}), axis(2, {}, {0, 0, 1}))).ok());
  }
  void addAngle(const char* text, int32_t solution) {
    hostAsmDraftS a = draft(hostAsmKindE::angle, plane(1, {}, {1, 0, 0}), plane(2, {}, {1, 0, 0}), angle(text));
    a.solution = solution;
    if (solution == hostAngleReferenceVector) a.reference = axis(1, {}, {0, 0, 1});
    const auto r = set.add(a);
    ASSERT_TRUE(r.ok()) << r.message;
    angleId = r.value;
  }
  // The signed angle from the grounded part's x to the free part's x about the grounded z.
  double measured() const {
    const mat& g = occ.at(1);
    const vec x1 = g.mapDirection({1, 0, 0}), x2 = occ.at(2).mapDirection({1, 0, 0}), z = g.mapDirection({0, 0, 1});
    return std::atan2(x1.cross(x2).dot(z), x1.dot(x2));
  }
  bool coaxial() const {
    const mat& g = occ.at(1);
    return distanceToLine(occ.at(2).getTranslation(), g.getTranslation(), g.getZAxis()) < 1e-8 &&
           std::fabs(std::fabs(occ.at(2).getZAxis().dot(g.getZAxis())) - 1.0) < 1e-12;
  }
};

TEST_F(TurnAboutAxis, Angle90AndItsFlip) {
  addAngle("90", hostAngleReferenceVector);
  ASSERT_TRUE(hostAsmUpdate(set, occ, false).converged);
  EXPECT_NEAR(measured(), 90 * kDeg, 1e-9);
  EXPECT_TRUE(coaxial());

  // The build driver's flip: the angle parameter's value v becomes v + pi (v <= pi).
  const double v = set.find(angleId)->value.value;
  ASSERT_TRUE(set.setParameter(angleId, hostAsmParameterE::value, hostAsmValueOf(v + std::numbers::pi, hostUnitKindE::angle, kMm)).ok());
  EXPECT_EQ(set.find(angleId)->value.expression, "270 deg");
  ASSERT_TRUE(hostAsmUpdate(set, occ, false).converged);
  EXPECT_NEAR(measured(), -90 * kDeg, 1e-9);
  EXPECT_TRUE(coaxial());
}

TEST_F(TurnAboutAxis, DirectedAngleHasNoSign) {
  addAngle("90", hostAngleDirected);
  ASSERT_TRUE(hostAsmUpdate(set, occ, false).converged);
  EXPECT_NEAR(std::fabs(measured()), 90 * kDeg, 1e-9);
  EXPECT_TRUE(coaxial());
}

// Limits: read back as set; the constraint holds at its value brought into the enabled range
// (the nearest limit when the value lies outside); limits that leave no value are an error.
TEST_F(TurnAboutAxis, AngleLimitsClampTheValue) {
  addAngle("45", hostAngleReferenceVector);
  // The build driver's order: maximum enabled, its expression, then the minimum.
  ASSERT_TRUE(set.setLimitEnabled(angleId, hostAsmParameterE::maximum, true).ok());
  EXPECT_EQ(set.find(angleId)->limits.maximum.expression, "45");  // starts at the constraint's value
  ASSERT_TRUE(set.setParameter(angleId, hostAsmParameterE::maximum, angle("30 grd")).ok());
  ASSERT_TRUE(set.setLimitEnabled(angleId, hostAsmParameterE::minimum, true).ok());
  ASSERT_TRUE(set.setParameter(angleId, hostAsmParameterE::minimum, angle("10 grd")).ok());
  const auto& l = set.find(angleId)->limits;
  EXPECT_TRUE(l.minimumEnabled && l.maximumEnabled);
  EXPECT_EQ(l.minimum.expression, "10 grd");
  EXPECT_EQ(l.maximum.expression, "30 grd");
  EXPECT_NEAR(l.minimum.value, 10 * kDeg, 1e-15);
  EXPECT_NEAR(l.maximum.value, 30 * kDeg, 1e-15);

  ASSERT_TRUE(hostAsmUpdate(set, occ, false).converged);
  EXPECT_NEAR(measured(), 30 * kDeg, 1e-9);
  EXPECT_EQ(set.find(angleId)->health, hostHealthOk);

  // A value inside the range is held as it is.
  ASSERT_TRUE(set.setParameter(angleId, hostAsmParameterE::value, angle("20")).ok());
  hostAsmUpdate(set, occ, false);
  EXPECT_NEAR(measured(), 20 * kDeg, 1e-9);
  ASSERT_TRUE(set.setParameter(angleId, hostAsmParameterE::value, angle("-5")).ok());
  hostAsmUpdate(set, occ, false);
  EXPECT_NEAR(measured(), 10 * kDeg, 1e-9);

  // Minimum above maximum: no value satisfies it; it is in error and moves nothing, while the
  // axis mate still solves.
  ASSERT_TRUE(set.setParameter(angleId, hostAsmParameterE::minimum, angle("40 grd")).ok());
  const auto mateId = set.all()[0]->id;
  ASSERT_TRUE(set.setParameter(mateId, hostAsmParameterE::value, length("5 mm")).ok());
  const mat before = occ.at(2);
  ASSERT_TRUE(hostAsmUpdate(set, occ, false).converged);
  EXPECT_EQ(set.find(angleId)->health, hostHealthError);
  EXPECT_EQ(set.find(mateId)->health, hostHealthOk);
  EXPECT_NEAR(measured(), 10 * kDeg, 1e-9);  // the mate's move shifted the part without turning it
  EXPECT_NE(occ.at(2), before);
  ASSERT_TRUE(set.setParameter(mateId, hostAsmParameterE::value, length("0")).ok());

  // Disabling the minimum makes it hold again.
  ASSERT_TRUE(set.setLimitEnabled(angleId, hostAsmParameterE::minimum, false).ok());
  EXPECT_TRUE(hostAsmUpdate(set, occ, false).converged);
  EXPECT_EQ(set.find(angleId)->health, hostHealthOk);
}

TEST_F(TwoBlocks, OffsetLimitsInDocumentUnits) {
  const hostAsmIdT id = add(draft(hostAsmKindE::mate, top(), bottom(), length("15 mm")));
  ASSERT_TRUE(set.setLimitEnabled(id, hostAsmParameterE::maximum, true).ok());
  ASSERT_TRUE(set.setParameter(id, hostAsmParameterE::maximum, length("10 mm")).ok());
  ASSERT_TRUE(set.setLimitEnabled(id, hostAsmParameterE::minimum, true).ok());
  ASSERT_TRUE(set.setParameter(id, hostAsmParameterE::minimum, length("0.2 inch")).ok());
  EXPECT_NEAR(set.find(id)->limits.minimum.value, 0.508, 1e-12);
  ASSERT_TRUE(hostAsmUpdate(set, occ, false).converged);
  EXPECT_NEAR(occ.at(2).getTranslation().dot(ground.getZAxis()) - ground.mapPoint({0, 0, 5}).dot(ground.getZAxis()),
              1.0, 1e-9);  // held at the 10 mm maximum
}

TEST_F(TwoBlocks, InconsistentMatesAreInErrorAndNothingMoves) {
  add(draft(hostAsmKindE::mate, top(), bottom()));
  add(draft(hostAsmKindE::mate, top(), bottom(), length("10 mm")));
  const mat before = occ.at(2);
  const auto report = hostAsmUpdate(set, occ, false);

  EXPECT_FALSE(report.converged);
  EXPECT_EQ(report.passes, 20);
  EXPECT_TRUE(report.moved.empty());
  EXPECT_EQ(occ.at(2), before);  // put back, not left where the last pass put it
  EXPECT_EQ(occ.at(1), ground);
  // Health tells where the occurrences are: the first mate holds there, the second does not.
  EXPECT_EQ(set.all()[0]->health, hostHealthOk);
  EXPECT_EQ(set.all()[1]->health, hostHealthError);
}

TEST_F(TwoBlocks, GroundedOccurrencesNeverMoveAndWhatCannotMoveIsInError) {
  // Both grounded: the mate that does not hold is in error, and nothing moves.
  occ.items[2].grounded = true;
  add(draft(hostAsmKindE::mate, top(), bottom(), length("10 mm")));
  hostAsmUpdate(set, occ, false);
  EXPECT_EQ(occ.writes, 0);
  EXPECT_EQ(set.all()[0]->health, hostHealthError);

  // With the first side free instead, the first side moves.
  occ.items[1].grounded = false;
  set.setParameter(set.all()[0]->id, hostAsmParameterE::value, length("10 mm"));
  ASSERT_TRUE(hostAsmUpdate(set, occ, false).converged);
  EXPECT_NE(occ.at(1), ground);
  EXPECT_EQ(set.all()[0]->health, hostHealthOk);

  // A constraint on an occurrence the assembly no longer has is in error and holds up nothing.
  const hostAsmIdT lost = add(draft(hostAsmKindE::mate, top(), plane(9, {}, {0, 0, 1})));
  set.setParameter(set.all()[0]->id, hostAsmParameterE::value, length("0"));
  EXPECT_TRUE(hostAsmUpdate(set, occ, false).converged);
  EXPECT_EQ(set.find(lost)->health, hostHealthError);
  EXPECT_EQ(set.all()[0]->health, hostHealthOk);
}

TEST_F(TwoBlocks, DeferredUpdatesRecordAndUndeferringSolves) {
  add(draft(hostAsmKindE::mate, top(), bottom(), length("15 mm")));
  const mat before = occ.at(2);
  hostAsmUpdate(set, occ, true);
  EXPECT_EQ(occ.writes, 0);
  EXPECT_TRUE(set.all()[0]->pending);
  EXPECT_EQ(set.all()[0]->health, hostHealthUnknown);

  const auto report = hostAsmUpdate(set, occ, false);  // deferral switched off
  EXPECT_EQ(report.moved, std::vector<uint32_t>{2});
  EXPECT_TRUE(movedBeyond(occ.at(2), before));
  EXPECT_FALSE(set.hasPending());
  EXPECT_EQ(set.all()[0]->health, hostHealthOk);

  // Nothing pending: a further update solves nothing.
  EXPECT_EQ(hostAsmUpdate(set, occ, false).solved, 0u);

  // A constraint deleted while pending is never solved (the build driver's roll-back).
  const mat placed = occ.at(2);
  const hostAsmIdT wrong = add(draft(hostAsmKindE::mate, top(), bottom(), length("40 mm")));
  hostAsmUpdate(set, occ, true);
  ASSERT_TRUE(set.remove(wrong).ok());
  hostAsmUpdate(set, occ, false);
  EXPECT_EQ(occ.at(2), placed);
}

// A click on a face: the mate carries the clicked point as bias; the part lands with its plane's
// point under the click. Then the mate becomes a flush in its place.
TEST_F(TwoBlocks, BiasPointThenMateToFlush) {
  hostAsmDraftS m = draft(hostAsmKindE::mate, top(), bottom());
  m.bias1 = vec{4, -3, 5};
  const hostAsmIdT mate = add(m);
  const hostAsmIdT other = add(draft(hostAsmKindE::mate, point(1, {0, 0, 9}), point(1, {0, 0, 9})));
  ASSERT_TRUE(hostAsmUpdate(set, occ, false).converged);
  EXPECT_NEAR((occ.at(2).getTranslation() - ground.mapPoint({4, -3, 5})).length(), 0.0, 1e-9);

  const auto flush = set.convertMateToFlush(mate, top(), bottom(), length("0"));
  ASSERT_TRUE(flush.ok()) << flush.message;
  EXPECT_EQ(set.find(mate), nullptr);
  ASSERT_EQ(set.size(), 2u);
  EXPECT_EQ(set.all()[0]->id, flush.value);  // in the mate's place
  EXPECT_EQ(set.all()[0]->kind, hostAsmKindE::flush);
  EXPECT_EQ(set.all()[0]->name, "Flush:1");
  EXPECT_FALSE(set.all()[0]->bias1.has_value());
  ASSERT_TRUE(hostAsmUpdate(set, occ, false).converged);
  // Flush: the free face's normal now along the top's, on its plane; the bias is not used again.
  EXPECT_NEAR(occ.at(2).mapDirection({0, 0, 1}).dot(ground.getZAxis()), 1.0, 1e-12);
  EXPECT_NEAR((occ.at(2).getTranslation() - ground.mapPoint({4, -3, 5})).length(), 0.0, 1e-9);

  // Only a mate converts, and only to two planes; a refusal changes nothing.
  EXPECT_EQ(set.convertMateToFlush(flush.value, top(), bottom(), length("0")).status, hostStatusE::invalidArgument);
  EXPECT_EQ(set.convertMateToFlush(other, point(1, {}), point(2, {}), length("0")).status, hostStatusE::invalidArgument);
  EXPECT_EQ(set.find(other)->kind, hostAsmKindE::mate);
  EXPECT_EQ(set.all()[1]->id, other);
}

TEST(AssemblyConstraints, NamesAreUniqueAndCopiesAreSnapshots) {
  hostAsmConstraintSetC set;
  const auto p1 = plane(1, {}, {0, 0, 1}), p2 = plane(2, {}, {0, 0, 1});
  const hostAsmIdT a = set.add(draft(hostAsmKindE::mate, p1, p2)).value;
  const hostAsmIdT b = set.add(draft(hostAsmKindE::mate, p1, p2)).value;
  set.add(draft(hostAsmKindE::flush, p1, p2));
  EXPECT_EQ(set.find(a)->name, "Mate:1");
  EXPECT_EQ(set.find(b)->name, "Mate:2");
  EXPECT_EQ(set.findByName("Flush:1")->kind, hostAsmKindE::flush);

  EXPECT_EQ(set.setName(b, "Mate:1").status, hostStatusE::invalidArgument);
  EXPECT_EQ(set.setName(b, "").status, hostStatusE::invalidArgument);
  EXPECT_EQ(set.find(b)->name, "Mate:2");
  EXPECT_TRUE(set.setName(a, "Mate:1").ok());  // its own name again
  hostAsmDraftS named = draft(hostAsmKindE::mate, p1, p2);
  named.name = "Flush:1";
  EXPECT_EQ(set.add(named).status, hostStatusE::invalidArgument);

  const hostAsmConstraintSetC snapshot = set;
  ASSERT_TRUE(set.setName(a, "C1_XY@1 <-> C2_XY@2").ok());
  ASSERT_TRUE(set.remove(b).ok());
  EXPECT_EQ(set.remove(b).status, hostStatusE::deleted);
  EXPECT_EQ(set.add(draft(hostAsmKindE::mate, p1, p2)).ok(), true);
  EXPECT_EQ(set.all().back()->name, "Mate:3");  // defaults are not given twice
  EXPECT_EQ(snapshot.find(a)->name, "Mate:1");
  EXPECT_NE(snapshot.find(b), nullptr);
  EXPECT_EQ(snapshot.size(), 3u);
}

TEST(AssemblyConstraints, DraftsThatCannotBeConstraintsAreRefused) {
  const auto p1 = plane(1, {}, {0, 0, 1}), p2 = plane(2, {}, {0, 0, 1});
  const hostAsmEntityS cylinderNoRadius{2, hostAsmEntityKindE::cylinder, {}, {0, 0, 1}, 0.0};
  hostAsmDraftS noReference = draft(hostAsmKindE::angle, p1, p2);
  noReference.solution = hostAngleReferenceVector;
  const hostAsmDraftS cases[] = {
      draft(hostAsmKindE::flush, p1, axis(2, {}, {0, 0, 1})),
      draft(hostAsmKindE::angle, p1, point(2, {})),
      noReference,
      draft(hostAsmKindE::insert, p1, axis(2, {}, {0, 0, 1})),
      draft(hostAsmKindE::tangent, p1, p2),
      draft(hostAsmKindE::tangent, p1, cylinderNoRadius),
      draft(hostAsmKindE::mate, p1, plane(2, {}, {0, 0, 0})),
      draft(hostAsmKindE::mate, p1, plane(0, {}, {0, 0, 1})),
      draft(hostAsmKindE::mate, p1, p2, {"x", std::nan("")}),
  };
  hostAsmConstraintSetC set;
  for (const auto& d : cases) {
    const auto r = set.add(d);
    EXPECT_EQ(r.status, hostStatusE::invalidArgument);
    EXPECT_FALSE(r.message.empty());
  }
  EXPECT_EQ(set.size(), 0u);
  // Inferences that do not fit the geometry.
  EXPECT_EQ(hostAsmInferred(p1, hostInferencePoint).status, hostStatusE::invalidArgument);
  EXPECT_EQ(hostAsmInferred(point(2, {}), hostInferenceLine).status, hostStatusE::invalidArgument);
  EXPECT_EQ(hostAsmInferred(p1, 4711).status, hostStatusE::invalidArgument);
  EXPECT_EQ(hostAsmInferred({2, hostAsmEntityKindE::cylinder, {}, {0, 0, 1}, 3.0}, hostInferenceLine).value.kind,
            hostAsmEntityKindE::axis);
  // Offsets that do not read in the document's units.
  EXPECT_FALSE(hostAsmValue("15 deg", hostUnitKindE::length, kMm).ok());
  EXPECT_NEAR(hostAsmValue("15", hostUnitKindE::length, kMm).value.value, 1.5, 1e-15);
}

// Undirected angles take whichever of v and 180 - v is nearer; directed ones only v. The free
// part starts coaxial, turned 130 degrees about the shared z.
TEST(AssemblySolver, AngleSolutionsFromACoaxialStart) {
  struct caseS {
    int32_t solution;
    double expected;  // degrees between the two x axes
  };
  for (const caseS c : {caseS{hostAngleDirected, 60}, caseS{hostAngleUndirected, 120}}) {
    SCOPED_TRACE(c.solution);
    occurrencesS occ;
    occ.items[1] = {mat(), true};
    occ.items[2] = {pose({0, 0, 4}, 130 * kDeg, 0), false};
    hostAsmConstraintSetC set;
    hostAsmDraftS a = draft(hostAsmKindE::angle, plane(1, {}, {1, 0, 0}), plane(2, {}, {1, 0, 0}), angle("60"));
    a.solution = c.solution;
    ASSERT_TRUE(set.add(a).ok());
    ASSERT_TRUE(hostAsmSolvePending(set, occ).converged);
    const vec x2 = occ.at(2).getXAxis();
    EXPECT_NEAR(std::acos(x2.x) / kDeg, c.expected, 1e-7);
    EXPECT_NEAR(x2.z, 0.0, 1e-12);                                                 // turned about z only
    EXPECT_NEAR((occ.at(2).getTranslation() - vec{0, 0, 4}).length(), 0.0, 1e-12);  // about its own origin
  }
}

// Three occurrences in a chain, ground - a - b: changing the first mate moves a, and b, which
// only the second mate holds, follows through the free occurrence a.
TEST(AssemblySolver, ChangesReachThroughFreeOccurrences) {
  occurrencesS occ;
  occ.items[1] = {mat(), true};
  occ.items[2] = {pose({0, 0, 7}, 0.3, 0.2), false};
  occ.items[3] = {pose({5, 1, -2}, 1.1, 2.0), false};
  hostAsmConstraintSetC set;
  // Created from the far end, so the first pass cannot get it right in one go.
  const auto ab = set.add(draft(hostAsmKindE::mate, plane(2, {0, 0, 1}, {0, 0, 1}), plane(3, {}, {0, 0, 1}), length("2 mm")));
  const auto ga = set.add(draft(hostAsmKindE::mate, plane(1, {}, {0, 0, 1}), plane(2, {}, {0, 0, -1})));
  ASSERT_TRUE(ab.ok() && ga.ok());
  const auto first = hostAsmSolvePending(set, occ);
  ASSERT_TRUE(first.converged);
  EXPECT_GT(first.passes, 1);
  // a's face at its origin on z = 0, facing down, so a's local z is up and its top face, local
  // z = 1, facing up, is at z = 1; b's face 0.2 above it.
  auto bottomOfB = [&] { return occ.at(3).getTranslation().z; };
  EXPECT_NEAR(occ.at(2).getTranslation().z, 0.0, 1e-9);
  EXPECT_NEAR(bottomOfB(), 1.2, 1e-9);

  ASSERT_TRUE(set.setParameter(ga.value, hostAsmParameterE::value, length("-30 mm")).ok());
  const auto second = hostAsmSolvePending(set, occ);
  ASSERT_TRUE(second.converged);
  EXPECT_EQ(second.solved, 2u);
  EXPECT_NEAR(bottomOfB(), -1.8, 1e-9);  // a 3 cm lower, at z = -3
  for (const auto& c : set.all()) EXPECT_EQ(c->health, hostHealthOk);
}

// Copies of a member on a part's pattern: a plate turned 90 degrees about z at (10, 0, 0), its
// pattern stepping 3 cm along the plate's x; the member sits 1 cm above the plate's origin.
TEST(AssemblySolver, PatternPlacementsFollowTheHolder) {
  const mat holder = frame({10, 0, 0}, {0, 1, 0}, {-1, 0, 0});
  const mat member = frame({10, 0, 1}, {1, 0, 0}, {0, 1, 0});
  std::vector<mat> elements(3);
  for (int i = 0; i < 3; ++i) elements[i].setTranslation({3.0 * i, 0, 0});
  const auto placed = hostAsmPatternPlacements(member, holder, elements);
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_EQ(placed[0], member);
  // The plate's x is the assembly's y: copy i at (10, 3 i, 1), unturned.
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR((placed[i].getTranslation() - vec{10, 3.0 * i, 1}).length(), 0.0, 1e-12);
    EXPECT_NEAR((placed[i].getXAxis() - vec{1, 0, 0}).length(), 0.0, 1e-12);
  }
}

// The other entity pairs, each from a skewed start, checked against its relation in world terms.
TEST(AssemblySolver, EntityPairsReachTheirRelation) {
  const mat g = pose({1, 1, 1}, 25 * kDeg, 35 * kDeg);
  const vec gz = g.mapDirection({0, 0, 1});
  struct caseS {
    const char* name;
    hostAsmDraftS d;
    std::function<double(const mat& free)> error;  // 0 when the relation holds
  };
  hostAsmDraftS insert = draft(hostAsmKindE::insert, axis(1, {2, 0, 0}, {0, 0, 1}), axis(2, {}, {0, 0, 1}), length("3 mm"));
  auto inside = [](hostAsmDraftS d) {
    d.tangentInside = true;
    return d;
  };
  const caseS cases[] = {
      {"tangent sphere on plane", draft(hostAsmKindE::tangent, plane(1, {}, {0, 0, 1}),
                                        {2, hostAsmEntityKindE::sphere, {1, 0, 0}, {0, 0, 1}, 0.5}, length("1 mm")),
       // centre 0.5 + 0.1 above the plane
       [&](const mat& f) { return std::fabs((f.mapPoint({1, 0, 0}) - g.getTranslation()).dot(gz) - 0.6); }},
      {"tangent cylinder on plane",
       draft(hostAsmKindE::tangent, plane(1, {}, {0, 0, 1}), {2, hostAsmEntityKindE::cylinder, {}, {1, 0, 0}, 2.0}),
       [&](const mat& f) {
         return std::fabs((f.getTranslation() - g.getTranslation()).dot(gz) - 2.0) + std::fabs(f.getXAxis().dot(gz));
       }},
      {"tangent sphere behind plane",
       inside(draft(hostAsmKindE::tangent, plane(1, {}, {0, 0, 1}),
                    {2, hostAsmEntityKindE::sphere, {1, 0, 0}, {0, 0, 1}, 0.5}, length("1 mm"))),
       // centre 0.5 + 0.1 below the plane
       [&](const mat& f) { return std::fabs((f.mapPoint({1, 0, 0}) - g.getTranslation()).dot(gz) + 0.6); }},
      {"tangent sphere inside a sphere",
       inside(draft(hostAsmKindE::tangent, {1, hostAsmEntityKindE::sphere, {0, 0, 3}, {0, 0, 1}, 1.0},
                    {2, hostAsmEntityKindE::sphere, {}, {0, 0, 1}, 0.2}, length("1 mm"))),
       // centres 1 − 0.2 − 0.1 apart
       [&](const mat& f) { return std::fabs((f.getTranslation() - g.mapPoint({0, 0, 3})).length() - 0.7); }},
      {"insert, opposed", insert,
       // the free circle's centre 0.3 along the fixed circle's normal, normals opposite
       [&](const mat& f) {
         return (f.getTranslation() - g.mapPoint({2, 0, 0.3})).length() + std::fabs(f.getZAxis().dot(gz) + 1.0);
       }},
      {"point on plane, offset", draft(hostAsmKindE::mate, point(2, {0, 1, 0}), plane(1, {}, {0, 0, 1}), length("-4 mm")),
       [&](const mat& f) { return std::fabs((f.mapPoint({0, 1, 0}) - g.getTranslation()).dot(gz) + 0.4); }},
      {"spheres concentric", draft(hostAsmKindE::mate, {1, hostAsmEntityKindE::sphere, {0, 0, 3}, {0, 0, 1}, 1.0},
                                   {2, hostAsmEntityKindE::sphere, {}, {0, 0, 1}, 0.2}),
       [&](const mat& f) { return (f.getTranslation() - g.mapPoint({0, 0, 3})).length(); }},
      {"axis in plane", draft(hostAsmKindE::mate, plane(1, {}, {0, 0, 1}), axis(2, {}, {0, 0, 1}), length("5 mm")),
       [&](const mat& f) {
         return std::fabs(f.getZAxis().dot(gz)) + std::fabs((f.getTranslation() - g.getTranslation()).dot(gz) - 0.5);
       }},
  };
  for (const caseS& c : cases) {
    SCOPED_TRACE(c.name);
    occurrencesS occ;
    occ.items[1] = {g, true};
    occ.items[2] = {pose({-3, 4, 2}, 50 * kDeg, 70 * kDeg), false};
    hostAsmConstraintSetC set;
    const auto r = set.add(c.d);
    ASSERT_TRUE(r.ok()) << r.message;
    ASSERT_GT(c.error(occ.at(2)), 1e-3);  // the start does not already satisfy it
    ASSERT_TRUE(hostAsmSolvePending(set, occ).converged);
    EXPECT_LT(c.error(occ.at(2)), 1e-8);
    EXPECT_EQ(occ.at(1), g);
  }
}

}  // namespace
