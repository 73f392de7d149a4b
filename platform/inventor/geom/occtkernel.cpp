// The OCCT kernel: lazy evaluation of the feature journal, cached per feature prefix, and the
// topology answers (bodies, faces, edges, features' faces).
#include <BRep_Builder.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Compound.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include "platform/inventor/geom/occtkernel.h"
#include "platform/inventor/geom/shapeimpl.h"

namespace {

// Queries on the feature journal are answered from a cache with one step per feature, and the last
// step's body is the current part. Each query first calls ensure(), which re-evaluates the journal
// only when the model's state key has changed. A step starts from the previous step's body.
// prepare() then either finishes it or leaves a tool with named faces, which build() combines with
// that body in a boolean. Faces and edges are looked up by key in the current body, so handles can
// outlive a rebuild.
template <class T>
hostResultT<T> gone() {
  return hostResultT<T>::failure(hostStatusE::deleted, "The object has been deleted");
}

// The explorer searches at any depth, so a compound of solids counts as well as a bare solid. A
// compound holding only faces, or nothing, does not.
bool hasSolid(const TopoDS_Shape& s) {
  if (s.IsNull()) return false;
  TopExp_Explorer ex(s, TopAbs_SOLID);
  return ex.More();
}

}  // namespace

// The cache starts empty rather than null, because ensure() and the queries dereference m_cache
// without a check.
hostOcctKernelC::hostOcctKernelC(const hostPartModelC& part) : m_part(part), m_cache(std::make_shared<hostCacheS>()) {}

std::unique_ptr<hostKernelC> hostMakeOcctKernel(const hostPartModelC& part) {
  return std::make_unique<hostOcctKernelC>(part);
}

// ---- evaluation ----

std::shared_ptr<hostStepS> hostOcctKernelC::startStep(const hostFeatureS& feature, const hostResolvedFeatureS& r,
                                                      const hostStepS* previous) {
  auto step = std::make_shared<hostStepS>();
  step->feature = feature.id;
  step->signature = r.signature();
  // Each step built gets a new number, even when its result equals an earlier one, so the last
  // step's number can stand for the state of the whole part.
  step->revision = ++m_revisions;
  // The body is inherited before anything can fail: a suppressed or failed feature then passes the
  // earlier body on to the features after it.
  if (previous) step->body = previous->body;
  if (r.suppressed)
    step->health = hostHealthSuppressed;
  else if (!r.error.empty())
    hostFailStep(step, r.error);
  return step;
}

// Does everything short of the boolean. out.ready becomes true only when a boolean with the
// previous body remains to be done; otherwise the returned step is final, whether it failed, was
// suppressed or is complete.
std::shared_ptr<hostStepS> hostOcctKernelC::prepare(const hostFeatureS& feature, const hostStepS* previous,
                                                    preparedS& out) {
  out.resolved = hostResolveFeature(m_part, feature);
  const hostResolvedFeatureS& r = out.resolved;
  auto step = startStep(feature, r, previous);
  if (step->health != hostHealthOk) return step;
  auto fail = [&](std::string why) { return hostFailStep(step, std::move(why)); };
  // A cosmetic thread makes no geometry: the body stays, the thread is recorded on its face.
  if (r.kind == hostFeatureKindE::thread) {
    // The face is looked up in the body before this feature, so a face that an earlier feature has
    // removed puts the thread in error.
    if (!step->body || !step->body->faceByKey.count(r.threadFace)) return fail("the face of the thread is gone");
    if (r.thread) step->threads.emplace(r.threadFace, *r.thread);
    return step;
  }

  // Fillets and chamfers change the body itself: no tool, no boolean.
  if (hostIsBlend(r.kind)) {
    auto blended = hostBuildBlend(r, step->body.get(), m_part.units(), m_names);
    if (!blended) return fail(blended.message);
    step->body = std::move(blended.value);
    return step;
  }

  // The tool a creation check or an earlier evaluation built, while its inputs are the same.
  auto& cached = m_tools[feature.id];
  hostResultT<hostToolS> built;
  if (cached.first == step->signature && !cached.second.shape.IsNull()) {
    built = hostResultT<hostToolS>::success(cached.second);
  } else {
    switch (r.kind) {
      case hostFeatureKindE::extrude: built = hostBuildExtrudeTool(r); break;
      case hostFeatureKindE::revolve: built = hostBuildRevolveTool(r); break;
      case hostFeatureKindE::loft: built = hostBuildLoftTool(r); break;
      case hostFeatureKindE::base: built = hostBuildBaseTool(r); break;
      case hostFeatureKindE::hole: built = hostBuildHoleTool(r); break;
      case hostFeatureKindE::fillet:
      case hostFeatureKindE::chamfer:
      case hostFeatureKindE::thread: break;  // above: no tool
      case hostFeatureKindE::circularPattern:
      case hostFeatureKindE::rectangularPattern: return fail("a pattern has no tool of its own");
    }
    // Only a success replaces the entry. After a failed build the older tool stays under its older
    // signature, and is used again if the inputs return to those values.
    if (built) cached = {step->signature, built.value};
  }
  if (!built) return fail(built.message);
  const TopoDS_Shape& tool = built.value.shape;
  // A builder can succeed and still yield a shape without a solid, which must not reach the
  // boolean or become the body.
  if (!hasSolid(tool)) return fail("the feature makes no solid");
  step->tool = tool;

  // The tool's faces: named after what generated them, else by position.
  TopTools_IndexedMapOfShape& toolFaces = out.toolFaces;
  // The map numbers faces from 1 and holds each once, while the vectors beside it count from 0:
  // face i has its name and key at i - 1.
  TopExp::MapShapes(tool, TopAbs_FACE, toolFaces);
  std::vector<std::string> toolNames(static_cast<size_t>(toolFaces.Extent()));
  for (const auto& [face, name] : built.value.faceNames) {
    const int i = toolFaces.FindIndex(face);
    // FindIndex gives 0 for a face that is not part of the tool, and that name is dropped. When
    // two names are given for one face, the first stays.
    if (i > 0 && toolNames[static_cast<size_t>(i - 1)].empty()) toolNames[static_cast<size_t>(i - 1)] = name;
  }
  std::vector<uint32_t>& toolKeys = out.toolKeys;
  for (int i = 1; i <= toolFaces.Extent(); ++i) {
    std::string& n = toolNames[static_cast<size_t>(i - 1)];
    if (n.empty()) n = std::to_string(i);
    // The feature id keeps equal face names of different features apart: in feature 12, a face
    // named "side1.2" becomes "f12.side1.2", and an unnamed third face becomes "f12.3". Passing
    // the id also records the creator that featureFaces() and faceFeature() ask for later.
    toolKeys.push_back(m_names.intern("f" + std::to_string(feature.id) + "." + n, feature.id));
  }
  hostRecordToolThreads(built.value, toolFaces, toolKeys, step->threads);
  step->toolNames = std::move(toolNames);

  const hostBodyIndexS* base = previous && previous->body ? previous->body.get() : nullptr;
  // With no solid to work on, a join makes the tool itself the body and needs no boolean. This
  // covers the first feature as well as a body that earlier features left without solids.
  if (!base || base->solids.empty()) {
    if (r.operation != hostOperationJoin) return fail("there is no body to cut or intersect");
    step->body = hostIndexBody(tool, toolKeys, m_names);
    return step;
  }
  // Set last, so that build() can rely on a previous step with a body, a tool holding a solid, and
  // filled face maps.
  out.ready = true;
  return step;
}

std::shared_ptr<const hostStepS> hostOcctKernelC::build(const hostFeatureS& feature, const hostStepS* previous) {
  preparedS prepared;
  const std::shared_ptr<hostStepS> step = prepare(feature, previous, prepared);
  if (!prepared.ready) return step;
  const hostResolvedFeatureS& r = prepared.resolved;
  const TopoDS_Shape& tool = step->tool;
  auto fail = [&](std::string why) { return hostFailStep(step, std::move(why)); };
  // No null check is needed: prepare() sets ready only when the previous step has a body.
  const hostBodyIndexS* base = previous->body.get();
  TopTools_ListOfShape arguments, tools;
  arguments.Append(base->shape);
  tools.Append(tool);
  const hostBooleanS b = hostBoolean(r.operation, arguments, tools, hostFeatureText(feature));
  if (!b) return fail(b.why);
  try {
    const TopoDS_Shape result = b.op->Shape();
    // Each operand's face map goes with its own key list, in matching order, so that the result's
    // faces can be named after the faces they came from. A wrong pairing would give faces the keys
    // of others.
    const std::vector<uint32_t> keys = hostNameResultFaces(
        *b.op, result, {{&base->faces, &base->faceKeys}, {&prepared.toolFaces, &prepared.toolKeys}}, m_names, feature.id);
    // Assigned only once naming and indexing are through. If either raises, the step still holds
    // the body inherited from the previous feature.
    step->body = hostIndexBody(result, keys, m_names);
  } catch (const Standard_Failure& e) {
    return fail(std::string("the boolean operation failed: ") + e.GetMessageString());
  }
  return step;
}

void hostOcctKernelC::ensure() {
  const std::shared_ptr<const void> state = m_part.stateKey();
  // The keys are compared by pointer identity, so repeated queries on an unchanged model cost one
  // comparison.
  if (m_cache->modelState == state) return;
  evaluatePrefix(m_part.featureRecords().size(), state);
}

// Succeeds even when features are in error: their failures are kept in each step's health and
// message, not in this status.
hostStatusT hostOcctKernelC::evaluate() {
  ensure();
  return hostOk();
}

uint32_t hostOcctKernelC::currentRevision() {
  ensure();
  return m_cache->steps.empty() ? 0 : m_cache->steps.back()->revision;
}

uint32_t hostOcctKernelC::revision() { return currentRevision(); }

hostKernelStateT hostOcctKernelC::snapshot() const { return m_cache; }

// Puts back a state taken by snapshot(), which shares the cache instead of copying it. The cast is
// unchecked, so no other kind of state may be passed. Nothing is evaluated here: the next ensure()
// compares the restored state key with the model's.
void hostOcctKernelC::restore(const hostKernelStateT& state) {
  if (!state) return;
  m_cache = std::static_pointer_cast<const hostCacheS>(state);
}

// The body after the last feature, or null when there are no steps or no body yet. The cache's
// step owns it, so the pointer must not be kept across a model change or a restore.
const hostBodyIndexS* hostOcctKernelC::current() {
  ensure();
  if (m_cache->steps.empty()) return nullptr;
  return m_cache->steps.back()->body.get();
}

const hostStepS* hostOcctKernelC::step(hostIdT feature) {
  ensure();
  for (const auto& s : m_cache->steps)
    if (s->feature == feature) return s.get();
  return nullptr;
}

// Looks the face up by key alone and ignores the handle's revision: a handle from an earlier
// evaluation still works while the current body has a face with that key. The pointer leads into
// the body's own map.
const TopoDS_Face* hostOcctKernelC::faceOf(hostFaceH face) {
  const hostBodyIndexS* body = face ? current() : nullptr;
  if (!body) return nullptr;
  const auto it = body->faceByKey.find(face.key);
  if (it == body->faceByKey.end()) return nullptr;
  return &TopoDS::Face(body->faces(it->second));
}

const TopoDS_Edge* hostOcctKernelC::edgeOf(hostEdgeH edge) {
  const hostBodyIndexS* body = edge ? current() : nullptr;
  if (!body) return nullptr;
  const auto it = body->edgeByKey.find(edge.key);
  if (it == body->edgeByKey.end()) return nullptr;
  return &TopoDS::Edge(body->edges(it->second));
}

// ---- features ----

hostStatusT hostOcctKernelC::checkNewFeature(hostIdT feature) {
  // Fillets and chamfers are never deferred: built now, with their own description (blend.cpp).
  if (const hostFeatureS* f = m_part.feature(feature); f && hostIsBlend(f->kind)) return checkNewBlend(feature);
  // A cosmetic thread needs its face on the body before it.
  if (const hostFeatureS* f = m_part.feature(feature); f && f->kind == hostFeatureKindE::thread)
    return checkNewHoleOrThread(*f);
  // A feature whose boolean may be batched is checked short of it (checkDeferred answers
  // notImplemented for the others, which are evaluated at once).
  const auto& records = m_part.featureRecords();
  for (size_t i = 0; i < records.size(); ++i)
    if (records[i]->id == feature) {
      // Any answer but notImplemented is final, success included, so the boolean is not run here
      // for a feature that can be deferred.
      if (const hostStatusT deferred = checkDeferred(i); deferred.status != hostStatusE::notImplemented) return deferred;
      break;
    }
  // A hole that is not deferred: its tool must meet the body before it.
  if (const hostFeatureS* f = m_part.feature(feature); f && f->kind == hostFeatureKindE::hole)
    return checkNewHoleOrThread(*f);
  // What is left is judged by a real evaluation, which step() triggers for the whole journal.
  const hostStepS* s = step(feature);
  if (!s) return hostFail(hostStatusE::deleted, "The object has been deleted");
  // Only error health refuses the feature; a suppressed one is accepted.
  if (s->health == hostHealthError) return hostFail(hostStatusE::failed, "The feature cannot be created: " + s->message);
  return hostOk();
}

int32_t hostOcctKernelC::featureHealth(hostIdT feature) {
  const hostStepS* s = step(feature);
  return s ? s->health : hostHealthUnknown;
}

// Searches the final body, not the feature's own step. An existing feature can therefore have an
// empty list, for instance when later features removed its faces; only an unknown feature is
// reported as deleted.
hostResultT<std::vector<hostFaceH>> hostOcctKernelC::featureFaces(hostIdT feature) {
  using resultT = hostResultT<std::vector<hostFaceH>>;
  if (!step(feature)) return gone<std::vector<hostFaceH>>();
  std::vector<hostFaceH> faces;
  const hostBodyIndexS* body = current();
  const uint32_t rev = currentRevision();
  if (body)
    for (uint32_t key : body->faceKeys)
      if (m_names.creator(key) == feature) faces.push_back({key, rev});
  return resultT::success(std::move(faces));
}

hostResultT<hostBoxS> hostOcctKernelC::featureRangeBox(hostIdT feature) {
  using resultT = hostResultT<hostBoxS>;
  const hostStepS* s = step(feature);
  if (!s) return gone<hostBoxS>();
  // The feature's faces may lie scattered over the body, so they are gathered in a compound to be
  // measured as one shape.
  BRep_Builder b;
  TopoDS_Compound faces;
  b.MakeCompound(faces);
  bool any = false;
  if (const hostBodyIndexS* body = current())
    for (int i = 1; i <= body->faces.Extent(); ++i)
      if (m_names.creator(body->faceKeys[static_cast<size_t>(i - 1)]) == feature) {
        b.Add(faces, body->faces(i));
        any = true;
      }
  hostBoxS box;
  if (any && hostExactBox(faces, box)) return resultT::success(box);
  // With no face left on the body, the box of the feature's tool is the answer. Features without a
  // tool, such as fillets, have no such fallback.
  if (!s->tool.IsNull() && hostExactBox(s->tool, box)) return resultT::success(box);
  return resultT::failure(hostStatusE::failed, "the feature has no geometry");
}

// ---- bodies and topology ----

hostResultT<std::vector<hostBodyH>> hostOcctKernelC::bodies() {
  std::vector<hostBodyH> out;
  const hostBodyIndexS* body = current();
  const uint32_t rev = currentRevision();
  // A body handle is a position, not a name: the solids at 0 and 1 are handed out as bodies 1 and
  // 2.
  if (body)
    for (size_t i = 0; i < body->solids.size(); ++i) out.push_back({static_cast<uint32_t>(i + 1), rev});
  return hostResultT<std::vector<hostBodyH>>::success(std::move(out));
}

hostResultT<std::vector<hostFaceH>> hostOcctKernelC::bodyFaces(hostBodyH b) {
  const hostBodyIndexS* body = b ? current() : nullptr;
  if (!body || b.index > body->solids.size()) return gone<std::vector<hostFaceH>>();
  const uint32_t rev = currentRevision();
  std::vector<hostFaceH> out;
  for (size_t i = 0; i < body->faceKeys.size(); ++i)
    if (body->faceSolid[i] == static_cast<int>(b.index)) out.push_back({body->faceKeys[i], rev});
  return hostResultT<std::vector<hostFaceH>>::success(std::move(out));
}

hostResultT<std::vector<hostEdgeH>> hostOcctKernelC::bodyEdges(hostBodyH b) {
  const hostBodyIndexS* body = b ? current() : nullptr;
  if (!body || b.index > body->solids.size()) return gone<std::vector<hostEdgeH>>();
  const uint32_t rev = currentRevision();
  TopTools_IndexedMapOfShape edges;
  // Mapping the solid lists an edge shared by two faces once. The keys belong to the whole body's
  // edge list, so each edge is then looked up there.
  TopExp::MapShapes(body->solids[b.index - 1], TopAbs_EDGE, edges);
  std::vector<hostEdgeH> out;
  for (int i = 1; i <= edges.Extent(); ++i) {
    const int j = body->edges.FindIndex(edges(i));
    if (j > 0) out.push_back({body->edgeKeys[static_cast<size_t>(j - 1)], rev});
  }
  return hostResultT<std::vector<hostEdgeH>>::success(std::move(out));
}

hostResultT<hostBoxS> hostOcctKernelC::bodyRangeBox(hostBodyH b) {
  const hostBodyIndexS* body = b ? current() : nullptr;
  if (!body || b.index > body->solids.size()) return gone<hostBoxS>();
  hostBoxS box;
  if (!hostExactBox(body->solids[b.index - 1], box)) return hostResultT<hostBoxS>::failure(hostStatusE::failed);
  return hostResultT<hostBoxS>::success(box);
}

// Renews a handle: same key, current revision. An empty handle means that the face is no longer on
// the body.
hostFaceH hostOcctKernelC::resolve(hostFaceH face) {
  if (!faceOf(face)) return {};
  return {face.key, currentRevision()};
}

hostEdgeH hostOcctKernelC::resolve(hostEdgeH edge) {
  if (!edgeOf(edge)) return {};
  return {edge.key, currentRevision()};
}

hostResultT<hostBodyH> hostOcctKernelC::faceBody(hostFaceH face) {
  if (!faceOf(face)) return gone<hostBodyH>();
  const hostBodyIndexS* body = current();
  // at() cannot miss, since faceOf() has just found the key in the same body. The index counts
  // from 1, so face 3 has its solid's number at faceSolid[2].
  const int i = body->faceByKey.at(face.key);
  return hostResultT<hostBodyH>::success(
      {static_cast<uint32_t>(body->faceSolid[static_cast<size_t>(i - 1)]), currentRevision()});
}

hostResultT<hostIdT> hostOcctKernelC::faceFeature(hostFaceH face) {
  if (!faceOf(face)) return gone<hostIdT>();
  return hostResultT<hostIdT>::success(m_names.creator(face.key));
}

hostResultT<std::vector<hostEdgeH>> hostOcctKernelC::faceEdges(hostFaceH face) {
  if (!faceOf(face)) return gone<std::vector<hostEdgeH>>();
  const hostBodyIndexS* body = current();
  const uint32_t rev = currentRevision();
  std::vector<hostEdgeH> out;
  // Both lookups shift by one: face 3 has its edges at faceEdges[2], and an entry 7 there means
  // the key at edgeKeys[6].
  for (int j : body->faceEdges[static_cast<size_t>(body->faceByKey.at(face.key) - 1)])
    out.push_back({body->edgeKeys[static_cast<size_t>(j - 1)], rev});
  return hostResultT<std::vector<hostEdgeH>>::success(std::move(out));
}

hostResultT<std::vector<hostFaceH>> hostOcctKernelC::edgeFaces(hostEdgeH edge) {
  if (!edgeOf(edge)) return gone<std::vector<hostFaceH>>();
  const hostBodyIndexS* body = current();
  const uint32_t rev = currentRevision();
  std::vector<hostFaceH> out;
  for (int i : body->edgeFaces[static_cast<size_t>(body->edgeByKey.at(edge.key) - 1)])
    out.push_back({body->faceKeys[static_cast<size_t>(i - 1)], rev});
  return hostResultT<std::vector<hostFaceH>>::success(std::move(out));
}
