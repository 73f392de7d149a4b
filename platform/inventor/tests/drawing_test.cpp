// Drawing documents through the client wrappers: a symbol definition drawn into its sketch and
// placed on the sheet, the saved form read back, sheet sizes from the template, the DWF
// translator's copies.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>

#include "platform/inventor/model/drawing.h"
#include "platform/inventor/testing/host_fixture.h"
#include "platform/inventor/testing/part_calls.h"

using namespace inventor;

namespace {

using hostPartKit::errorOf;

// Draws a symbol definition, places it on a sheet and checks the outcome along three routes: the
// live objects, the saved file read back with savedDocC, and the copies made by the DWF
// translator. drawingS opens a drawing and holds its handles; builtS adds a complete figure on
// top, so that tests can start from known counts, styles and positions. Calls that should fail run
// inside errorOf, which yields the code to compare. A figure is drawn between Edit and ExitEdit,
// and its definition has to exist before a symbol can be placed from it.
constexpr int32_t kDrawing = 12292;
// Because the codes differ, a style stored with the wrong entity shows up as a wrong number.
constexpr int32_t kContinuous = 37633, kDashed = 37634, kChain = 37638, kHidden = 37641;
constexpr int32_t kFitSmooth = 26371;

// Binary mode leaves line endings alone, so a test can change a few characters and write the rest
// back as it was. A file that cannot be opened gives an empty string, which callers have to check
// for.
std::string fileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A template because the curve wrappers are separate types that offer the same three setters. The
// const reference lets it take the temporary returned by an Add call directly; the setters act on
// the host's object behind the wrapper.
template <class E>
void style(const E& e, int32_t type, double scale, double weight) {
  e.putLineType(type);
  e.putLineScale(scale);
  e.putLineWeight(weight);
}

// A drawing made from the template, with the handles a 2D build uses.
struct drawingS {
  ApplicationPtr app;
  DrawingDocumentPtr doc;
  TransientGeometryPtr tg;
  // Members are initialised in the order they are declared, so app is ready when tg is made from
  // it. doc stays empty until the body has added a document.
  explicit drawingS(const hostFixtureC& fx, const std::u16string& templ = u"")
      : app(fx.application()), tg(app.TransientGeometry()) {
    // The result of Add is dropped and the document is picked up as the active one. That works
    // only because it is added visible; a hidden document would not become active, and doc would
    // refer to something else.
    app.Documents().Add(kDrawing, templ, true);
    doc = DrawingDocumentPtr(app.ActiveDocument());
  }
  Point2dPtr pt(double x, double y) const { return tg.CreatePoint2d(x, y); }
};

// The 2D build of one figure: every shape kind with the line styles the builder sets, one
// construction line, a text box, then the definition placed at the sheet's centre at scale 0.1.
struct builtS : drawingS {
  // Both handles stay usable after the constructor has left the edit, and tests read and change
  // the figure through them.
  SketchedSymbolDefinitionPtr def;
  DrawingSketchPtr sketch;
  explicit builtS(const hostFixtureC& fx) : drawingS(fx) {
    // This name is the key used later to place the symbol, look up the definition and find it in
    // the saved file, so those places must change together with it.
    def = doc.SketchedSymbolDefinitions().Add(u"Flange View: 1");
    sketch = def.Edit();
    // Updates are held back while the shapes are added and released before ExitEdit.
    sketch.putDeferUpdates(true);
    style(sketch.SketchLines().AddByTwoPoints(pt(0, 0), pt(4, 0)), kContinuous, 0.5, 0.025);
    // This line gets a handle of its own because it needs the construction flag as well as a
    // style.
    SketchLinePtr axis = sketch.SketchLines().AddByTwoPoints(pt(2, -1), pt(2, 3));
    axis.putConstruction(true);
    style(axis, kChain, 0.5, 0.05);
    // The second argument is a point the arc passes through, not its centre; the circle below does
    // take a centre.
    style(sketch.SketchArcs().AddByThreePoints(pt(4, 0), pt(5, 1), pt(4, 2)), kContinuous, 0.5, 0.025);
    style(sketch.SketchCircles().AddByCenterRadius(pt(2, 1), 0.5), kHidden, 0.5, 0.025);
    // The direction has to be in radians: 30 degrees gives the unit vector (0.866, 0.5). The first
    // radius, 1.5, lies along it and the second, 0.75, across it.
    const double a = 30.0 * std::numbers::pi / 180.0;
    style(sketch.SketchEllipses().Add(pt(2, 1), tg.CreateUnitVector2d(std::cos(a), std::sin(a)), 1.5, 0.75), kDashed,
          0.5, 0.1);
    // The spline takes its fit points as one collection, and the order in which they are added is
    // the order of the curve.
    ObjectCollectionPtr fit = app.TransientObjects().CreateObjectCollection();
    for (auto [x, y] : {std::pair{0.0, 2.0}, {1.0, 2.5}, {2.0, 2.2}, {3.0, 2.8}}) fit.Add(pt(x, y));
    SketchSplinesPtr splines = sketch.SketchSplines();
    splines.Add(fit, kFitSmooth);
    // The new spline is fetched as the last item, which relies on Add appending to the collection.
    // Adding another spline before this line would style the wrong one.
    style(SketchSplinePtr(splines.Item(splines.Count())), kContinuous, 0.5, 0.025);
    // The rectangle is given by two opposite corners. The text carries its own markup, which is
    // stored as it stands and compared character for character later.
    TextBoxPtr text = sketch.TextBoxes().AddByRectangle(
        pt(0, 3), pt(3, 3.5), u"<StyleOverride Font='Arial' FontSize='0.35'>Flange</StyleOverride>", hostMissing());
    text.putHorizontalJustification(19970);
    text.putVerticalJustification(25602);
    sketch.putDeferUpdates(false);
    // True keeps what was drawn; with false the sketch would go back to its empty state at Edit.
    def.ExitEdit(true, hostMissing());
    SheetPtr sheet = doc.ActiveSheet();
    // The definition is passed by name inside a variant. The two numbers after the position are
    // rotation and scale, and the position is worked out from the sheet's own size, so it stays
    // central on other formats.
    sheet.SketchedSymbols().Add(_variant_t(u"Flange View: 1"), pt(sheet.Width() * 0.5, sheet.Height() * 0.5), 0.0, 0.1,
                                hostMissing());
  }
};

// The kind goes into each style message because the calls share these lines, and a failure would
// otherwise not tell which entity was wrong.
void expectEntity(const hostSavedDrawingS::entityS& e, const char* kind, int32_t type, double scale, double weight) {
  EXPECT_EQ(e.kind, kind);
  EXPECT_EQ(e.lineType, type) << kind;
  EXPECT_DOUBLE_EQ(e.lineScale, scale) << kind;
  EXPECT_DOUBLE_EQ(e.lineWeight, weight) << kind;
}

TEST(Drawing, SymbolBuildIsSavedWithItsEntitiesStylesAndPlacement) {
  hostFixtureC fx;
  builtS d(fx);
  d.doc.SaveAs(fx.target("Flange.idw").u16string(), false);
  savedDocC saved(fx.target("Flange.idw"));
  // The checks below read the parsed document, so the test stops here, with the reader's message,
  // if the file could not be read.
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(saved.doc().type, "drawing");
  const hostSavedDrawingS& dr = saved.doc().drawing;
  ASSERT_EQ(dr.definitions.size(), 1u);
  const hostSavedDrawingS::definitionS& def = dr.definitions[0];
  EXPECT_EQ(def.name, "Flange View: 1");
  // Points: 2 per line, arc centre + 2 ends, circle and ellipse centres, 4 fit points = 13.
  const std::map<std::string, int> counts{{"points", 13}, {"lines", 2},   {"arcs", 1},     {"circles", 1},
                                          {"ellipses", 1}, {"splines", 1}, {"textBoxes", 1}};
  // Coinciding points are not merged: (4, 0) counts for both the line and the arc, and (2, 1) for
  // both the circle and the ellipse. Corners of a text box add no points.
  EXPECT_EQ(def.counts, counts);
  // Entities are listed in the order they were drawn, which the indexes below depend on. Text
  // boxes are kept in a list of their own.
  ASSERT_EQ(def.entities.size(), 6u);
  expectEntity(def.entities[0], "line", kContinuous, 0.5, 0.025);
  expectEntity(def.entities[1], "line", kChain, 0.5, 0.05);
  EXPECT_FALSE(def.entities[0].construction);
  EXPECT_TRUE(def.entities[1].construction);
  expectEntity(def.entities[2], "arc", kContinuous, 0.5, 0.025);
  expectEntity(def.entities[3], "circle", kHidden, 0.5, 0.025);
  expectEntity(def.entities[4], "ellipse", kDashed, 0.5, 0.1);
  expectEntity(def.entities[5], "spline", kContinuous, 0.5, 0.025);
  // The arc through (4,0), (5,1), (4,2): centre (4,1), counter-clockwise from (4,0) to (4,2)
  // (the turn is to the left).
  const auto& arc = def.entities[2];
  // The centre comes first, followed by the two ends. The size is asserted before the points are
  // indexed.
  ASSERT_EQ(arc.points.size(), 3u);
  EXPECT_NEAR(arc.points[0].x, 4.0, 1e-12);
  EXPECT_NEAR(arc.points[0].y, 1.0, 1e-12);
  EXPECT_FALSE(arc.clockwise);
  // The ellipse keeps the first radius along the 30-degree direction.
  const auto& ellipse = def.entities[4];
  EXPECT_DOUBLE_EQ(ellipse.radius, 1.5);
  EXPECT_DOUBLE_EQ(ellipse.minorRadius, 0.75);
  EXPECT_NEAR(ellipse.axis.x, std::sqrt(3.0) / 2, 1e-12);
  EXPECT_NEAR(ellipse.axis.y, 0.5, 1e-12);
  EXPECT_EQ(def.entities[5].points.size(), 4u);
  ASSERT_EQ(def.textBoxes.size(), 1u);
  EXPECT_EQ(def.textBoxes[0].text, u"<StyleOverride Font='Arial' FontSize='0.35'>Flange</StyleOverride>");
  EXPECT_EQ(def.textBoxes[0].horizontal, 19970);
  EXPECT_EQ(def.textBoxes[0].vertical, 25602);
  EXPECT_DOUBLE_EQ(def.textBoxes[0].corner2.x, 3.0);
  EXPECT_DOUBLE_EQ(def.textBoxes[0].corner2.y, 3.5);
  // Placed once, at the centre of the 42 x 29.7 cm sheet.
  ASSERT_EQ(dr.sheets.size(), 1u);
  ASSERT_EQ(dr.sheets[0].symbols.size(), 1u);
  const auto& placed = dr.sheets[0].symbols[0];
  EXPECT_EQ(placed.definition, "Flange View: 1");
  EXPECT_DOUBLE_EQ(placed.position.x, 21.0);
  EXPECT_DOUBLE_EQ(placed.position.y, 14.85);
  EXPECT_DOUBLE_EQ(placed.rotation, 0.0);
  EXPECT_DOUBLE_EQ(placed.scale, 0.1);
  // The inspect summary names the definition with its counts.
  const std::string summary = hostDescribeSavedDocument(saved.doc());
  EXPECT_NE(summary.find("Flange View: 1: points 13 lines 2 arcs 1 circles 1 ellipses 1 splines 1 textBoxes 1"),
            std::string::npos)
      << summary;
}

// What the build reads back through the objects: the collections, the placed symbol, identity.
TEST(Drawing, ObjectsAnswerWhatWasDrawnAndPlaced) {
  hostFixtureC fx;
  builtS d(fx);
  EXPECT_EQ(d.sketch.SketchLines().Count(), 2);
  EXPECT_EQ(d.sketch.SketchEllipses().Count(), 1);
  EXPECT_EQ(d.sketch.TextBoxes().Count(), 1);
  // The dashed style was set through another wrapper, so reading it from a newly fetched item
  // shows that it belongs to the host's object.
  EXPECT_EQ(SketchEllipsePtr(d.sketch.SketchEllipses().Item(1)).LineType(), kDashed);
  // The comparison calls Edit, which opens the definition for editing again; the ExitEdit at the
  // end of the test closes it.
  EXPECT_TRUE(d.def.Edit() == d.sketch);  // one sketch object per definition
  EXPECT_TRUE(SketchedSymbolDefinitionPtr(d.doc.SketchedSymbolDefinitions().Item(u"Flange View: 1")) == d.def);
  SketchedSymbolsPtr placed = d.doc.ActiveSheet().SketchedSymbols();
  ASSERT_EQ(placed.Count(), 1);
  SketchedSymbolPtr symbol(placed.Item(1));
  // The placed symbol refers back to the same definition object, not to a copy made on placing.
  EXPECT_TRUE(symbol.Definition() == d.def);
  EXPECT_DOUBLE_EQ(symbol.Position().X(), 21.0);
  EXPECT_DOUBLE_EQ(symbol.Scale(), 0.1);
  d.def.ExitEdit(true, hostMissing());
}

// ExitEdit(false) puts the sketch back as it was at Edit; what was drawn since is deleted.
TEST(Drawing, ExitEditWithoutKeepingDropsTheEdit) {
  hostFixtureC fx;
  drawingS d(fx);
  SketchedSymbolDefinitionPtr def = d.doc.SketchedSymbolDefinitions().Add(u"Plate");
  DrawingSketchPtr sketch = def.Edit();
  SketchLinePtr kept = sketch.SketchLines().AddByTwoPoints(d.pt(0, 0), d.pt(1, 0));
  // What is kept here becomes the state that the second edit has to return to: one line with no
  // style set.
  def.ExitEdit(true, hostMissing());
  def.Edit();
  // The second edit both changes an existing line and adds new items, since leaving without
  // keeping has to undo either kind of change.
  kept.putLineType(kHidden);
  SketchCirclePtr dropped = sketch.SketchCircles().AddByCenterRadius(d.pt(0, 0), 1.0);
  sketch.TextBoxes().AddByRectangle(d.pt(0, 0), d.pt(1, 1), u"x", hostMissing());
  def.ExitEdit(false, hostMissing());
  EXPECT_EQ(sketch.SketchLines().Count(), 1);
  EXPECT_EQ(sketch.SketchCircles().Count(), 0);
  EXPECT_EQ(sketch.TextBoxes().Count(), 0);
  // The line predates the second edit, so its handle survives and reads 0 again, the type it had
  // before kHidden was set.
  EXPECT_EQ(kept.LineType(), 0);
  // The circle was made during the dropped edit, so its handle fails as deleted.
  EXPECT_EQ(errorOf([&] { dropped.LineType(); }), E_FAIL);
}

// An aborted transaction takes back definitions, their drawing and placed symbols; what it
// made fails as deleted.
TEST(Drawing, AbortedTransactionRestoresTheDrawing) {
  hostFixtureC fx;
  builtS d(fx);
  // The transaction starts after the figure is complete, so the snapshot holds one definition and
  // one placed symbol.
  TransactionPtr t = d.app.TransactionManager().StartTransaction(d.doc, u"KORVExport");
  SketchedSymbolDefinitionPtr extra = d.doc.SketchedSymbolDefinitions().Add(u"Extra");
  DrawingSketchPtr sketch = extra.Edit();
  SketchLinePtr line = sketch.SketchLines().AddByTwoPoints(d.pt(0, 0), d.pt(1, 1));
  extra.ExitEdit(true, hostMissing());
  SketchLinePtr first(d.sketch.SketchLines().Item(1));
  // Changing a line from before the transaction checks that values are restored too, not just that
  // new objects are removed.
  first.putLineType(kHidden);
  SketchedSymbolsPtr placed = d.doc.ActiveSheet().SketchedSymbols();
  SketchedSymbolPtr symbol = placed.Add(_variant_t(u"Extra"), d.pt(5, 5), 0.0, 1.0, hostMissing());
  t.Abort();
  EXPECT_EQ(d.doc.SketchedSymbolDefinitions().Count(), 1);
  // The collection was fetched inside the transaction but belongs to a sheet that existed before
  // it, so it still answers after the abort.
  EXPECT_EQ(placed.Count(), 1);
  EXPECT_EQ(first.LineType(), kContinuous);
  // The shared base type hostPtrC lets three different wrappers sit in one list. Each is turned
  // into an ObjectPtr to ask for its type, a call that fails once the object is gone.
  for (const hostPtrC& gone : {hostPtrC(extra), hostPtrC(line), hostPtrC(symbol)})
    EXPECT_EQ(errorOf([&] { ObjectPtr(gone).Type(); }), E_FAIL);
  // The sketch of a definition goes only with the definition.
  EXPECT_EQ(errorOf([&] { d.sketch.Delete(); }), E_FAIL);
  // The refused Delete must leave the sketch whole, with both of its lines.
  EXPECT_EQ(d.sketch.SketchLines().Count(), 2);
}

// Bad arguments: a clear error and nothing changed.
TEST(Drawing, BadArgumentsFailAndChangeNothing) {
  hostFixtureC fx;
  builtS d(fx);
  SketchedSymbolsPtr placed = d.doc.ActiveSheet().SketchedSymbols();
  SketchLinePtr line(d.sketch.SketchLines().Item(1));
  TextBoxPtr text(d.sketch.TextBoxes().Item(1));
  // The call is stored as a function so that it runs later, inside errorOf, and not while the
  // table is being built.
  struct caseS {
    const char* what;
    std::function<void()> call;
    HRESULT hr;
  };
  const caseS cases[] = {
      {"a second definition of the same name", [&] { d.doc.SketchedSymbolDefinitions().Add(u"Flange View: 1"); }, E_INVALIDARG},
      {"a definition without a name", [&] { d.doc.SketchedSymbolDefinitions().Add(u""); }, E_INVALIDARG},
      {"placing an unknown definition", [&] { placed.Add(_variant_t(u"Nothing"), d.pt(1, 1), 0.0, 0.1, hostMissing()); }, E_INVALIDARG},
      {"placing at scale 0", [&] { placed.Add(_variant_t(u"Flange View: 1"), d.pt(1, 1), 0.0, 0.0, hostMissing()); }, E_INVALIDARG},
      {"a negative line weight", [&] { line.putLineWeight(-0.1); }, E_INVALIDARG},
      {"a line scale of 0", [&] { line.putLineScale(0.0); }, E_INVALIDARG},
      {"an unknown horizontal justification", [&] { text.putHorizontalJustification(12345); }, E_INVALIDARG},
      {"a vertical code as horizontal", [&] { text.putHorizontalJustification(25601); }, E_INVALIDARG},
      {"an ellipse without a direction", [&] { d.sketch.SketchEllipses().Add(d.pt(0, 0), d.tg.CreateUnitVector2d(1, 0), 0.0, 1.0); }, E_INVALIDARG},
  };
  // The whole table runs before the state is checked, so the values below cover all the refused
  // calls together.
  for (const caseS& c : cases) EXPECT_EQ(errorOf(c.call), c.hr) << c.what;
  EXPECT_EQ(d.doc.SketchedSymbolDefinitions().Count(), 1);
  EXPECT_EQ(placed.Count(), 1);
  // These are the values builtS set. A setter that stored its argument before checking it would
  // show here as -0.1 or 0.
  EXPECT_DOUBLE_EQ(line.LineWeight(), 0.025);
  EXPECT_DOUBLE_EQ(line.LineScale(), 0.5);
  EXPECT_EQ(text.HorizontalJustification(), 19970);
  EXPECT_EQ(d.sketch.SketchEllipses().Count(), 1);
  // A part's sketch has no text boxes.
  PartDocumentPtr part(d.app.Documents().Add(12290, u"", true));
  PlanarSketchPtr ps = part.ComponentDefinition().Sketches().Add(part.ComponentDefinition().WorkPlanes().Item(3));
  std::u16string why;
  // Passing a string to errorOf also returns the error's description. The text is compared because
  // E_FAIL alone would not tell this refusal from another failure.
  EXPECT_EQ(errorOf([&] { ps.TextBoxes(); }, &why), E_FAIL);
  EXPECT_EQ(why, u"Text boxes are drawn in the sketches of a drawing");
}

// Cuts out the text from the opening drawing tag up to, but not including, the closing one, so
// that the rest of the file stays out of a comparison. It returns an empty string if either tag is
// absent.
std::string drawingElement(const std::filesystem::path& file) {
  const std::string text = fileBytes(file);
  const size_t from = text.find("<drawing"), to = text.find("</drawing>");
  return from == std::string::npos || to == std::string::npos ? std::string() : text.substr(from, to - from);
}

// A saved drawing opens with its definitions, their sketches and text boxes, and the placed
// symbols: saved again, its drawing element is the same.
TEST(Drawing, SavedDrawingOpensAsItWasSaved) {
  hostFixtureC fx;
  {
    builtS d(fx);
    // A point no curve uses is kept too.
    d.def.Edit().SketchPoints().Add(d.pt(9, 9), false);
    d.def.ExitEdit(true, hostMissing());
    d.doc.SaveAs(fx.target("Flange.idw").u16string(), false);
    // The document is closed before it is opened again, so what is checked below has to come from
    // the file.
    d.doc.Close(true);
  }
  ApplicationPtr app = fx.application();
  DrawingDocumentPtr reopened(app.Documents().Open(fx.target("Flange.idw").u16string(), true));
  SketchedSymbolDefinitionPtr def(reopened.SketchedSymbolDefinitions().Item(u"Flange View: 1"));
  DrawingSketchPtr sketch = def.Edit();
  EXPECT_EQ(sketch.SketchLines().Count(), 2);
  EXPECT_EQ(SketchEllipsePtr(sketch.SketchEllipses().Item(1)).LineType(), kDashed);
  EXPECT_EQ(TextBoxPtr(sketch.TextBoxes().Item(1)).HorizontalJustification(), 19970);
  def.ExitEdit(true, hostMissing());
  SketchedSymbolPtr placed(reopened.ActiveSheet().SketchedSymbols().Item(1));
  EXPECT_TRUE(placed.Definition() == def);
  reopened.SaveAs(fx.target("Again.idw").u16string(), false);
  const std::string first = drawingElement(fx.target("Flange.idw"));
  // Two absent elements would both be empty and compare equal, so the first must be shown to hold
  // something.
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first.find("kind=\"point\" points=\"9 9\""), std::string::npos) << first;
  EXPECT_EQ(drawingElement(fx.target("Again.idw")), first);

  // A symbol placed from a definition the file does not hold: the file does not open.
  std::string text = fileBytes(fx.target("Flange.idw"));
  // The search text includes the symbol's attribute name, so the placement is renamed while the
  // definition keeps its name. That leaves a reference with nothing behind it.
  const std::string from = "symbol definition=\"Flange View: 1\"";
  ASSERT_NE(text.find(from), std::string::npos);
  text.replace(text.find(from), from.size(), "symbol definition=\"Missing\"");
  // The temporary stream is closed at the end of this statement, so the file is fully written
  // before it is opened below.
  std::ofstream(fx.target("Broken.idw"), std::ios::binary) << text;
  // The count is taken before the attempt to show that a failed Open leaves no half-loaded
  // document in the list.
  const int32_t open = app.Documents().Count();
  std::u16string why;
  EXPECT_EQ(errorOf([&] { app.Documents().Open(fx.target("Broken.idw").u16string(), true); }, &why), E_FAIL);
  EXPECT_NE(why.find(u"a placed symbol names no definition"), std::u16string::npos);
  EXPECT_EQ(app.Documents().Count(), open);
}

// A new drawing's sheet is the template's: the default 42 x 29.7 cm, or what a template saved.
TEST(Drawing, SheetSizeComesFromTheTemplate) {
  hostFixtureC fx;
  {
    drawingS d(fx);
    SheetPtr sheet = d.doc.ActiveSheet();
    EXPECT_DOUBLE_EQ(sheet.Width(), 42.0);
    EXPECT_DOUBLE_EQ(sheet.Height(), 29.7);
    EXPECT_TRUE(d.doc.ActiveSheet() == sheet);
    d.doc.SaveAs(fx.target("A3.idw").u16string(), false);
  }
  // An A4 portrait template: the saved form with its sheet changed.
  std::string text = fileBytes(fx.target("A3.idw"));
  // Width and height are matched together, so a width of 42 elsewhere in the file cannot be
  // changed by mistake.
  const std::string from = "width=\"42\" height=\"29.7\"";
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, from.size(), "width=\"21\" height=\"29.7\"");
  std::ofstream(fx.target("A4.idw"), std::ios::binary) << text;
  // The edited file is passed as a template and not opened, so this is a new document that takes
  // its 21 x 29.7 sheet from it.
  drawingS a4(fx, fx.target("A4.idw").u16string());
  EXPECT_DOUBLE_EQ(a4.doc.ActiveSheet().Width(), 21.0);
  EXPECT_DOUBLE_EQ(a4.doc.ActiveSheet().Height(), 29.7);
}

// The DWF export as the build does it: find the add-in by its description, activate it, ask for
// save-copy-as options, set them and save a copy through a data medium.
struct dwfS {
  // Stays empty if no add-in matches, since the constructor does not fail in that case; callers
  // have to test it before use.
  TranslatorAddInPtr addin;
  TranslationContextPtr context;
  NameValueMapPtr options;
  DataMediumPtr medium;
  dwfS(const ApplicationPtr& app, const std::u16string& file) {
    ApplicationAddInsPtr addins = app.ApplicationAddIns();
    // The loop ends at the first match because the condition also tests addin. Positions start at
    // 1.
    for (int32_t i = 1; i <= addins.Count() && !addin; ++i) {
      ApplicationAddInPtr a(addins.Item(i));
      if (std::u16string(a.Description().view()).find(u"DWF") != std::u16string::npos) addin = TranslatorAddInPtr(a);
    }
    TransientObjectsPtr to = app.TransientObjects();
    context = to.CreateTranslationContext();
    context.putType(13059);
    medium = to.CreateDataMedium();
    // The name is not checked here. An empty or unusable one is reported when SaveCopyAs runs.
    medium.putFileName(file);
    options = to.CreateNameValueMap();
  }
  // Returns false, before anything is written, when the add-in offers no options for this
  // document. Errors from the translator itself are not caught here and reach the caller.
  bool save(const hostPtrC& doc) const {
    // SaveCopyAs fails on an inactive add-in, so activation comes first; one that is already
    // active is left alone.
    if (!addin.Activated()) addin.Activate();
    if (!addin.HasSaveCopyAsOptions(_variant_t(doc.GetInterfacePtr()), context, options)) return false;
    // The entries go in after the query above, which is handed the same map. Their order is kept
    // and shows up in the host's record of the copy.
    options.Add(u"Publish_All_Sheets", _variant_t(0L));
    options.Add(u"Publish_Component_Props", _variant_t(1L));
    options.Add(u"Publish_Mass_Props", _variant_t(1L));
    options.Add(u"Launch_Viewer", _variant_t(0L));
    addin.SaveCopyAs(_variant_t(doc.GetInterfacePtr()), context, options, medium);
    return true;
  }
};

TEST(Drawing, DwfCopyIsTheSaveFormOfKindDwfAndRecordsItsOptions) {
  hostFixtureC fx;
  builtS d(fx);
  dwfS dwf(d.app, fx.target("Flange.dwf").u16string());
  ASSERT_TRUE(dwf.addin);
  ASSERT_TRUE(dwf.save(d.doc));
  savedDocC saved(fx.target("Flange.dwf"));
  ASSERT_TRUE(saved.ok()) << saved.error();
  // The kind tells how the file was written and the type what document it holds, so a DWF copy
  // still reads as a drawing.
  EXPECT_EQ(saved.doc().kind, "dwf");
  EXPECT_EQ(saved.doc().type, "drawing");
  ASSERT_TRUE(saved.doc().drawing.definition("Flange View: 1"));
  EXPECT_EQ(saved.doc().drawing.definition("Flange View: 1")->counts.at("ellipses"), 1);
  EXPECT_TRUE(d.doc.FullFileName().length() == 0);  // a copy: the document keeps no file name
  // Reaches past the wrappers to the host's own add-in object, which records each copy with its
  // file name, context type and options.
  hostTranslatorAddInC* addin = hostDwfTranslator(fx.host());
  ASSERT_EQ(addin->savedCopies.size(), 1u);
  const auto& copy = addin->savedCopies[0];
  EXPECT_EQ(copy.fileName, fx.target("Flange.dwf").u16string());
  EXPECT_EQ(copy.contextType, 13059);
  // Exactly the four entries from save are expected, in the order they were added; the first is 0
  // and the third is 1.
  ASSERT_EQ(copy.options.size(), 4u);
  EXPECT_EQ(copy.options[0].first, u"Publish_All_Sheets");
  EXPECT_EQ(static_cast<LONG>(copy.options[0].second), 0);
  EXPECT_EQ(copy.options[2].first, u"Publish_Mass_Props");
  EXPECT_EQ(static_cast<LONG>(copy.options[2].second), 1);

  // Without save-copy-as options the build writes nothing.
  addin->hasSaveCopyAsOptions = false;
  dwfS again(d.app, fx.target("Again.dwf").u16string());
  EXPECT_FALSE(again.save(d.doc));
  EXPECT_FALSE(std::filesystem::exists(fx.target("Again.dwf")));

  // SaveAs of a ".dwf" name as a copy writes the same form.
  d.doc.SaveAs(fx.target("Copy.DWF").u16string(), true);
  savedDocC copied(fx.target("Copy.DWF"));
  ASSERT_TRUE(copied.ok()) << copied.error();
  // The file name ended in upper-case DWF, so the choice of form by extension ignores case.
  EXPECT_EQ(copied.doc().kind, "dwf");
  EXPECT_TRUE(d.doc.FullFileName().length() == 0);
}

TEST(Drawing, DwfCopyWithABadMediumFailsWithNothingWritten) {
  hostFixtureC fx;
  builtS d(fx);
  dwfS dwf(d.app, u"");
  // These tests call SaveCopyAs directly and not through save, so the add-in must be activated by
  // hand. Otherwise the cases would fail for being inactive and not for their file names.
  dwf.addin.Activate();
  const _variant_t doc(d.doc.GetInterfacePtr());
  struct caseS {
    const char* what;
    std::u16string file;
    HRESULT hr;
  };
  const caseS cases[] = {
      {"no file name", u"", E_INVALIDARG},
      {"a folder that does not exist", (fx.targetDir() / "missing" / "Flange.dwf").u16string(), E_FAIL},
  };
  for (const caseS& c : cases) {
    // One medium serves all cases, and its name is replaced before each call.
    dwf.medium.putFileName(c.file);
    EXPECT_EQ(errorOf([&] { dwf.addin.SaveCopyAs(doc, dwf.context, dwf.options, dwf.medium); }), c.hr) << c.what;
  }
  // An inactive add-in writes nothing either.
  dwf.addin.Deactivate();
  // The name is valid this time, which leaves the inactive add-in as the cause. The message is
  // checked as well, because the folder case above also gives E_FAIL.
  dwf.medium.putFileName(fx.target("Flange.dwf").u16string());
  std::u16string why;
  EXPECT_EQ(errorOf([&] { dwf.addin.SaveCopyAs(doc, dwf.context, dwf.options, dwf.medium); }, &why), E_FAIL);
  EXPECT_EQ(why, u"The translator add-in is not activated");
  // Checked once at the end, this covers all three attempts: no file in the target folder and no
  // copy in the host's record.
  EXPECT_TRUE(fx.targetFiles().empty());
  EXPECT_TRUE(hostDwfTranslator(fx.host())->savedCopies.empty());
}

}  // namespace
