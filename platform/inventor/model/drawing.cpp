// Drawing documents: sheets, sketched-symbol definitions and their sketches, text boxes, placed
// symbols; the DWF translator's save of a copy.
#include "platform/inventor/model/drawing.h"

#include <algorithm>
#include <cmath>

#include "platform/inventor/model/application.h"
#include "platform/inventor/store/saveform.h"

// Namespace-scope constants have internal linkage unless declared extern, so these lines let the
// constructors below refer to class records defined elsewhere. point2dArg also compares such a
// record by address, which works because each name stands for one object in the program.
extern const hostClassS kHostClass_Sheet;
extern const hostClassS kHostClass_SketchedSymbolDefinitions;
extern const hostClassS kHostClass_SketchedSymbolDefinition;
extern const hostClassS kHostClass_DrawingSketch;
extern const hostClassS kHostClass_TextBoxes;
extern const hostClassS kHostClass_TextBox;
extern const hostClassS kHostClass_SketchedSymbols;
extern const hostClassS kHostClass_SketchedSymbol;
extern const hostClassS kHostClass_Point2d;
extern const hostClassS kHostClass_TranslationContext;
extern const hostClassS kHostClass_NameValueMap;
extern const hostClassS kHostClass_DataMedium;

namespace {

// Gate to the drawing's records: a closed document and one without a drawing state get the same
// "deleted" error. The wrappers below keep keys and come back through here when they need a
// record, so closing the document makes them fail instead of reading stale data.
hostDrawingS& drawingOf(const hostDocumentC& doc) {
  if (doc.closed() || !doc.drawingState()) throw hostErrorC(E_FAIL, kHostDeletedText);
  return *doc.drawingState();
}

// A position argument: a 2D point, or a point of the sketch `sketch` when one is given.
hostVec2 point2dArg(hostCallC& call, size_t i, hostDocumentC& doc, hostIdT sketch = 0) {
  hostObjectC* o = call.object<hostObjectC>(i);
  // Exact class test by the address of the class record, which makes the static_cast on the next
  // line valid. A null object skips this branch, also fails the dynamic_cast below, and ends in
  // the E_INVALIDARG.
  if (o && &o->hostClass() == &kHostClass_Point2d) {
    auto* p = static_cast<hostPoint2dC*>(o);
    return {p->x, p->y};
  }
  // With the default sketch 0 this branch is off and a sketch point is refused. Otherwise the
  // point must belong to the given sketch, as its position is looked up there by entity id. The
  // caller receives plain coordinates, not a link to the point.
  if (auto* p = dynamic_cast<hostSketchPointC*>(o); p && sketch && p->sketch() == sketch)
    return hostCheck(doc.sketchState()->model.sketchPointPosition(sketch, p->entity()));
  throw hostErrorC(E_INVALIDARG, "A 2D point is needed");
}

// The four helpers here look an object up under its element key combined with a tag for its kind,
// and the lambda supplies the constructor for a new one. The tag must be the same one the class's
// own constructor passes to its base, or lookup and object would disagree on the key.
hostObjectC* sheetObject(hostDocumentC& doc, uint64_t key) {
  return hostLiveObject(*doc.sketchState(), kHostKeySheet | key, [&] { return new hostSheetC(doc, key); });
}
hostObjectC* definitionObject(hostDocumentC& doc, uint64_t key) {
  return hostLiveObject(*doc.sketchState(), kHostKeySymbolDefinition | key,
                        [&] { return new hostSketchedSymbolDefinitionC(doc, key); });
}
hostObjectC* textBoxObject(hostDocumentC& doc, uint64_t definition, uint64_t key) {
  return hostLiveObject(*doc.sketchState(), kHostKeyTextBox | key, [&] { return new hostTextBoxC(doc, definition, key); });
}
hostObjectC* placedObject(hostDocumentC& doc, uint64_t sheet, uint64_t key) {
  return hostLiveObject(*doc.sketchState(), kHostKeyPlacedSymbol | key,
                        [&] { return new hostSketchedSymbolC(doc, sheet, key); });
}

}  // namespace

// ---- the drawing's records ----

hostDrawingS::hostDrawingS() {
  // A new drawing starts with one sheet, so getActiveSheet has something to return. The sheet
  // takes its key from newKey(), as definitions, text boxes and placed symbols do.
  hostSheetS s;
  s.key = newKey();
  s.name = "Sheet:1";
  sheets.push_back(std::move(s));
}

// Linear search by key, null when there is no match. The pointer refers to an element inside the
// container, and adding an element may move the others, so hold on to the key and look the record
// up again rather than storing the pointer.
hostSheetS* hostDrawingS::sheet(uint64_t key) {
  for (hostSheetS& s : sheets)
    if (s.key == key) return &s;
  return nullptr;
}
hostSymbolDefinitionS* hostDrawingS::definition(uint64_t key) {
  for (hostSymbolDefinitionS& d : definitions)
    if (d.key == key) return &d;
  return nullptr;
}
// Exact, case-sensitive comparison of UTF-8 text: "Weld" and "weld" are two names. The first match
// is the sole one as long as names are changed through Add and putName, which both refuse a name
// another definition has.
hostSymbolDefinitionS* hostDrawingS::definitionByName(std::string_view name) {
  for (hostSymbolDefinitionS& d : definitions)
    if (d.name == name) return &d;
  return nullptr;
}
// Leads from a sketch id back to the definition that owns it. Text boxes are stored in the
// definition but reached through its sketch, so hostTextBoxesC depends on this lookup.
hostSymbolDefinitionS* hostDrawingS::definitionOfSketch(hostIdT sketch) {
  for (hostSymbolDefinitionS& d : definitions)
    if (d.sketch == sketch) return &d;
  return nullptr;
}

hostDrawingS& hostDrawingObjectC::drawing() const { return drawingOf(doc()); }

// ---- the document's members ----

void hostDocumentC::getActiveSheet(hostCallC& call) {
  hostDrawingS& d = drawingOf(*this);
  // activeSheet is an index into sheets, not a key; at() throws if it is out of range. The sheet's
  // key is what identifies the object from here on.
  call.setResultObject(sheetObject(*this, d.sheets.at(d.activeSheet).key));
}

void hostDocumentC::getSketchedSymbolDefinitions(hostCallC& call) {
  // Called for its check alone, so that a closed document or one that is not a drawing fails
  // before a collection is made. The collection object is new on each call, while its items come
  // from definitionObject.
  drawingOf(*this);
  call.setResultObject(new hostSketchedSymbolDefinitionsC(*this));
}

// ---- sheets ----

hostSheetC::hostSheetC(hostDocumentC& doc, uint64_t key)
    : hostDrawingObjectC(kHostClass_Sheet, doc, kHostKeySheet | key), m_key(key) {}
// Returns false when the sheet is gone, but throws from drawing() when the document is closed. The
// getters below dereference the lookup without a test, so they rely on this having held when they
// run.
bool hostSheetC::alive() const { return drawing().sheet(m_key) != nullptr; }
void hostSheetC::getWidth(hostCallC& call) { call.setResult(drawing().sheet(m_key)->width); }
void hostSheetC::getHeight(hostCallC& call) { call.setResult(drawing().sheet(m_key)->height); }
void hostSheetC::getSketchedSymbols(hostCallC& call) { call.setResultObject(new hostSketchedSymbolsC(doc(), m_key)); }

// ---- symbol definitions ----

hostSketchedSymbolDefinitionsC::hostSketchedSymbolDefinitionsC(hostDocumentC& doc)
    : hostCollectionC(kHostClass_SketchedSymbolDefinitions, &doc.app(), &doc), m_doc(&doc) {}
hostDrawingS& hostSketchedSymbolDefinitionsC::drawing() const { return drawingOf(*m_doc); }
void hostSketchedSymbolDefinitionsC::checkAlive() const { drawing(); }
int32_t hostSketchedSymbolDefinitionsC::itemCount() const { return static_cast<int32_t>(drawing().definitions.size()); }
hostObjectC* hostSketchedSymbolDefinitionsC::itemAt(int32_t index) {
  // Indexes are 1-based: index 1 reads definitions[0]. The caller must keep index within 1 to
  // itemCount(), because 0 would become a huge size_t after the subtraction and operator[] does
  // not check it.
  return definitionObject(*m_doc, drawing().definitions[static_cast<size_t>(index - 1)].key);
}
hostObjectC* hostSketchedSymbolDefinitionsC::itemByName(const std::u16string& name) {
  const hostSymbolDefinitionS* d = drawing().definitionByName(hostUtf8(name));
  return d ? definitionObject(*m_doc, d->key) : nullptr;
}

// A new definition with an empty sketch; names are unique within the drawing.
void hostSketchedSymbolDefinitionsC::Add(hostCallC& call) {
  hostDrawingS& d = drawing();
  const std::string name = hostUtf8(call.text(0));
  if (name.empty()) throw hostErrorC(E_INVALIDARG, "A sketched symbol definition needs a name");
  if (d.definitionByName(name))
    throw hostErrorC(E_INVALIDARG, "A sketched symbol definition named \"" + name + "\" already exists");
  hostPartModelC& m = d.sketches.model;
  // Adding the sketch and naming it are two steps, and the second can fail. The copy of the whole
  // model lets a refused name be undone, so that no unnamed sketch without a definition stays
  // behind.
  const hostPartModelC before = m;
  const hostIdT sketch = hostCheck(m.addSketchOnPlane(m.originPlane(2)));
  const hostStatusT named = m.setSketchName(sketch, name);
  if (!named.ok()) {
    m = before;
    hostThrowStatus(named.status, named.message);
  }
  // The record is built after the sketch has its name, so a definition enters the list with a
  // valid sketch id. Since def is moved from, the result is made from back().key.
  hostSymbolDefinitionS def;
  def.key = d.newKey();
  def.name = name;
  def.sketch = sketch;
  d.definitions.push_back(std::move(def));
  m_doc->markDirty();
  call.setResultObject(definitionObject(*m_doc, d.definitions.back().key));
}

hostSketchedSymbolDefinitionC::hostSketchedSymbolDefinitionC(hostDocumentC& doc, uint64_t key)
    : hostDrawingObjectC(kHostClass_SketchedSymbolDefinition, doc, kHostKeySymbolDefinition | key), m_key(key) {}
bool hostSketchedSymbolDefinitionC::alive() const { return drawing().definition(m_key) != nullptr; }
hostSymbolDefinitionS& hostSketchedSymbolDefinitionC::record() const { return *drawing().definition(m_key); }

void hostSketchedSymbolDefinitionC::getName(hostCallC& call) { call.setResult(hostUtf16(record().name)); }
void hostSketchedSymbolDefinitionC::putName(hostCallC& call) {
  const std::string name = hostUtf8(call.text(0));
  if (name.empty()) throw hostErrorC(E_INVALIDARG, "A sketched symbol definition needs a name");
  const hostSymbolDefinitionS* other = drawing().definitionByName(name);
  // The definition's own name is allowed, so renaming "A" to "A" passes; the name of a definition
  // with another key is refused.
  if (other && other->key != m_key)
    throw hostErrorC(E_INVALIDARG, "A sketched symbol definition named \"" + name + "\" already exists");
  // The sketch and the record carry the same name. The sketch goes first, under the check: if that
  // throws, the record keeps its old name and the two still agree.
  hostCheck(model().setSketchName(record().sketch, name));
  record().name = name;
  doc().markDirty();
}

void hostSketchedSymbolDefinitionC::Edit(hostCallC& call) {
  hostSymbolDefinitionS& d = record();
  const hostSketchS* s = model().sketch(d.sketch);
  if (!s) throw hostErrorC(E_FAIL, kHostDeletedText);
  // The snapshot is taken by the first Edit and kept by later ones until ExitEdit. With 2 text
  // boxes at Edit, one added, Edit called again and another added, there are 4; ExitEdit(false)
  // goes back to 2, not 3.
  if (!d.edit) d.edit = hostSymbolDefinitionS::editS{*s, d.textBoxes};
  call.setResultObject(hostSketchObject(doc(), d.sketch));
}

// Ends an edit (nothing when none is open): true keeps the changes, false puts the sketch and
// text boxes back as they were at Edit (objects made since then are deleted).
void hostSketchedSymbolDefinitionC::ExitEdit(hostCallC& call) {
  hostSymbolDefinitionS& d = record();
  if (!d.edit) return;
  if (!call.flag(0)) {
    // The sketch is restored before the text boxes and before the snapshot is dropped. If the
    // check throws, the edit is still open with its snapshot intact.
    hostCheck(model().restoreSketch(d.edit->sketch));
    d.textBoxes = d.edit->textBoxes;
  }
  d.edit.reset();
  doc().markDirty();
}

// ---- the sketch ----

hostDrawingSketchC::hostDrawingSketchC(hostDocumentC& doc, hostIdT id) : hostSketchC(kHostClass_DrawingSketch, doc, id) {}

// Defined on the general sketch class, so sketches outside drawings get here too and are refused.
// The collection keeps the sketch id and finds the owning definition again on use.
void hostSketchC::getTextBoxes(hostCallC& call) {
  if (!doc().drawingState()) throw hostErrorC(E_FAIL, "Text boxes are drawn in the sketches of a drawing");
  call.setResultObject(new hostTextBoxesC(doc(), m_id));
}

// ---- text boxes ----

hostTextBoxesC::hostTextBoxesC(hostDocumentC& doc, hostIdT sketch)
    : hostCollectionC(kHostClass_TextBoxes, &doc.app(), &doc), m_doc(&doc), m_sketch(sketch) {}

// Both halves must exist: a definition that owns the sketch, and the sketch itself in the model.
// checkAlive calls this just for the throw.
hostSymbolDefinitionS& hostTextBoxesC::definition() const {
  hostSymbolDefinitionS* d = drawingOf(*m_doc).definitionOfSketch(m_sketch);
  if (!d || !m_doc->sketchState()->model.sketch(m_sketch)) throw hostErrorC(E_FAIL, kHostDeletedText);
  return *d;
}
void hostTextBoxesC::checkAlive() const { definition(); }
int32_t hostTextBoxesC::itemCount() const { return static_cast<int32_t>(definition().textBoxes.size()); }
hostObjectC* hostTextBoxesC::itemAt(int32_t index) {
  const hostSymbolDefinitionS& d = definition();
  return textBoxObject(*m_doc, d.key, d.textBoxes[static_cast<size_t>(index - 1)].key);
}

void hostTextBoxesC::AddByRectangle(hostCallC& call) {
  hostSymbolDefinitionS& d = definition();
  const hostVec2 a = point2dArg(call, 0, *m_doc, m_sketch);
  const hostVec2 b = point2dArg(call, 1, *m_doc, m_sketch);
  // Checked before a key is drawn or a box is added, so NaN or infinite corners leave the drawing
  // unchanged.
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
    throw hostErrorC(E_INVALIDARG, "The corners of the text box must be finite");
  hostTextBoxS box;
  box.key = drawingOf(*m_doc).newKey();
  // Corners are stored in the order given, not sorted into minimum and maximum: (3,1) and (0,2)
  // stay as they are. Code that needs the left or lower edge must compare the two itself.
  box.corner1 = a;
  box.corner2 = b;
  box.text = call.text(2);
  d.textBoxes.push_back(std::move(box));
  m_doc->markDirty();
  call.setResultObject(textBoxObject(*m_doc, d.key, d.textBoxes.back().key));
}

hostTextBoxC::hostTextBoxC(hostDocumentC& doc, uint64_t definition, uint64_t key)
    : hostDrawingObjectC(kHostClass_TextBox, doc, kHostKeyTextBox | key), m_definition(definition), m_key(key) {}

// Searches in two steps, definition then box, and gives null when either is missing. This is how a
// box added during an edit dies after ExitEdit(false): its key is no longer in the restored list.
// The getters and setters below dereference the result untested, so they need alive() to be true.
hostTextBoxS* hostTextBoxC::record() const {
  hostSymbolDefinitionS* d = drawing().definition(m_definition);
  if (d)
    for (hostTextBoxS& t : d->textBoxes)
      if (t.key == m_key) return &t;
  return nullptr;
}
bool hostTextBoxC::alive() const { return record() != nullptr; }

void hostTextBoxC::getHorizontalJustification(hostCallC& call) { call.setResult(record()->horizontal); }
void hostTextBoxC::putHorizontalJustification(hostCallC& call) {
  const int32_t j = call.i4(0);
  // An unlisted value throws before the record is touched, so the old justification stays and the
  // document is not marked as changed.
  if (j != kHostJustifyLeft && j != kHostJustifyCenter && j != kHostJustifyRight)
    throw hostErrorC(E_INVALIDARG, "Unknown horizontal justification " + std::to_string(j));
  record()->horizontal = j;
  doc().markDirty();
}
void hostTextBoxC::getVerticalJustification(hostCallC& call) { call.setResult(record()->vertical); }
void hostTextBoxC::putVerticalJustification(hostCallC& call) {
  const int32_t j = call.i4(0);
  if (j != kHostJustifyTop && j != kHostJustifyMiddle && j != kHostJustifyBottom)
    throw hostErrorC(E_INVALIDARG, "Unknown vertical justification " + std::to_string(j));
  record()->vertical = j;
  doc().markDirty();
}
void hostTextBoxC::getFormattedText(hostCallC& call) { call.setResult(record()->text); }

// ---- placed symbols ----

hostSketchedSymbolsC::hostSketchedSymbolsC(hostDocumentC& doc, uint64_t sheet)
    : hostCollectionC(kHostClass_SketchedSymbols, &doc.app(), &doc), m_doc(&doc), m_sheet(sheet) {}

hostSheetS& hostSketchedSymbolsC::sheet() const {
  hostSheetS* s = drawingOf(*m_doc).sheet(m_sheet);
  if (!s) throw hostErrorC(E_FAIL, kHostDeletedText);
  return *s;
}
void hostSketchedSymbolsC::checkAlive() const { sheet(); }
int32_t hostSketchedSymbolsC::itemCount() const { return static_cast<int32_t>(sheet().symbols.size()); }
hostObjectC* hostSketchedSymbolsC::itemAt(int32_t index) {
  return placedObject(*m_doc, m_sheet, sheet().symbols[static_cast<size_t>(index - 1)].key);
}

void hostSketchedSymbolsC::Add(hostCallC& call) {
  hostDrawingS& d = drawingOf(*m_doc);
  hostSheetS& s = sheet();
  const hostSymbolDefinitionS* def = nullptr;
  if (auto* o = dynamic_cast<hostSketchedSymbolDefinitionC*>(call.object<hostObjectC>(0))) {
    // Compared before the key is used, because the lookup below searches this drawing alone and a
    // key from another drawing means nothing in it.
    if (&o->doc() != m_doc.get()) throw hostErrorC(E_INVALIDARG, "The sketched symbol definition belongs to another drawing");
    def = d.definition(o->key());
    if (!def) throw hostErrorC(E_FAIL, kHostDeletedText);
  } else if (call.arg(0).vt == VT_BSTR) {
    const std::string name = hostUtf8(call.text(0));
    def = d.definitionByName(name);
    if (!def) throw hostErrorC(E_INVALIDARG, "No sketched symbol definition is named \"" + name + "\"");
  } else {
    throw hostErrorC(E_INVALIDARG, "A sketched symbol definition or its name is needed");
  }
  // No sketch is passed, so a Point2d is accepted here but a sketch point is refused.
  const hostVec2 at = point2dArg(call, 1, *m_doc);
  const double rotation = call.r8(2), scale = call.r8(3);
  if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(rotation))
    throw hostErrorC(E_INVALIDARG, "The position and rotation of a symbol must be finite");
  // Written as !(scale > 0.0) so that NaN fails as well, since comparing NaN gives false. Thus 0,
  // -1 and NaN stop at the first test, and positive infinity at the second.
  if (!(scale > 0.0) || !std::isfinite(scale)) throw hostErrorC(E_INVALIDARG, "The scale of a symbol must be positive");
  hostPlacedSymbolS p;
  p.key = d.newKey();
  // The symbol stores the definition's key, not a copy of its content, so a later rename or edit
  // of the definition applies to symbols already placed.
  p.definition = def->key;
  p.position = at;
  p.rotation = rotation;
  p.scale = scale;
  // Pushed as a copy, not moved, so p.key can still be read for the result below.
  s.symbols.push_back(p);
  m_doc->markDirty();
  call.setResultObject(placedObject(*m_doc, m_sheet, p.key));
}

hostSketchedSymbolC::hostSketchedSymbolC(hostDocumentC& doc, uint64_t sheet, uint64_t key)
    : hostDrawingObjectC(kHostClass_SketchedSymbol, doc, kHostKeyPlacedSymbol | key), m_sheet(sheet), m_key(key) {}

const hostPlacedSymbolS* hostSketchedSymbolC::record() const {
  const hostSheetS* s = drawing().sheet(m_sheet);
  if (s)
    for (const hostPlacedSymbolS& p : s->symbols)
      if (p.key == m_key) return &p;
  return nullptr;
}
bool hostSketchedSymbolC::alive() const { return record() != nullptr; }
void hostSketchedSymbolC::getDefinition(hostCallC& call) {
  const uint64_t def = record()->definition;
  // The symbol's stored key is checked against the current definitions before an object is asked
  // for, so a key without a definition gives the "deleted" error.
  if (!drawing().definition(def)) throw hostErrorC(E_FAIL, kHostDeletedText);
  call.setResultObject(definitionObject(doc(), def));
}
void hostSketchedSymbolC::getPosition(hostCallC& call) {
  // A new point made from the coordinates at this moment; it is not tied to the placed symbol's
  // record.
  call.setResultObject(new hostPoint2dC(app(), record()->position.x, record()->position.y));
}
void hostSketchedSymbolC::getRotation(hostCallC& call) { call.setResult(record()->rotation); }
void hostSketchedSymbolC::getScale(hostCallC& call) { call.setResult(record()->scale); }

// ---- the DWF translator ----

hostTranslatorAddInC* hostDwfTranslator(hostApplicationC& app) {
  // Returns the first add-in that is a translator and has the DWF class id, or null when the list
  // has none, so callers must test the result. The pointer is borrowed from the application's
  // list.
  for (const auto& a : app.addIns())
    if (auto* t = dynamic_cast<hostTranslatorAddInC*>(a.get()); t && t->classId() == kDwfTranslatorClassId) return t;
  return nullptr;
}

bool hostIsDwfName(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  // The cast to unsigned char is required: std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes. "Plan.DWF" matches after lowering and "plan.dwfx"
  // does not. A file named just ".dwf" has no extension under std::filesystem, so the result is
  // false.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".dwf";
}

void hostTranslatorAddInC::HasSaveCopyAsOptions(hostCallC& call) {
  // The document is required but does not affect the answer, which is the add-in's own setting.
  if (!dynamic_cast<hostDocumentC*>(call.object<hostObjectC>(0)))
    throw hostErrorC(E_INVALIDARG, "A document is needed");
  call.setResult(hasSaveCopyAsOptions);
}

// Writes the DWF form of the document (the save form with kind="dwf") to the medium's file name;
// the document keeps its own file name. Fails with nothing written for a missing document, a
// medium without a file name, an inactive add-in or an unwritable target.
void hostTranslatorAddInC::SaveCopyAs(hostCallC& call) {
  auto* doc = dynamic_cast<hostDocumentC*>(call.object<hostObjectC>(0));
  if (!doc || doc->closed()) throw hostErrorC(E_INVALIDARG, "A document is needed");
  // Context and options may be null: a missing context is recorded as type 0 and missing options
  // leave the recorded entries empty. The medium is required.
  auto* context = call.object<hostTranslationContextC>(1);
  auto* options = call.object<hostNameValueMapC>(2);
  auto* medium = call.object<hostDataMediumC>(3);
  if (!medium) throw hostErrorC(E_INVALIDARG, "A data medium is needed");
  if (medium->fileName.empty()) throw hostErrorC(E_INVALIDARG, "The data medium has no file name");
  if (classId() != kDwfTranslatorClassId) throw hostErrorC(E_FAIL, "This translator does not write copies");
  if (!activated()) throw hostErrorC(E_FAIL, "The translator add-in is not activated");
  // The tests above all come before this write, and the record of the copy is added after it, so a
  // save that throws leaves no entry in savedCopies.
  hostSaveDocument(app(), *doc, std::filesystem::path(medium->fileName), "dwf");
  savedCopyS rec;
  rec.fileName = medium->fileName;
  rec.contextType = context ? context->type : 0;
  if (options) rec.options = options->entries;
  savedCopies.push_back(std::move(rec));
}
