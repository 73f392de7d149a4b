// Assembly constraints over the solver (kernel/asmsolver.h): the constraints collection, mate,
// flush, angle, insert and tangent constraints, their limits and parameters, their save and
// restore, the assembly options.
#include "platform/inventor/model/constraints.h"

#include <algorithm>
#include <cstdio>
#include <pugixml.hpp>
#include <sstream>

#include "platform/inventor/model/application.h"
#include "platform/inventor/store/saveform.h"

// Lets automation callers add, read, edit and delete assembly constraints, and carries them
// through save and reopen. An add call turns two occurrence proxies into solver entities, packs
// them with a value and bias points into a draft, records it and updates the assembly, which moves
// occurrences through an adapter class. The objects handed out hold a document and a constraint id
// and look the record up again when called, so they fail once it is gone. Entities name
// occurrences by 1-based ids into the assembly's constraint paths; a save writes names instead,
// and a restore makes new ids.
extern const hostClassS kHostClass_AssemblyConstraints;
extern const hostClassS kHostClass_MateConstraint;
extern const hostClassS kHostClass_FlushConstraint;
extern const hostClassS kHostClass_AngleConstraint;
extern const hostClassS kHostClass_InsertConstraint;
extern const hostClassS kHostClass_TangentConstraint;
extern const hostClassS kHostClass_ConstraintLimits;
extern const hostClassS kHostClass_AssemblyConstraintParameter;
extern const hostClassS kHostClass_AssemblyOptions;

namespace {

constexpr const char* kEntityText =
    "A constraint joins a face, an edge or a work plane, axis or point seen through an occurrence of this assembly";

// Throws the deleted-object error for a closed document and for one that is not an assembly, so
// callers can use the reference without a check of their own.
hostAssemblyS& stateOf(hostDocumentC& top) {
  if (top.closed() || !top.assemblyState()) throw hostErrorC(E_FAIL, kHostDeletedText);
  return *top.assemblyState();
}

// The units in which expressions without a unit are read. An assembly has no part model to ask and
// starts from the defaults; its length unit replaces the default when it has a factor above zero,
// and the other units stay as they were.
hostDocUnitsS unitsOf(hostDocumentC& top) {
  hostDocUnitsS units = top.partState() ? top.partState()->model.units() : hostDocUnitsS{};
  // An assembly reads bare lengths in the length unit of its units of measure.
  if (top.assemblyState() && hostLengthUnitFactor(top.model().lengthUnits) > 0) units.lengthUnit = top.model().lengthUnits;
  return units;
}

// The solver keeps a matrix as one flat array, column after column: row 0, column 3 lands at index
// 3 * 4 + 0 = 12.
hostAsmMatrixT asmMatrix(const hostMatrixT& m) {
  hostAsmMatrixT out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[static_cast<size_t>(c * 4 + r)] = m[r][c];
  return out;
}

// The reverse of asmMatrix. Both must use the same index formula, or a placement would come back
// transposed after a solve.
hostMatrixT hostMatrix(const hostAsmMatrixT& m) {
  hostMatrixT out{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[r][c] = m[static_cast<size_t>(c * 4 + r)];
  return out;
}

// The assembly's occurrences as the solver sees them: ids index the assembly's constraint paths.
class occurrencesC final : public hostAsmOccurrencesI {
 public:
  // Holds references to the document and its state, so an instance must not outlive them;
  // hostUpdateAssemblyConstraints makes one on the stack for a single update.
  explicit occurrencesC(hostDocumentC& top) : m_top(top), m_state(stateOf(top)) {}

  std::optional<hostAsmPlacementS> placement(uint32_t id) const override {
    const hostOccPathT* path = pathOf(id);
    // No placement is given for id 0, for an id past the list, or for a path whose occurrence has
    // since been removed.
    if (!path || !hostFindOccurrence(m_top, *path)) return std::nullopt;
    hostAsmPlacementS p;
    p.transformation = asmMatrix(hostOccurrenceTransform(m_top, *path));
    // Grounded when an occurrence of the moving body is: a grounded sub-assembly holds its
    // members; a member grounded inside a rigid sub-assembly only holds it there.
    const hostOccPathT body = bodyOf(*path);
    // Tests each prefix of the moving body's path. For a body {A, B} it looks at {A} and then {A,
    // B}, so a grounded parent counts as much as the occurrence that moves.
    for (size_t n = 1; n <= body.size(); ++n) {
      const hostOccurrenceS* o = hostFindOccurrence(m_top, hostOccPathT(body.begin(), body.begin() + static_cast<long>(n)));
      if (o && o->grounded) p.grounded = true;
    }
    return p;
  }

  // A member of a rigid sub-assembly moves the sub-assembly's occurrence with it.
  void setTransformation(uint32_t id, const hostAsmMatrixT& m) override {
    const hostOccPathT* path = pathOf(id);
    if (!path || !hostFindOccurrence(m_top, *path)) return;
    const hostOccPathT body = bodyOf(*path);
    // Equal lengths mean the occurrence moves by itself, so the solver's matrix is set directly.
    if (body.size() == path->size()) {
      hostSetOccurrenceTransform(m_top, *path, hostMatrix(m));
    } else {
      // The motion is the new placement times the inverse of the old one, and the same motion is
      // then applied to the whole body. With no rotation, a member at x = 5 that is to go to x = 8
      // gives a motion of +3, so its sub-assembly at x = 2 goes to x = 5 and the member keeps its
      // place inside it.
      const hostMatrixT motion = hostMultiply(hostMatrix(m), hostRigidInverse(hostOccurrenceTransform(m_top, *path)));
      hostSetOccurrenceTransform(m_top, body, hostMultiply(motion, hostOccurrenceTransform(m_top, body)));
    }
    m_top.markDirty();
  }

 private:
  // The occurrences that move as one with the path's last: down from the top to the first
  // occurrence that is not adjustable (a rigid sub-assembly moves whole), or the whole path.
  hostOccPathT bodyOf(const hostOccPathT& path) const {
    // For a path {A, B, C} where A is adjustable and B is not, n goes from 1 to 2 and stops there,
    // so the body is {A, B} and C moves with B. If A is not adjustable the body is {A}. The
    // minimum below covers an empty path.
    size_t n = 1;
    while (n < path.size()) {
      const hostOccurrenceS* o = hostFindOccurrence(m_top, hostOccPathT(path.begin(), path.begin() + static_cast<long>(n)));
      if (!o || !o->adjustable) break;
      ++n;
    }
    return hostOccPathT(path.begin(), path.begin() + static_cast<long>(std::min(n, path.size())));
  }

  // Ids count from 1 and 0 stands for no occurrence. The pointer goes into a vector that
  // occurrenceIdOf can grow, so it must not be kept across a call that adds a path.
  const hostOccPathT* pathOf(uint32_t id) const {
    if (id == 0 || id > m_state.constraintPaths.size()) return nullptr;
    return &m_state.constraintPaths[id - 1];
  }
  hostDocumentC& m_top;
  hostAssemblyS& m_state;
};

// Gives a path the id it already has, or appends it: with three paths stored, a new one gets id 4.
// Entities keep these ids, so taking a path out of the list or reordering it would make them point
// at other occurrences.
uint32_t occurrenceIdOf(hostAssemblyS& a, const hostOccPathT& path) {
  for (size_t i = 0; i < a.constraintPaths.size(); ++i)
    if (a.constraintPaths[i] == path) return static_cast<uint32_t>(i + 1);
  a.constraintPaths.push_back(path);
  return static_cast<uint32_t>(a.constraintPaths.size());
}

// The solver's entity of a geometry reference of `def` (a part), in the part's space.
hostAsmEntityS entityOfRef(hostDocumentC& def, const hostGeomRefS& r) {
  // Face and edge references read the part's kernel, so `def` must have a part state; both callers
  // check that first. The occurrence and source are left for the caller to fill in.
  hostAsmEntityS e;
  using K = hostGeomRefS::kindE;
  switch (r.kind) {
    case K::plane: e.kind = hostAsmEntityKindE::plane; e.point = r.point; e.direction = r.direction; break;
    case K::axis: e.kind = hostAsmEntityKindE::axis; e.point = r.point; e.direction = r.direction; break;
    case K::point: e.kind = hostAsmEntityKindE::point; e.point = r.point; break;
    case K::face: {
      const hostSurfaceS s = hostCheck(def.partState()->kernel->faceGeometry(r.face));
      // Origin and axis are copied whatever the surface type, and the type then picks the kind.
      // The radius is set for cylinders and spheres alone; other surfaces, such as cones, are
      // refused.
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
      const hostCurveS c = hostCheck(def.partState()->kernel->edgeGeometry(r.edge));
      if (c.type == hostCurveLine || c.type == hostCurveLineSegment) {
        e.kind = hostAsmEntityKindE::axis;
        // A full line carries an origin and a direction, a segment its two ends. A segment from
        // (0, 0, 1) to (0, 0, 5) gives the point (0, 0, 1) and the direction (0, 0, 4), with the
        // length still in it.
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
  return e;
}

// These words begin the saved keys of work geometry, and entityOfKey compares against them.
// Changing one would stop keys in existing files from being found, leaving their entities on the
// saved geometry.
const char* workKindText(hostWorkKindE k) {
  switch (k) {
    case hostWorkKindE::plane: return "workPlane";
    case hostWorkKindE::axis: return "workAxis";
    case hostWorkKindE::point: return "workPoint";
  }
  return "";
}

// The key of an entity within its part that survives a save and a reopen: a face or edge by its
// solid and its 1-based position among that solid's faces or edges (the STEP file keeps the order),
// work geometry by its kind and name. Empty when the entity has none.
std::string sourceOf(hostDocumentC& def, hostObjectC* native, const hostGeomRefS& r) {
  hostKernelC& k = *def.partState()->kernel;
  // Gives the 1-based position of a key in a list; 0 means not found, which the code below turns
  // into an empty source.
  auto position = [](const auto& list, uint32_t key) -> size_t {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].key == key) return i + 1;
    return 0;
  };
  using K = hostGeomRefS::kindE;
  if (r.kind == K::face) {
    const hostFaceH f = k.resolve(r.face);
    const auto body = k.faceBody(f);
    if (!body) return {};
    const auto faces = k.bodyFaces(body.value);
    const size_t i = faces ? position(faces.value, f.key) : 0;
    // The third face of the solid with index 1 becomes "face 1 3". entityOfKey reads the two
    // numbers back in this order.
    return i ? "face " + std::to_string(body.value.index) + " " + std::to_string(i) : std::string();
  }
  if (r.kind == K::edge) {
    const hostEdgeH e = k.resolve(r.edge);
    // The solid is reached through the first of the edge's faces, so an edge without faces gets no
    // key.
    const auto faces = k.edgeFaces(e);
    if (!faces || faces.value.empty()) return {};
    const auto body = k.faceBody(faces.value.front());
    if (!body) return {};
    const auto edges = k.bodyEdges(body.value);
    const size_t i = edges ? position(edges.value, e.key) : 0;
    return i ? "edge " + std::to_string(body.value.index) + " " + std::to_string(i) : std::string();
  }
  // The name is written as it stands, spaces included: a work axis named "Main Axis" becomes
  // "workAxis Main Axis".
  if (auto* w = dynamic_cast<hostWorkFeatureC*>(native)) {
    const hostWorkFeatureS* f = w->model().workFeature(w->id());
    if (f && !f->name.empty()) return std::string(workKindText(f->kind)) + " " + f->name;
  }
  return {};
}

// The solver's entity of a proxy, in its definition's space, as `inference` sees it.
hostAsmEntityS entityOf(hostDocumentC& top, hostObjectC* object, int32_t inference) {
  hostDocumentC* owner = nullptr;
  hostOccPathT path;
  hostObjectC* nativeRaw = nullptr;
  if (!object || !hostProxyOf(object, &owner, &path, &nativeRaw)) throw hostErrorC(E_INVALIDARG, kEntityText);
  // Adopting takes over the reference that came with the native object, so it is released on each
  // of the throws below as well.
  hostRefT<hostObjectC> native = hostRefT<hostObjectC>::adopt(nativeRaw);
  // A path has meaning only from the assembly it starts in, so a proxy from another document is
  // refused.
  if (owner != &top) throw hostErrorC(E_INVALIDARG, kEntityText);
  hostDocumentC* def = nullptr;
  hostGeomRefS r;
  // Whatever makes the native object unusable as geometry, the caller gets the one message that
  // says what a constraint accepts.
  try {
    r = hostGeomRefOf(native.get(), &def);
  } catch (const hostErrorC&) {
    throw hostErrorC(E_INVALIDARG, kEntityText);
  }
  // Constraint geometry has to come from a part: entityOfRef and sourceOf both read the part state
  // without checking it.
  if (!def || !def->partState()) throw hostErrorC(E_INVALIDARG, kEntityText);
  hostAsmEntityS e = entityOfRef(*def, r);
  e.occurrence = occurrenceIdOf(stateOf(top), path);
  e.source = sourceOf(*def, native.get(), r);
  // The inference comes last. The source thus names the geometry that was picked, while the kind
  // may be the inferred one, which is why savedEntity has to try inferences again when it reopens
  // a constraint.
  return hostCheck(hostAsmInferred(e, inference));
}

// An offset or angle argument: a number in database units or an expression with its unit.
hostAsmValueS valueOf(hostCallC& call, size_t i, hostUnitKindE kind, const hostDocUnitsS& units) {
  const VARIANT& v = call.arg(i);
  // Text goes through the expression parser with the document's units, so "25 mm" and a bare "25"
  // are both accepted, the latter in the document's length unit.
  if (v.vt == VT_BSTR) return hostCheck(hostAsmValue(hostUtf8(call.text(i)), kind, units));
  // These types are turned away before any conversion, so an argument left out is reported as
  // missing and not read as some number. COM passes an omitted optional argument as VT_ERROR.
  if (v.vt == VT_EMPTY || v.vt == VT_ERROR || v.vt == VT_NULL || v.vt == VT_DISPATCH)
    throw hostErrorC(E_INVALIDARG, kind == hostUnitKindE::angle ? "An angle is needed" : "An offset is needed");
  double d = 0.0;
  try {
    d = call.r8(i);
  } catch (const hostErrorC&) {
    throw hostErrorC(E_INVALIDARG, "The value must be a number or an expression");
  }
  // A plain number also gets an expression text made for it, so the record holds both forms either
  // way.
  return hostAsmValueOf(d, kind, units);
}

// A bias point, or missing. It is given, and kept, in the space of the part that holds entity `e`
// (the coordinates of `e`'s occurrence's definition), as callers compute it from a pick by the
// inverse of that occurrence's transformation.
std::optional<hostAsmVec3> biasOf(hostCallC& call, size_t i, hostDocumentC&, const hostAsmEntityS&) {
  // The point is returned as read, with no change of space, which is why the document and the
  // entity are unnamed parameters. A missing bias point is normal and gives no value.
  if (call.isMissing(i)) return std::nullopt;
  const VARIANT& v = call.arg(i);
  if (v.vt == VT_EMPTY || v.vt == VT_ERROR) return std::nullopt;
  hostVec3 p;
  try {
    p = hostPointOf(call, i);
  } catch (const hostErrorC&) {
    throw hostErrorC(E_INVALIDARG, "A bias point must be a point");
  }
  return p;
}

// Makes a new object on each call, so reading the same constraint twice gives two objects that
// share one record through its id. The caller takes over the reference.
hostObjectC* constraintObject(hostDocumentC& top, const hostAsmConstraintS& c) {
  switch (c.kind) {
    case hostAsmKindE::mate: return new hostMateConstraintC(top, c.id);
    case hostAsmKindE::flush: return new hostFlushConstraintC(top, c.id);
    case hostAsmKindE::angle: return new hostAngleConstraintC(top, c.id);
    case hostAsmKindE::insert: return new hostInsertConstraintC(top, c.id);
    case hostAsmKindE::tangent: return new hostTangentConstraintC(top, c.id);
  }
  throw hostErrorC(E_FAIL, "Unknown kind of constraint");
}

// Returns null where stateOf would throw, which lets the checkAlive methods ask whether a
// constraint still exists, even after its document was closed.
hostAsmConstraintT recordOf(hostDocumentC& top, hostAsmIdT id) {
  if (top.closed() || !top.assemblyState()) return nullptr;
  return top.assemblyState()->constraints.find(id);
}

// These words are saved in the file and read back by kindOfText. A new kind must be added here, in
// the list there and in constraintObject.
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

// Saved as the entity's kind and matched by entityKindOfText, so the words must stay as they are
// for existing files to open.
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
  // Seventeen significant digits are enough for a double to come back from text unchanged; 0.1 is
  // written as 0.10000000000000001. The longest such text has 24 characters, which fits the buffer
  // with its terminator.
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// An entity's geometry in its occurrence's space as saved: "px py pz dx dy dz radius".
std::string geometryText(const hostAsmEntityS& e) {
  // The order must match the reads in savedEntity. All seven numbers are written for each kind of
  // entity, even where a radius or direction has no use, because the reader refuses a shorter
  // text.
  return number(e.point.x) + " " + number(e.point.y) + " " + number(e.point.z) + " " + number(e.direction.x) + " " +
         number(e.direction.y) + " " + number(e.direction.z) + " " + number(e.radius);
}

std::string pointText(const hostAsmVec3& p) { return number(p.x) + " " + number(p.y) + " " + number(p.z); }

}  // namespace

void hostUpdateAssemblyConstraints(hostDocumentC& top, std::optional<bool> defer) {
  hostAssemblyS& a = stateOf(top);
  occurrencesC occurrences(top);
  // An explicit `defer` wins over the application's option; without one the option decides. The
  // document is marked changed in both cases, since the constraint set may differ even when the
  // solve is put off.
  hostAsmUpdate(a.constraints, occurrences, defer.value_or(top.app().deferAssemblyUpdates));
  top.markDirty();
}

std::string hostAssemblyConstraintsXml(hostDocumentC& doc) {
  const hostAssemblyS* a = doc.assemblyState();
  // No constraints gives empty text, not an empty element.
  if (!a || a->constraints.size() == 0) return {};
  // The occurrence an entity names: the names along its path, joined by "/".
  auto occurrenceName = [&](uint32_t id) {
    // Looks up each prefix of the path and joins the names: an occurrence Bolt inside Frame
    // becomes "Frame/Bolt". Id 0 or an id past the list gives an empty name.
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
  // What finds an entity again on open: its key in the definition and its geometry as last seen.
  auto entityAttributes = [&](pugi::xml_node e, const char* n, const hostAsmEntityS& entity) {
    // pugixml copies attribute names and values, so the temporary strings built here may end with
    // the statement.
    e.append_attribute((std::string("key") + n).c_str()) = entity.source.c_str();
    e.append_attribute((std::string("geometry") + n).c_str()) = geometryText(entity).c_str();
  };
  for (const hostAsmConstraintT& c : a->constraints.all()) {
    pugi::xml_node e = list.append_child("constraint");
    e.append_attribute("kind") = kindText(c->kind);
    e.append_attribute("name") = c->name.c_str();
    e.append_attribute("occurrence1") = occurrenceName(c->first.occurrence).c_str();
    e.append_attribute("entity1") = entityText(c->first.kind);
    e.append_attribute("occurrence2") = occurrenceName(c->second.occurrence).c_str();
    e.append_attribute("entity2") = entityText(c->second.kind);
    // Both the expression and its number are saved, so a restore can take the number as it was
    // without evaluating the text again.
    e.append_attribute("expression") = c->value.expression.c_str();
    e.append_attribute("value") = number(c->value.value).c_str();
    // Limit values are written even while the limit is off, so they are still there when it is
    // turned on after a reopen.
    e.append_attribute("minimumEnabled") = c->limits.minimumEnabled;
    e.append_attribute("minimum") = number(c->limits.minimum.value).c_str();
    e.append_attribute("maximumEnabled") = c->limits.maximumEnabled;
    e.append_attribute("maximum") = number(c->limits.maximum.value).c_str();
    e.append_attribute("health") = c->health;
    entityAttributes(e, "1", c->first);
    entityAttributes(e, "2", c->second);
    e.append_attribute("minimumExpression") = c->limits.minimum.expression.c_str();
    e.append_attribute("maximumExpression") = c->limits.maximum.expression.c_str();
    // Each of these attributes is written for the one kind that uses it.
    if (c->kind == hostAsmKindE::angle) e.append_attribute("solution") = c->solution;
    if (c->kind == hostAsmKindE::insert) e.append_attribute("aligned") = c->insertAligned;
    if (c->kind == hostAsmKindE::tangent) e.append_attribute("inside") = c->tangentInside;
    if (c->reference) {
      e.append_attribute("occurrence3") = occurrenceName(c->reference->occurrence).c_str();
      e.append_attribute("entity3") = entityText(c->reference->kind);
      entityAttributes(e, "3", *c->reference);
    }
    // Bias points still to act (a constraint saved before its first solve).
    if (c->bias1 && !c->biasUsed) e.append_attribute("bias1") = pointText(*c->bias1).c_str();
    if (c->bias2 && !c->biasUsed) e.append_attribute("bias2") = pointText(*c->bias2).c_str();
  }
  std::ostringstream out;
  // Printing the node and not the document leaves out the XML declaration, and the raw format adds
  // no line breaks or indentation, so the text can be placed inside another document.
  list.print(out, "", pugi::format_raw);
  return out.str();
}

namespace {

std::optional<hostAsmKindE> kindOfText(std::string_view t) {
  // Compares against kindText, so the words are defined in one place for writing and reading.
  // Unknown text gives no value, and the restore turns that into an error.
  for (hostAsmKindE k :
       {hostAsmKindE::mate, hostAsmKindE::flush, hostAsmKindE::angle, hostAsmKindE::insert, hostAsmKindE::tangent})
    if (t == kindText(k)) return k;
  return std::nullopt;
}

std::optional<hostAsmEntityKindE> entityKindOfText(std::string_view t) {
  for (hostAsmEntityKindE k : {hostAsmEntityKindE::plane, hostAsmEntityKindE::axis, hostAsmEntityKindE::point,
                               hostAsmEntityKindE::cylinder, hostAsmEntityKindE::sphere})
    if (t == entityText(k)) return k;
  return std::nullopt;
}

// The occurrence path of a saved occurrence name (the names along the path joined by "/").
std::optional<hostOccPathT> pathOfName(hostDocumentC& top, const std::u16string& name) {
  // Walks down one name at a time. For "Frame/Bolt" it finds Frame in the top assembly, steps into
  // Frame's definition and looks for Bolt there; the path collects the keys found on the way.
  hostOccPathT path;
  hostDocumentC* level = &top;
  size_t from = 0;
  while (true) {
    const size_t slash = name.find(u'/', from);
    const std::u16string step = name.substr(from, slash == std::u16string::npos ? std::u16string::npos : slash - from);
    // A name with further steps below a part, or below an occurrence without a definition, leads
    // nowhere and gives no path.
    if (!level || !level->assemblyState()) return std::nullopt;
    const hostOccurrenceS* found = nullptr;
    for (const hostOccurrenceS& o : level->assemblyState()->occurrences)
      if (o.name == step) found = &o;
    if (!found) return std::nullopt;
    path.push_back(found->key);
    level = found->definition.get();
    if (slash == std::u16string::npos) return path;
    from = slash + 1;
  }
}

// The entity a key names in the part `def`, in the part's space; none when the part no longer has it.
std::optional<hostAsmEntityS> entityOfKey(hostDocumentC& def, const std::string& key) {
  // An entity without a key was saved with an empty source; it gets no lookup and stays on its
  // saved geometry.
  if (!def.partState() || key.empty()) return std::nullopt;
  hostKernelC& k = *def.partState()->kernel;
  const hostPartModelC& model = def.partState()->model;
  std::istringstream in(key);
  std::string what;
  in >> what;
  try {
    if (what == "face" || what == "edge") {
      size_t body = 0, index = 0;
      // Positions in a key count from 1. A zero is refused here because the subtractions below
      // would wrap around on it.
      if (!(in >> body >> index) || body == 0 || index == 0) return std::nullopt;
      const auto bodies = k.bodies();
      // The part may have changed since the save and have fewer solids, faces or edges than the
      // key expects; that counts as not found.
      if (!bodies || body > bodies.value.size()) return std::nullopt;
      if (what == "face") {
        const auto faces = k.bodyFaces(bodies.value[body - 1]);
        if (!faces || index > faces.value.size()) return std::nullopt;
        // Going through entityOfRef gives the geometry as the part has it now, so a face that has
        // moved since the save is seen at its new place.
        return entityOfRef(def, hostGeomRefS::ofFace(faces.value[index - 1]));
      }
      const auto edges = k.bodyEdges(bodies.value[body - 1]);
      if (!edges || index > edges.value.size()) return std::nullopt;
      return entityOfRef(def, hostGeomRefS::ofEdge(edges.value[index - 1]));
    }
    std::string name;
    // Takes the rest of the key as the name, so that names with spaces stay whole; reading with >>
    // would stop at the first space.
    std::getline(in >> std::ws, name);
    for (hostWorkKindE kind : {hostWorkKindE::plane, hostWorkKindE::axis, hostWorkKindE::point}) {
      if (what != workKindText(kind)) continue;
      // Work geometry is matched by kind and name together, so a plane and an axis may share a
      // name. The first match is used.
      for (hostIdT id : model.workFeatures(kind)) {
        const hostWorkFeatureS* f = model.workFeature(id);
        if (!f || f->name != name) continue;
        if (kind == hostWorkKindE::plane) {
          const hostFrameS p = hostCheck(model.workPlaneFrame(id));
          return entityOfRef(def, hostGeomRefS::ofPlane(p.origin, p.normal()));
        }
        if (kind == hostWorkKindE::axis) {
          const hostFrameS a = hostCheck(model.workAxis(id));
          return entityOfRef(def, hostGeomRefS::ofAxis(a.origin, a.xAxis));
        }
        return entityOfRef(def, hostGeomRefS::ofPoint(hostCheck(model.workPoint(id))));
      }
    }
  } catch (const hostErrorC&) {
    // Geometry a constraint cannot take: the entity as saved.
  }
  return std::nullopt;
}

// One saved entity: found again by its key in the occurrence's definition (through the inference
// that gives the saved kind), else its saved geometry.
hostAsmEntityS savedEntity(hostDocumentC& top, const std::u16string& occurrence, const std::string& kind,
                           const std::string& key, const std::string& geometry, const std::string& what) {
  // An occurrence that cannot be found, an unknown kind and unreadable geometry are errors that
  // stop the restore. A key that finds nothing is not: the saved geometry is then used.
  const auto path = pathOfName(top, occurrence);
  if (!path)
    throw hostErrorC(E_FAIL,
                     what + " joins the occurrence \"" + hostUtf8(occurrence) + "\", which the assembly does not have");
  const auto k = entityKindOfText(kind);
  if (!k) throw hostErrorC(E_FAIL, what + " joins an entity of unknown kind \"" + kind + "\"");
  hostAsmEntityS e;
  e.kind = *k;
  // The key is kept even if it finds nothing now, so the next save writes it again.
  e.source = key;
  std::istringstream in(geometry);
  // The saved geometry is read before the lookup and must be complete even when the key will
  // replace it, since it is the fallback.
  if (!(in >> e.point.x >> e.point.y >> e.point.z >> e.direction.x >> e.direction.y >> e.direction.z >> e.radius))
    throw hostErrorC(E_FAIL, what + " has no readable geometry");
  const hostOccurrenceS* o = hostFindOccurrence(top, *path);
  if (o && o->definition)
    if (const auto found = entityOfKey(*o->definition, key))
      for (int32_t inference : {hostInferenceNone, hostInferenceLine, hostInferencePoint}) {
        // The first inference that yields the saved kind wins. If the key finds a cylinder but the
        // saved kind is axis, the plain view does not match and the line and point inferences are
        // tried in turn. If none matches, the saved numbers stand.
        const auto seen = hostAsmInferred(*found, inference);
        if (seen && seen.value.kind == e.kind) {
          e.point = seen.value.point;
          e.direction = seen.value.direction;
          e.radius = seen.value.radius;
          break;
        }
      }
  // Ids are not saved, so the path gets its id afresh in this session's list.
  e.occurrence = occurrenceIdOf(stateOf(top), *path);
  return e;
}

std::optional<hostAsmVec3> savedPoint(const std::string& text, const std::string& what) {
  // Empty text is the usual case, as bias points are saved only until they have been used. Text
  // that is present but incomplete is an error.
  if (text.empty()) return std::nullopt;
  hostAsmVec3 p;
  std::istringstream in(text);
  if (!(in >> p.x >> p.y >> p.z)) throw hostErrorC(E_FAIL, what + " has a bias point that cannot be read");
  return p;
}

}  // namespace

void hostRestoreAssemblyConstraints(hostDocumentC& doc, const std::vector<hostSavedConstraintS>& saved) {
  // Nothing saved or no assembly state means nothing to do, so this can be called for a part as
  // well.
  if (saved.empty() || !doc.assemblyState()) return;
  hostAssemblyS& a = stateOf(doc);
  const hostDocUnitsS units = unitsOf(doc);
  for (const hostSavedConstraintS& q : saved) {
    // An older form names no geometry: such constraints are not restored, as before.
    if (q.geometry1.empty() && q.key1.empty()) continue;
    const std::string what = "The constraint \"" + hostUtf8(q.name) + "\"";
    const auto kind = kindOfText(q.kind);
    if (!kind) throw hostErrorC(E_FAIL, what + " is of an unknown kind \"" + q.kind + "\"");
    hostAsmDraftS d;
    d.kind = *kind;
    d.name = hostUtf8(q.name);
    d.first = savedEntity(doc, q.occurrence1, q.entity1, q.key1, q.geometry1, what);
    d.second = savedEntity(doc, q.occurrence2, q.entity2, q.key2, q.geometry2, what);
    // The saved number is taken as it is and the expression is kept as text beside it, so
    // reopening does not evaluate the expression.
    d.value = {q.expression, q.value};
    // A solution of 0 is read as directed, the same rule AddAngleConstraint follows.
    d.solution = q.solution == 0 ? hostAngleDirected : q.solution;
    // The occurrence name tells whether there was a reference entity; an empty one leaves the
    // reference out.
    if (!q.occurrence3.empty()) d.reference = savedEntity(doc, q.occurrence3, q.entity3, q.key3, q.geometry3, what);
    d.insertAligned = q.aligned;
    d.tangentInside = q.inside;
    d.bias1 = savedPoint(q.bias1, what);
    d.bias2 = savedPoint(q.bias2, what);
    const auto added = a.constraints.add(d);
    if (!added) throw hostErrorC(E_FAIL, what + " cannot be restored: " + added.message);
    const hostAsmIdT id = added.value;
    const hostUnitKindE unit = d.kind == hostAsmKindE::angle ? hostUnitKindE::angle : hostUnitKindE::length;
    auto limit = [&](hostAsmParameterE which, bool enabled, const std::string& expression, double value) {
      // A limit that is off and has no expression was never given a value, so the new constraint
      // keeps its default.
      if (!enabled && expression.empty()) return;
      // A limit saved without an expression gets text made from its number, while the number
      // itself is kept as saved.
      hostAsmValueS v{expression.empty() ? hostAsmValueOf(value, unit, units).expression : expression, value};
      hostCheck(a.constraints.setParameter(id, which, v));
      // The value goes in before the limit is turned on, so the limit is not enabled with the
      // default value.
      if (enabled) hostCheck(a.constraints.setLimitEnabled(id, which, true));
    };
    limit(hostAsmParameterE::minimum, q.minimumEnabled, q.minimumExpression, q.minimum);
    limit(hostAsmParameterE::maximum, q.maximumEnabled, q.maximumExpression, q.maximum);
    // Solved when saved: its health as saved, nothing to solve; else pending as it was.
    if (q.health != hostHealthUnknown) a.constraints.setSolved(id, q.health, true);
  }
}

void hostAssemblyComponentDefinitionC::getConstraints(hostCallC& call) {
  call.setResultObject(new hostAssemblyConstraintsC(doc()));
}

// ---- the collection ----

hostAssemblyConstraintsC::hostAssemblyConstraintsC(hostDocumentC& top)
    : hostCollectionC(kHostClass_AssemblyConstraints, &top.app(), &top), m_top(&top) {}

// The methods below use the assembly state without checking it, so this check has to pass before
// they are called.
void hostAssemblyConstraintsC::checkAlive() const {
  if (m_top->closed() || !m_top->assemblyState()) throw hostErrorC(E_FAIL, kHostDeletedText);
}

int32_t hostAssemblyConstraintsC::itemCount() const {
  return static_cast<int32_t>(m_top->assemblyState()->constraints.size());
}

// Positions count from 1 and must not exceed itemCount(). They follow the order of the solver's
// list, so removing a constraint can change the position of others.
hostObjectC* hostAssemblyConstraintsC::itemAt(int32_t index) {
  return constraintObject(*m_top, *m_top->assemblyState()->constraints.all()[static_cast<size_t>(index - 1)]);
}

hostObjectC* hostAssemblyConstraintsC::itemByName(const std::u16string& name) {
  // Constraint names are kept as UTF-8 in the records, while callers use UTF-16. An unknown name
  // gives null.
  const hostAsmConstraintT c = m_top->assemblyState()->constraints.findByName(hostUtf8(name));
  return c ? constraintObject(*m_top, *c) : nullptr;
}

namespace {

// Records the draft and updates the assembly; the new constraint's object.
hostObjectC* added(hostDocumentC& top, const hostAsmDraftS& draft) {
  hostAssemblyS& a = stateOf(top);
  // If the solver refuses the draft, this throws before the update, so no occurrence has moved.
  // The record is fetched by id after the update to make the result.
  const hostAsmIdT id = hostCheck(a.constraints.add(draft));
  hostUpdateAssemblyConstraints(top);
  return constraintObject(top, *a.constraints.find(id));
}

}  // namespace

namespace {

// A draft between the entities of arguments 0 and 1 (with their inferences), its value at argument
// `valueAt` and its two bias points from argument `biasAt` on.
hostAsmDraftS draftOf(hostCallC& call, hostDocumentC& top, hostAsmKindE kind, size_t valueAt, hostUnitKindE unit,
                      size_t biasAt, int32_t inference1 = hostInferenceNone, int32_t inference2 = hostInferenceNone) {
  // The positions differ by method. A mate has its value at argument 2, inferences at 3 and 4 and
  // bias points at 5 and 6; an insert has a flag at 2, its value at 3 and bias points at 4 and 5.
  hostAsmDraftS d;
  d.kind = kind;
  d.first = entityOf(top, call.object<hostObjectC>(0), inference1);
  d.second = entityOf(top, call.object<hostObjectC>(1), inference2);
  d.value = valueOf(call, valueAt, unit, unitsOf(top));
  d.bias1 = biasOf(call, biasAt, top, d.first);
  d.bias2 = biasOf(call, biasAt + 1, top, d.second);
  return d;
}

}  // namespace

// Entities, offset, the two inferences, two bias points.
void hostAssemblyConstraintsC::AddMateConstraint(hostCallC& call) {
  const hostAsmDraftS d = draftOf(call, *m_top, hostAsmKindE::mate, 2, hostUnitKindE::length, 5,
                                  call.isMissing(3) ? hostInferenceNone : call.i4(3),
                                  call.isMissing(4) ? hostInferenceNone : call.i4(4));
  call.setResultObject(added(*m_top, d));
}

// Entities, offset, two bias points.
void hostAssemblyConstraintsC::AddFlushConstraint(hostCallC& call) {
  call.setResultObject(added(*m_top, draftOf(call, *m_top, hostAsmKindE::flush, 2, hostUnitKindE::length, 3)));
}

// Entities, angle, solution (0: directed), reference entity, two bias points.
void hostAssemblyConstraintsC::AddAngleConstraint(hostCallC& call) {
  hostAsmDraftS d = draftOf(call, *m_top, hostAsmKindE::angle, 2, hostUnitKindE::angle, 5);
  const int32_t solution = call.isMissing(3) ? 0 : call.i4(3);
  // An omitted solution and an explicit 0 both mean directed. Other values are checked before
  // added() is called, so a wrong one records no constraint.
  d.solution = solution == 0 ? hostAngleDirected : solution;
  if (d.solution != hostAngleDirected && d.solution != hostAngleUndirected && d.solution != hostAngleReferenceVector)
    throw hostErrorC(E_INVALIDARG, "The angle's solution must be 78593, 78594 or 78595");
  if (!call.isMissing(4)) {
    const VARIANT& ref = call.arg(4);
    if (ref.vt != VT_DISPATCH) throw hostErrorC(E_INVALIDARG, "The reference must be an axis, edge or plane");
    // The reference goes through the same steps as the two joined entities, so it too must be
    // geometry seen through an occurrence of this assembly.
    d.reference = entityOf(*m_top, call.object<hostObjectC>(4), hostInferenceNone);
  }
  call.setResultObject(added(*m_top, d));
}

// Entities (circular edges or axes), axes opposed, distance, two bias points.
void hostAssemblyConstraintsC::AddInsertConstraint(hostCallC& call) {
  hostAsmDraftS d = draftOf(call, *m_top, hostAsmKindE::insert, 3, hostUnitKindE::length, 4);
  // The caller says whether the axes are opposed and the record says whether they are aligned, so
  // the flag is turned round here and again in getAxesOpposed.
  d.insertAligned = !call.flag(2);
  call.setResultObject(added(*m_top, d));
}

// Entities, inside tangency, offset, two bias points.
void hostAssemblyConstraintsC::AddTangentConstraint(hostCallC& call) {
  hostAsmDraftS d = draftOf(call, *m_top, hostAsmKindE::tangent, 3, hostUnitKindE::length, 4);
  d.tangentInside = call.flag(2);
  call.setResultObject(added(*m_top, d));
}

// ---- constraints ----

hostAssemblyConstraintC::hostAssemblyConstraintC(const hostClassS& cls, hostDocumentC& top, hostAsmIdT id)
    : hostObjectC(cls, &top.app(), &top), m_top(&top), m_id(id) {}

void hostAssemblyConstraintC::checkAlive() const {
  if (!recordOf(*m_top, m_id)) throw hostErrorC(E_FAIL, kHostDeletedText);
}

// Fetches the record afresh on each call and throws if it is gone, so the methods that use it need
// no null check.
hostAsmConstraintT hostAssemblyConstraintC::record() const {
  hostAsmConstraintT c = recordOf(*m_top, m_id);
  if (!c) throw hostErrorC(E_FAIL, kHostDeletedText);
  return c;
}

void hostAssemblyConstraintC::Delete(hostCallC&) {
  // Removal is followed by an update, so that the assembly is worked out without this constraint.
  // Other objects with the same id fail from then on.
  hostCheck(stateOf(*m_top).constraints.remove(m_id));
  hostUpdateAssemblyConstraints(*m_top);
}

void hostAssemblyConstraintC::getName(hostCallC& call) { call.setResult(hostUtf16(record()->name)); }

void hostAssemblyConstraintC::putName(hostCallC& call) {
  // A name has no effect on positions, so the document is marked changed without a solve.
  hostCheck(stateOf(*m_top).constraints.setName(m_id, hostUtf8(call.text(0))));
  m_top->markDirty();
}

void hostAssemblyConstraintC::getHealthStatus(hostCallC& call) { call.setResult(record()->health); }

void hostAssemblyConstraintC::getLimits(hostCallC& call) {
  // Called for its check alone: it throws if the constraint is gone, before a limits object is
  // made for it.
  record();
  call.setResultObject(new hostConstraintLimitsC(*m_top, m_id));
}

void hostAssemblyConstraintC::getOffset(hostCallC& call) {
  record();
  // The parameter object keeps the id and which of the values it stands for, not the number, so it
  // shows later changes too.
  call.setResultObject(new hostAssemblyConstraintParameterC(*m_top, m_id, hostAsmParameterE::value));
}

hostMateConstraintC::hostMateConstraintC(hostDocumentC& top, hostAsmIdT id)
    : hostAssemblyConstraintC(kHostClass_MateConstraint, top, id) {}
hostFlushConstraintC::hostFlushConstraintC(hostDocumentC& top, hostAsmIdT id)
    : hostAssemblyConstraintC(kHostClass_FlushConstraint, top, id) {}
hostAngleConstraintC::hostAngleConstraintC(hostDocumentC& top, hostAsmIdT id)
    : hostAssemblyConstraintC(kHostClass_AngleConstraint, top, id) {}
hostInsertConstraintC::hostInsertConstraintC(hostDocumentC& top, hostAsmIdT id)
    : hostAssemblyConstraintC(kHostClass_InsertConstraint, top, id) {}
hostTangentConstraintC::hostTangentConstraintC(hostDocumentC& top, hostAsmIdT id)
    : hostAssemblyConstraintC(kHostClass_TangentConstraint, top, id) {}

void hostInsertConstraintC::getAxesOpposed(hostCallC& call) { call.setResult(!record()->insertAligned); }
void hostTangentConstraintC::getInsideTangency(hostCallC& call) { call.setResult(record()->tangentInside); }

// Entities, offset, two bias points: a flush of the entities in the mate's place, solved. The mate
// is gone afterwards; the flush is named as a new one.
void hostMateConstraintC::ConvertToFlushConstraint(hostCallC& call) {
  record();
  // All arguments are read and checked before the set is changed, so a wrong one leaves the mate
  // as it was.
  const hostAsmEntityS first = entityOf(top(), call.object<hostObjectC>(0), hostInferenceNone);
  const hostAsmEntityS second = entityOf(top(), call.object<hostObjectC>(1), hostInferenceNone);
  const hostAsmValueS offset = valueOf(call, 2, hostUnitKindE::length, unitsOf(top()));
  const auto bias1 = biasOf(call, 3, top(), first);
  const auto bias2 = biasOf(call, 4, top(), second);
  hostAssemblyS& a = stateOf(top());
  // The mate's id is gone after this, so further calls on this object fail; the caller goes on
  // with the flush returned below.
  const hostAsmIdT flush = hostCheck(a.constraints.convertMateToFlush(id(), first, second, offset, bias1, bias2));
  hostUpdateAssemblyConstraints(top());
  call.setResultObject(constraintObject(top(), *a.constraints.find(flush)));
}

void hostAngleConstraintC::getAngle(hostCallC& call) {
  record();
  call.setResultObject(new hostAssemblyConstraintParameterC(top(), id(), hostAsmParameterE::value));
}

// ---- limits ----

hostConstraintLimitsC::hostConstraintLimitsC(hostDocumentC& top, hostAsmIdT id)
    : hostObjectC(kHostClass_ConstraintLimits, &top.app(), &top), m_top(&top), m_id(id) {}

// The getters for the enabled flags use the record without a null check and rely on this check
// having passed.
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
  // Turning a limit on or off can change the positions allowed, so the assembly is updated as
  // after a change of value.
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

// The reference points into the record, so read it before a call that changes or removes the
// constraint.
const hostAsmValueS& hostAssemblyConstraintParameterC::current() const {
  const hostAsmConstraintS& c = *recordOf(*m_top, m_id);
  switch (m_which) {
    case hostAsmParameterE::minimum: return c.limits.minimum;
    case hostAsmParameterE::maximum: return c.limits.maximum;
    case hostAsmParameterE::value: break;
  }
  return c.value;
}

// The unit follows the constraint, not the parameter: the minimum and maximum of an angle
// constraint are angles too, and all other kinds use lengths.
hostUnitKindE hostAssemblyConstraintParameterC::kind() const {
  return recordOf(*m_top, m_id)->kind == hostAsmKindE::angle ? hostUnitKindE::angle : hostUnitKindE::length;
}

// Both setters end here, so a new expression and a new number are checked by the solver and
// followed by an update in the same way.
void hostAssemblyConstraintParameterC::set(const hostAsmValueS& v) {
  hostCheck(stateOf(*m_top).constraints.setParameter(m_id, m_which, v));
  hostUpdateAssemblyConstraints(*m_top);
}

void hostAssemblyConstraintParameterC::getExpression(hostCallC& call) {
  // Kept as the record's text (a record made before a value was set has none: its value's form).
  const hostAsmValueS& v = current();
  call.setResult(hostUtf16(v.expression.empty() ? hostAsmValueOf(v.value, kind(), unitsOf(*m_top)).expression : v.expression));
}

// Text that cannot be read in the constraint's kind of unit throws before set() is reached, so the
// old value stays.
void hostAssemblyConstraintParameterC::putExpression(hostCallC& call) {
  set(hostCheck(hostAsmValue(hostUtf8(call.text(0)), kind(), unitsOf(*m_top))));
}

// The number is in database units, whatever unit the expression was written in.
void hostAssemblyConstraintParameterC::getValue(hostCallC& call) { call.setResult(current().value); }

void hostAssemblyConstraintParameterC::putValue(hostCallC& call) {
  double d = 0.0;
  try {
    // Failed conversions are reported with a message about the value. The number is then taken in
    // database units and gets a new expression, which replaces the old text.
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
  // The option belongs to the application and so holds for all its documents. It is stored before
  // the loop, and turning deferral on ends here without touching an assembly.
  app().deferAssemblyUpdates = call.flag(0);
  if (app().deferAssemblyUpdates) return;
  // Closed documents are passed over because stateOf would throw on them and end the loop early.
  // Assemblies with nothing pending are skipped too, since an update would mark them as changed.
  for (const auto& d : app().documents())
    if (!d->closed() && d->assemblyState() && d->assemblyState()->constraints.hasPending()) hostUpdateAssemblyConstraints(*d, false);
}
