// Part geometry through the client wrappers: parts built by sketch, profile and feature calls,
// saved with their STEP file, B-rep queries, face identity through later features, and aborted
// transactions.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

#include "platform/inventor/testing/inspect_run.h"
#include "platform/inventor/testing/part_kit.h"

using namespace inventor;

namespace {

using namespace hostPartKit;

// ---- the three parts, saved and read back ----

struct builtPartS {
  // It labels the trace of a failing case and is also the stem of the saved file's name, so it has
  // to be unique within the table and valid in a file name.
  const char* name;
  std::function<double(partS&)> build;  // builds the part, returns its analytic volume
};

// Each build makes exactly one feature in an empty part, which the checks on the first feature and
// on the saved feature count rely on. The order matters too: the curved-face test takes the ball
// as kParts[1].
const builtPartS kParts[] = {
    {"TaperedBlock",
     [](partS& p) {
       // The positive taper makes the section grow with height. At height z each side has moved
       // out by z·tan 5°, so the 40 × 20 rectangle measures (40 + 2z·tan 5°) by (20 + 2z·tan 5°).
       p.def.Features().ExtrudeFeatures().AddByDistanceExtent(p.rectangle(p.plane(3), 0, 0, 40, 20), 10.0, kPositive,
                                                              kJoin, u"5 deg");
       // How far each side has moved out at the full height of 10, about 0.875, which makes the
       // top about 41.75 × 21.75.
       const double t = 10 * std::tan(5 * std::numbers::pi / 180);
       // The prismatoid rule h/6 · (bottom + 4 · middle + top) is exact here because the section's
       // area is quadratic in the height. At half height each side has moved by t/2, so the middle
       // section is (40 + t) by (20 + t). The result is about 8535.
       return 10.0 / 6 * (800 + 4 * (40 + t) * (20 + t) + (40 + 2 * t) * (20 + 2 * t));
     }},
    {"QuarterBall",
     [](partS& p) {
       PlanarSketchPtr s = p.sketch(p.plane(3));
       // A half circle from (5, 0) over (0, 5) to (−5, 0). It is open by itself; the line below,
       // drawn between the same end coordinates, closes it into a profile.
       s.SketchArcs().AddByThreePoints(p.tg.CreatePoint2d(5, 0), p.tg.CreatePoint2d(0, 5), p.tg.CreatePoint2d(-5, 0));
       SketchLinePtr diameter = s.SketchLines().AddByTwoPoints(p.tg.CreatePoint2d(-5, 0), p.tg.CreatePoint2d(5, 0));
       // The diameter is both an edge of the profile and the axis of revolution, so the solid
       // reaches the axis and has no bore.
       p.def.Features().RevolveFeatures().AddByAngle(s.Profiles().AddForSolid(), diameter, u"90 deg", kPositive, kJoin);
       // A full turn of the half disc gives a ball of 4/3 · π · 125. A turn of 90° is a quarter of
       // that, π · 125 / 3, about 130.9.
       return std::numbers::pi * 125.0 / 3.0;
     }},
    {"LoftFrustum",
     [](partS& p) {
       ProfilePtr bottom = p.circle(p.plane(3), 0, 0, 4);
       WorkPlanePtr top = p.def.WorkPlanes().AddByPlaneAndOffset(p.plane(3), 10.0);
       ProfilePtr upper = p.circle(top, 0, 0, 2);
       ObjectCollectionPtr sections = p.app.TransientObjects().CreateObjectCollection();
       // The sections go in from bottom to top, in the order in which the loft is to pass through
       // them.
       sections.Add(bottom);
       sections.Add(upper);
       LoftFeaturesPtr lofts = p.def.Features().LoftFeatures();
       lofts.Add(lofts.CreateLoftDefinition(sections, kJoin));
       // A frustum's volume is πh/3 · (R² + Rr + r²). With R = 4, r = 2 and h = 10 the bracket is
       // 16 + 8 + 4 = 28, giving about 293.2.
       return std::numbers::pi * 10.0 / 3.0 * (16 + 8 + 4);
     }},
};

// Measures each part three ways against the same analytic value: in the open model, in the
// geometry stored with the saved part, and in the STEP file. An error common to all three still
// shows, since the expected number comes from a formula and not from another measurement.
TEST(PartGeometry, SavedVolumesAreAnalyticAndTheStepFileReadsBackTheSame) {
  hostFixtureC fx;
  for (const builtPartS& c : kParts) {
    SCOPED_TRACE(c.name);
    // A new part for each case keeps the feature count at 1; features of an earlier case would
    // spoil both the count and the volume.
    partS p(fx);
    const double analytic = c.build(p);
    EXPECT_TRUE(nearRel(p.volume(), analytic, 1e-9)) << p.volume() << " vs " << analytic;
    EXPECT_EQ(PartFeaturePtr(p.def.Features().Item(1)).HealthStatus(), 0x2E02);
    const auto file = fx.target(std::string(c.name) + ".ipt");
    p.doc.SaveAs(file.u16string(), false);

    savedDocC saved(file);
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(saved.doc().features, 1);
    const auto summary = saved.geometry();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->solids, 1);
    EXPECT_TRUE(nearRel(summary->volume, analytic, 1e-9)) << summary->volume;
    const auto step = saved.stepSummary();
    ASSERT_TRUE(step.ok()) << step.message;
    EXPECT_TRUE(nearRel(step.value.volume, analytic, 1e-9)) << step.value.volume;
    // Pairs the minimum corners and then the maximum corners of the two boxes. Volume alone would
    // not notice a solid that was moved or turned on its way into the STEP file; the corners
    // would.
    for (auto [a, b] : {std::pair{step.value.box.min, summary->box.min}, std::pair{step.value.box.max, summary->box.max}}) {
      EXPECT_NEAR(a.x, b.x, 1e-9);
      EXPECT_NEAR(a.y, b.y, 1e-9);
      EXPECT_NEAR(a.z, b.z, 1e-9);
    }
    // korvhost inspect prints the summary.
    const inspectS inspect = inspectSaved(KORV_TEST_KORVHOST, file);
    ASSERT_TRUE(inspect.ran);
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED has to be tested first. A
    // run ended by a signal fails here as well.
    EXPECT_TRUE(WIFEXITED(inspect.status) && WEXITSTATUS(inspect.status) == 0) << inspect.output;
    EXPECT_NE(inspect.output.find("geometry: 1 solids"), std::string::npos) << inspect.output;
    EXPECT_NE(inspect.output.find("features: 1"), std::string::npos) << inspect.output;
  }
}

// Covers both ends of the link between a part and its STEP file: a part with nothing to export
// names no STEP file, and a part whose STEP file has changed since the save is refused.
TEST(PartGeometry, PartsWithoutSolidsSaveWithoutStepAndTheReaderChecksTheStepFile) {
  hostFixtureC fx;
  partS empty(fx);
  empty.doc.SaveAs(fx.target("Empty.ipt").u16string(), false);
  savedDocC none(fx.target("Empty.ipt"));
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_TRUE(none.doc().stepName.empty());

  partS block(fx);
  block.extrude(block.rectangle(block.plane(3), 0, 0, 2, 2), 1.0);
  block.doc.SaveAs(fx.target("Block.ipt").u16string(), false);
  // The untouched file has to read well first. Otherwise the refusal below could have some other
  // cause than the appended bytes.
  ASSERT_TRUE(savedDocC(fx.target("Block.ipt")).ok());
  {
    // The STEP file lies beside the part, named by adding .stp to the whole file name. Append mode
    // leaves the original content in place, so the extra bytes at the end are the only difference.
    std::FILE* f = std::fopen(fx.target("Block.ipt.stp").c_str(), "ab");
    ASSERT_TRUE(f);
    std::fputs("tampered", f);
    // Closing flushes the buffered text to disk; the reader below must not open the file before
    // that.
    std::fclose(f);
  }
  savedDocC tampered(fx.target("Block.ipt"));
  EXPECT_FALSE(tampered.ok());
}

// ---- B-rep queries on a 40 x 20 x 10 block ----

TEST(PartGeometry, BRepCaseTable) {
  hostFixtureC fx;
  partS p(fx);
  // A text distance carries its own unit, while plain numbers are in centimetres. 100 mm is
  // therefore 10, and the volume is 40 · 20 · 10 = 8000.
  p.extrude(p.rectangle(p.plane(3), 0, 0, 40, 20), u"100 mm");
  EXPECT_NEAR(p.volume(), 8000, 1e-9);

  SurfaceBodiesPtr bodies = p.def.SurfaceBodies();
  ASSERT_EQ(bodies.Count(), 1);
  SurfaceBodyPtr body(bodies.Item(1));
  FacesPtr faces = body.Faces();
  ASSERT_EQ(faces.Count(), 6);
  EXPECT_EQ(body.Edges().Count(), 12);
  // The middle of the block. For a convex solid a face's normal points outward exactly when its
  // product with the vector from an inner point to the face is positive.
  const vecS centre{20, 10, 5};
  std::vector<int32_t> keys;
  for (int i = 1; i <= 6; ++i) {
    SCOPED_TRACE(i);
    FacePtr f(faces.Item(i));
    EXPECT_EQ(f.SurfaceType(), 5890);
    keys.push_back(f.TransientKey());
    // Outward normal at the middle of the parameter range; evaluator and closest point agree.
    SurfaceEvaluatorPtr ev = f.Evaluator();
    Box2dPtr range = ev.ParamRangeRect();
    // The middle of the parameter rectangle lies well inside a rectangular face, away from the
    // edges, where a rounding could decide whether a parameter counts as on the face.
    const double u = (range.MinPoint().X() + range.MaxPoint().X()) / 2;
    const double v = (range.MinPoint().Y() + range.MaxPoint().Y()) / 2;
    VARIANT pts, normals;
    VariantInit(&pts);
    VariantInit(&normals);
    ev.GetPointAtParam(doubles({u, v}), &pts);
    ev.GetNormal(doubles({u, v}), &normals);
    const auto pt = arrayOf<double>(pts);
    const auto n = arrayOf<double>(normals);
    // The arrays belong to the VARIANTs and are released here, so pt and n must already hold their
    // own values.
    VariantClear(&pts);
    VariantClear(&normals);
    ASSERT_EQ(pt.size(), 3u);
    ASSERT_EQ(n.size(), 3u);
    // For the top face the point is (20, 10, 10) and the normal (0, 0, 1), giving 1 · (10 − 5) =
    // 5. An inward normal would give −5.
    EXPECT_GT(n[0] * (pt[0] - centre.x) + n[1] * (pt[1] - centre.y) + n[2] * (pt[2] - centre.z), 0);
    EXPECT_TRUE(ev.IsParamOnFace(doubles({u, v})));
    // Goes one unit out along the normal and asks for the way back. On a flat face the nearest
    // point is the foot of that normal, the point it started from.
    const vecS back = vecOf(f.GetClosestPointTo(p.tg.CreatePoint(pt[0] + n[0], pt[1] + n[1], pt[2] + n[2])));
    EXPECT_NEAR(back.x, pt[0], 1e-9);
    EXPECT_NEAR(back.y, pt[1], 1e-9);
    EXPECT_NEAR(back.z, pt[2], 1e-9);
    PlanePtr plane(f.Geometry());
    const vecS pn = vecOf(plane.Normal());
    // Two unit vectors have a product of 1 only if they point the same way. This shows that the
    // plane's own normal is outward too, since an opposite one would give −1.
    EXPECT_NEAR(pn.x * n[0] + pn.y * n[1] + pn.z * n[2], 1, 1e-12);
    EXPECT_EQ(f.Edges().Count(), 4);
    EXPECT_TRUE(PartFeaturePtr(f.CreatedByFeature()) == PartFeaturePtr(p.def.Features().Item(1)));
  }
  // std::unique drops only neighbouring duplicates, so the keys are sorted first. It returns the
  // old end exactly when no two faces share a key.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(std::unique(keys.begin(), keys.end()), keys.end());

  // Ray: the first hit is the top face; all hits give the body first.
  FacePtr top = p.faceBelow(10, 10, 50);
  ASSERT_TRUE(top);
  EXPECT_NEAR(vecOf(top.PointOnFace()).z, 10, 1e-9);
  EXPECT_NEAR(vecOf(PlanePtr(top.Geometry()).Normal()).z, 1, 1e-12);
  VARIANT found, points;
  VariantInit(&found);
  VariantInit(&points);
  // The last argument chooses between all hits (false) and the first one only (true).
  p.def.FindUsingRay(p.tg.CreatePoint(10, 10, 50), p.tg.CreateUnitVector(0, 0, -1), 0.001, &found, &points, false);
  // Passing false makes the _variant_t take over the VARIANT's reference instead of copying it. A
  // VARIANT wrapped this way must not be cleared again, only initialised before its next use.
  ObjectCollectionPtr all(_variant_t(found, false));
  ObjectCollectionPtr at(_variant_t(points, false));
  ASSERT_GE(all.Count(), 1);
  EXPECT_EQ(all.Item(1).Type(), 0x04002D30);
  EXPECT_NEAR(vecOf(PointPtr(at.Item(1))).z, 10, 1e-9);
  VariantInit(&found);
  VariantInit(&points);
  // This ray passes beside the 40 × 20 block. A miss is an empty collection, not an error.
  p.def.FindUsingRay(p.tg.CreatePoint(100, 100, 50), p.tg.CreateUnitVector(0, 0, -1), 0.001, &found, &points, true);
  EXPECT_EQ(ObjectCollectionPtr(_variant_t(found, false)).Count(), 0);
  VariantClear(&points);
  // A ray started a rounding below the top meets it within the proximity tolerance, not without.
  for (const double tolerance : {1e-6, 0.0}) {
    VariantInit(&found);
    VariantInit(&points);
    // Doubles near 10 are about 1.8e-15 apart, so this start is a single step below the top. With
    // tolerance 1e-6 the first hit is still the top face. With 0 the top lies behind the start and
    // the ray goes on to the bottom face, so there is one hit in both cases and only its identity
    // differs.
    p.def.FindUsingRay(p.tg.CreatePoint(10, 10, 10 - 2e-15), p.tg.CreateUnitVector(0, 0, -1), tolerance, &found,
                       &points, true);
    VariantClear(&points);
    ObjectCollectionPtr first(_variant_t(found, false));
    ASSERT_EQ(first.Count(), 1) << tolerance;
    EXPECT_EQ(FacePtr(first.Item(1)) == top, tolerance > 0) << tolerance;
  }

  // Closest point, measure, facets of the planar top: 4 nodes, 2 triangles, 1-based indices.
  const vecS c = vecOf(top.GetClosestPointTo(p.tg.CreatePoint(10, 10, 30)));
  EXPECT_NEAR(c.z, 10, 1e-9);
  EXPECT_NEAR(p.app.MeasureTools().GetMinimumDistance(top, p.tg.CreatePoint(10, 10, 15)), 5, 1e-9);
  VARIANT vc, fc, coords, norms, indices;
  for (VARIANT* v : {&vc, &fc, &coords, &norms, &indices}) VariantInit(v);
  // Four corners with three coordinates each make 12 numbers, and two triangles with three corners
  // each make 6 indices.
  top.CalculateFacets(0.01, &vc, &fc, &coords, &norms, &indices);
  EXPECT_EQ(_variant_t(vc, false).operator LONG(), 4);
  EXPECT_EQ(_variant_t(fc, false).operator LONG(), 2);
  const auto idx = arrayOf<LONG>(indices);
  ASSERT_EQ(idx.size(), 6u);
  for (LONG i : idx) EXPECT_TRUE(i >= 1 && i <= 4) << i;
  EXPECT_EQ(arrayOf<double>(coords).size(), 12u);
  // Only the three arrays are cleared here; the two counts were already taken over by the
  // _variant_t temporaries above.
  for (VARIANT* v : {&coords, &norms, &indices}) VariantClear(v);

  // Edges: straight, of the block's lengths, end points through the evaluator.
  EdgesPtr edges = top.Edges();
  for (int i = 1; i <= edges.Count(); ++i) {
    EdgePtr e(edges.Item(i));
    EXPECT_EQ(e.CurveType(), 5126);
    VARIANT a, b;
    VariantInit(&a);
    VariantInit(&b);
    e.Evaluator().GetEndPoints(&a, &b);
    const auto s = arrayOf<double>(a), t = arrayOf<double>(b);
    VariantClear(&a);
    VariantClear(&b);
    ASSERT_EQ(s.size(), 3u);
    const double len = std::hypot(t[0] - s[0], t[1] - s[1], t[2] - s[2]);
    // The top is bounded by two edges of 40 and two of 20, and the order in which they come is not
    // assumed.
    EXPECT_TRUE(std::fabs(len - 40) < 1e-9 || std::fabs(len - 20) < 1e-9) << len;
    EXPECT_NEAR(s[2], 10, 1e-9);
    // In a closed solid an edge is shared by exactly two faces, here the top and one side.
    EXPECT_EQ(e.Faces().Count(), 2);
  }
  const vecS lo = vecOf(p.def.RangeBox().MinPoint()), hi = vecOf(p.def.RangeBox().MaxPoint());
  EXPECT_NEAR(lo.x, 0, 1e-9);
  EXPECT_NEAR(hi.x, 40, 1e-9);
  EXPECT_NEAR(hi.z, 10, 1e-9);
}

// Curved faces and edges: a hole's cylinder with its circles, a quarter ball's sphere; curve
// evaluator round trips on a circle.
TEST(PartGeometry, CurvedFacesAndEdgesAnswerTheirGeometry) {
  hostFixtureC fx;
  partS p(fx);
  p.extrude(p.rectangle(p.plane(3), 0, 0, 10, 6), 2.0);
  // The cut runs to both sides of the sketch plane and past the plate's thickness of 2. The hole
  // therefore goes right through, and its wall ends in a circle at each side.
  p.extrude(p.circle(p.plane(3), 5, 3, 1), 10.0, kCut, kSymmetric);
  FacesPtr faces = SurfaceBodyPtr(p.def.SurfaceBodies().Item(1)).Faces();
  int cylinders = 0;
  for (int i = 1; i <= faces.Count(); ++i) {
    FacePtr f(faces.Item(i));
    if (f.SurfaceType() != 5891) continue;
    ++cylinders;
    CylinderPtr c(f.Geometry());
    EXPECT_NEAR(c.Radius(), 1, 1e-12);
    EXPECT_NEAR(std::fabs(vecOf(c.AxisVector()).z), 1, 1e-12);
    // The outward normal of a hole's wall points into the hole, towards the axis.
    const vecS on = vecOf(f.PointOnFace());
    // The asked point lies on the axis, equally far from the whole wall, so any point of that
    // circle is a correct answer. Only its distance of 1 from the axis can be checked, not its
    // position.
    const vecS near = vecOf(f.GetClosestPointTo(p.tg.CreatePoint(5, 3, on.z)));
    EXPECT_NEAR(std::hypot(near.x - 5, near.y - 3), 1, 1e-9);
    EdgesPtr edges = f.Edges();
    int circles = 0;
    for (int k = 1; k <= edges.Count(); ++k) {
      EdgePtr e(edges.Item(k));
      // Edges of other kinds are passed over; the count after the loop makes sure that both rims
      // were really examined.
      if (e.CurveType() != 5124) continue;
      ++circles;
      CirclePtr circle(e.Geometry());
      EXPECT_NEAR(circle.Radius(), 1, 1e-12);
      EXPECT_NEAR(vecOf(circle.Center()).x, 5, 1e-12);
      CurveEvaluatorPtr ev = e.Evaluator();
      VARIANT lo, hi;
      VariantInit(&lo);
      VariantInit(&hi);
      ev.GetParamExtents(&lo, &hi);
      // The middle of the range is used because on a closed circle both ends of the range are the
      // same point, and the way back from that point could give either parameter.
      const double t = (_variant_t(lo, false).operator double() + _variant_t(hi, false).operator double()) / 2;
      VARIANT pts, guesses, params;
      for (VARIANT* v : {&pts, &guesses, &params}) VariantInit(v);
      ev.GetPointAtParam(doubles({t}), &pts);
      const auto pt = arrayOf<double>(pts);
      ASSERT_EQ(pt.size(), 3u);
      EXPECT_NEAR(std::hypot(pt[0] - 5, pt[1] - 3), 1, 1e-9);
      // Point to parameter is the inverse of the call above, so the same parameter must come back.
      // No guesses are supplied.
      ev.GetParamAtPoint(doubles({pt[0], pt[1], pt[2]}), &guesses, &params);
      const auto back = arrayOf<double>(params);
      ASSERT_EQ(back.size(), 1u);
      EXPECT_NEAR(back[0], t, 1e-9);
      for (VARIANT* v : {&pts, &guesses, &params}) VariantClear(v);
    }
    EXPECT_EQ(circles, 2);
  }
  // Without this count the checks inside the loop would pass unnoticed if no cylinder were found.
  EXPECT_EQ(cylinders, 1);

  partS ball(fx);
  // Reuses the table's quarter ball; the returned volume is not needed here.
  kParts[1].build(ball);
  FacesPtr ballFaces = SurfaceBodyPtr(ball.def.SurfaceBodies().Item(1)).Faces();
  int spheres = 0;
  for (int i = 1; i <= ballFaces.Count(); ++i) {
    FacePtr f(ballFaces.Item(i));
    if (f.SurfaceType() != 5893) continue;
    ++spheres;
    SpherePtr s(f.Geometry());
    EXPECT_NEAR(s.Radius(), 5, 1e-12);
    EXPECT_NEAR(std::hypot(vecOf(s.CenterPoint()).x, vecOf(s.CenterPoint()).y), 0, 1e-12);
  }
  EXPECT_EQ(spheres, 1);
  MassPropertiesPtr mass = ball.def.MassProperties();
  mass.putAccuracy(25601);
  EXPECT_EQ(mass.Accuracy(), 25601);
  // The volume of about 130.9 cm³ weighs as many grams, and dividing by 1000 gives about 0.1309
  // kg.
  EXPECT_NEAR(mass.Mass(), std::numbers::pi * 125.0 / 3.0 / 1000, 1e-12);  // density 1 g/cm3, kg
}

// ---- identity through revisions ----

TEST(PartGeometry, FacesKeepTheirObjectWhenModifiedAndFailWhenRemoved) {
  hostFixtureC fx;
  partS p(fx);
  p.extrude(p.rectangle(p.plane(3), 0, 0, 10, 6), 2.0);
  // The point (1, 1) lies outside the hole and the end cut made below, so the same ray still meets
  // the top after each of them.
  FacePtr top = p.faceBelow(1, 1, 10);
  ASSERT_TRUE(top);
  // The right end face, found by a ray along -x.
  VARIANT found, points;
  VariantInit(&found);
  VariantInit(&points);
  // The ray starts outside at x = 20 and at half the block's height, so the first thing it meets
  // is the end face at x = 10.
  p.def.FindUsingRay(p.tg.CreatePoint(20, 3, 1), p.tg.CreateUnitVector(-1, 0, 0), 0.001, &found, &points, true);
  VariantClear(&points);
  FacePtr right(ObjectCollectionPtr(_variant_t(found, false)).Item(1));
  const int32_t topKey = top.TransientKey();

  // A hole trims the top: the same object, a smaller face.
  p.extrude(p.circle(p.plane(3), 5, 3, 1), 10.0, kCut, kSymmetric);
  EXPECT_TRUE(p.faceBelow(1, 1, 10) == top);
  EXPECT_EQ(top.TransientKey(), topKey);
  // The block is 10 · 6 · 2 = 120, and the hole of radius 1 takes π · 1² · 2 from it.
  EXPECT_NEAR(p.volume(), 120 - 2 * std::numbers::pi, 1e-9);

  // A cut over the right end removes the end face.
  p.extrude(p.rectangle(p.plane(3), 8, -1, 12, 7), 10.0, kCut, kSymmetric);
  VARIANT r;
  VariantInit(&r);
  // The raw call returns the general exception code. The actual error and its text are seen
  // through the throwing call below.
  EXPECT_EQ(right.raw_SurfaceType(&r), DISP_E_EXCEPTION);
  try {
    right.SurfaceType();
    FAIL() << "a removed face answered";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_FAIL);
    EXPECT_EQ(e.Description().view(), u"The object has been deleted");
  }
  EXPECT_TRUE(p.faceBelow(1, 1, 10) == top);
}

TEST(PartGeometry, SketchesOnPlanarFaces) {
  hostFixtureC fx;
  partS p(fx);
  p.extrude(p.rectangle(p.plane(3), 0, 0, 10, 6), 2.0);
  p.extrude(p.circle(p.plane(3), 5, 3, 1), 10.0, kCut, kSymmetric);
  FacePtr top = p.faceBelow(1, 1, 10);
  PlanarSketchPtr s = p.sketch(top);
  EXPECT_TRUE(FacePtr(s.PlanarEntity()) == top);
  // Sketch coordinates are in the face's plane; a boss on the top adds its volume there.
  const PointPtr corner = p.tg.CreatePoint(8, 1, 2);
  // The origin and axes of a sketch on a face need not match the model's, so the model point is
  // converted before the circle is drawn. Its place is clear of the hole: (8, 1) is about 3.6 from
  // (5, 3), more than the two radii together.
  Point2dPtr local = s.ModelToSketchSpace(corner);
  s.SketchCircles().AddByCenterRadius(p.tg.CreatePoint2d(local.X(), local.Y()), 0.5);
  p.extrude(s.Profiles().AddForSolid(), 1.0);
  // The boss has radius 0.5 and height 1, which adds π · 0.25. It stands on the top at z = 2, so
  // the part now reaches z = 3.
  EXPECT_NEAR(p.volume(), 120 - 2 * std::numbers::pi + 0.25 * std::numbers::pi, 1e-9);
  EXPECT_NEAR(vecOf(p.def.RangeBox().MaxPoint()).z, 3, 1e-9);

  FacesPtr faces = SurfaceBodyPtr(p.def.SurfaceBodies().Item(1)).Faces();
  for (int i = 1; i <= faces.Count(); ++i) {
    FacePtr f(faces.Item(i));
    if (f.SurfaceType() != 5891) continue;
    try {
      p.sketch(f);
      FAIL() << "a sketch on a cylinder was made";
    } catch (const _com_error& e) {
      EXPECT_EQ(e.Error(), E_INVALIDARG);
    }
    // One curved face is enough for the refusal, though the boss has added a second cylinder.
    break;
  }
}

// ---- transactions ----

TEST(PartGeometry, AbortedGlobalTransactionRestoresFeaturesAndVolume) {
  hostFixtureC fx;
  partS p(fx);
  p.extrude(p.rectangle(p.plane(3), 0, 0, 4, 4), 1.0);
  const double before = p.volume();
  ASSERT_NEAR(before, 16, 1e-9);
  // Taken before the transaction starts. The point (1, 1) is about 1.41 from the centre of the
  // later hole of radius 1, so the face is still there to be found afterwards.
  FacePtr top = p.faceBelow(1, 1, 10);

  TransactionPtr t = p.app.TransactionManager().StartGlobalTransaction(p.doc, u"KORVExport");
  PartFeaturePtr made = p.extrude(p.rectangle(p.plane(3), 10, 0, 12, 2), 1.0);
  p.extrude(p.rectangle(p.plane(3), 20, 0, 22, 2), 1.0);
  p.extrude(p.circle(p.plane(3), 2, 2, 1), 10.0, kCut, kSymmetric);
  EXPECT_EQ(p.def.Features().Count(), 4);
  // Each of the two added blocks is 2 · 2 · 1 = 4, and the hole through the first block takes π ·
  // 1² · 1.
  EXPECT_NEAR(p.volume(), 16 + 8 - std::numbers::pi, 1e-9);
  FacePtr inside = p.faceBelow(11, 1, 10);
  ASSERT_TRUE(inside);
  PlanarSketchPtr sketch = p.sketch(p.plane(3));
  // The collection is fetched while its sketch still exists, to check below that it fails along
  // with the sketch.
  SketchLinesPtr lines = sketch.SketchLines();
  t.Abort();

  EXPECT_EQ(p.def.Features().Count(), 1);
  EXPECT_NEAR(p.volume(), before, 1e-9);
  VARIANT r;
  VariantInit(&r);
  EXPECT_EQ(made.raw_Name(&r), DISP_E_EXCEPTION);
  EXPECT_EQ(inside.raw_SurfaceType(&r), DISP_E_EXCEPTION);
  EXPECT_EQ(sketch.raw_Name(&r), DISP_E_EXCEPTION);
  // A collection that outlived its sketch must refuse to add to it, not only the sketch itself.
  EXPECT_EQ(lines.raw_AddByTwoPoints(&r, p.tg.CreatePoint2d(0, 0), p.tg.CreatePoint2d(1, 1)), DISP_E_EXCEPTION);
  EXPECT_EQ(top.SurfaceType(), 5890);  // made before: still there
  EXPECT_TRUE(p.faceBelow(1, 1, 10) == top);
}

// ---- model objects ----

TEST(PartGeometry, ParametersWorkGeometryAndSketchRecords) {
  hostFixtureC fx;
  partS p(fx);
  WorkPlanesPtr planes = p.def.WorkPlanes();
  // A new part already has its three origin planes, three axes and one centre point; later
  // additions are numbered after these.
  EXPECT_EQ(planes.Count(), 3);
  EXPECT_EQ(WorkPlanePtr(planes.Item(u"XY Plane")).Name().view(), u"XY Plane");
  EXPECT_EQ(p.def.WorkAxes().Count(), 3);
  EXPECT_EQ(p.def.WorkPoints().Count(), 1);
  WorkPointPtr wp = p.def.WorkPoints().AddFixed(p.tg.CreatePoint(1, 2, 3));
  EXPECT_NEAR(wp.Point().Z(), 3, 1e-12);
  WorkAxisPtr axis = p.def.WorkAxes().AddFixed(p.tg.CreatePoint(0, 0, 0), p.tg.CreateUnitVector(0, 1, 0));
  EXPECT_NEAR(axis.Line().Direction().Y(), 1, 1e-12);
  WorkPlanePtr fixed = p.def.WorkPlanes().AddFixed(p.tg.CreatePoint(0, 0, 5), p.tg.CreateUnitVector(1, 0, 0),
                                                   p.tg.CreateUnitVector(0, 1, 0));
  EXPECT_NEAR(fixed.Plane().RootPoint().Z(), 5, 1e-12);

  // The sketch plane lies at z = 5 and the distance is 10 mm = 1 cm, so the volume is 2 · 3 · 1 =
  // 6 and the top is at z = 6.
  PartFeaturePtr block = p.extrude(p.rectangle(fixed, 0, 0, 2, 3), u"10 mm");
  EXPECT_NEAR(p.volume(), 6, 1e-9);
  EXPECT_EQ(block.Faces().Count(), 6);
  EXPECT_NEAR(vecOf(block.RangeBox().MaxPoint()).z, 6, 1e-9);
  EXPECT_EQ(block.Name().view(), u"Extrusion1");
  ParametersPtr params = p.def.Parameters();
  ASSERT_GE(params.Count(), 1);
  ParameterPtr d(block.Parameters().Item(1));
  // The feature's own list and the part's list lead to the same parameter object, so a change made
  // through either one is seen in both.
  EXPECT_TRUE(ParameterPtr(params.Item(d.Name())) == d);
  EXPECT_NEAR(static_cast<double>(d.Value()), 1, 1e-12);
  d.putExpression(u"20 mm");
  // The new distance of 2 gives 2 · 3 · 2 = 12. No update is called in between: reading the volume
  // is enough to see the change.
  EXPECT_NEAR(p.volume(), 12, 1e-9);
  EXPECT_THROW(d.putExpression(u"2 +"), _com_error);

  // The number is stored as given and the unit does not scale it: 2.5 with mm reads back as 2.5,
  // not 0.25.
  ParameterPtr user = params.UserParameters().AddByValue(u"width", 2.5, u"mm");
  EXPECT_NEAR(static_cast<double>(user.Value()), 2.5, 1e-12);
  EXPECT_EQ(params.UserParameters().Count(), 1);

  // Sketch records: points, lines, an entity dimension (a circle's radius) with its parameter, constraints.
  PlanarSketchPtr s = p.sketch(p.plane(3));
  SketchPointPtr a = s.SketchPoints().Add(p.tg.CreatePoint2d(0, 0));
  // Starting the line from an existing sketch point reuses that point. Only the end at (3, 4) is
  // new, so together with the circle's centre the sketch has three points, and the centre is the
  // third.
  SketchLinePtr l = s.SketchLines().AddByTwoPoints(a, p.tg.CreatePoint2d(3, 4));
  SketchCirclePtr circle = s.SketchCircles().AddByCenterRadius(p.tg.CreatePoint2d(10, 0), 1.5);
  EXPECT_EQ(s.SketchPoints().Count(), 3);
  EXPECT_EQ(s.SketchLines().Count(), 1);
  s.GeometricConstraints().AddGround(a);
  EXPECT_EQ(s.GeometricConstraints().Count(), 1);
  DimensionConstraintPtr dim = s.DimensionConstraints().AddDiameter(circle, p.tg.CreatePoint2d(12, 2));
  EXPECT_NEAR(static_cast<double>(dim.Parameter().Value()), 1.5, 1e-12);
  EXPECT_TRUE(SketchPointPtr(circle.CenterSketchPoint()) == SketchPointPtr(s.SketchPoints().Item(3)));
  const PointPtr model = p.tg.CreatePoint(4, 5, 0);
  // This sketch lies on an origin plane, so its x is the same as the model's.
  EXPECT_NEAR(s.ModelToSketchSpace(model).X(), 4, 1e-12);
  (void)l;

  // Delete: the feature object fails, the volume is gone.
  block.Delete();
  EXPECT_EQ(p.def.Features().Count(), 0);
  VARIANT r;
  VariantInit(&r);
  EXPECT_EQ(block.raw_Name(&r), DISP_E_EXCEPTION);
}

// With geometry switched off, the feature calls still succeed and are recorded and saved, but
// anything that needs a solid reports that it is not implemented.
TEST(PartGeometry, GeometryLessHostRecordsFeaturesAndAnswersNotImplemented) {
  hostOptionsS o;
  o.geometry = false;
  hostFixtureC fx(o);
  partS p(fx);
  PartFeaturePtr f = p.extrude(p.rectangle(p.plane(3), 0, 0, 1, 1), 1.0);
  EXPECT_EQ(p.def.Features().Count(), 1);
  VARIANT r;
  VariantInit(&r);
  EXPECT_EQ(p.def.MassProperties().raw_Volume(&r), DISP_E_EXCEPTION);
  try {
    p.def.MassProperties().Volume();
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_NOTIMPL);
  }
  p.doc.SaveAs(fx.target("Recorded.ipt").u16string(), false);
  savedDocC saved(fx.target("Recorded.ipt"));
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(saved.doc().features, 1);
  // Without a solid there is nothing to export, so the saved part names no STEP file although it
  // counts one feature.
  EXPECT_TRUE(saved.doc().stepName.empty());
}

}  // namespace
