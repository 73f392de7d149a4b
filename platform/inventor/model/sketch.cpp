// Planar sketches, their entities, recorded constraints and dimensions, and profiles.
#include "platform/inventor/model/sketch.h"

#include <cmath>

#include "platform/inventor/model/application.h"
#include "platform/inventor/model/brep.h"
#include "platform/inventor/model/drawing.h"
#include "platform/inventor/kernel/regenerate.h"

extern const hostClassS kHostClass_PlanarSketches;
extern const hostClassS kHostClass_PlanarSketch;
extern const hostClassS kHostClass_SketchPoints;
extern const hostClassS kHostClass_SketchLines;
extern const hostClassS kHostClass_SketchCircles;
extern const hostClassS kHostClass_SketchArcs;
extern const hostClassS kHostClass_SketchSplines;
extern const hostClassS kHostClass_SketchPoint;
extern const hostClassS kHostClass_SketchLine;
extern const hostClassS kHostClass_SketchCircle;
extern const hostClassS kHostClass_SketchArc;
extern const hostClassS kHostClass_SketchSpline;
extern const hostClassS kHostClass_SketchEllipses;
extern const hostClassS kHostClass_SketchEllipse;
extern const hostClassS kHostClass_UnitVector2d;
extern const hostClassS kHostClass_GeometricConstraints;
extern const hostClassS kHostClass_DimensionConstraints;
extern const hostClassS kHostClass_DimensionConstraint;
extern const hostClassS kHostClass_Profiles;
extern const hostClassS kHostClass_Profile;
extern const hostClassS kHostClass_Point2d;
extern const hostClassS kHostClass_Object;
extern const hostClassS kHostClass_ObjectCollection;
extern const hostClassS kHostClass_WorkPlane;

namespace {
// Throws as deleted when the sketch a collection belongs to is gone.
void checkSketch(const hostPartS& part, hostIdT sketch) {
  if (!part.model.sketch(sketch)) throw hostErrorC(E_FAIL, kHostDeletedText);
}

// Regeneration: sketch points passed where a curve reads a position become coincident with the
// curve's point at that position, so that a re-solve moves them together.
std::vector<hostIdT> givenPoints(hostCallC& call, hostIdT sketch, std::initializer_list<size_t> args) {
  std::vector<hostIdT> out;
  for (size_t i : args)
    if (auto* p = dynamic_cast<hostSketchPointC*>(call.object<hostObjectC>(i)); p && p->sketch() == sketch)
      out.push_back(p->entity());
  return out;
}
void linkPoints(hostPartModelC& m, hostIdT sketch, const std::vector<hostIdT>& given, const std::vector<hostIdT>& curves) {
  for (hostIdT g : given) {
    const auto at = m.sketchPointPosition(sketch, g);
    for (hostIdT c : curves) {
      const hostSketchEntityS* e = m.sketch(sketch)->entity(c);
      for (hostIdT q : e ? e->points : std::vector<hostIdT>{}) {
        const auto there = m.sketchPointPosition(sketch, q);
        if (q != g && at && there && std::hypot(at.value.x - there.value.x, at.value.y - there.value.y) < 1e-9) {
          m.addSketchConstraint(sketch, hostConstraintCoincident, {g, q});
          break;
        }
      }
    }
  }
}
}  // namespace

// ---- object identity ----

hostObjectC* hostSketchObject(hostDocumentC& doc, hostIdT id) {
  if (doc.drawingState())
    return hostLiveObject(*doc.sketchState(), kHostKeyElement | id, [&] { return new hostDrawingSketchC(doc, id); });
  return hostLiveObject(*doc.partState(), kHostKeyElement | id, [&] { return new hostPlanarSketchC(doc, id); });
}

hostObjectC* hostSketchEntityObject(hostDocumentC& doc, hostIdT sketch, hostIdT entity) {
  const hostSketchS* s = doc.sketchState()->model.sketch(sketch);
  const hostSketchEntityS* e = s ? s->entity(entity) : nullptr;
  if (!e) throw hostErrorC(E_FAIL, kHostDeletedText);
  return hostLiveObject(*doc.sketchState(), kHostKeyElement | entity, [&]() -> hostObjectC* {
    switch (e->kind) {
      case hostSketchEntityKindE::line: return new hostSketchLineC(doc, sketch, entity);
      case hostSketchEntityKindE::circle: return new hostSketchCircleC(doc, sketch, entity);
      case hostSketchEntityKindE::arc: return new hostSketchArcC(doc, sketch, entity);
      case hostSketchEntityKindE::spline: return new hostSketchSplineC(doc, sketch, entity);
      case hostSketchEntityKindE::ellipse: return new hostSketchEllipseC(doc, sketch, entity);
      default: return new hostSketchPointC(doc, sketch, entity);
    }
  });
}

hostObjectC* hostProfileObject(hostDocumentC& doc, hostIdT id) {
  return hostLiveObject(*doc.partState(), kHostKeyElement | id, [&] { return new hostProfileC(doc, id); });
}

// ---- sketches ----

hostPlanarSketchesC::hostPlanarSketchesC(hostDocumentC& doc) : hostPartCollectionC(kHostClass_PlanarSketches, doc) {}
std::vector<hostIdT> hostPlanarSketchesC::ids() const { return part().model.sketches(); }
std::string hostPlanarSketchesC::nameOf(hostIdT id) const {
  const hostSketchS* s = part().model.sketch(id);
  return s ? s->name : std::string();
}

void hostPlanarSketchesC::Add(hostCallC& call) {
  hostObjectC* o = call.object<hostObjectC>(0);
  auto& m = part().model;
  hostIdT id = 0;
  // A plane or face of another part (one that was closed included) names nothing of this one.
  if (auto* p = dynamic_cast<hostPartObjectC*>(o); p && &p->doc() != &doc())
    throw hostErrorC(E_INVALIDARG, "The sketch plane belongs to another document");
  if (o && &o->hostClass() == &kHostClass_WorkPlane) {
    id = hostCheck(m.addSketchOnPlane(static_cast<hostWorkPlaneC*>(o)->id()));
  } else if (auto* f = dynamic_cast<hostFaceC*>(o)) {
    const hostFaceH h = f->handle();
    const hostSurfaceS s = hostCheck(part().kernel->faceGeometry(h));
    if (s.type != hostSurfacePlane) throw hostErrorC(E_INVALIDARG, "A sketch needs a planar face");
    const auto frame = hostMakeFrame(s.origin, s.axis, s.xAxis);
    if (!frame) throw hostErrorC(E_INVALIDARG, "The face has no plane");
    id = hostCheck(m.addSketchOnFace(*frame, h.key));
  } else {
    throw hostErrorC(E_INVALIDARG, "A sketch needs a work plane or a planar face");
  }
  doc().markDirty();
  call.setResultObject(hostSketchObject(doc(), id));
}

hostSketchC::hostSketchC(hostDocumentC& doc, hostIdT id) : hostSketchC(kHostClass_PlanarSketch, doc, id) {}
hostSketchC::hostSketchC(const hostClassS& cls, hostDocumentC& doc, hostIdT id)
    : hostPartObjectC(cls, doc, kHostKeyElement | id), m_id(id) {}
bool hostSketchC::alive() const { return model().sketch(m_id) != nullptr; }
void hostSketchC::getSketchLines(hostCallC& call) { call.setResultObject(new hostSketchLinesC(doc(), m_id)); }
void hostSketchC::getSketchPoints(hostCallC& call) { call.setResultObject(new hostSketchPointsC(doc(), m_id)); }
void hostSketchC::getSketchCircles(hostCallC& call) { call.setResultObject(new hostSketchCirclesC(doc(), m_id)); }
void hostSketchC::getSketchArcs(hostCallC& call) { call.setResultObject(new hostSketchArcsC(doc(), m_id)); }
void hostSketchC::getSketchSplines(hostCallC& call) { call.setResultObject(new hostSketchSplinesC(doc(), m_id)); }
void hostSketchC::getSketchEllipses(hostCallC& call) { call.setResultObject(new hostSketchEllipsesC(doc(), m_id)); }
void hostSketchC::getGeometricConstraints(hostCallC& call) {
  call.setResultObject(new hostGeometricConstraintsC(doc(), m_id));
}
void hostSketchC::getDimensionConstraints(hostCallC& call) {
  call.setResultObject(new hostDimensionConstraintsC(doc(), m_id));
}
void hostSketchC::getName(hostCallC& call) { call.setResult(hostUtf16(model().sketch(m_id)->name)); }
void hostSketchC::putName(hostCallC& call) {
  hostCheck(model().setSketchName(m_id, hostUtf8(call.text(0))));
  doc().markDirty();
}

void hostSketchC::getVisible(hostCallC& call) { call.setResult(model().sketch(m_id)->visible); }
void hostSketchC::putVisible(hostCallC& call) { hostCheck(model().setSketchVisible(m_id, call.flag(0))); }
void hostSketchC::getDeferUpdates(hostCallC& call) { call.setResult(model().sketch(m_id)->deferUpdates); }
void hostSketchC::putDeferUpdates(hostCallC& call) { hostCheck(model().setSketchDeferUpdates(m_id, call.flag(0))); }

// A sketch a feature still uses stays (E_INVALIDARG naming the feature); else it goes with its
// entities, profiles and dimension parameters, and an edit of it ends.
void hostSketchC::Delete(hostCallC&) {
  if (doc().drawingState()) throw hostErrorC(E_FAIL, "The sketch of a sketched symbol definition goes only with its definition");
  hostCheck(model().deleteSketch(m_id));
  hostEditSketch(app(), nullptr, nullptr);
  doc().markDirty();
}

void hostSketchC::Edit(hostCallC&) {
  app().session().editDocument = &doc();
  app().session().editSketch = m_id;
  app().activate(&doc());
}

// Ends the edit of this sketch; nothing when it is not in edit.
void hostSketchC::ExitEdit(hostCallC&) {
  hostDocumentC* d = nullptr;
  uint32_t k = 0;
  if (hostEditSketch(app(), &d, &k) && d == &doc() && k == m_id) {
    app().session().editDocument = nullptr;
    app().session().editSketch = 0;
  }
}

hostPlanarSketchC::hostPlanarSketchC(hostDocumentC& doc, hostIdT id) : hostSketchC(doc, id) {}

// The sketch's plane as it is now: root point at the sketch origin, normal the sketch normal.
void hostPlanarSketchC::getPlanarEntityGeometry(hostCallC& call) {
  const hostFrameS f = hostCheck(model().sketchFrame(m_id));
  call.setResultObject(new hostPlaneC(app(), f.origin, f.normal()));
}

void hostPlanarSketchC::getPlanarEntity(hostCallC& call) {
  const hostSketchS* s = model().sketch(m_id);
  if (s->plane) {
    call.setResultObject(hostWorkFeatureObject(doc(), s->plane));
    return;
  }
  // A face a later feature removed: no entity (its plane stays the sketch's geometry).
  const hostFaceH face = kernel().resolve(hostFaceH{s->faceKey, 0});
  call.setResultObject(face.empty() ? nullptr : hostFaceObject(doc(), face));
}

void hostPlanarSketchC::ModelToSketchSpace(hostCallC& call) {
  const hostVec2 p = hostCheck(model().modelToSketch(m_id, hostPointOf(call, 0)));
  call.setResultObject(new hostPoint2dC(app(), p.x, p.y));
}

void hostPlanarSketchC::getProfiles(hostCallC& call) { call.setResultObject(new hostProfilesC(doc(), m_id)); }

// ---- entity collections ----

hostSketchPartC::hostSketchPartC(const hostClassS& cls, hostDocumentC& doc, hostIdT sketch, hostSketchEntityKindE kind)
    : hostPartCollectionC(cls, doc), m_sketch(sketch), m_kind(kind) {}

void hostSketchPartC::checkAlive() const {
  hostPartCollectionC::checkAlive();
  checkSketch(part(), m_sketch);
}

std::vector<hostIdT> hostSketchPartC::ids() const {
  const hostSketchS* s = part().model.sketch(m_sketch);
  if (!s) throw hostErrorC(E_FAIL, kHostDeletedText);
  std::vector<hostIdT> out;
  for (const auto& e : s->entities)
    if (e->kind == m_kind) out.push_back(e->id);
  return out;
}

hostVec2 hostSketchPartC::positionArg(hostCallC& call, size_t i) {
  hostObjectC* o = call.object<hostObjectC>(i);
  if (o && &o->hostClass() == &kHostClass_Point2d) {
    auto* p = static_cast<hostPoint2dC*>(o);
    return {p->x, p->y};
  }
  if (auto* p = dynamic_cast<hostSketchPointC*>(o)) return hostCheck(part().model.sketchPointPosition(m_sketch, p->entity()));
  throw hostErrorC(E_INVALIDARG, "A 2D point or a sketch point is needed");
}

hostIdT hostSketchPartC::pointArg(hostCallC& call, size_t i) {
  hostObjectC* o = call.object<hostObjectC>(i);
  if (auto* p = dynamic_cast<hostSketchPointC*>(o)) {
    if (p->sketch() != m_sketch) throw hostErrorC(E_INVALIDARG, "The sketch point belongs to another sketch");
    return p->entity();
  }
  return hostCheck(part().model.addSketchPoint(m_sketch, positionArg(call, i)));
}

hostObjectC* hostSketchPartC::entity(hostResultT<hostIdT> r) {
  const hostIdT id = hostCheck(std::move(r));
  doc().markDirty();
  return hostSketchEntityObject(doc(), m_sketch, id);
}

void hostSketchPointsC::Add(hostCallC& call) {
  const hostVec2 p = positionArg(call, 0);
  auto& m = part().model;
  const hostPartModelC before = m;
  const hostIdT id = hostCheck(m.addSketchPoint(m_sketch, p));
  if (call.flag(1)) {
    const hostStatusT marked = m.setSketchPointHoleCenter(m_sketch, id, true);
    if (!marked.ok()) {
      m = before;
      hostThrowStatus(marked.status, marked.message);
    }
  }
  doc().markDirty();
  call.setResultObject(hostSketchEntityObject(doc(), m_sketch, id));
}

void hostSketchLinesC::AddByTwoPoints(hostCallC& call) {
  const hostIdT a = pointArg(call, 0);
  const hostIdT b = pointArg(call, 1);
  call.setResultObject(entity(part().model.addSketchLine(m_sketch, a, b)));
}

void hostSketchLinesC::AddAsTwoPointRectangle(hostCallC& call) {
  const hostVec2 a = positionArg(call, 0);
  const hostVec2 b = positionArg(call, 1);
  const auto lines = hostCheck(part().model.addSketchRectangle(m_sketch, a, b));
  linkPoints(part().model, m_sketch, givenPoints(call, m_sketch, {0, 1}), lines);
  doc().markDirty();
  auto* list = new hostObjectCollectionC(kHostClass_ObjectCollection, &app());
  for (hostIdT l : lines) {
    hostObjectC* o = hostSketchEntityObject(doc(), m_sketch, l);
    list->append(o);
    o->Release();
  }
  call.setResultObject(list);
}

void hostSketchCirclesC::AddByCenterRadius(hostCallC& call) {
  const auto circle = part().model.addSketchCircle(m_sketch, positionArg(call, 0), call.r8(1));
  if (circle) linkPoints(part().model, m_sketch, givenPoints(call, m_sketch, {0}), {circle.value});
  call.setResultObject(entity(circle));
}

void hostSketchArcsC::AddByCenterStartEndPoint(hostCallC& call) {
  const bool counterClockwise = call.flag(3);
  const auto arc = part().model.addSketchArc(m_sketch, positionArg(call, 0), positionArg(call, 1), positionArg(call, 2),
                                             !counterClockwise);
  if (arc) linkPoints(part().model, m_sketch, givenPoints(call, m_sketch, {0, 1, 2}), {arc.value});
  call.setResultObject(entity(arc));
}
void hostSketchArcsC::AddByThreePoints(hostCallC& call) {
  const auto arc = part().model.addSketchArcThreePoints(m_sketch, positionArg(call, 0), positionArg(call, 1),
                                                        positionArg(call, 2));
  if (arc) linkPoints(part().model, m_sketch, givenPoints(call, m_sketch, {0, 2}), {arc.value});
  call.setResultObject(entity(arc));
}

void hostSketchSplinesC::Add(hostCallC& call) {
  auto* list = call.object<hostObjectCollectionC>(0);
  if (!list) throw hostErrorC(E_INVALIDARG, "A collection of fit points is needed");
  std::vector<hostVec2> points;
  for (int32_t i = 1; i <= list->itemCount(); ++i) {
    hostRefT<hostObjectC> o = hostRefT<hostObjectC>::adopt(list->itemAt(i));
    if (&o->hostClass() == &kHostClass_Point2d) {
      auto* p = static_cast<hostPoint2dC*>(o.get());
      points.push_back({p->x, p->y});
    } else if (auto* sp = dynamic_cast<hostSketchPointC*>(o.get())) {
      points.push_back(hostCheck(part().model.sketchPointPosition(m_sketch, sp->entity())));
    } else {
      throw hostErrorC(E_INVALIDARG, "A fit point must be a 2D point or a sketch point");
    }
  }
  call.setResultObject(entity(part().model.addSketchSpline(m_sketch, points)));
}

void hostSketchEllipsesC::Add(hostCallC& call) {
  const hostVec2 centre = positionArg(call, 0);
  hostObjectC* d = call.object<hostObjectC>(1);
  hostVec2 axis{};
  if (d && &d->hostClass() == &kHostClass_UnitVector2d) {
    auto* u = static_cast<hostUnitVector2dC*>(d);
    axis = {u->x, u->y};
  } else {
    throw hostErrorC(E_INVALIDARG, "The ellipse needs the direction of its major axis as a 2D unit vector");
  }
  call.setResultObject(entity(part().model.addSketchEllipse(m_sketch, centre, axis, call.r8(2), call.r8(3))));
}

// ---- constraints and dimensions ----

namespace {

hostIdT entityArg(hostCallC& call, size_t i, hostIdT sketch) {
  auto* e = dynamic_cast<hostSketchEntityC*>(call.object<hostObjectC>(i));
  if (!e) throw hostErrorC(E_INVALIDARG, "A sketch entity is needed");
  if (e->sketch() != sketch) throw hostErrorC(E_INVALIDARG, "The entity belongs to another sketch");
  const hostSketchS* s = e->model().sketch(sketch);
  if (!s || !s->entity(e->entity())) throw hostErrorC(E_FAIL, kHostDeletedText);
  return e->entity();
}

}  // namespace

void hostGeometricConstraintsC::AddGround(hostCallC& call) {
  const hostIdT e = entityArg(call, 0, m_sketch);
  call.setResultObject(added(part().model.addSketchConstraint(m_sketch, hostConstraintGround, {e})));
}

void hostGeometricConstraintsC::AddMidpoint(hostCallC& call) {
  const hostIdT a = entityArg(call, 0, m_sketch);
  const hostIdT b = entityArg(call, 1, m_sketch);
  call.setResultObject(added(part().model.addSketchConstraint(m_sketch, hostConstraintMidpoint, {a, b})));
}

hostSketchConstraintC::hostSketchConstraintC(hostDocumentC& doc, hostIdT sketch, hostIdT id)
    : hostSketchRecordT(kHostClass_Object, doc, sketch, id) {}

void hostDimensionConstraintsC::AddTwoPointDistance(hostCallC& call) {
  const hostIdT a = entityArg(call, 0, m_sketch);
  const hostIdT b = entityArg(call, 1, m_sketch);
  const int32_t orientation = call.i4(2);
  auto* text = call.object<hostPoint2dC>(3);
  auto& m = part().model;
  const hostVec2 pa = hostCheck(m.sketchPointPosition(m_sketch, a));
  const hostVec2 pb = hostCheck(m.sketchPointPosition(m_sketch, b));
  double value = 0;
  switch (orientation) {
    case hostDimensionAlongX: value = std::fabs(pb.x - pa.x); break;
    case hostDimensionAlongY: value = std::fabs(pb.y - pa.y); break;
    case hostDimensionDirect: value = std::hypot(pb.x - pa.x, pb.y - pa.y); break;
    default: throw hostErrorC(E_INVALIDARG, "Unknown dimension orientation " + std::to_string(orientation));
  }
  call.setResultObject(added(m.addSketchDimension(m_sketch, hostDimensionTwoPoint, {a, b}, orientation,
                                                  text ? hostVec2{text->x, text->y} : hostVec2{}, value)));
}

void hostDimensionConstraintsC::AddDiameter(hostCallC& call) {
  const hostIdT e = entityArg(call, 0, m_sketch);
  const hostSketchEntityS* rec = part().model.sketch(m_sketch)->entity(e);
  if (!rec) throw hostErrorC(E_FAIL, kHostDeletedText);
  auto* text = call.object<hostPoint2dC>(1);
  auto& m = part().model;
  // The entity dimension drives a circle's or arc's radius (the value its parameter holds is the
  // radius) or a line's length.
  if (rec->kind != hostSketchEntityKindE::circle && rec->kind != hostSketchEntityKindE::arc &&
      rec->kind != hostSketchEntityKindE::line)
    throw hostErrorC(E_INVALIDARG, "An entity dimension needs a circle, an arc or a line");
  const hostSketchDimensionS dim{0, hostDimensionEntity, {e}, 0, {}, 0};
  const double value = hostCheck(hostMeasureDimension(*m.sketch(m_sketch), dim));
  call.setResultObject(added(m.addSketchDimension(m_sketch, hostDimensionEntity, {e}, 0,
                                                  text ? hostVec2{text->x, text->y} : hostVec2{}, value)));
}

hostDimensionConstraintC::hostDimensionConstraintC(hostDocumentC& doc, hostIdT sketch, hostIdT id)
    : hostSketchRecordT(kHostClass_DimensionConstraint, doc, sketch, id) {}

// Gone also when its parameter is.
bool hostDimensionConstraintC::alive() const {
  const hostSketchDimensionS* d = record();
  return d && model().parameter(d->parameter) != nullptr;
}

void hostDimensionConstraintC::getParameter(hostCallC& call) {
  call.setResultObject(hostParameterObject(doc(), record()->parameter));
}

// ---- entities ----

hostSketchEntityC::hostSketchEntityC(const hostClassS& cls, hostDocumentC& doc, hostIdT sketch, hostIdT entity)
    : hostPartObjectC(cls, doc, kHostKeyElement | entity,
                      hostRefT<hostObjectC>::adopt(hostSketchObject(doc, sketch)).get()),
      m_sketch(sketch),
      m_entity(entity) {}

bool hostSketchEntityC::alive() const {
  const hostSketchS* s = model().sketch(m_sketch);
  return s && s->entity(m_entity);
}

const hostSketchEntityS& hostSketchEntityC::record() const { return *model().sketch(m_sketch)->entity(m_entity); }

namespace {
// A point has no line style: its members answer E_INVALIDARG through the model.
void setStyle(hostSketchEntityC& e, const hostLineStyleS& style) {
  hostCheck(e.model().setSketchEntityLineStyle(e.sketch(), e.entity(), style));
  e.doc().markDirty();
}
}  // namespace

void hostSketchEntityC::getLineType(hostCallC& call) { call.setResult(record().lineType); }
void hostSketchEntityC::putLineType(hostCallC& call) { setStyle(*this, {call.i4(0), {}, {}}); }
void hostSketchEntityC::getLineWeight(hostCallC& call) { call.setResult(record().lineWeight); }
void hostSketchEntityC::putLineWeight(hostCallC& call) { setStyle(*this, {{}, call.r8(0), {}}); }
void hostSketchEntityC::getLineScale(hostCallC& call) { call.setResult(record().lineScale); }
void hostSketchEntityC::putLineScale(hostCallC& call) { setStyle(*this, {{}, {}, call.r8(0)}); }

hostSketchPointC::hostSketchPointC(hostDocumentC& doc, hostIdT sketch, hostIdT entity)
    : hostSketchEntityC(kHostClass_SketchPoint, doc, sketch, entity) {}
void hostSketchPointC::getHoleCenter(hostCallC& call) { call.setResult(record().holeCenter); }
void hostSketchPointC::putHoleCenter(hostCallC& call) {
  hostCheck(model().setSketchPointHoleCenter(m_sketch, m_entity, call.flag(0)));
  doc().markDirty();
}

hostSketchLineC::hostSketchLineC(hostDocumentC& doc, hostIdT sketch, hostIdT entity)
    : hostSketchEntityC(kHostClass_SketchLine, doc, sketch, entity) {}
void hostSketchLineC::getConstruction(hostCallC& call) { call.setResult(record().construction); }
void hostSketchLineC::putConstruction(hostCallC& call) {
  hostCheck(model().setSketchEntityConstruction(m_sketch, m_entity, call.flag(0)));
  doc().markDirty();
}

void hostSketchCurveC::getCenterSketchPoint(hostCallC& call) {
  call.setResultObject(hostSketchEntityObject(doc(), m_sketch, record().points.at(0)));
}
hostSketchCircleC::hostSketchCircleC(hostDocumentC& doc, hostIdT sketch, hostIdT entity)
    : hostSketchCurveC(kHostClass_SketchCircle, doc, sketch, entity) {}
hostSketchArcC::hostSketchArcC(hostDocumentC& doc, hostIdT sketch, hostIdT entity)
    : hostSketchCurveC(kHostClass_SketchArc, doc, sketch, entity) {}

hostSketchSplineC::hostSketchSplineC(hostDocumentC& doc, hostIdT sketch, hostIdT entity)
    : hostSketchEntityC(kHostClass_SketchSpline, doc, sketch, entity) {}
hostSketchEllipseC::hostSketchEllipseC(hostDocumentC& doc, hostIdT sketch, hostIdT entity)
    : hostSketchEntityC(kHostClass_SketchEllipse, doc, sketch, entity) {}

// ---- profiles ----

hostProfilesC::hostProfilesC(hostDocumentC& doc, hostIdT sketch)
    : hostPartCollectionC(kHostClass_Profiles, doc), m_sketch(sketch) {}
std::vector<hostIdT> hostProfilesC::ids() const { return part().model.profiles(m_sketch); }

void hostProfilesC::AddForSolid(hostCallC& call) {
  const hostIdT id = hostCheck(part().model.addProfile(m_sketch));
  (void)call;
  doc().markDirty();
  call.setResultObject(hostProfileObject(doc(), id));
}

hostProfileC::hostProfileC(hostDocumentC& doc, hostIdT id)
    : hostPartObjectC(kHostClass_Profile, doc, kHostKeyElement | id), m_id(id) {}
bool hostProfileC::alive() const { return model().profile(m_id) != nullptr; }
