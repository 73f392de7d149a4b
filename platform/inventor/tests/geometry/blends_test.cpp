// Fillets and chamfers through the client wrappers: volumes and faces against hand calculations,
// face identity through the blend, refusals at creation that change nothing, and blends that break
// when what they stand on changes. Also the creation rule for sweeps of open or empty profiles.
#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <string>

#include "platform/inventor/testing/part_kit.h"

using namespace inventor;

namespace {

using namespace hostPartKit;

constexpr int32_t kPlanar = 5890, kCylinder = 5891;

// The block every case starts from: 10 × 6 × 2 cm on the XY plane, corner at the origin.
constexpr double kA = 10, kB = 6, kH = 2;
PartFeaturePtr block(partS& p) { return p.extrude(p.rectangle(p.plane(3), 0, 0, kA, kB), kH); }

// A new edge collection with the body's edges whose mid-point `pick` takes.
EdgeCollectionPtr edgesWhere(const partS& p, const std::function<bool(const vecS&)>& pick) {
  EdgeCollectionPtr c = p.app.TransientObjects().CreateEdgeCollection();
  EdgesPtr edges = SurfaceBodyPtr(p.def.SurfaceBodies().Item(1)).Edges();
  for (int i = 1; i <= edges.Count(); ++i) {
    EdgePtr e(edges.Item(i));
    if (pick(vecOf(e.PointOnEdge()))) c.Add(e);
  }
  return c;
}
bool near(double a, double b) { return std::fabs(a - b) < 1e-9; }
auto verticalAt(double z) {
  return [z](const vecS& m) { return near(m.z, z) && (near(m.x, 0) || near(m.x, kA)) && (near(m.y, 0) || near(m.y, kB)); };
}
auto topEdges = [](const vecS& m) { return near(m.z, kH); };
auto frontTopEdge = [](const vecS& m) { return near(m.z, kH) && near(m.y, 0); };

hostSolidSummaryS savedGeometry(hostFixtureC& fx, partS& p, const char* name) {
  const auto file = fx.target(std::string(name) + ".ipt");
  p.doc.SaveAs(file.u16string(), false);
  savedDocC saved(file);
  EXPECT_TRUE(saved.ok()) << saved.error();
  const auto g = saved.ok() ? saved.geometry() : std::nullopt;
  EXPECT_TRUE(g);
  return g.value_or(hostSolidSummaryS{});
}

bool contains(const _bstr_t& text, std::u16string_view part) {
  return std::u16string(text.view()).find(part) != std::u16string::npos;
}
std::string narrow(const _bstr_t& text) {
  std::string out;
  for (char16_t c : text.view()) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

// ---- the blends' geometry ----

TEST(Blends, FilletOfFourVerticalEdgesIsAnalyticAndOwnsItsCylinders) {
  hostFixtureC fx;
  partS p(fx);
  block(p);
  FacePtr top = p.faceBelow(5, 3, 10);
  const int32_t topKey = top.TransientKey();
  EdgeCollectionPtr edges = edgesWhere(p, verticalAt(kH / 2));
  ASSERT_EQ(edges.Count(), 4);
  edges.Add(EdgePtr(edges.Item(1)));  // an edge named twice is filleted once

  const double r = 1;
  PartFeaturePtr fillet = p.def.Features().FilletFeatures().AddSimple(edges, r, false, false, false, false, true, false);
  EXPECT_EQ(fillet.HealthStatus(), 0x2E02);
  EXPECT_EQ(fillet.Name().view(), u"Fillet1");
  EXPECT_EQ(static_cast<double>(ParameterPtr(fillet.Parameters().Item(1)).Value()), r);
  // Each corner loses a square of r² less a quarter disc, over the height.
  const double analytic = kA * kB * kH - 4 * (1 - std::numbers::pi / 4) * r * r * kH;
  EXPECT_TRUE(nearRel(p.volume(), analytic, 1e-9)) << p.volume() << " vs " << analytic;

  FacesPtr own = fillet.Faces();
  ASSERT_EQ(own.Count(), 4);
  for (int i = 1; i <= own.Count(); ++i) {
    FacePtr f(own.Item(i));
    EXPECT_EQ(f.SurfaceType(), kCylinder);
    EXPECT_TRUE(f.CreatedByFeature() == fillet);
  }
  // The top was trimmed, not replaced: the same object and key, its corners now arcs.
  EXPECT_TRUE(p.faceBelow(5, 3, 10) == top);
  EXPECT_EQ(top.TransientKey(), topKey);
  EXPECT_EQ(top.Edges().Count(), 8);

  const hostSolidSummaryS g = savedGeometry(fx, p, "FilletedBlock");
  EXPECT_EQ(g.faces, 10);
  EXPECT_EQ(g.facesByType.at(kCylinder), 4);
  EXPECT_EQ(g.facesByType.at(kPlanar), 6);
  EXPECT_TRUE(nearRel(g.volume, analytic, 1e-9)) << g.volume;
}

TEST(Blends, FilletOfAllEdgesOfAFaceMeetsAtTheCorners) {
  hostFixtureC fx;
  partS p(fx);
  block(p);
  // The edges of the top face, as a caller collects them from the face it found.
  EdgeCollectionPtr edges = p.app.TransientObjects().CreateEdgeCollection();
  EdgesPtr around = p.faceBelow(5, 3, 10).Edges();
  for (int i = 1; i <= around.Count(); ++i) edges.Add(around.Item(i));
  const double r = 0.5;
  PartFeaturePtr fillet = p.def.Features().FilletFeatures().AddSimple(edges, r, false, false, false, false, true, false);
  EXPECT_EQ(fillet.HealthStatus(), 0x2E02);
  // Each edge loses (1 − π/4) r² along its length. In a corner cube r³ two rounds overlap: the
  // material kept there is {(r − v)² + s² ≤ r², (r − u)² + s² ≤ r²}, of cross-section r² − s² at
  // depth s, so 2r³/3 is kept and r³/3 removed, where the two strips counted 2 (1 − π/4) r³.
  const double perEdge = (1 - std::numbers::pi / 4) * r * r;
  const double analytic = kA * kB * kH - perEdge * 2 * (kA + kB) + 4 * (2 * perEdge * r - r * r * r / 3);
  EXPECT_TRUE(nearRel(p.volume(), analytic, 1e-9)) << p.volume() << " vs " << analytic;
  EXPECT_EQ(fillet.Faces().Count(), 4);
}

struct chamferCaseS {
  const char* name;
  std::function<PartFeaturePtr(partS&)> make;
  double volume;
  int planarFaces;
};

// d1 on the top, d2 down the sides: the top zone of height d2 becomes a prismatoid from a × b to
// (a − 2 d1)(b − 2 d1), volume d2/6 (A0 + 4 Am + A1).
double topChamferVolume(double d1, double d2) {
  const double zone = d2 / 6 * (kA * kB + 4 * (kA - d1) * (kB - d1) + (kA - 2 * d1) * (kB - 2 * d1));
  return kA * kB * (kH - d2) + zone;
}

const chamferCaseS kChamfers[] = {
    {"one distance on the vertical edges",
     [](partS& p) {
       return p.def.Features().ChamferFeatures().AddUsingDistance(edgesWhere(p, verticalAt(kH / 2)), 0.5, false, true, false);
     },
     kA * kB * kH - 4 * (0.5 * 0.5 / 2) * kH, 10},
    {"two distances on the top edges, the first on the top",
     [](partS& p) {
       return p.def.Features().ChamferFeatures().AddUsingTwoDistances(edgesWhere(p, topEdges), p.faceBelow(5, 3, 10), 0.5,
                                                                        1.0, false, false);
     },
     topChamferVolume(0.5, 1.0), 10},
    {"two distances as an expression and a number",
     [](partS& p) {
       return p.def.Features().ChamferFeatures().AddUsingTwoDistances(edgesWhere(p, topEdges), p.faceBelow(5, 3, 10),
                                                                        u"10 mm", 0.5, false, false);
     },
     topChamferVolume(1.0, 0.5), 10},
};

TEST(Blends, ChamferVolumesAreAnalytic) {
  hostFixtureC fx;
  for (const chamferCaseS& c : kChamfers) {
    SCOPED_TRACE(c.name);
    partS p(fx);
    block(p);
    PartFeaturePtr chamfer = c.make(p);
    EXPECT_EQ(chamfer.HealthStatus(), 0x2E02);
    EXPECT_EQ(chamfer.Faces().Count(), 4);
    EXPECT_TRUE(nearRel(p.volume(), c.volume, 1e-9)) << p.volume() << " vs " << c.volume;
    const hostSolidSummaryS g = savedGeometry(fx, p, "Chamfered");
    EXPECT_EQ(g.facesByType.at(kPlanar), c.planarFaces);
    EXPECT_EQ(g.faces, c.planarFaces);
    EXPECT_TRUE(nearRel(g.volume, c.volume, 1e-9)) << g.volume;
  }
}

TEST(Blends, TheReferenceFaceTakesTheFirstDistance) {
  hostFixtureC fx;
  const double d1 = 0.5, d2 = 1.0;
  // The front top edge (y = 0, z = h): the chamfer face spans d_top along y and d_front down z.
  for (bool onTop : {true, false}) {
    SCOPED_TRACE(onTop ? "reference: top" : "reference: front");
    partS p(fx);
    block(p);
    FacePtr face = onTop ? p.faceBelow(5, 3, 10) : p.firstHit({5, -10, 1}, {0, 1, 0});
    PartFeaturePtr chamfer =
        p.def.Features().ChamferFeatures().AddUsingTwoDistances(edgesWhere(p, frontTopEdge), face, d1, d2, false, false);
    const double alongTop = onTop ? d1 : d2, downFront = onTop ? d2 : d1;
    BoxPtr box = chamfer.RangeBox();
    EXPECT_NEAR(vecOf(box.MaxPoint()).y, alongTop, 1e-9);
    EXPECT_NEAR(vecOf(box.MinPoint()).z, kH - downFront, 1e-9);
    EXPECT_TRUE(nearRel(p.volume(), kA * kB * kH - kA * d1 * d2 / 2, 1e-9)) << p.volume();
  }
}

// ---- refusals at creation ----

struct refusalS {
  const char* name;
  std::function<void(partS&)> call;
  HRESULT code;
  std::u16string_view description;
};

const refusalS kRefusals[] = {
    {"a fillet radius the faces cannot take",
     [](partS& p) { p.def.Features().FilletFeatures().AddSimple(edgesWhere(p, frontTopEdge), 3.0); }, E_FAIL,
     u"The fillet cannot be made with a radius of 30 mm on these edges"},
    {"a chamfer distance the faces cannot take",
     [](partS& p) { p.def.Features().ChamferFeatures().AddUsingDistance(edgesWhere(p, verticalAt(kH / 2)), 4.0); },
     E_FAIL, u"The chamfer cannot be made with a distance of 40 mm on these edges"},
    {"an empty edge collection",
     [](partS& p) { p.def.Features().FilletFeatures().AddSimple(p.app.TransientObjects().CreateEdgeCollection(), 1.0); },
     E_FAIL, u"The fillet needs at least one edge"},
    {"an edge a later cut removed",
     [](partS& p) {
       EdgeCollectionPtr edges = edgesWhere(p, verticalAt(kH / 2));
       p.extrude(p.rectangle(p.plane(3), -1, -1, 1, 1), 10.0, kCut, kSymmetric);  // cuts the corner at the origin
       p.def.Features().ChamferFeatures().AddUsingDistance(edges, 0.2);
     },
     E_FAIL, u"An edge of the chamfer is no longer on the part"},
    {"a reference face the edges do not lie on",
     [](partS& p) {
       p.def.Features().ChamferFeatures().AddUsingTwoDistances(edgesWhere(p, frontTopEdge),
                                                               p.firstHit({5, 3, -10}, {0, 0, 1}), 0.2, 0.3);
     },
     E_FAIL, u"An edge of the chamfer does not lie on its face"},
    {"a radius that is not positive",
     [](partS& p) { p.def.Features().FilletFeatures().AddSimple(edgesWhere(p, frontTopEdge), -1.0); }, E_INVALIDARG,
     u"The radius must be positive"},
    {"a face in an edge collection",
     [](partS& p) { p.app.TransientObjects().CreateEdgeCollection().Add(p.faceBelow(5, 3, 10)); }, E_INVALIDARG,
     u"edges only"},
};

TEST(Blends, RefusedAtCreationWithNothingChanged) {
  hostFixtureC fx;
  for (const refusalS& c : kRefusals) {
    SCOPED_TRACE(c.name);
    partS p(fx);
    block(p);
    FacePtr top = p.faceBelow(5, 3, 10);
    const int32_t features = p.def.Features().Count(), parameters = p.def.Parameters().Count();
    try {
      c.call(p);
      FAIL() << "accepted";
    } catch (const _com_error& e) {
      EXPECT_EQ(e.Error(), c.code);
      EXPECT_TRUE(contains(e.Description(), c.description)) << narrow(e.Description());
    }
    // The cut of the "removed edge" case is a feature of its own and stays.
    const bool cutMade = p.def.Features().Count() == features + 1;
    EXPECT_EQ(p.def.Features().Count(), features + (cutMade ? 1 : 0));
    EXPECT_EQ(p.def.Features().FilletFeatures().Count() + p.def.Features().ChamferFeatures().Count(), 0);
    EXPECT_EQ(p.def.Parameters().Count(), parameters + (cutMade ? 1 : 0));
    EXPECT_TRUE(nearRel(p.volume(), cutMade ? kA * kB * kH - kH : kA * kB * kH, 1e-9)) << p.volume();
    EXPECT_TRUE(p.faceBelow(5, 3, 10) == top);
  }
  // The raw call answers DISP_E_EXCEPTION.
  partS p(fx);
  block(p);
  VARIANT r;
  VariantInit(&r);
  EXPECT_EQ(p.def.Features().FilletFeatures().raw_AddSimple(&r, edgesWhere(p, frontTopEdge), 3.0), DISP_E_EXCEPTION);
}

TEST(Blends, EdgeCollectionAddsRemovesAndClears) {
  hostFixtureC fx;
  partS p(fx);
  block(p);
  EdgeCollectionPtr edges = edgesWhere(p, topEdges);
  ASSERT_EQ(edges.Count(), 4);
  EdgePtr second(edges.Item(2));
  const int32_t third = EdgePtr(edges.Item(3)).TransientKey();
  edges.Remove(2);  // by position, as the collecting walk does
  EXPECT_EQ(edges.Count(), 3);
  EXPECT_EQ(EdgePtr(edges.Item(2)).TransientKey(), third);
  edges.Add(second);
  EXPECT_TRUE(EdgePtr(edges.Item(4)) == second);  // edges of a part are one object each
  EdgeCollectionPtr copy = p.app.TransientObjects().CreateEdgeCollection(edges);
  EXPECT_EQ(copy.Count(), 4);
  edges.Clear();
  EXPECT_EQ(edges.Count(), 0);
  EXPECT_EQ(copy.Count(), 4);
}

// ---- sweeps of profiles that are not closed ----

TEST(Blends, SweepsOfOpenOrEmptyProfilesFailAtCreation) {
  hostFixtureC fx;
  struct caseS {
    const char* name;
    std::function<void(partS&, const ProfilePtr&)> sweep;
  };
  const caseS sweeps[] = {
      {"extrude", [](partS& p, const ProfilePtr& pr) { p.extrude(pr, 1.0); }},
      {"revolve", [](partS& p, const ProfilePtr& pr) {
         p.def.Features().RevolveFeatures().AddFull(pr, WorkAxisPtr(p.def.WorkAxes().Item(2)), kJoin);
       }},
      {"loft", [](partS& p, const ProfilePtr& pr) {
         ObjectCollectionPtr sections = p.app.TransientObjects().CreateObjectCollection();
         sections.Add(pr);
         sections.Add(p.circle(p.def.WorkPlanes().AddByPlaneAndOffset(p.plane(3), 5.0), 12, 12, 1));
         LoftFeaturesPtr lofts = p.def.Features().LoftFeatures();
         lofts.Add(lofts.CreateLoftDefinition(sections, kJoin));
       }},
  };
  for (const caseS& s : sweeps)
    for (bool open : {true, false}) {
      SCOPED_TRACE(std::string(s.name) + (open ? ", open" : ", empty"));
      partS p(fx);
      block(p);
      PlanarSketchPtr sketch = p.sketch(p.plane(3));
      if (open) {
        sketch.SketchLines().AddByTwoPoints(p.tg.CreatePoint2d(12, 12), p.tg.CreatePoint2d(14, 12));
        sketch.SketchLines().AddByTwoPoints(p.tg.CreatePoint2d(14, 12), p.tg.CreatePoint2d(14, 14));
      }
      ProfilePtr profile = sketch.Profiles().AddForSolid();
      const int32_t features = p.def.Features().Count(), parameters = p.def.Parameters().Count();
      try {
        s.sweep(p, profile);
        FAIL() << "accepted";
      } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_FAIL);
        EXPECT_TRUE(contains(e.Description(), open ? u"the profile is not closed" : u"the profile is empty"))
            << narrow(e.Description());
      }
      EXPECT_EQ(p.def.Features().Count(), features);
      EXPECT_EQ(p.def.Parameters().Count(), parameters + (std::string(s.name) == "loft" ? 1 : 0));  // the offset plane's
      EXPECT_TRUE(nearRel(p.volume(), kA * kB * kH, 1e-9));
    }
}

// ---- blends that break later ----

TEST(Blends, ABlendWhoseEdgesGoStaysInErrorAndThePartStillEvaluates) {
  hostFixtureC fx;
  const double r = 0.25, hole = 0.5;
  partS p(fx);
  block(p);
  // A 2 × 2 boss standing 1 above the block, its four upper vertical edges filleted, then a hole.
  PartFeaturePtr boss = p.extrude(p.rectangle(p.plane(3), 1, 1, 3, 3), kH + 1);
  PartFeaturePtr fillet = p.def.Features().FilletFeatures().AddSimple(
      edgesWhere(p, [](const vecS& m) { return near(m.z, kH + 0.5); }), r);
  p.extrude(p.circle(p.plane(3), 7, 3, hole), 10.0, kCut, kSymmetric);
  const double blockAndHole = kA * kB * kH - std::numbers::pi * hole * hole * kH;
  EXPECT_TRUE(nearRel(p.volume(), blockAndHole + 4 - 4 * (1 - std::numbers::pi / 4) * r * r, 1e-9)) << p.volume();

  boss.Delete();
  EXPECT_EQ(fillet.HealthStatus(), 0x2E06);
  EXPECT_EQ(p.def.Features().Count(), 3);
  EXPECT_TRUE(nearRel(p.volume(), blockAndHole, 1e-9)) << p.volume();
  EXPECT_EQ(fillet.Faces().Count(), 0);
}

TEST(Blends, ABlendTheFacesNoLongerTakeRecoversWhenTheyDoAgain) {
  hostFixtureC fx;
  const double r = 1;
  partS p(fx);
  PartFeaturePtr base = block(p);
  FacePtr top = p.faceBelow(5, 3, 10);
  PartFeaturePtr fillet = p.def.Features().FilletFeatures().AddSimple(edgesWhere(p, frontTopEdge), r);
  // A quarter-round along the front top edge: (1 − π/4) r² over the length.
  const double filleted = kA * kB * kH - (1 - std::numbers::pi / 4) * r * r * kA;
  EXPECT_TRUE(nearRel(p.volume(), filleted, 1e-9)) << p.volume();
  FacePtr round(fillet.Faces().Item(1));

  // Half a centimetre high the front face cannot take a radius of 1: in error, the block as it is.
  ParameterPtr height(base.Parameters().Item(1));
  height.putExpression(u"5 mm");
  EXPECT_EQ(fillet.HealthStatus(), 0x2E06);
  EXPECT_TRUE(nearRel(p.volume(), kA * kB * 0.5, 1e-9)) << p.volume();
  EXPECT_TRUE(p.faceBelow(5, 3, 10) == top);

  height.putExpression(u"20 mm");
  EXPECT_EQ(fillet.HealthStatus(), 0x2E02);
  EXPECT_TRUE(nearRel(p.volume(), filleted, 1e-9)) << p.volume();
  EXPECT_TRUE(FacePtr(fillet.Faces().Item(1)) == round);  // the edge's round is named after the edge
}

}  // namespace
