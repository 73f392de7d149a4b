// Assembly constraints through the client wrappers: saved blocks and a bolt placed in an assembly,
// mated and flushed by their faces' proxies, solved where the offsets ask, deferred until the
// option is turned off, named, limited, deleted and saved.
#include <gtest/gtest.h>

#include <fstream>
#include <cmath>
#include <functional>
#include <iterator>
#include <numbers>

#include "platform/inventor/testing/excel_kit.h"
#include "platform/inventor/testing/part_calls.h"
#include "platform/inventor/testing/part_kit.h"

using namespace inventor;

namespace {

using namespace hostPartKit;
constexpr int32_t kHealthOk = 0x2E02;
constexpr double kDeg = std::numbers::pi / 180.0;

constexpr hostMatrixT up(double z) { return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, z}, {0, 0, 0, 1}}}; }

// A part saved under `name` and closed.
struct savedPartS : partS {
  std::filesystem::path file;
  savedPartS(const hostFixtureC& fx, const char* name) : partS(fx), file(fx.target(name)) {}
  void save() {
    doc.SaveAs(file.u16string(), false);
    doc.Close(true);
  }
};

// An assembly of saved parts; faces found by rays in a definition's own space, seen through an
// occurrence.
struct assemblyS {
  savedPartS block;
  AssemblyDocumentPtr doc;
  AssemblyComponentDefinitionPtr def;
  AssemblyConstraintsPtr constraints;

  // The block: 4 × 3 × 2 on the origin with a through hole of radius 0.5 at (1, 1).
  explicit assemblyS(const hostFixtureC& fx) : block(fx, "Block.ipt") {
    block.extrude(block.rectangle(block.plane(3), 0, 0, 4, 3), 2.0);
    block.extrude(block.circle(block.plane(3), 1, 1, 0.5), 2.0, kCut);
    block.save();
    doc = AssemblyDocumentPtr(block.app.Documents().Add(kAssembly, u"", true));
    def = doc.ComponentDefinition();
    constraints = def.Constraints();
  }
  ComponentOccurrencePtr place(const std::filesystem::path& file, const hostMatrixT& m) const {
    MatrixPtr out = block.tg.CreateMatrix();
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) out.SetCell(r + 1, c + 1, m[r][c]);
    return def.Occurrences().Add(file.u16string(), out);
  }
  ComponentOccurrencePtr placeBlock(double z, bool grounded = false) const {
    ComponentOccurrencePtr o = place(block.file, up(z));
    o.putGrounded(grounded);
    return o;
  }
  FaceProxyPtr face(const ComponentOccurrencePtr& occ, vecS from, vecS dir) const {
    PartComponentDefinitionPtr part(occ.Definition());
    VARIANT found, points;
    VariantInit(&found);
    VariantInit(&points);
    part.FindUsingRay(block.tg.CreatePoint(from.x, from.y, from.z), block.tg.CreateUnitVector(dir.x, dir.y, dir.z), 1e-6,
                      &found, &points, true);
    ObjectCollectionPtr hits(_variant_t(found, false));
    VariantClear(&points);
    EXPECT_EQ(hits.Count(), 1);
    VARIANT made;
    VariantInit(&made);
    occ.CreateGeometryProxy(hits.Item(1), &made);
    return FaceProxyPtr(_variant_t(made, false));
  }
  // The block's top (z = 2, normal +z), bottom (z = 0, normal −z) and side (x = 0, normal −x).
  FaceProxyPtr top(const ComponentOccurrencePtr& o) const { return face(o, {3, 2, 10}, {0, 0, -1}); }
  FaceProxyPtr bottom(const ComponentOccurrencePtr& o) const { return face(o, {3, 2, -10}, {0, 0, 1}); }
  FaceProxyPtr side(const ComponentOccurrencePtr& o) const { return face(o, {-10, 2, 1}, {1, 0, 0}); }
};

hostMatrixT matrixOf(const ComponentOccurrencePtr& o) {
  MatrixPtr m = o.Transformation();
  hostMatrixT out{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[r][c] = m.Cell(r + 1, c + 1);
  return out;
}

// Three stacked blocks whose mates and flushes already hold: nothing moves, every constraint is
// kept and healthy, and the save form lists them with their entities.
TEST(AssemblyConstraintMembers, ConsistentMatesMoveNothingAndAreSaved) {
  hostFixtureC fx;
  assemblyS a(fx);
  ComponentOccurrencePtr base = a.placeBlock(0, true), middle = a.placeBlock(2), upper = a.placeBlock(4);
  a.constraints.AddMateConstraint(a.top(base), a.bottom(middle), u"0 mm");
  a.constraints.AddMateConstraint(a.top(middle), a.bottom(upper), 0.0);
  a.constraints.AddFlushConstraint(a.side(base), a.side(middle), u"0 mm");
  a.constraints.AddFlushConstraint(a.side(middle), a.side(upper), u"0 mm");
  EXPECT_EQ(matrixOf(base), up(0));
  EXPECT_EQ(matrixOf(middle), up(2));
  EXPECT_EQ(matrixOf(upper), up(4));
  ASSERT_EQ(a.constraints.Count(), 4);
  const char16_t* names[] = {u"Mate:1", u"Mate:2", u"Flush:1", u"Flush:2"};
  for (int i = 1; i <= 4; ++i) {
    AssemblyConstraintPtr c(a.constraints.Item(i));
    EXPECT_EQ(str(c.Name()), names[i - 1]);
    EXPECT_EQ(c.HealthStatus(), kHealthOk) << i;
  }

  const std::filesystem::path file = fx.target("Stack.iam");
  a.doc.SaveAs(file.u16string(), false);
  savedDocC saved(file);
  ASSERT_TRUE(saved.ok()) << saved.error();
  const auto& cs = saved.doc().constraints;
  ASSERT_EQ(cs.size(), 4u);
  EXPECT_EQ(cs[0].kind, "mate");
  EXPECT_EQ(cs[0].occurrence1, u"Block:1");
  EXPECT_EQ(cs[0].occurrence2, u"Block:2");
  EXPECT_EQ(cs[0].entity1, "plane");
  EXPECT_EQ(cs[0].expression, "0 mm");
  EXPECT_EQ(cs[1].occurrence2, u"Block:3");
  EXPECT_EQ(cs[3].kind, "flush");
  EXPECT_EQ(cs[3].name, u"Flush:2");
  for (const auto& c : cs) EXPECT_EQ(c.health, kHealthOk) << hostUtf8(c.name);
  ASSERT_EQ(saved.doc().occurrences.size(), 3u);
  EXPECT_EQ(saved.doc().occurrences[2].matrix, up(4));
}

// The upper block sits 1 cm above the grounded one. An offset that says so moves nothing; another
// moves the free block along the grounded face's normal by the difference, and only along it.
TEST(AssemblyConstraintMembers, MateOffsetMovesTheFreeMemberAlongTheNormal) {
  hostFixtureC fx;
  assemblyS a(fx);
  ComponentOccurrencePtr base = a.placeBlock(0, true), free = a.placeBlock(3);
  struct caseS {
    _variant_t offset;
    double z;  // where the free block's bottom ends: 2 + the offset in cm
  } cases[] = {
      {_variant_t(u"10 mm"), 3.0},
      {_variant_t(1.0), 3.0},  // a number is in cm
      {_variant_t(u"15 mm"), 3.5},
      {_variant_t(u"0.5 cm"), 2.5},
  };
  for (const caseS& c : cases) {
    MatrixPtr back = a.block.tg.CreateMatrix();
    back.SetCell(3, 4, 3.0);
    free.SetTransformation(back);
    MateConstraintPtr mate = a.constraints.AddMateConstraint(a.top(base), a.bottom(free), c.offset);
    EXPECT_EQ(matrixOf(free), up(c.z)) << c.z;
    EXPECT_EQ(matrixOf(base), up(0));
    EXPECT_EQ(mate.HealthStatus(), kHealthOk);
    mate.Delete();
  }
  EXPECT_EQ(a.constraints.Count(), 0);

  // Bias points (each in the space of its entity's part) slide the free block within the plane on
  // the first solve: its point over (3, 2) lands over the grounded block's (1, 1), so it moves by
  // (−2, −1). The free block stands translated along z only, so its part's x and y are the
  // assembly's.
  MateConstraintPtr biased = a.constraints.AddMateConstraint(a.top(base), a.bottom(free), 0.0, 24833, 24833,
                                                             a.block.tg.CreatePoint(1, 1, 2), a.block.tg.CreatePoint(3, 2, 0));
  const hostMatrixT slid{{{1, 0, 0, -2}, {0, 1, 0, -1}, {0, 0, 1, 2}, {0, 0, 0, 1}}};
  const hostMatrixT m = matrixOf(free);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m[r][c], slid[r][c], 1e-12) << r << "," << c;
  EXPECT_EQ(biased.HealthStatus(), kHealthOk);
}

// A block inside a sub-assembly mated onto the grounded block: the sub-assembly moves as one, and
// a member grounded inside it holds it only there; in an adjustable sub-assembly the free member
// moves alone.
TEST(AssemblyConstraintMembers, AMemberOfASubAssemblyMovesItsSubAssembly) {
  for (const bool adjustable : {false, true}) {
    SCOPED_TRACE(adjustable ? "adjustable" : "rigid");
    hostFixtureC fx;
    assemblyS a(fx);
    const std::filesystem::path subFile = fx.target("Sub.iam");
    {
      AssemblyDocumentPtr sub(a.block.app.Documents().Add(kAssembly, u"", true));
      MatrixPtr at = a.block.tg.CreateMatrix();
      at.SetCell(1, 4, 1.0);
      sub.ComponentDefinition().Occurrences().Add(a.block.file.u16string(), at).putGrounded(!adjustable);
      sub.SaveAs(subFile.u16string(), false);
      sub.Close(true);
    }
    a.doc.Activate();
    ComponentOccurrencePtr base = a.placeBlock(0, true);
    ComponentOccurrencePtr sub = a.place(subFile, up(5));
    if (adjustable) sub.putAdjustable(true);
    ComponentOccurrencePtr inner(sub.SubOccurrences().Item(1));
    MateConstraintPtr mate = a.constraints.AddMateConstraint(a.top(base), a.bottom(inner), 0.0);
    EXPECT_EQ(mate.HealthStatus(), kHealthOk);
    EXPECT_EQ(matrixOf(base), up(0));
    const hostMatrixT world = matrixOf(ComponentOccurrencePtr(sub.SubOccurrences().Item(1)));
    EXPECT_NEAR(world[2][3], 2.0, 1e-12) << "the member's bottom on the base's top";
    EXPECT_NEAR(world[0][3], 1.0, 1e-12);
    EXPECT_EQ(matrixOf(sub), adjustable ? up(5) : up(2));
  }
}

// A bolt (shank radius 0.5, length 3, under a head of radius 1) placed upside down beside the
// block: an axis mate of shank and hole (both taken as their axes) and a mate of the head's
// underside with the block's top seat it in the hole, its axis on the hole's.
TEST(AssemblyConstraintMembers, BoltIsSeatedCoaxialInTheHole) {
  hostFixtureC fx;
  assemblyS a(fx);
  savedPartS bolt(fx, "Bolt.ipt");
  bolt.extrude(bolt.circle(bolt.plane(3), 0, 0, 1), 0.5, kJoin, 20994);  // head: z in [−0.5, 0]
  bolt.extrude(bolt.circle(bolt.plane(3), 0, 0, 0.5), 3.0);              // shank: z in [0, 3]
  bolt.save();
  ComponentOccurrencePtr block = a.placeBlock(0, true);
  // Turned half about x (local +z points down), off the hole's axis and above the block.
  const hostMatrixT flipped{{{1, 0, 0, 3.5}, {0, -1, 0, 2.25}, {0, 0, -1, 6}, {0, 0, 0, 1}}};
  ComponentOccurrencePtr b = a.place(bolt.file, flipped);
  constexpr int32_t kLine = 24834;
  a.constraints.AddMateConstraint(a.face(block, {1, 1, 1}, {1, 0, 0}), a.face(b, {5, 0, 1.5}, {-1, 0, 0}), 0.0, kLine,
                                  kLine);
  a.constraints.AddMateConstraint(a.top(block), a.face(b, {0.75, 0, 5}, {0, 0, -1}), u"0 mm");
  // Seated: the bolt's local origin (the head's underside centre) at the hole's top, (1, 1, 2);
  // the shank's end (0, 0, 3) at (1, 1, −1).
  const hostMatrixT m = matrixOf(b);
  EXPECT_NEAR(m[0][3], 1.0, 1e-8);
  EXPECT_NEAR(m[1][3], 1.0, 1e-8);
  EXPECT_NEAR(m[2][3], 2.0, 1e-8);
  EXPECT_NEAR(m[2][2], -1.0, 1e-12);
  const double endX = m[0][3] + 3 * m[0][2], endY = m[1][3] + 3 * m[1][2];
  EXPECT_NEAR(endX, 1.0, 1e-8);
  EXPECT_NEAR(endY, 1.0, 1e-8);
  for (int i = 1; i <= 2; ++i) EXPECT_EQ(AssemblyConstraintPtr(a.constraints.Item(i)).HealthStatus(), kHealthOk);
}

// An angle constraint's angle and limits read back as set, as expressions and values in radians.
TEST(AssemblyConstraintMembers, AngleAndLimitsReadBackAsSet) {
  hostFixtureC fx;
  assemblyS a(fx);
  ComponentOccurrencePtr base = a.placeBlock(0, true), free = a.placeBlock(3);
  AngleConstraintPtr angle = a.constraints.AddAngleConstraint(a.side(base), a.side(free), u"20 grd", 78593);
  EXPECT_EQ(str(angle.Name()), u"Angle:1");
  ParameterPtr value = angle.Angle();
  EXPECT_NEAR(value.Value(), 20 * kDeg, 1e-12);
  ConstraintLimitsPtr limits = angle.Limits();
  limits.putMaximumEnabled(true);
  ParameterPtr(limits.Maximum()).putExpression(u"30 grd");
  limits.putMinimumEnabled(true);
  ParameterPtr(limits.Minimum()).putExpression(u"10 grd");
  EXPECT_TRUE(limits.MaximumEnabled());
  EXPECT_TRUE(limits.MinimumEnabled());
  EXPECT_EQ(str(ParameterPtr(limits.Maximum()).Expression()), u"30 grd");
  EXPECT_NEAR(ParameterPtr(limits.Maximum()).Value(), 30 * kDeg, 1e-12);
  EXPECT_NEAR(ParameterPtr(limits.Minimum()).Value(), 10 * kDeg, 1e-12);
  // The angle turned by π through its value, as a caller flips it.
  value.putValue(20 * kDeg + std::numbers::pi);
  EXPECT_NEAR(ParameterPtr(angle.Angle()).Value(), 200 * kDeg, 1e-12);
  // A limit that cannot be read is refused and changes nothing.
  EXPECT_EQ(errorOf([&] { ParameterPtr(limits.Maximum()).putExpression(u"thirty"); }), E_INVALIDARG);
  EXPECT_NEAR(ParameterPtr(limits.Maximum()).Value(), 30 * kDeg, 1e-12);
  // A mate's limits are lengths.
  MateConstraintPtr mate = a.constraints.AddMateConstraint(a.top(base), a.bottom(free), u"10 mm");
  ConstraintLimitsPtr ml = mate.Limits();
  ml.putMaximumEnabled(true);
  ParameterPtr(ml.Maximum()).putExpression(u"12 mm");
  EXPECT_NEAR(ParameterPtr(ml.Maximum()).Value(), 1.2, 1e-12);
}

// With updates deferred, constraints are recorded and nothing moves; turning deferral off solves
// them.
TEST(AssemblyConstraintMembers, DeferredUpdateMovesNothingUntilTurnedOff) {
  hostFixtureC fx;
  assemblyS a(fx);
  ComponentOccurrencePtr base = a.placeBlock(0, true), free = a.placeBlock(3);
  AssemblyOptionsPtr options = a.block.app.AssemblyOptions();
  EXPECT_FALSE(options.DeferUpdate());
  options.putDeferUpdate(true);
  MateConstraintPtr mate = a.constraints.AddMateConstraint(a.top(base), a.bottom(free), u"15 mm");
  EXPECT_EQ(matrixOf(free), up(3));
  EXPECT_NE(mate.HealthStatus(), kHealthOk);
  ParameterPtr(ConstraintLimitsPtr(mate.Limits()).Maximum()).putExpression(u"20 mm");
  EXPECT_EQ(matrixOf(free), up(3));
  options.putDeferUpdate(false);
  EXPECT_EQ(matrixOf(free), up(3.5));
  EXPECT_EQ(mate.HealthStatus(), kHealthOk);
}

// Names are unique; a constraint is found by name and deleted; what was deleted answers no more.
TEST(AssemblyConstraintMembers, NamesAreUniqueAndDeletedConstraintsAreGone) {
  hostFixtureC fx;
  assemblyS a(fx);
  ComponentOccurrencePtr base = a.placeBlock(0, true), free = a.placeBlock(2);
  MateConstraintPtr mate = a.constraints.AddMateConstraint(a.top(base), a.bottom(free), u"0 mm");
  FlushConstraintPtr flush = a.constraints.AddFlushConstraint(a.side(base), a.side(free), u"0 mm");
  mate.putName(u"XY@1 <-> XY@2");
  EXPECT_EQ(str(MateConstraintPtr(a.constraints.Item(u"XY@1 <-> XY@2")).Name()), u"XY@1 <-> XY@2");
  EXPECT_EQ(errorOf([&] { flush.putName(u"XY@1 <-> XY@2"); }), E_INVALIDARG);
  EXPECT_EQ(errorOf([&] { flush.putName(u""); }), E_INVALIDARG);
  EXPECT_EQ(str(flush.Name()), u"Flush:1");
  mate.Delete();
  EXPECT_EQ(a.constraints.Count(), 1);
  EXPECT_EQ(errorOf([&] { a.constraints.Item(u"XY@1 <-> XY@2"); }), E_INVALIDARG);
  EXPECT_EQ(errorOf([&] { mate.Name(); }), E_FAIL);
  EXPECT_EQ(errorOf([&] { mate.Delete(); }), E_FAIL);
  // The freed name can be taken again.
  flush.putName(u"XY@1 <-> XY@2");
  EXPECT_EQ(str(AssemblyConstraintPtr(a.constraints.Item(1)).Name()), u"XY@1 <-> XY@2");
}

// What a constraint cannot take is refused with nothing added and nothing moved.
TEST(AssemblyConstraintMembers, RefusesWhatAConstraintCannotTake) {
  hostFixtureC fx;
  assemblyS a(fx);
  ComponentOccurrencePtr base = a.placeBlock(0, true), free = a.placeBlock(3);
  FaceProxyPtr top = a.top(base), bottom = a.bottom(free);
  FacePtr native(top.NativeObject());
  AssemblyDocumentPtr other(a.block.app.Documents().Add(kAssembly, u"", true));
  struct caseS {
    const char* what;
    std::function<void()> call;
  } cases[] = {
      {"a native face", [&] { a.constraints.AddMateConstraint(native, bottom, u"0 mm"); }},
      {"an occurrence", [&] { a.constraints.AddMateConstraint(free, top, u"0 mm"); }},
      {"a point", [&] { a.constraints.AddMateConstraint(a.block.tg.CreatePoint(0, 0, 0), top, u"0 mm"); }},
      {"an offset that is no length", [&] { a.constraints.AddMateConstraint(top, bottom, u"15 grd"); }},
      {"an offset that cannot be read", [&] { a.constraints.AddFlushConstraint(top, bottom, u"fifteen"); }},
      {"a point inference of a plane", [&] { a.constraints.AddMateConstraint(top, bottom, 0.0, 24835, 24833); }},
      {"an unknown inference", [&] { a.constraints.AddMateConstraint(top, bottom, 0.0, 1, 24833); }},
      {"an unknown angle solution", [&] { a.constraints.AddAngleConstraint(top, bottom, u"10 grd", 5); }},
      {"a proxy of another assembly",
       [&] { AssemblyConstraintsPtr(other.ComponentDefinition().Constraints()).AddMateConstraint(top, bottom, 0.0); }},
  };
  for (const caseS& c : cases) EXPECT_EQ(errorOf(c.call), E_INVALIDARG) << c.what;
  EXPECT_EQ(a.constraints.Count(), 0);
  EXPECT_EQ(matrixOf(free), up(3));
}

}  // namespace

namespace {

// A bolt: a head of radius 1 on z in [−0.5, 0] and a shank of radius 0.5 on z in [0, 3].
void buildBolt(savedPartS& bolt) {
  bolt.extrude(bolt.circle(bolt.plane(3), 0, 0, 1), 0.5, kJoin, 20994);
  bolt.extrude(bolt.circle(bolt.plane(3), 0, 0, 0.5), 3.0);
}

// The full circle of radius `r` among a face proxy's edges.
EdgeProxyPtr circleOf(const FaceProxyPtr& face, double r) {
  EdgesPtr edges = face.Edges();
  for (int i = 1; i <= edges.Count(); ++i) {
    EdgeProxyPtr e(edges.Item(i));
    if (e.CurveType() == 5124 && std::fabs(CirclePtr(e.Geometry()).Radius() - r) < 1e-9) return e;
  }
  ADD_FAILURE() << "no circle of radius " << r;
  return EdgeProxyPtr();
}

vecS normalOf(const EdgeProxyPtr& circle) {
  UnitVectorPtr n = CirclePtr(circle.Geometry()).Normal();
  return {n.X(), n.Y(), n.Z()};
}

void expectNear(const hostMatrixT& m, const hostMatrixT& want, double tolerance, const char* what) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m[r][c], want[r][c], tolerance) << what << " " << r << "," << c;
}

// An insert of the bolt's circle under its head into the hole's top circle puts the circles'
// centres together, the bolt's origin (that circle's centre) at the hole's (1, 1, 2), moved along
// the hole's circle normal n by the distance; opposed axes turn the bolt's circle normal to −n,
// aligned ones to +n.
TEST(AssemblyConstraintMembers, InsertPutsTheCirclesTogetherOnOneAxis) {
  hostFixtureC fx;
  assemblyS a(fx);
  savedPartS bolt(fx, "Bolt.ipt");
  buildBolt(bolt);
  bolt.save();
  ComponentOccurrencePtr block = a.placeBlock(0, true);
  const hostMatrixT aside{{{1, 0, 0, 5}, {0, 1, 0, 4}, {0, 0, 1, 6}, {0, 0, 0, 1}}};
  ComponentOccurrencePtr b = a.place(bolt.file, aside);
  EdgeProxyPtr hole = circleOf(a.top(block), 0.5);
  const vecS n = normalOf(hole);
  struct caseS {
    bool opposed;
    _variant_t distance;
    double along;  // cm along n
  } cases[] = {{true, _variant_t(0.0), 0.0}, {false, _variant_t(u"5 mm"), 0.5}, {true, _variant_t(u"-1 cm"), -1.0}};
  for (const caseS& c : cases) {
    EdgeProxyPtr underHead = circleOf(a.face(b, {0.75, 0, 5}, {0, 0, -1}), 0.5);
    InsertConstraintPtr insert = a.constraints.AddInsertConstraint(hole, underHead, c.opposed, c.distance);
    EXPECT_EQ(insert.HealthStatus(), kHealthOk) << c.along;
    EXPECT_EQ(insert.AxesOpposed(), c.opposed);
    EXPECT_NEAR(ParameterPtr(insert.Distance()).Value(), c.along, 1e-12);
    const hostMatrixT m = matrixOf(b);
    EXPECT_NEAR(m[0][3], 1 + c.along * n.x, 1e-8) << c.along;
    EXPECT_NEAR(m[1][3], 1 + c.along * n.y, 1e-8) << c.along;
    EXPECT_NEAR(m[2][3], 2 + c.along * n.z, 1e-8) << c.along;
    const vecS boltNormal = normalOf(circleOf(a.face(b, {0.75, 0, 5}, {0, 0, -1}), 0.5));
    EXPECT_NEAR(boltNormal.x * n.x + boltNormal.y * n.y + boltNormal.z * n.z, c.opposed ? -1.0 : 1.0, 1e-9);
    EXPECT_EQ(matrixOf(block), up(0));
    insert.Delete();
    b.SetTransformation(a.place(bolt.file, aside).Transformation());
  }
}

// A tangent of the block's top (z = 2) and the bolt's shank (radius 0.5) lays the shank on the
// top, its axis (through the bolt's origin) in the plane z = 2 + 0.5 + offset; inside tangency puts
// the axis behind the plane, at z = 2 − 0.5 − offset.
TEST(AssemblyConstraintMembers, TangentLaysTheShankOnTheFace) {
  hostFixtureC fx;
  assemblyS a(fx);
  savedPartS bolt(fx, "Bolt.ipt");
  buildBolt(bolt);
  bolt.save();
  ComponentOccurrencePtr block = a.placeBlock(0, true);
  ComponentOccurrencePtr b = a.place(bolt.file, up(6));
  struct caseS {
    bool inside;
    _variant_t offset;
    double z;
  } cases[] = {{false, _variant_t(0.0), 2.5}, {false, _variant_t(u"2 mm"), 2.7}, {true, _variant_t(0.0), 1.5},
               {true, _variant_t(u"1 mm"), 1.4}};
  for (const caseS& c : cases) {
    b.SetTransformation(a.place(bolt.file, up(6)).Transformation());
    TangentConstraintPtr tangent = a.constraints.AddTangentConstraint(a.top(block), a.face(b, {5, 0, 1.5}, {-1, 0, 0}),
                                                                      c.inside, c.offset);
    EXPECT_EQ(tangent.HealthStatus(), kHealthOk) << c.z;
    EXPECT_EQ(tangent.InsideTangency(), c.inside);
    const hostMatrixT m = matrixOf(b);
    EXPECT_NEAR(m[2][3], c.z, 1e-8);
    EXPECT_NEAR(m[2][2], 0.0, 1e-8) << "the shank's axis lies parallel to the face";
    EXPECT_EQ(matrixOf(block), up(0));
    tangent.Delete();
  }
  // What the two kinds cannot join is refused, with nothing added.
  ComponentOccurrencePtr free = a.placeBlock(3);
  struct badS {
    const char* what;
    std::function<void()> call;
  } bad[] = {
      {"an insert of two planes", [&] { a.constraints.AddInsertConstraint(a.top(block), a.bottom(free), true, 0.0); }},
      {"a tangent of two planes",
       [&] { a.constraints.AddTangentConstraint(a.top(block), a.bottom(free), false, 0.0); }},
      {"a tangent offset that is no length",
       [&] { a.constraints.AddTangentConstraint(a.top(block), a.face(b, {5, 0, 1.5}, {-1, 0, 0}), false, u"3 grd"); }},
  };
  for (const badS& c : bad) EXPECT_EQ(errorOf(c.call), E_INVALIDARG) << c.what;
  EXPECT_EQ(a.constraints.Count(), 0);
  EXPECT_EQ(matrixOf(free), up(3));
}

// A mate of the grounded block's top with the free block's bottom, converted to a flush of the
// same two faces: the free block turns over (its bottom's normal −z now points up with the top's)
// and stays on the plane z = 2, hanging below it. The flush takes the mate's place; the mate is gone.
TEST(AssemblyConstraintMembers, MateConvertsToAFlushOfTheSameFaces) {
  hostFixtureC fx;
  assemblyS a(fx);
  ComponentOccurrencePtr base = a.placeBlock(0, true), free = a.placeBlock(5);
  MateConstraintPtr mate = a.constraints.AddMateConstraint(a.top(base), a.bottom(free), u"0 mm");
  EXPECT_EQ(matrixOf(free), up(2));
  a.constraints.AddFlushConstraint(a.side(base), a.side(free), 0.0);
  // Refused: a face a flush cannot take (the hole's cylinder), an offset that is no length; the
  // mate stays as it was, in its place.
  EXPECT_EQ(errorOf([&] { mate.ConvertToFlushConstraint(a.face(base, {1, 1, 1}, {1, 0, 0}), a.bottom(free), 0.0); }),
            E_INVALIDARG);
  EXPECT_EQ(errorOf([&] { mate.ConvertToFlushConstraint(a.top(base), a.bottom(free), u"1 grd"); }), E_INVALIDARG);
  EXPECT_EQ(str(mate.Name()), u"Mate:1");
  EXPECT_EQ(AssemblyConstraintPtr(a.constraints.Item(1)).Type(), 0x06000A00);
  EXPECT_EQ(matrixOf(free), up(2));

  FlushConstraintPtr flush = mate.ConvertToFlushConstraint(a.top(base), a.bottom(free), u"0 mm");
  EXPECT_EQ(str(flush.Name()), u"Flush:2");
  EXPECT_EQ(str(ParameterPtr(flush.Offset()).Expression()), u"0 mm");
  EXPECT_EQ(flush.HealthStatus(), kHealthOk);
  const hostMatrixT m = matrixOf(free);
  EXPECT_NEAR(m[2][2], -1.0, 1e-12);
  EXPECT_NEAR(m[2][3], 2.0, 1e-8);
  ASSERT_EQ(a.constraints.Count(), 2);
  EXPECT_EQ(AssemblyConstraintPtr(a.constraints.Item(1)).Type(), 0x06000C00) << "the flush in the mate's place";
  EXPECT_EQ(str(AssemblyConstraintPtr(a.constraints.Item(1)).Name()), u"Flush:2");
  EXPECT_EQ(errorOf([&] { mate.Name(); }), E_FAIL);
  EXPECT_EQ(errorOf([&] { mate.ConvertToFlushConstraint(a.top(base), a.bottom(free), 0.0); }), E_FAIL);

  const std::filesystem::path file = fx.target("Turned.iam");
  a.doc.SaveAs(file.u16string(), false);
  savedDocC saved(file);
  ASSERT_TRUE(saved.ok()) << saved.error();
  ASSERT_EQ(saved.doc().constraints.size(), 2u);
  EXPECT_EQ(saved.doc().constraints[0].kind, "flush");
  EXPECT_EQ(saved.doc().constraints[0].name, u"Flush:2");
}

}  // namespace

namespace {

constexpr int32_t kMateType = 0x06000A00, kFlushType = 0x06000C00, kAngleType = 0x06000700, kInsertType = 0x7E610100;

// A constraint's offset, angle or distance.
ParameterPtr valueParameter(const hostPtrC& item) {
  switch (AssemblyConstraintPtr(item).Type()) {
    case kMateType: return MateConstraintPtr(item).Offset();
    case kFlushType: return FlushConstraintPtr(item).Offset();
    case kAngleType: return AngleConstraintPtr(item).Angle();
    case kInsertType: return InsertConstraintPtr(item).Distance();
  }
  ADD_FAILURE() << "unexpected constraint type";
  return ParameterPtr();
}

// What a reopened constraint must show again.
struct constraintViewS {
  std::u16string name, expression, minimum, maximum;
  int32_t type = 0, health = 0;
  bool minimumEnabled = false, maximumEnabled = false;
  friend bool operator==(const constraintViewS&, const constraintViewS&) = default;
};
std::vector<constraintViewS> viewOf(const AssemblyConstraintsPtr& constraints) {
  std::vector<constraintViewS> out;
  for (int i = 1; i <= constraints.Count(); ++i) {
    AssemblyConstraintPtr c(constraints.Item(i));
    constraintViewS v;
    v.name = str(c.Name());
    v.type = c.Type();
    v.health = c.HealthStatus();
    v.expression = str(valueParameter(c).Expression());
    if (v.type == kAngleType) {
      ConstraintLimitsPtr limits = AngleConstraintPtr(c).Limits();
      v.minimumEnabled = limits.MinimumEnabled();
      v.maximumEnabled = limits.MaximumEnabled();
      v.minimum = str(ParameterPtr(limits.Minimum()).Expression());
      v.maximum = str(ParameterPtr(limits.Maximum()).Expression());
    }
    out.push_back(v);
  }
  return out;
}

std::vector<std::pair<std::u16string, hostMatrixT>> occurrencesOf(const AssemblyComponentDefinitionPtr& def) {
  std::vector<std::pair<std::u16string, hostMatrixT>> out;
  ComponentOccurrencesPtr occurrences = def.Occurrences();
  for (int i = 1; i <= occurrences.Count(); ++i) {
    ComponentOccurrencePtr o(occurrences.Item(i));
    out.emplace_back(str(o.Name()), matrixOf(o));
  }
  return out;
}

// Three stacked blocks and a bolt inserted into the upper block's hole, held by mates, flushes of
// faces and of work planes, a limited angle and the insert, saved and opened again with every
// document closed in between (the bolt, open while placed, comes back from its STEP file): the
// same occurrences where they were and the same constraints, which a fresh solve leaves in place.
TEST(AssemblyConstraintMembers, ConstraintsComeBackWhenTheAssemblyIsOpenedAgain) {
  hostFixtureC fx;
  assemblyS a(fx);
  savedPartS bolt(fx, "Bolt.ipt");
  buildBolt(bolt);
  bolt.doc.SaveAs(bolt.file.u16string(), false);  // kept open: placed with its own faces
  ComponentOccurrencePtr base = a.placeBlock(0, true), middle = a.placeBlock(2), upper = a.placeBlock(4);
  const hostMatrixT flipped{{{1, 0, 0, 3.5}, {0, -1, 0, 2.25}, {0, 0, -1, 9}, {0, 0, 0, 1}}};
  ComponentOccurrencePtr b = a.place(bolt.file, flipped);
  auto xzPlane = [&](const ComponentOccurrencePtr& o) {
    VARIANT made;
    VariantInit(&made);
    o.CreateGeometryProxy(PartComponentDefinitionPtr(o.Definition()).WorkPlanes().Item(2), &made);
    return WorkPlaneProxyPtr(_variant_t(made, false));
  };
  a.constraints.AddMateConstraint(a.top(base), a.bottom(middle), u"0 mm").putName(u"XY@1 <-> XY@2");
  a.constraints.AddMateConstraint(a.top(middle), a.bottom(upper), 0.0);
  a.constraints.AddFlushConstraint(a.side(base), a.side(middle), u"0 mm");
  a.constraints.AddFlushConstraint(xzPlane(base), xzPlane(upper), u"0 mm");
  AngleConstraintPtr angle = a.constraints.AddAngleConstraint(a.side(middle), a.side(upper), u"0 grd", 78593);
  ConstraintLimitsPtr limits = angle.Limits();
  limits.putMaximumEnabled(true);
  ParameterPtr(limits.Maximum()).putExpression(u"10 grd");
  limits.putMinimumEnabled(true);
  ParameterPtr(limits.Minimum()).putExpression(u"0 grd");
  EdgeProxyPtr underHead = circleOf(a.face(b, {0.75, 0, 5}, {0, 0, -1}), 0.5);
  a.constraints.AddInsertConstraint(circleOf(a.top(upper), 0.5), underHead, true, 0.0);
  const auto occurrences = occurrencesOf(a.def);
  const auto constraints = viewOf(a.constraints);
  ASSERT_EQ(constraints.size(), 6u);
  for (const constraintViewS& c : constraints) EXPECT_EQ(c.health, kHealthOk) << hostUtf8(c.name);
  EXPECT_EQ(matrixOf(upper), up(4));

  const std::filesystem::path file = fx.target("Stack.iam");
  a.doc.SaveAs(file.u16string(), false);
  {
    savedDocC saved(file);
    ASSERT_TRUE(saved.ok()) << saved.error();
    const auto& cs = saved.doc().constraints;
    ASSERT_EQ(cs.size(), 6u);
    EXPECT_EQ(cs[0].key1.rfind("face 1 ", 0), 0u) << cs[0].key1;
    EXPECT_EQ(cs[3].key1, "workPlane XZ Plane");
    EXPECT_EQ(cs[5].key2.rfind("edge 1 ", 0), 0u) << cs[5].key2;
    EXPECT_EQ(cs[4].maximumExpression, "10 grd");
  }
  a.doc.Close(true);
  bolt.doc.Close(true);
  DocumentPtr(a.block.app.Documents().ItemByName(a.block.file.u16string())).Close(true);
  EXPECT_EQ(errorOf([&] { a.block.app.Documents().ItemByName(bolt.file.u16string()); }), E_INVALIDARG) << "all closed";

  AssemblyDocumentPtr again(a.block.app.Documents().Open(file.u16string(), true));
  AssemblyComponentDefinitionPtr def = again.ComponentDefinition();
  AssemblyConstraintsPtr restored = def.Constraints();
  EXPECT_EQ(occurrencesOf(def), occurrences);
  EXPECT_EQ(viewOf(restored), constraints);
  // Each constraint solved again where it is: nothing moves, all stay healthy.
  for (int i = 1; i <= restored.Count(); ++i) {
    ParameterPtr p = valueParameter(restored.Item(i));
    p.putExpression(p.Expression());
  }
  const auto after = occurrencesOf(def);
  ASSERT_EQ(after.size(), occurrences.size());
  for (size_t i = 0; i < after.size(); ++i) expectNear(after[i].second, occurrences[i].second, 1e-9, "after the solve");
  EXPECT_EQ(viewOf(restored), constraints);
  // A new constraint continues the default names.
  EXPECT_EQ(str(restored.AddFlushConstraint(a.side(ComponentOccurrencePtr(def.Occurrences().Item(2))),
                                            a.side(ComponentOccurrencePtr(def.Occurrences().Item(3))), 0.0)
                    .Name()),
            u"Flush:3");
}

// A saved constraint that names an occurrence the assembly does not have fails the open with a
// message naming it.
TEST(AssemblyConstraintMembers, OpeningRefusesAConstraintOfAnUnknownOccurrence) {
  hostFixtureC fx;
  assemblyS a(fx);
  ComponentOccurrencePtr base = a.placeBlock(0, true), free = a.placeBlock(2);
  a.constraints.AddMateConstraint(a.top(base), a.bottom(free), 0.0);
  const std::filesystem::path file = fx.target("Pair.iam");
  a.doc.SaveAs(file.u16string(), false);
  a.doc.Close(true);
  std::string text;
  {
    std::ifstream in(file, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  const size_t at = text.find("occurrence2=\"Block:2\"");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 21, "occurrence2=\"Block:9\"");
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  std::u16string why;
  EXPECT_EQ(errorOf([&] { a.block.app.Documents().Open(file.u16string(), true); }, &why), E_FAIL);
  EXPECT_NE(why.find(u"Block:9"), std::u16string::npos) << hostUtf8(why);
}

}  // namespace

namespace {

// A member of a table-driven assembly carries the factory assembly's constraints: saved with it,
// and back when the member is opened.
TEST(AssemblyConstraintMembers, TableDrivenMembersCarryTheConstraints) {
  hostFixtureC fx;
  assemblyS a(fx);
  ComponentOccurrencePtr base = a.placeBlock(0, true), free = a.placeBlock(2);
  a.constraints.AddMateConstraint(a.top(base), a.bottom(free), u"0 mm").putName(u"Seat");
  a.constraints.AddFlushConstraint(a.side(base), a.side(free), u"0 mm");
  a.doc.SaveAs(fx.target("Pair.iam").u16string(), false);
  iPartFactoryPtr factory = a.def.CreateFactory();
  {
    IDispatchPtr sheet(factory.ExcelWorkSheet().GetInterfacePtr());
    excelKit::writerS writer;
    EXPECT_TRUE(writer.writeColumn(sheet, 1, 2, {u"Pair-A"}));
    EXPECT_TRUE(writer.writeColumn(sheet, 2, 2, {u"PA"}));
    EXPECT_TRUE(writer.close(sheet));
  }
  factory.CreateMember(_variant_t(1L));
  const std::filesystem::path member = std::filesystem::path(str(factory.MemberCacheDir())) / u"Pair-A.iam";
  savedDocC saved(member);
  ASSERT_TRUE(saved.ok()) << saved.error();
  const auto& cs = saved.doc().constraints;
  ASSERT_EQ(cs.size(), 2u);
  EXPECT_EQ(cs[0].kind, "mate");
  EXPECT_EQ(cs[0].name, u"Seat");
  EXPECT_EQ(cs[0].occurrence2, u"Block:2");
  EXPECT_EQ(cs[1].kind, "flush");
  for (const auto& c : cs) EXPECT_EQ(c.health, kHealthOk) << hostUtf8(c.name);

  AssemblyDocumentPtr opened(a.block.app.Documents().Open(member.u16string(), true));
  AssemblyConstraintsPtr constraints = opened.ComponentDefinition().Constraints();
  ASSERT_EQ(constraints.Count(), 2);
  EXPECT_EQ(str(AssemblyConstraintPtr(constraints.Item(1)).Name()), u"Seat");
  EXPECT_EQ(AssemblyConstraintPtr(constraints.Item(2)).HealthStatus(), kHealthOk);
  // The factory keeps its own: a change in the member's set leaves the factory's as it was.
  AssemblyConstraintPtr(constraints.Item(2)).Delete();
  EXPECT_EQ(a.constraints.Count(), 2);
}

}  // namespace

namespace {

// A flush of a part's own work plane (named as a connection point's) with the other block's XY
// plane comes back on open and holds where it was saved, whether or not the reopened part still
// has the work plane.
TEST(AssemblyConstraintMembers, ConstraintsOnNamedWorkPlanesComeBack) {
  hostFixtureC fx;
  assemblyS a(fx);
  savedPartS plate(fx, "Plate.ipt");
  plate.extrude(plate.rectangle(plate.plane(3), 0, 0, 4, 3), 2.0);
  WorkPlanePtr connection = plate.def.WorkPlanes().AddByPlaneAndOffset(plate.plane(3), 2.0);  // the top, z = 2
  connection.putName(u"C1_XY");
  plate.doc.SaveAs(plate.file.u16string(), false);
  ComponentOccurrencePtr base = a.place(plate.file, up(0)), free = a.place(plate.file, up(3));
  base.putGrounded(true);
  auto proxy = [&](const ComponentOccurrencePtr& o, const hostPtrC& native) {
    VARIANT made;
    VariantInit(&made);
    o.CreateGeometryProxy(native, &made);
    return WorkPlaneProxyPtr(_variant_t(made, false));
  };
  auto workPlane = [&](const ComponentOccurrencePtr& o, const char16_t* name) {
    return proxy(o, PartComponentDefinitionPtr(o.Definition()).WorkPlanes().Item(name));
  };
  a.constraints.AddFlushConstraint(workPlane(base, u"C1_XY"), workPlane(free, u"XY Plane"), u"0 mm");
  EXPECT_EQ(matrixOf(free), up(2));
  const std::filesystem::path file = fx.target("Plates.iam");
  a.doc.SaveAs(file.u16string(), false);
  {
    savedDocC saved(file);
    ASSERT_TRUE(saved.ok()) << saved.error();
    ASSERT_EQ(saved.doc().constraints.size(), 1u);
    EXPECT_EQ(saved.doc().constraints[0].key1, "workPlane C1_XY");
    EXPECT_EQ(saved.doc().constraints[0].key2, "workPlane XY Plane");
  }
  a.doc.Close(true);
  plate.doc.Close(true);

  AssemblyDocumentPtr again(a.block.app.Documents().Open(file.u16string(), true));
  AssemblyComponentDefinitionPtr def = again.ComponentDefinition();
  AssemblyConstraintsPtr restored = def.Constraints();
  ASSERT_EQ(restored.Count(), 1);
  FlushConstraintPtr flush(restored.Item(1));
  EXPECT_EQ(flush.HealthStatus(), kHealthOk);
  ParameterPtr offset = flush.Offset();
  offset.putExpression(u"0 mm");  // solved again
  expectNear(matrixOf(ComponentOccurrencePtr(def.Occurrences().Item(2))), up(2), 1e-9, "after the solve");
  offset.putExpression(u"5 mm");
  expectNear(matrixOf(ComponentOccurrencePtr(def.Occurrences().Item(2))), up(2.5), 1e-9, "5 mm above the plane");
}

}  // namespace
