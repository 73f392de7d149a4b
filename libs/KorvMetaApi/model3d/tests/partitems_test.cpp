// Feature collections and part items: placement, lookup by name, renaming with every reference,
// base/cut swap, used names, splitting sweeps and two-sided bodies, alternate histories, the
// detail levels they keep in step, and the feature slots of bodies, sweeps and planes.
#include <cmath>
#include <string>
#include <vector>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/model3d/m3ddetail.h"
#include "KorvMetaApi/model3d/m3dfeature.h"
#include "KorvMetaApi/model3d/m3dpart.h"
#include "KorvMetaApi/model3d/m3dpartitems.h"
#include "KorvMetaApi/model3d/m3dplane.h"
#include "m3dtest.h"

using namespace metatest;

namespace {

using namespace m3dtest;

// The string value of node's keyed child ("" when missing; creates nothing).
std::string value(metaTreePtrT node, const char* key) {
  // A missing child and a child holding an empty string both come back as "", so a test that must
  // tell them apart checks childByKey itself.
  metaTreePtrT c = childByKey(node, key);
  return c ? str(metaObjStrC(c, 0).get()) : std::string();
}

// Flattens a list node's string values into a std::vector, keeping order and duplicates, so
// EXPECT_EQ can compare and print the whole list at once.
std::vector<std::string> strings(metaTreePtrT list) {
  std::vector<std::string> out;
  pageMemC<mzComStringC> all;
  metaObjListStrContainerC(list, 0).getAll(all);
  for (int32_t i = 0; i < all.count(); ++i) out.push_back(str(all[i]));
  return out;
}

// Same conversion for name lists that the library hands back in its own array type; the tests rely
// on order and repeated names surviving it.
std::vector<std::string> strings(const pageMemC<mzComStringC>& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.count(); ++i) out.push_back(str(list[i]));
  return out;
}

// "KEY:NAME" of every child, in order.
std::string layout(metaTreePtrT collection) {
  // A child without a NAME still appears, as its key and a bare colon: the unnamed sketch in the
  // swap test prints as "SKETCH:". Placement and renaming can thus be checked with one string
  // compare.
  std::string out;
  for (metaTreePtrT c = metaTreeGetFirstChild(collection); c; c = metaTreeGetNextSibling(c))
    out += (out.empty() ? "" : " ") + nameOf(c) + ":" + value(c, "NAME");
  return out;
}

// Looks at direct children only, so a feature inside a HISTORY is not found here. The match is
// exact, the first of several equal names wins, and nullptr means there is none.
metaTreePtrT featureNamed(metaTreePtrT collection, const char* name) {
  for (metaTreePtrT c = metaTreeGetFirstChild(collection); c; c = metaTreeGetNextSibling(c))
    if (value(c, "NAME") == name) return c;
  return nullptr;
}

// The names that detail level number entry leaves out, counted from 0 in document order. An index
// is used because level names may repeat.
std::vector<std::string> excluded(metaTreePtrT part, int entry) {
  metaTreePtrT ents = childByKey(childByKey(part, "PARTLOD"), "PARTLODENTS");
  return strings(childByKey(child(ents, entry), "PARTLODEXCFEATLST"));
}

// Holds the part under test. part() has to run before items() or view(), since both start from
// m_part. The wrappers are built afresh on each call, so a test sees the tree as the previous
// operation left it.
class PartItems : public MetaTest {
 protected:
  // Parses a part and returns it; items() is its "ITEMS".
  metaTreePtrT part(const char* text) {
    // A second call replaces the part, which lets a table-driven test parse a new one for each
    // case.
    m_part = parse(text);
    return m_part;
  }
  metaTreePtrT items() const { return childByKey(m_part, "ITEMS"); }
  m3dPartItemsC view() const { return m3dPartItemsC(items(), 0); }

  metaTreePtrT m_part = nullptr;
};

// ---- placement and lookup ----------------------------------------------------------------------

TEST_F(PartItems, InsertFeaturePlacesBeforeThenAfterThenAtTheEnd) {
  // Covers the two optional neighbours and the copy flag of insertFeature. With both neighbours
  // given, X lands before B and the request to follow C is ignored.
  struct Case {
    const char* name;
    bool before, after;
    int copy;
    const char* layout;
  } cases[] = {
      {"before wins over after", true, true, 0, "BASE:A CUT:X BASE:B BASE:C"},
      {"after", false, true, 0, "BASE:A BASE:B BASE:C CUT:X"},
      {"neither: at the end", false, false, 0, "BASE:A BASE:B BASE:C CUT:X"},
      {"copy keeps the original", true, false, 1, "BASE:A CUT:X BASE:B BASE:C CUT:X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Parsed again for each case, because the insertion changes both ITEMS and OTHER.
    metaTreePtrT root = parse(
        "PART { ITEMS { BASE { NAME { \"A\" } } BASE { NAME { \"B\" } } BASE { NAME { \"C\" } } }"
        " OTHER { CUT { NAME { \"X\" } } } }");
    metaTreePtrT list = childByKey(root, "ITEMS");
    metaTreePtrT x = metaTreeGetFirstChild(childByKey(root, "OTHER"));
    // b is the feature to insert in front of, a the one to insert behind. a is C, the last child,
    // so inserting after it gives the same order as appending.
    metaTreePtrT b = featureNamed(list, "B"), a = featureNamed(list, "C");
    m3dFeatGenC placed =
        m3dFeatureBaseCollectionC(list, 0).insertFeature(m3dFeatGenC(x, 0), c.copy, c.before ? b : nullptr, c.after ? a : nullptr);
    EXPECT_TRUE(placed.isValid());
    std::string expected = c.layout;
    std::string got = layout(list);
    // A copy leaves X under OTHER as well, so that list is appended to the result: the expected
    // text ends in a second "CUT:X".
    if (c.copy) got += " " + layout(childByKey(root, "OTHER"));
    EXPECT_EQ(got, expected);
    // A move returns the very node that was passed in, now under its new parent; a copy returns a
    // different node.
    EXPECT_EQ(placed.getNode() == x, c.copy == 0);
  }
}

TEST_F(PartItems, FindFeatureByNameSearchesHistoriesDepthFirst) {
  // "Twin" and "Top" both occur twice, once inside a history and once at the top level, so the
  // node that comes back reveals the search order.
  part(
      "PART { ITEMS {"
      " DRILLING { NAME { \"D\" } HISTORY { SKETCH { NAME { \"Twin\" } } CUT { NAME { \"OnlyInHistory\" } } } }"
      " CUT { NAME { \"Twin\" } }"
      " BASE { NAME { \"Top\" } HISTORY { BASE { NAME { \"Top\" } } } } } }");
  m3dPartItemsC v = view();
  m3dFeatGenC inHistory = v.findFeatureByName(s("OnlyInHistory"));
  ASSERT_TRUE(inHistory.isValid());
  EXPECT_EQ(nameOf(inHistory.getNode()), "CUT");
  // The earlier child's history comes before the later child.
  EXPECT_EQ(nameOf(v.findFeatureByName(s("Twin")).getNode()), "SKETCH");
  // A feature outranks its own history.
  EXPECT_EQ(v.findFeatureByName(s("Top")).getNode(), featureNamed(items(), "Top"));
  // Names are compared with case. The checks below also pin down that an index past the end (9 in
  // a list of three) and an unknown key give an invalid feature.
  EXPECT_FALSE(v.findFeatureByName(s("twin")).isValid());
  EXPECT_FALSE(v.getFeature(9).isValid());
  // Lookup by key stays at the top level: the drilling's history holds an earlier CUT, yet the
  // result is the later top-level one named "Twin".
  EXPECT_EQ(v.findFeatureByKey(s("CUT")).getNode(), featureNamed(items(), "Twin"));
  EXPECT_FALSE(v.findFeatureByKey(s("SWEEP")).isValid());
}

// ---- renaming ----------------------------------------------------------------------------------

constexpr const char* kRenamePart =
    "PART {"
    " ITEMS {"
    "  PLANE { NAME { \"P\" } TYP { ABS_PLANE } }"
    "  PLANE { NAME { \"Q\" } TYP { OFF_TO_PLANE } PARAM { 1 5 \"P\" } }"
    "  PLANE { NAME { \"R\" } TYP { ROT_TO_PLANE } PARAM { 30 \"P\" PA_Y } }"
    "  SKETCH { NAME { \"Sk\" } SKETCHON { PLANE { \"P\" } } }"
    "  BASE { NAME { \"B1\" } TYP { EXTRUDE } USED { \"Sk\" } PARAM { 1 0 0 } }"
    "  SWEEP { NAME { \"W\" } SWEEPSKLIST { \"Sk\" \"Other\" \"Sk\" } }"
    "  CUT { NAME { \"C\" } USED { \"X\" } HISTORY { BASE { NAME { \"H1\" } USED { \"Sk\" } } } }"
    " }"
    " PARTLOD { PARTLODENTS {"
    "  PARTLODENT { NAME { \"Coarse\" } PARTLODEXCFEATLST { \"Sk\" \"B1\" \"Sk\" } }"
    "  PARTLODENT { NAME { \"Fine\" } PARTLODEXCFEATLST { \"B1\" } }"
    " } }"
    "}";

// Renames a sketch and then a plane, because the two are referenced from different places: bodies,
// sweeps, histories and detail levels name the sketch, while plane parameters and SKETCHON name
// the plane.
TEST_F(PartItems, RenameFeatureMovesEveryReference) {
  part(kRenamePart);
  m3dPartItemsC v = view();
  ASSERT_TRUE(v.renameFeature(s("Sk"), s("Sk2")));
  EXPECT_EQ(value(featureNamed(items(), "B1"), "USED"), "Sk2");
  EXPECT_EQ(strings(childByKey(featureNamed(items(), "W"), "SWEEPSKLIST")),
            (std::vector<std::string>{"Sk2", "Other", "Sk2"}));
  // The reference sits in H1, inside the history of C, so the rename has to descend into histories
  // and not stop at the top-level features.
  EXPECT_EQ(value(metaTreeGetFirstChild(childByKey(featureNamed(items(), "C"), "HISTORY")), "USED"), "Sk2");
  EXPECT_TRUE(featureNamed(items(), "Sk2"));
  // Only the last occurrence in each level's list.
  EXPECT_EQ(excluded(m_part, 0), (std::vector<std::string>{"Sk", "B1", "Sk2"}));
  // The second level never listed "Sk" and must not gain the new name.
  EXPECT_EQ(excluded(m_part, 1), (std::vector<std::string>{"B1"}));

  ASSERT_TRUE(v.renameFeature(s("P"), s("P2")));
  // The starting values differ from the stored ones (1, 5, 30 and axis 1), so the checks below
  // cannot pass on values that read() left alone.
  int32_t flip = 0;
  double offset = 0, angle = 0;
  int32_t axis = -1;
  mzComStringC ref;
  // The reference is one value among several in PARAM. Reading the whole record back shows that
  // the flip flag and the distance survive when the name is replaced.
  ASSERT_TRUE(m3dOffsetPlaneParamC(childByKey(featureNamed(items(), "Q"), "PARAM"), 0).read(flip, offset, ref));
  EXPECT_EQ(str(ref), "P2");
  EXPECT_EQ(flip, 1);
  EXPECT_EQ(offset, 5);
  ASSERT_TRUE(m3dRotPlaneParamC(childByKey(featureNamed(items(), "R"), "PARAM"), 0).read(angle, ref, axis));
  EXPECT_EQ(str(ref), "P2");
  EXPECT_EQ(angle, 30);
  // PA_Y reads back as axis number 1.
  EXPECT_EQ(axis, 1);
  EXPECT_EQ(value(childByKey(featureNamed(items(), "Sk2"), "SKETCHON"), "PLANE"), "P2");

  // A repeat finds nothing to rename and changes nothing.
  const std::string before = textOf(m_part);
  // False is the answer once the old name is gone, even though a feature with the new name exists.
  EXPECT_FALSE(v.renameFeature(s("Sk"), s("Sk2")));
  EXPECT_FALSE(v.renameFeature(s("P"), s("P2")));
  EXPECT_EQ(textOf(m_part), before);
}

// The return value counts replaced references, not features touched: the sweep alone gives 2,
// because its list holds "Sk" twice.
TEST_F(PartItems, RenameReferenceCountsEachReplacementOnce) {
  part(kRenamePart);
  metaTreePtrT body = featureNamed(items(), "B1");
  EXPECT_EQ(m3dFeatBaseC(body, 0).renameReference(s("Sk"), s("A")), 1);
  // The first call already turned "Sk" into "A", so the same request now matches nothing.
  EXPECT_EQ(m3dFeatBaseC(body, 0).renameReference(s("Sk"), s("A")), 0);
  // Through the generic view: the sweep's two entries, then the cut's history.
  EXPECT_EQ(m3dFeatGenC(featureNamed(items(), "W"), 0).renameReference(s("Sk"), s("A")), 2);
  EXPECT_EQ(m3dFeatGenC(featureNamed(items(), "C"), 0).renameReference(s("Sk"), s("A")), 1);
  // The count of 3 leaves out the NAME of plane P itself; unlike renameFeature, this call deals
  // with references.
  EXPECT_EQ(view().renameReference(s("P"), s("Z")), 3);  // Q, R and the sketch
}

TEST_F(PartItems, AppendSuffixToNamesRenamesEveryChild) {
  part("PART { ITEMS { SKETCH { NAME { \"S\" } } BASE { NAME { \"E\" } USED { \"S\" } } } }");
  // Each child is renamed together with the references to it, so the body's USED must follow the
  // sketch from "S" to "S_x" and not keep pointing at a name that is gone.
  EXPECT_TRUE(view().appendSuffixToNames(s("_x")));
  EXPECT_EQ(layout(items()), "SKETCH:S_x BASE:E_x");
  EXPECT_FALSE(childByKey(m_part, "PARTLOD"));  // a part without levels of detail gains none
  EXPECT_EQ(value(featureNamed(items(), "E_x"), "USED"), "S_x");
  // A collection without children has nothing to rename and reports false.
  metaTreePtrT empty = parse("HISTORY");
  EXPECT_FALSE(m3dFeatAlternateHistoryC(empty, 0).appendSuffixToNames(s("_x")));
}

// ---- used names and users ----------------------------------------------------------------------

TEST_F(PartItems, UsersAndUsedNames) {
  // The sweep lists "Sk" twice and also names the plane "P" directly, which exercises repeated
  // uses and a use that is both direct and indirect.
  part(
      "PART { ITEMS {"
      " PLANE { NAME { \"P\" } TYP { ABS_PLANE } }"
      " SKETCH { NAME { \"Sk\" } SKETCHON { PLANE { \"P\" } } }"
      " SKETCH { NAME { \"Path\" } SKETCHON { PLANE { \"P\" } } }"
      " BASE { NAME { \"B\" } TYP { EXTRUDE } USED { \"Sk\" } }"
      " SWEEP { NAME { \"W\" } SWEEPSKLIST { \"Sk\" \"Path\" \"P\" \"Sk\" } } } }");
  m3dPartItemsC v = view();
  // One entry per reference, not per user: W lists "Sk" twice and so appears twice.
  EXPECT_EQ(strings(v.findUsers(s("Sk"))), (std::vector<std::string>{"B", "W", "W"}));
  // Direct references only: B is built on "Sk", which stands on "P", but B is not reported as a
  // user of "P".
  EXPECT_EQ(strings(v.findUsers(s("P"))), (std::vector<std::string>{"Sk", "Path", "W"}));
  EXPECT_TRUE(strings(v.findUsers(s("nobody"))).empty());
  // With false, the sweep's list comes back as it stands. With true, names that the other used
  // features depend on are dropped, while the repeated "Sk" stays.
  EXPECT_EQ(strings(v.getUsedNames(s("W"), false)), (std::vector<std::string>{"Sk", "Path", "P", "Sk"}));
  // "P" is what the sweep's sketches stand on: not a top-level use.
  EXPECT_EQ(strings(v.getUsedNames(s("W"), true)), (std::vector<std::string>{"Sk", "Path", "Sk"}));
  // An unknown feature name yields an empty list, not an error.
  EXPECT_TRUE(strings(v.getUsedNames(s("missing"), true)).empty());
}

TEST_F(PartItems, SwapBaseAndCutTwiceRestoresEveryKey) {
  part(
      "PART { ITEMS { BASE { NAME { \"A\" } } CUT { NAME { \"B\" } }"
      " DRILLING { NAME { \"D\" } HISTORY { CUT { NAME { \"H\" } } SKETCH { NAME { \"S\" } } } } SKETCH } }");
  // The serialized text serves as a snapshot, so the final comparison covers the whole tree and
  // not just the names.
  const std::string original = textOf(m_part);
  // Only the node keys BASE and CUT trade places. Names stay with their nodes, DRILLING and SKETCH
  // are left alone, and the swap also reaches into histories, where the cut "H" becomes a base.
  view().swapBaseAndCutFeatures();
  EXPECT_EQ(layout(items()), "CUT:A BASE:B DRILLING:D SKETCH:");
  EXPECT_EQ(nameOf(metaTreeGetFirstChild(childByKey(featureNamed(items(), "D"), "HISTORY"))), "BASE");
  view().swapBaseAndCutFeatures();
  EXPECT_EQ(textOf(m_part), original);
}

// ---- sweeps ------------------------------------------------------------------------------------

TEST_F(PartItems, SplitSweepsIntoPairsOfSections) {
  // A sweep over n sections becomes n - 1 sweeps over two, with neighbours sharing a section: A B
  // C D gives A-B, B-C and C-D. "Two" already has a single pair and must stay as it is.
  part(
      "PART { ITEMS {"
      " SWEEP { NAME { \"Sweep1\" } SOLIDOP { 1 } SWEEPSKLIST { \"A\" \"B\" \"C\" \"D\" } }"
      " SWEEP { NAME { \"Two\" } SWEEPSKLIST { \"A\" \"B\" } }"
      " SWEEP { NAME { \"V\" } SWEEPSKLIST { \"K\" \"L\" \"M\" } } BASE { NAME { \"End\" } } } }");
  EXPECT_TRUE(view().splitSweeps());
  // The copies follow their original directly, ahead of the next feature. Their names join the old
  // name, a running number and "_CPY", so "Sweep1" yields "Sweep11_CPY" and "Sweep12_CPY".
  EXPECT_EQ(layout(items()), "SWEEP:Sweep1 SWEEP:Sweep11_CPY SWEEP:Sweep12_CPY SWEEP:Two SWEEP:V SWEEP:V1_CPY BASE:End");
  struct Expect {
    const char* name;
    std::vector<std::string> list;
  } expects[] = {{"Sweep1", {"A", "B"}}, {"Sweep11_CPY", {"B", "C"}}, {"Sweep12_CPY", {"C", "D"}},
                 {"Two", {"A", "B"}},     {"V", {"K", "L"}},           {"V1_CPY", {"L", "M"}}};
  for (const Expect& e : expects) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(strings(childByKey(featureNamed(items(), e.name), "SWEEPSKLIST")), e.list);
  }
  // The copies keep the sweep's other values.
  EXPECT_EQ(numbers(featureNamed(items(), "Sweep12_CPY"), "SOLIDOP"), std::vector<double>{1});
  // Nothing left to split.
  EXPECT_FALSE(view().splitSweeps());
  // The split of a single sweep reports false for a two-section list, just as the pass over the
  // collection does.
  EXPECT_FALSE(m3dFeatSweepC(featureNamed(items(), "Two"), 0).splitSections());
}

TEST_F(PartItems, ExpandPatternsReportsWhetherThereWasOne) {
  part("PART { ITEMS { BASE { NAME { \"B\" } } FEATPATTERN { NAME { \"P\" } FPBASEFEAT { NAME { \"B\" } } } } }");
  EXPECT_TRUE(view().expandPatterns());
  // Here the parsed root is the ITEMS list itself, so the view wraps it directly and not through
  // the fixture.
  metaTreePtrT none = parse("ITEMS { BASE { NAME { \"B\" } } SWEEP { NAME { \"W\" } } }");
  EXPECT_FALSE(m3dPartItemsC(none, 0).expandPatterns());
  EXPECT_FALSE(m3dPartItemsC(none, 0).splitSweeps());
}

// ---- two-sided bodies --------------------------------------------------------------------------

constexpr const char* kBodies =
    "PART { ITEMS {"
    " PLANE { NAME { \"Plane XY\" } TYP { XY } }"
    " SKETCH { NAME { \"Sk\" } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1 } SKETCHON { PLANE { \"Plane XY\" } } }"
    " %s"
    " } }";

// Puts the bodies in place of the "%s" in kBodies. The result is a temporary, so callers take
// c_str() inside the same expression that parses it.
std::string withBodies(const char* bodies) {
  std::string text = kBodies;
  text.replace(text.find("%s"), 2, bodies);
  return text;
}

// PARAM { 10 0 1 } reaches 10 to both sides of the sketch. The rewrite moves the sketch back by 10
// along its normal and extrudes 20 in one direction, which covers the same span.
TEST_F(PartItems, CopyBodiesRebasesASymmetricExtrudeOnANewPlane) {
  part(withBodies("BASE { NAME { \"Boss\" } TYP { EXTRUDE } USED { \"Sk\" } PARAM { 10 0 1 } }").c_str());
  EXPECT_TRUE(view().copyBodies(m3dPartItemsC::copyAllBodies));
  EXPECT_EQ(layout(items()), "PLANE:Plane XY PLANE:Sk_CPY SKETCH:Sk BASE:Boss");
  metaTreePtrT plane = featureNamed(items(), "Sk_CPY");
  // The last row of the matrix holds the origin. Its z goes from 7 to 7 - 10 = -3, and the axes do
  // not change.
  const std::vector<double> shifted{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, -3, 1};
  EXPECT_TRUE(m3dPlaneC(plane, 0).isAbsPlane());
  EXPECT_EQ(numbers(plane, "MAT"), shifted);
  metaTreePtrT sketch = featureNamed(items(), "Sk");
  EXPECT_EQ(numbers(sketch, "MAT"), shifted);
  // The sketch has to name the new plane as well as take its matrix; otherwise it would sit at -3
  // while still referring to "Plane XY".
  EXPECT_EQ(value(childByKey(sketch, "SKETCHON"), "PLANE"), "Sk_CPY");
  // The distance is doubled and the two-sided flag cleared, so the order of the values is
  // distance, reversed, both sides.
  EXPECT_EQ(numbers(featureNamed(items(), "Boss"), "PARAM"), (std::vector<double>{20, 0, 0}));
  // Now one-sided: a second pass changes nothing.
  EXPECT_FALSE(view().copyBodies(m3dPartItemsC::copyAllBodies));
}

TEST_F(PartItems, CopyBodiesSplitsADraftedExtrudeInTwo) {
  // The pattern is included because it refers to the body by name: once the body becomes two, the
  // pattern has to exist for both halves.
  part(withBodies(
           "BASE { NAME { \"Boss\" } TYP { EXTRUDE } USED { \"Sk\" } PARAM { 10 0 1 } EXTDFTANGLE { 0.5 } }"
           " FEATPATTERN { NAME { \"Pat\" } FPBASEFEAT { NAME { \"Boss\" } } }")
           .c_str());
  EXPECT_TRUE(view().copyBodies(m3dPartItemsC::copyDraftedExtrudes));
  EXPECT_EQ(layout(items()),
            "PLANE:Plane XY SKETCH:Sk SKETCH:Sk_CPY BASE:Boss BASE:Boss_CPY FEATPATTERN:Pat FEATPATTERN:Pat_CPY");
  // A drafted body is not moved and doubled to 20. It keeps its distance of 10 in the forward
  // direction, and a twin with the reversed flag set covers the other side.
  EXPECT_EQ(numbers(featureNamed(items(), "Boss"), "PARAM"), (std::vector<double>{10, 0, 0}));
  metaTreePtrT copy = featureNamed(items(), "Boss_CPY");
  EXPECT_EQ(numbers(copy, "PARAM"), (std::vector<double>{10, 1, 0}));
  // The twin gets its own copy of the sketch, so the two halves do not share one.
  EXPECT_EQ(value(copy, "USED"), "Sk_CPY");
  EXPECT_EQ(value(childByKey(featureNamed(items(), "Pat_CPY"), "FPBASEFEAT"), "NAME"), "Boss_CPY");
  EXPECT_EQ(value(childByKey(featureNamed(items(), "Pat"), "FPBASEFEAT"), "NAME"), "Boss");
}

TEST_F(PartItems, CopyBodiesSelectsByMode) {
  // The cases that expect false each miss one condition: the body type chosen by the mode, a draft
  // angle, the two-sided flag, a PARAM, or a sketch that can be found under the USED name.
  struct Case {
    const char* name;
    unsigned mode;
    const char* body;
    bool rewritten;
  } cases[] = {
      {"extrudes only, an extrude", m3dPartItemsC::copyExtrudes, "CUT { NAME { \"B\" } TYP { EXTRUDE } USED { \"Sk\" } PARAM { 3 0 1 } }", true},
      {"extrudes only, a rotate", m3dPartItemsC::copyExtrudes, "CUT { NAME { \"B\" } TYP { ROTATE } USED { \"Sk\" } PARAM { 3 0 1 } }", false},
      {"drafted only, no draft", m3dPartItemsC::copyDraftedExtrudes, "BASE { NAME { \"B\" } TYP { EXTRUDE } USED { \"Sk\" } PARAM { 3 0 1 } }", false},
      {"one-sided", m3dPartItemsC::copyAllBodies, "BASE { NAME { \"B\" } TYP { EXTRUDE } USED { \"Sk\" } PARAM { 3 1 0 } }", false},
      {"without PARAM", m3dPartItemsC::copyAllBodies, "BASE { NAME { \"B\" } TYP { EXTRUDE } USED { \"Sk\" } }", false},
      {"sketch missing", m3dPartItemsC::copyAllBodies, "BASE { NAME { \"B\" } TYP { EXTRUDE } USED { \"None\" } PARAM { 3 0 1 } }", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    part(withBodies(c.body).c_str());
    // The return value tells whether a body was rewritten, so false stands for "nothing to do" and
    // for "could not be done" alike.
    EXPECT_EQ(view().copyBodies(c.mode), c.rewritten);
  }
}

TEST_F(PartItems, CopyBodiesTurnsASymmetricRevolveAboutItsCentreLine) {
  // ITEMS holds no plane feature here; the sketch merely names "Plane XY". The revolve is still
  // rewritten, so the plane does not have to be found.
  part(
      "PART { ITEMS {"
      " SKETCH { NAME { \"Sk\" } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } SKETCHON { PLANE { \"Plane XY\" } }"
      "   CENTER { POINT { 2 0 } POINT { 2 1 } } }"
      " BASE { NAME { \"Rev\" } TYP { ROTATE } USED { \"Sk\" } PARAM { 30 0 1 } } } }");
  EXPECT_TRUE(view().copyBodies(m3dPartItemsC::copyRotates));
  // 30 degrees to both sides becomes 60 in one direction. With the sketch turned forward by 30,
  // the reversed flag makes the body run back from +30 to -30.
  EXPECT_EQ(numbers(featureNamed(items(), "Rev"), "PARAM"), (std::vector<double>{60, 1, 0}));
  // Turned by +30 degrees about the vertical line x = 2 (right-handed about +y).
  const std::vector<double> m = numbers(featureNamed(items(), "Sk"), "MAT");
  // Stops the test on a short matrix, because the loop below indexes sixteen values.
  ASSERT_EQ(m.size(), 16u);
  const double c = std::cos(M_PI / 6), sn = std::sin(M_PI / 6);
  // The rows are the turned x, y and z axes, then the origin. The old origin lies 2 to the left of
  // the centre line, so it moves to (2 - 2c, 0, 2sn), about (0.27, 0, 1).
  const double expected[16] = {c, 0, -sn, 0, 0, 1, 0, 0, sn, 0, c, 0, 2 - 2 * c, 0, 2 * sn, 1};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-12) << i;
  // The new plane takes the sketch's matrix unchanged, so an exact comparison is right even though
  // the values come from sine and cosine.
  EXPECT_EQ(numbers(featureNamed(items(), "Sk_CPY"), "MAT"), m);
}

// A sketch that another body also stands on is not moved: the re-based body gets its own copy.
TEST_F(PartItems, CopyBodiesLeavesASharedSketchInPlace) {
  // "Pocket" is one-sided and needs no rewrite itself. It is here as the second user of "Sk",
  // which would shift along with the sketch if that were moved for "Boss".
  part(withBodies(
           "BASE { NAME { \"Boss\" } TYP { EXTRUDE } USED { \"Sk\" } PARAM { 10 0 1 } }"
           " CUT { NAME { \"Pocket\" } TYP { EXTRUDE } USED { \"Sk\" } PARAM { 2 0 0 } }")
           .c_str());
  EXPECT_TRUE(view().copyBodies(m3dPartItemsC::copyAllBodies));
  // The sketch is copied first, as "Sk_CPY", and the plane is then named after that copy, hence
  // "Sk_CPY_CPY". Both stand before the body that needs them.
  EXPECT_EQ(layout(items()), "PLANE:Plane XY SKETCH:Sk PLANE:Sk_CPY_CPY SKETCH:Sk_CPY BASE:Boss CUT:Pocket");
  metaTreePtrT original = featureNamed(items(), "Sk");
  EXPECT_EQ(numbers(original, "MAT"), (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}));
  EXPECT_EQ(value(childByKey(original, "SKETCHON"), "PLANE"), "Plane XY");
  EXPECT_EQ(value(featureNamed(items(), "Pocket"), "USED"), "Sk");
  metaTreePtrT own = featureNamed(items(), "Sk_CPY");
  EXPECT_EQ(value(featureNamed(items(), "Boss"), "USED"), "Sk_CPY");
  // The same shift as for an unshared sketch, 7 - 10 = -3, but applied to the copy.
  EXPECT_EQ(numbers(own, "MAT"), (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, -3, 1}));
  EXPECT_EQ(value(childByKey(own, "SKETCHON"), "PLANE"), "Sk_CPY_CPY");
}

// The body is two-sided and its sketch exists, so the one thing that stops the split is that the
// enclosing list is a HISTORY and not ITEMS.
TEST_F(PartItems, SplitSymmetricNeedsAnItemsList) {
  metaTreePtrT root = parse(
      "HISTORY { SKETCH { NAME { \"Sk\" } } BASE { NAME { \"B\" } TYP { EXTRUDE } USED { \"Sk\" } PARAM { 1 0 1 } } }");
  const std::string before = textOf(root);
  EXPECT_FALSE(m3dFeatSplitSymmetric(m3dFeatGenC(featureNamed(root, "B"), 0)));
  EXPECT_FALSE(m3dFeatBaseC(featureNamed(root, "B"), 0).splitSymmetric());
  // The parent collection can be a HISTORY, so finding a parent is not enough for the split. A
  // root node has no parent and gives an invalid collection.
  EXPECT_EQ(m3dFeatGenC(featureNamed(root, "B"), 0).getParentCollection().getNode(), root);
  EXPECT_FALSE(m3dFeatGenC(root, 0).getParentCollection().isValid());
  EXPECT_EQ(textOf(root), before);
}

// ---- alternate histories -----------------------------------------------------------------------

// Cut1 is built on SkC, which lies on the offset plane PO of PS; PS also carries SkB and the
// history's sketch. A pattern repeats Cut1 and a sketch lies on one of its faces.
constexpr const char* kHistoryPart =
    "PART {"
    " ITEMS {"
    "  PLANE { NAME { \"PS\" } TYP { ABS_PLANE } }"
    "  PLANE { NAME { \"PO\" } TYP { OFF_TO_PLANE } PARAM { 0 5 \"PS\" } }"
    "  SKETCH { NAME { \"SkB\" } SKETCHON { PLANE { \"PS\" } } }"
    "  BASE { NAME { \"Boss\" } TYP { EXTRUDE } USED { \"SkB\" } }"
    "  SKETCH { NAME { \"SkC\" } SKETCHON { PLANE { \"PO\" } } }"
    "  CUT { NAME { \"Cut1\" } TYP { EXTRUDE } USED { \"SkC\" } EXTDFTANGLE { 3 }"
    "    HISTORY {"
    "      SKETCH { NAME { \"S\" } SKETCHON { PLANE { \"PS\" } } }"
    "      CUT { NAME { \"E\" } TYP { EXTRUDE } USED { \"S\" } }"
    "    } }"
    "  FEATPATTERN { NAME { \"Pat\" } FPBASEFEAT { NAME { \"Cut1\" } } }"
    "  SKETCH { NAME { \"SkF\" } SKETCHON { FACE { NAME { \"Cut1\" } POINT3D { 1 2 3 } VEC3D { 0 0 1 } } } }"
    "  SKETCH { NAME { \"Loose\" } }"
    " }"
    " PARTLOD { PARTLODENTS { PARTLODENT { NAME { \"L\" } PARTLODEXCFEATLST { \"X\" \"Cut1\" } } } }"
    "}";

TEST_F(PartItems, ApplyAlternateHistoryPutsTheHistoryInPlace) {
  // Replacing Cut1 touches everything tied to its name: its place in the list, the sketch and
  // plane that served it alone, the pattern, the face reference and the detail level.
  part(kHistoryPart);
  EXPECT_EQ(m3dFeatApplyAlternateHistory(m3dFeatGenC(featureNamed(items(), "Cut1"), 0)), 1);
  // Cut1, its sketch and the plane only that sketch stood on are gone; PS is still used.
  EXPECT_EQ(layout(items()),
            "PLANE:PS SKETCH:SkB BASE:Boss SKETCH:S_ALT_Cut1 CUT:E_ALT_Cut1 FEATPATTERN:Pat SKETCH:SkF SKETCH:Loose");
  // The history's features get the suffix "_ALT_" plus the replaced feature's name, and references
  // among them follow; without that the cut would look for a sketch "S" that no longer exists.
  EXPECT_EQ(value(featureNamed(items(), "E_ALT_Cut1"), "USED"), "S_ALT_Cut1");
  // Features that referred to Cut1 now refer to the history's cut, not to its sketch.
  EXPECT_EQ(value(childByKey(featureNamed(items(), "Pat"), "FPBASEFEAT"), "NAME"), "E_ALT_Cut1");
  metaTreePtrT face = childByKey(childByKey(featureNamed(items(), "SkF"), "SKETCHON"), "FACE");
  EXPECT_EQ(value(face, "NAME"), "E_ALT_Cut1");
  // Redirecting the face changes its NAME alone; the point and direction that pick the face keep
  // their values.
  EXPECT_EQ(numbers(face, "POINT3D"), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(numbers(face, "VEC3D"), (std::vector<double>{0, 0, 1}));
  // A sketch that stands on nothing must not be given an empty SKETCHON by the search for face
  // references.
  EXPECT_FALSE(childByKey(featureNamed(items(), "Loose"), "SKETCHON"));
  // The one excluded name is replaced by the names of all features that took its place, so the
  // level still hides the whole shape. "X" keeps its position.
  EXPECT_EQ(excluded(m_part, 0), (std::vector<std::string>{"X", "S_ALT_Cut1", "E_ALT_Cut1"}));
}

TEST_F(PartItems, ApplyAlternateHistoryWithoutHistoryChangesNothing) {
  // "D" has no HISTORY at all, while "Empty" has one without children. Both must return 0 and
  // leave the tree as it was.
  part(
      "PART { ITEMS { SKETCH { NAME { \"S\" } } DRILLING { NAME { \"D\" } USED { \"S\" } }"
      " DRILLING { NAME { \"Empty\" } HISTORY } } }");
  const std::string before = textOf(m_part);
  EXPECT_EQ(m3dFeatGenC(featureNamed(items(), "D"), 0).applyAlternateHistory(), 0);
  // An empty history would only delete the feature.
  EXPECT_EQ(m3dFeatApplyAlternateHistory(m3dFeatGenC(featureNamed(items(), "Empty"), 0)), 0);
  EXPECT_EQ(textOf(m_part), before);
}

// ---- axes of bodies ----------------------------------------------------------------------------

// A sketch on the plane z = 1 (normal +z): a rectangle as loop 0, then two circles.
constexpr const char* kHoleSketch =
    "SKETCH { NAME { \"Sk\" } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 1 1 }"
    " LOOP { LINE { POINT { 0 0 } POINT { 9 0 } } LINE { POINT { 9 0 } POINT { 9 9 } }"
    "        LINE { POINT { 9 9 } POINT { 0 9 } } LINE { POINT { 0 9 } POINT { 0 0 } } }"
    " LOOP { CIRCLE { POINT { 2 3 } RAD { 0.5 } } }"
    " LOOP { CIRCLE { POINT { 6 6 } RAD { 1 } } } }";

// Plain vectors in place of the library's points, so that coordinates can be written as braces in
// the tables and compared with ==.
struct AxisText {
  std::vector<double> start, end;
  double diameter;
};

// Collects the axes of a feature and converts them for comparison. It also checks on each call
// that the returned count matches the number of axes delivered.
std::vector<AxisText> axesOf(metaTreePtrT feature) {
  pageMemC<m3dFeatAxisS> axes;
  const int32_t n = m3dFeatGenC(feature, 0).collectAxes(axes);
  EXPECT_EQ(n, axes.count());
  std::vector<AxisText> out;
  for (int32_t i = 0; i < axes.count(); ++i)
    out.push_back({{axes[i].start.x, axes[i].start.y, axes[i].start.z},
                   {axes[i].end.x, axes[i].end.y, axes[i].end.z},
                   axes[i].diameter});
  return out;
}

TEST_F(PartItems, ExtrudedCirclesGiveOneAxisEach) {
  // The sketch lies at z = 1, so a distance of 4 ends at 5 forward and at -3 reversed. With the
  // both-sides flag the axis runs from -3 to 5. Diameters are twice RAD, and the rectangle
  // contributes no axis.
  struct Case {
    const char* name;
    const char* body;
    std::vector<AxisText> axes;
  } cases[] = {
      {"cut forward", "CUT { TYP { EXTRUDE } USED { \"Sk\" } PARAM { 4 0 0 } }",
       {{{2, 3, 1}, {2, 3, 5}, 1}, {{6, 6, 1}, {6, 6, 5}, 2}}},
      {"base reversed", "BASE { TYP { EXTRUDE } USED { \"Sk\" } PARAM { 4 1 0 } }",
       {{{2, 3, 1}, {2, 3, -3}, 1}, {{6, 6, 1}, {6, 6, -3}, 2}}},
      {"both directions", "BASE { TYP { EXTRUDE } USED { \"Sk\" } PARAM { 4 1 1 } }",
       {{{2, 3, -3}, {2, 3, 5}, 1}, {{6, 6, -3}, {6, 6, 5}, 2}}},
      {"revolved: no centre line", "BASE { TYP { ROTATE } USED { \"Sk\" } PARAM { 90 0 0 } }", {}},
      {"sketch not found", "CUT { TYP { EXTRUDE } USED { \"None\" } PARAM { 4 0 0 } }", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    metaTreePtrT list = parse((std::string("ITEMS { ") + kHoleSketch + " " + c.body + " }").c_str());
    // Child 0 is the sketch and child 1 the body, which finds its sketch by name among its
    // siblings.
    const std::vector<AxisText> got = axesOf(child(list, 1));
    // Must be an ASSERT: the loop indexes both lists with one counter.
    ASSERT_EQ(got.size(), c.axes.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].start, c.axes[i].start) << i;
      EXPECT_EQ(got[i].end, c.axes[i].end) << i;
      EXPECT_EQ(got[i].diameter, c.axes[i].diameter) << i;
    }
  }
  // A single circle as the outer loop of a cut is a hole as well.
  metaTreePtrT single = parse(
      "ITEMS { SKETCH { NAME { \"Sk\" } LOOP { CIRCLE { POINT { 1 1 } RAD { 2 } } } }"
      " CUT { TYP { EXTRUDE } USED { \"Sk\" } PARAM { 3 0 0 } } }");
  EXPECT_EQ(axesOf(child(single, 1)).size(), 1u);
  // The direction may have any length and either sign: (0, 0, -2) still counts as parallel to an
  // extrusion along z.
  const double z[3] = {0, 0, -2}, x[3] = {1, 0, 0};
  EXPECT_TRUE(m3dFeatGenC(child(single, 1), 0).isAxisParallel(z));
  EXPECT_FALSE(m3dFeatGenC(child(single, 1), 0).isAxisParallel(x));
}

TEST_F(PartItems, RevolvedBodiesGiveTheSpannedPartOfTheCentreLine) {
  // A rectangle from x = 1 to 3, y = 0 to 4, turned about the y axis of a sketch lifted by z = 5.
  metaTreePtrT ring = parse(
      "ITEMS { SKETCH { NAME { \"Sk\" } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 5 1 }"
      " CENTER { POINT { 0 -10 } POINT { 0 10 } }"
      " LOOP { LINE { POINT { 1 0 } POINT { 3 0 } } LINE { POINT { 3 0 } POINT { 3 4 } }"
      "        LINE { POINT { 3 4 } POINT { 1 4 } } LINE { POINT { 1 4 } POINT { 1 0 } } } }"
      " BASE { TYP { ROTATE } USED { \"Sk\" } PARAM { 360 0 0 } } }");
  const std::vector<AxisText> axes = axesOf(child(ring, 1));
  // The centre line runs from y = -10 to 10, but the axis covers just the stretch the rectangle
  // spans, y = 0 to 4. The sketch matrix then lifts it to z = 5.
  ASSERT_EQ(axes.size(), 1u);
  // Both diagonals project onto the same span: the tie takes the second, from (1, 4) to (3, 0).
  EXPECT_EQ(axes[0].start, (std::vector<double>{0, 4, 5}));
  EXPECT_EQ(axes[0].end, (std::vector<double>{0, 0, 5}));
  EXPECT_EQ(axes[0].diameter, 6);  // the outer corners lie 3 off the axis
  // The directions are given in the body's space. The matrix only shifts the sketch, so its y axis
  // is still the y axis there.
  const double y[3] = {0, -1, 0}, z[3] = {0, 0, 1};
  EXPECT_TRUE(m3dFeatGenC(child(ring, 1), 0).isAxisParallel(y));
  EXPECT_FALSE(m3dFeatGenC(child(ring, 1), 0).isAxisParallel(z));

  // A half disc closed by its centre line makes a sphere: no axis.
  metaTreePtrT ball = parse(
      "ITEMS { SKETCH { NAME { \"Sk\" } CENTER { POINT { 0 -1 } POINT { 0 1 } }"
      " LOOP { ARC { POINT { 0 -1 } POINT { 1 0 } POINT { 0 1 } } LINE { POINT { 0 1 } POINT { 0 -1 } } } }"
      " BASE { TYP { ROTATE } USED { \"Sk\" } PARAM { 360 0 0 } } }");
  EXPECT_TRUE(axesOf(child(ball, 1)).empty());
}

// ---- detail levels -----------------------------------------------------------------------------

TEST_F(PartItems, DetailLevelsFindAndRewriteExcludedFeatures) {
  // Two levels share the name "Low" and the first lists "A" twice, so the tests can tell apart the
  // first match, all matches and the last occurrence.
  part(
      "PART { PARTLOD { PARTLODENTS {"
      " PARTLODENT { NAME { \"Low\" } PARTLODEXCFEATLST { \"B\" \"A\" \"C\" \"A\" } }"
      " PARTLODENT { NAME { \"Mid\" } PARTLODEXCFEATLST { \"B\" } }"
      " PARTLODENT { NAME { \"Low\" } PARTLODEXCFEATLST { \"Z\" } } } } }");
  m3dPartDetailLevelC lod = m3dPartC(m_part, 0).getDetailLevel();
  // Names are returned per entry, so the repeated "Low" is not merged.
  EXPECT_EQ(strings(lod.getLevelNames()), (std::vector<std::string>{"Low", "Mid", "Low"}));
  EXPECT_EQ(lod.findEntryByName(s("Mid")).getNode(), child(childByKey(childByKey(m_part, "PARTLOD"), "PARTLODENTS"), 1));
  EXPECT_FALSE(lod.findEntryByName(s("mid")).isValid());
  EXPECT_EQ(lod.isFeatureExcluded(s("Low"), s("Z")), 1);  // every entry of the name is searched
  EXPECT_EQ(lod.isFeatureExcluded(s("low"), s("Z")), 0);
  // The level exists but lists only "B", so this zero comes from the feature name; the zero above
  // it comes from the spelling of the level.
  EXPECT_EQ(lod.isFeatureExcluded(s("Mid"), s("A")), 0);

  const std::string midBefore = textOf(child(childByKey(childByKey(m_part, "PARTLOD"), "PARTLODENTS"), 1));
  // The last "A" is replaced where it stands by the whole list: B A C A becomes B A C C1 C2. The
  // earlier "A" remains.
  lod.replaceExcludedFeature(s("A"), std::vector<mzComStringC>{s("C1"), s("C2")});
  EXPECT_EQ(excluded(m_part, 0), (std::vector<std::string>{"B", "A", "C", "C1", "C2"}));
  // A level that does not mention the feature must stay the same down to its text.
  EXPECT_EQ(textOf(child(childByKey(childByKey(m_part, "PARTLOD"), "PARTLODENTS"), 1)), midBefore);
  // An empty replacement simply removes the name, which takes "Mid" from one entry to none.
  lod.replaceExcludedFeature(s("B"), std::vector<mzComStringC>{});
  EXPECT_EQ(excluded(m_part, 1), std::vector<std::string>{});
}

// ---- feature slots -----------------------------------------------------------------------------

TEST_F(PartItems, ScalingBodiesAndPlanes) {
  // Scaling affects lengths, not angles, flags or axis directions. A PARAM of two values is read
  // as a distance alone: { 10 1 } becomes { 20 0 0 }, written out in full with both flags at 0.
  // For the plane, only the origin row is multiplied.
  struct Case {
    const char* name;
    const char* feature;
    const char* key;
    std::vector<double> expected;
  } cases[] = {
      {"extrude distance", "BASE { TYP { EXTRUDE } PARAM { 10 0 1 } }", "PARAM", {20, 0, 1}},
      {"extrude PARAM of two", "CUT { TYP { EXTRUDE } PARAM { 10 1 } }", "PARAM", {20, 0, 0}},
      {"rotate angle stays", "BASE { TYP { ROTATE } PARAM { 10 0 1 } }", "PARAM", {10, 0, 1}},
      {"plane origin", "PLANE { TYP { ABS_PLANE } MAT { 0 1 0 0 -1 0 0 0 0 0 1 0 1 2 3 1 } }", "MAT",
       {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 2, 4, 6, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The feature is wrapped in ITEMS so that the call goes through the collection and is passed
    // on according to the child's key.
    metaTreePtrT node = parse((std::string("ITEMS { ") + c.feature + " }").c_str());
    EXPECT_EQ(m3dGeomOpBaseC(node, 0).scale(2), 1);  // the collection scales every child
    EXPECT_EQ(numbers(metaTreeGetFirstChild(node), c.key), c.expected);
  }
  metaTreePtrT offset = parse("PLANE { NAME { \"Q\" } TYP { OFF_TO_PLANE } PARAM { 1 5 \"P\" } }");
  // For an offset plane the distance is the length to scale, 5 * 3 = 15; the flip flag and the
  // reference name are kept.
  m3dGeomOpBaseC(offset, 0).scale(3);
  int32_t flip = 0;
  double d = 0;
  mzComStringC ref;
  ASSERT_TRUE(m3dOffsetPlaneParamC(childByKey(offset, "PARAM"), 0).read(flip, d, ref));
  EXPECT_EQ(flip, 1);
  EXPECT_EQ(d, 15);
  EXPECT_EQ(str(ref), "P");
}

TEST_F(PartItems, TransformingAPlaneMakesItAbsoluteAndRightHanded) {
  metaTreePtrT plane = parse(
      "PLANE { TYP { OFF_TO_PLANE } PARAM { 0 5 \"P\" } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 5 1 } }");
  matrixC4x4<double> mirror;  // x -> -x, then moved by (1, 0, 0)
  // The matrix starts out as the identity, so setting these two elements is enough; elements 12 to
  // 14 hold the translation.
  mirror[0] = -1;
  mirror[12] = 1;
  EXPECT_EQ(m3dGeomOpBaseC(plane, 0).transform(mirror), 1);
  // The stored offset from "P" no longer describes where the plane lies after the move, so it is
  // turned into an absolute one that relies on its matrix.
  EXPECT_TRUE(m3dPlaneC(plane, 0).isAbsPlane());
  // Mirroring turns the x axis to -x, which alone would leave a left-handed frame. The y axis is
  // reversed too, and the normal stays at +z. The origin (0, 0, 5) goes to (1, 0, 5).
  EXPECT_EQ(numbers(plane, "MAT"), (std::vector<double>{-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 1, 0, 5, 1}));
  // A default-constructed plane has no node to change and reports 0.
  EXPECT_EQ(m3dPlaneC().transform(mirror), 0);
}

TEST_F(PartItems, BlendsScaleTheirSizeAndMoveTheirReferenceSurfaces) {
  // The two selection lists hold different points and directions, so a step that handled just one
  // of them would show.
  metaTreePtrT round = parse(
      "BLEND { BLENDROUND { BLENDROUNDRAD { 1.5 } }"
      " BLENDSEL { BLENDFACES { BLENDSURREF { POINT3D { 1 2 3 } VEC3D { 1 0 0 } } }"
      "            BLENDFACESINTER { BLENDSURREF { POINT3D { -1 0 0 } VEC3D { 0 1 0 } } } }"
      " HISTORY { BASE { TYP { EXTRUDE } PARAM { 1 0 0 } } } }");
  // These nodes are looked up once and read after both operations, so scale and transform have to
  // edit them in place.
  metaTreePtrT sel = childByKey(round, "BLENDSEL");
  metaTreePtrT faces = childByKey(childByKey(sel, "BLENDFACES"), "BLENDSURREF");
  metaTreePtrT inter = childByKey(childByKey(sel, "BLENDFACESINTER"), "BLENDSURREF");
  // Doubles the radius from 1.5 to 3 and moves the reference points away from the origin, while
  // the direction vectors keep their length.
  EXPECT_EQ(m3dGeomOpBaseC(round, 0).scale(2), 1);
  EXPECT_EQ(numbers(childByKey(round, "BLENDROUND"), "BLENDROUNDRAD"), std::vector<double>{3});
  EXPECT_EQ(numbers(faces, "POINT3D"), (std::vector<double>{2, 4, 6}));
  EXPECT_EQ(numbers(faces, "VEC3D"), (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(numbers(inter, "POINT3D"), (std::vector<double>{-2, 0, 0}));
  // The blend's own history is not scaled with it.
  EXPECT_EQ(numbers(metaTreeGetFirstChild(childByKey(round, "HISTORY")), "PARAM"), (std::vector<double>{1, 0, 0}));

  matrixC4x4<double> turn;  // 90 degrees about z, then moved by (10, 0, 0)
  // Row 0 sends x to +y and row 1 sends y to -x, which is a quarter turn for matrices whose rows
  // are the axes.
  turn[0] = 0, turn[1] = 1, turn[4] = -1, turn[5] = 0, turn[12] = 10;
  EXPECT_EQ(m3dGeomOpBaseC(round, 0).transform(turn), 1);
  // The scaled point (2, 4, 6) turns to (-4, 2, 6) and then moves by 10 to (6, 2, 6). Directions
  // are turned but not moved, so (1, 0, 0) becomes (0, 1, 0).
  EXPECT_EQ(numbers(faces, "POINT3D"), (std::vector<double>{6, 2, 6}));
  EXPECT_EQ(numbers(faces, "VEC3D"), (std::vector<double>{0, 1, 0}));
  EXPECT_EQ(numbers(inter, "VEC3D"), (std::vector<double>{-1, 0, 0}));
  // A rotation with a shift does not change sizes, so the radius stays at 3.
  EXPECT_EQ(numbers(childByKey(round, "BLENDROUND"), "BLENDROUNDRAD"), std::vector<double>{3});

  // A chamfer has two offsets that scale separately, and handling it must not create the
  // BLENDROUND branch it lacks.
  metaTreePtrT chamfer = parse("BLEND { BLENDCHAMFER { BLENDCHAMFEROFF1 { 1 } BLENDCHAMFEROFF2 { 2 } } }");
  m3dGeomOpBaseC(chamfer, 0).scale(3);
  EXPECT_EQ(numbers(childByKey(chamfer, "BLENDCHAMFER"), "BLENDCHAMFEROFF1"), std::vector<double>{3});
  EXPECT_EQ(numbers(childByKey(chamfer, "BLENDCHAMFER"), "BLENDCHAMFEROFF2"), std::vector<double>{6});
  EXPECT_FALSE(childByKey(chamfer, "BLENDROUND"));
}

TEST_F(PartItems, UsedNamesOfBodiesSweepsAndPlanes) {
  // An empty list and a list with one empty name are different results. A body without USED, or a
  // rotated plane whose axis cannot be read, yields one empty name; an absolute plane or an
  // unregistered key yields none.
  struct Case {
    const char* name;
    const char* feature;
    std::vector<std::string> used;
  } cases[] = {
      {"body", "CUT { USED { \"Sk\" } }", {"Sk"}},
      {"body without USED", "BASE", {""}},
      {"sweep", "SWEEP { SWEEPSKLIST { \"A\" \"B\" } }", {"A", "B"}},
      {"offset plane", "PLANE { TYP { OFF_TO_PLANE } PARAM { 0 1 \"Plane XY\" } }", {"Plane XY"}},
      {"rotated plane", "PLANE { TYP { ROT_TO_PLANE } PARAM { 15 \"Plane XY\" PA_Z } }", {"Plane XY"}},
      {"rotated plane with a bad axis", "PLANE { TYP { ROT_TO_PLANE } PARAM { 15 \"Plane XY\" PA_W } }", {""}},
      {"absolute plane", "PLANE { TYP { ABS_PLANE } }", {}},
      {"unregistered key", "FOEFEAT { USED { \"Sk\" } }", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pageMemC<mzComStringC> names;
    // The return value is 1 in all these cases and is not the number of names: the sweep delivers
    // two and the absolute plane none.
    EXPECT_EQ(m3dFeatGenC(parse(c.feature), 0).collectUsedNames(names), 1);
    EXPECT_EQ(strings(names), c.used);
  }
}

}  // namespace
