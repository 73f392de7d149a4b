// Mirror features: the reflection and plane helpers, and resolving a mirror feature into mirrored
// planes, sketches and bodies appended to its collection; a resolution that cannot act changes
// nothing.
#include <cmath>
#include <string>
#include <vector>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/model3d/m3dmirror.h"
#include "KorvMetaApi/model3d/m3dpartitems.h"
#include "KorvMetaApi/model3d/m3dplane.h"
#include "KorvMetaApi/model3d/m3dsketch.h"

using namespace metatest;

namespace {

class Mirror : public MetaTest {};

vectorC3d<double> apply(const matrixC4x4<double>& m, double x, double y, double z) {
  return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
          m[2] * x + m[6] * y + m[10] * z + m[14]};
}

std::string nameChild(metaTreePtrT feature) {
  const metaTreePtrT n = metaObjectC(feature, 0).findChild(mzComStringC("NAME"));
  return n ? str(metaObjStrC(n, 0).get()) : std::string();
}

std::string names(metaTreePtrT collection) {
  std::string out;
  for (metaTreePtrT c = metaTreeGetFirstChild(collection); c; c = metaTreeGetNextSibling(c))
    out += (out.empty() ? "" : " ") + nameChild(c);
  return out;
}

metaTreePtrT byName(metaTreePtrT collection, const char* name) {
  return m3dFeatureBaseCollectionC(collection, 0).findFeatureByName(mzComStringC(name)).getNode();
}

TEST(MirrorMath, ReflectionMapsPointsThroughThePlane) {
  struct Case {
    vectorC3d<double> p, n, q, expected;
  } cases[] = {
      {{5, 0, 0}, {1, 0, 0}, {7, 1, 2}, {3, 1, 2}},
      {{0, 0, 2}, {0, 0, 1}, {1, 2, 5}, {1, 2, -1}},
      {{0, 0, 0}, {std::sqrt(0.5), std::sqrt(0.5), 0}, {1, 0, 3}, {0, -1, 3}},
  };
  for (const Case& c : cases) {
    const matrixC4x4<double> r = reflectionMatrix(c.p, c.n);
    const vectorC3d<double> q = apply(r, c.q.x, c.q.y, c.q.z);
    EXPECT_NEAR(q.x, c.expected.x, 1e-12);
    EXPECT_NEAR(q.y, c.expected.y, 1e-12);
    EXPECT_NEAR(q.z, c.expected.z, 1e-12);
    EXPECT_EQ(r[3], 0.0);
    EXPECT_EQ(r[7], 0.0);
    EXPECT_EQ(r[11], 0.0);
    EXPECT_EQ(r[15], 1.0);
  }
  EXPECT_DOUBLE_EQ(planeDistance({5, 0, 0}, {1, 0, 0}, {7, 1, 2}), 2.0);
  EXPECT_DOUBLE_EQ(planeDistance({5, 0, 0}, {1, 0, 0}, {1, 1, 2}), 4.0);
  const vectorC3d<double> f = projectOntoPlane({5, 0, 0}, {1, 0, 0}, {7, 1, 2});
  EXPECT_EQ(f, (vectorC3d<double>{5, 1, 2}));
}

// A collection of six features: the plane Pl the sketch Sk lies on, the mirror plane M (x = 5),
// the body Boss built from Sk, a cut After behind the mirror feature, and the mirror feature.
const char* kSix =
    "ITEMS {"
    " PLANE { NAME { \"Pl\" } TYP { ABS_PLANE } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 1 1 } }"
    " PLANE { NAME { \"M\" } TYP { ABS_PLANE } MAT { 0 1 0 0 0 0 1 0 1 0 0 0 5 0 0 1 } }"
    " SKETCH { NAME { \"Sk\" } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 1 1 } SKETCHON { PLANE { \"Pl\" } }"
    "  LOOP { LINE { POINT { 7 1 } POINT { 8 1 } } } }"
    " BASE { NAME { \"Boss\" } TYP { EXTRUDE } USED { \"Sk\" } PARAM { 3 0 0 } }"
    " MIRRORFEAT { NAME { \"Mir\" } MIRRORPLANENAME { \"M\" } FPBASEFEATS { FPBASEFEAT { NAME { \"Boss\" } } } }"
    " CUT { NAME { \"After\" } TYP { EXTRUDE } USED { \"Sk\" } PARAM { 1 0 0 } } }";

TEST_F(Mirror, ResolutionAppendsPlaneSketchAndBodyAndRemovesTheMirror) {
  metaTreePtrT items = parse(kSix);
  const std::string baseSketch = textOf(byName(items, "Sk"));
  const std::string basePlane = textOf(byName(items, "Pl"));
  const std::string baseBody = textOf(byName(items, "Boss"));

  m3dFeatGenC mirror(child(items, 4), 0);
  ASSERT_TRUE(mirror.resolveMirror());
  EXPECT_FALSE(mirror.isValid());
  EXPECT_EQ(names(items), "Pl M Sk Boss After Pl_MIOP6 Sk_MIOP6 Boss_MIOP6");

  // The originals stay as they were.
  EXPECT_EQ(textOf(byName(items, "Sk")), baseSketch);
  EXPECT_EQ(textOf(byName(items, "Pl")), basePlane);
  EXPECT_EQ(textOf(byName(items, "Boss")), baseBody);

  // The mirrored plane: absolute, right-handed, its origin (0, 0, 1) mirrored to (10, 0, 1).
  m3dPlaneC plane(byName(items, "Pl_MIOP6"), 0);
  EXPECT_TRUE(plane.isAbsPlane());
  const matrixC4x4<double> pm = plane.getMatrix();
  EXPECT_GT(m3dDeterminant3x3(pm), 0);
  EXPECT_NEAR(pm[12], 10, 1e-12);
  EXPECT_NEAR(pm[13], 0, 1e-12);
  EXPECT_NEAR(pm[14], 1, 1e-12);

  // The mirrored sketch lies on the mirrored plane, and its points land where the mirror takes
  // the originals: (7, 1, 1) -> (3, 1, 1), (8, 1, 1) -> (2, 1, 1).
  metaTreePtrT sk = byName(items, "Sk_MIOP6");
  m3dSketchC sketch(sk, 0);
  EXPECT_EQ(str(sketch.getSketchOn().getPlaneName()), "Pl_MIOP6");
  const matrixC4x4<double> sm = sketch.m3dSketchBaseC::getMatrix();
  EXPECT_GT(m3dDeterminant3x3(sm), 0);
  const m3dLoopC loop = sketch.getLoop(0);
  metaTreePtrT line = metaTreeGetFirstChild(loop.getNode());
  const double expected[2][3] = {{3, 1, 1}, {2, 1, 1}};
  int i = 0;
  for (metaTreePtrT p = metaTreeGetFirstChild(line); p; p = metaTreeGetNextSibling(p), ++i) {
    ASSERT_LT(i, 2);
    double x = 0, y = 0;
    int32_t ok = 0;
    metaObjPoint2dC(p, 0).getPoint(x, y, ok);
    const vectorC3d<double> w = apply(sm, x, y, 0);
    EXPECT_NEAR(w.x, expected[i][0], 1e-12);
    EXPECT_NEAR(w.y, expected[i][1], 1e-12);
    EXPECT_NEAR(w.z, expected[i][2], 1e-12);
  }
  EXPECT_EQ(i, 2);

  // The mirrored body is built from the mirrored sketch.
  EXPECT_EQ(str(m3dFeatGenC(byName(items, "Boss_MIOP6"), 0).getUsed()), "Sk_MIOP6");
  EXPECT_EQ(nameOf(byName(items, "Boss_MIOP6")), "BASE");
}

TEST_F(Mirror, SharedSketchGivesTwoCopiesAndFacePlacementIsKept) {
  metaTreePtrT items = parse(
      "ITEMS { PLANE { NAME { \"M\" } TYP { ABS_PLANE } MAT { 0 1 0 0 0 0 1 0 1 0 0 0 0 0 0 1 } }"
      " SKETCH { NAME { \"Sk\" } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } SKETCHON { PLANE { \"Pl\" } } }"
      " SKETCH { NAME { \"Sf\" } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 }"
      "  SKETCHON { FACE { NAME { \"A\" } POINT3D { 1 0 0 } VEC3D { 1 0 0 } } } }"
      " BASE { NAME { \"A\" } USED { \"Sk\" } } CUT { NAME { \"B\" } USED { \"Sk\" } } CUT { NAME { \"C\" } USED { \"Sf\" } }"
      " MIRROR { MIRRORPLANENAME { \"M\" } FPBASEFEATS { FPBASEFEAT { NAME { \"A\" } } FPBASEFEAT { NAME { \"B\" } }"
      "  FPBASEFEAT { NAME { \"C\" } } } } }");
  ASSERT_TRUE(m3dFeatGenC(child(items, 6), 0).resolveMirror());
  // The plane "Pl" names no feature: its copy starts from the identity and is named by the suffix.
  EXPECT_EQ(names(items), "M Sk Sf A B C _MIOP7 Sk_MIOP7 A_MIOP7 _MIOP7 Sk_MIOP7 B_MIOP7 Sf_MIOP7 C_MIOP7");
  metaTreePtrT faceCopy = byName(items, "Sf_MIOP7");
  m3dSketchOnC on = m3dSketchC(faceCopy, 0).getSketchOn();
  EXPECT_EQ(on.hasPlane(), 0);
  EXPECT_EQ(on.hasFace(), 1);
  const vectorC3d<double> facePoint = on.getFacePoint();
  EXPECT_NEAR(facePoint.x, -1, 1e-12);  // mirrored in x = 0
}

TEST_F(Mirror, EmptyBaseListOnlyRemovesTheMirror) {
  metaTreePtrT items = parse(
      "ITEMS { PLANE { NAME { \"M\" } } MIRROR { MIRRORPLANENAME { \"M\" } FPBASEFEATS { } } }");
  ASSERT_TRUE(m3dFeatGenC(child(items, 1), 0).resolveMirror());
  EXPECT_EQ(textOf(items), textOf(keep(metaTreeFromString(mzComStringC("ITEMS { PLANE { NAME { \"M\" } } }")))));
}

TEST_F(Mirror, FailuresLeaveTheTreeUnchanged) {
  const char* cases[] = {
      // no such plane
      "ITEMS { MIRROR { MIRRORPLANENAME { \"Nope\" } FPBASEFEATS { } } }",
      // no plane name at all
      "ITEMS { PLANE { NAME { \"\" } } MIRROR { FPBASEFEATS { } } }",
      // a base feature that is missing, after one that exists
      "ITEMS { PLANE { NAME { \"M\" } } SKETCH { NAME { \"Sk\" } } BASE { NAME { \"A\" } USED { \"Sk\" } }"
      " MIRROR { MIRRORPLANENAME { \"M\" } FPBASEFEATS { FPBASEFEAT { NAME { \"A\" } } FPBASEFEAT { NAME { \"Z\" } } } } }",
      // a base reference without a name
      "ITEMS { PLANE { NAME { \"M\" } } MIRROR { MIRRORPLANENAME { \"M\" } FPBASEFEATS { FPBASEFEAT { } } } }",
      // a base feature whose sketch cannot be found
      "ITEMS { PLANE { NAME { \"M\" } } BASE { NAME { \"A\" } USED { \"Gone\" } }"
      " MIRROR { MIRRORPLANENAME { \"M\" } FPBASEFEATS { FPBASEFEAT { NAME { \"A\" } } } } }",
  };
  for (const char* text : cases) {
    metaTreePtrT items = parse(text);
    const std::string before = textOf(items);
    metaTreePtrT mirror = metaTreeGetFirstChild(items);
    while (metaTreeGetNextSibling(mirror)) mirror = metaTreeGetNextSibling(mirror);
    EXPECT_FALSE(m3dFeatGenC(mirror, 0).resolveMirror()) << text;
    EXPECT_EQ(textOf(items), before) << text;
  }
  // A free feature has no collection.
  metaTreePtrT lone = parse("MIRROR { MIRRORPLANENAME { \"M\" } }");
  const std::string loneBefore = textOf(lone);
  EXPECT_FALSE(m3dFeatGenC(lone, 0).resolveMirror());
  EXPECT_EQ(textOf(lone), loneBefore);
}

}  // namespace
