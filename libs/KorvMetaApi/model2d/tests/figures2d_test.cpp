// Drawings, figures, their elements and hatches: approximation, unit conversion, scaling and
// transforming, classification, hatch numbering and line merging.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "KorvMetaApi/metaread/metareference.h"
#include "KorvMetaApi/model2d/m2ddrawing.h"
#include "KorvMetaApi/model2d/m2dgeom.h"
#include "KorvMetaApi/model3d/mextattr.h"
#include "../../metaread/tests/metatest.h"
#include "viewforms.h"

// The attribute kinds belong to the exchange descriptions, which this test does not link; the
// classification reads their values through the same registrations.
META_REGISTER_HELPER(mExtAttrStrC, mExtAttrBaseC, "mExtAttrBaseC")
META_REGISTER_HELPER(mExtAttrValC, mExtAttrBaseC, "mExtAttrBaseC")

using namespace metatest;

namespace {

// A dimension kind with an operation of its own, to see the order of the forwarded call and the
// stored-value work.
class testDimC : public m2dDimBaseC {
 public:
  static mzComStringC keyName() { return mzComStringC("TESTDIM", -1); }
  META_VIEW_FORMS(testDimC, m2dDimBaseC)
  ~testDimC() override = default;
  // Records the stored arrow size at the moment of the call and changes nothing itself, so a later
  // difference in DIMARSZ can only come from the caller's own work.
  int32_t scale(double factor) override {
    ++calls;
    arrowSeen = getArrowSize();
    return 1;
  }
  // Static because the test never holds the testDimC view that the forwarded call runs on. The
  // values outlive a test, so calls has to be set back to 0 before it is counted.
  static inline int calls = 0;
  static inline double arrowSeen = 0;
};

}  // namespace

// Makes a node with the key "TESTDIM" reach testDimC when it is used through m2dDimBaseC. The
// registration holds for the whole test program, so a dimension that should show only the base
// behaviour needs another key, as A, B and LINDIM have.
META_REGISTER_HELPER_UNCHECKED(testDimC, m2dBaseObjC, "m2dDimBaseC")

namespace {

class Figures2d : public MetaTest {};

pageMemC<mzComStringC> keyList(std::initializer_list<const char*> keys) {
  pageMemC<mzComStringC> list;
  for (const char* k : keys) list.add(mzComStringC(k, -1));
  return list;
}

// The view is temporary and does not own the node (0), so the returned child stays valid for as
// long as the parsed tree does.
metaTreePtrT childByKey(metaTreePtrT parent, const char* key) {
  return metaObjectC(parent, 0).findChild(mzComStringC(key, -1));
}

// Lists direct children only, in document order, so a test can check both which children exist and
// where they stand.
std::vector<std::string> childKeys(metaTreePtrT parent) {
  std::vector<std::string> keys;
  for (metaTreePtrT c = metaTreeGetFirstChild(parent); c; c = metaTreeGetNextSibling(c)) keys.push_back(nameOf(c));
  return keys;
}

// Every number of the subtree in pre-order with the keys leading to it.
struct NumberS {
  // Holds keys without positions, so equal siblings share one path: both points of a LINE give the
  // same text. Entries are therefore matched by their index in the pre-order list, and the path
  // only confirms the match.
  std::string path;
  double value;
};
void collectNumbers(metaTreePtrT node, const std::string& path, std::vector<NumberS>& out) {
  for (metaTreePtrT c = metaTreeGetFirstChild(node); c; c = metaTreeGetNextSibling(c)) {
    const std::string p = path + "/" + nameOf(c);
    // A number is a node of its own below its key, so its path continues after that key. This is
    // why the tests search for "/UNITBASE/" with the closing slash.
    if (metaTreeHoldsNumber(c)) out.push_back({p, metaTreeReadNumber(c)});
    collectNumbers(c, p, out);
  }
}
std::vector<NumberS> numbersOf(metaTreePtrT node) {
  std::vector<NumberS> out;
  collectNumbers(node, "", out);
  return out;
}

// Views that combine several view parts read and release their one node.
TEST_F(Figures2d, CombinedViewsShareOneNode) {
  using viewforms::checkNodeForms;
  // The first type is the combined view, the others are the view parts it is checked against.
  checkNodeForms<m2dFigurItemsC, mBaseShapes2dC, m2dBaseObjC>("FIGURITEMS { LINE }");
  checkNodeForms<m2dExplodedDimsC, mBaseShapes2dC, m2dBaseObjC>("EXPLDIMS");
  checkNodeForms<m2dDimsC, m2dBaseObjC, metaObjListContainerC>("DIMS { D }");
  checkNodeForms<m2dDimRefsC, metaObjKeyContainerC, m2dBaseObjC>("DIMREFS { DIMREF }");
  checkNodeForms<m2dConnectionsC, metaObjKeyContainerC, m2dBaseObjC>("CONNPOINTS2D");
  checkNodeForms<m2dHatchesC, m2dBaseObjC, metaObjKeyContainerC>("M2DHATCHES { M2DHATCH }");
  checkNodeForms<m2dHatchLoopRefListEntryC, m2dBaseObjC, metaObjectRefC>("MOREF");
  // The point list is named as well because mBaseLine2dC is itself a combination of the shape view
  // and the point container.
  checkNodeForms<m2dLineC, m2dShapeBaseC, mBaseLine2dC, metaObjListPoint2dContainerC>("LINE { POINT { 0 0 } }");
  checkNodeForms<m2dDrawingAttrC, mDocumentAttrC, m2dBaseObjC>("DRWATTR");
  checkNodeForms<mExtAttrListC, metaObjListContainerC>("EXTATTRLIST");
}

// ---- approximation ------------------------------------------------------------------------------

const char* const kEllipseFigure =
    "FIGURE {"
    "  FIGUREPREFS { UNITBASE { 1 } }"
    "  FIGURITEMS {"
    "    LINE { POINT { 0 0 } POINT { 10 0 } }"
    "    ELLIPSE { POINT { 0 0 } ANGLE { 30 } RAD1 { 4 } RAD2 { 2 } }"
    "    TEXT { POINT { 1 1 } HEIGHT { 2 } TEXTBH { 1 } }"
    "  }"
    "  M2DHATCHES { M2DHATCH {"
    "    M2DHATCHLINES { LINE { POINT { 0 0 } POINT { 1 1 } } }"
    "    M2DHATCHLOOPS {"
    "      M2DHATCHLOOP { M2DHATCHLOOPGEOM { ELLIPSE { POINT { 5 5 } ANGLE { 0 } RAD1 { 3 } RAD2 { 1 } } }"
    "                     M2DHATCHLOOPSHREFS { } }"
    "      M2DHATCHLOOP { M2DHATCHLOOPSHREFS { } M2DHATCHLOOPGEOM { LINE { POINT { 0 0 } POINT { 2 0 } } } }"
    "    }"
    "  } }"
    "}";

// The two loops hold their children in opposite orders, and only the first contains an ellipse.
// Both must end up in the same form, so the rebuild may depend neither on child order nor on a
// loop having something to convert.
TEST_F(Figures2d, ApproximatingAnEllipseRebuildsItemsAndHatchLoops) {
  metaTreePtrT figure = parse(kEllipseFigure);
  // Kept as text, not as node pointers: the approximation replaces the item list, and nodes of the
  // old list must not be used afterwards.
  const std::string lineBefore = textOf(child(childByKey(figure, "FIGURITEMS"), 0));
  const std::string hatchLinesBefore = textOf(childByKey(child(childByKey(figure, "M2DHATCHES"), 0), "M2DHATCHLINES"));

  // Through the document interface: forwarded to the figure.
  m2dDocumentC document(figure, 0);
  // Mode 0 converts the listed kinds. The result counts the pieces made from the figure's items;
  // those made for the hatch loops are not in it, as the size check below shows.
  const int32_t pieces = document.approximateShapes(0, keyList({"ELLIPSE"}));
  ASSERT_GT(pieces, 0);

  // The new item list is the figure's last child: the kept items are copies in their old places,
  // the ellipse's pieces between them.
  const std::vector<std::string> figureKeys = childKeys(figure);
  EXPECT_EQ(figureKeys.back(), "FIGURITEMS");
  // Exactly one list may remain; a second one would mean that the old list was left beside the new
  // one.
  EXPECT_EQ(metaObjectC(figure, 0).countChildrenWithKey(mzComStringC("FIGURITEMS", -1)), 1);
  metaTreePtrT items = childByKey(figure, "FIGURITEMS");
  const std::vector<std::string> itemKeys = childKeys(items);
  // The two extra children are the copied LINE and TEXT, which are not counted as pieces.
  ASSERT_EQ(static_cast<int32_t>(itemKeys.size()), pieces + 2);
  EXPECT_EQ(textOf(child(items, 0)), lineBefore);
  EXPECT_EQ(itemKeys.back(), "TEXT");
  // Looks at everything between the first and the last item. Writing the bound as i + 1 < size
  // avoids subtracting from an unsigned size.
  for (size_t i = 1; i + 1 < itemKeys.size(); ++i)
    EXPECT_TRUE(itemKeys[i] == "LINE" || itemKeys[i] == "ARC" || itemKeys[i] == "CIRCLE") << itemKeys[i];

  // Every loop lost its references and got new geometry as its last child; the pattern lines stay.
  metaTreePtrT hatch = child(childByKey(figure, "M2DHATCHES"), 0);
  EXPECT_EQ(textOf(childByKey(hatch, "M2DHATCHLINES")), hatchLinesBefore);
  metaTreePtrT loops = childByKey(hatch, "M2DHATCHLOOPS");
  for (int j = 0; j < 2; ++j) {
    metaTreePtrT loop = child(loops, j);
    // A single remaining child shows both that the reference list is gone and that the old
    // geometry was replaced rather than kept beside the new.
    EXPECT_EQ(childKeys(loop), std::vector<std::string>{"M2DHATCHLOOPGEOM"}) << j;
  }
  const std::vector<std::string> loopGeometry = childKeys(childByKey(child(loops, 0), "M2DHATCHLOOPGEOM"));
  EXPECT_FALSE(loopGeometry.empty());
  for (const std::string& key : loopGeometry) EXPECT_NE(key, "ELLIPSE");
  // This loop had nothing to convert, so its line comes through as an exact copy.
  EXPECT_EQ(textOf(childByKey(child(loops, 1), "M2DHATCHLOOPGEOM")), "M2DHATCHLOOPGEOM { LINE { POINT { 0 0 } POINT { 2 0 } } }");
}

TEST_F(Figures2d, ApproximationThatConvertsNothingLeavesTheFigureAsItWas) {
  struct CaseS {
    int32_t mode;
    // The lists live as long as the array because each member is initialised directly from braces
    // in it. A CaseS filled from a list passed through a function would refer to storage that is
    // already gone.
    std::initializer_list<const char*> keys;
  };
  const CaseS cases[] = {
      {1, {"LINE", "ELLIPSE", "TEXT"}},  // every item kind stays
      {0, {}},                           // nothing listed for conversion
      {0, {"ARC", "CIRCLE"}},            // listed kinds that the figure does not have
      {7, {"ELLIPSE"}},                  // an unknown mode keeps everything
  };
  for (const CaseS& c : cases) {
    SCOPED_TRACE(c.mode);
    metaTreePtrT figure = parse(kEllipseFigure);
    const std::string before = textOf(figure);
    // The whole figure is compared as text, hatches included, so with 0 pieces the loops must keep
    // their reference lists too.
    EXPECT_EQ(m2dFigureC(figure, 0).approximateShapes(c.mode, keyList(c.keys)), 0);
    EXPECT_EQ(textOf(figure), before);
  }
}

TEST_F(Figures2d, DrawingApproximationSumsItsFiguresAndSkipsOtherChildren) {
  metaTreePtrT drawing = parse(
      "DRAWING { DRAWINGITEMS {"
      "  FIGURE { FIGURITEMS { ELLIPSE { POINT { 0 0 } ANGLE { 0 } RAD1 { 2 } RAD2 { 1 } } } }"
      "  NOTAFIGURE { FIGURITEMS { ELLIPSE { POINT { 0 0 } ANGLE { 0 } RAD1 { 2 } RAD2 { 1 } } } }"
      "} }");
  metaTreePtrT items = childByKey(drawing, "DRAWINGITEMS");
  const std::string other = textOf(child(items, 1));
  // The child with the other key holds the same ellipse, so it would change visibly if the drawing
  // chose its figures by content instead of by key.
  const int32_t pieces = m2dDocumentC(drawing, 0).approximateShapes(0, keyList({"ELLIPSE"}));
  EXPECT_GT(pieces, 0);
  // The ellipse was the only item, so nothing was copied and the new list consists of pieces
  // alone.
  EXPECT_EQ(metaObjectC(childByKey(child(items, 0), "FIGURITEMS"), 0).getChildCount(), pieces);
  EXPECT_EQ(textOf(child(items, 1)), other);
  // Without hatches none are created.
  EXPECT_FALSE(m2dFigureC(child(items, 0), 0).hasHatches());
}

// ---- unit conversion and scaling ----------------------------------------------------------------

const char* const kFullFigure =
    "FIGURE {"
    "  FIGUREPREFS { UNITBASE { %s } }"
    "  EXPLDIMS { LINE { POINT { 2 4 } POINT { 6 8 } } }"
    "  DIMS { LINDIM { POINT { 1 2 } DIMARSZ { 3 } DIMFNTSZ { 5 }"
    "                  DIMREFS { DIMREF { POINT { 7 9 } DIMRAD { 11 } } DIMREF { POINT { 13 15 } } }"
    "                  EXPLDIMS { ARC { POINT { 0 0 } POINT { 1 1 } POINT { 2 0 } } } } }"
    "  FIGURITEMS {"
    "    LINE { POINT { 10 20 } POINT { 30 40 } }"
    "    CIRCLE { POINT { 5 6 } RAD { 7 } }"
    "    TEXT { POINT { 8 9 } HEIGHT { 2.5 } TEXTBH { 1.25 } }"
    "  }"
    "  CONNPOINTS2D { CONNPOINT2D { POINT3D { 1 2 3 } VEC3D { 0 0.6 0.8 } }"
    "                 CONNPOINT2D { POINT3D { 4 5 6 } VEC3D { 1 0 0 } } }"
    "  INSERTPOINT { POINT { 12 14 } }"
    "  M2DHATCHES { M2DHATCH { M2DHATCHLINES { LINE { POINT { 1 1 } POINT { 3 3 } } }"
    "    M2DHATCHLOOPS { M2DHATCHLOOP { M2DHATCHLOOPGEOM { CIRCLE { POINT { 4 4 } RAD { 2 } } } } } } }"
    "}";

std::string withUnitBase(const char* unitBase) {
  char text[2048];
  // The figure text serves as the format string, so it may contain no percent sign besides the one
  // %s. A text longer than the buffer would be cut off and no longer be a complete figure, so
  // enlarge the buffer along with it.
  std::snprintf(text, sizeof text, kFullFigure, unitBase);
  return text;
}

// Every number of `after` is the number of `before` times the factor, except directions (which
// stay) and the unit base (which holds the new one).
void expectConverted(metaTreePtrT before, metaTreePtrT after, double factor, double unitBase) {
  const std::vector<NumberS> a = numbersOf(before), b = numbersOf(after);
  // Pairing by index needs equal counts. Scaling a text creates missing sizes as numbers (0),
  // which would shift the pairs; the text in kFullFigure therefore has both HEIGHT and TEXTBH.
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(a[i].path);
    ASSERT_EQ(a[i].path, b[i].path);
    // The unit base and directions are compared exactly, because they are set or left alone.
    // Scaled values get a relative tolerance for rounding, plus a tiny absolute one so that a
    // stored 0 has some room too.
    if (a[i].path.find("/UNITBASE/") != std::string::npos)
      EXPECT_EQ(b[i].value, unitBase);
    else if (a[i].path.find("/VEC3D/") != std::string::npos)
      EXPECT_EQ(b[i].value, a[i].value);
    else
      EXPECT_NEAR(b[i].value, a[i].value * factor, 1e-12 * std::fabs(a[i].value) + 1e-15);
  }
}

TEST_F(Figures2d, ConvertUnitBaseDividesCoordinatesAndLengthsOnce) {
  for (const char* stored : {"1", "0"}) {  // a stored 0 counts as 1
    SCOPED_TRACE(stored);
    const std::string text = withUnitBase(stored);
    // Three equal trees: one stays as the reference, one is converted through the figure view, and
    // one through the document interface.
    metaTreePtrT original = parse(text.c_str());
    metaTreePtrT figure = parse(text.c_str());
    metaTreePtrT viaBase = parse(text.c_str());

    m2dFigureC view(figure, 0);
    view.convertUnitBase(25.4);
    // The factor is the old unit base over the new one: 1 / 25.4, so a coordinate of 10 becomes
    // about 0.3937. A stored 0 must give the same factor instead of 0 / 25.4, which would collapse
    // the figure.
    expectConverted(original, figure, 1.0 / 25.4, 25.4);
    EXPECT_EQ(view.getFigurePrefs().getUnitBase(), 25.4);

    const std::string once = textOf(figure);
    // The stored unit base is now 25.4, so the factor is 1 and not a digit may change. If the new
    // unit base were not stored, this call would shrink the figure again.
    view.convertUnitBase(25.4);
    EXPECT_EQ(textOf(figure), once);

    m2dDocumentC(viaBase, 0).convertUnitBase(25.4);
    EXPECT_EQ(textOf(viaBase), once);
  }
}

TEST_F(Figures2d, ConvertUnitBaseOfADrawingReachesItsFiguresAndDimensions) {
  const std::string figure = withUnitBase("1");
  const std::string text = "DRAWING { DRAWINGPREFS { UNITBASE { 2 } } EXPLDIMS { LINE { POINT { 2 4 } POINT { 6 8 } } }"
                           " DIMS { D { POINT { 1 2 } DIMREFS { } EXPLDIMS { } } } DRAWINGITEMS { " +
                           figure + " } }";
  metaTreePtrT original = parse(text.c_str());
  metaTreePtrT drawing = parse(text.c_str());
  // The factor comes from the drawing's own unit base: 2 / 10 = 0.2. The 1 stored in the figure
  // plays no part in it.
  m2dDocumentC(drawing, 0).convertUnitBase(10.0);
  // The drawing's unit base is the new one; the figure's own "UNITBASE" is left alone by scaling.
  std::vector<NumberS> a = numbersOf(original), b = numbersOf(drawing);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(a[i].path);
    // rfind with start 0 can match only at the beginning, so this is a prefix test. It singles out
    // the drawing's unit base from the figure's, whose path also contains "/UNITBASE/".
    if (a[i].path.rfind("/DRAWINGPREFS/", 0) == 0)
      EXPECT_EQ(b[i].value, 10.0);
    else if (a[i].path.find("/UNITBASE/") != std::string::npos || a[i].path.find("/VEC3D/") != std::string::npos)
      EXPECT_EQ(b[i].value, a[i].value);
    else
      EXPECT_NEAR(b[i].value, a[i].value * 0.2, 1e-12 * std::fabs(a[i].value) + 1e-15);
  }
}

TEST_F(Figures2d, ConvertUnitBaseIgnoresUnusableUnitBases) {
  for (const char* stored : {"+nan", "+inf"}) {
    SCOPED_TRACE(stored);
    const std::string text = withUnitBase(stored);
    metaTreePtrT figure = parse(text.c_str());
    // Compared as text because a stored NaN is unequal to itself as a number.
    const std::string before = textOf(figure);
    m2dFigureC(figure, 0).convertUnitBase(25.4);
    EXPECT_EQ(textOf(figure), before);
  }
  metaTreePtrT figure = parse(withUnitBase("1").c_str());
  const std::string before = textOf(figure);
  // With a unit base of 1 the factors would be 1 / 0 = infinity, NaN and 1 / infinity = 0. The
  // last is finite but would move every coordinate to 0, so checking only the factor for being
  // finite is not enough.
  for (double x : {0.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    m2dFigureC(figure, 0).convertUnitBase(x);
    EXPECT_EQ(textOf(figure), before);
  }
}

TEST_F(Figures2d, ScalingCreatesTheFiguresChildrenButNoHatches) {
  // The key differs from "M2DHATCHES" only at its end; it must neither count as a hatch list nor
  // be changed.
  metaTreePtrT figure = parse("FIGURE { M2DHATCHX { } }");
  m2dFigureC(figure, 0).scale(2.0);
  // The order of the expected children is the order in which scaling first asks for them, so
  // reordering those steps changes this text. The new POINT stays empty: no (0, 0) is written into
  // it.
  EXPECT_EQ(textOf(figure),
            "FIGURE { M2DHATCHX EXPLDIMS DIMS FIGURITEMS CONNPOINTS2D INSERTPOINT { POINT } }");

  // A hatch without lines gains empty lines and loops.
  metaTreePtrT withHatch = parse("FIGURE { M2DHATCHES { M2DHATCH { } } }");
  m2dFigureC(withHatch, 0).scale(2.0);
  EXPECT_EQ(textOf(child(childByKey(withHatch, "M2DHATCHES"), 0)), "M2DHATCH { M2DHATCHLINES M2DHATCHLOOPS }");
}

// ---- figure elements ----------------------------------------------------------------------------

TEST_F(Figures2d, TextsScaleSizesAndMoveOnlyTheirPosition) {
  // The first position has three values, which makes it malformed for a 2D point; the second text
  // is complete.
  metaTreePtrT root = parse("ROOT { TEXT { POINT { 1 2 3 } } TEXT { POINT { 1 2 } HEIGHT { 4 } TEXTBH { 2 } } }");
  m2dTextC bare(child(root, 0), 0);
  // Reports success although neither size was there.
  EXPECT_EQ(bare.scale(2.0), 1);
  // Missing sizes are created (as 0); a malformed position becomes (0, 0) with two values.
  EXPECT_EQ(textOf(child(root, 0)), "TEXT { POINT { 0 0 } TEXTBH { 0 } HEIGHT { 0 } }");

  mBaseShape2dC text(child(root, 1), 0);  // forwarded to the text by its key
  // Points are multiplied as rows, with the translation in m[6] and m[7]. For (1, 2): x = 0 * 1 -
  // 1 * 2 + 5 = 3 and y = 1 * 1 + 0 * 2 + 6 = 7.
  const double m[9] = {0, 1, 0, -1, 0, 0, 5, 6, 1};  // a quarter turn, then (5, 6)
  EXPECT_EQ(text.transform(m), 1);
  EXPECT_EQ(textOf(child(root, 1)), "TEXT { POINT { 3 7 } HEIGHT { 4 } TEXTBH { 2 } }");
}

TEST_F(Figures2d, DimensionsScaleWhatTheyHaveAndTransformTheirPoints) {
  metaTreePtrT dims = parse(
      "DIMS { A { DIMFNTSZ { 2 } DIMREFS { DIMREF { POINT { 1 1 } } } }"
      "       B { POINT { 1 0 } DIMREFS { DIMREF { POINT { 0 1 } DIMRAD { 3 } } } } }");
  m2dDimsC view(dims, 0);
  // Dimension A has neither a point nor an arrow size, and scaling must not add them; only the
  // empty EXPLDIMS list appears. In B the point becomes (2, 0), the reference point (0, 2) and the
  // radius 6, which the transform below starts from.
  EXPECT_EQ(view.scaleDims(2.0), 1);
  EXPECT_EQ(textOf(child(dims, 0)), "A { DIMFNTSZ { 4 } DIMREFS { DIMREF { POINT { 2 2 } } } EXPLDIMS }");
  EXPECT_FALSE(view.getDim(0).hasArrowSize());
  EXPECT_FALSE(view.getDim(0).hasPoint());

  const double m[9] = {1, 0, 0, 0, 1, 0, 10, 20, 1};
  // Unlike scaling, the transform writes a point even where none was stored: the missing one reads
  // as (0, 0) and lands on the translation.
  EXPECT_EQ(view.transformDims(m), 1);
  // A dimension without a point gains one at the translation; radii stay.
  EXPECT_EQ(textOf(child(dims, 0)), "A { DIMFNTSZ { 4 } DIMREFS { DIMREF { POINT { 12 22 } } } EXPLDIMS POINT { 10 20 } }");
  EXPECT_EQ(textOf(child(dims, 1)),
            "B { POINT { 12 20 } DIMREFS { DIMREF { POINT { 10 22 } DIMRAD { 6 } } } EXPLDIMS }");
}

TEST_F(Figures2d, ARegisteredDimensionKindRunsBeforeTheStoredValuesAreScaled) {
  metaTreePtrT dims = parse("DIMS { TESTDIM { DIMARSZ { 2 } } }");
  testDimC::calls = 0;
  EXPECT_EQ(m2dDimsC(dims, 0).scaleDims(3.0), 1);
  EXPECT_EQ(testDimC::calls, 1);
  // Still the unscaled 2; if the stored values were scaled first, the kind would see 6 here.
  EXPECT_EQ(testDimC::arrowSeen, 2.0);
  // 2 * 3 = 6. A result of 18 would mean that the base work ran twice, once through the forwarded
  // call and once after it.
  EXPECT_EQ(m2dDimBaseC(child(dims, 0), 0).getArrowSize(), 6.0);  // scaled once, by the base work
}

TEST_F(Figures2d, ConnectionPointsMoveTheirPositionAndTurnTheirDirection) {
  metaTreePtrT conns = parse("CONNPOINTS2D { CONNPOINT2D { POINT3D { 1 2 3 } VEC3D { 1 0 0 } } }");
  m2dConnectionsC view(conns, 0);
  // A new matrix starts as the identity, so only the translation in elements 12 to 14 has to be
  // set.
  matrixC4x4<double> shift;
  shift[12] = 10;
  shift[13] = 20;
  shift[14] = 30;
  EXPECT_EQ(view.transform(shift), 1);
  EXPECT_EQ(textOf(child(conns, 0)), "CONNPOINT2D { POINT3D { 11 22 33 } VEC3D { 1 0 0 } }");

  matrixC4x4<double> turn = shift;  // a quarter turn about z, then the shift
  turn[0] = 0;
  turn[1] = 1;
  turn[4] = -1;
  turn[5] = 0;
  // Works on the position left by the first call, (11, 22, 33): x = -22 + 10 = -12, y = 11 + 20 =
  // 31, z = 33 + 30 = 63. The direction is only turned, from x to y; adding the shift would ruin
  // its unit length.
  EXPECT_EQ(view.transform(turn), 1);
  EXPECT_EQ(textOf(child(conns, 0)), "CONNPOINT2D { POINT3D { -12 31 63 } VEC3D { 0 1 0 } }");
}

TEST_F(Figures2d, ClassificationFilterKeepsItemsNamingAToken) {
  // Covers each source of a classification: the CLASSIFICATION child of a SHAPEATTR, and a text or
  // a number in an extended attribute. The attribute's name matches in either case, while an
  // attribute of another name leaves the item unclassified.
  const char* const list =
      "FIGURITEMS {"
      "  SHAPEATTR { SHAPETYP { 2 } CLASSIFICATION { \"Washer\" } }"
      "  LINE { EXTATTRLIST { EXTATTRSTR { NAME { \"brx_classification\" } VALUE { \"Bolt M8\" } } } }"
      "  LINE { EXTATTRLIST { EXTATTRVAL { NAME { \"BRX_CLASSIFICATION\" } VALUE { 12.5 } } } }"
      "  LINE { EXTATTRLIST { EXTATTRSTR { NAME { \"OTHER\" } VALUE { \"Bolt\" } } } }"
      "  LINE { }"
      "}";
  {
    // The getters run on a tree of their own, so that nothing they might add to a node can reach
    // the text comparisons of the filter cases.
    metaTreePtrT items = parse(list);
    m2dShapeBaseC valued(child(items, 2), 0);
    // A numeric attribute is classified by its text, which is what lets the token "12" below match
    // 12.5.
    EXPECT_EQ(str(valued.getClassification()), "12.5");
    EXPECT_EQ(str(m2dShapeBaseC(child(items, 0), 0).getClassification()), "Washer");
    EXPECT_EQ(str(m2dShapeBaseC(child(items, 3), 0).getClassification()), "");
  }
  struct CaseS {
    const char* filter;
    std::vector<int> kept;  // positions in the original list
  };
  const CaseS cases[] = {
      {"Nut,Bolt", {1}},            // the second token matches
      {"Wash,12", {0, 2}},          // substrings
      {"bolt", {}},                 // case-sensitive
      {"Nut,,Bolt", {}},            // an empty token ends the list
      {"", {3, 4}},                 // no token: only unclassified items stay
  };
  for (const CaseS& c : cases) {
    SCOPED_TRACE(c.filter);
    // The filter removes nodes from its list, so the positions in kept can be looked up only in a
    // second, untouched tree.
    metaTreePtrT original = parse(list);
    metaTreePtrT items = parse(list);
    mBaseShapes2dC shapes(items, 0);
    m2dFilterByClassification(shapes, mzComStringC(c.filter, -1));
    std::vector<std::string> expected, actual;
    // Equal texts in equal order show at once that the right items were removed, that the rest
    // kept their order and that reading the classification added nothing to them.
    for (int k : c.kept) expected.push_back(textOf(child(original, k)));
    for (metaTreePtrT n = metaTreeGetFirstChild(items); n; n = metaTreeGetNextSibling(n)) actual.push_back(textOf(n));
    // The kept items are unchanged.
    EXPECT_EQ(actual, expected);
  }
}

// ---- hatches ------------------------------------------------------------------------------------

TEST_F(Figures2d, HatchNumberingGivesSharedItemsTheLaterHatch) {
  metaTreePtrT figure = parse(
      "FIGURE { FIGURITEMS { LINE { } ARC { } CIRCLE { } }"
      "  M2DHATCHES { M2DHATCH { M2DHATCHLOOPS { M2DHATCHLOOP { M2DHATCHLOOPSHREFS { } } } }"
      "               M2DHATCH { M2DHATCHLOOPS { M2DHATCHLOOP { M2DHATCHLOOPSHREFS { } } } } } }");
  metaTreePtrT items = childByKey(figure, "FIGURITEMS");
  metaTreePtrT hatches = childByKey(figure, "M2DHATCHES");
  // Leads to the reference list of the hatch's first loop; each hatch here has just one.
  const auto refsOf = [&](int hatch) {
    return childByKey(child(childByKey(child(hatches, hatch), "M2DHATCHLOOPS"), 0), "M2DHATCHLOOPSHREFS");
  };
  const auto addRef = [](metaTreePtrT refs, metaTreePtrT target) {
    metaObjectRefC(metaObjectC(refs, 0).createChild(mzComStringC("MOREF", -1)), 0).setTarget(target);
  };
  addRef(refsOf(0), child(items, 0));
  addRef(refsOf(0), child(items, 1));
  addRef(refsOf(1), child(items, 1));
  // A free node in no tree. It is released only after the reference to it exists, which leaves a
  // reference that no longer resolves and that the numbering has to pass over.
  metaTreePtrT gone = metaTreeNewElementNode(mzComStringC("LINE", -1));
  addRef(refsOf(1), gone);  // a reference whose target no longer exists
  metaTreeReleaseNode(gone);

  m2dHatchesC view(hatches, 0);
  EXPECT_EQ(view.assignHatchIndices(), 2);
  // The index is the hatch's position in the list, counted from 0.
  EXPECT_EQ(textOf(child(items, 0)), "LINE { HATCHIDX { 0 } }");
  // Both hatches refer to the arc. They are numbered in order, so the 1 of the second replaces the
  // 0 of the first, and the item still has a single HATCHIDX.
  EXPECT_EQ(textOf(child(items, 1)), "ARC { HATCHIDX { 1 } }");
  // An item that no hatch refers to gets no index child at all, so a missing HATCHIDX is different
  // from index 0.
  EXPECT_EQ(textOf(child(items, 2)), "CIRCLE");
  // The reference itself still leads to the arc from the first hatch, even though the arc's index
  // names the second.
  EXPECT_EQ(str(m2dHatchLoopRefListEntryC(child(refsOf(0), 1), 0).getShape().getKeyName()), "ARC");
}

// ---- drawings -----------------------------------------------------------------------------------

TEST_F(Figures2d, DrawingBoxAndDocumentNodes) {
  metaTreePtrT empty = parse("DRAWING");
  double min[2] = {0, 0}, max[2] = {0, 0};
  // Returns 0 but still writes the start values, an inverted box. This differs from a single
  // shape, which leaves min and max untouched, so callers must check the result before using the
  // box.
  EXPECT_EQ(m2dDocumentC(empty, 0).getBoundingBox(min, max), 0);
  EXPECT_EQ(min[0], 1e10);
  EXPECT_EQ(max[1], -1e10);
  pageMemC<metaTreePtrT> nodes = m2dDocumentC(empty, 0).collectDocumentNodes();
  ASSERT_EQ(nodes.count(), 1);
  EXPECT_EQ(nodes[0], empty);

  metaTreePtrT drawing = parse(
      "DRAWING { DRAWINGITEMS {"
      "  FIGURE { FIGURITEMS { LINE { POINT { 1 5 } POINT { 3 2 } } } }"
      "  OTHER { }"
      "  FIGURE { FIGURITEMS { LINE { POINT { -4 0 } POINT { 0 1 } } } }"
      "} }");
  // The box joins both figures: x runs from -4 in the second to 3 in the first, y from 0 in the
  // second to 5 in the first.
  EXPECT_EQ(m2dDocumentC(drawing, 0).getBoundingBox(min, max), 1);
  EXPECT_EQ(min[0], -4);
  EXPECT_EQ(min[1], 0);
  EXPECT_EQ(max[0], 3);
  EXPECT_EQ(max[1], 5);
  // The child that is no figure was looked at as one and has an empty item list now.
  metaTreePtrT items = childByKey(drawing, "DRAWINGITEMS");
  EXPECT_EQ(textOf(child(items, 1)), "OTHER { FIGURITEMS }");

  // Runs after the box call on purpose of the check: OTHER now has an item list like a figure, yet
  // it is still left out, because the key decides.
  nodes = m2dDocumentC(drawing, 0).collectDocumentNodes();
  ASSERT_EQ(nodes.count(), 3);
  EXPECT_EQ(nodes[0], drawing);
  EXPECT_EQ(nodes[1], child(items, 0));
  EXPECT_EQ(nodes[2], child(items, 2));
}

TEST_F(Figures2d, DocumentsWithoutANodeGiveBaseResults) {
  m2dDocumentC none;
  double min[2] = {0, 0}, max[2] = {0, 0};
  EXPECT_EQ(none.approximateShapes(0, keyList({"ELLIPSE"})), 0);
  EXPECT_EQ(none.getBoundingBox(min, max), 0);
  EXPECT_EQ(none.collectDocumentNodes().count(), 0);
  EXPECT_FALSE(none.getAttributes().isValid());
  EXPECT_FALSE(none.getPreferences().isValid());
  // These two return nothing to compare; the check is that they come back without touching a node.
  none.scale(2.0);
  none.convertUnitBase(2.0);

  metaTreePtrT figure = parse("FIGURE");
  // The preferences are created on first request under the figure's own key. The view is gone
  // after this statement, but the node belongs to the figure, so the pointer can be compared
  // below.
  const metaTreePtrT prefs = m2dDocumentC(figure, 0).getPreferences().getNode();
  const metaTreePtrT attrs = m2dDocumentC(figure, 0).getAttributes().getNode();
  EXPECT_NE(prefs, nullptr);
  EXPECT_EQ(prefs, childByKey(figure, "FIGUREPREFS"));
  EXPECT_EQ(attrs, childByKey(figure, "FGRATTR"));
}

TEST_F(Figures2d, MergingJoinsOverlappingCollinearLinesOfMarkedSections) {
  metaTreePtrT drawing = parse(
      "DRAWING { DRAWINGITEMS { FIGURE { FIGURITEMS {"
      "  LINE { POINT { 0 0 } POINT { 4 0 } }"  // before any section: untouched
      "  SHAPEATTR { SHAPETYP { 2 } }"
      "  LINE { POINT { 0 0 } POINT { 2 0 } }"
      "  LINE { POINT { 3 0 } POINT { 1 0 } }"  // overlaps the line before, reversed
      "  LINE { POINT { 5 0 } POINT { 6 0 } }"  // collinear, apart
      "  LINE { POINT { 0 1 } POINT { 2 1 } }"  // parallel, not collinear
      "  SHAPEATTR { SHAPETYP { 1 } }"
      "  LINE { POINT { 1 0 } POINT { 9 0 } }"  // after the section
      "} } } }");
  // SHAPETYP 2 opens a section and SHAPETYP 1 ends it. Inside, 0 to 2 and 3 to 1 overlap and
  // become 0 to 3 in the place of the first line; 5 to 6 stays, since the gap from 3 to 5
  // separates them. The lines outside would overlap too, so they show that the section limits
  // hold.
  m2dDrawingC(drawing, 0).mergeCollinearLines();
  metaTreePtrT items = childByKey(child(childByKey(drawing, "DRAWINGITEMS"), 0), "FIGURITEMS");
  EXPECT_EQ(textOf(items),
            "FIGURITEMS { LINE { POINT { 0 0 } POINT { 4 0 } } SHAPEATTR { SHAPETYP { 2 } }"
            " LINE { POINT { 0 0 } POINT { 3 0 } } LINE { POINT { 5 0 } POINT { 6 0 } }"
            " LINE { POINT { 0 1 } POINT { 2 1 } } SHAPEATTR { SHAPETYP { 1 } }"
            " LINE { POINT { 1 0 } POINT { 9 0 } } }");
}

TEST(Figures2dGeometry, VectorHelpers) {
  double v[2] = {3, 4};
  // The vector has length 5, so both components are doubled.
  m2dSetLength2d(v, 10);
  EXPECT_DOUBLE_EQ(v[0], 6);
  EXPECT_DOUBLE_EQ(v[1], 8);
  double zero[2] = {0, 0};
  m2dSetLength2d(zero, 5);  // no direction: stays zero instead of NaN
  EXPECT_EQ(zero[0], 0);
  EXPECT_EQ(zero[1], 0);

  // The same quarter turn and shift as in the text test, so (1, 2) must again give (3, 7).
  const double m3[9] = {0, 1, 0, -1, 0, 0, 5, 6, 1};
  double p[2] = {1, 2}, out[2];
  m2dApply3x3ToPoint2d(m3, p, out);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[1], 7);

  double m4[16];
  // Fills the whole array, which is uninitialised until here; only then may single elements be
  // changed.
  m2dIdentity4x4(m4);
  m4[12] = 1;
  const double q[3] = {1, 2, 3};
  double q2[3];
  m2dApply4x4ToPoint3d(m4, q, q2);
  EXPECT_EQ(q2[0], 2);
  // The fourth component multiplies the translation row: 1 would add the shift, 0 leaves it out.
  const double w[4] = {1, 2, 3, 0};
  double w2[4];
  m2dApply4x4ToVec4d(m4, w, w2);
  EXPECT_EQ(w2[0], 1);  // a direction ignores the translation

  double c[3] = {9, 9, 9};
  // The last argument is the number of components to copy, so the third keeps its 9.
  m2dCopy3d(c, q, 2);
  EXPECT_EQ(c[1], 2);
  EXPECT_EQ(c[2], 9);
}

}  // namespace
