// Assembly constraints over the solver (kernel/asmsolver.h): the constraints collection, mate,
// flush and angle constraints, their limits and parameters, the assembly options.
#include "platform/inventor/model/constraints.h"

#include <cstdio>
#include <pugixml.hpp>
#include <sstream>

#include "platform/inventor/model/application.h"

extern const hostClassS kHostClass_AssemblyConstraints;
extern const hostClassS kHostClass_MateConstraint;
extern const hostClassS kHostClass_FlushConstraint;
extern const hostClassS kHostClass_AngleConstraint;
extern const hostClassS kHostClass_ConstraintLimits;
extern const hostClassS kHostClass_AssemblyConstraintParameter;
extern const hostClassS kHostClass_AssemblyOptions;

namespace {

constexpr const char* kEntityText =
    "A constraint joins a face, an edge or a work plane, axis or point seen through an occurrence of this assembly";

hostAssemblyS& stateOf(hostDocumentC& top) {
  if (top.closed() || !top.assemblyState()) throw hostErrorC(E_FAIL, kHostDeletedText);
  return *top.assemblyState();
}

hostDocUnitsS unitsOf(hostDocumentC& top) { return top.partState() ? top.partState()->model.units() : hostDocUnitsS{}; }

hostAsmMatrixT asmMatrix(const hostMatrixT& m) {
  hostAsmMatrixT out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[static_cast<size_t>(c * 4 + r)] = m[r][c];
  return out;
}

hostMatrixT hostMatrix(const hostAsmMatrixT& m) {
  hostMatrixT out{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[r][c] = m[static_cast<size_t>(c * 4 + r)];
  return out;
}

// The assembly's occurrences as the solver sees them: ids index the assembly's constraint paths.
class occurrencesC final : public hostAsmOccurrencesI {
 public:
  explicit occurrencesC(hostDocumentC& top) : m_top(top), m_state(stateOf(top)) {}

  std::optional<hostAsmPlacementS> placement(uint32_t id) const override {
    const hostOccPathT* path = pathOf(id);
    if (!path || !hostFindOccurrence(m_top, *path)) return std::nullopt;
    hostAsmPlacementS p;
    p.transformation = asmMatrix(hostOccurrenceTransform(m_top, *path));
    // Grounded when any occurrence along the path is: a grounded sub-assembly holds its members.
    for (size_t n = 1; n <= path->size(); ++n) {
      const hostOccurrenceS* o = hostFindOccurrence(m_top, hostOccPathT(path->begin(), path->begin() + static_cast<long>(n)));
      if (o && o->grounded) p.grounded = true;
    }
    return p;
  }

  void setTransformation(uint32_t id, const hostAsmMatrixT& m) override {
    const hostOccPathT* path = pathOf(id);
    if (!path || !hostFindOccurrence(m_top, *path)) return;
    hostSetOccurrenceTransform(m_top, *path, hostMatrix(m));
    m_top.markDirty();
  }

 private:
  const hostOccPathT* pathOf(uint32_t id) const {
    if (id == 0 || id > m_state.constraintPaths.size()) return nullptr;
    return &m_state.constraintPaths[id - 1];
  }
  hostDocumentC& m_top;
  hostAssemblyS& m_state;
};

uint32_t occurrenceIdOf(hostAssemblyS& a, const hostOccPathT& path) {
  for (size_t i = 0; i < a.constraintPaths.size(); ++i)
    if (a.constraintPaths[i] == path) return static_cast<uint32_t>(i + 1);
  a.constraintPaths.push_back(path);
  return static_cast<uint32_t>(a.constraintPaths.size());
}

// The solver's entity of a proxy, in its definition's space, as `inference` sees it.
hostAsmEntityS entityOf(hostDocumentC& top, hostObjectC* object, int32_t inference) {
  hostDocumentC* owner = nullptr;
  hostOccPathT path;
  hostObjectC* nativeRaw = nullptr;
  if (!object || !hostProxyOf(object, &owner, &path, &nativeRaw)) throw hostErrorC(E_INVALIDARG, kEntityText);
  hostRefT<hostObjectC> native = hostRefT<hostObjectC>::adopt(nativeRaw);
  if (owner != &top) throw hostErrorC(E_INVALIDARG, kEntityText);
  hostDocumentC* def = nullptr;
  hostGeomRefS r;
  try {
    r = hostGeomRefOf(native.get(), &def);
  } catch (const hostErrorC&) {
    throw hostErrorC(E_INVALIDARG, kEntityText);
  }
  hostAsmEntityS e;
  e.occurrence = occurrenceIdOf(stateOf(top), path);
  using K = hostGeomRefS::kindE;
  switch (r.kind) {
    case K::plane: e.kind = hostAsmEntityKindE::plane; e.point = r.point; e.direction = r.direction; break;
    case K::axis: e.kind = hostAsmEntityKindE::axis; e.point = r.point; e.direction = r.direction; break;
    case K::point: e.kind = hostAsmEntityKindE::point; e.point = r.point; break;
    case K::face: {
      const hostSurfaceS s = hostCheck(def->partState()->kernel->faceGeometry(r.face));
      e.point = s.origin;
      e.direction = s.axis;
      if (s.type == hostSurfacePlane) {
        e.kind = hostAsmEntityKindE::plane;
      } else if (s.type == hostSurfaceCylinder) {
        e.kind = hostAsmEntityKindE::cylinder;
        e.radius = s.radius;
      } else if (s.type == hostSurfaceSphere) {
        e.kind = hostAsmEntityKindE::sphere;
        e.radius = s.radius;
      } else {
        throw hostErrorC(E_INVALIDARG, "Only planar, cylindrical and spherical faces can be constrained");
      }
      break;
    }
    case K::edge: {
      const hostCurveS c = hostCheck(def->partState()->kernel->edgeGeometry(r.edge));
      if (c.type == hostCurveLine || c.type == hostCurveLineSegment) {
        e.kind = hostAsmEntityKindE::axis;
        e.point = c.type == hostCurveLine ? c.origin : c.start;
        e.direction = c.type == hostCurveLine ? c.direction : c.end - c.start;
      } else if (c.type == hostCurveCircle || c.type == hostCurveCircularArc) {
        e.kind = hostAsmEntityKindE::axis;  // a circle: its centre and normal
        e.point = c.origin;
        e.direction = c.direction;
      } else {
        throw hostErrorC(E_INVALIDARG, "Only straight and circular edges can be constrained");
      }
      break;
    }
    default: throw hostErrorC(E_INVALIDARG, kEntityText);
  }
  return hostCheck(hostAsmInferred(e, inference));
}

// An offset or angle argument: a number in database units or an expression with its unit.
hostAsmValueS valueOf(hostCallC& call, size_t i, hostUnitKindE kind, const hostDocUnitsS& units) {
  const VARIANT& v = call.arg(i);
  if (v.vt == VT_BSTR) return hostCheck(hostAsmValue(hostUtf8(call.text(i)), kind, units));
  if (v.vt == VT_EMPTY || v.vt == VT_ERROR || v.vt == VT_NULL || v.vt == VT_DISPATCH)
    throw hostErrorC(E_INVALIDARG, kind == hostUnitKindE::angle ? "An angle is needed" : "An offset is needed");
  double d = 0.0;
  try {
    d = call.r8(i);
  } catch (const hostErrorC&) {
    throw hostErrorC(E_INVALIDARG, "The value must be a number or an expression");
  }
  return hostAsmValueOf(d, kind, units);
}

// A bias point (a point in assembly space, or missing) in the space of entity `e`'s occurrence.
std::optional<hostAsmVec3> biasOf(hostCallC& call, size_t i, hostDocumentC& top, const hostAsmEntityS& e) {
  if (call.isMissing(i)) return std::nullopt;
  const VARIANT& v = call.arg(i);
  if (v.vt == VT_EMPTY || v.vt == VT_ERROR) return std::nullopt;
  hostVec3 p;
  try {
    p = hostPointOf(call, i);
  } catch (const hostErrorC&) {
    throw hostErrorC(E_INVALIDARG, "A bias point must be a point");
  }
  const hostOccPathT& path = stateOf(top).constraintPaths[e.occurrence - 1];
  return hostApplyPoint(hostRigidInverse(hostOccurrenceTransform(top, path)), p);
}

hostObjectC* constraintObject(hostDocumentC& top, const hostAsmConstraintS& c) {
  switch (c.kind) {
    case hostAsmKindE::mate: return new hostMateConstraintC(top, c.id);
    case hostAsmKindE::flush: return new hostFlushConstraintC(top, c.id);
    case hostAsmKindE::angle: return new hostAngleConstraintC(top, c.id);
    default: throw hostErrorC(E_NOTIMPL, "This kind of constraint has no object yet");
  }
}

hostAsmConstraintT recordOf(hostDocumentC& top, hostAsmIdT id) {
  if (top.closed() || !top.assemblyState()) return nullptr;
  return top.assemblyState()->constraints.find(id);
}

const char* kindText(hostAsmKindE k) {
  switch (k) {
    case hostAsmKindE::mate: return "mate";
    case hostAsmKindE::flush: return "flush";
    case hostAsmKindE::angle: return "angle";
    case hostAsmKindE::insert: return "insert";
    case hostAsmKindE::tangent: return "tangent";
  }
  return "";
}

const char* entityText(hostAsmEntityKindE k) {
  switch (k) {
    case hostAsmEntityKindE::plane: return "plane";
    case hostAsmEntityKindE::axis: return "axis";
    case hostAsmEntityKindE::point: return "point";
    case hostAsmEntityKindE::cylinder: return "cylinder";
    case hostAsmEntityKindE::sphere: return "sphere";
  }
  return "";
}

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

}  // namespace

void hostUpdateAssemblyConstraints(hostDocumentC& top, std::optional<bool> defer) {
  hostAssemblyS& a = stateOf(top);
  occurrencesC occurrences(top);
  hostAsmUpdate(a.constraints, occurrences, defer.value_or(top.app().deferAssemblyUpdates));
  top.markDirty();
}

std::string hostAssemblyConstraintsXml(hostDocumentC& doc) {
  const hostAssemblyS* a = doc.assemblyState();
  if (!a || a->constraints.size() == 0) return {};
  // The occurrence an entity names: the names along its path, joined by "/".
  auto occurrenceName = [&](uint32_t id) {
    std::string out;
    if (id == 0 || id > a->constraintPaths.size()) return out;
    const hostOccPathT& path = a->constraintPaths[id - 1];
    for (size_t n = 1; n <= path.size(); ++n) {
      const hostOccurrenceS* o = hostFindOccurrence(doc, hostOccPathT(path.begin(), path.begin() + static_cast<long>(n)));
      out += (out.empty() ? "" : "/") + (o ? hostUtf8(o->name) : std::string());
    }
    return out;
  };
  pugi::xml_document xml;
  pugi::xml_node list = xml.append_child("constraints");
  for (const hostAsmConstraintT& c : a->constraints.all()) {
    pugi::xml_node e = list.append_child("constraint");
    e.append_attribute("kind") = kindText(c->kind);
    e.append_attribute("name") = c->name.c_str();
    e.append_attribute("occurrence1") = occurrenceName(c->first.occurrence).c_str();
    e.append_attribute("entity1") = entityText(c->first.kind);
    e.append_attribute("occurrence2") = occurrenceName(c->second.occurrence).c_str();
    e.append_attribute("entity2") = entityText(c->second.kind);
    e.append_attribute("expression") = c->value.expression.c_str();
    e.append_attribute("value") = number(c->value.value).c_str();
    e.append_attribute("minimumEnabled") = c->limits.minimumEnabled;
    e.append_attribute("minimum") = number(c->limits.minimum.value).c_str();
    e.append_attribute("maximumEnabled") = c->limits.maximumEnabled;
    e.append_attribute("maximum") = number(c->limits.maximum.value).c_str();
    e.append_attribute("health") = c->health;
  }
  std::ostringstream out;
  list.print(out, "", pugi::format_raw);
  return out.str();
}

void hostAssemblyComponentDefinitionC::getConstraints(hostCallC& call) {
  call.setResultObject(new hostAssemblyConstraintsC(doc()));
}

// ---- the collection ----

hostAssemblyConstraintsC::hostAssemblyConstraintsC(hostDocumentC& top)
    : hostCollectionC(kHostClass_AssemblyConstraints, &top.app(), &top), m_top(&top) {}

void hostAssemblyConstraintsC::checkAlive() const {
  if (m_top->closed() || !m_top->assemblyState()) throw hostErrorC(E_FAIL, kHostDeletedText);
}

int32_t hostAssemblyConstraintsC::itemCount() const {
  return static_cast<int32_t>(m_top->assemblyState()->constraints.size());
}

hostObjectC* hostAssemblyConstraintsC::itemAt(int32_t index) {
  return constraintObject(*m_top, *m_top->assemblyState()->constraints.all()[static_cast<size_t>(index - 1)]);
}

hostObjectC* hostAssemblyConstraintsC::itemByName(const std::u16string& name) {
  const hostAsmConstraintT c = m_top->assemblyState()->constraints.findByName(hostUtf8(name));
  return c ? constraintObject(*m_top, *c) : nullptr;
}

namespace {

// Records the draft and updates the assembly; the new constraint's object.
hostObjectC* added(hostDocumentC& top, const hostAsmDraftS& draft) {
  hostAssemblyS& a = stateOf(top);
  const hostAsmIdT id = hostCheck(a.constraints.add(draft));
  hostUpdateAssemblyConstraints(top);
  return constraintObject(top, *a.constraints.find(id));
}

}  // namespace

// Entities, offset, the two inferences, two bias points.
void hostAssemblyConstraintsC::AddMateConstraint(hostCallC& call) {
  hostAsmDraftS d;
  d.kind = hostAsmKindE::mate;
  d.first = entityOf(*m_top, call.object<hostObjectC>(0), call.isMissing(3) ? hostInferenceNone : call.i4(3));
  d.second = entityOf(*m_top, call.object<hostObjectC>(1), call.isMissing(4) ? hostInferenceNone : call.i4(4));
  d.value = valueOf(call, 2, hostUnitKindE::length, unitsOf(*m_top));
  d.bias1 = biasOf(call, 5, *m_top, d.first);
  d.bias2 = biasOf(call, 6, *m_top, d.second);
  call.setResultObject(added(*m_top, d));
}

// Entities, offset, two bias points.
void hostAssemblyConstraintsC::AddFlushConstraint(hostCallC& call) {
  hostAsmDraftS d;
  d.kind = hostAsmKindE::flush;
  d.first = entityOf(*m_top, call.object<hostObjectC>(0), hostInferenceNone);
  d.second = entityOf(*m_top, call.object<hostObjectC>(1), hostInferenceNone);
  d.value = valueOf(call, 2, hostUnitKindE::length, unitsOf(*m_top));
  d.bias1 = biasOf(call, 3, *m_top, d.first);
  d.bias2 = biasOf(call, 4, *m_top, d.second);
  call.setResultObject(added(*m_top, d));
}

// Entities, angle, solution (0: directed), reference entity, two bias points.
void hostAssemblyConstraintsC::AddAngleConstraint(hostCallC& call) {
  hostAsmDraftS d;
  d.kind = hostAsmKindE::angle;
  d.first = entityOf(*m_top, call.object<hostObjectC>(0), hostInferenceNone);
  d.second = entityOf(*m_top, call.object<hostObjectC>(1), hostInferenceNone);
  d.value = valueOf(call, 2, hostUnitKindE::angle, unitsOf(*m_top));
  const int32_t solution = call.isMissing(3) ? 0 : call.i4(3);
  d.solution = solution == 0 ? hostAngleDirected : solution;
  if (d.solution != hostAngleDirected && d.solution != hostAngleUndirected && d.solution != hostAngleReferenceVector)
    throw hostErrorC(E_INVALIDARG, "The angle's solution must be 78593, 78594 or 78595");
  if (!call.isMissing(4)) {
    const VARIANT& ref = call.arg(4);
    if (ref.vt != VT_DISPATCH) throw hostErrorC(E_INVALIDARG, "The reference must be an axis, edge or plane");
    d.reference = entityOf(*m_top, call.object<hostObjectC>(4), hostInferenceNone);
  }
  d.bias1 = biasOf(call, 5, *m_top, d.first);
  d.bias2 = biasOf(call, 6, *m_top, d.second);
  call.setResultObject(added(*m_top, d));
}

// ---- constraints ----

hostAssemblyConstraintC::hostAssemblyConstraintC(const hostClassS& cls, hostDocumentC& top, hostAsmIdT id)
    : hostObjectC(cls, &top.app(), &top), m_top(&top), m_id(id) {}

void hostAssemblyConstraintC::checkAlive() const {
  if (!recordOf(*m_top, m_id)) throw hostErrorC(E_FAIL, kHostDeletedText);
}

hostAsmConstraintT hostAssemblyConstraintC::record() const {
  hostAsmConstraintT c = recordOf(*m_top, m_id);
  if (!c) throw hostErrorC(E_FAIL, kHostDeletedText);
  return c;
}

void hostAssemblyConstraintC::Delete(hostCallC&) {
  hostCheck(stateOf(*m_top).constraints.remove(m_id));
  hostUpdateAssemblyConstraints(*m_top);
}

void hostAssemblyConstraintC::getName(hostCallC& call) { call.setResult(hostUtf16(record()->name)); }

void hostAssemblyConstraintC::putName(hostCallC& call) {
  hostCheck(stateOf(*m_top).constraints.setName(m_id, hostUtf8(call.text(0))));
  m_top->markDirty();
}

void hostAssemblyConstraintC::getHealthStatus(hostCallC& call) { call.setResult(record()->health); }

void hostAssemblyConstraintC::getLimits(hostCallC& call) {
  record();
  call.setResultObject(new hostConstraintLimitsC(*m_top, m_id));
}

hostMateConstraintC::hostMateConstraintC(hostDocumentC& top, hostAsmIdT id)
    : hostAssemblyConstraintC(kHostClass_MateConstraint, top, id) {}
hostFlushConstraintC::hostFlushConstraintC(hostDocumentC& top, hostAsmIdT id)
    : hostAssemblyConstraintC(kHostClass_FlushConstraint, top, id) {}
hostAngleConstraintC::hostAngleConstraintC(hostDocumentC& top, hostAsmIdT id)
    : hostAssemblyConstraintC(kHostClass_AngleConstraint, top, id) {}

void hostAngleConstraintC::getAngle(hostCallC& call) {
  record();
  call.setResultObject(new hostAssemblyConstraintParameterC(top(), id(), hostAsmParameterE::value));
}

// ---- limits ----

hostConstraintLimitsC::hostConstraintLimitsC(hostDocumentC& top, hostAsmIdT id)
    : hostObjectC(kHostClass_ConstraintLimits, &top.app(), &top), m_top(&top), m_id(id) {}

void hostConstraintLimitsC::checkAlive() const {
  if (!recordOf(*m_top, m_id)) throw hostErrorC(E_FAIL, kHostDeletedText);
}

void hostConstraintLimitsC::getMaximum(hostCallC& call) {
  call.setResultObject(new hostAssemblyConstraintParameterC(*m_top, m_id, hostAsmParameterE::maximum));
}
void hostConstraintLimitsC::getMinimum(hostCallC& call) {
  call.setResultObject(new hostAssemblyConstraintParameterC(*m_top, m_id, hostAsmParameterE::minimum));
}
void hostConstraintLimitsC::getMaximumEnabled(hostCallC& call) { call.setResult(recordOf(*m_top, m_id)->limits.maximumEnabled); }
void hostConstraintLimitsC::getMinimumEnabled(hostCallC& call) { call.setResult(recordOf(*m_top, m_id)->limits.minimumEnabled); }
void hostConstraintLimitsC::putMaximumEnabled(hostCallC& call) {
  hostCheck(stateOf(*m_top).constraints.setLimitEnabled(m_id, hostAsmParameterE::maximum, call.flag(0)));
  hostUpdateAssemblyConstraints(*m_top);
}
void hostConstraintLimitsC::putMinimumEnabled(hostCallC& call) {
  hostCheck(stateOf(*m_top).constraints.setLimitEnabled(m_id, hostAsmParameterE::minimum, call.flag(0)));
  hostUpdateAssemblyConstraints(*m_top);
}

// ---- parameters ----

hostAssemblyConstraintParameterC::hostAssemblyConstraintParameterC(hostDocumentC& top, hostAsmIdT id, hostAsmParameterE which)
    : hostObjectC(kHostClass_AssemblyConstraintParameter, &top.app(), &top), m_top(&top), m_id(id), m_which(which) {}

void hostAssemblyConstraintParameterC::checkAlive() const {
  if (!recordOf(*m_top, m_id)) throw hostErrorC(E_FAIL, kHostDeletedText);
}

const hostAsmValueS& hostAssemblyConstraintParameterC::current() const {
  const hostAsmConstraintS& c = *recordOf(*m_top, m_id);
  switch (m_which) {
    case hostAsmParameterE::minimum: return c.limits.minimum;
    case hostAsmParameterE::maximum: return c.limits.maximum;
    case hostAsmParameterE::value: break;
  }
  return c.value;
}

hostUnitKindE hostAssemblyConstraintParameterC::kind() const {
  return recordOf(*m_top, m_id)->kind == hostAsmKindE::angle ? hostUnitKindE::angle : hostUnitKindE::length;
}

void hostAssemblyConstraintParameterC::set(const hostAsmValueS& v) {
  hostCheck(stateOf(*m_top).constraints.setParameter(m_id, m_which, v));
  hostUpdateAssemblyConstraints(*m_top);
}

void hostAssemblyConstraintParameterC::getExpression(hostCallC& call) {
  // Kept as the record's text (a record made before a value was set has none: its value's form).
  const hostAsmValueS& v = current();
  call.setResult(hostUtf16(v.expression.empty() ? hostAsmValueOf(v.value, kind(), unitsOf(*m_top)).expression : v.expression));
}

void hostAssemblyConstraintParameterC::putExpression(hostCallC& call) {
  set(hostCheck(hostAsmValue(hostUtf8(call.text(0)), kind(), unitsOf(*m_top))));
}

void hostAssemblyConstraintParameterC::getValue(hostCallC& call) { call.setResult(current().value); }

void hostAssemblyConstraintParameterC::putValue(hostCallC& call) {
  double d = 0.0;
  try {
    d = call.r8(0);
  } catch (const hostErrorC&) {
    throw hostErrorC(E_INVALIDARG, "The value must be a number");
  }
  set(hostAsmValueOf(d, kind(), unitsOf(*m_top)));
}

// ---- assembly options ----

void hostApplicationC::getAssemblyOptions(hostCallC& call) { call.setResultObject(new hostAssemblyOptionsC(*this)); }

hostAssemblyOptionsC::hostAssemblyOptionsC(hostApplicationC& app) : hostObjectC(kHostClass_AssemblyOptions, &app) {}

void hostAssemblyOptionsC::getDeferUpdate(hostCallC& call) { call.setResult(app().deferAssemblyUpdates); }

// Turning deferral off solves what is pending in every open assembly.
void hostAssemblyOptionsC::putDeferUpdate(hostCallC& call) {
  app().deferAssemblyUpdates = call.flag(0);
  if (app().deferAssemblyUpdates) return;
  for (const auto& d : app().documents())
    if (!d->closed() && d->assemblyState() && d->assemblyState()->constraints.hasPending()) hostUpdateAssemblyConstraints(*d, false);
}
