// Holes on the kernel: the tool of each hole kind cuts its analytic volume, tapped holes record
// their thread on the drill's cylinder, a hole that misses the body is refused at creation, and a
// cosmetic thread changes no geometry.
#include <numbers>
#include "platform/inventor/geom/tests/geomfixture.h"

namespace {

double deg(double d) { return d * std::numbers::pi / 180; }

// A 10 × 6 × 2 plate on the XY plane; holes start on its top face and go down.
hostHoleSpecS holeAt(std::vector<hostVec3> points, const char* diameter, const char* depth) {
  hostHoleSpecS h;
  h.points = std::move(points);
  h.direction = {0, 0, -1};
  h.diameter = diameter;
  h.depth = depth;
  return h;
}

hostThreadS m6() {
  hostThreadS t;
  t.table = "ISO Metric profile";
  t.designation = "M6x1";
  t.threadClass = "6H";
  return t;
}

struct holePlateS : geomPartS {
  holePlateS() { extrude(rectangle({0, 0}, {10, 6}), "2 cm"); }
  // Adds the hole and asks the kernel to accept it, as the host does.
  hostStatusT hole(const hostHoleSpecS& spec) {
    const auto id = part.addHole(spec);
    if (!id) return hostFail(id.status, id.message);
    return kernel->checkNewFeature(id.value);
  }
};

TEST(GeomHoles, EachKindCutsItsAnalyticVolume) {
  const double r = 0.5, plate = 120;
  struct caseS {
    const char* name;
    hostHoleSpecS spec;
    double removed;  // by hand
  };
  hostHoleSpecS through = holeAt({{5, 3, 2}}, "1 cm", "3 cm");
  hostHoleSpecS flat = holeAt({{5, 3, 2}}, "1 cm", "1 cm");
  hostHoleSpecS pointed = flat;
  pointed.flatBottom = false;  // the default drill point, 118°
  hostHoleSpecS wide = flat;
  wide.flatBottom = false;
  wide.tipAngle = "90 deg";
  hostHoleSpecS bore = holeAt({{5, 3, 2}}, "1 cm", "1.5 cm");
  bore.kind = hostHoleKindE::counterbore;
  bore.boreDiameter = "2 cm";
  bore.boreDepth = "0.5 cm";
  hostHoleSpecS sink = holeAt({{5, 3, 2}}, "1 cm", "1.5 cm");
  sink.kind = hostHoleKindE::countersink;
  sink.sinkDiameter = "2 cm";
  sink.sinkAngle = "90 deg";
  hostHoleSpecS two = holeAt({{2, 3, 2}, {8, 3, 2}}, "1 cm", "1 cm");
  const caseS cases[] = {
      // A through hole takes the plate's thickness, whatever its depth beyond.
      {"through", through, std::numbers::pi * r * r * 2},
      {"flat bottom", flat, std::numbers::pi * r * r * 1},
      // The point's cone beyond the depth: height r / tan(59°), volume π r² h / 3.
      {"118 deg point", pointed, std::numbers::pi * r * r * 1 + std::numbers::pi * r * r * (r / std::tan(deg(59))) / 3},
      {"90 deg point", wide, std::numbers::pi * r * r * 1 + std::numbers::pi * r * r * r / 3},
      // Counterbore r 1 down 0.5, then the drill from 0.5 to the whole depth 1.5.
      {"counterbore", bore, std::numbers::pi * 1 * 1 * 0.5 + std::numbers::pi * r * r * 1.0},
      // 90° countersink from r 1 at the face to r 0.5 at depth 0.5: a frustum πh/3 (R² + Rr + r²);
      // then the drill to the whole depth.
      {"countersink", sink, std::numbers::pi * 0.5 / 3 * (1 + 0.5 + 0.25) + std::numbers::pi * r * r * 1.0},
      {"two points", two, 2 * std::numbers::pi * r * r * 1},
  };
  for (const caseS& c : cases) {
    SCOPED_TRACE(c.name);
    holePlateS g;
    const auto checked = g.hole(c.spec);
    ASSERT_TRUE(checked.ok()) << checked.message;
    const double expected = plate - c.removed;
    EXPECT_NEAR(g.volume(), expected, kRel * expected);
    EXPECT_EQ(g.kernel->featureHealth(g.part.features().back()), hostHealthOk);
  }
}

TEST(GeomHoles, TappedHoleRecordsItsThreadOnTheDrillCylinder) {
  holePlateS g;
  hostHoleSpecS spec = holeAt({{2, 3, 2}, {8, 3, 2}}, "0.5 cm", "3 cm");
  spec.kind = hostHoleKindE::counterbore;
  spec.boreDiameter = "1.1 cm";
  spec.boreDepth = "0.6 cm";
  spec.tap = m6();
  ASSERT_TRUE(g.hole(spec).ok());
  const hostIdT hole = g.part.features().back();
  const auto threads = g.kernel->faceThreads();
  ASSERT_TRUE(threads.ok());
  ASSERT_EQ(threads.value.size(), 2u);
  for (const hostFaceThreadS& t : threads.value) {
    EXPECT_EQ(t.feature, hole);
    EXPECT_EQ(t.thread, m6());
    // The drill's cylinder (r 0.25), not the counterbore's, and a face the hole made.
    const auto s = g.kernel->faceGeometry(t.face);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s.value.type, hostSurfaceCylinder);
    EXPECT_NEAR(s.value.radius, 0.25, 1e-12);
    EXPECT_EQ(g.kernel->faceFeature(t.face).value, hole);
  }
  EXPECT_NE(threads.value[0].face, threads.value[1].face);

  // A new drill diameter rebuilds the hole: the drill cylinders keep their identity and threads.
  ASSERT_TRUE(g.part.setParameterValue(g.part.feature(hole)->holeDiameter, 0.4).ok());
  const auto resized = g.kernel->faceThreads();
  ASSERT_EQ(resized.value.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(resized.value[i].face.key, threads.value[i].face.key);
    EXPECT_NEAR(g.kernel->faceGeometry(resized.value[i].face).value.radius, 0.2, 1e-12);
  }

  // A later cut through one of the holes removes its drill cylinder, and that thread with it.
  g.extrude(g.circle({8, 3}, 1), "10 cm", hostOperationCut, hostDirectionSymmetric);
  const auto after = g.kernel->faceThreads();
  ASSERT_EQ(after.value.size(), 1u);
  EXPECT_EQ(after.value[0].face.key, threads.value[0].face.key);
}

TEST(GeomHoles, AHoleThatMissesTheBodyIsRefusedAtCreation) {
  struct caseS {
    const char* name;
    hostHoleSpecS spec;
  };
  hostHoleSpecS beside = holeAt({{20, 3, 2}}, "1 cm", "1 cm");
  hostHoleSpecS above = holeAt({{5, 3, 4}}, "1 cm", "1 cm");  // ends 1 above the top face
  hostHoleSpecS oneOfTwo = holeAt({{5, 3, 2}, {5, 30, 2}}, "1 cm", "1 cm");
  hostHoleSpecS outward = holeAt({{5, 3, 2}}, "1 cm", "1 cm");  // up from the top face: touches it only
  outward.direction = {0, 0, 1};
  const caseS cases[] = {{"beside the plate", beside},
                         {"short of the face", above},
                         {"one point off", oneOfTwo},
                         {"out of the face", outward}};
  for (const caseS& c : cases) {
    SCOPED_TRACE(c.name);
    holePlateS g;
    const auto checked = g.hole(c.spec);
    EXPECT_EQ(checked.status, hostStatusE::failed);
    EXPECT_EQ(checked.message, "The hole does not meet the part");
  }
  // With no body at all.
  geomPartS empty;
  const auto id = empty.part.addHole(holeAt({{0, 0, 0}}, "1 cm", "1 cm"));
  ASSERT_TRUE(id.ok());
  EXPECT_EQ(empty.kernel->checkNewFeature(id.value).status, hostStatusE::failed);
}

TEST(GeomHoles, DimensionsThatMakeNoHoleAreInvalid) {
  struct caseS {
    const char* name;
    void (*edit)(hostHoleSpecS&);
  };
  const caseS cases[] = {
      {"no point", [](hostHoleSpecS& h) { h.points.clear(); }},
      {"zero diameter", [](hostHoleSpecS& h) { h.diameter = "0 cm"; }},
      {"no direction", [](hostHoleSpecS& h) { h.direction = {}; }},
      {"counterbore narrower", [](hostHoleSpecS& h) {
         h.kind = hostHoleKindE::counterbore;
         h.boreDiameter = "0.8 cm";
         h.boreDepth = "0.5 cm";
       }},
      {"counterbore as deep as the hole", [](hostHoleSpecS& h) {
         h.kind = hostHoleKindE::counterbore;
         h.boreDiameter = "2 cm";
         h.boreDepth = "1 cm";
       }},
      {"negative counterbore depth", [](hostHoleSpecS& h) {
         h.kind = hostHoleKindE::counterbore;
         h.boreDiameter = "2 cm";
         h.boreDepth = "-0.5 cm";
       }},
      {"countersink deeper than the hole", [](hostHoleSpecS& h) {
         h.kind = hostHoleKindE::countersink;
         h.sinkDiameter = "4 cm";
         h.sinkAngle = "60 deg";
       }},
      {"flat drill point", [](hostHoleSpecS& h) {
         h.flatBottom = false;
         h.tipAngle = "180 deg";
       }},
  };
  for (const caseS& c : cases) {
    SCOPED_TRACE(c.name);
    holePlateS g;
    hostHoleSpecS spec = holeAt({{5, 3, 2}}, "1 cm", "1 cm");
    c.edit(spec);
    const size_t parameters = g.part.parameters().size();
    EXPECT_EQ(g.part.addHole(spec).status, hostStatusE::invalidArgument);
    EXPECT_EQ(g.part.features().size(), 1u);
    EXPECT_EQ(g.part.parameters().size(), parameters);
  }
}

TEST(GeomHoles, CosmeticThreadIsRecordedOnItsFaceAndChangesNoGeometry) {
  geomPartS g;
  geomDrilledBlock(g);
  const double before = g.volume();
  const uint32_t revision = g.kernel->revision();
  hostFaceH bore;
  for (hostFaceH f : g.kernel->bodyFaces({1, revision}).value)
    if (g.kernel->faceSurfaceType(f).value == hostSurfaceCylinder) bore = f;
  ASSERT_TRUE(bore);
  const hostEdgeH start = g.kernel->faceEdges(bore).value.front();
  hostThreadS t = m6();
  t.fullLength = false;
  t.length = 1.2;
  const auto id = g.part.addThread(bore.key, start.key, t, false);
  ASSERT_TRUE(id.ok());
  ASSERT_TRUE(g.kernel->checkNewFeature(id.value).ok());
  EXPECT_EQ(g.kernel->featureHealth(id.value), hostHealthOk);
  EXPECT_EQ(g.volume(), before);
  EXPECT_TRUE(g.kernel->featureFaces(id.value).value.empty());
  const auto threads = g.kernel->faceThreads();
  ASSERT_EQ(threads.value.size(), 1u);
  EXPECT_EQ(threads.value[0].face.key, bore.key);
  EXPECT_EQ(threads.value[0].thread, t);

  // A face the body does not have.
  const auto stray = g.part.addThread(bore.key + 1000, start.key, t, false);
  ASSERT_TRUE(stray.ok());
  EXPECT_EQ(g.kernel->checkNewFeature(stray.value).status, hostStatusE::failed);
}

}  // namespace

// Sizes past the geometry library's precision (a document's unit base of 1e12 puts the drillings
// of a small plate 1e11 cm apart): each hole kind is made or refused with a reason, the part as it
// was, never a crash.
TEST(GeomHoles, HolesOfHugeSizesAreMadeOrRefusedWithAReason) {
  for (const double scale : {1e9, 1e11, 1e14}) {
    hostHoleSpecS blind = holeAt({{2 * scale, 2 * scale, 2 * scale}}, "", "");
    blind.flatBottom = false;
    hostHoleSpecS bore = blind;
    bore.kind = hostHoleKindE::counterbore;
    bore.boreDiameter = std::to_string(1.2 * scale) + " cm";
    bore.boreDepth = std::to_string(0.5 * scale) + " cm";
    hostHoleSpecS sink = blind;
    sink.kind = hostHoleKindE::countersink;
    sink.sinkDiameter = std::to_string(1.0 * scale) + " cm";
    sink.sinkAngle = "90 deg";
    for (hostHoleSpecS* spec : {&blind, &bore, &sink}) {
      SCOPED_TRACE(std::to_string(scale) + " kind " + std::to_string(static_cast<int>(spec->kind)));
      spec->diameter = std::to_string(0.6 * scale) + " cm";
      spec->depth = std::to_string(1.5 * scale) + " cm";
      geomPartS g;
      g.extrude(g.rectangle({0, 0}, {8 * scale, 6 * scale}), (std::to_string(2 * scale) + " cm").c_str());
      const double plate = g.volume();
      const auto id = g.part.addHole(*spec);
      ASSERT_TRUE(id.ok()) << id.message;
      const hostStatusT checked = g.kernel->checkNewFeature(id.value);
      if (checked.ok()) {
        EXPECT_EQ(g.kernel->featureHealth(id.value), hostHealthOk);
        EXPECT_LT(g.volume(), plate);
        continue;
      }
      EXPECT_EQ(checked.status, hostStatusE::failed);
      EXPECT_NE(checked.message.find("the hole's solid could not be made: "), std::string::npos) << checked.message;
      EXPECT_NEAR(g.volume(), plate, kRel * plate);
    }
  }
}
