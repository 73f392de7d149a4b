// The 2D build against a host drawing: a drawing of figures drawn into one sketched-symbol
// definition with the line styles of its shape attributes, texts with their justification and
// markup, the instance placed at the sheet's centre; a second insert of the same drawing; the
// numeric locale around the build; the errors of malformed documents.
#include <clocale>
#include <cmath>
#include <locale.h>
#include <numbers>
#include <string>

#include "ifaces/inventor/libs/geomcore/build2d.h"
#include "ifaces/inventor/libs/geomcore/builderror.h"
#include "ifaces/inventor/libs/geomcore/tests/host/hosttools.h"

using namespace inventor;
using hostTools::treeC;

namespace {

constexpr int32_t kDrawing = 12292;
constexpr int32_t kPart = 12290;
using entityS = hostSavedDrawingS::entityS;

class DrawingBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    hostTools::useEngine();
    fx.application().Documents().Add(kDrawing, u"", true);
    context = invCreation2dS::createForLocal(1);
  }
  int build(const treeC& tree) { return build2d(tree.node(), context); }
  hostSavedDrawingS saved(const std::string& name) {
    DocumentPtr(fx.application().ActiveDocument()).SaveAs(fx.target(name).u16string(), false);
    savedDocC read(fx.target(name));
    EXPECT_TRUE(read.ok()) << read.error();
    return read.ok() ? read.doc().drawing : hostSavedDrawingS{};
  }
  hostFixtureC fx;
  invCreation2dS context;
};

std::string text(const std::string& t, int pos, double x) {
  return "TEXT { TEXT { \"" + t + "\" } POINT { " + std::to_string(x) + " 10 } HEIGHT { 0.35 } TEXTRELPOS { " +
         std::to_string(pos) + " } TEXTBW { 3 } TEXTBH { 0.5 } }";
}

// Figure 1 at the origin: every shape kind, with the line style changed between them; the short
// line is left out. Figure 2 is turned by 90 degrees and moved to (10, 5), and starts again with
// the default style.
std::string twoFigureDrawing() {
  std::string texts;
  for (int pos = 1; pos <= 9; ++pos) texts += " " + text("T" + std::to_string(pos), pos, pos * 4.0);
  return "DRAWING { NAME { \"Flange\" } ANSICHTNO { 3 } DRAWINGITEMS {"
         " FIGURE { NAME { \"Front\" } INSERTPOINT { POINT { 0 0 } ROTATION { 0 } } FIGURITEMS {"
         "  LINE { POINT { 0 0 } POINT { 4 0 } }"
         "  LINE { POINT { 1 1 } POINT { 1.0000005 1.0000005 } }"
         "  SHAPEATTR { SHAPETYP { 2 } SHAPEWIDTH { 2 } }"
         "  LINE { POINT { 2 -1 } POINT { 2 3 } }"
         "  SHAPEATTR { SHAPETYP { 3 } SHAPEWIDTH { 4 } }"
         "  ARC { POINT { 4 2 } POINT { 5 1 } POINT { 4 0 } }"
         "  SHAPEATTR { SHAPETYP { 1 } COSMETIC { 1 } SHAPEWIDTH { 1 } }"
         "  CIRCLE { POINT { 2 1 } RAD { 0.5 } }"
         "  SHAPEATTR { SHAPETYP { 1 } SHAPEWIDTH { 1 } }"
         "  ELLIPSE { POINT { 2 1 } ANGLE { 30 } RAD1 { 1.5 } RAD2 { 0.75 } }"
         "  SHAPEATTR { SHAPETYP { 0 } SHAPEWIDTH { 1 } }"
         "  ICRV2D { POINT { 0 2 } POINT { 1 2.5 } POINT { 2 2.2 } }"
         "  SHAPEATTR { SHAPETYP { 4 } SHAPEWIDTH { 3 } }"
         "  ELLIPSEARC { POINT { 10 0 } ANGLE { 0 } RAD1 { 2 } RAD2 { 1 } ANGLE1 { 0 } ANGLE2 { 90 } }"
         "  SHAPEATTR { SHAPETYP { 2 } SHAPEWIDTH { 3 } }" +
         texts +
         " } }"
         " FIGURE { NAME { \"Side\" } INSERTPOINT { POINT { 10 5 } ROTATION { 90 } } FIGURITEMS {"
         "  LINE { POINT { 1 0 } POINT { 3 0 } }"
         " } } } }";
}

void expectStyle(const entityS& e, const char* kind, int32_t type, double weight) {
  EXPECT_EQ(e.kind, kind);
  EXPECT_EQ(e.lineType, type) << kind;
  EXPECT_DOUBLE_EQ(e.lineScale, 0.5) << kind;
  EXPECT_NEAR(e.lineWeight, weight, 1e-12) << kind;
}

void expectPoint(const hostVec2& p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
}

TEST_F(DrawingBuild, DrawingOfTwoFiguresBecomesOneDefinitionPlacedAtTheSheetCentre) {
  treeC tree(twoFigureDrawing());
  ASSERT_EQ(build(tree), 1);
  const hostSavedDrawingS dr = saved("Flange.idw");
  ASSERT_EQ(dr.definitions.size(), 1u);
  const hostSavedDrawingS::definitionS& def = dr.definitions[0];
  EXPECT_EQ(def.name, "Flange View: 3");

  // Drawn in order; the line of 5e-7 in x and y is left out.
  ASSERT_EQ(def.entities.size(), 8u);
  const entityS& line = def.entities[0];
  expectStyle(line, "line", kLineTypeContinuous, 0.025);
  EXPECT_FALSE(line.construction);
  const entityS& axis = def.entities[1];  // SHAPETYP 2, SHAPEWIDTH 2: chain, 2 x 0.025, construction
  expectStyle(axis, "line", kLineTypeChain, 0.05);
  EXPECT_TRUE(axis.construction);
  // SHAPETYP 3 keeps the chain line, SHAPEWIDTH 4 gives 0.1. The arc runs clockwise from (4, 2)
  // over (5, 1) to (4, 0), so it is created from (4, 0) to (4, 2): counter-clockwise about (4, 1).
  const entityS& arc = def.entities[2];
  expectStyle(arc, "arc", kLineTypeChain, 0.1);
  ASSERT_EQ(arc.points.size(), 3u);
  expectPoint(arc.points[0], 4, 1);
  expectPoint(arc.points[1], 4, 0);
  expectPoint(arc.points[2], 4, 2);
  EXPECT_FALSE(arc.clockwise);
  expectStyle(def.entities[3], "circle", kLineTypeDashed, 0.025);  // SHAPETYP 1, COSMETIC 1
  EXPECT_DOUBLE_EQ(def.entities[3].radius, 0.5);
  const entityS& ellipse = def.entities[4];  // SHAPETYP 1 without COSMETIC: hidden
  expectStyle(ellipse, "ellipse", kLineTypeHidden, 0.025);
  EXPECT_DOUBLE_EQ(ellipse.radius, 1.5);
  EXPECT_DOUBLE_EQ(ellipse.minorRadius, 0.75);
  expectPoint(ellipse.axis, std::sqrt(3.0) / 2, 0.5);
  const entityS& curve = def.entities[5];
  expectStyle(curve, "spline", kLineTypeContinuous, 0.025);
  ASSERT_EQ(curve.points.size(), 3u);
  expectPoint(curve.points[1], 1, 2.5);
  // SHAPETYP 4: hidden, 3 x 0.025. The quarter of the ellipse about (10, 0) with half axes 2 and
  // 1 at 5 degree steps: 90 / 5 + 1 = 19 fit points from (12, 0) to (10, 1).
  const entityS& quarter = def.entities[6];
  expectStyle(quarter, "spline", kLineTypeHidden, 0.075);
  ASSERT_EQ(quarter.points.size(), 19u);
  expectPoint(quarter.points.front(), 12, 0);
  expectPoint(quarter.points.back(), 10, 1);
  // The second figure starts with the default style; turned by 90 degrees about the origin (1, 0)
  // goes to (0, 1) and (3, 0) to (0, 3), then moved by (10, 5).
  const entityS& side = def.entities[7];
  expectStyle(side, "line", kLineTypeContinuous, 0.025);
  EXPECT_FALSE(side.construction);
  ASSERT_EQ(side.points.size(), 2u);
  expectPoint(side.points[0], 10, 6);
  expectPoint(side.points[1], 10, 8);

  // Position codes: the column gives 19970, 19969, 19971, the row top, middle, bottom.
  ASSERT_EQ(def.textBoxes.size(), 9u);
  const int32_t horizontal[3] = {19970, 19969, 19971};
  const int32_t vertical[3] = {25601, 25602, 25603};
  for (int pos = 1; pos <= 9; ++pos) {
    const hostSavedDrawingS::textBoxS& box = def.textBoxes[pos - 1];
    EXPECT_EQ(box.horizontal, horizontal[(pos - 1) % 3]) << pos;
    EXPECT_EQ(box.vertical, vertical[(pos - 1) / 3]) << pos;
    EXPECT_EQ(box.text, u"<StyleOverride Font='Arial' FontSize='0.35'>T" + std::u16string(1, u'0' + pos) +
                            u"</StyleOverride>");
    expectPoint(box.corner1, pos * 4.0, 10);
    expectPoint(box.corner2, pos * 4.0 + 3, 10.5);
  }

  // One instance at the centre of the 42 x 29.7 cm sheet, scale 0.1, not turned.
  ASSERT_EQ(dr.sheets.size(), 1u);
  ASSERT_EQ(dr.sheets[0].symbols.size(), 1u);
  const hostSavedDrawingS::symbolS& placed = dr.sheets[0].symbols[0];
  EXPECT_EQ(placed.definition, "Flange View: 3");
  expectPoint(placed.position, 21.0, 14.85);
  EXPECT_DOUBLE_EQ(placed.scale, 0.1);
  EXPECT_DOUBLE_EQ(placed.rotation, 0.0);
}

TEST_F(DrawingBuild, SecondInsertOfTheSameDrawingGetsADefinitionOfItsOwn) {
  treeC tree(twoFigureDrawing());
  ASSERT_EQ(build(tree), 1);
  invCreation2dS again = invCreation2dS::createForLocal(1);
  ASSERT_EQ(build2d(tree.node(), again), 1);
  EXPECT_EQ(again.name.toStdString(), "Flange View: 3 (2)");
  const hostSavedDrawingS dr = saved("Twice.idw");
  ASSERT_EQ(dr.definitions.size(), 2u);
  EXPECT_EQ(dr.definitions[0].name, "Flange View: 3");
  EXPECT_EQ(dr.definitions[1].name, "Flange View: 3 (2)");
  EXPECT_EQ(dr.definitions[1].entities.size(), dr.definitions[0].entities.size());
  ASSERT_EQ(dr.sheets[0].symbols.size(), 2u);
  EXPECT_EQ(dr.sheets[0].symbols[0].definition, "Flange View: 3");
  EXPECT_EQ(dr.sheets[0].symbols[1].definition, "Flange View: 3 (2)");
}

TEST_F(DrawingBuild, FigureWithoutDrawingNamesTheDefinitionItself) {
  // No "NAME": the short name serves.
  treeC tree("FIGURE { SHORTNAME { \"Bracket\" } ANSICHTNO { 2 } FIGURITEMS { CIRCLE { POINT { 1 1 } RAD { 2 } } } }");
  ASSERT_EQ(build(tree), 1);
  const hostSavedDrawingS dr = saved("Bracket.idw");
  ASSERT_EQ(dr.definitions.size(), 1u);
  EXPECT_EQ(dr.definitions[0].name, "Bracket View: 2");
  ASSERT_EQ(dr.definitions[0].entities.size(), 1u);
  expectStyle(dr.definitions[0].entities[0], "circle", kLineTypeContinuous, 0.025);
  ASSERT_EQ(dr.sheets[0].symbols.size(), 1u);
  EXPECT_EQ(dr.sheets[0].symbols[0].definition, "Bracket View: 2");
}

// A locale whose decimal separator is a comma, when the machine has one.
locale_t commaLocale(std::string& name) {
  for (const char* n : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"}) {
    if (locale_t l = newlocale(LC_NUMERIC_MASK, n, static_cast<locale_t>(0))) {
      name = n;
      return l;
    }
  }
  return static_cast<locale_t>(0);
}

TEST_F(DrawingBuild, TextKeepsItsMarkupCharactersAndItsHeightAPointInAnyLocale) {
  treeC tree("FIGURE { NAME { \"Label\" } FIGURITEMS {"
             " TEXT { TEXT { \"a<b & 'c'</StyleOverride>\" } POINT { 1 2 } HEIGHT { 2.5 } TEXTRELPOS { 5 }"
             " TEXTBW { 4 } TEXTBH { 1 } } } }");
  // With a comma locale the build runs in it, for the process (setlocale) and for this thread
  // (uselocale); without one (a machine with "C" and "POSIX" only) in "C".
  std::string name;
  const locale_t comma = commaLocale(name);
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  locale_t previous = static_cast<locale_t>(0);
  if (comma) {
    std::setlocale(LC_NUMERIC, name.c_str());
    previous = uselocale(comma);
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 2.5);
    EXPECT_STREQ(probe, "2,5") << name;
  } else {
    std::printf("[ note ] no locale with a decimal comma here: the build runs in \"C\"\n");
  }
  const std::string during = std::setlocale(LC_NUMERIC, nullptr);
  const int result = build(tree);
  EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), during);
  if (comma) {
    uselocale(previous);
    freelocale(comma);
    std::setlocale(LC_NUMERIC, before.c_str());
  }
  ASSERT_EQ(result, 1);
  const hostSavedDrawingS dr = saved("Label.idw");
  ASSERT_EQ(dr.definitions.size(), 1u);
  ASSERT_EQ(dr.definitions[0].textBoxes.size(), 1u);
  const hostSavedDrawingS::textBoxS& box = dr.definitions[0].textBoxes[0];
  EXPECT_EQ(box.text, u"<StyleOverride Font='Arial' FontSize='2.5'>a&lt;b &amp; &apos;c&apos;&lt;/StyleOverride>"
                      u"</StyleOverride>");
  EXPECT_EQ(box.horizontal, 19969);
  EXPECT_EQ(box.vertical, 25602);
}

TEST_F(DrawingBuild, MalformedDocumentsAndMissingHostsAreClearErrors) {
  struct caseS {
    const char* name;
    const char* tree;
  };
  // Each leaves the drawing without a placed symbol and the numeric locale as it was.
  for (const caseS& c : {caseS{"drawing without content", "DRAWING { }"},
                         caseS{"figure without content", "FIGURE { }"},
                         caseS{"figure without shapes", "FIGURE { NAME { \"Empty\" } FIGURITEMS { } }"},
                         caseS{"no 2D document", "PART { NAME { \"Shaft\" } }"}}) {
    SCOPED_TRACE(c.name);
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    treeC tree(c.tree);
    invCreation2dS ctx = invCreation2dS::createForLocal(1);
    try {
      build2d(tree.node(), ctx);
      ADD_FAILURE() << "no error";
    } catch (const errorC& e) {
      EXPECT_FALSE(e.text().isEmpty());
    }
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), before);
  }
  EXPECT_EQ(saved("Untouched.idw").sheets[0].symbols.size(), 0u);

  treeC figure("FIGURE { NAME { \"Ring\" } FIGURITEMS { CIRCLE { POINT { 0 0 } RAD { 1 } } } }");
  // No host: the context holds no application.
  invCreation2dS none;
  try {
    build2d(figure.node(), none);
    ADD_FAILURE() << "no error without a host";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_POINTER);
  }
  // The active document is a part: nothing is drawn and the build fails with E_POINTER.
  fx.application().Documents().Add(kPart, u"", true);
  try {
    build(figure);
    ADD_FAILURE() << "no error in a part";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_POINTER);
  }
}

TEST_F(DrawingBuild, ShapesTheSketchCannotTakeFailWithTheHostsError) {
  // Each shape alone in a figure: the host refuses it with a description, and the build passes
  // that error on.
  for (const char* shape : {"ARC { POINT { 0 0 } POINT { 1 1 } POINT { 2 2 } }",  // collinear
                            "CIRCLE { POINT { 0 0 } RAD { 0 } }",                   // no radius
                            "ICRV2D { POINT { 1 1 } }",                             // one fit point
                            "ICRV2D { }"}) {
    SCOPED_TRACE(shape);
    treeC tree(std::string("FIGURE { NAME { \"Bad\" } FIGURITEMS { ") + shape + " } }");
    invCreation2dS ctx = invCreation2dS::createForLocal(1);
    try {
      build2d(tree.node(), ctx);
      ADD_FAILURE() << "no error";
    } catch (const _com_error& e) {
      EXPECT_TRUE(FAILED(e.Error()));
      EXPECT_GT(e.Description().length(), 0u);
    }
  }
}

}  // namespace
