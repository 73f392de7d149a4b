// Assemblies through the client wrappers: a saved part placed twice by two matrices, its faces
// seen through the occurrences (the assembly's ray search, proxies in assembly space), the save
// of the placed bodies and the assembly opened again.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/inventor/tests/geometry/stepread.h"
#include "platform/inventor/testing/excel_kit.h"
#include "platform/inventor/testing/part_calls.h"
#include "platform/inventor/testing/part_kit.h"

using namespace inventor;

namespace {

using namespace hostPartKit;
// The block: 4 × 3 × 2 with a through hole of radius 0.5 at (1, 1): 24 − π·0.5²·2 cm³.
const double kBlockVolume = 24.0 - std::numbers::pi * 0.25 * 2.0;

MatrixPtr matrix(const partS& p, const hostMatrixT& m) {
  MatrixPtr out = p.tg.CreateMatrix();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.SetCell(r + 1, c + 1, m[r][c]);
  return out;
}

// Occurrence 1: moved by (10, 0, 0). Occurrence 2: turned 90° about z, then moved by (0, 20, 5),
// so a local point (x, y, z) lands at (−y, x + 20, z + 5).
constexpr hostMatrixT kShift{{{1, 0, 0, 10}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
constexpr hostMatrixT kTurn{{{0, -1, 0, 0}, {1, 0, 0, 20}, {0, 0, 1, 5}, {0, 0, 0, 1}}};

void expectNear(const PointPtr& p, double x, double y, double z, const char* what) {
  EXPECT_NEAR(p.X(), x, 1e-9) << what;
  EXPECT_NEAR(p.Y(), y, 1e-9) << what;
  EXPECT_NEAR(p.Z(), z, 1e-9) << what;
}

struct blockS : partS {
  std::filesystem::path file;
  explicit blockS(const hostFixtureC& fx) : partS(fx), file(fx.target("Block.ipt")) {
    extrude(rectangle(plane(3), 0, 0, 4, 3), 2.0);
    extrude(circle(plane(3), 1, 1, 0.5), 2.0, kCut);
    doc.SaveAs(file.u16string(), false);
  }
};

// The block saved and closed, then placed twice in a new assembly.
struct pairS {
  blockS block;
  AssemblyDocumentPtr doc;
  AssemblyComponentDefinitionPtr def;
  ComponentOccurrencePtr shifted, turned;
  int32_t documentsBefore;
  explicit pairS(const hostFixtureC& fx) : block(fx) {
    block.doc.Close(true);
    documentsBefore = block.app.Documents().Count();
    doc = AssemblyDocumentPtr(block.app.Documents().Add(kAssembly, u"", true));
    def = doc.ComponentDefinition();
    shifted = def.Occurrences().Add(block.file.u16string(), matrix(block, kShift));
    turned = def.Occurrences().Add(block.file.u16string(), matrix(block, kTurn));
  }
  // The ray search as a caller runs it: the first hit only.
  std::pair<hostPtrC, PointPtr> firstHit(hostVec3 from, hostVec3 dir) const {
    VARIANT found, points;
    VariantInit(&found);
    VariantInit(&points);
    def.FindUsingRay(block.tg.CreatePoint(from.x, from.y, from.z), block.tg.CreateUnitVector(dir.x, dir.y, dir.z), 1e-6,
                     &found, &points, true);
    ObjectCollectionPtr hits(_variant_t(found, false));
    ObjectCollectionPtr at(_variant_t(points, false));
    if (hits.Count() == 0) return {};
    return {hits.Item(1), PointPtr(at.Item(1))};
  }
};

TEST(Assembly, PlacesOneOpenedDefinitionTwiceByTwoMatrices) {
  hostFixtureC fx;
  pairS a(fx);
  ComponentOccurrencesPtr occurrences = a.def.Occurrences();
  ASSERT_EQ(occurrences.Count(), 2);
  EXPECT_EQ(str(a.shifted.Name()), u"Block:1");
  EXPECT_EQ(str(a.turned.Name()), u"Block:2");
  EXPECT_TRUE(ComponentOccurrencePtr(occurrences.Item(u"Block:2")) == a.turned);
  EXPECT_TRUE(ComponentOccurrencePtr(occurrences.Item(1)) == a.shifted);
  // The definition was opened once (one more document than the assembly) and is shared.
  EXPECT_EQ(a.block.app.Documents().Count(), a.documentsBefore + 2);
  DocumentPtr shared = ComponentDefinitionPtr(a.shifted.Definition()).Document();
  EXPECT_TRUE(ComponentDefinitionPtr(a.turned.Definition()).Document() == shared);
  EXPECT_EQ(str(shared.FullFileName()), std::filesystem::absolute(a.block.file).u16string());
  // A second assembly placing it twice more opens nothing again.
  AssemblyDocumentPtr other(a.block.app.Documents().Add(kAssembly, u"", true));
  ComponentOccurrencesPtr more = other.ComponentDefinition().Occurrences();
  more.Add(a.block.file.u16string(), matrix(a.block, kShift));
  more.Add(a.block.file.u16string(), matrix(a.block, kTurn));
  EXPECT_EQ(a.block.app.Documents().Count(), a.documentsBefore + 3);
  EXPECT_TRUE(ComponentDefinitionPtr(ComponentOccurrencePtr(more.Item(2)).Definition()).Document() == shared);

  MatrixPtr m = a.turned.Transformation();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_DOUBLE_EQ(m.Cell(r + 1, c + 1), kTurn[r][c]) << r << "," << c;
  // Moved: what reads back is what was set, and the mass centre follows.
  a.turned.SetTransformation(matrix(a.block, kShift));
  EXPECT_DOUBLE_EQ(MatrixPtr(a.turned.Transformation()).Cell(1, 4), 10.0);
  a.turned.putTransformation(matrix(a.block, kTurn));
  EXPECT_DOUBLE_EQ(MatrixPtr(a.turned.Transformation()).Cell(2, 4), 20.0);
  a.turned.putGrounded(true);
  EXPECT_TRUE(a.turned.Grounded());
  EXPECT_FALSE(a.shifted.Grounded());
}

// A matrix that is not a rigid motion is refused and nothing is placed or moved; so are a missing
// file and a name taken by the other occurrence.
TEST(Assembly, RefusesNonRigidMatricesMissingFilesAndTakenNames) {
  hostFixtureC fx;
  pairS a(fx);
  const hostMatrixT scaled{{{2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  const hostMatrixT sheared{{{1, 0.01, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  const hostMatrixT mirrored{{{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  // Within 1e-6 of orthonormal: accepted as the cleaned matrix a caller retries with.
  const hostMatrixT nearly{{{1, 1e-7, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  for (const hostMatrixT& bad : {scaled, sheared, mirrored}) {
    EXPECT_EQ(errorOf([&] { a.def.Occurrences().Add(a.block.file.u16string(), matrix(a.block, bad)); }), E_INVALIDARG);
    EXPECT_EQ(errorOf([&] { a.turned.SetTransformation(matrix(a.block, bad)); }), E_INVALIDARG);
  }
  EXPECT_EQ(a.def.Occurrences().Count(), 2);
  EXPECT_DOUBLE_EQ(MatrixPtr(a.turned.Transformation()).Cell(2, 1), 1.0);
  EXPECT_EQ(errorOf([&] { a.def.Occurrences().Add(fx.target("Missing.ipt").u16string(), matrix(a.block, kShift)); }),
            E_INVALIDARG);
  EXPECT_EQ(errorOf([&] { a.turned.putName(u"Block:1"); }), E_INVALIDARG);
  EXPECT_EQ(str(a.turned.Name()), u"Block:2");
  ComponentOccurrencePtr third = a.def.Occurrences().Add(a.block.file.u16string(), matrix(a.block, nearly));
  EXPECT_EQ(str(third.Name()), u"Block:3");
  third.Delete();
  EXPECT_EQ(a.def.Occurrences().Count(), 2);
  EXPECT_EQ(errorOf([&] { third.Name(); }), E_FAIL);
}

// The hole centre of the turned block is found by the assembly's ray search from its axis: a face
// proxy whose cylinder is in assembly space and whose native face is the part's hole face.
TEST(Assembly, RaySearchAnswersProxiesInAssemblySpace) {
  hostFixtureC fx;
  pairS a(fx);
  // Local hole axis point (1, 1, 1) → (−1, 21, 6); local +x → assembly +y.
  auto [hit, at] = a.firstHit({-1, 21, 6}, {0, 1, 0});
  ASSERT_TRUE(hit);
  FaceProxyPtr proxy(hit);
  EXPECT_EQ(proxy.Type(), 0x040029A0);
  EXPECT_EQ(proxy.SurfaceType(), 5891);
  expectNear(at, -1, 21.5, 6, "hit point");
  CylinderPtr hole(proxy.Geometry());
  EXPECT_NEAR(hole.Radius(), 0.5, 1e-9);
  EXPECT_NEAR(std::fabs(UnitVectorPtr(hole.AxisVector()).Z()), 1.0, 1e-12);
  EXPECT_NEAR(PointPtr(hole.BasePoint()).X(), -1.0, 1e-9);
  EXPECT_NEAR(PointPtr(hole.BasePoint()).Y(), 21.0, 1e-9);
  EXPECT_TRUE(ComponentOccurrencePtr(proxy.ContainingOccurrence()) == a.turned);

  // The native face is the one the part's own search finds from the local axis point.
  PartComponentDefinitionPtr part(a.turned.Definition());
  VARIANT found, points;
  VariantInit(&found);
  VariantInit(&points);
  part.FindUsingRay(a.block.tg.CreatePoint(1, 1, 1), a.block.tg.CreateUnitVector(1, 0, 0), 1e-6, &found, &points, true);
  ObjectCollectionPtr local(_variant_t(found, false));
  VariantClear(&points);
  ASSERT_EQ(local.Count(), 1);
  FacePtr native(local.Item(1));
  EXPECT_TRUE(FacePtr(proxy.NativeObject()) == native);
  // One proxy per (occurrence, face): made again, found again.
  VARIANT made;
  VariantInit(&made);
  a.turned.CreateGeometryProxy(native, &made);
  EXPECT_TRUE(FaceProxyPtr(_variant_t(made, false)) == proxy);
  EXPECT_TRUE(a.firstHit({-1, 21, 6}, {0, 1, 0}).first == proxy);
  // Its circular edges are centred on the moved axis, at the moved top and bottom.
  EdgesPtr edges = proxy.Edges();
  int circles = 0;
  for (int i = 1; i <= edges.Count(); ++i) {
    EdgePtr e(edges.Item(i));
    if (e.CurveType() != 5124) continue;
    ++circles;
    PointPtr c = CirclePtr(e.Geometry()).Center();
    EXPECT_NEAR(c.X(), -1, 1e-9);
    EXPECT_NEAR(c.Y(), 21, 1e-9);
    EXPECT_TRUE(std::fabs(c.Z() - 5) < 1e-9 || std::fabs(c.Z() - 7) < 1e-9) << c.Z();
    EXPECT_TRUE(ComponentOccurrencePtr(EdgeProxyPtr(e).ContainingOccurrence()) == a.turned);
  }
  EXPECT_EQ(circles, 2);

  // Planar faces: the nearest of the two blocks, its plane moved.
  struct rayS {
    const char* what;
    hostVec3 from, dir;
    ComponentOccurrencePtr occurrence;
    hostVec3 point, normal;
  } rays[] = {
      {"down onto the shifted block", {12, 2, 50}, {0, 0, -1}, a.shifted, {12, 2, 2}, {0, 0, 1}},
      {"along x into the shifted block's side", {0, 1.5, 1}, {1, 0, 0}, a.shifted, {10, 1.5, 1}, {-1, 0, 0}},
      {"down onto the turned block", {-2, 23, 50}, {0, 0, -1}, a.turned, {-2, 23, 7}, {0, 0, 1}},
      {"along x into the turned block's far side", {-10, 22, 6}, {1, 0, 0}, a.turned, {-3, 22, 6}, {-1, 0, 0}},
  };
  for (const rayS& r : rays) {
    auto [face, point] = a.firstHit(r.from, r.dir);
    ASSERT_TRUE(face) << r.what;
    FaceProxyPtr p(face);
    EXPECT_TRUE(ComponentOccurrencePtr(p.ContainingOccurrence()) == r.occurrence) << r.what;
    expectNear(point, r.point.x, r.point.y, r.point.z, r.what);
    PlanePtr plane(p.Geometry());
    UnitVectorPtr n = plane.Normal();
    EXPECT_NEAR(n.X(), r.normal.x, 1e-12) << r.what;
    EXPECT_NEAR(n.Y(), r.normal.y, 1e-12) << r.what;
    EXPECT_NEAR(n.Z(), r.normal.z, 1e-12) << r.what;
  }
  EXPECT_FALSE(a.firstHit({100, 100, 100}, {0, 0, 1}).first);
}

// Work geometry of the definition seen through an occurrence.
TEST(Assembly, WorkGeometryProxiesAreMoved) {
  hostFixtureC fx;
  pairS a(fx);
  PartComponentDefinitionPtr part(a.turned.Definition());
  VARIANT made;
  VariantInit(&made);
  a.turned.CreateGeometryProxy(part.WorkPlanes().Item(2), &made);  // XZ: normal local +y
  WorkPlaneProxyPtr xz(_variant_t(made, false));
  PlanePtr plane = xz.Plane();
  expectNear(plane.RootPoint(), 0, 20, 5, "XZ root");
  EXPECT_NEAR(UnitVectorPtr(plane.Normal()).X(), -1, 1e-12);
  EXPECT_TRUE(WorkPlanePtr(xz.NativeObject()) == WorkPlanePtr(part.WorkPlanes().Item(2)));
  VariantInit(&made);
  a.turned.CreateGeometryProxy(part.WorkAxes().Item(1), &made);  // X axis → assembly +y
  LinePtr x = WorkAxisProxyPtr(_variant_t(made, false)).Line();
  EXPECT_NEAR(UnitVectorPtr(x.Direction()).Y(), 1, 1e-12);
  VariantInit(&made);
  a.turned.CreateGeometryProxy(part.WorkPoints().Item(1), &made);
  expectNear(WorkPointProxyPtr(_variant_t(made, false)).Point(), 0, 20, 5, "origin");
  // An entity of another document is refused.
  EXPECT_EQ(errorOf([&] {
              VARIANT out;
              VariantInit(&out);
              a.turned.CreateGeometryProxy(a.def.WorkPlanes().Item(1), &out);
            }),
            E_INVALIDARG);
}

// Saved: the occurrences and matrices in the XML; the STEP file holds both placed blocks; opened
// again (the definition reopened from its file): the same occurrences, matrices and mass.
TEST(Assembly, SavesPlacedBodiesAndOpensAgain) {
  hostFixtureC fx;
  pairS a(fx);
  const double mass = a.def.MassProperties().Mass();
  EXPECT_TRUE(nearRel(a.def.MassProperties().Volume(), 2 * kBlockVolume, 1e-9));
  const std::filesystem::path file = fx.target("Pair.iam");
  a.doc.SaveAs(file.u16string(), false);

  savedDocC saved(file);
  ASSERT_TRUE(saved.ok()) << saved.error();
  ASSERT_EQ(saved.doc().occurrences.size(), 2u);
  EXPECT_EQ(saved.doc().occurrences[0].name, u"Block:1");
  EXPECT_EQ(saved.doc().occurrences[1].file, std::filesystem::absolute(a.block.file).u16string());
  EXPECT_EQ(saved.doc().occurrences[0].matrix, kShift);
  EXPECT_EQ(saved.doc().occurrences[1].matrix, kTurn);
  const auto step = saved.stepSummary();
  ASSERT_TRUE(step.ok()) << step.message;
  EXPECT_EQ(step.value.solids, 2);
  EXPECT_TRUE(nearRel(step.value.volume, 2 * kBlockVolume, 1e-6)) << step.value.volume;
  // Boxes: [10, 14] × [0, 3] × [0, 2] and [−3, 0] × [20, 24] × [5, 7].
  EXPECT_NEAR(step.value.box.min.x, -3, 1e-6);
  EXPECT_NEAR(step.value.box.min.y, 0, 1e-6);
  EXPECT_NEAR(step.value.box.min.z, 0, 1e-6);
  EXPECT_NEAR(step.value.box.max.x, 14, 1e-6);
  EXPECT_NEAR(step.value.box.max.y, 24, 1e-6);
  EXPECT_NEAR(step.value.box.max.z, 7, 1e-6);
  // A viewer sees the assembly's product and one component per occurrence, each named after its
  // document.
  const auto products = stepread::read(file.parent_path() / saved.doc().stepName);
  ASSERT_TRUE(products.read);
  EXPECT_EQ(products.name, "Pair");
  EXPECT_EQ(products.components, (std::vector<std::string>{"Block", "Block"}));

  a.doc.Close(true);
  for (int i = a.block.app.Documents().Count(); i >= 1; --i) DocumentPtr(a.block.app.Documents().Item(i)).Close(true);
  AssemblyDocumentPtr opened(a.block.app.Documents().Open(file.u16string(), true));
  AssemblyComponentDefinitionPtr def = opened.ComponentDefinition();
  ASSERT_EQ(def.Occurrences().Count(), 2);
  ComponentOccurrencePtr turned(def.Occurrences().Item(u"Block:2"));
  MatrixPtr m = turned.Transformation();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_DOUBLE_EQ(m.Cell(r + 1, c + 1), kTurn[r][c]);
  EXPECT_TRUE(nearRel(def.MassProperties().Mass(), mass, 1e-6));
  EXPECT_EQ(str(def.Occurrences().Add(a.block.file.u16string(), matrix(a.block, kShift)).Name()), u"Block:3");
}

// A sub-assembly: its occurrences are seen through the top occurrence, transformations compose.
TEST(Assembly, SubOccurrencesComposeTransformations) {
  hostFixtureC fx;
  pairS a(fx);
  const std::filesystem::path pair = fx.target("Pair.iam");
  a.doc.SaveAs(pair.u16string(), false);
  AssemblyDocumentPtr top(a.block.app.Documents().Add(kAssembly, u"", true));
  AssemblyComponentDefinitionPtr def = top.ComponentDefinition();
  const hostMatrixT up{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 100}, {0, 0, 0, 1}}};
  ComponentOccurrencePtr occ = def.Occurrences().Add(pair.u16string(), matrix(a.block, up));
  EXPECT_EQ(str(occ.Name()), u"Pair:1");
  ComponentOccurrencesPtr subs = occ.SubOccurrences();
  ASSERT_EQ(subs.Count(), 2);
  ComponentOccurrencePtr turned(subs.Item(2));
  EXPECT_DOUBLE_EQ(MatrixPtr(turned.Transformation()).Cell(3, 4), 105.0);
  EXPECT_TRUE(nearRel(def.MassProperties().Volume(), 2 * kBlockVolume, 1e-9));
  VARIANT found, points;
  VariantInit(&found);
  VariantInit(&points);
  def.FindUsingRay(a.block.tg.CreatePoint(-1, 21, 106), a.block.tg.CreateUnitVector(0, 1, 0), 1e-6, &found, &points, true);
  ObjectCollectionPtr hits(_variant_t(found, false));
  VariantClear(&points);
  ASSERT_EQ(hits.Count(), 1);
  FaceProxyPtr proxy(hits.Item(1));
  EXPECT_TRUE(ComponentOccurrencePtr(proxy.ContainingOccurrence()) == turned);
  EXPECT_NEAR(PointPtr(CylinderPtr(proxy.Geometry()).BasePoint()).Y(), 21, 1e-9);
  EXPECT_EQ(errorOf([&] { subs.Add(a.block.file.u16string(), matrix(a.block, up)); }), E_FAIL);
  // An assembly cannot place itself, nor an assembly that places it.
  EXPECT_EQ(errorOf([&] { a.def.Occurrences().Add(pair.u16string(), matrix(a.block, up)); }), E_INVALIDARG);
  top.SaveAs(fx.target("Top.iam").u16string(), false);
  EXPECT_EQ(errorOf([&] { a.def.Occurrences().Add(fx.target("Top.iam").u16string(), matrix(a.block, up)); }), E_INVALIDARG);
  EXPECT_EQ(a.def.Occurrences().Count(), 2);
}

}  // namespace

namespace {

// Minimum distances between placed entities, each where its occurrence puts it.
TEST(Assembly, MeasuresPlacedEntities) {
  hostFixtureC fx;
  pairS a(fx);
  MeasureToolsPtr measure = a.block.app.MeasureTools();
  // The blocks' boxes [10, 14] × [0, 3] × [0, 2] and [−3, 0] × [20, 24] × [5, 7]: nearest corners
  // (10, 3, 2) and (0, 20, 5).
  EXPECT_NEAR(measure.GetMinimumDistance(a.shifted, a.turned), std::sqrt(100.0 + 289.0 + 9.0), 1e-7);
  // The shifted block's top face (z = 2) and a point 8 above it.
  auto [top, at] = a.firstHit({12, 2, 50}, {0, 0, -1});
  EXPECT_NEAR(measure.GetMinimumDistance(top, a.block.tg.CreatePoint(12, 1.5, 10)), 8.0, 1e-9);
  // Hole circles measured at their centres: the shifted block's top one at (11, 1, 2), the turned
  // block's bottom one at (−1, 21, 5).
  auto circleAt = [&](hostVec3 from, hostVec3 dir, double z) {
    EdgesPtr edges = FaceProxyPtr(a.firstHit(from, dir).first).Edges();
    for (int i = 1; i <= edges.Count(); ++i) {
      EdgePtr e(edges.Item(i));
      if (e.CurveType() == 5124 && std::fabs(PointPtr(CirclePtr(e.Geometry()).Center()).Z() - z) < 1e-9) return e;
    }
    return EdgePtr();
  };
  EdgePtr shiftedTop = circleAt({11, 1, 1}, {1, 0, 0}, 2);
  EdgePtr turnedBottom = circleAt({-1, 21, 6}, {0, 1, 0}, 5);
  ASSERT_TRUE(shiftedTop && turnedBottom);
  EXPECT_NEAR(measure.GetMinimumDistance(shiftedTop, turnedBottom, 24835, 24835), std::sqrt(144.0 + 400.0 + 9.0), 1e-9);
}

}  // namespace

namespace {

// A table-driven assembly: rows written through the worksheet, a member saved as "<name>.iam" in
// the member cache folder, placing what the factory assembly places.
TEST(Assembly, TableDrivenAssemblyMakesAssemblyMembers) {
  hostFixtureC fx;
  pairS a(fx);
  a.doc.SaveAs(fx.target("Pair.iam").u16string(), false);
  EXPECT_FALSE(a.def.IsiAssemblyFactory());
  iPartFactoryPtr factory = a.def.CreateFactory();
  {
    IDispatchPtr sheet(factory.ExcelWorkSheet().GetInterfacePtr());
    excelKit::writerS writer;
    EXPECT_TRUE(writer.writeColumn(sheet, 1, 2, {u"Pair-A", u"Pair-B"}));
    EXPECT_TRUE(writer.writeColumn(sheet, 2, 2, {u"PA", u"PB"}));
    EXPECT_TRUE(writer.close(sheet));
  }
  EXPECT_TRUE(a.def.IsiAssemblyFactory());
  CollectionPtr rows = a.def.iAssemblyFactory().TableRows();
  ASSERT_EQ(rows.Count(), 2);
  iPartTableRowPtr second(rows.Item(2));
  EXPECT_EQ(str(second.MemberName()), u"Pair-B");
  EXPECT_EQ(str(second.MemberFileName()), u"Pair-B.iam");
  factory.CreateMember(_variant_t(2L));
  const std::filesystem::path member = std::filesystem::path(str(factory.MemberCacheDir())) / u"Pair-B.iam";
  EXPECT_EQ(member, fx.target("Pair") / "Pair-B.iam");
  savedDocC saved(member);
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(saved.doc().type, "assembly");
  ASSERT_EQ(saved.doc().occurrences.size(), 2u);
  EXPECT_EQ(saved.doc().occurrences[1].matrix, kTurn);
  EXPECT_EQ(str(_bstr_t(saved.property(u"Design Tracking Properties", u"Part Number"))), u"PB");
}

}  // namespace

namespace {

// A sketch point of an open part seen through its occurrence: its native point and occurrence.
TEST(Assembly, SketchPointProxyGivesItsNativePoint) {
  hostFixtureC fx;
  partS p(fx);
  PlanarSketchPtr sketch = p.sketch(p.plane(3));
  SketchPointPtr point = sketch.SketchPoints().Add(p.tg.CreatePoint2d(1, 1), true);
  p.extrude(p.rectangle(p.plane(3), 0, 0, 2, 2), 1.0);
  p.doc.SaveAs(fx.target("Marked.ipt").u16string(), false);
  AssemblyDocumentPtr doc(p.app.Documents().Add(kAssembly, u"", true));
  ComponentOccurrencePtr occ = doc.ComponentDefinition().Occurrences().Add(fx.target("Marked.ipt").u16string(), matrix(p, kTurn));
  VARIANT made;
  VariantInit(&made);
  occ.CreateGeometryProxy(point, &made);
  SketchPointProxyPtr proxy(_variant_t(made, false));
  EXPECT_EQ(proxy.Type(), 0x05002970);
  EXPECT_TRUE(SketchPointPtr(proxy.NativeObject()) == point);
  EXPECT_TRUE(ComponentOccurrencePtr(proxy.ContainingOccurrence()) == occ);
  occ.Delete();
  EXPECT_EQ(errorOf([&] { proxy.NativeObject(); }), E_FAIL);
}

}  // namespace
