#include "ifaces/inventor/libs/geomcore/build2d.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <string>

#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/metaread/metaobject.h"
#include "KorvMetaApi/model2d/m2ddrawing.h"
#include "KorvMetaApi/model2d/mbaseshape2d.h"
#include "KorvMetaApi/modelexchange/mdocname.h"
#include "ifaces/inventor/libs/geomcore/build3d.h"
#include "ifaces/inventor/libs/geomcore/builderror.h"

using namespace inventor;

namespace {

constexpr int32_t kDrawingDocument = 12292;
constexpr double kPi = 3.14159265358979323846;
constexpr double kLineTolerance = 0.000001;
// Tessellation step (radians) of the shape kinds that are drawn as splines.
constexpr double kNormalizeStep = 0.01;

// Leaf values of a node's child, read without creating it (a missing child reads 0 or "").
metaTreePtrT childOf(metaTreePtrT node, const char* key) {
  return node ? metaObjectC(node, 0).findChild(mzComStringC(key)) : nullptr;
}
int32_t intOf(metaTreePtrT node, const char* key) {
  const metaTreePtrT c = childOf(node, key);
  return c ? metaObjIntC(c, 0).get() : 0;
}
double doubleOf(metaTreePtrT node, const char* key) {
  const metaTreePtrT c = childOf(node, key);
  return c ? metaObjDoubleC(c, 0).get() : 0.0;
}
mzComStringC textOf(metaTreePtrT node, const char* key) {
  const metaTreePtrT c = childOf(node, key);
  return c ? metaObjStrC(c, 0).get() : mzComStringC();
}
mzComStringC keyOf(metaTreePtrT node) { return metaObjectC(node, 0).getKeyName(); }

// The numeric locale of the C runtime set to "C" for the scope, the previous one restored on every
// path out.
class numericLocaleC {
 public:
  numericLocaleC() {
    if (const char* current = std::setlocale(LC_NUMERIC, nullptr)) m_saved = current;
    std::setlocale(LC_NUMERIC, "C");
  }
  ~numericLocaleC() {
    if (!m_saved.empty()) std::setlocale(LC_NUMERIC, m_saved.c_str());
  }
  numericLocaleC(const numericLocaleC&) = delete;
  numericLocaleC& operator=(const numericLocaleC&) = delete;

 private:
  std::string m_saved;
};

// "<name> View: <view number>", the name being "NAME" or, when that is empty, "SHORTNAME".
mzComStringC documentName(metaTreePtrT document) {
  mzComStringC name = textOf(document, "NAME");
  if (name.isEmpty()) {
    mDocumentC doc(document, 0);
    name = getShortName(doc);
  }
  return name + " View: " + mzComStringC::number(intOf(document, "ANSICHTNO"));
}

ApplicationPtr applicationOf(const invCreation2dS& context) {
  if (!context.application) _com_issue_error(E_POINTER);
  return context.application;
}

// The active document as a drawing; empty when it is none.
DrawingDocumentPtr activeDrawing(const ApplicationPtr& app) {
  DocumentPtr doc = app.ActiveDocument();
  if (!doc || doc.DocumentType() != kDrawingDocument) return DrawingDocumentPtr();
  return DrawingDocumentPtr(doc);
}

// Adds a definition named `name` to the drawing; when the drawing already holds one of that name
// (the same drawing inserted before), the first free name "<name> (2)", "<name> (3)", ... is used.
// The name used is written back.
SketchedSymbolDefinitionPtr addDefinition(const DrawingDocumentPtr& drawing, mzComStringC& name) {
  SketchedSymbolDefinitionsPtr definitions = drawing.SketchedSymbolDefinitions();
  mzComStringC candidate = name;
  for (int n = 2;; ++n) {
    _variant_t found;
    if (FAILED(definitions.raw_Item(&found, _variant_t(candidate.toBstr()))) || !hostPtrC(found)) break;
    candidate = name + " (" + mzComStringC::number(n) + ")";
  }
  SketchedSymbolDefinitionPtr made = definitions.Add(candidate.toBstr());
  name = candidate;
  return made;
}

// The current line style of a figure.
struct lineStyleS {
  int32_t type = kLineTypeContinuous;
  double weight = kLineWeightUnit;
};

template <class E>
void applyStyle(const E& entity, const lineStyleS& style) {
  entity.putLineType(style.type);
  entity.putLineScale(kLineScale2d);
  entity.putLineWeight(style.weight);
}

void applyShapeAttr(metaTreePtrT node, lineStyleS& style) {
  style.weight = intOf(node, "SHAPEWIDTH") * kLineWeightUnit;
  switch (intOf(node, "SHAPETYP")) {
    case 0:
      style.type = kLineTypeContinuous;
      break;
    case 1:
      style.type = intOf(node, "COSMETIC") == 1 ? kLineTypeDashed : kLineTypeHidden;
      break;
    case 2:
      style.type = kLineTypeChain;
      break;
    case 4:
      style.type = kLineTypeHidden;
      break;
    default:
      break;  // the line type stays
  }
}

// The style-override markup of a text box: the font size with a decimal point whatever the
// locale, the text escaped so that its "<", "&" and "'" stay text. False when the height is not a
// finite number (the text is then left out).
bool formatText(const mzComStringC& text, double height, std::u16string& out) {
  if (!std::isfinite(height)) return false;
  char digits[64];
  const auto written = std::to_chars(digits, digits + sizeof digits, height);
  if (written.ec != std::errc()) return false;
  out = u"<StyleOverride Font='Arial' FontSize='";
  for (const char* c = digits; c != written.ptr; ++c) out += static_cast<char16_t>(*c);
  out += u"'>";
  for (char16_t c : text.toStdWString()) {
    switch (c) {
      case u'<':
        out += u"&lt;";
        break;
      case u'&':
        out += u"&amp;";
        break;
      case u'\'':
        out += u"&apos;";
        break;
      default:
        out += c;
    }
  }
  out += u"</StyleOverride>";
  return true;
}

// Justification by position code 1 to 9: the column gives the horizontal, the row (1-3, 4-6,
// 7-9) top, middle or bottom.
bool justification(int32_t code, int32_t& horizontal, int32_t& vertical) {
  if (code < 1 || code > 9) return false;
  static constexpr int32_t kHorizontal[3] = {19970, 19969, 19971};
  static constexpr int32_t kVertical[3] = {25601, 25602, 25603};
  horizontal = kHorizontal[(code - 1) % 3];
  vertical = kVertical[(code - 1) / 3];
  return true;
}

// The item kinds the sketch draws as they stand.
const char* const kDrawnKinds[] = {"SHAPEATTR", "LINE", "ICRV2D", "ARC", "ELLIPSEARC", "CIRCLE", "ELLIPSE", "TEXT"};

bool isDrawnKind(const mzComStringC& key) {
  for (const char* k : kDrawnKinds)
    if (key == mzComStringC(k)) return true;
  return false;
}

// The figure's items with every other shape kind replaced by an interpolated curve through its
// tessellation; a detached copy, so the document is left as it was.
m2dFigurItemsC normalizedItems(metaTreePtrT items) {
  m2dFigurItemsC out = m2dFigurItemsC::createDetached(1);
  metaObjectC list(out.getNode(), 0);
  for (metaTreePtrT c = items ? metaTreeGetFirstChild(items) : nullptr; c; c = metaTreeGetNextSibling(c)) {
    if (!metaTreeHasName(c)) continue;
    if (isDrawnKind(keyOf(c))) {
      list.insertChild(nullptr, nullptr, c, 1);  // the node alone, not its following siblings
      continue;
    }
    pageMemC<vectorC2d> points;
    if (mBaseShape2dC(c, 0).tessellate(points, kNormalizeStep) <= 0) continue;
    metaObjectC curve(list.createChild(mzComStringC("ICRV2D")), 0);
    for (int32_t i = 0; i < points.count(); ++i) writePoint2d(curve.createChild(mzComStringC("POINT")), points[i]);
  }
  return out;
}

// Rotation about the origin by the insert point's "ROTATION" (degrees), then translation by its
// "POINT".
void placeItems(m2dFigurItemsC& items, metaTreePtrT insertPoint) {
  const double a = doubleOf(insertPoint, "ROTATION") * kPi / 180.0;
  int32_t ok = 0;
  const vectorC2d at = readPoint2d(childOf(insertPoint, "POINT"), ok);
  const double m[9] = {std::cos(a), std::sin(a), 0.0, -std::sin(a), std::cos(a), 0.0, at.x, at.y, 1.0};
  items.transformShapes(m);
}

// The sketch's drawing calls of one figure.
struct figureDrawS {
  ApplicationPtr app;
  TransientGeometryPtr tg;
  DrawingSketchPtr sketch;
  lineStyleS style;

  Point2dPtr point(const vectorC2d& p) const { return tg.CreatePoint2d(p.x, p.y); }

  void drawTessellatedCurve(const pageMemC<vectorC2d>& points) const {
    ObjectCollectionPtr fit = app.TransientObjects().CreateObjectCollection(hostMissing());
    for (int32_t i = 0; i < points.count(); ++i) fit.Add(point(points[i]));
    SketchSplinesPtr splines = sketch.SketchSplines();
    splines.Add(fit, kSplineFitSmooth);
    applyStyle(SketchSplinePtr(splines.Item(splines.Count())), style);
  }

  void text(metaTreePtrT node) const {
    m2dTextC t(node, 0);
    std::u16string formatted;
    if (!formatText(textOf(node, "TEXT"), t.getHeight(), formatted)) return;
    int32_t ok = 0;
    const vectorC2d at = readPoint2d(childOf(node, "POINT"), ok);
    const vectorC2d far{at.x + doubleOf(node, "TEXTBW"), at.y + doubleOf(node, "TEXTBH")};
    TextBoxPtr box = sketch.TextBoxes().AddByRectangle(point(at), point(far), formatted, hostMissing());
    int32_t horizontal = 0, vertical = 0;
    if (!justification(intOf(node, "TEXTRELPOS"), horizontal, vertical)) return;
    box.putHorizontalJustification(horizontal);
    box.putVerticalJustification(vertical);
  }

  void shape(metaTreePtrT node) {
    const std::string key = keyOf(node).toStdString();
    if (key == "SHAPEATTR") {
      applyShapeAttr(node, style);
    } else if (key == "LINE") {
      mBaseLine2dC line(node, 0);
      const vectorC2d s = line.getStartPoint(), e = line.getEndPoint();
      if (std::fabs(s.x - e.x) <= kLineTolerance && std::fabs(s.y - e.y) <= kLineTolerance) return;
      SketchLinePtr made = sketch.SketchLines().AddByTwoPoints(point(s), point(e));
      if (style.type == kLineTypeChain) made.putConstruction(true);
      applyStyle(made, style);
    } else if (key == "ARC") {
      mBaseArc2dC arc(node, 0);
      vectorC2d s = arc.getStartPoint(), e = arc.getEndPoint();
      if (arc.isClockwise()) std::swap(s, e);
      applyStyle(sketch.SketchArcs().AddByThreePoints(point(s), point(arc.getMidPoint()), point(e)), style);
    } else if (key == "CIRCLE") {
      mBaseCircle2dC circle(node, 0);
      applyStyle(sketch.SketchCircles().AddByCenterRadius(point(circle.getCenter()), circle.getRadius()), style);
    } else if (key == "ELLIPSE") {
      mBaseEllipse2dC ellipse(node, 0);
      const double a = ellipse.getAngle() * kPi / 180.0;
      applyStyle(sketch.SketchEllipses().Add(point(ellipse.getCenter()), tg.CreateUnitVector2d(std::cos(a), std::sin(a)),
                                             ellipse.getRadius1(), ellipse.getRadius2()),
                 style);
    } else if (key == "ICRV2D") {
      const metaObjListPoint2dContainerC list = mBaseIntCrv2dC(node, 0).getPoints();
      pageMemC<vectorC2d> points;
      for (int32_t i = 0; i < list.count(); ++i) {
        int32_t ok = 0;
        vectorC2d p;
        list.getPoint(i, p.x, p.y, ok);
        points.add(p);
      }
      drawTessellatedCurve(points);
    } else if (key == "ELLIPSEARC") {
      pageMemC<vectorC2d> points;
      mBaseEllipseArc2dC(node, 0).tessellate(points, kShape2dDefaultStep);
      drawTessellatedCurve(points);
    } else if (key == "TEXT") {
      text(node);
    }
  }
};

// The node a handler reads: the parent of the content it was handed; a node without content
// cannot be read.
metaTreePtrT handledNode(metaTreePtrT content, const char* what) {
  const metaTreePtrT node = content ? metaTreeGetParent(content) : nullptr;
  if (!node) throw errorC(mzComStringC(what) + " node without content cannot be drawn");
  return node;
}

}  // namespace

invCreation2dS invCreation2dS::createForLocal(int wait) {
  invCreation2dS context;
  context.application = invCreation3dS::createForLocal(wait).application;
  return context;
}

invReader2dC::~invReader2dC() = default;

void meta2dComDrawingC::execute(metaReaderC* reader, metaTreePtrT content, void*) {
  const metaTreePtrT drawingNode = handledNode(content, "A drawing");
  invCreation2dS& context = static_cast<invReader2dC*>(reader)->context();
  mzComStringC name = documentName(drawingNode);
  const DrawingDocumentPtr drawing = activeDrawing(applicationOf(context));
  if (!drawing) return;
  context.definition = addDefinition(drawing, name);
  context.name = name;
  context.hasDefinition = true;
  const metaTreePtrT figures = childOf(drawingNode, "DRAWINGITEMS");
  for (metaTreePtrT c = figures ? metaTreeGetFirstChild(figures) : nullptr; c; c = metaTreeGetNextSibling(c))
    if (metaTreeHasName(c) && keyOf(c) == mzComStringC("FIGURE")) reader->exeNode(c, nullptr, 0);
}

meta2dComFigureC::~meta2dComFigureC() {
  if (!editing) return;
  try {
    sketch.putDeferUpdates(false);
    definition.ExitEdit(true, hostMissing());
  } catch (const _com_error&) {
    // the host refused: the edit stays open with the host
  }
}

void meta2dComFigureC::execute(metaReaderC* reader, metaTreePtrT content, void*) {
  const metaTreePtrT figureNode = handledNode(content, "A figure");
  invCreation2dS& context = static_cast<invReader2dC*>(reader)->context();
  const ApplicationPtr app = applicationOf(context);
  if (!editing) {
    drawingDocument = activeDrawing(app);
    definition = context.definition;
  }
  if (!drawingDocument) _com_issue_error(E_POINTER);
  mzComStringC name = documentName(figureNode);

  m2dFigurItemsC items = normalizedItems(childOf(figureNode, "FIGURITEMS"));
  placeItems(items, childOf(figureNode, "INSERTPOINT"));
  if (!metaTreeGetFirstChild(items.getNode())) return;

  if (!definition) {
    definition = addDefinition(drawingDocument, name);
    context.definition = definition;
    context.name = name;
  }
  if (!editing) {
    sketch = definition.Edit();
    sketch.putDeferUpdates(true);
    editing = true;
  }
  figureDrawS draw{app, app.TransientGeometry(), sketch, {}};
  for (metaTreePtrT c = metaTreeGetFirstChild(items.getNode()); c; c = metaTreeGetNextSibling(c)) {
    reader->checkLocation(c);
    if (metaTreeHasName(c)) draw.shape(c);
  }
}

void executeReader2d(metaTreePtrT root, invCreation2dS& context) {
  invReader2dC reader(&context);
  reader.registerHandler(new meta2dComDrawingC);
  reader.registerHandler(new meta2dComFigureC);
  reader.execute(root, nullptr);
}

int build2d(metaTreePtrT root, invCreation2dS& context) {
  const numericLocaleC locale;
  checkDocumentNumbers(root);
  executeReader2d(root, context);
  const ApplicationPtr app = applicationOf(context);
  const DrawingDocumentPtr drawing = activeDrawing(app);
  if (!drawing) _com_issue_error(E_POINTER);
  if (context.name.isEmpty()) throw errorC(mzComStringC("The 2D document has nothing to draw: no drawing and no figure with shapes"));
  SheetPtr sheet = drawing.ActiveSheet();
  if (!sheet) _com_issue_error(E_POINTER);
  SketchedSymbolsPtr symbols = sheet.SketchedSymbols();
  if (!symbols) _com_issue_error(E_POINTER);
  const Point2dPtr centre = app.TransientGeometry().CreatePoint2d(sheet.Width() * 0.5, sheet.Height() * 0.5);
  symbols.Add(_variant_t(context.name.toBstr()), centre, 0.0, kPlacedSymbolScale, hostMissing());
  return 1;
}
