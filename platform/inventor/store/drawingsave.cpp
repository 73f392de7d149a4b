// The drawing's element of the save form: sheets, placed symbols, symbol definitions.
#include "platform/inventor/store/drawingsave.h"

#include <charconv>
#include <cstdio>
#include <pugixml.hpp>
#include <set>
#include <sstream>

#include "platform/inventor/model/drawing.h"

namespace {

// Turns a document's drawing into an XML element, reads that element into a plain saved form,
// describes the saved form as text and rebuilds a drawing from it. Saving goes from the live
// drawing straight to XML; loading goes through the saved form, which can be described without a
// document. In the file, symbols refer to their definitions by name, and the apply step turns
// these names into new keys. The names of entity kinds and counts are shared by the writing and
// reading sides, so they have to change together.
std::string num(double v) {
  char buf[32];
  // Gives the shortest text that reads back as the same double, so 0.1 is written as 0.1, whatever
  // the locale. The buffer gets no terminator, so the string ends at the returned pointer.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}
std::string pair(const hostVec2& p) { return num(p.x) + " " + num(p.y); }
// Numbers that cannot be read stay 0, so "3" gives (3, 0) and an empty text gives (0, 0).
hostVec2 pairOf(const char* text) {
  hostVec2 p{};
  std::sscanf(text, "%lf %lf", &p.x, &p.y);
  return p;
}

// These names are written to the file and compared again in redraw, so a renamed kind would no
// longer load.
const char* kindName(hostSketchEntityKindE k) {
  switch (k) {
    case hostSketchEntityKindE::point: return "point";
    case hostSketchEntityKindE::line: return "line";
    case hostSketchEntityKindE::arc: return "arc";
    case hostSketchEntityKindE::circle: return "circle";
    case hostSketchEntityKindE::spline: return "spline";
    case hostSketchEntityKindE::ellipse: return "ellipse";
  }
  // Reached when the value is none of the listed kinds.
  return "unknown";
}

// The count attribute of each kind, in the order they are written.
constexpr const char* kCounts[] = {"points", "lines", "arcs", "circles", "ellipses", "splines", "textBoxes"};

// The plural has to match an entry of kCounts, as "circle" gives "circles"; a count under another
// name would be gathered but not written.
std::string countName(hostSketchEntityKindE k) { return std::string(kindName(k)) + "s"; }

}  // namespace

// The pointer leads into the list of definitions and holds until that list changes; an unknown
// name gives null.
const hostSavedDrawingS::definitionS* hostSavedDrawingS::definition(std::string_view name) const {
  for (const definitionS& d : definitions)
    if (d.name == name) return &d;
  return nullptr;
}

std::string hostDrawingXml(const hostDocumentC& doc) {
  hostDrawingS* d = doc.drawingState();
  if (!d) return {};
  pugi::xml_document xml;
  pugi::xml_node root = xml.append_child("drawing");
  // The file counts sheets from 1 while the drawing counts from 0, so the first sheet is saved as
  // 1.
  root.append_attribute("activeSheet") = static_cast<int>(d->activeSheet + 1);
  for (const hostSheetS& s : d->sheets) {
    pugi::xml_node sheet = root.append_child("sheet");
    sheet.append_attribute("name") = s.name.c_str();
    sheet.append_attribute("width") = num(s.width).c_str();
    sheet.append_attribute("height") = num(s.height).c_str();
    for (const hostPlacedSymbolS& p : s.symbols) {
      // Placed symbols hold their definition's key, which is not saved, so the name is written
      // instead. A key without a definition gives an empty name, which the apply step refuses.
      const hostSymbolDefinitionS* def = d->definition(p.definition);
      pugi::xml_node sym = sheet.append_child("symbol");
      sym.append_attribute("definition") = def ? def->name.c_str() : "";
      sym.append_attribute("x") = num(p.position.x).c_str();
      sym.append_attribute("y") = num(p.position.y).c_str();
      sym.append_attribute("rotation") = num(p.rotation).c_str();
      sym.append_attribute("scale") = num(p.scale).c_str();
    }
  }
  const hostPartModelC& m = d->sketches.model;
  for (const hostSymbolDefinitionS& def : d->definitions) {
    pugi::xml_node n = root.append_child("symbolDefinition");
    n.append_attribute("name") = def.name.c_str();
    const hostSketchS* s = m.sketch(def.sketch);
    std::map<std::string, int> counts;
    // Each count starts at 0, so all the attributes are written even for a definition whose sketch
    // is not found.
    for (const char* c : kCounts) counts[c] = 0;
    counts["textBoxes"] = static_cast<int>(def.textBoxes.size());
    if (s)
      for (const auto& e : s->entities) ++counts[countName(e->kind)];
    for (const char* c : kCounts) n.append_attribute(c) = counts[c];
    std::set<hostIdT> used;  // points of curves; the others are saved as point entities
    // A full pass of its own, because a point may stand in the list before the curve that uses it.
    if (s)
      for (const auto& e : s->entities) used.insert(e->points.begin(), e->points.end());
    if (s)
      for (const auto& e : s->entities) {
        if (e->kind == hostSketchEntityKindE::point && used.count(e->id)) continue;
        pugi::xml_node en = n.append_child("entity");
        en.append_attribute("kind") = kindName(e->kind);
        if (e->kind == hostSketchEntityKindE::point) {
          // A free point is saved as a single pair, without style attributes.
          en.append_attribute("points") = pair(e->position).c_str();
          continue;
        }
        en.append_attribute("lineType") = e->lineType;
        en.append_attribute("lineWeight") = num(e->lineWeight).c_str();
        en.append_attribute("lineScale") = num(e->lineScale).c_str();
        en.append_attribute("construction") = e->construction;
        std::string points;
        // The order matters, since redraw hands the points to the model by position. A line from
        // (0, 0) to (2, 0) gives "0 0;2 0".
        for (hostIdT p : e->points) {
          const hostSketchEntityS* pe = s->entity(p);
          if (!pe) continue;
          if (!points.empty()) points += ";";
          points += pair(pe->position);
        }
        en.append_attribute("points") = points.c_str();
        if (e->kind == hostSketchEntityKindE::circle || e->kind == hostSketchEntityKindE::ellipse)
          en.append_attribute("radius") = num(e->radius).c_str();
        if (e->kind == hostSketchEntityKindE::ellipse) {
          en.append_attribute("minorRadius") = num(e->minorRadius).c_str();
          en.append_attribute("axis") = pair(e->axis).c_str();
        }
        // The direction is saved with the arc because its points alone do not tell which way round
        // it runs.
        if (e->kind == hostSketchEntityKindE::arc) en.append_attribute("clockwise") = e->clockwise;
      }
    for (const hostTextBoxS& t : def.textBoxes) {
      pugi::xml_node tn = n.append_child("textBox");
      tn.append_attribute("text") = hostUtf8(t.text).c_str();
      tn.append_attribute("corner1") = pair(t.corner1).c_str();
      tn.append_attribute("corner2") = pair(t.corner2).c_str();
      tn.append_attribute("horizontal") = t.horizontal;
      tn.append_attribute("vertical") = t.vertical;
    }
  }
  std::ostringstream out;
  // Without indentation or XML declaration, the result is a bare element that can be placed inside
  // a larger document.
  xml.save(out, "", pugi::format_raw | pugi::format_no_declaration);
  return out.str();
}

void hostReadDrawing(pugi::xml_node root, hostSavedDrawingS& drawing) {
  pugi::xml_node d = root.child("drawing");
  // The present flag stays as it was, and a drawing that is not present is skipped by both the
  // description and the apply step.
  if (!d) return;
  drawing.present = true;
  drawing.activeSheet = d.attribute("activeSheet").as_int(1);
  for (pugi::xml_node s : d.children("sheet")) {
    hostSavedDrawingS::sheetS sheet;
    sheet.name = s.attribute("name").as_string();
    sheet.width = s.attribute("width").as_double();
    sheet.height = s.attribute("height").as_double();
    // A missing scale reads as 1, while missing positions and rotations read as 0.
    for (pugi::xml_node p : s.children("symbol"))
      sheet.symbols.push_back({p.attribute("definition").as_string(),
                               {p.attribute("x").as_double(), p.attribute("y").as_double()},
                               p.attribute("rotation").as_double(), p.attribute("scale").as_double(1.0)});
    drawing.sheets.push_back(std::move(sheet));
  }
  for (pugi::xml_node n : d.children("symbolDefinition")) {
    hostSavedDrawingS::definitionS def;
    def.name = n.attribute("name").as_string();
    // Taken from the file and not recounted from the entities. Each name gets an entry, 0 if
    // absent, which the description relies on.
    for (const char* c : kCounts) def.counts[c] = n.attribute(c).as_int();
    for (pugi::xml_node e : n.children("entity")) {
      hostSavedDrawingS::entityS en;
      en.kind = e.attribute("kind").as_string();
      en.lineType = e.attribute("lineType").as_int();
      en.lineWeight = e.attribute("lineWeight").as_double();
      en.lineScale = e.attribute("lineScale").as_double(1.0);
      en.construction = e.attribute("construction").as_bool();
      en.clockwise = e.attribute("clockwise").as_bool();
      en.radius = e.attribute("radius").as_double();
      en.minorRadius = e.attribute("minorRadius").as_double();
      en.axis = pairOf(e.attribute("axis").as_string("0 0"));
      std::stringstream points(e.attribute("points").as_string());
      // Splits at the semicolons, so "0 0;2 0" gives two points and an empty attribute gives none.
      for (std::string item; std::getline(points, item, ';');) en.points.push_back(pairOf(item.c_str()));
      def.entities.push_back(std::move(en));
    }
    for (pugi::xml_node t : n.children("textBox"))
      def.textBoxes.push_back({hostUtf16(t.attribute("text").as_string()), pairOf(t.attribute("corner1").as_string()),
                               pairOf(t.attribute("corner2").as_string()), t.attribute("horizontal").as_int(),
                               t.attribute("vertical").as_int()});
    drawing.definitions.push_back(std::move(def));
  }
}

std::string hostDescribeDrawing(const hostSavedDrawingS& drawing) {
  if (!drawing.present) return {};
  std::ostringstream out;
  out << "sheets: " << drawing.sheets.size() << " (active " << drawing.activeSheet << ")\n";
  for (const auto& s : drawing.sheets) {
    out << "  " << s.name << ": " << num(s.width) << " x " << num(s.height) << " cm, " << s.symbols.size()
        << " symbols\n";
    for (const auto& p : s.symbols)
      out << "    " << p.definition << " at (" << num(p.position.x) << " " << num(p.position.y) << "), rotation "
          << num(p.rotation) << ", scale " << num(p.scale) << "\n";
  }
  out << "sketched symbol definitions: " << drawing.definitions.size() << "\n";
  for (const auto& d : drawing.definitions) {
    out << "  " << d.name << ":";
    // The lookup throws for a missing name, so the counts must have been filled for each entry of
    // kCounts, as the reader does.
    for (const char* c : kCounts) out << " " << c << " " << d.counts.at(c);
    out << "\n";
    // Entities with the same kind and style share one text and are counted together, so three
    // alike lines print as one row starting "3 x line". The map also sorts the rows by that text.
    std::map<std::string, int> styles;  // "kind type/weight/scale" -> count
    for (const auto& e : d.entities)
      ++styles[e.kind + " type " + std::to_string(e.lineType) + " weight " + num(e.lineWeight) + " scale " +
               num(e.lineScale) + (e.construction ? " construction" : "")];
    for (const auto& [style, count] : styles) out << "    " << count << " x " << style << "\n";
  }
  return out.str();
}

namespace {

// Draws a saved curve (or point) into `sketch` with its style; false when the model refuses it.
bool redraw(hostPartModelC& m, hostIdT sketch, const hostSavedDrawingS::entityS& e) {
  const auto& p = e.points;
  // Starts as a failure, so an unknown kind or a wrong number of points, such as a line with one
  // point, falls through to the refusal below. For a spline the number of points is left to the
  // model to judge.
  hostResultT<hostIdT> made = hostResultT<hostIdT>::failure(hostStatusE::invalidArgument, "unknown entity");
  if (e.kind == "point" && p.size() == 1) made = m.addSketchPoint(sketch, p[0]);
  if (e.kind == "line" && p.size() == 2) made = m.addSketchLine(sketch, p[0], p[1]);
  if (e.kind == "arc" && p.size() == 3) made = m.addSketchArc(sketch, p[0], p[1], p[2], e.clockwise);
  if (e.kind == "circle" && p.size() == 1) made = m.addSketchCircle(sketch, p[0], e.radius);
  if (e.kind == "ellipse" && p.size() == 1) made = m.addSketchEllipse(sketch, p[0], e.axis, e.radius, e.minorRadius);
  if (e.kind == "spline") made = m.addSketchSpline(sketch, p);
  if (!made) return false;
  // Points are saved without a style, so there is nothing more to set.
  if (e.kind == "point") return true;
  if (e.construction && !m.setSketchEntityConstruction(sketch, made.value, true).ok()) return false;
  hostLineStyleS style{e.lineType, {}, e.lineScale};
  // A weight of 0, which is also what a missing attribute reads as, leaves the style's weight at
  // its empty initial value.
  if (e.lineWeight > 0.0) style.weight = e.lineWeight;
  return m.setSketchEntityLineStyle(sketch, made.value, style).ok();
}

}  // namespace

// Builds the whole drawing in a separate object and hands it to the document just at the end, so a
// failure on the way leaves the document's drawing as it was. The reason goes to the error text if
// the caller gave one.
bool hostApplySavedDrawing(hostDocumentC& doc, const hostSavedDrawingS& saved, std::string* error) {
  hostDrawingS* d = doc.drawingState();
  // A document without a drawing, or a file without one, leaves nothing to do and counts as
  // success.
  if (!d || !saved.present) return true;
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  hostDrawingS made;
  // New keys go on from the document's own key state, which is handed back after the restore.
  made.keys = d->keys;
  made.definitions.clear();
  hostPartModelC& m = made.sketches.model;
  for (const auto& sd : saved.definitions) {
    // Placed symbols find their definition by name, so each name has to be present and unique.
    if (sd.name.empty() || made.definitionByName(sd.name)) return fail("a sketched symbol definition name is empty or repeated");
    const auto sketch = m.addSketchOnPlane(m.originPlane(2));
    if (!sketch || !m.setSketchName(sketch.value, sd.name).ok()) return fail("the sketch of " + sd.name + " cannot be made");
    for (const auto& e : sd.entities)
      if (!redraw(m, sketch.value, e)) return fail("an entity of " + sd.name + " cannot be drawn");
    hostSymbolDefinitionS def;
    def.key = made.newKey();
    def.name = sd.name;
    def.sketch = sketch.value;
    for (const auto& t : sd.textBoxes) def.textBoxes.push_back({made.newKey(), t.corner1, t.corner2, t.text, t.horizontal, t.vertical});
    made.definitions.push_back(std::move(def));
  }
  std::vector<hostSheetS> sheets;
  for (const auto& s : saved.sheets) {
    // Written as a negated comparison so that NaN is refused too; a missing width or height reads
    // as 0 and fails here as well.
    if (!(s.width > 0.0) || !(s.height > 0.0)) return fail("a sheet has no size");
    hostSheetS sheet;
    sheet.key = made.newKey();
    sheet.name = s.name;
    sheet.width = s.width;
    sheet.height = s.height;
    for (const auto& p : s.symbols) {
      // The definitions are complete by now, so the name can be turned into the new key; this is
      // why sheets come second.
      const hostSymbolDefinitionS* def = made.definitionByName(p.definition);
      if (!def) return fail("a placed symbol names no definition");
      sheet.symbols.push_back({made.newKey(), def->key, p.position, p.rotation, p.scale});
    }
    sheets.push_back(std::move(sheet));
  }
  if (sheets.empty()) return fail("the drawing has no sheet");
  made.sheets = std::move(sheets);
  // Back from counting at 1 to counting at 0, with the first sheet as the fallback. With two
  // sheets, a saved 2 gives index 1, while a saved 0 or 3 gives index 0.
  const size_t active = saved.activeSheet > 0 ? static_cast<size_t>(saved.activeSheet - 1) : 0;
  made.activeSheet = active < made.sheets.size() ? active : 0;
  // The first change to the document's drawing, made once everything has been built and checked.
  d->restore(made.records());
  d->keys = made.keys;
  return true;
}
