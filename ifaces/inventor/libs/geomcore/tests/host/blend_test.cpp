// The blend handler against a host part built from a part text: fillets and chamfers along the
// edges of the faces the reference surfaces hit, saved and measured against volumes worked out by
// hand, the grouping of reference faces for chamfers with two distances, and blends the handler
// cannot build.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/korvcadcommui.h"
#include "ifaces/inventor/libs/geomcore/tests/host/items_kit.h"
#include "platform/inventor/model/document.h"
#include "platform/inventor/model/part.h"

using namespace inventor;
using hostTools::treeC;

namespace {

struct blendReaderS : itemsKit::itemReaderS {
  blendReaderS() {
    registerHandler(new meta3dComFeatBaseC);
    registerHandler(new meta3dComFeatBlendC);
  }
};

class Blend : public ::testing::Test {
 protected:
  void SetUp() override { hostTools::useEngine(); }
};

// A 10 × 8 × 6 block (480) from the origin: top face z = 6, bottom z = 0, front y = 0.
constexpr double kA = 10, kB = 8, kH = 6;
const std::string kBlock =
    "SKETCH { NAME { \"Block\" } MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1 } LOOP {"
    " LINE { POINT { 0 0 } POINT { 10 0 } } LINE { POINT { 10 0 } POINT { 10 8 } }"
    " LINE { POINT { 10 8 } POINT { 0 8 } } LINE { POINT { 0 8 } POINT { 0 0 } } } }"
    " BASE { NAME { \"Base\" } USED { \"Block\" } TYP { EXTRUDE } PARAM { 6 0 0 } }";

std::string ref(const char* point, const char* direction) {
  return std::string("BLENDSURREF { POINT3D { ") + point + " } VEC3D { " + direction + " } }";
}
const std::string kTop = ref("5 4 6", "0 0 1");
const std::string kTopElsewhere = ref("2 7 6", "0 0 -1");
const std::string kBottom = ref("5 4 0", "0 0 -1");
const std::string kFront = ref("5 0 3", "0 -1 0");
const std::string kNowhere = ref("50 50 50", "0 0 1");

std::string faces(const std::string& refs) { return "BLENDFACES { " + refs + " }"; }
std::string inter(const std::string& a, const std::string& b) { return "BLENDFACESINTER { " + a + " " + b + " }"; }
std::string roundOf(double r) { return "BLENDROUND { BLENDROUNDRAD { " + std::to_string(r) + " } }"; }
std::string chamfer(const std::string& o1, const std::string& o2) {
  return "BLENDCHAMFER { BLENDCHAMFEROFF1 { " + o1 + " } BLENDCHAMFEROFF2 { " + o2 + " } }";
}
std::string blend(const std::string& size, const std::string& entries) {
  return "BLEND { NAME { \"Blend 1\" } " + size + " BLENDSEL { " + entries + " } }";
}

// The block is built first and its faces' keys read; then the blends, from a part text of their own.
struct blendBuildS {
  hostPartKit::partS p;
  treeC blockTree, blendTree;
  invPartC blockPart, blendPart;
  blendReaderS reader;
  // The keys of the top (z = 6) and bottom (z = 0) faces and of their edges, before any blend.
  struct faceKeysS {
    uint32_t face = 0;
    std::vector<uint32_t> edges;  // sorted
  } top, bottom;
  blendBuildS(const hostFixtureC& fx, const std::string& items)
      : p(fx),
        blockTree("PART { PARTPREFS { UNITBASE { 1 } } ITEMS { " + kBlock + " } }"),
        blendTree("PART { PARTPREFS { UNITBASE { 1 } } ITEMS { " + items + " } }"),
        blockPart(blockTree.node()),
        blendPart(blendTree.node()) {
    for (invPartC* part : {&blockPart, &blendPart}) {
      part->partDocument = p.doc;
      part->componentDefinition = p.def;
      part->registerWorkPlanes();
    }
  }
  void run() {
    reader.execute(metaTreeGetFirstChild(blockTree.node()), &blockPart);
    top = keysAtHeight(kH);
    bottom = keysAtHeight(0);
    reader.execute(metaTreeGetFirstChild(blendTree.node()), &blendPart);
  }
  faceKeysS keysAtHeight(double z) const {
    FacesPtr faces = SurfaceBodyPtr(p.def.SurfaceBodies().Item(1)).Faces();
    for (int32_t i = 1; i <= faces.Count(); ++i) {
      FacePtr f(faces.Item(i));
      if (std::abs(PointPtr(f.PointOnFace()).Z() - z) > 1e-9) continue;
      faceKeysS k{static_cast<uint32_t>(f.TransientKey()), {}};
      EdgesPtr edges = f.Edges();
      for (int32_t e = 1; e <= edges.Count(); ++e) k.edges.push_back(static_cast<uint32_t>(EdgePtr(edges.Item(e)).TransientKey()));
      std::sort(k.edges.begin(), k.edges.end());
      return k;
    }
    return {};
  }
  int32_t fillets() const { return p.def.Features().FilletFeatures().Count(); }
  int32_t chamfers() const { return p.def.Features().ChamferFeatures().Count(); }
  // The blend features the host made, in order, as its part model records them.
  std::vector<const hostFeatureS*> blends() const {
    auto* doc = dynamic_cast<hostDocumentC*>(hostObjectC::fromUnknown(p.doc.GetInterfacePtr()));
    std::vector<const hostFeatureS*> out;
    for (const auto& f : doc->partState()->model.featureRecords())
      if (f->kind == hostFeatureKindE::fillet || f->kind == hostFeatureKindE::chamfer) out.push_back(f.get());
    return out;
  }
  double savedVolume(const hostFixtureC& fx) {
    p.doc.SaveAs(fx.target("Blend.ipt").u16string(), false);
    savedDocC doc(fx.target("Blend.ipt"));
    EXPECT_TRUE(doc.ok()) << doc.error();
    return doc.ok() && doc.geometry() ? doc.geometry()->volume : -1;
  }
};

std::vector<uint32_t> sorted(std::vector<uint32_t> keys) {
  std::sort(keys.begin(), keys.end());
  return keys;
}

int countEntries(const commtest::LogCapture& log, const std::u16string& text) {
  return hostTools::countOf(hostTools::entries(log), text);
}

// The material a blend of the four edges around the top face removes; the blends meet at the
// corners in mitres, so the removed volume is the cross-section times the length of the path of
// its centroid, which runs c inside the face's rim: 2 (a + b) - 8 c.
// Fillet of radius r: the cross-section is the square r² less the quarter disc, r² (1 - π/4), its
// centroid c = r (5/6 - π/4) / (1 - π/4) from either side.
double filletRemoved(double r) { return r * r * (1 - std::numbers::pi / 4) * 2 * (kA + kB) - 8 * r * r * r * (5.0 / 6 - std::numbers::pi / 4); }
// Chamfer d1 along the face, d2 down the sides: the triangle d1 d2 / 2, its centroid d1 / 3 in:
// d1 d2 (a + b) - 4 d1² d2 / 3.
double chamferRemoved(double d1, double d2) { return d1 * d2 * (kA + kB) - 4 * d1 * d1 * d2 / 3; }

// Two entries on the top face (hit from above and from below) give one fillet over its four
// edges, each once.
TEST_F(Blend, TwoEntriesOnOneFaceGiveOneFilletOverEachOfItsEdgesOnce) {
  hostFixtureC fx;
  blendBuildS b(fx, blend(roundOf(1), faces(kTop) + " " + faces(kTopElsewhere)));
  b.run();
  EXPECT_EQ(std::u16string(b.p.app.StatusBarText()), u"Blend 1");
  EXPECT_EQ(b.fillets(), 1);
  EXPECT_EQ(b.chamfers(), 0);
  const auto made = b.blends();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->edges.size(), 4u);
  EXPECT_EQ(sorted(made[0]->edges), b.top.edges);
  // 480 - (36 (1 - π/4) - 8 (5/6 - π/4)) = 480 - (88/3 - 7π).
  EXPECT_NEAR(b.savedVolume(fx) / (kA * kB * kH - filletRemoved(1)), 1.0, 1e-6);
}

TEST_F(Blend, ChamfersTakeOneDistanceOrTwoAfterTheOffsets) {
  const struct {
    const char* what;
    std::string blend;
    int chamfers;
    double volume;
    std::vector<double> referenceFaces{};  // two distances: the heights of the faces, in order
  } cases[] = {
      {"one distance", blend(chamfer("1", "1"), faces(kTop)), 1, kA * kB * kH - chamferRemoved(1, 1)},
      {"offsets within 1e-8 are one distance", blend(chamfer("2", "2.000000005"), faces(kTop)), 1,
       kA * kB * kH - chamferRemoved(2, 2)},
      // A chamfer wins over a round.
      {"chamfer and round", blend(chamfer("1", "1") + " " + roundOf(0.5), faces(kTop)), 1,
       kA * kB * kH - chamferRemoved(1, 1)},
      // 2.0 along the reference face, 2.1 down the sides: one chamfer for the top, one for the
      // bottom, each d1 d2 (a + b) - 4 d1² d2 / 3 = 75.6 - 11.2.
      {"two distances, one chamfer per reference face", blend(chamfer("2.0", "2.1"), faces(kTop + " " + kBottom)), 2,
       kA * kB * kH - 2 * chamferRemoved(2.0, 2.1), {kH, 0}},
      // The front and top faces share one edge: the intersection entry groups it under the top
      // face, whose own entry adds its other three, so one chamfer named after the top face.
      {"an intersection and a face entry on its second face", blend(chamfer("2.0", "2.1"), inter(kFront, kTop) + " " + faces(kTop)),
       1, kA * kB * kH - chamferRemoved(2.0, 2.1), {kH}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hostFixtureC fx;
    blendBuildS b(fx, c.blend);
    b.run();
    EXPECT_EQ(b.chamfers(), c.chamfers);
    EXPECT_EQ(b.fillets(), 0);
    const auto made = b.blends();
    ASSERT_EQ(made.size(), static_cast<size_t>(c.chamfers));
    for (size_t i = 0; i < made.size(); ++i) {
      const auto& face = c.referenceFaces.empty() || c.referenceFaces[i] == kH ? b.top : b.bottom;
      EXPECT_EQ(made[i]->edges.size(), 4u);
      EXPECT_EQ(sorted(made[i]->edges), face.edges);
      EXPECT_EQ(made[i]->referenceFace, c.referenceFaces.empty() ? 0u : face.face);
    }
    EXPECT_NEAR(b.savedVolume(fx) / c.volume, 1.0, 1e-6);
  }
}

TEST_F(Blend, AnIntersectionFollowedByAFaceEntryOnItsSecondFaceIsTracedOnce) {
  hostFixtureC fx;
  blendBuildS b(fx, blend(chamfer("2.0", "2.1"), inter(kFront, kTop) + " " + faces(kTop)));
  commtest::LogCapture log;
  b.run();
  EXPECT_EQ(countEntries(log, u"Chamferfeature warning: No edgecollection for face has been found. This should not happen"),
            1);
}

// An intersection of the top and front faces blends their one shared edge: a fillet of radius 1
// along the 10 long front edge removes 10 (1 - π/4); faces that share no edge add nothing.
TEST_F(Blend, AnIntersectionBlendsTheSharedEdgesOnly) {
  hostFixtureC fx;
  blendBuildS b(fx, blend(roundOf(1), inter(kFront, kTop) + " " + inter(kTop, kBottom)));
  commtest::LogCapture log;
  b.run();
  EXPECT_EQ(b.fillets(), 1);
  const auto made = b.blends();
  ASSERT_EQ(made.size(), 1u);
  ASSERT_EQ(made[0]->edges.size(), 1u);
  EXPECT_TRUE(std::binary_search(b.top.edges.begin(), b.top.edges.end(), made[0]->edges[0]));
  EXPECT_NEAR(b.savedVolume(fx) / (kA * kB * kH - kA * (1 - std::numbers::pi / 4)), 1.0, 1e-6);
  EXPECT_EQ(countEntries(log, u"Source=Create blend feature by intersecting faces"), 0);
}

// Blends the handler cannot build: a reference surface that hits nothing is a warning and leaves
// the whole blend out; entries that select no edge make no feature; the part stays as it was and
// the build goes on.
TEST_F(Blend, ABlendWithoutFacesOrEdgesIsLeftOutAndTheBuildGoesOn) {
  const struct {
    const char* what;
    std::string blend;
    const char16_t* source;  // the warning's source, null for none
  } cases[] = {
      {"a face entry that hits nothing", blend(roundOf(1), faces(kTop) + " " + faces(kNowhere)),
       u"Source=Create blend feature by faces"},
      {"its second reference", blend(roundOf(1), inter(kTop, kNowhere)), u"Source=Create blend feature by intersecting faces"},
      {"two distances", blend(chamfer("1", "2"), faces(kNowhere + " " + kTop)), u"Source=Create blend feature by faces"},
      {"an intersection with two distances", blend(chamfer("1", "2"), inter(kNowhere, kTop)),
       u"Source=Create blend feature by intersecting faces"},
      {"a reference without a point", blend(roundOf(1), faces("BLENDSURREF { VEC3D { 0 0 1 } }")),
       u"Source=Create blend feature by faces"},
      {"a direction of no length", blend(roundOf(1), faces(ref("5 4 6", "0 0 0"))), u"Source=Create blend feature by faces"},
      {"an intersection with one reference", blend(roundOf(1), inter(kTop, "")),
       u"Source=Create blend feature by intersecting faces"},
      {"faces that share no edge", blend(roundOf(1), inter(kTop, kBottom)), nullptr},
      {"an entry of another kind", blend(roundOf(1), "BLENDEDGES { " + kTop + " }"), nullptr},
      {"no selection", "BLEND { NAME { \"B\" } BLENDROUND { BLENDROUNDRAD { 1 } } }", nullptr},
      {"neither round nor chamfer", blend("", faces(kTop)), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hostFixtureC fx;
    // A second blend after the bad one is still built.
    blendBuildS b(fx, c.blend + " " + blend(chamfer("1", "1"), faces(kBottom)));
    commtest::LogCapture log;
    EXPECT_NO_THROW(b.run());
    EXPECT_EQ(b.fillets(), 0);
    EXPECT_EQ(b.chamfers(), 1);
    if (c.source) {
      EXPECT_EQ(countEntries(log, c.source), 1);
      EXPECT_EQ(countEntries(log, u"Level =50"), 1);
      EXPECT_EQ(countEntries(log, u"Msg   =Reference face could not be found"), 1);
    }
    EXPECT_NEAR(b.savedVolume(fx) / (kA * kB * kH - chamferRemoved(1, 1)), 1.0, 1e-6);
  }
}

// A size the edges cannot take is the host's error, passed to the reader; an empty blend node is
// the handler's.
TEST_F(Blend, AnImpossibleSizeOrAnEmptyBlendIsAnError) {
  {
    hostFixtureC fx;
    blendBuildS b(fx, blend(roundOf(5), faces(kTop)));
    EXPECT_THROW(b.run(), _com_error);
    EXPECT_EQ(b.fillets(), 0);
    EXPECT_NEAR(b.savedVolume(fx), kA * kB * kH, 1e-9);
  }
  {
    hostFixtureC fx;
    blendBuildS b(fx, "BLEND { }");
    EXPECT_THROW(b.run(), errorC);
  }
}

}  // namespace
