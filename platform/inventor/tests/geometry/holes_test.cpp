// Holes and threads through the client wrappers, called as a hole builder calls them: the face
// found by a ray, a sketch on it with the hole-centre point, the hole by kind (tapped through a
// tap information); cosmetic threads from the thread factory; the threads in the saved form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

#include "platform/inventor/testing/inspect_run.h"
#include "platform/inventor/testing/part_calls.h"

using namespace inventor;

namespace {

using namespace hostPartKit;

constexpr const char16_t* kMetric = u"ISO Metric profile";

// A 4 × 3 × 2 box on the XY plane (24 cm³).
struct boxS : partS {
  explicit boxS(const hostFixtureC& fx) : partS(fx) { extrude(rectangle(plane(3), 0, 0, 4, 3), 2.0); }

  // The hole builder's steps: the first face along the ray down from above (x, y), a sketch on it
  // and the hole centre's sketch point in a new collection.
  ObjectCollectionPtr placementAt(double x, double y) const {
    const holePlacementS at = holePlacementAt(*this, x, y, 2);
    EXPECT_EQ(at.face.SurfaceType(), 5890);
    return at.points;
  }
  HoleFeaturesPtr holes() const { return def.Features().HoleFeatures(); }
};

TEST(PartHoles, TappedThroughHoleCutsItsTapDrillAndSavesItsThread) {
  hostFixtureC fx;
  boxS p(fx);
  HoleTapInfoPtr tap = p.holes().CreateTapInfo(true, kMetric, u"M6x1", u"6H", true, hostMissing());
  PartFeaturePtr hole = p.holes().AddDrilledByDistanceExtent(p.placementAt(2, 1.5), tap, 2.5, kPositive, true, hostMissing());

  // The table's tap drill for M6x1 is 5 mm: the box less a cylinder r 0.25 through its 2 cm.
  const double expected = 24 - std::numbers::pi * 0.25 * 0.25 * 2;
  EXPECT_TRUE(nearRel(p.volume(), expected, 1e-9)) << p.volume();
  EXPECT_EQ(hole.HealthStatus(), 0x2E02);
  EXPECT_EQ(std::u16string(hole.Name()), u"Hole1");
  EXPECT_EQ(p.holes().Count(), 1);
  EXPECT_TRUE(PartFeaturePtr(p.holes().Item(1)) == hole);
  EXPECT_TRUE(PartFeaturePtr(p.def.Features().Item(2)) == hole);

  // Down the axis the ray passes through the hole and meets nothing; slanted from a point above the
  // centre it enters the hole and meets its wall, the only face the hole made.
  EXPECT_FALSE(p.firstHit({2, 1.5, 5}, {0, 0, -1}));
  const double s = 1 / std::sqrt(5.0);
  FacePtr wall = p.firstHit({2, 1.5, 2.1}, {s, 0, -2 * s});
  ASSERT_TRUE(wall);
  EXPECT_EQ(wall.SurfaceType(), 5891);
  EXPECT_NEAR(CylinderPtr(wall.Geometry()).Radius(), 0.25, 1e-12);
  ASSERT_EQ(hole.Faces().Count(), 1);
  EXPECT_TRUE(FacePtr(hole.Faces().Item(1)) == wall);

  p.doc.SaveAs(fx.target("Tapped.ipt").u16string(), false);
  savedDocC saved(fx.target("Tapped.ipt"));
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(saved.doc().features, 2);
  ASSERT_EQ(saved.doc().threads.size(), 1u);
  const hostSavedThreadS& t = saved.doc().threads[0];
  EXPECT_EQ(t.designation, "M6x1");
  EXPECT_EQ(t.threadClass, "6H");
  EXPECT_EQ(t.table, "ISO Metric profile");
  EXPECT_EQ(t.feature, "Hole1");
  EXPECT_EQ(t.face, static_cast<uint32_t>(wall.TransientKey()));
  EXPECT_TRUE(t.internal && t.rightHanded && t.fullLength);
  EXPECT_TRUE(nearRel(saved.geometry()->volume, expected, 1e-9));
  // The features by kind, in order.
  ASSERT_EQ(saved.doc().featureList.size(), 2u);
  EXPECT_EQ(saved.doc().featureList[0].kind, "extrude");
  EXPECT_EQ(saved.doc().featureList[1].kind, "hole");
  EXPECT_EQ(saved.doc().featureList[1].name, "Hole1");
  EXPECT_EQ(saved.doc().featureList[1].hole, "drilled");
  EXPECT_TRUE(saved.doc().featureList[1].tapped);

  // korvhost inspect counts them.
  const inspectS inspect = inspectSaved(KORV_TEST_KORVHOST, fx.target("Tapped.ipt"));
  ASSERT_TRUE(inspect.ran);
  EXPECT_NE(inspect.output.find("threads: 1\n"), std::string::npos) << inspect.output;
  EXPECT_NE(inspect.output.find("  drilled tapped hole: 1\n"), std::string::npos) << inspect.output;
}

TEST(PartHoles, KindsTakeTheirArgumentsInTheCallersOrder) {
  // Each case cuts from the top face at the centre of the box, diameter 1 (r 0.5).
  const double r = 0.5;
  struct caseS {
    const char* name;
    std::function<PartFeaturePtr(const boxS&, const ObjectCollectionPtr&)> add;
    double removed;  // by hand
  };
  // The caller's drill point: depth to the tip 1.2, tip 118°; it passes the cylinder's depth
  // 1.2 − r·cot(59°) and the host adds the cone of height r·cot(59°) back.
  const double cone = r / std::tan(59 * std::numbers::pi / 180);
  const caseS cases[] = {
      {"counterbore 1.6 wide, 0.4 deep, hole 1.5 deep",
       [](const boxS& p, const ObjectCollectionPtr& at) {
         return p.holes().AddCBoreByDistanceExtent(at, 1.0, 1.5, kPositive, 1.6, 0.4, true, hostMissing());
       },
       std::numbers::pi * 0.8 * 0.8 * 0.4 + std::numbers::pi * r * r * (1.5 - 0.4)},
      // Countersink: the caller's diameter d + 2·t·tan(a/2) for t 0.3, a 90°: 1.6. The cone runs
      // from r 0.8 at the face to r 0.5 at 0.3: a frustum π·h/3·(R² + R·r + r²).
      {"countersink 1.6 wide, 90 deg, hole 1.5 deep",
       [](const boxS& p, const ObjectCollectionPtr& at) {
         return p.holes().AddCSinkByDistanceExtent(at, 1.0, 1.5, kPositive, 1.6, std::numbers::pi / 2, true, hostMissing());
       },
       std::numbers::pi * 0.3 / 3 * (0.64 + 0.4 + 0.25) + std::numbers::pi * r * r * (1.5 - 0.3)},
      {"drill point 118 deg",
       [cone](const boxS& p, const ObjectCollectionPtr& at) {
         return p.holes().AddDrilledByDistanceExtent(at, 1.0, 1.2 - cone, kPositive, false, 118 * std::numbers::pi / 180);
       },
       std::numbers::pi * r * r * (1.2 - cone) + std::numbers::pi * r * r * cone / 3},
  };
  hostFixtureC fx;
  for (const caseS& c : cases) {
    SCOPED_TRACE(c.name);
    boxS p(fx);
    PartFeaturePtr hole = c.add(p, p.placementAt(2, 1.5));
    EXPECT_EQ(hole.HealthStatus(), 0x2E02);
    EXPECT_TRUE(nearRel(p.volume(), 24 - c.removed, 1e-9)) << p.volume() << " vs " << 24 - c.removed;
  }
}

TEST(PartHoles, AHoleOffThePartFailsAndChangesNothing) {
  hostFixtureC fx;
  boxS p(fx);
  // Sketch points on the XY plane beside the box: the hole would go down from z 0 outside it.
  PlanarSketchPtr s = p.sketch(p.plane(3));
  ObjectCollectionPtr placement = p.app.TransientObjects().CreateObjectCollection();
  placement.Add(s.SketchPoints().Add(p.tg.CreatePoint2d(10, 10), true));
  const int32_t parameters = p.def.Parameters().Count();
  VARIANT r;
  VariantInit(&r);
  EXPECT_EQ(p.holes().raw_AddDrilledByDistanceExtent(&r, placement, 1.0, 1.0, kPositive, true, hostMissing()),
            DISP_E_EXCEPTION);
  std::u16string text;
  EXPECT_EQ(errorOf([&] { p.holes().AddDrilledByDistanceExtent(placement, 1.0, 1.0, kPositive, true, hostMissing()); },
                    &text),
            E_FAIL);
  EXPECT_EQ(text, u"The hole does not meet the part");
  EXPECT_EQ(p.def.Features().Count(), 1);
  EXPECT_EQ(p.holes().Count(), 0);
  EXPECT_EQ(p.def.Parameters().Count(), parameters);
  EXPECT_NEAR(p.volume(), 24, 1e-9);
}

TEST(PartHoles, BadArgumentsAreInvalidAndChangeNothing) {
  hostFixtureC fx;
  boxS p(fx);
  ObjectCollectionPtr at = p.placementAt(2, 1.5);
  ObjectCollectionPtr none = p.app.TransientObjects().CreateObjectCollection();
  ObjectCollectionPtr notAPoint = p.app.TransientObjects().CreateObjectCollection();
  notAPoint.Add(p.faceBelow(2, 1.5, 10));
  ThreadFactoryPtr factory = p.app.ThreadTools().ThreadFactory();
  struct caseS {
    const char* name;
    std::function<void()> call;
  };
  const caseS cases[] = {
      {"no placement", [&] { p.holes().AddDrilledByDistanceExtent(none, 1.0, 1.0, kPositive, true, hostMissing()); }},
      {"placement not a sketch point",
       [&] { p.holes().AddDrilledByDistanceExtent(notAPoint, 1.0, 1.0, kPositive, true, hostMissing()); }},
      {"zero diameter", [&] { p.holes().AddDrilledByDistanceExtent(at, 0.0, 1.0, kPositive, true, hostMissing()); }},
      {"symmetric extent", [&] { p.holes().AddDrilledByDistanceExtent(at, 1.0, 1.0, kSymmetric, true, hostMissing()); }},
      {"counterbore narrower than the hole",
       [&] { p.holes().AddCBoreByDistanceExtent(at, 1.0, 1.5, kPositive, 0.8, 0.4, true, hostMissing()); }},
      {"unknown designation", [&] { p.holes().CreateTapInfo(true, kMetric, u"M6x0.8", u"6H", true, hostMissing()); }},
      {"unknown table", [&] { p.holes().CreateTapInfo(true, u"ISO Metric", u"M6x1", u"6H", true, hostMissing()); }},
      {"tap depth missing", [&] { p.holes().CreateTapInfo(true, kMetric, u"M6x1", u"6H", false, hostMissing()); }},
      {"thread info of an unknown designation",
       [&] { factory.CreateThreadInfo(true, true, u"ANSI Unified Screw Threads", u"1/4-20", u"2B"); }},
  };
  for (const caseS& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(errorOf(c.call), E_INVALIDARG);
    EXPECT_EQ(p.def.Features().Count(), 1);
  }
  EXPECT_NEAR(p.volume(), 24, 1e-9);
}

TEST(PartHoles, CosmeticThreadOnACylinderIsSavedAndCountedAndCutsNothing) {
  hostFixtureC fx;
  boxS p(fx);
  p.extrude(p.circle(p.plane(3), 2, 1.5, 0.5), 10.0, kCut, kSymmetric);
  const double before = p.volume();
  const double s = 1 / std::sqrt(5.0);
  FacePtr bore = p.firstHit({2, 1.5, 2.1}, {s, 0, -2 * s});
  ASSERT_TRUE(bore);
  ASSERT_EQ(bore.SurfaceType(), 5891);
  EdgePtr start(bore.Edges().Item(1));
  // Left-handed, a blank class and the table name upper-cased, as the thread matching passes them.
  ThreadInfoPtr info =
      p.app.ThreadTools().ThreadFactory().CreateThreadInfo(true, false, u"ISO METRIC PROFILE", u"M10x1.5", u" ");
  ThreadFeaturesPtr threads = p.def.Features().ThreadFeatures();
  PartFeaturePtr thread = threads.Add(bore, start, info, false, false, 1.5, 0.2);
  EXPECT_EQ(std::u16string(thread.Name()), u"Thread1");
  EXPECT_EQ(thread.HealthStatus(), 0x2E02);
  EXPECT_EQ(threads.Count(), 1);
  EXPECT_EQ(p.def.Features().Count(), 3);
  EXPECT_EQ(p.volume(), before);

  // A thread needs a cylindrical or conical face and an edge of it.
  FacePtr top = p.faceBelow(0.5, 0.5, 10);
  EXPECT_EQ(errorOf([&] { threads.Add(top, start, info, false, true, hostMissing(), hostMissing()); }), E_INVALIDARG);
  EXPECT_EQ(errorOf([&] { threads.Add(bore, EdgePtr(top.Edges().Item(1)), info, false, true, hostMissing(), hostMissing()); }),
            E_INVALIDARG);
  EXPECT_EQ(threads.Count(), 1);

  p.doc.SaveAs(fx.target("Threaded.ipt").u16string(), false);
  savedDocC saved(fx.target("Threaded.ipt"));
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(saved.doc().features, 3);
  ASSERT_EQ(saved.doc().featureList.size(), 3u);
  EXPECT_EQ(saved.doc().featureList[2].kind, "thread");
  EXPECT_TRUE(saved.doc().featureList[2].hole.empty());
  ASSERT_EQ(saved.doc().threads.size(), 1u);
  const hostSavedThreadS& t = saved.doc().threads[0];
  EXPECT_EQ(t.designation, "M10x1.5");
  EXPECT_EQ(t.threadClass, "6H");  // a blank class is the table's internal default
  EXPECT_EQ(t.table, "ISO Metric profile");  // as the table spells itself
  EXPECT_EQ(t.face, static_cast<uint32_t>(bore.TransientKey()));
  EXPECT_EQ(t.feature, "Thread1");
  EXPECT_FALSE(t.rightHanded);
  EXPECT_FALSE(t.fullLength);
  EXPECT_DOUBLE_EQ(t.length, 1.5);
  EXPECT_DOUBLE_EQ(t.offset, 0.2);
  EXPECT_TRUE(nearRel(saved.geometry()->volume, before, 1e-12));
}

TEST(PartHoles, GeometryLessHostSavesATappedHolesThreadPerPoint) {
  hostOptionsS options;
  options.geometry = false;
  hostFixtureC fx(options);
  partS p(fx);
  PlanarSketchPtr s = p.sketch(p.plane(3));
  ObjectCollectionPtr placement = p.app.TransientObjects().CreateObjectCollection();
  placement.Add(s.SketchPoints().Add(p.tg.CreatePoint2d(1, 1), true));
  placement.Add(s.SketchPoints().Add(p.tg.CreatePoint2d(3, 1), true));
  HoleFeaturesPtr holes = p.def.Features().HoleFeatures();
  holes.AddDrilledByDistanceExtent(placement, holes.CreateTapInfo(true, kMetric, u"M8x1.25", u"6H", false, 1.2), 1.5,
                                   kPositive, true, hostMissing());
  p.doc.SaveAs(fx.target("Recorded.ipt").u16string(), false);
  savedDocC saved(fx.target("Recorded.ipt"));
  ASSERT_TRUE(saved.ok()) << saved.error();
  ASSERT_EQ(saved.doc().threads.size(), 2u);
  for (const hostSavedThreadS& t : saved.doc().threads) {
    EXPECT_EQ(t.designation, "M8x1.25");
    EXPECT_EQ(t.face, 0u);
    EXPECT_FALSE(t.fullLength);
    EXPECT_DOUBLE_EQ(t.length, 1.2);
  }
}

}  // namespace
