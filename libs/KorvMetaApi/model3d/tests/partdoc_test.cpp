// The part document: levels of detail, unit conversion, cosmetic sketches for a view, and the
// sub-object lookups (connection points, expression references, alternative-format content).
#include <cmath>
#include <string>
#include <vector>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/model3d/m3dconnpoint.h"
#include "KorvMetaApi/model3d/m3dpart.h"
#include "m3dtest.h"

using namespace metatest;

namespace {

using namespace m3dtest;

// A representation that records the unit it is told; registered for the mesh content key, which
// this test binary has no other class for.
double g_toldUnit = 0;
// The unit goes to a global rather than a member, because the part is converted through its own
// view of the node and the test holds no instance it could ask afterwards.
class RecordingRepC : public mGeomRepresentationC {
 public:
  // Must match the MESHREPCONTENT node under GEOMREPS in kUnitPart; with another key that node
  // would not lead to this class and g_toldUnit would stay 0.
  static mzComStringC keyName() { return mzComStringC("MESHREPCONTENT", -1); }
  META_VIEW_FORMS(RecordingRepC, mGeomRepresentationC)
  ~RecordingRepC() override = default;
  // Overwrites instead of adding up, so a test sets g_toldUnit to 0 before converting and reads 0
  // afterwards as "not told".
  void convertUnitBase(double unit, bool) override { g_toldUnit = unit; }
};
// Runs during static initialization, before any test body. The result is kept so that the
// conversion test can assert it and a failed registration is not mistaken for a failed conversion.
const bool g_registered =
    metaObjectInterfaceHelperC<RecordingRepC, mGeomRepresentationC>::registerHelper("mGeomRepresentationC");

using PartDoc = MetaTest;

// ---- the document interface -------------------------------------------------------------------

TEST_F(PartDoc, DocumentViewsReachThePartByItsKey) {
  // Both documents hang under a neutral root R, so child 0 is the served key PART and child 1 the
  // unserved OTHERDOC. NEG and the BASE item feed the part checks at the end.
  metaTreePtrT root = parse("R { PART { MTYP { NEG } ITEMS { BASE { NAME { \"B\" } } } } OTHERDOC { } }");
  metaTreePtrT part = child(root, 0);
  m3dDocumentC document(part, 0);
  pageMemC<metaTreePtrT> nodes = document.collectDocumentNodes();
  ASSERT_EQ(nodes.count(), 1);
  EXPECT_EQ(nodes[0], part);
  EXPECT_EQ(document.collectPartNodes().count(), 1);
  const metaTreePtrT prefs = document.getPreferences().getNode();  // made when missing
  // The parsed text has no PARTPREFS and the lookup runs after the getter, so equality also shows
  // that the new node is linked under the part and is not a free one.
  EXPECT_EQ(prefs, childByKey(part, "PARTPREFS"));
  EXPECT_NE(document.getAttributes().getNode(), nullptr);
  // A document of a key nothing serves gives the empty results and changes nothing.
  metaTreePtrT other = child(root, 1);
  const std::string before = textOf(other);
  m3dDocumentC unknown(other, 0);
  EXPECT_EQ(unknown.collectDocumentNodes().count(), 0);
  // Unlike the part above, an unserved key gets no preferences node made for it; the text
  // comparison below would show one.
  EXPECT_FALSE(unknown.getPreferences().isValid());
  unknown.convertUnitBase(10.0, true);
  EXPECT_EQ(textOf(other), before);

  m3dPartC view(part, 0);
  EXPECT_EQ(view.isNegative(), 1);
  // The item is fetched again by position after the swap, so the check holds whether the node is
  // renamed or replaced by another.
  view.swapBaseAndCutFeatures();
  EXPECT_EQ(nameOf(child(childByKey(part, "ITEMS"), 0)), "CUT");
}

// ---- levels of detail --------------------------------------------------------------------------

TEST_F(PartDoc, ApplyDetailLevelRemovesListedFeaturesThenEveryLevel) {
  // "Simple" lists two features that exist and one, "Gone", that does not. B also carries a nested
  // feature H in its HISTORY, so removing B has to take a whole subtree along.
  metaTreePtrT part = parse(
      "PART { PARTATTR { }"
      " ITEMS { BASE { NAME { \"A\" } } CUT { NAME { \"B\" } HISTORY { BASE { NAME { \"H\" } } } } BASE { NAME { \"C\" } } }"
      " PARTLOD { PARTLODENTS {"
      "  PARTLODENT { NAME { \"Simple\" } PARTLODEXCFEATLST { \"B\" \"Gone\" \"C\" } }"
      "  PARTLODENT { NAME { \"Other\" } PARTLODEXCFEATLST { \"A\" } } } } }");
  m3dPartC view(part, 0);
  const std::string before = textOf(part);
  // An unknown level gives 0 and must leave both the features and the level list in place, which
  // the text comparison two lines on checks for both failed names.
  EXPECT_EQ(view.applyDetailLevel(s("Unknown")), 0);
  EXPECT_EQ(view.applyDetailLevel(s("simple")), 0) << "level names compare with letter case";
  EXPECT_EQ(textOf(part), before);

  // Of A, B and C the level takes out B and C; the missing "Gone" is passed over and does not turn
  // the result into a failure.
  EXPECT_EQ(view.applyDetailLevel(s("Simple")), 1);
  metaTreePtrT items = childByKey(part, "ITEMS");
  // chainNames lists node keys, not NAME values: the single BASE left is feature A, while a
  // surviving B would add a CUT.
  EXPECT_EQ(chainNames(metaTreeGetFirstChild(items)), "BASE");
  // "Other" goes as well, although it was not applied: its list refers to the full set of
  // features, which no longer exists.
  EXPECT_EQ(metaObjectC(childByKey(childByKey(part, "PARTLOD"), "PARTLODENTS"), 0).countChildrenWithKey(s("PARTLODENT")), 0);
  // Applying a level is a one-way step: the same name now finds no entry and gives 0.
  EXPECT_EQ(view.applyDetailLevel(s("Simple")), 0);
}

// The levels live under the part itself; a look-alike under the attributes is not one of them,
// and reading the levels leaves the attributes as they were.
TEST_F(PartDoc, DetailLevelsAreReadUnderThePartNotItsAttributes) {
  // The misplaced level "L" excludes the one feature A, so reading it by mistake would show as a
  // missing BASE in ITEMS.
  metaTreePtrT part = parse(
      "PART { PARTATTR { PARTLOD { PARTLODENTS { PARTLODENT { NAME { \"L\" } PARTLODEXCFEATLST { \"A\" } } } } }"
      " ITEMS { BASE { NAME { \"A\" } } } }");
  // The snapshot covers the attributes alone, not the whole part, so the test leaves open whether
  // getDetailLevel adds a node under the part itself.
  const std::string attributes = textOf(childByKey(part, "PARTATTR"));
  m3dPartC view(part, 0);
  EXPECT_EQ(view.applyDetailLevel(s("L")), 0);
  EXPECT_EQ(view.getDetailLevel().isFeatureExcluded(s("L"), s("A")), 0);
  EXPECT_EQ(textOf(childByKey(part, "PARTATTR")), attributes);
  EXPECT_NE(childByKey(childByKey(part, "ITEMS"), "BASE"), nullptr) << textOf(part);
}

// ---- unit conversion ---------------------------------------------------------------------------

constexpr const char* kUnitPart =
    "PART { PARTPREFS { UNITBASE { 1.0 } } DOCNR { 3 }"
    " ITEMS { SKETCH { NAME { \"Sk\" } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 10 20 30 1 } }"
    "  BASE { NAME { \"B\" } TYP { EXTRUDE } USED { \"Sk\" } PARAM { 40 0 0 } }"
    "  DRILLING { NAME { \"D\" } STARTPOINT { 10 20 30 } DIRECTION { 0 0 1 } ORIENTATION { 1 0 0 } DEPTH { 10 } }"
    "  FEATPATTERN { NAME { \"P\" } FPBASEFEAT { NAME { \"B\" } POINT3D { 10 0 0 } } HISTORY { BASE { NAME { \"B_CPY1\" } } } } }"
    " CONNECT { CONNPOINT { NAME { \"C\" } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 10 20 30 1 } } }"
    " BBOX3D { POINTS3D { POINT3D { 0 0 0 } POINT3D { 10 20 30 } } }"
    " GEOMREPS { ALTFMTREP { ALTFMTREPCONTENT { FMTNAME { \"STEP\" } } } MESHREPCONTENT { } }"
    " TOOLDOCS { TOOLDOC { PART { PARTPREFS { UNITBASE { 1.0 } }"
    "  BBOX3D { POINTS3D { POINT3D { 0 0 0 } POINT3D { 10 10 10 } } } } } } }";

// Going from unit base 1 to 10 multiplies lengths by 1 / 10, so 10 20 30 becomes 1 2 3. The input
// values are chosen to give short results, and a second scaling would show at once as 0.1 0.2 0.3.
TEST_F(PartDoc, ConvertUnitBaseScalesOnceAndTellsTheRepresentationsTheUnit) {
  ASSERT_TRUE(g_registered);
  metaTreePtrT part = parse(kUnitPart);
  m3dPartC view(part, 0);
  g_toldUnit = 0;
  view.convertUnitBase(10.0, true);
  metaTreePtrT box = childByKey(childByKey(part, "BBOX3D"), "POINTS3D");
  EXPECT_EQ(numbers(box, "POINT3D"), std::vector<double>({0, 0, 0}));
  EXPECT_EQ(values(child(box, 1)), std::vector<double>({1, 2, 3}));
  // In these matrices elements 12 to 14 hold the translation, which is a length and scales; the
  // axes in elements 0 to 10 are directions and must not.
  std::vector<double> mat = numbers(metaTreeGetFirstChild(childByKey(part, "CONNECT")), "MAT");
  ASSERT_EQ(mat.size(), 16u);
  EXPECT_DOUBLE_EQ(mat[12], 1);
  EXPECT_DOUBLE_EQ(mat[14], 3);
  EXPECT_EQ(g_toldUnit, 10.0) << "the representations receive the unit, not the ratio";
  metaTreePtrT items = childByKey(part, "ITEMS");
  EXPECT_DOUBLE_EQ(numbers(childByKey(items, "SKETCH"), "MAT").at(12), 1.0);
  // The first extrude parameter is a length: 40 / 10 = 4. It has to shrink together with the
  // sketch placement, or the body would lose its proportions.
  EXPECT_DOUBLE_EQ(numbers(childByKey(items, "BASE"), "PARAM").at(0), 4.0);
  EXPECT_EQ(numbers(childByKey(items, "DRILLING"), "STARTPOINT"), std::vector<double>({1, 2, 3}));
  EXPECT_EQ(numbers(childByKey(items, "DRILLING"), "DEPTH"), std::vector<double>({1}));
  // A resolved pattern drops its resolution, which no longer fits the scaled base.
  EXPECT_EQ(childByKey(childByKey(items, "FEATPATTERN"), "HISTORY"), nullptr);
  // The stored unit base is what makes a repeated call harmless, so it has to be updated along
  // with the geometry.
  EXPECT_DOUBLE_EQ(view.getPartPrefs().getUnitBase(), 10.0);
  // The tool is scaled by the same ratio and keeps its own unit base.
  metaTreePtrT tool = childByKey(childByKey(childByKey(part, "TOOLDOCS"), "TOOLDOC"), "PART");
  // The tool's stored base stays 1 even though its box corner went from 10 to 1: it follows the
  // ratio of the outer part, not a conversion of its own.
  EXPECT_DOUBLE_EQ(m3dPartC(tool, 0).getPartPrefs().getUnitBase(), 1.0);
  EXPECT_EQ(values(child(childByKey(childByKey(tool, "BBOX3D"), "POINTS3D"), 1)), std::vector<double>({1, 1, 1}));

  // A second call finds the stored base 10 equal to the requested one and stops before the
  // representations are told, hence g_toldUnit stays at the 0 set here.
  const std::string once = textOf(part);
  g_toldUnit = 0;
  view.convertUnitBase(10.0, true);
  EXPECT_EQ(textOf(part), once);
  EXPECT_EQ(g_toldUnit, 0.0);
}

// The ratio is old unit over new unit: a new unit of 0 gives no usable ratio, and equal units give
// 1. A stored 0 is read as 1 but must not be rewritten as 1, since the whole text is compared.
TEST_F(PartDoc, ConvertUnitBaseLeavesThePartAloneWhenThereIsNothingToConvert) {
  struct Case {
    const char* name;
    const char* prefs;
    double unit;
  } cases[] = {
      {"new unit 0", "PARTPREFS { UNITBASE { 1.0 } }", 0.0},
      {"stored 0 counts as 1", "PARTPREFS { UNITBASE { 0.0 } }", 1.0},
      {"same unit", "PARTPREFS { UNITBASE { 25.4 } }", 25.4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The box point 1 2 3 is there to reveal a stray scaling, and the empty ITEMS and TOOLDOCS to
    // reveal nodes added or dropped on the way.
    const std::string text = std::string("PART { ") + c.prefs + " ITEMS { } BBOX3D { POINTS3D { POINT3D { 1 2 3 } } } TOOLDOCS { } }";
    metaTreePtrT part = parse(text.c_str());
    const std::string before = textOf(part);
    m3dPartC(part, 0).convertUnitBase(c.unit, true);
    EXPECT_EQ(textOf(part), before);
  }
}

// ---- cosmetic sketches for a view --------------------------------------------------------------

// A view looking along z; the sketches lie in the xy plane (facing) or the xz plane (edge on).
constexpr const char* kSketchPart =
    "PART { DOCNR { 7 } ITEMS { } ANNOTATIONSETS { ANNOTATIONSETCOSDRAWS {"
    " ANNOTATIONCOSSKETCH { NAME { \"Facing\" } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1 } }"
    " ANNOTATIONCOSSKETCH { NAME { \"NoCentre\" } MAT { 1 0 0 0 0 0 1 0 0 -1 0 0 0 0 0 1 } }"
    " ANNOTATIONCOSSKETCH { NAME { \"Turned\" } MAT { 1 0 0 0 0 0 1 0 0 -1 0 0 0 0 0 1 }"
    "  CENTER { POINT { -1 0 } POINT { 1 0 } } } } } }";

// Elements 8 to 10 of a placement are the sketch normal. "Facing" has (0, 0, 1), along the view;
// the other two have (0, -1, 0), at right angles to it, and need a centre line to be turned about.
TEST_F(PartDoc, CosmeticSketchesFaceTheViewOrAreTurnedAboutTheirCentreLine) {
  metaTreePtrT part = parse(kSketchPart);
  const std::string before = textOf(part);
  metaTreePtrT target = parse("RESULT { }");
  metaObjectC r(target, 0);
  matrixC4x4<double> view;  // identity: view direction (0, 0, 1)
  m3dPartC(part, 0).collectCosmeticSketches(view, r);
  // The owner number and the turned placement belong to the copies in the result; the part's own
  // sketches must stay as parsed.
  EXPECT_EQ(textOf(part), before);
  // Three sketches go in and two come out: "NoCentre" is edge on and has no CENTER line, so it is
  // left out. The assert guards the two child lookups that follow.
  ASSERT_EQ(r.getChildCount(), 2);
  metaTreePtrT facing = child(target, 0), turned = child(target, 1);
  EXPECT_EQ(str(metaObjStrC(childByKey(facing, "NAME"), 0).get()), "Facing");
  EXPECT_EQ(numbers(facing, "MAT"), std::vector<double>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}));
  // The owner number is the part's DOCNR, 7, which tells a reader of the result which part a
  // sketch came from.
  EXPECT_EQ(metaObjIntC(childByKey(facing, "COSSKETCHOWNERPARTNR"), 0).get(), 7);
  EXPECT_EQ(str(metaObjStrC(childByKey(turned, "NAME"), 0).get()), "Turned");
  EXPECT_EQ(metaObjIntC(childByKey(turned, "COSSKETCHOWNERPARTNR"), 0).get(), 7);
  // Turned about the x axis until its normal lies along the view.
  std::vector<double> m = numbers(turned, "MAT");
  ASSERT_EQ(m.size(), 16u);
  // The centre line from (-1, 0) to (1, 0) runs along x, and a quarter turn about it takes the
  // normal (0, -1, 0) to (0, 0, 1) or (0, 0, -1). Either sense counts as facing the view, hence
  // the absolute value.
  EXPECT_NEAR(std::fabs(m[10]), 1.0, 1e-12);
  EXPECT_NEAR(m[8], 0.0, 1e-12);
  EXPECT_NEAR(m[9], 0.0, 1e-12);
  // The x axis is the turning axis and so keeps its direction.
  EXPECT_NEAR(m[0], 1.0, 1e-12);
}

// A pattern that no expansion can resolve (its base feature does not exist) stays in the copy;
// the collection reads that copy once and ends.
TEST_F(PartDoc, CosmeticSketchesOfAPartWithAnUnresolvablePatternEnd) {
  // The pattern P names P itself as its base. The one cosmetic sketch has an identity placement
  // and faces the identity view, so it is kept without any turning.
  metaTreePtrT part = parse(
      "PART { ITEMS { FEATPATTERN { NAME { \"P\" } FPBASEFEAT { NAME { \"P\" } } } }"
      " ANNOTATIONSETS { ANNOTATIONSETCOSDRAWS {"
      " ANNOTATIONCOSSKETCH { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } } } } }");
  const std::string before = textOf(part);
  metaTreePtrT target = parse("RESULT { }");
  metaObjectC r(target, 0);
  m3dPartC(part, 0).collectCosmeticSketches(matrixC4x4<double>(), r);
  // Exactly one: a collection that read the copy again after a failed expansion would add the
  // sketch a second time.
  EXPECT_EQ(r.getChildCount(), 1);
  EXPECT_EQ(textOf(part), before);
}

// ---- feature axes for a view -------------------------------------------------------------------

TEST_F(PartDoc, FeatureAxesAreStampedAndClassifiedAgainstTheView) {
  // The cut is extruded from a square with two circles in it. The circles give one axis each,
  // along the sketch normal z, and the straight edges give none, so two is the largest count
  // expected below.
  metaTreePtrT part = parse(
      "PART { DOCNR { 4 } ITEMS {"
      " SKETCH { NAME { \"Sk\" } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 1 1 }"
      "  LOOP { LINE { POINT { 0 0 } POINT { 9 0 } } LINE { POINT { 9 0 } POINT { 9 9 } }"
      "         LINE { POINT { 9 9 } POINT { 0 9 } } LINE { POINT { 0 9 } POINT { 0 0 } } }"
      "  LOOP { CIRCLE { POINT { 2 3 } RAD { 0.5 } } } LOOP { CIRCLE { POINT { 6 6 } RAD { 1 } } } }"
      " CUT { TYP { EXTRUDE } USED { \"Sk\" } PARAM { 4 0 0 } } } }");
  const double r = std::sqrt(0.5);
  struct Case {
    const char* name;
    double dir[3];
    int32_t keepAll;
    int expected;  // records kept
    int32_t directionClass;
  } cases[] = {
      {"keep all", {r, 0, r}, 1, 2, m3dFeatAxisS::directionNone},
      {"along the view", {0, 0, 1}, 0, 2, m3dFeatAxisS::directionParallel},
      {"across the view", {1, 0, 0}, 0, 2, m3dFeatAxisS::directionPerpendicular},
      {"at 45 degrees", {r, 0, r}, 0, 0, 0},
  };
  // The axes run along z, so the dot product with the view direction decides: 1 is parallel, 0 is
  // perpendicular, and about 0.707 at 45 degrees is neither, which drops the axis unless keepAll
  // is set. With keepAll the axes stay unclassified.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    matrixC4x4<double> view;
    // Replaces just the view direction and leaves the x and y axes of the identity, so the matrix
    // is not a rotation in the slanted cases; the expected results depend on the direction alone.
    view[8] = c.dir[0];
    view[9] = c.dir[1];
    view[10] = c.dir[2];
    pageMemC<m3dFeatAxisS> axes;
    m3dPartC(part, 0).collectAxes(view, axes, c.keepAll);
    // With no records, as in the 45 degree case, the loop below does not run and the direction
    // class given for that case is not compared.
    ASSERT_EQ(axes.count(), c.expected);
    for (int32_t i = 0; i < axes.count(); ++i) {
      // The tag carries the part's DOCNR, 4.
      EXPECT_EQ(axes[i].tag, 4);
      EXPECT_EQ(axes[i].directionClass, c.directionClass);
    }
  }
}

// ---- lookups and alternative-format content ----------------------------------------------------

TEST_F(PartDoc, LookupsFindOnlyTheirOwnKindAndCreateNothing) {
  // OTHER comes first and bears the same name "C", so a lookup that went by name without checking
  // the key would return the wrong node.
  metaTreePtrT part = parse(
      "PART { CONNECT { OTHER { NAME { \"C\" } } CONNPOINT { NAME { \"C\" } } }"
      " EXPRREFS { } ITEMS { BASE { PARAM { 5 } } } }");
  metaTreePtrT connect = childByKey(part, "CONNECT");
  m3dConnPointC point = m3dConnectionsC(connect, 0).findConnPoint(s("C"));
  ASSERT_TRUE(point.isValid());
  EXPECT_EQ(nameOf(point.getNode()), "CONNPOINT");
  EXPECT_EQ(point.getOwningConnections().getNode(), connect);
  // Connection point names compare with letter case, unlike the alternative format names in the
  // next test.
  EXPECT_FALSE(m3dConnectionsC(connect, 0).findConnPoint(s("c")).isValid());
  const std::string before = textOf(part);
  // EXPRREFS is empty, so no reference can point at the target; the result is an invalid view, and
  // the text comparison shows that no entry was made for it.
  EXPECT_FALSE(m3dPartExprRefsC(childByKey(part, "EXPRREFS"), 0).findByTarget(child(part, 0)).isValid());
  EXPECT_EQ(textOf(part), before);
}

TEST_F(PartDoc, AltFormatContentIsAppendedAndFoundByFormatName) {
  metaTreePtrT reps = parse("GEOMREPS { ALTFMTREP { } }");
  mGeomRepAltFormatC rep(metaTreeGetFirstChild(reps), 0);
  // The two contents differ in length, so the byte count alone tells which one a getter returned.
  const unsigned char first[3] = {1, 2, 3}, second[2] = {9, 8};
  ASSERT_TRUE(rep.setContent(first, 3, s("a.stp"), s("STEP"), s("214"), s("")));
  ASSERT_TRUE(rep.setContent(second, 2, s("b.stp"), s("STEP"), s("214"), s("")));
  // The second setContent call adds a node beside the first even though format name and version
  // are the same; it does not replace it.
  EXPECT_EQ(metaObjectC(rep.getNode(), 0).countChildrenWithKey(s("ALTFMTREPCONTENT")), 2);
  mGeomRepAltFormatContentC content = rep.getAltContent();
  unsigned char buffer[8] = {};
  // Three bytes means the first content, so the getter takes the earliest of the two, not the
  // latest.
  EXPECT_EQ(content.get(buffer, 8), 3);
  EXPECT_EQ(content.getNode(), rep.getContent().getNode());
  EXPECT_EQ(str(rep.getContentKey()), "ALTFMTREPCONTENT");
  mGeomRepresentationsC list(reps, 0);
  // The stored name is "STEP": format names are matched without regard to letter case.
  EXPECT_EQ(list.findAltFormat(s("step")).getNode(), rep.getNode());
  EXPECT_FALSE(list.findAltFormat(s("IGES")).isValid());
  // Scaling leaves the file content alone.
  const std::string before = textOf(reps);
  // The call reports success although there is nothing here that it can scale, so 1 does not mean
  // that something changed.
  EXPECT_EQ(list.scale(2.0), 1);
  EXPECT_EQ(textOf(reps), before);
}

}  // namespace
