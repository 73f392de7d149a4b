// Feature patterns: the drilling and sweep copies, which work planes the copies reuse, renaming
// through a pattern, transforming a pattern, and patterns without positions.
#include <cmath>
#include <string>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/model3d/m3dpattern.h"
#include "KorvMetaApi/model3d/m3dpatternresolve.h"

using namespace metatest;

namespace {

// Resolves FEATPATTERN nodes into copies of their base feature and checks the names, planes,
// matrices and references of the result. The tests write a part as text, parse it, and then either
// read the pattern's history or expand the pattern into the item list. In a resolved history new
// work planes come first, then sketch copies, then feature copies, and the tests address children
// by that order. The history stays under the pattern as a HISTORY child, so a change to the
// pattern must either update it in place, as a rename does, or drop it, as a transform does.
class PatternsMore : public MetaTest {};

// The values are in the order getMatrix() indexes them: elements 0 to 2 are the x axis, 8 to 10
// the plane normal and 12 to 14 the origin.
const std::string kIdentity = "MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 }";

// A pattern of `base` over `points`, placed by the identity, base point at the origin.
std::string pattern(const std::string& base, const std::string& points, const std::string& extra = "") {
  // The extra text lands inside FPSKETCH between the matrix and the point list, which is where a
  // SKETCHON for the pattern's own sketch belongs.
  return "FEATPATTERN { NAME { \"Pat\" } FPBASEFEAT { NAME { \"" + base + "\" } POINT3D { 0 0 0 } } FPSKETCH { " +
         kIdentity + " " + extra + " FPSKETCHPOINTS { " + points + " } } }";
}

const std::string kTwoPoints = "POINT { 10 0 } POINT { 20 0 }";

std::string nameOfFeature(metaTreePtrT node) { return str(m3dFeatGenC(node, 0).getName()); }
// Starts at the given node and follows its siblings to the end, so a caller passes the first child
// to list a whole level; a null node gives an empty string.
std::string namesOf(metaTreePtrT first) {
  std::string out;
  for (metaTreePtrT n = first; n; n = metaTreeGetNextSibling(n)) out += (out.empty() ? "" : " ") + nameOfFeature(n);
  return out;
}
std::string planeOf(metaTreePtrT sketch) { return str(m3dSketchC(sketch, 0).getSketchOn().getPlaneName()); }

// The ok flag is not passed on, so this suits only patterns whose base feature has a POINT3D.
vectorC3d<double> point3dOf(m3dFeatPatternC& p) {
  vectorC3d<double> v;
  int32_t ok = 0;
  p.getBaseFeature().getPoint().getPoint(v, ok);
  return v;
}

// The collection is local, but the node it refers to stays in the pattern's tree, so the result
// remains usable after the return. A transform removes that node, and it must then be fetched
// again.
metaTreePtrT historyOf(metaTreePtrT pattern) {
  m3dFeatureBaseCollectionC h;
  m3dFeatPatternC(pattern, 0).getHistory(h);
  return h.getNode();
}

TEST_F(PatternsMore, DrillingCopiesRenameTheirOwnHistoryAndShareAPlane) {
  metaTreePtrT part = parse(("PART { ITEMS { DRILLING { NAME { \"D1\" } STARTPOINT { 1 2 0 } DIRECTION { 0 0 -1 } "
                             "ORIENTATION { 1 0 0 } DEPTH { 10 } HISTORY { SKETCH { NAME { \"S\" } " +
                             kIdentity + " SKETCHON { PLANE { \"Orig\" } } } CUT { NAME { \"E\" } USED { \"S\" } } } } " +
                             pattern("D1", kTwoPoints) + " } }")
                                .c_str());
  metaTreePtrT items = child(part, 0);
  metaTreePtrT h = historyOf(child(items, 1));
  // Both copies' sketches lie in the plane z = 0: one plane serves them.
  EXPECT_EQ(chainNames(metaTreeGetFirstChild(h)), "PLANE DRILLING DRILLING");
  EXPECT_EQ(namesOf(metaTreeGetFirstChild(h)), "Pat_PLANE_0 Pat_DRILLING_0 Pat_DRILLING_1");
  // The index counts children of the history, where the shared plane takes 0. The base starts at x
  // = 1, so the offsets 10 and 20 give 11 and 21.
  const struct { int index; const char *sketch, *body; double x; } copies[] = {
      {1, "Pat_S_0", "Pat_E_0", 11}, {2, "Pat_S_1", "Pat_E_1", 21}};
  for (const auto& c : copies) {
    SCOPED_TRACE(c.sketch);
    m3dFeatDrillingC d(child(h, c.index), 0);
    EXPECT_DOUBLE_EQ(d.getStartPoint().x, c.x);
    EXPECT_DOUBLE_EQ(d.getStartPoint().y, 2.0);
    metaTreePtrT own = d.findChild(mzComStringC("HISTORY"));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(nameOfFeature(child(own, 0)), c.sketch);
    EXPECT_EQ(planeOf(child(own, 0)), "Pat_PLANE_0");
    // The base sketch has its origin at x = 0, not 1, so its copies stand at the bare offsets: 11
    // - 1 = 10 and 21 - 1 = 20.
    EXPECT_DOUBLE_EQ(m3dSketchBaseC(child(own, 0), 0).getMatrix()[12], c.x - 1);
    EXPECT_EQ(nameOfFeature(child(own, 1)), c.body);
    // The copied cut must refer to the sketch inside its own copy; with the old name it would
    // still point at the base's sketch "S".
    EXPECT_EQ(str(m3dFeatGenC(child(own, 1), 0).getUsed()), c.sketch);
  }
  // The base drilling keeps its own names.
  metaTreePtrT baseHistory = metaObjectC(child(items, 0), 0).findChild(mzComStringC("HISTORY"));
  EXPECT_EQ(namesOf(metaTreeGetFirstChild(baseHistory)), "S E");
  EXPECT_EQ(planeOf(child(baseHistory, 0)), "Orig");
}

TEST_F(PatternsMore, DrillingWithoutHistoryGivesCopiesWithoutHistory) {
  metaTreePtrT part = parse(("PART { ITEMS { DRILLING { NAME { \"D1\" } STARTPOINT { 0 0 0 } DIRECTION { 0 0 -1 } "
                             "ORIENTATION { 1 0 0 } DEPTH { 10 } } " +
                             pattern("D1", kTwoPoints) + " } }")
                                .c_str());
  metaTreePtrT items = child(part, 0);
  EXPECT_EQ(m3dExpandPatternsOfParts(m3dDocumentC(part, 0)), 1u);
  // The plane step still runs, with the identity as its target.
  EXPECT_EQ(namesOf(metaTreeGetFirstChild(items)), "D1 Pat_PLANE_0 Pat_DRILLING_0 Pat_DRILLING_1");
  // The pattern node has been replaced by now: item 0 is the base, item 1 the plane, and items 2
  // and 3 are the copies.
  for (int i = 2; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(metaObjectC(child(items, i), 0).hasChild(mzComStringC("HISTORY")));
    // A drilling without a history is a plain feature: expanding it keeps it.
    m3dFeatDrillingC(child(items, i), 0).expand();
  }
  EXPECT_EQ(namesOf(metaTreeGetFirstChild(items)), "D1 Pat_PLANE_0 Pat_DRILLING_0 Pat_DRILLING_1");
}

TEST_F(PatternsMore, SweepCopiesCountOneNamePerSketch) {
  // Profile in z = 0, path across the row (normal along x), and a list entry naming no feature.
  metaTreePtrT part = parse(("PART { ITEMS { SKETCH { NAME { \"Prof\" } " + kIdentity +
                             " } SKETCH { NAME { \"Path\" } MAT { 0 1 0 0 0 0 1 0 1 0 0 0 0 0 0 1 } } "
                             "SWEEP { NAME { \"Sw\" } SWEEPSKLIST { \"Prof\" \"Path\" \"Gone\" } } " +
                             pattern("Sw", kTwoPoints) + " } }")
                                .c_str());
  metaTreePtrT h = historyOf(child(child(part, 0), 3));
  EXPECT_EQ(chainNames(metaTreeGetFirstChild(h)), "PLANE PLANE PLANE SKETCH SKETCH SKETCH SKETCH SWEEP SWEEP");
  // The second profile reuses the first profile's plane; the missing sketch reuses it too and
  // gets no copy.
  EXPECT_EQ(namesOf(metaTreeGetFirstChild(h)),
            "Pat_PLANE_0 Pat_PLANE_1 Pat_PLANE_4 Pat_SKETCH_0 Pat_SKETCH_1 Pat_SKETCH_3 Pat_SKETCH_4 "
            "Pat_SWEEP_0 Pat_SWEEP_3");
  // The profile copies move within z = 0 and can share a plane. The path copies move along their
  // own normal to x = 10 and x = 20, so each needs a plane of its own.
  const struct { int index; const char* plane; double x; } sketches[] = {
      {3, "Pat_PLANE_0", 10}, {4, "Pat_PLANE_1", 10}, {5, "Pat_PLANE_0", 20}, {6, "Pat_PLANE_4", 20}};
  for (const auto& s : sketches) {
    SCOPED_TRACE(s.index);
    EXPECT_EQ(planeOf(child(h, s.index)), s.plane);
    EXPECT_DOUBLE_EQ(m3dSketchBaseC(child(h, s.index), 0).getMatrix()[12], s.x);
  }
  const struct { int index; const char *a, *b; } lists[] = {{7, "Pat_SKETCH_0", "Pat_SKETCH_1"},
                                                            {8, "Pat_SKETCH_3", "Pat_SKETCH_4"}};
  for (const auto& l : lists) {
    m3dFeatSweepSketchListC list = m3dFeatSweepC(child(h, l.index), 0).getSketchList();
    // The entry for the missing sketch is blanked rather than removed, so the list keeps its
    // length and the other entries their indices.
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(str(list.get(0)), l.a);
    EXPECT_EQ(str(list.get(1)), l.b);
    EXPECT_EQ(str(list.get(2)), "");
  }
  // The base sweep keeps its list.
  EXPECT_EQ(str(m3dFeatSweepC(child(child(part, 0), 2), 0).getSketchList().get(0)), "Prof");
}

TEST_F(PatternsMore, ExistingPlaneIsReusedOnlyInFrontAndWithTheSameNormal) {
  const std::string fitting = "PLANE { NAME { \"Ground\" } TYP { ABS_PLANE } " + kIdentity + " }";
  // A plane fits if it stands before the pattern, has the same normal and lies in the same plane
  // as the copies. An origin of (7, -3, 0) is still in z = 0 and fits, while (0, 0, 5) is not. The
  // flipped plane also covers z = 0, but its normal is (0, 0, -1).
  const struct { const char* what; std::string before, after; const char* plane; } cases[] = {
      {"in front", fitting, "", "Ground"},
      {"in front, shifted within its plane",
       "PLANE { NAME { \"Ground\" } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 7 -3 0 1 } }", "", "Ground"},
      {"opposite normal", "PLANE { NAME { \"Ground\" } MAT { 1 0 0 0 0 -1 0 0 0 0 -1 0 0 0 0 1 } }", "",
       "Pat Plane 1"},
      {"parallel, other plane", "PLANE { NAME { \"Ground\" } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 5 1 } }", "",
       "Pat Plane 1"},
      {"behind the pattern", "", fitting, "Pat Plane 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    metaTreePtrT part = parse(("PART { ITEMS { " + c.before + " SKETCH { NAME { \"Sk\" } " + kIdentity +
                               " } BASE { NAME { \"Boss\" } USED { \"Sk\" } } " + pattern("Boss", kTwoPoints) + " " +
                               c.after + " } }")
                                  .c_str());
    metaTreePtrT items = child(part, 0);
    // A plane in front moves the pattern from item 2 to item 3; one behind it leaves the index at
    // 2.
    metaTreePtrT h = historyOf(child(items, c.before.empty() ? 2 : 3));
    const bool reused = std::string(c.plane) == "Ground";
    EXPECT_EQ(chainNames(metaTreeGetFirstChild(h)), reused ? "SKETCH SKETCH BASE BASE" : "PLANE SKETCH SKETCH BASE BASE");
    const int firstSketch = reused ? 0 : 1;
    // For a base feature of kind BASE a new plane is numbered from 1, as in "Pat Plane 1", whereas
    // the drilling and sweep copies above number theirs from 0.
    EXPECT_EQ(planeOf(child(h, firstSketch)), c.plane);
    EXPECT_EQ(planeOf(child(h, firstSketch + 1)), c.plane);
  }
}

TEST_F(PatternsMore, RenameReachesBaseSketchPlaneAndCopies) {
  const std::string text = "PART { ITEMS { PLANE { NAME { \"Ground\" } " + kIdentity + " } SKETCH { NAME { \"Sk\" } " +
                           kIdentity + " SKETCHON { PLANE { \"Ground\" } } } BASE { NAME { \"Boss\" } USED { \"Sk\" } } " +
                           pattern("Boss", kTwoPoints, "SKETCHON { PLANE { \"Ground\" } }") + " } }";
  {
    SCOPED_TRACE("plane of a resolved pattern");
    // Each block parses the text afresh, because the rename changes the tree it works on.
    metaTreePtrT items = child(parse(text.c_str()), 0);
    m3dFeatPatternC p(child(items, 3), 0);
    metaTreePtrT h = historyOf(p.getNode());
    // The pattern sketch's plane and the two sketch copies, which reuse the plane.
    EXPECT_EQ(p.renameReference(mzComStringC("Ground"), mzComStringC("Floor")), 3);
    // The cached history is edited in place; had it been dropped and rebuilt, the node fetched
    // earlier would no longer be the current one.
    EXPECT_EQ(historyOf(p.getNode()), h);
    EXPECT_EQ(str(p.getPatternSketch().getSketchOn().getPlaneName()), "Floor");
    EXPECT_EQ(planeOf(child(h, 0)), "Floor");
    EXPECT_EQ(planeOf(child(h, 1)), "Floor");
    // No reference to the old name is left after the first call, so a repeat changes nothing and
    // counts 0.
    EXPECT_EQ(p.renameReference(mzComStringC("Ground"), mzComStringC("Floor")), 0);
  }
  {
    SCOPED_TRACE("base of an unresolved pattern");
    metaTreePtrT items = child(parse(text.c_str()), 0);
    // The base feature gets its new name before the reference does, so that an item called "Boss2"
    // exists when the pattern resolves during the rename.
    m3dFeatGenC(child(items, 2), 0).setName(mzComStringC("Boss2"));
    m3dFeatPatternC p(child(items, 3), 0);
    // Only the reference in FPBASEFEAT counts; the history built during the call adds nothing to
    // the result.
    EXPECT_EQ(p.renameReference(mzComStringC("Boss"), mzComStringC("Boss2")), 1);
    EXPECT_EQ(str(p.getBaseFeature().getName()), "Boss2");
    // Resolved on the way, with the new name.
    metaTreePtrT h = p.findChild(mzComStringC("HISTORY"));
    ASSERT_NE(h, nullptr);
    // No plane heads the list, since the copies reuse "Ground", so child 0 is already the first
    // sketch copy.
    EXPECT_EQ(namesOf(child(h, 0)), "Pat_SKETCH_1 Pat_SKETCH_2 Boss2_1 Boss2_2");
  }
}

TEST_F(PatternsMore, TransformMovesPlacementNotPositionsAndCopiesFollow) {
  metaTreePtrT items = child(parse(("PART { ITEMS { SKETCH { NAME { \"Sk\" } " + kIdentity +
                                    " } BASE { NAME { \"Boss\" } USED { \"Sk\" } } FEATPATTERN { NAME { \"Pat\" } "
                                    "FPBASEFEAT { NAME { \"Boss\" } POINT3D { 10 0 0 } } FPSKETCH { " +
                                    kIdentity +
                                    " FPSKETCHROTCP { 0 0 } FPSKETCHPOINTS { POINT { 0 10 } POINT { -10 0 } } } } } }")
                                       .c_str()),
                             0);
  // The base point (10, 0) lies on a circle about the rotation centre (0, 0), and the two
  // positions are that point turned by 90 and 180 degrees.
  m3dFeatPatternC p(child(items, 2), 0);
  m3dFeatureBaseCollectionC h;
  p.getHistory(h);
  const int sketchAt[] = {1, 2};  // after the one shared plane
  // The matrices are kept by value, because transform() discards the history nodes they are read
  // from.
  matrixC4x4<double> before[2];
  for (int i = 0; i < 2; ++i) before[i] = m3dSketchBaseC(child(h.getNode(), sketchAt[i]), 0).getMatrix();

  // A quarter turn about z, then a shift: the whole part moves.
  matrixC4x4<double> m;
  // Only elements that differ from the identity are set, which relies on a new matrix starting as
  // the identity. The result maps (x, y, z) to (5 - y, 6 + x, 7 + z).
  m[0] = 0;
  m[1] = 1;
  m[4] = -1;
  m[5] = 0;
  m[12] = 5;
  m[13] = 6;
  m[14] = 7;
  // The copies are derived from the base sketch, so it has to move as well; moving the pattern
  // alone would not carry them along with the part.
  m3dSketchC(child(items, 0), 0).transform(m);
  EXPECT_EQ(p.transform(m), 1);
  EXPECT_FALSE(p.hasChild(mzComStringC("HISTORY")));
  const std::string sketchText = textOf(p.findChild(mzComStringC("FPSKETCH")));
  // Positions and rotation centre are coordinates within the pattern sketch. The placement matrix
  // already carries the move, so changing them too would apply it twice.
  EXPECT_NE(sketchText.find("FPSKETCHPOINTS { POINT { 0 10 } POINT { -10 0 } }"), std::string::npos) << sketchText;
  EXPECT_NE(sketchText.find("FPSKETCHROTCP { 0 0 }"), std::string::npos) << sketchText;
  const vectorC3d<double> b = point3dOf(p);
  // The base point is stored in part coordinates and must move: (10, 0, 0) becomes (5 - 0, 6 + 10,
  // 7 + 0) = (5, 16, 7).
  EXPECT_NEAR(b.x, 5, 1e-12);
  EXPECT_NEAR(b.y, 16, 1e-12);
  EXPECT_NEAR(b.z, 7, 1e-12);
  // The placement was the identity before, so afterwards it equals m itself.
  const matrixC4x4<double> placement = p.getPatternSketch().getMatrix();
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(placement[k], m[k], 1e-12) << k;

  p.getHistory(h);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // If P takes the base sketch S to a copy, the moved pattern takes m * S to m * P * S. Each
    // copy's old matrix is therefore multiplied by m from the left.
    const matrixC4x4<double> expected = m3dMultiply4x4(m, before[i]);
    const matrixC4x4<double> after = m3dSketchBaseC(child(h.getNode(), sketchAt[i]), 0).getMatrix();
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(after[k], expected[k], 1e-9) << k;
  }
}

TEST_F(PatternsMore, PatternWithoutPositionsExpandsToNothing) {
  const struct { const char* what; const char* points; } cases[] = {
      {"empty list", "FPSKETCHPOINTS { }"}, {"no list", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    metaTreePtrT part = parse(("PART { ITEMS { SKETCH { NAME { \"Sk\" } " + kIdentity +
                               " } BASE { NAME { \"Boss\" } USED { \"Sk\" } } FEATPATTERN { NAME { \"Pat\" } "
                               "FPBASEFEAT { NAME { \"Boss\" } } FPSKETCH { " +
                               kIdentity + " " + c.points + " } } CUT { NAME { \"After\" } } } }")
                                  .c_str());
    metaTreePtrT items = child(part, 0);
    m3dFeatPatternC p(child(items, 2), 0);
    metaTreePtrT h = historyOf(p.getNode());
    // An empty position list is still a resolved state: the history node exists and merely has no
    // children.
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(metaTreeGetFirstChild(h), nullptr);
    // Expansion succeeds and removes the pattern from the item list, although there is nothing to
    // put in its place.
    EXPECT_EQ(p.expand(), 1);
    EXPECT_EQ(chainNames(metaTreeGetFirstChild(items)), "SKETCH BASE CUT");
  }
}

}  // namespace
