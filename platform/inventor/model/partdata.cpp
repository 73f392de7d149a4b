// Coordinate systems, iMate definitions, model annotations and geometry intents of a part.
#include "platform/inventor/model/partdata.h"

#include "platform/inventor/model/application.h"
#include "platform/inventor/model/assembly.h"
#include "platform/inventor/model/brep.h"

// Gives automation clients access to a part's coordinate systems, iMates, linear dimensions and
// leader notes. The records live in the part's model; collections and element objects hold a
// document, and elements an id with which they look the record up anew on each call. To add an
// annotation, a client turns picked geometry into intents and a work plane into a plane
// definition, gathers them in a definition object, and passes that to the collection's Add. iMates
// skip the definition step and take their values directly. Bad arguments are thrown as hostErrorC
// before the model is changed, and a successful Add marks the document dirty.
extern const hostClassS kHostClass_UserCoordinateSystems;
extern const hostClassS kHostClass_UserCoordinateSystemDefinition;
extern const hostClassS kHostClass_UserCoordinateSystem;
extern const hostClassS kHostClass_iMateDefinitions;
extern const hostClassS kHostClass_iMateDefinition;
extern const hostClassS kHostClass_ModelAnnotations;
extern const hostClassS kHostClass_ModelDimensions;
extern const hostClassS kHostClass_LinearModelDimensions;
extern const hostClassS kHostClass_LinearModelDimension;
extern const hostClassS kHostClass_LinearModelDimensionDefinition;
extern const hostClassS kHostClass_AnnotationText;
extern const hostClassS kHostClass_ModelLeaderNotes;
extern const hostClassS kHostClass_ModelLeaderNote;
extern const hostClassS kHostClass_ModelLeaderNoteDefinition;
extern const hostClassS kHostClass_GeometryIntent;
extern const hostClassS kHostClass_AnnotationPlaneDefinition;
extern const hostClassS kHostClass_WorkPlane;
extern const hostClassS kHostClass_WorkAxis;
extern const hostClassS kHostClass_WorkPoint;
extern const hostClassS kHostClass_Point;

namespace {

hostVec3 vecOf(const hostVec3S& v) { return {v.x, v.y, v.z}; }

// The axes and the origin become columns 0 to 3, so an origin of (5, 0, 2) ends up in m[0][3],
// m[1][3] and m[2][3]. The bottom row is not written here and keeps what the hostMatrixC
// constructor put there. The caller receives a new object and has to hand it on, as the getters do
// through setResultObject.
hostMatrixC* matrixOf(hostApplicationC& app, const hostPlacementS& p) {
  auto* m = new hostMatrixC(app);
  const hostVec3 cols[4] = {p.xAxis, p.yAxis, p.zAxis, p.origin};
  for (int c = 0; c < 4; ++c) {
    m->m[0][c] = cols[c].x;
    m->m[1][c] = cols[c].y;
    m->m[2][c] = cols[c].z;
  }
  return m;
}

// Reverse of matrixOf: reads all sixteen cells and lets hostPlacementFromMatrix decide whether
// they form a placement. Both failures throw, so a caller that assigns the result keeps its old
// placement when the matrix is unusable.
hostPlacementS placementArg(hostCallC& call, size_t i) {
  auto* m = call.object<hostMatrixC>(i);
  if (!m) throw hostErrorC(E_INVALIDARG, "A matrix is needed");
  double cells[4][4];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) cells[r][c] = m->m[r][c];
  const auto p = hostPlacementFromMatrix(cells);
  if (!p) throw hostErrorC(E_INVALIDARG, "The matrix does not describe a coordinate system (its axes are degenerate)");
  return *p;
}

// A point argument that may be left out: a transient point or a work point.
std::optional<hostVec3> optionalPoint(hostCallC& call, size_t i) {
  // An argument can be left out in three ways: not passed at all, passed empty, or passed as
  // VT_ERROR, which is how COM marks an omitted optional parameter. isMissing has to be tested
  // first, so that arg(i) is not read for an argument that was not passed.
  if (call.isMissing(i) || call.arg(i).vt == VT_EMPTY || call.arg(i).vt == VT_ERROR) return std::nullopt;
  return hostPointOf(call, i);
}

// Linear search by id; null means that the list has no such record. The result points into the
// vector, so it must not be kept across a change to that list.
template <class R>
const R* recordOf(const std::vector<R>& list, hostIdT id) {
  for (const R& r : list)
    if (r.id == id) return &r;
  return nullptr;
}

// What a collection of part records answers: the ids in order, a record's name.
template <class R>
std::vector<hostIdT> idsOf(const std::vector<R>& list) {
  std::vector<hostIdT> out;
  for (const R& r : list) out.push_back(r.id);
  return out;
}
template <class R>
std::string nameIn(const std::vector<R>& list, hostIdT id) {
  // An unknown id gives an empty name instead of an error.
  const R* r = recordOf(list, id);
  return r ? r->name : std::string();
}

// Argument i as an object of class T of this document; throws E_INVALIDARG with `needed` when it
// is none, with `other` when it belongs to another document.
template <class T>
T& ownArg(hostCallC& call, size_t i, hostDocumentC& doc, const char* needed, const char* other) {
  // dynamic_cast of a null pointer is null, so an absent object and one of the wrong class end in
  // the same error. Documents are compared by address. The check matters because definitions and
  // intents carry keys and ids that are looked up in their own document's model.
  auto* o = dynamic_cast<T*>(call.object<hostObjectC>(i));
  if (!o) throw hostErrorC(E_INVALIDARG, needed);
  if (&o->doc() != &doc) throw hostErrorC(E_INVALIDARG, other);
  return *o;
}
template <class T>
T& definitionArg(hostCallC& call, hostDocumentC& doc, const char* needed) {
  return ownArg<T>(call, 0, doc, needed, "The definition belongs to another document");
}

}  // namespace

// Turns a live object into a reference that can be stored in a record: a key for a face or an
// edge, an id for work geometry, plain coordinates for a point. Face, edge and work objects must
// belong to doc; a transient point has no such check, as it is reduced to its coordinates.
hostEntityRefS hostEntityRefOf(hostDocumentC& doc, hostObjectC* o) {
  hostEntityRefS r;
  if (!o) throw hostErrorC(E_INVALIDARG, "An entity of the part is needed");
  auto sameDoc = [&](hostPartObjectC& p) {
    if (&p.doc() != &doc) throw hostErrorC(E_INVALIDARG, "The entity belongs to another document");
  };
  if (auto* f = dynamic_cast<hostFaceC*>(o)) {
    sameDoc(*f);
    r.kind = hostEntityRefS::kindE::face;
    r.key = f->handle().key;
  } else if (auto* e = dynamic_cast<hostEdgeC*>(o)) {
    sameDoc(*e);
    r.kind = hostEntityRefS::kindE::edge;
    r.key = e->handle().key;
  } else if (auto* w = dynamic_cast<hostWorkFeatureC*>(o)) {
    sameDoc(*w);
    // A client can still hold the object of a work feature that has since been deleted, so the id
    // is looked up before it is stored.
    if (!w->model().workFeature(w->id())) throw hostErrorC(E_FAIL, kHostDeletedText);
    // Classes are told apart by the address of their descriptor. Whatever is neither a work plane
    // nor a work axis is recorded as a work point, so a further kind of work feature would need
    // its own branch here.
    r.kind = &o->hostClass() == &kHostClass_WorkPlane  ? hostEntityRefS::kindE::workPlane
             : &o->hostClass() == &kHostClass_WorkAxis ? hostEntityRefS::kindE::workAxis
                                                        : hostEntityRefS::kindE::workPoint;
    r.work = w->id();
  } else if (&o->hostClass() == &kHostClass_Point) {
    r.kind = hostEntityRefS::kindE::point;
    r.point = vecOf(static_cast<hostPointC*>(o)->p);
  } else {
    throw hostErrorC(E_INVALIDARG, "A face, an edge, work geometry or a point is needed");
  }
  return r;
}

// ---- component definition ----

void hostPartComponentDefinitionC::getiMateDefinitions(hostCallC& call) {
  call.setResultObject(new hostiMateDefinitionsC(doc()));
}
void hostPartComponentDefinitionC::getUserCoordinateSystems(hostCallC& call) {
  call.setResultObject(new hostUserCoordinateSystemsC(doc()));
}
void hostPartComponentDefinitionC::getModelAnnotations(hostCallC& call) {
  call.setResultObject(new hostModelAnnotationsC(doc()));
}

void hostPartComponentDefinitionC::CreateGeometryIntent(hostCallC& call) {
  hostIntentS intent;
  intent.entity = hostEntityRefOf(doc(), call.object<hostObjectC>(0));
  // hostEntityRefOf accepts transient points, which leader notes build for themselves, so they
  // have to be ruled out here. A position on the entity goes into the second argument instead.
  if (intent.entity.kind == hostEntityRefS::kindE::point)
    throw hostErrorC(E_INVALIDARG, "A geometry intent needs an entity of the part, not a point");
  if (!call.isMissing(1)) {
    // Where on the entity: a point (other intents, such as key-point codes, are not kept).
    const VARIANT& v = call.arg(1);
    if (v.vt == VT_DISPATCH) intent.at = hostPointOf(call, 1);
  }
  call.setResultObject(new hostGeometryIntentC(doc(), intent));
}

// ---- coordinate systems ----

hostUserCoordinateSystemsC::hostUserCoordinateSystemsC(hostDocumentC& doc)
    : hostPartCollectionC(kHostClass_UserCoordinateSystems, doc) {}

std::vector<hostIdT> hostUserCoordinateSystemsC::ids() const { return idsOf(part().model.data().ucs); }
// The key is the same expression that the element's constructor passes to its base class. The two
// must stay in step, or the lookup and the object would disagree about its identity.
hostObjectC* hostUserCoordinateSystemsC::objectOf(hostIdT id) {
  return hostLiveObject(part(), kHostKeyElement | id, [&] { return new hostUserCoordinateSystemC(doc(), id); });
}
std::string hostUserCoordinateSystemsC::nameOf(hostIdT id) const { return nameIn(part().model.data().ucs, id); }

// The definition is a free-standing object; the model learns of it when it is passed to Add.
void hostUserCoordinateSystemsC::CreateDefinition(hostCallC& call) {
  call.setResultObject(new hostUserCoordinateSystemDefinitionC(doc()));
}

void hostUserCoordinateSystemsC::Add(hostCallC& call) {
  auto& d = definitionArg<hostUserCoordinateSystemDefinitionC>(call, doc(), "A coordinate system definition is needed");
  // Just the placement is passed on, not the definition object. The document is marked dirty after
  // hostCheck has accepted the model's answer.
  const hostIdT id = hostCheck(part().model.addUcs(d.placement));
  doc().markDirty();
  call.setResultObject(objectOf(id));
}

hostUserCoordinateSystemDefinitionC::hostUserCoordinateSystemDefinitionC(hostDocumentC& doc)
    : hostPartObjectC(kHostClass_UserCoordinateSystemDefinition, doc) {}
// Each call builds a new matrix from the placement. Editing the returned matrix leaves the
// definition as it was until the matrix is put back.
void hostUserCoordinateSystemDefinitionC::getTransformation(hostCallC& call) {
  call.setResultObject(matrixOf(app(), placement));
}
void hostUserCoordinateSystemDefinitionC::putTransformation(hostCallC& call) { placement = placementArg(call, 0); }

hostUserCoordinateSystemC::hostUserCoordinateSystemC(hostDocumentC& doc, hostIdT id)
    : hostPartObjectC(kHostClass_UserCoordinateSystem, doc, kHostKeyElement | id), m_id(id) {}
// An element object can outlast its record, and the id lookup tells whether the record is still
// there. getVisible, getName and parameterOf dereference the same lookup directly, so they need an
// object for which this is true.
bool hostUserCoordinateSystemC::alive() const { return model().ucs(m_id) != nullptr; }

void hostUserCoordinateSystemC::Delete(hostCallC&) {
  hostCheck(model().deleteUcs(m_id));
  doc().markDirty();
}
void hostUserCoordinateSystemC::getTransformation(hostCallC& call) {
  call.setResultObject(matrixOf(app(), hostCheck(model().ucsPlacement(m_id))));
}
void hostUserCoordinateSystemC::putTransformation(hostCallC& call) {
  // The argument is converted before the model is called, so a degenerate matrix throws with the
  // coordinate system unchanged.
  hostCheck(model().setUcsPlacement(m_id, placementArg(call, 0)));
  doc().markDirty();
}
// The index goes straight into the record's parameters array, so the caller must pass one within
// its bounds.
void hostUserCoordinateSystemC::parameterOf(hostCallC& call, int index) {
  call.setResultObject(hostParameterObject(doc(), model().ucs(m_id)->parameters[index]));
}
void hostUserCoordinateSystemC::workOf(hostCallC& call, hostIdT work) {
  call.setResultObject(hostWorkFeatureObject(doc(), work));
}
void hostUserCoordinateSystemC::getVisible(hostCallC& call) { call.setResult(model().ucs(m_id)->visible); }
void hostUserCoordinateSystemC::putVisible(hostCallC& call) { hostCheck(model().setUcsVisible(m_id, call.flag(0))); }
void hostUserCoordinateSystemC::getName(hostCallC& call) { call.setResult(hostUtf16(model().ucs(m_id)->name)); }

// ---- iMates ----

hostiMateDefinitionsC::hostiMateDefinitionsC(hostDocumentC& doc) : hostPartCollectionC(kHostClass_iMateDefinitions, doc) {}

std::vector<hostIdT> hostiMateDefinitionsC::ids() const { return idsOf(part().model.data().imates); }
// An iMate has no element class of its own: the shared hostPartRecordC is given the iMate class
// descriptor, as dimensions and leader notes do with theirs.
hostObjectC* hostiMateDefinitionsC::objectOf(hostIdT id) {
  return hostLiveObject(part(), kHostKeyElement | id, [&] { return new hostPartRecordC(kHostClass_iMateDefinition, doc(), id); });
}
std::string hostiMateDefinitionsC::nameOf(hostIdT id) const { return nameIn(part().model.data().imates, id); }

namespace {

// Numeric variants are converted to double, so an integer 3 gives 3.0. Text is refused before the
// conversion, because VariantChangeType would otherwise turn a string such as "2.5" into a number.
// A VT_ERROR argument cannot be converted and throws too, so the offset can't be omitted the way
// the point can.
double offsetArg(hostCallC& call, size_t i) {
  _variant_t d;
  const VARIANT& v = call.arg(i);
  if (v.vt == VT_BSTR || FAILED(VariantChangeType(&d, &v, 0, VT_R8)))
    throw hostErrorC(E_INVALIDARG, "The iMate offset must be a number (cm)");
  return d.dblVal;
}

// ---- iMates of an assembly on its occurrences' geometry ----
// The entity of an iMate: in an assembly, a face or edge proxy of one of its occurrences gives the
// native entity's key and the occurrence's name path; anything else is taken as in a part. The
// result is the kernel that holds the entity.
hostKernelC& imateEntityOf(hostDocumentC& doc, hostKernelC& own, hostObjectC* o, hostImateS& m) {
  hostDocumentC* top = nullptr;
  hostOccPathT path;
  hostObjectC* native = nullptr;
  // A null object skips this branch and is rejected by hostEntityRefOf below.
  if (o && hostProxyOf(o, &top, &path, &native)) {
    // The native reference is adopted at once, so that it is released on every way out, including
    // the throws that follow.
    hostRefT<hostObjectC> release = hostRefT<hostObjectC>::adopt(native);
    if (top != &doc) throw hostErrorC(E_INVALIDARG, "The entity belongs to another document");
    // Dereferenced at the end of the branch, when o has proved to be a face or an edge; both are
    // hostPartObjectC, so the pointer is not null by then.
    auto* entity = dynamic_cast<hostPartObjectC*>(o);
    if (auto* f = dynamic_cast<hostFaceC*>(o)) {
      m.entity.kind = hostEntityRefS::kindE::face;
      m.entity.key = f->handle().key;
    } else if (auto* e = dynamic_cast<hostEdgeC*>(o)) {
      m.entity.kind = hostEntityRefS::kindE::edge;
      m.entity.key = e->handle().key;
    } else {
      throw hostErrorC(E_INVALIDARG, "An iMate of an assembly needs a face or an edge of an occurrence");
    }
    // Each longer prefix of the path names one occurrence level. With occurrences A:1 and, inside
    // it, B:2, the first pass gives "A:1" and the second "A:1/B:2". The names are appended, so
    // m.occurrence must be empty on entry, as it is in the fresh records of both callers.
    for (size_t n = 1; n <= path.size(); ++n) {
      const hostOccurrenceS* occ = hostFindOccurrence(*top, hostOccPathT(path.begin(), path.begin() + n));
      if (!occ) throw hostErrorC(E_FAIL, kHostDeletedText);
      m.occurrence += (n > 1 ? "/" : "") + hostUtf8(occ->name);
    }
    return entity->kernel();
  }
  m.entity = hostEntityRefOf(doc, o);
  return own;
}
// ---- end of iMates of an assembly ----

}  // namespace

// Takes the entity, the offset, an optional point and the name, in that order. The kernel that
// imateEntityOf returns is not needed, since any face or edge will do whatever its shape.
void hostiMateDefinitionsC::AddMateiMateDefinition(hostCallC& call) {
  hostImateS m;
  m.kind = hostImateKindE::mate;
  imateEntityOf(doc(), *part().kernel, call.object<hostObjectC>(0), m);
  // Outside the proxy case, imateEntityOf also lets work geometry and points through, so the kind
  // is checked again.
  if (m.entity.kind != hostEntityRefS::kindE::face && m.entity.kind != hostEntityRefS::kindE::edge)
    throw hostErrorC(E_INVALIDARG, "A mate iMate needs a face or an edge");
  m.offset = offsetArg(call, 1);
  m.point = optionalPoint(call, 2);
  m.name = hostUtf8(call.text(3));
  const hostIdT id = hostCheck(part().model.addImate(m));
  doc().markDirty();
  call.setResultObject(objectOf(id));
}

// Like the mate, but with the aligned flag as argument 1, which moves the offset, point and name
// one place along.
void hostiMateDefinitionsC::AddInsertiMateDefinition(hostCallC& call) {
  hostImateS m;
  m.kind = hostImateKindE::insert;
  hostKernelC& kernel = imateEntityOf(doc(), *part().kernel, call.object<hostObjectC>(0), m);
  if (m.entity.kind != hostEntityRefS::kindE::edge) throw hostErrorC(E_INVALIDARG, "An insert iMate needs a circular edge");
  // The curve type can be asked for when the kernel has geometry loaded; otherwise the edge is
  // accepted on its kind alone. The question must go to the kernel returned by imateEntityOf,
  // because the key of an occurrence's edge belongs to that kernel and not to the assembly's own.
  if (kernel.hasGeometry()) {
    const int32_t type = hostCheck(kernel.edgeCurveType(hostEdgeH{m.entity.key, 0}));
    // Full circles and circular arcs both pass; an edge of another curve type, such as a straight
    // line, is refused.
    if (type != hostCurveCircle && type != hostCurveCircularArc)
      throw hostErrorC(E_INVALIDARG, "An insert iMate needs a circular edge");
  }
  m.aligned = call.flag(1);
  m.offset = offsetArg(call, 2);
  m.point = optionalPoint(call, 3);
  m.name = hostUtf8(call.text(4));
  const hostIdT id = hostCheck(part().model.addImate(m));
  doc().markDirty();
  call.setResultObject(objectOf(id));
}

hostPartRecordC::hostPartRecordC(const hostClassS& cls, hostDocumentC& doc, hostIdT id)
    : hostPartObjectC(cls, doc, kHostKeyElement | id), m_id(id) {}

// One class serves three kinds of record, so the id is searched for in the iMates, then the
// dimensions, then the leader notes, and the first hit wins. This relies on ids not repeating
// across the lists: if an iMate and a dimension both had id 7, the dimension's object would report
// the iMate's name. Null means that no list holds the id.
const std::string* hostPartRecordC::name() const {
  const hostPartDataS& d = model().data();
  if (const auto* m = recordOf(d.imates, m_id)) return &m->name;
  if (const auto* m = recordOf(d.dimensions, m_id)) return &m->name;
  if (const auto* m = recordOf(d.leaderNotes, m_id)) return &m->name;
  return nullptr;
}
// A record with an empty name still counts as alive, because the test is on the pointer and not on
// the text. getName dereferences that pointer and so needs a live record.
bool hostPartRecordC::alive() const { return name() != nullptr; }
void hostPartRecordC::getName(hostCallC& call) { call.setResult(hostUtf16(*name())); }

// ---- annotations ----

hostModelAnnotationsC::hostModelAnnotationsC(hostDocumentC& doc) : hostPartObjectC(kHostClass_ModelAnnotations, doc) {}
void hostModelAnnotationsC::getModelDimensions(hostCallC& call) { call.setResultObject(new hostModelDimensionsC(doc())); }
void hostModelAnnotationsC::getModelLeaderNotes(hostCallC& call) { call.setResultObject(new hostModelLeaderNotesC(doc())); }

void hostModelAnnotationsC::CreateAnnotationPlaneDefinition(hostCallC& call) {
  hostObjectC* o = call.object<hostObjectC>(0);
  // The class is tested first because hostEntityRefOf would also accept an axis, a point, a face
  // or an edge. That call then adds the checks on the document and on deletion, and r.work holds
  // the plane's id.
  if (!o || &o->hostClass() != &kHostClass_WorkPlane) throw hostErrorC(E_INVALIDARG, "An annotation plane needs a work plane");
  const hostEntityRefS r = hostEntityRefOf(doc(), o);
  call.setResultObject(new hostAnnotationPlaneDefinitionC(doc(), r.work));
}

hostModelDimensionsC::hostModelDimensionsC(hostDocumentC& doc) : hostPartObjectC(kHostClass_ModelDimensions, doc) {}
void hostModelDimensionsC::getLinearModelDimensions(hostCallC& call) {
  call.setResultObject(new hostLinearModelDimensionsC(doc()));
}

namespace {

// Returns a copy, so the definition that receives it does not depend on the intent object staying
// alive.
hostIntentS intentArg(hostCallC& call, size_t i, hostDocumentC& doc) {
  return ownArg<hostGeometryIntentC>(call, i, doc, "A geometry intent is needed",
                                     "The geometry intent belongs to another document")
      .intent;
}

hostIdT planeArg(hostCallC& call, size_t i, hostDocumentC& doc) {
  return ownArg<hostAnnotationPlaneDefinitionC>(call, i, doc, "An annotation plane definition is needed",
                                                "The annotation plane belongs to another document")
      .plane;
}

}  // namespace

hostLinearModelDimensionsC::hostLinearModelDimensionsC(hostDocumentC& doc)
    : hostPartCollectionC(kHostClass_LinearModelDimensions, doc) {}

std::vector<hostIdT> hostLinearModelDimensionsC::ids() const { return idsOf(part().model.data().dimensions); }
hostObjectC* hostLinearModelDimensionsC::objectOf(hostIdT id) {
  return hostLiveObject(part(), kHostKeyElement | id,
                        [&] { return new hostPartRecordC(kHostClass_LinearModelDimension, doc(), id); });
}
std::string hostLinearModelDimensionsC::nameOf(hostIdT id) const { return nameIn(part().model.data().dimensions, id); }

void hostLinearModelDimensionsC::CreateDefinition(hostCallC& call) {
  // The new definition is held by a smart reference while the arguments are read, since each of
  // them may throw; detach hands it to the call once all are valid.
  hostRefT<hostLinearModelDimensionDefinitionC> d =
      hostRefT<hostLinearModelDimensionDefinitionC>::adopt(new hostLinearModelDimensionDefinitionC(doc()));
  d->record.intents[0] = intentArg(call, 0, doc());
  d->record.intents[1] = intentArg(call, 1, doc());
  d->record.plane = planeArg(call, 2, doc());
  d->record.textPoint = hostPointOf(call, 3);
  d->record.type = call.i4(4);
  // Accepts three consecutive codes, 60161 to 60163 in decimal. A value of 60164 is 0xEB04, above
  // the upper bound, and is reported in decimal in the message.
  if (d->record.type < 0xEB01 || d->record.type > 0xEB03)
    throw hostErrorC(E_INVALIDARG, "Unknown linear dimension type " + std::to_string(d->record.type));
  call.setResultObject(d.detach());
}

// CreateDefinition fills in the geometry, the plane and the type, while the text and the hide flag
// are set on the definition afterwards. They must be in place before this call, which passes the
// record to the model.
void hostLinearModelDimensionsC::Add(hostCallC& call) {
  auto& d = definitionArg<hostLinearModelDimensionDefinitionC>(call, doc(), "A linear dimension definition is needed");
  const hostIdT id = hostCheck(part().model.addModelDimension(d.record));
  doc().markDirty();
  call.setResultObject(objectOf(id));
}

hostLinearModelDimensionDefinitionC::hostLinearModelDimensionDefinitionC(hostDocumentC& doc)
    : hostPartObjectC(kHostClass_LinearModelDimensionDefinition, doc) {}
void hostLinearModelDimensionDefinitionC::getHideValue(hostCallC& call) { call.setResult(record.hideValue); }
void hostLinearModelDimensionDefinitionC::putHideValue(hostCallC& call) { record.hideValue = call.flag(0); }
void hostLinearModelDimensionDefinitionC::getText(hostCallC& call) { call.setResultObject(new hostAnnotationTextC(*this)); }

// Holds no text of its own: reads and writes go to the record of the definition it was made from.
// Two text objects obtained from one definition therefore show the same text, and a change through
// either is what Add later passes on.
hostAnnotationTextC::hostAnnotationTextC(hostLinearModelDimensionDefinitionC& definition)
    : hostObjectC(kHostClass_AnnotationText, &definition.app(), &definition), m_definition(&definition) {}
void hostAnnotationTextC::getFormattedText(hostCallC& call) { call.setResult(hostUtf16(m_definition->record.text)); }
void hostAnnotationTextC::putFormattedText(hostCallC& call) { m_definition->record.text = hostUtf8(call.text(0)); }

hostModelLeaderNotesC::hostModelLeaderNotesC(hostDocumentC& doc) : hostPartCollectionC(kHostClass_ModelLeaderNotes, doc) {}

std::vector<hostIdT> hostModelLeaderNotesC::ids() const { return idsOf(part().model.data().leaderNotes); }
hostObjectC* hostModelLeaderNotesC::objectOf(hostIdT id) {
  return hostLiveObject(part(), kHostKeyElement | id, [&] { return new hostPartRecordC(kHostClass_ModelLeaderNote, doc(), id); });
}
std::string hostModelLeaderNotesC::nameOf(hostIdT id) const { return nameIn(part().model.data().leaderNotes, id); }

// Takes the leader points, the text and the plane. The points keep the order of the collection,
// and intents and transient points may be mixed in it.
void hostModelLeaderNotesC::CreateDefinition(hostCallC& call) {
  auto* list = call.object<hostObjectCollectionC>(0);
  if (!list) throw hostErrorC(E_INVALIDARG, "A collection of leader points is needed");
  hostRefT<hostModelLeaderNoteDefinitionC> d =
      hostRefT<hostModelLeaderNoteDefinitionC>::adopt(new hostModelLeaderNoteDefinitionC(doc()));
  // The collection is counted from 1, so the last valid index is itemCount() itself.
  for (int32_t i = 1; i <= list->itemCount(); ++i) {
    // itemAt gives a reference that has to be released; adopting it does so at the end of each
    // pass and also when an item is rejected.
    hostRefT<hostObjectC> o = hostRefT<hostObjectC>::adopt(list->itemAt(i));
    if (auto* g = dynamic_cast<hostGeometryIntentC*>(o.get())) {
      if (&g->doc() != &doc()) throw hostErrorC(E_INVALIDARG, "A leader point belongs to another document");
      d->record.points.push_back(g->intent);
    } else if (&o->hostClass() == &kHostClass_Point) {
      // CreateGeometryIntent refuses points, so a bare point is wrapped here in an intent whose
      // entity is the point itself. Its at field stays unset, as the coordinates are already in
      // the entity.
      hostIntentS p;
      p.entity.kind = hostEntityRefS::kindE::point;
      p.entity.point = vecOf(static_cast<hostPointC*>(o.get())->p);
      d->record.points.push_back(p);
    } else {
      throw hostErrorC(E_INVALIDARG, "A leader point must be a point or a geometry intent");
    }
  }
  // An empty collection passes through the loop without an error, so it has to be caught here.
  if (d->record.points.empty()) throw hostErrorC(E_INVALIDARG, "A leader note needs at least one point");
  d->record.text = hostUtf8(call.text(1));
  d->record.plane = planeArg(call, 2, doc());
  call.setResultObject(d.detach());
}

void hostModelLeaderNotesC::Add(hostCallC& call) {
  auto& d = definitionArg<hostModelLeaderNoteDefinitionC>(call, doc(), "A leader note definition is needed");
  const hostIdT id = hostCheck(part().model.addLeaderNote(d.record));
  doc().markDirty();
  call.setResultObject(objectOf(id));
}

hostModelLeaderNoteDefinitionC::hostModelLeaderNoteDefinitionC(hostDocumentC& doc)
    : hostPartObjectC(kHostClass_ModelLeaderNoteDefinition, doc) {}

hostGeometryIntentC::hostGeometryIntentC(hostDocumentC& doc, hostIntentS i)
    : hostPartObjectC(kHostClass_GeometryIntent, doc), intent(std::move(i)) {}

// Keeps the work plane's id, not the object. The plane was checked for existence when the id was
// taken from it; planeArg later passes the id on without looking it up again.
hostAnnotationPlaneDefinitionC::hostAnnotationPlaneDefinitionC(hostDocumentC& doc, hostIdT p)
    : hostPartObjectC(kHostClass_AnnotationPlaneDefinition, doc), plane(p) {}
