// Holes and threads in the OCCT kernel: a hole's tool (its half-section revolved about the axis at
// each point), the check that a new hole meets the body, moved tools, and the threads recorded on
// the body's faces.
#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Vertex.hxx>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/inventor/geom/occtkernel.h"

namespace {

constexpr double kMeetTolerance = 1e-7;  // cm
constexpr double kShrink = 1e-5;         // cm: how far a probe lies inside a hole's tool
constexpr const char* kMissText = "The hole does not meet the part";

// One edge of a hole's half-section: from (r0, z0) to (r1, z1), radius from the axis and depth
// from the face; named after the face it sweeps (none for the edge on the axis).
struct sectionEdgeS {
  double r0, z0, r1, z1;
  const char* name;
};

// The half-section's outline, from the axis at the face outward, down and back along the axis.
std::vector<sectionEdgeS> halfSection(const hostResolvedFeatureS& f) {
  const double r = f.holeDiameter / 2, depth = f.holeDepth;
  std::vector<sectionEdgeS> e;
  double boreStart = 0.0;
  switch (f.holeKind) {
    case hostHoleKindE::counterbore: {
      const double rc = f.boreDiameter / 2, dc = f.boreDepth;
      e.push_back({0, 0, rc, 0, "top"});
      e.push_back({rc, 0, rc, dc, "cbore"});
      e.push_back({rc, dc, r, dc, "cboreFloor"});
      boreStart = dc;
      break;
    }
    case hostHoleKindE::countersink: {
      const double rs = f.sinkDiameter / 2, hs = (rs - r) / std::tan(f.sinkAngle / 2);
      e.push_back({0, 0, rs, 0, "top"});
      e.push_back({rs, 0, r, hs, "csink"});
      boreStart = hs;
      break;
    }
    case hostHoleKindE::drilled: e.push_back({0, 0, r, 0, "top"}); break;
  }
  e.push_back({r, boreStart, r, depth, "bore"});
  double end = depth;
  if (f.tipAngle > 0) {
    end = depth + r / std::tan(f.tipAngle / 2);
    e.push_back({r, depth, 0, end, "tip"});
  } else {
    e.push_back({r, depth, 0, depth, "bottom"});
  }
  e.push_back({0, end, 0, 0, nullptr});
  return e;
}

// The section edge whose revolution about the axis (point p, direction d) is the face: a plane by
// its depth, a cylinder by its radius, a cone by the line of its generatrix; null for none.
const sectionEdgeS* sweptBy(const std::vector<sectionEdgeS>& section, const TopoDS_Face& face, const gp_Pnt& p,
                            const gp_Dir& d) {
  const BRepAdaptor_Surface s(face);
  const gp_Vec axis(d);
  auto depthOf = [&](const gp_Pnt& q) { return gp_Vec(p, q).Dot(axis); };
  const sectionEdgeS* best = nullptr;
  double bestMiss = 1e-6;
  for (const sectionEdgeS& e : section) {
    if (!e.name) continue;
    double miss = 1e300;
    switch (s.GetType()) {
      case GeomAbs_Plane:
        if (e.z0 == e.z1) miss = std::fabs(depthOf(s.Plane().Location()) - e.z0);
        break;
      case GeomAbs_Cylinder:
        if (e.r0 == e.r1) miss = std::fabs(s.Cylinder().Radius() - e.r0);
        break;
      case GeomAbs_Cone: {
        if (e.r0 == e.r1 || e.z0 == e.z1) break;
        // The cone's reference circle lies on the edge's line in the (radius, depth) half-plane.
        const double r = s.Cone().RefRadius(), z = depthOf(s.Cone().Location());
        const double dr = e.r1 - e.r0, dz = e.z1 - e.z0;
        miss = std::fabs((r - e.r0) * dz - (z - e.z0) * dr) / std::hypot(dr, dz);
        break;
      }
      default: break;
    }
    if (miss < bestMiss) {
      bestMiss = miss;
      best = &e;
    }
  }
  return best;
}

// Any unit vector perpendicular to `d`.
gp_Dir perpendicular(const gp_Dir& d) {
  const gp_Vec a = std::fabs(d.X()) < 0.9 ? gp_Vec(1, 0, 0) : gp_Vec(0, 1, 0);
  return gp_Dir(a - gp_Vec(d) * a.Dot(gp_Vec(d)));
}

// The hole moved `kShrink` into itself from every face (nearly: an inward offset).
hostResolvedFeatureS shrunk(hostResolvedFeatureS f) {
  const double e = kShrink;
  for (hostVec3& p : f.holePoints) p = p + f.holeDirection.normalized() * e;
  f.holeDiameter -= 2 * e;
  f.holeDepth -= 2 * e;
  f.boreDiameter -= 2 * e;
  f.boreDepth -= 2 * e;
  f.sinkDiameter -= 2 * e;
  return f;
}

}  // namespace

hostResultT<hostToolS> hostBuildHoleTool(const hostResolvedFeatureS& f) {
  using resultT = hostResultT<hostToolS>;
  if (f.holePoints.empty()) return resultT::failure(hostStatusE::invalidArgument, "the hole has no point");
  if (f.holeDirection.length() < 0.5) return resultT::failure(hostStatusE::invalidArgument, "the hole has no direction");
  if (!(f.holeDiameter > 0) || !(f.holeDepth > 0))
    return resultT::failure(hostStatusE::invalidArgument, "the hole has no size");
  try {
    const gp_Dir dir(hostToVec(f.holeDirection));
    const gp_Vec u(perpendicular(dir));
    const std::vector<sectionEdgeS> section = halfSection(f);
    hostToolS tool;
    BRep_Builder b;
    TopoDS_Compound all;
    b.MakeCompound(all);
    for (size_t k = 0; k < f.holePoints.size(); ++k) {
      const gp_Pnt p = hostToPnt(f.holePoints[k]);
      auto at = [&](double r, double z) { return p.Translated(u * r + gp_Vec(dir) * z); };
      // Shared vertices close the outline.
      std::vector<TopoDS_Vertex> vertices;
      for (const sectionEdgeS& e : section) vertices.push_back(BRepBuilderAPI_MakeVertex(at(e.r0, e.z0)).Vertex());
      BRepBuilderAPI_MakeWire wire;
      for (size_t i = 0; i < section.size(); ++i)
        wire.Add(TopoDS::Edge(hostMade(BRepBuilderAPI_MakeEdge(vertices[i], vertices[(i + 1) % vertices.size()]),
                                       "an edge of its section has no length")));
      if (!wire.IsDone()) return resultT::failure(hostStatusE::failed, "the hole's section does not close");
      const TopoDS_Shape face = hostMade(BRepBuilderAPI_MakeFace(wire.Wire(), true), "its section is not a face");
      BRepPrimAPI_MakeRevol revol(face, gp_Ax1(p, dir), 2 * std::numbers::pi);
      if (!revol.IsDone() || revol.Shape().IsNull())
        return resultT::failure(hostStatusE::failed, "the hole's solid could not be made");
      // Each face is swept by one section edge: named after it (the sweep's history leaves out the
      // faces swept by edges that touch the axis).
      const std::string prefix = "p" + std::to_string(k + 1) + ".";
      for (TopExp_Explorer x(revol.Shape(), TopAbs_FACE); x.More(); x.Next()) {
        const sectionEdgeS* e = sweptBy(section, TopoDS::Face(x.Current()), p, dir);
        if (!e) continue;
        tool.faceNames.emplace_back(x.Current(), prefix + e->name);
        if (f.thread && std::string_view(e->name) == "bore") tool.threads.emplace_back(x.Current(), *f.thread);
      }
      for (TopExp_Explorer s(revol.Shape(), TopAbs_SOLID); s.More(); s.Next()) b.Add(all, s.Current());
    }
    tool.shape = all;
    return resultT::success(std::move(tool));
  } catch (const Standard_Failure& e) {
    return resultT::failure(hostStatusE::failed, std::string("the hole's solid could not be made: ") + e.GetMessageString());
  }
}

hostStatusT hostCheckToolMeetsBody(const TopoDS_Shape& tool, const TopoDS_Shape& body) {
  if (body.IsNull()) return hostFail(hostStatusE::failed, kMissText);
  try {
    Bnd_Box bodyBox;
    BRepBndLib::Add(body, bodyBox, false);
    bodyBox.Enlarge(kMeetTolerance);
    for (TopExp_Explorer s(tool, TopAbs_SOLID); s.More(); s.Next()) {
      Bnd_Box toolBox;
      BRepBndLib::Add(s.Current(), toolBox, false);
      if (toolBox.IsOut(bodyBox)) return hostFail(hostStatusE::failed, kMissText);
      hostKernelBoundC bound;
      BRepExtrema_DistShapeShape distance(s.Current(), body, Extrema_ExtFlag_MINMAX, Extrema_ExtAlgo_Grad, bound.range());
      if (bound.expired()) return hostFail(hostStatusE::failed, hostKernelGaveUp("the hole's distance to the part"));
      if (!distance.IsDone() || distance.Value() > kMeetTolerance) return hostFail(hostStatusE::failed, kMissText);
    }
  } catch (const Standard_Failure&) {
    return hostFail(hostStatusE::failed, kMissText);
  }
  return hostOk();
}

hostToolS hostMovedTool(const hostToolS& tool, const gp_Trsf& placement, const std::string& prefix) {
  BRepBuilderAPI_Transform moved(tool.shape, placement, true);
  hostToolS out;
  out.shape = moved.Shape();
  for (const auto& [face, name] : tool.faceNames) out.faceNames.emplace_back(moved.ModifiedShape(face), prefix + name);
  for (const auto& [face, thread] : tool.threads) out.threads.emplace_back(moved.ModifiedShape(face), thread);
  return out;
}

// ---- the kernel's part ----

void hostRecordToolThreads(const hostToolS& tool, const TopTools_IndexedMapOfShape& toolFaces,
                           const std::vector<uint32_t>& toolKeys, std::map<uint32_t, hostThreadS>& threads) {
  for (const auto& [face, thread] : tool.threads)
    if (const int i = toolFaces.FindIndex(face); i > 0) threads.emplace(toolKeys[static_cast<size_t>(i - 1)], thread);
}

const hostBodyIndexS* hostOcctKernelC::bodyBefore(hostIdT feature) {
  const auto& features = m_part.featureRecords();
  size_t k = 0;
  while (k < features.size() && features[k]->id != feature) ++k;
  if (k == features.size() || k == 0) return nullptr;
  // The cached steps serve when they were built for the same features before it.
  bool cached = m_cache->steps.size() >= k;
  for (size_t i = 0; cached && i < k; ++i)
    cached = m_cache->steps[i]->feature == features[i]->id &&
             m_cache->steps[i]->signature == hostResolveFeature(m_part, *features[i]).signature();
  if (!cached) ensure();
  return m_cache->steps[k - 1]->body.get();
}

hostStatusT hostOcctKernelC::checkNewHoleOrThread(const hostFeatureS& f) {
  const hostResolvedFeatureS r = hostResolveFeature(m_part, f);
  if (!r.error.empty()) return hostFail(hostStatusE::failed, "The feature cannot be created: " + r.error);
  const hostBodyIndexS* body = bodyBefore(f.id);
  if (f.kind == hostFeatureKindE::thread) {
    if (!body || !body->faceByKey.count(r.threadFace)) return hostFail(hostStatusE::failed, "The face of the thread is gone");
    return hostOk();
  }
  const auto tool = hostBuildHoleTool(r);
  if (!tool) return hostFail(hostStatusE::failed, "The hole cannot be created: " + tool.message);
  if (!body || body->solids.empty()) return hostFail(hostStatusE::failed, kMissText);
  return hostCheckHoleMeetsBody(r, tool.value.shape, body->shape);
}

namespace {

// Whether the body has material on the hole's axis just inside the hole, halfway down it or near
// its end: then the hole cuts something there (the common case, decided without a distance).
bool axisInBody(const hostResolvedFeatureS& r, const hostVec3& point, const TopoDS_Shape& body) {
  const hostVec3 dir = r.holeDirection.normalized();
  for (double t : {2 * kShrink, r.holeDepth / 2, r.holeDepth - 2 * kShrink}) {
    const gp_Pnt q = hostToPnt(point + dir * t);
    for (TopExp_Explorer s(body, TopAbs_SOLID); s.More(); s.Next()) {
      BRepClass3d_SolidClassifier inside(s.Current(), q, 1e-9);
      if (inside.State() == TopAbs_IN) return true;
    }
  }
  return false;
}

}  // namespace

hostStatusT hostCheckHoleMeetsBody(const hostResolvedFeatureS& r, const TopoDS_Shape& tool, const TopoDS_Shape& body) {
  try {
    if (!body.IsNull() && std::all_of(r.holePoints.begin(), r.holePoints.end(),
                                      [&](const hostVec3& p) { return axisInBody(r, p, body); }))
      return hostOk();
  } catch (const Standard_Failure&) {
    // decided below
  }
  // The tool shrunk a little into itself must still meet the body: one that only touches it (made
  // on the outer side of the face) would remove nothing.
  const auto probe = hostBuildHoleTool(shrunk(r));
  return hostCheckToolMeetsBody(probe ? probe.value.shape : tool, body);
}

hostResultT<std::vector<hostFaceThreadS>> hostOcctKernelC::faceThreads() {
  std::vector<hostFaceThreadS> out;
  const hostBodyIndexS* body = current();
  const uint32_t rev = currentRevision();
  if (body)
    for (const auto& s : m_cache->steps)
      for (const auto& [key, thread] : s->threads) {
        if (body->faceByKey.count(key)) out.push_back({{key, rev}, s->feature, thread});
        // A pattern's copies of the threaded tool face carry the thread too.
        if (const auto copies = facePatternCopies(key))
          for (const hostFaceH& copy : copies.value) out.push_back({copy, s->feature, thread});
      }
  return hostResultT<std::vector<hostFaceThreadS>>::success(std::move(out));
}
