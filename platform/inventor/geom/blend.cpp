// Fillets and chamfers: made on the body itself along edges named by their keys. The faces are
// named through the operation's history: a face the blend trims keeps its key, the blend face of
// each edge is named after that edge, so a rebuild after an earlier change gives the same keys.
#include <BRepCheck_Analyzer.hxx>
#include <BRepFilletAPI_MakeChamfer.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <algorithm>

#include "platform/inventor/geom/occtkernel.h"

namespace {

using bodyResultT = hostResultT<std::shared_ptr<const hostBodyIndexS>>;

bodyResultT failure(std::string why) { return bodyResultT::failure(hostStatusE::failed, std::move(why)); }

// "with a radius of 30 mm", "with distances of 2 mm and 3 mm".
std::string sizeText(const hostResolvedFeatureS& f, const hostDocUnitsS& units) {
  const std::string d1 = hostFormatExpression(f.distance, hostUnitKindE::length, units);
  if (f.kind == hostFeatureKindE::fillet) return "with a radius of " + d1;
  if (f.referenceFace == 0) return "with a distance of " + d1;
  return "with distances of " + d1 + " and " + hostFormatExpression(f.distance2, hostUnitKindE::length, units);
}

// Keys of the result's faces: kept and trimmed faces keep theirs (the first piece of a split; the
// others are named under it), each edge's blend faces are named after the edge, faces at vertices
// where blends meet by their position.
std::vector<uint32_t> nameFaces(BRepFilletAPI_LocalOperation& op, const TopoDS_Shape& result, const hostBodyIndexS& base,
                                const std::vector<const TopoDS_Shape*>& edges, const std::vector<uint32_t>& edgeKeys,
                                hostNamesC& names, hostIdT feature) {
  hostResultFacesS r = hostNameKeptFaces(op, result, {{&base.faces, &base.faceKeys}}, names);
  const std::string stem = "f" + std::to_string(feature) + ".";
  for (size_t k = 0; k < edges.size(); ++k) {
    int piece = 0;
    for (const TopoDS_Shape& g : op.Generated(*edges[k])) {
      if (g.ShapeType() != TopAbs_FACE) continue;
      r.assign(g, names.intern(stem + "e" + std::to_string(edgeKeys[k]) + (piece ? "/" + std::to_string(piece) : ""), feature));
      ++piece;
    }
  }
  hostNameNewFaces(r.keys, names, feature);
  return std::move(r.keys);
}

bool hasSolid(const TopoDS_Shape& s) {
  if (s.IsNull()) return false;
  TopExp_Explorer ex(s, TopAbs_SOLID);
  return ex.More();
}

}  // namespace

bool hostIsBlend(hostFeatureKindE kind) noexcept {
  return kind == hostFeatureKindE::fillet || kind == hostFeatureKindE::chamfer;
}

bodyResultT hostBuildBlend(const hostResolvedFeatureS& f, const hostBodyIndexS* base, const hostDocUnitsS& units,
                           hostNamesC& names) {
  const bool fillet = f.kind == hostFeatureKindE::fillet;
  const std::string what = fillet ? "fillet" : "chamfer";
  if (!base || base->solids.empty()) return failure("There is no body to " + what);
  if (f.edges.empty()) return failure("The " + what + " has no edge");
  std::vector<const TopoDS_Shape*> edges;
  for (uint32_t key : f.edges) {
    const auto it = base->edgeByKey.find(key);
    if (it == base->edgeByKey.end()) return failure("An edge of the " + what + " is no longer on the part");
    edges.push_back(&base->edges(it->second));
  }
  const TopoDS_Shape* face = nullptr;
  if (f.referenceFace) {
    const auto it = base->faceByKey.find(f.referenceFace);
    if (it == base->faceByKey.end()) return failure("The face of the " + what + " is no longer on the part");
    face = &base->faces(it->second);
    for (uint32_t key : f.edges) {
      const auto& around = base->edgeFaces[static_cast<size_t>(base->edgeByKey.at(key) - 1)];
      if (std::find(around.begin(), around.end(), it->second) == around.end())
        return failure("An edge of the " + what + " does not lie on its face");
    }
  }
  const std::string impossible = "The " + what + " cannot be made " + sizeText(f, units) + " on these edges";
  try {
    std::unique_ptr<BRepFilletAPI_LocalOperation> op;
    if (fillet) {
      auto mk = std::make_unique<BRepFilletAPI_MakeFillet>(base->shape);
      for (const TopoDS_Shape* e : edges) mk->Add(f.distance, TopoDS::Edge(*e));
      op = std::move(mk);
    } else {
      auto mk = std::make_unique<BRepFilletAPI_MakeChamfer>(base->shape);
      for (const TopoDS_Shape* e : edges) {
        if (face) mk->Add(f.distance, f.distance2, TopoDS::Edge(*e), TopoDS::Face(*face));
        else mk->Add(f.distance, TopoDS::Edge(*e));
      }
      op = std::move(mk);
    }
    hostKernelBoundC bound;
    op->Build(bound.range());
    if (bound.expired()) return failure("The " + what + " cannot be made: " + hostKernelGaveUp("it"));
    if (!op->IsDone()) return failure(impossible);
    const TopoDS_Shape result = op->Shape();
    if (!hasSolid(result) || !BRepCheck_Analyzer(result).IsValid()) return failure(impossible);
    const std::vector<uint32_t> keys = nameFaces(*op, result, *base, edges, f.edges, names, f.id);
    return bodyResultT::success(hostIndexBody(result, keys, names));
  } catch (const Standard_Failure&) {
    return failure(impossible);
  }
}

hostStatusT hostOcctKernelC::checkNewBlend(hostIdT feature) {
  // Never deferred: the blend needs the body before it, and is built now.
  const hostStepS* s = step(feature);
  if (!s) return hostFail(hostStatusE::deleted, "The object has been deleted");
  if (s->health == hostHealthError) return hostFail(hostStatusE::failed, s->message);
  return hostOk();
}
