// Imports: TransientBRep and its bodies, non-parametric base features, the import options, parts
// opened from exchange files and the STEP translator's Open.
#include "platform/inventor/model/imports.h"

#include "platform/inventor/model/addins.h"
#include "platform/inventor/model/application.h"
#include "platform/inventor/model/brep.h"
#include "platform/inventor/model/transient.h"

// Turns geometry files into host objects and base features. ReadFromFile wraps the shapes of a
// file in transient bodies, Transform and getRangeBox work on such a body, and a definition
// carries a collection of them to AddByDefinition, which hands their shapes to the part model.
// hostOpenExchangeFile goes from file to new part document without transient bodies; the
// translator's Open puts a STEP check in front of it and records the call. Both readers ask for
// the geometry option before they touch the file. The hostClassS records double as type tags,
// compared by address before a cast.
extern const hostClassS kHostClass_TransientBRep;
extern const hostClassS kHostClass_TransientBody;
extern const hostClassS kHostClass_SurfaceBodies;
extern const hostClassS kHostClass_NonParametricBaseFeatures;
extern const hostClassS kHostClass_NonParametricBaseFeatureDefinition;
extern const hostClassS kHostClass_ImportOptions;

namespace fs = std::filesystem;

namespace {

// E_NOTIMPL lets a caller tell a host without geometry from a file that cannot be read, which
// gives E_FAIL.
void requireGeometry(hostApplicationC& app) {
  if (!app.options().geometry) throw hostErrorC(E_NOTIMPL, "This host computes no geometry: bodies cannot be read");
}

// The shapes of the transient bodies in a collection; E_INVALIDARG for anything else or none.
std::vector<hostShapeT> shapesOf(hostObjectCollectionC* list) {
  // A definition whose BRepEntities was never set arrives here as null.
  if (!list || list->itemCount() == 0) throw hostErrorC(E_INVALIDARG, "The base feature needs at least one body");
  std::vector<hostShapeT> shapes;
  // Collections count from 1, so the last index is itemCount() itself.
  for (int32_t i = 1; i <= list->itemCount(); ++i) {
    hostRefT<hostObjectC> o = hostRefT<hostObjectC>::adopt(list->itemAt(i));
    // The class record must match exactly; that match is what permits the static_cast below. One
    // foreign item fails the whole call.
    if (&o->hostClass() != &kHostClass_TransientBody)
      throw hostErrorC(E_INVALIDARG, "A base feature is made of transient bodies (read with TransientBRep)");
    shapes.push_back(static_cast<hostTransientBodyC*>(o.get())->shape);
  }
  return shapes;
}

}  // namespace

// ---- application ----

void hostApplicationC::getTransientBRep(hostCallC& call) { call.setResultObject(new hostTransientBRepC(*this)); }
// The options object holds no setting of its own: it reads and writes the application's flag, so
// two of them show the same value.
void hostApplicationC::getImportOptions(hostCallC& call) { call.setResultObject(new hostImportOptionsC(*this)); }

hostImportOptionsC::hostImportOptionsC(hostApplicationC& app) : hostObjectC(kHostClass_ImportOptions, &app) {}
void hostImportOptionsC::getUseTranslatorAddIn(hostCallC& call) { call.setResult(app().importUsesTranslator()); }
void hostImportOptionsC::putUseTranslatorAddIn(hostCallC& call) { app().importUsesTranslator() = call.flag(0); }

// ---- transient bodies ----

hostTransientBRepC::hostTransientBRepC(hostApplicationC& app) : hostObjectC(kHostClass_TransientBRep, &app) {}

// Gives back a collection of transient bodies, one for each shape the reader found, in the
// reader's order.
void hostTransientBRepC::ReadFromFile(hostCallC& call) {
  requireGeometry(app());
  const std::u16string name = call.text(0);
  if (name.empty()) throw hostErrorC(E_INVALIDARG, "A file name is needed");
  const auto shapes = hostReadShapes(fs::path(name).string());
  if (!shapes) throw hostErrorC(E_FAIL, shapes.message);
  // Held by a reference holder while it fills, so an exception drops the half-filled list; detach
  // then passes the reference to the caller.
  auto list = hostRefT<hostObjectCollectionC>::adopt(new hostObjectCollectionC(kHostClass_SurfaceBodies, &app()));
  for (const hostShapeT& s : shapes.value) {
    auto body = hostRefT<hostTransientBodyC>::adopt(new hostTransientBodyC(app(), s));
    list->append(body.get());
  }
  call.setResultObject(list.detach());
}

// Changes the body in place and returns nothing. The new shape is assigned after the kernel has
// succeeded, so a failed transform leaves the body as it was.
void hostTransientBRepC::Transform(hostCallC& call) {
  hostObjectC* o = call.object<hostObjectC>(0);
  if (!o || &o->hostClass() != &kHostClass_TransientBody)
    throw hostErrorC(E_INVALIDARG, "Only a transient body (read with TransientBRep) can be transformed");
  auto* body = static_cast<hostTransientBodyC*>(o);
  const auto* matrix = call.object<hostMatrixC>(1);
  // The kernel takes its own 4 by 4 matrix type; rows and columns keep their places in the copy.
  hostMatrixT m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = matrix->m[r][c];
  const auto moved = hostTransformShape(body->shape, m);
  if (!moved) hostThrowStatus(moved.status, moved.message);
  body->shape = moved.value;
}

hostTransientBodyC::hostTransientBodyC(hostApplicationC& app, hostShapeT s)
    : hostObjectC(kHostClass_TransientBody, &app), shape(std::move(s)) {}

// The box is worked out from the current shape at each call, so after Transform it is that of the
// moved body.
void hostTransientBodyC::getRangeBox(hostCallC& call) {
  const auto summary = hostShapeSummary(shape);
  if (!summary) hostThrowStatus(summary.status, summary.message);
  call.setResultObject(hostNewBox(app(), summary.value.box));
}

// ---- base features ----

void hostPartFeaturesC::getNonParametricBaseFeatures(hostCallC& call) {
  call.setResultObject(new hostNonParametricBaseFeaturesC(doc()));
}

hostNonParametricBaseFeaturesC::hostNonParametricBaseFeaturesC(hostDocumentC& doc)
    : hostFeatureKindCollectionC(kHostClass_NonParametricBaseFeatures, doc, hostFeatureKindE::base) {}

void hostNonParametricBaseFeaturesC::CreateDefinition(hostCallC& call) {
  call.setResultObject(new hostNonParametricBaseFeatureDefinitionC(doc()));
}

void hostNonParametricBaseFeaturesC::AddByDefinition(hostCallC& call) {
  auto* d = call.object<hostNonParametricBaseFeatureDefinitionC>(0);
  // A definition is bound to the document whose collection created it.
  if (&d->doc() != &doc()) throw hostErrorC(E_INVALIDARG, "The definition belongs to another document");
  // Collected before added() runs, so an empty or mixed collection throws while the model is still
  // untouched.
  std::vector<hostShapeT> shapes = shapesOf(d->entities.get());
  const int32_t outputType = d->outputType;
  call.setResultObject(added([&](hostPartModelC& m) { return m.addBaseFeature(shapes, outputType); }));
}

hostNonParametricBaseFeatureDefinitionC::hostNonParametricBaseFeatureDefinitionC(hostDocumentC& doc)
    : hostPartObjectC(kHostClass_NonParametricBaseFeatureDefinition, doc) {}

void hostNonParametricBaseFeatureDefinitionC::getBRepEntities(hostCallC& call) {
  // The result takes over a reference, so the getter adds one and the definition keeps its own.
  // Entities never set come back as a null object.
  if (entities) entities->AddRef();
  call.setResultObject(entities.get());
}
void hostNonParametricBaseFeatureDefinitionC::putBRepEntities(hostCallC& call) {
  // Keeps the caller's collection itself, not a copy: bodies appended to it later still count when
  // AddByDefinition reads it.
  entities = hostRefT<hostObjectCollectionC>(call.object<hostObjectCollectionC>(0));
}
void hostNonParametricBaseFeatureDefinitionC::getOutputType(hostCallC& call) { call.setResult(outputType); }
void hostNonParametricBaseFeatureDefinitionC::putOutputType(hostCallC& call) { outputType = call.i4(0); }
void hostNonParametricBaseFeatureDefinitionC::getAppearance(hostCallC& call) {
  if (appearance) appearance->AddRef();
  call.setResultObject(appearance.get());
}
void hostNonParametricBaseFeatureDefinitionC::putAppearance(hostCallC& call) {
  appearance = hostRefT<hostObjectC>(call.object<hostObjectC>(0));
}

// ---- parts from exchange files ----

bool hostIsExchangeFile(const fs::path& file) { return hostShapeFormatOf(file.string()) != hostShapeFormatE::unknown; }

hostDocumentC* hostOpenExchangeFile(hostApplicationC& app, const fs::path& file, bool visible) {
  requireGeometry(app);
  // The file is read before a document exists, so an unreadable file leaves nothing to undo.
  const auto shapes = hostReadShapes(file.string());
  if (!shapes) throw hostErrorC(E_FAIL, shapes.message);
  auto doc = hostRefT<hostDocumentC>::adopt(new hostDocumentC(app, kDocumentTypePart, {}));
  // The default model draws its keys from the new document's own counter. The lambda captures
  // nothing, so the document reaches it through the void pointer.
  doc->model() = hostDefaultDocModel([](void* d) { return static_cast<hostDocumentC*>(d)->newKey(); }, doc.get());
  // Output type 0 is also what a fresh base feature definition starts with. If this throws, the
  // holder drops the document, which the application does not list yet.
  hostAddFeatureChecked(*doc->partState(), [&](hostPartModelC& m) { return m.addBaseFeature(shapes.value, 0); });
  doc->setDisplayName(file.filename().u16string());
  doc->markDirty();
  doc->setVisible(visible);
  // Comes last, so the application gets a document whose model, name and visibility are already
  // set.
  app.addDocument(doc.get(), visible);
  return doc.detach();
}

void hostTranslatorAddInC::Open(hostCallC& call) {
  // Several translators share this class; the class id decides which one may open files.
  if (classId() != kStepTranslatorClassId) throw hostErrorC(E_FAIL, "This translator opens no files");
  const auto* medium = call.object<hostDataMediumC>(0);
  if (!medium || medium->fileName.empty()) throw hostErrorC(E_INVALIDARG, "The data medium names no file");
  openS record;
  record.fileName = medium->fileName;
  // Context and options may be left out; the record then keeps its defaults for them.
  if (const auto* context = call.object<hostTranslationContextC>(1)) record.contextType = context->type;
  if (const auto* options = call.object<hostNameValueMapC>(2)) record.options = options->entries;
  const fs::path file(medium->fileName);
  // hostOpenExchangeFile takes other known formats too, so this test is what limits the translator
  // to STEP.
  if (hostShapeFormatOf(file.string()) != hostShapeFormatE::step)
    throw hostErrorC(E_FAIL, "cannot read " + file.filename().string() + ": not a STEP file");
  hostDocumentC* doc = hostOpenExchangeFile(app(), file, true);
  // Recorded after the open has succeeded; a failed call leaves no entry.
  opened.push_back(std::move(record));
  // The document goes back through the fourth argument, not as the call's result.
  call.setOutObject(3, doc);
}
