// Evaluators of faces and edges seen through an occurrence: points, normals, end points and boxes
// in assembly space, parameters those of the native entity, following the occurrence when it
// moves.
#include <gtest/gtest.h>

#include "platform/inventor/testing/part_calls.h"
#include "platform/inventor/testing/part_kit.h"

using namespace inventor;

namespace {

using namespace hostPartKit;

// Turned 90° about z, then moved by (0, 20, 5): a local (x, y, z) lands at (−y, x + 20, z + 5).
constexpr hostMatrixT kTurn{{{0, -1, 0, 0}, {1, 0, 0, 20}, {0, 0, 1, 5}, {0, 0, 0, 1}}};
constexpr hostMatrixT kShift{{{1, 0, 0, 10}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

std::vector<double> out(const std::function<void(VARIANT*)>& call) {
  VARIANT v;
  VariantInit(&v);
  call(&v);
  std::vector<double> r = arrayOf<double>(v);
  VariantClear(&v);
  return r;
}

void expectPoint(const std::vector<double>& got, double x, double y, double z, const char* what) {
  ASSERT_EQ(got.size(), 3u) << what;
  EXPECT_NEAR(got[0], x, 1e-9) << what;
  EXPECT_NEAR(got[1], y, 1e-9) << what;
  EXPECT_NEAR(got[2], z, 1e-9) << what;
}

TEST(ProxyEvaluators, AnswerInAssemblySpaceWithTheNativeParameters) {
  hostFixtureC fx;
  partS block(fx);
  block.extrude(block.rectangle(block.plane(3), 0, 0, 4, 3), 2.0);  // 4 × 3 × 2 on the origin
  const std::filesystem::path file = fx.target("Block.ipt");
  block.doc.SaveAs(file.u16string(), false);
  AssemblyDocumentPtr doc(block.app.Documents().Add(kAssembly, u"", true));
  AssemblyComponentDefinitionPtr def = doc.ComponentDefinition();
  MatrixPtr m = block.tg.CreateMatrix();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.SetCell(r + 1, c + 1, kTurn[r][c]);
  ComponentOccurrencePtr occ = def.Occurrences().Add(file.u16string(), m);

  // The side x = 0 (outward normal −x): in the assembly the plane y = 0 with normal −y.
  FacePtr side = block.firstHit({-10, 1, 1}, {1, 0, 0});
  ASSERT_TRUE(side);
  VARIANT made;
  VariantInit(&made);
  occ.CreateGeometryProxy(side, &made);
  FaceProxyPtr proxy(_variant_t(made, false));
  SurfaceEvaluatorPtr native = side.Evaluator(), placed = proxy.Evaluator();
  Box2dPtr range = placed.ParamRangeRect();
  const double u = (range.MinPoint().X() + range.MaxPoint().X()) / 2, v = (range.MinPoint().Y() + range.MaxPoint().Y()) / 2;
  EXPECT_DOUBLE_EQ(u, (Box2dPtr(native.ParamRangeRect()).MinPoint().X() + Box2dPtr(native.ParamRangeRect()).MaxPoint().X()) / 2);
  const auto local = out([&](VARIANT* r) { native.GetPointAtParam(doubles({u, v}), r); });
  ASSERT_EQ(local.size(), 3u);
  EXPECT_NEAR(local[0], 0, 1e-9);  // on x = 0
  expectPoint(out([&](VARIANT* r) { placed.GetPointAtParam(doubles({u, v}), r); }), -local[1], local[0] + 20, local[2] + 5,
              "point");
  expectPoint(out([&](VARIANT* r) { placed.GetNormal(doubles({u, v}), r); }), 0, -1, 0, "normal");
  EXPECT_TRUE(placed.IsParamOnFace(doubles({u, v})));
  // The face's box: x 0, y 0..3, z 0..2 → x −3..0, y 20, z 5..7.
  BoxPtr box = placed.RangeBox();
  expectPoint({box.MinPoint().X(), box.MinPoint().Y(), box.MinPoint().Z()}, -3, 20, 5, "box min");
  expectPoint({box.MaxPoint().X(), box.MaxPoint().Y(), box.MaxPoint().Z()}, 0, 20, 7, "box max");

  // An edge of it: end points placed, a placed point gives back the native parameter.
  EdgeProxyPtr edge(proxy.Edges().Item(1));
  EdgePtr nativeEdge(edge.NativeObject());
  CurveEvaluatorPtr ne = nativeEdge.Evaluator(), pe = edge.Evaluator();
  std::vector<double> a, b;
  {
    VARIANT s, t;
    VariantInit(&s);
    VariantInit(&t);
    ne.GetEndPoints(&s, &t);
    a = arrayOf<double>(s);
    VariantClear(&s);
    VariantClear(&t);
  }
  VARIANT s, t;
  VariantInit(&s);
  VariantInit(&t);
  pe.GetEndPoints(&s, &t);
  expectPoint(arrayOf<double>(s), -a[1], a[0] + 20, a[2] + 5, "edge start");
  VariantClear(&s);
  VariantClear(&t);
  VARIANT lo, hi;
  VariantInit(&lo);
  VariantInit(&hi);
  ne.GetParamExtents(&lo, &hi);
  const double mid = (_variant_t(lo, false).operator double() + _variant_t(hi, false).operator double()) / 2;
  const auto at = out([&](VARIANT* r) { pe.GetPointAtParam(doubles({mid}), r); });
  ASSERT_EQ(at.size(), 3u);
  VARIANT guesses, params;
  VariantInit(&guesses);
  VariantInit(&params);
  pe.GetParamAtPoint(doubles({at[0], at[1], at[2]}), &guesses, &params);
  const auto back = arrayOf<double>(params);
  VariantClear(&guesses);
  VariantClear(&params);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_NEAR(back[0], mid, 1e-9);

  // The occurrence moved: the same evaluator answers where it is now.
  MatrixPtr shift = block.tg.CreateMatrix();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) shift.SetCell(r + 1, c + 1, kShift[r][c]);
  occ.SetTransformation(shift);
  expectPoint(out([&](VARIANT* r) { placed.GetPointAtParam(doubles({u, v}), r); }), local[0] + 10, local[1], local[2],
              "point after the move");
  expectPoint(out([&](VARIANT* r) { placed.GetNormal(doubles({u, v}), r); }), -1, 0, 0, "normal after the move");
  // Deleted: the evaluator fails as deleted.
  occ.Delete();
  EXPECT_EQ(errorOf([&] { out([&](VARIANT* r) { placed.GetPointAtParam(doubles({u, v}), r); }); }), E_FAIL);
}

}  // namespace
