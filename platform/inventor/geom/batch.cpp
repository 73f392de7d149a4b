// Batched booleans and feature patterns.
//
// A run of consecutive cuts (or joins) whose tools do not depend on each other's results is one
// boolean with all the tools as arguments; the history of that boolean names each tool's faces
// after its own feature, so faces, keys and health are those of cutting one by one. A pattern
// replays its parents' tools at each element's placement as one such boolean by itself.
//
// Creation checks of features that may be batched stop short of the boolean: a valid tool that
// meets the body the run starts from (boxes, then distance); the boolean itself stays deferred.
#include <BRepAdaptor_Curve.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRep_Tool.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <Bnd_Box.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <unordered_set>

#include "platform/inventor/geom/bound.h"
#include "platform/inventor/geom/occtkernel.h"

namespace {

constexpr double kMeetTolerance = 1e-7;  // cm

// Kinds whose tool is a solid cut from or joined to the body and depends only on the model.
bool batchableKind(hostFeatureKindE kind) {
  return kind == hostFeatureKindE::extrude || kind == hostFeatureKindE::revolve || kind == hostFeatureKindE::loft ||
         kind == hostFeatureKindE::hole;
}

bool isPattern(hostFeatureKindE kind) {
  return kind == hostFeatureKindE::circularPattern || kind == hostFeatureKindE::rectangularPattern;
}

Bnd_Box boxOf(const TopoDS_Shape& s) {
  Bnd_Box b;
  BRepBndLib::Add(s, b, false);
  return b;
}

// Whether a tool touches or enters the body: boxes first; then points along the tool's edges
// classified against the body's solids (one inside or on it decides quickly); then the distance
// (zero also when one lies inside the other).
bool meets(const hostBodyIndexS& body, const Bnd_Box& bodyBox, const TopoDS_Shape& tool) {
  Bnd_Box toolBox = boxOf(tool);
  toolBox.Enlarge(kMeetTolerance);
  if (bodyBox.IsOut(toolBox)) return false;
  try {
    std::vector<gp_Pnt> points;
    for (TopExp_Explorer e(tool, TopAbs_EDGE); e.More(); e.Next()) {
      if (BRep_Tool::Degenerated(TopoDS::Edge(e.Current()))) continue;
      const BRepAdaptor_Curve c(TopoDS::Edge(e.Current()));
      for (int k : {4, 2, 6, 1, 3, 5, 7, 0, 8})  // middles first
        points.push_back(c.Value(c.FirstParameter() + (c.LastParameter() - c.FirstParameter()) * k / 8));
    }
    for (const TopoDS_Shape& solid : body.solids) {
      BRepClass3d_SolidClassifier classifier(solid);
      for (const gp_Pnt& p : points) {
        if (bodyBox.IsOut(p)) continue;
        classifier.Perform(p, kMeetTolerance);
        if (classifier.State() == TopAbs_IN || classifier.State() == TopAbs_ON) return true;
      }
    }
    hostKernelBoundC bound;
    BRepExtrema_DistShapeShape d(body.shape, tool, Extrema_ExtFlag_MINMAX, Extrema_ExtAlgo_Grad, bound.range());
    if (bound.expired()) return true;  // undecided
    return d.IsDone() && d.Value() <= kMeetTolerance;
  } catch (const Standard_Failure&) {
    return true;  // undecided: let the boolean tell
  }
}

gp_Trsf placement(const hostResolvedFeatureS& r, const hostResolvedFeatureS::elementS& e) {
  gp_Trsf t;
  if (r.kind == hostFeatureKindE::circularPattern)
    t.SetRotation(gp_Ax1(hostToPnt(r.axisOrigin), gp_Dir(hostToVec(r.axisDirection))), e.angle);
  else
    t.SetTranslation(hostToVec(e.translation));
  return t;
}

}  // namespace

void hostOcctKernelC::setBatching(bool on) {
  if (on == m_batching) return;
  m_batching = on;
  m_cache = std::make_shared<hostCacheS>();
}

hostOcctKernelC::faceDependenciesT hostOcctKernelC::faceDependencies(size_t count) const {
  std::unordered_map<hostIdT, uint32_t> sketchFace;
  for (const auto& k : m_part.sketchRecords())
    if (k->faceKey) sketchFace[k->id] = k->faceKey;
  if (sketchFace.empty()) return {};  // the usual case: every sketch on a work plane
  std::unordered_map<hostIdT, hostIdT> profileSketch;
  for (const auto& p : m_part.profileRecords()) profileSketch[p->id] = p->sketch;
  faceDependenciesT out(count);
  const auto& features = m_part.featureRecords();
  for (size_t i = 0; i < count && i < features.size(); ++i) {
    const hostFeatureS& f = *features[i];
    auto add = [&](hostIdT sketch) {
      const auto it = sketchFace.find(sketch);
      if (it != sketchFace.end()) out[i].push_back(m_names.creator(it->second));
    };
    auto addProfile = [&](hostIdT profile) {
      const auto it = profileSketch.find(profile);
      if (it != profileSketch.end()) add(it->second);
    };
    addProfile(f.profile);
    for (const hostLoftSectionS& s : f.sections) addProfile(s.profile);
    if (f.axis.sketch) add(f.axis.sketch);
  }
  return out;
}

// The end (exclusive) of the run that starts at `from`: followers with the same kind of boolean
// whose sketches do not lie on a face the run made.
size_t hostOcctKernelC::runEnd(size_t from, size_t count, const faceDependenciesT& dependencies) const {
  const auto& features = m_part.featureRecords();
  const hostFeatureS& first = *features[from];
  if (!m_batching || from == 0 || !batchableKind(first.kind) ||
      (first.operation != hostOperationCut && first.operation != hostOperationJoin))
    return from + 1;
  std::unordered_set<hostIdT> members{first.id};
  size_t end = from + 1;
  for (; end < count; ++end) {
    const hostFeatureS& f = *features[end];
    if (!batchableKind(f.kind) || f.operation != first.operation) break;
    if (end < dependencies.size() &&
        std::any_of(dependencies[end].begin(), dependencies[end].end(), [&](hostIdT c) { return members.count(c) > 0; }))
      break;
    members.insert(f.id);
  }
  return end;
}

void hostOcctKernelC::evaluatePrefix(size_t count, std::shared_ptr<const void> state) {
  const auto& features = m_part.featureRecords();
  auto cache = std::make_shared<hostCacheS>();
  cache->modelState = std::move(state);
  for (size_t i = 0; i < count && i < m_cache->steps.size(); ++i) {
    const auto& old = m_cache->steps[i];
    if (old->feature != features[i]->id || old->signature != hostResolveFeature(m_part, *features[i]).signature()) break;
    cache->steps.push_back(old);
  }
  // A run is kept whole or rebuilt whole: its inner steps have no body of their own.
  while (!cache->steps.empty() && cache->steps.back()->partial) cache->steps.pop_back();
  size_t i = cache->steps.size();
  const faceDependenciesT dependencies = i < count ? faceDependencies(count) : faceDependenciesT{};
  while (i < count) {
    const hostStepS* previous = cache->steps.empty() ? nullptr : cache->steps.back().get();
    if (isPattern(features[i]->kind)) {
      cache->steps.push_back(buildPattern(*features[i], *cache));
      ++i;
      continue;
    }
    const size_t end = runEnd(i, count, dependencies);
    if (end - i == 1)
      cache->steps.push_back(build(*features[i], previous));
    else
      buildRun(i, end, *cache);
    i = end;
  }
  m_cache = std::move(cache);
}

void hostOcctKernelC::buildRun(size_t from, size_t to, hostCacheS& cache) {
  const auto& features = m_part.featureRecords();
  const hostStepS* before = cache.steps.back().get();
  auto oneByOne = [&] {
    for (size_t i = from; i < to; ++i) cache.steps.push_back(build(*features[i], cache.steps.back().get()));
  };
  const hostBodyIndexS* base = before->body.get();
  if (!base || base->solids.empty()) return oneByOne();

  std::vector<std::shared_ptr<hostStepS>> steps;
  std::vector<preparedS> prepared(to - from);
  TopTools_ListOfShape tools;
  std::vector<hostNamedFacesS> operands{{&base->faces, &base->faceKeys}};
  for (size_t i = from; i < to; ++i) {
    preparedS& p = prepared[i - from];
    steps.push_back(prepare(*features[i], before, p));
    if (!p.ready) continue;
    tools.Append(steps.back()->tool);
    operands.push_back({&p.toolFaces, &p.toolKeys});
  }
  if (!tools.IsEmpty()) {
    TopTools_ListOfShape arguments;
    arguments.Append(base->shape);
    const hostBooleanS b = hostBoolean(features[from]->operation, arguments, tools, "the features");
    // A run that ran out of time would take as long again one by one: each feature fails with it.
    if (b.gaveUp) {
      for (size_t i = from; i < to; ++i) {
        auto& s = steps[i - from];
        if (prepared[i - from].ready) hostFailStep(s, hostKernelGaveUp(hostFeatureText(*features[i])));
        cache.steps.push_back(s);
      }
      return;
    }
    std::shared_ptr<const hostBodyIndexS> body;
    if (b) {
      try {
        const TopoDS_Shape result = b.op->Shape();
        const std::vector<uint32_t> keys = hostNameResultFaces(*b.op, result, operands, m_names, features[to - 1]->id);
        body = hostIndexBody(result, keys, m_names);
      } catch (const Standard_Failure&) {
        body.reset();
      }
    }
    // A failed batch is done again one by one, so the health of each feature is its own.
    if (!body) return oneByOne();
    for (auto& s : steps) s->body = body;
  }
  for (size_t k = 0; k < steps.size(); ++k) {
    steps[k]->partial = k + 1 < steps.size();
    cache.steps.push_back(steps[k]);
  }
}

std::shared_ptr<const hostStepS> hostOcctKernelC::buildPattern(const hostFeatureS& feature, const hostCacheS& cache,
                                                               bool checkOnly) {
  const hostResolvedFeatureS r = hostResolveFeature(m_part, feature);
  auto step = startStep(feature, r, cache.steps.empty() ? nullptr : cache.steps.back().get());
  if (step->health != hostHealthOk) return step;
  auto fail = [&](std::string why) { return hostFailStep(step, std::move(why)); };
  const hostBodyIndexS* base = step->body.get();
  if (!base || base->solids.empty()) return fail("there is no body to repeat the features on");

  // Instances of each parent's tool, grouped by consecutive operation.
  struct instanceS {
    TopoDS_Shape shape;
    TopTools_IndexedMapOfShape faces;
    std::vector<uint32_t> keys;
  };
  struct groupS {
    int32_t operation = 0;
    std::vector<std::unique_ptr<instanceS>> instances;
  };
  std::vector<groupS> groups;
  const Bnd_Box baseBox = boxOf(base->shape);
  bool anyCut = false, cutMeets = false;
  for (hostIdT parent : r.parents) {
    const hostStepS* ps = nullptr;
    for (const auto& s : cache.steps)
      if (s->feature == parent) ps = s.get();
    const hostFeatureS* pf = m_part.feature(parent);
    if (!ps || !pf) return fail("a feature it repeats comes after it");
    if (ps->health == hostHealthSuppressed || ps->tool.IsNull()) {
      if (ps->health == hostHealthError) return fail("a feature it repeats is in error: " + ps->message);
      continue;  // nothing of its own to repeat (suppressed, or no solid)
    }
    if (ps->health == hostHealthError) return fail("a feature it repeats is in error: " + ps->message);
    if (pf->operation != hostOperationCut && pf->operation != hostOperationJoin)
      return fail("only cuts and joins can be repeated");
    if (groups.empty() || groups.back().operation != pf->operation) groups.push_back({pf->operation, {}});
    for (const auto& e : r.elements) {
      auto inst = std::make_unique<instanceS>();
      // A copy, not a located share of the parent's tool: the boolean is faster on shapes of their
      // own and cannot touch the parent's tool.
      try {
        inst->shape = hostMade(BRepBuilderAPI_Transform(ps->tool, placement(r, e), true), "an element cannot be placed");
      } catch (const Standard_Failure&) {
        return fail("an element cannot be placed");
      }
      if (pf->operation == hostOperationCut) {
        anyCut = true;
        // An element off the body cuts nothing: left out of the boolean.
        Bnd_Box b = boxOf(inst->shape);
        b.Enlarge(kMeetTolerance);
        if (baseBox.IsOut(b)) continue;
        if (checkOnly) {
          if (!cutMeets && meets(*base, baseBox, inst->shape)) cutMeets = true;
          continue;
        }
        cutMeets = true;
      }
      if (checkOnly) continue;
      TopExp::MapShapes(inst->shape, TopAbs_FACE, inst->faces);
      const std::string prefix =
          "f" + std::to_string(feature.id) + "." + std::to_string(e.index) + ".f" + std::to_string(parent) + ".";
      for (int i = 1; i <= inst->faces.Extent(); ++i) {
        const std::string& n = ps->toolNames[static_cast<size_t>(i - 1)];
        const uint32_t key = m_names.intern(prefix + n, feature.id);
        m_names.setSource(key, m_names.intern("f" + std::to_string(parent) + "." + n, parent));
        inst->keys.push_back(key);
      }
      groups.back().instances.push_back(std::move(inst));
    }
  }
  if (anyCut && !cutMeets) return fail("no element of the pattern meets the body");
  if (checkOnly) return step;

  std::shared_ptr<const hostBodyIndexS> body = step->body;
  for (const groupS& g : groups) {
    if (g.instances.empty()) continue;
    TopTools_ListOfShape arguments, tools;
    arguments.Append(body->shape);
    std::vector<hostNamedFacesS> operands{{&body->faces, &body->faceKeys}};
    for (const auto& inst : g.instances) {
      tools.Append(inst->shape);
      operands.push_back({&inst->faces, &inst->keys});
    }
    const hostBooleanS b = hostBoolean(g.operation, arguments, tools, hostFeatureText(feature));
    if (!b) return fail(b.why);
    try {
      const TopoDS_Shape result = b.op->Shape();
      const std::vector<uint32_t> keys = hostNameResultFaces(*b.op, result, operands, m_names, feature.id);
      body = hostIndexBody(result, keys, m_names);
    } catch (const Standard_Failure& e) {
      return fail(std::string("the boolean operation failed: ") + e.GetMessageString());
    }
  }
  step->body = body;
  return step;
}

// For a feature that may be batched: its checks short of the boolean (notImplemented: not one
// of those, evaluate it at once).
hostStatusT hostOcctKernelC::checkDeferred(size_t index) {
  const auto& features = m_part.featureRecords();
  const hostFeatureS& f = *features[index];
  const bool pattern = isPattern(f.kind);
  const bool deferrable = pattern || (index > 0 && batchableKind(f.kind) &&
                                      (f.operation == hostOperationCut || f.operation == hostOperationJoin));
  if (!m_batching || f.suppressed || !deferrable) return hostFail(hostStatusE::notImplemented);
  // The run this feature ends: from the first feature batched with it.
  size_t start = 0;
  const faceDependenciesT dependencies = faceDependencies(index + 1);
  for (size_t i = 0; i <= index;) {
    const size_t end = isPattern(features[i]->kind) ? i + 1 : runEnd(i, index + 1, dependencies);
    if (end > index) {
      start = i;
      break;
    }
    i = end;
  }
  evaluatePrefix(start, nullptr);
  const hostStepS* before = m_cache->steps.empty() ? nullptr : m_cache->steps.back().get();
  auto cannot = [](const std::string& why) { return hostFail(hostStatusE::failed, "The feature cannot be created: " + why); };

  if (pattern) {
    // Everything but the final boolean: the parents built, the elements placed, one meeting the body.
    const auto s = buildPattern(f, *m_cache, true);
    if (s->health == hostHealthError) return cannot(s->message);
    return hostOk();
  }
  preparedS p;
  const auto s = prepare(f, before, p);
  if (s->health == hostHealthError) return cannot(s->message);
  if (p.ready && f.kind == hostFeatureKindE::hole) return hostCheckHoleMeetsBody(p.resolved, s->tool, before->body->shape);
  if (p.ready && f.operation == hostOperationCut) {
    const hostBodyIndexS* base = before->body.get();
    if (!meets(*base, boxOf(base->shape), s->tool)) return cannot("the cut does not meet the body");
  }
  return hostOk();
}

hostResultT<std::vector<hostFaceH>> hostOcctKernelC::facePatternCopies(uint32_t seedKey) {
  std::vector<hostFaceH> out;
  const hostBodyIndexS* body = current();
  const uint32_t rev = currentRevision();
  if (body)
    for (uint32_t key : body->faceKeys)
      if (seedKey && m_names.source(key) == seedKey) out.push_back({key, rev});
  return hostResultT<std::vector<hostFaceH>>::success(std::move(out));
}

uint32_t hostNamesC::source(uint32_t key) const {
  const auto it = m_source.find(key);
  return it == m_source.end() ? 0 : it->second;
}
