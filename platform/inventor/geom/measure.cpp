// Searches and measures: points on faces, facets, ray search, minimum distance, mass properties,
// summaries and the STEP half of a save.
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRepGProp_Face.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <Poly_Triangulation.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Lin.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>

#include "platform/inventor/geom/occtfix.h"
#include "platform/inventor/geom/occtkernel.h"

namespace {

// The common answer for a handle that no longer resolves to geometry.
template <class T>
hostResultT<T> gone() {
  return hostResultT<T>::failure(hostStatusE::deleted, "The object has been deleted");
}

// A meshed copy of a face, so meshing leaves the shared body's data as it is.
TopoDS_Face meshedCopy(const TopoDS_Face& face, double deflection) {
  // Copies the geometry but not an existing mesh, so the deflection given here decides the facets.
  TopoDS_Face copy = TopoDS::Face(BRepBuilderAPI_Copy(face, true, false).Shape());
  // The deflection is an absolute length, not relative to edge size; the angular limit is 0.5
  // radians, and meshing runs on one thread.
  BRepMesh_IncrementalMesh(copy, deflection, false, 0.5, false);
  return copy;
}

// The box diagonal, used to scale the mesh to the face. The floor of 1e-6 keeps the deflection
// above zero for a tiny face, and 1.0 stands in when there is no box.
double faceSize(const TopoDS_Face& face) {
  hostBoxS b;
  if (!hostExactBox(face, b)) return 1.0;
  return std::max((b.max - b.min).length(), 1e-6);
}

}  // namespace

hostResultT<hostVec3> hostOcctKernelC::facePointOnFace(hostFaceH face) {
  const TopoDS_Face* f = faceOf(face);
  if (!f) return gone<hostVec3>();
  // The centroid of the largest facet, evaluated on the surface at its parameters: inside the
  // face, also when the face has holes or is not convex.
  const TopoDS_Face m = meshedCopy(*f, faceSize(*f) * 0.05);
  TopLoc_Location loc;
  const Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(m, loc);
  // Parameters at the nodes are required, because the point is found in the surface's (u, v)
  // space.
  if (tri.IsNull() || tri->NbTriangles() == 0 || !tri->HasUVNodes())
    return hostResultT<hostVec3>::failure(hostStatusE::failed, "the face cannot be meshed");
  // Below any possible area, so the first triangle is taken even when its area is zero.
  double best = -1.0;
  gp_Pnt2d uv;
  for (int i = 1; i <= tri->NbTriangles(); ++i) {
    int a, b, c;
    tri->Triangle(i).Get(a, b, c);
    const gp_Pnt pa = tri->Node(a), pb = tri->Node(b), pc = tri->Node(c);
    // The cross product's length is twice the area, which is enough for comparing. The nodes stay
    // in the mesh's local frame, since a rigid location does not change areas.
    const double area = gp_Vec(pa, pb).Crossed(gp_Vec(pa, pc)).Magnitude();
    if (area > best) {
      best = area;
      // The mean of the three corners in (u, v): corners (0, 0), (3, 0) and (0, 3) give (1, 1).
      const gp_XY sum = tri->UVNode(a).XY() + tri->UVNode(b).XY() + tri->UVNode(c).XY();
      uv = gp_Pnt2d(sum / 3.0);
    }
  }
  // Evaluated on the original face's surface, so the point lies on the exact geometry and not on
  // the flat facet, which may cut below a curved face.
  return hostResultT<hostVec3>::success(hostFromPnt(BRepAdaptor_Surface(*f).Value(uv.X(), uv.Y())));
}

// Vertices and normals are flat arrays with three numbers per node in the same order, so one index
// serves both; indices hold three per triangle. The tolerance is the largest allowed distance
// between facets and surface.
hostResultT<hostFacetsS> hostOcctKernelC::faceFacets(hostFaceH face, double tolerance) {
  using resultT = hostResultT<hostFacetsS>;
  const TopoDS_Face* f = faceOf(face);
  if (!f) return gone<hostFacetsS>();
  // Written as a negated comparison so that NaN is refused too.
  if (!(tolerance > 0.0) || !std::isfinite(tolerance)) return resultT::failure(hostStatusE::invalidArgument, "the tolerance must be positive");
  const TopoDS_Face m = meshedCopy(*f, tolerance);
  TopLoc_Location loc;
  const Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(m, loc);
  if (tri.IsNull()) return resultT::failure(hostStatusE::failed, "the face cannot be meshed");
  hostFacetsS out;
  // The nodes are stored in the triangulation's own frame; the face's location brings them into
  // the part's.
  const gp_Trsf t = loc.Transformation();
  BRepGProp_Face g(*f);
  for (int i = 1; i <= tri->NbNodes(); ++i) {
    const gp_Pnt p = tri->Node(i).Transformed(t);
    out.vertices.insert(out.vertices.end(), {p.X(), p.Y(), p.Z()});
    // Stays zero where the mesh has no parameters or the surface has no normal, such as at a
    // cone's apex; dividing by a zero length is avoided that way.
    gp_Vec n(0, 0, 0);
    if (tri->HasUVNodes()) {
      gp_Pnt q;
      // BRepGProp_Face already takes the face's orientation into account, so the normal of a
      // reversed face needs no further flip.
      g.Normal(tri->UVNode(i).X(), tri->UVNode(i).Y(), q, n);
      if (n.Magnitude() > 0) n.Normalize();
    }
    out.normals.insert(out.normals.end(), {n.X(), n.Y(), n.Z()});
  }
  const bool reversed = f->Orientation() == TopAbs_REVERSED;
  for (int i = 1; i <= tri->NbTriangles(); ++i) {
    int a, b, c;
    tri->Triangle(i).Get(a, b, c);
    // The triangulation follows the surface and ignores the face's orientation. Swapping two
    // corners turns (1, 2, 3) into (1, 3, 2), so the winding agrees with the normals.
    if (reversed) std::swap(b, c);
    out.indices.insert(out.indices.end(), {a, b, c});  // the triangulation's indices are 1-based
  }
  return resultT::success(std::move(out));
}

// With firstOnly the answer is at most one face hit. Otherwise it lists body hits first and then
// edge hits, each group in order along the ray. A part without a body gives an empty list, not an
// error.
hostResultT<std::vector<hostRayHitS>> hostOcctKernelC::findUsingRay(const hostVec3& origin, const hostVec3& direction,
                                                                    double radius, bool firstOnly) {
  using resultT = hostResultT<std::vector<hostRayHitS>>;
  if (direction.length() < 1e-12) return resultT::failure(hostStatusE::invalidArgument, "the direction is zero");
  const hostBodyIndexS* body = current();
  std::vector<hostRayHitS> out;
  if (!body || body->faces.Extent() == 0) return resultT::success(std::move(out));
  const uint32_t rev = currentRevision();
  const hostVec3 dir = direction.normalized();
  const gp_Lin ray(hostToPnt(origin), gp_Dir(hostToVec(dir)));
  // Filled in the map's order but counted from 0, so a hit's face number indexes faceKeys and
  // faceSolid directly, while body->faces itself counts from 1.
  std::vector<TopoDS_Face> faces;
  for (int i = 1; i <= body->faces.Extent(); ++i) faces.push_back(TopoDS::Face(body->faces(i)));
  // The proximity tolerance also takes a face that lies that little behind the origin: a ray
  // started on a face, a rounding below it, meets the face.
  const std::vector<hostFaceHitS> hits = hostIntersectRay76(faces, ray, radius);
  if (firstOnly) {
    if (!hits.empty()) {
      // Relies on the hits arriving in order along the ray, as the body list below also does.
      const hostFaceHitS& h = hits.front();
      hostRayHitS r;
      r.kind = hostHitKindE::face;
      r.face = {body->faceKeys[static_cast<size_t>(h.face)], rev};
      r.body = {static_cast<uint32_t>(body->faceSolid[static_cast<size_t>(h.face)]), rev};
      r.point = hostFromPnt(h.point);
      r.distance = h.w;
      out.push_back(r);
    }
    return resultT::success(std::move(out));
  }
  // Each body hit once, in order of its first hit.
  std::vector<int> seen;
  for (const hostFaceHitS& h : hits) {
    const int solid = body->faceSolid[static_cast<size_t>(h.face)];
    // Hits on solids 1, 1, 2, 1 therefore give two entries: solid 1 at its first hit, then solid
    // 2.
    if (std::find(seen.begin(), seen.end(), solid) != seen.end()) continue;
    seen.push_back(solid);
    hostRayHitS r;
    r.kind = hostHitKindE::body;
    r.body = {static_cast<uint32_t>(solid), rev};
    r.face = {body->faceKeys[static_cast<size_t>(h.face)], rev};
    r.point = hostFromPnt(h.point);
    r.distance = h.w;
    out.push_back(r);
  }
  // Edges within the radius of the ray (the part of it past the origin), in order along it.
  hostBoxS box;
  hostExactBox(body->shape, box);
  // Long enough to pass the whole body from any origin: no point of the box is farther than the
  // distance to one corner plus the diagonal. For a unit cube at zero and an origin at (0, 0, 10)
  // it is about 1.73 + 10 + 9.11 = 20.84.
  const double reach = (box.max - box.min).length() + (origin - box.min).length() + (origin - box.max).length();
  std::vector<hostRayHitS> edges;
  try {
    const TopoDS_Shape segment =
        hostMade(BRepBuilderAPI_MakeEdge(hostToPnt(origin), hostToPnt(origin + dir * reach)), "no segment");
    for (int j = 1; j <= body->edges.Extent(); ++j) {
      // The distance to a finite segment starting at the origin, so edges behind the origin count
      // only if they lie within the radius of the origin itself.
      BRepExtrema_DistShapeShape d(body->edges(j), segment);
      if (!d.IsDone() || d.NbSolution() < 1 || d.Value() > radius) continue;
      hostRayHitS r;
      r.kind = hostHitKindE::edge;
      r.edge = {body->edgeKeys[static_cast<size_t>(j - 1)], rev};
      r.point = hostFromPnt(d.PointOnShape1(1));
      // Measured along the ray to the nearest point on the segment, which is the second shape; the
      // reported point is the one on the edge, so the two can differ by up to the radius sideways.
      r.distance = (hostFromPnt(d.PointOnShape2(1)) - origin).dot(dir);
      edges.push_back(r);
    }
  } catch (const Standard_Failure&) {
    return resultT::failure(hostStatusE::failed, "the ray cannot be followed along the part's edges");
  }
  // Stable, so edges at equal distance keep the body's edge order and the result is repeatable.
  std::stable_sort(edges.begin(), edges.end(), [](const hostRayHitS& a, const hostRayHitS& b) { return a.distance < b.distance; });
  out.insert(out.end(), edges.begin(), edges.end());
  return resultT::success(std::move(out));
}

// Turns each operand into a TopoDS shape and lets one distance search handle every pairing. The
// inference values can replace a round face or edge by its axis or centre before measuring.
hostResultT<hostDistanceS> hostOcctKernelC::minimumDistance(const hostGeomRefS& a, const hostGeomRefS& b,
                                                            int32_t inferenceA, int32_t inferenceB) {
  using resultT = hostResultT<hostDistanceS>;
  const hostBodyIndexS* body = current();
  // Stands in when there is no body, so work geometry can still be measured. It gives a size of
  // about 10 * (3.46 + 1.73 + 1.73 + 1) = 79.3.
  hostBoxS box{{-1, -1, -1}, {1, 1, 1}};
  if (body) hostExactBox(body->shape, box);
  // Work planes and axes stand in as faces and edges far larger than the part.
  const double size = 10.0 * ((box.max - box.min).length() + box.max.length() + box.min.length() + 1.0);
  // Fills out and returns ok, or returns the status to report. Failures inside the geometry
  // constructors are thrown and caught by the try block around the calls.
  auto shapeOf = [&](const hostGeomRefS& r, int32_t inference, TopoDS_Shape& out) -> hostStatusE {
    switch (r.kind) {
      case hostGeomRefS::kindE::point: out = BRepBuilderAPI_MakeVertex(hostToPnt(r.point)).Vertex(); return hostStatusE::ok;
      case hostGeomRefS::kindE::plane: {
        // Checked beforehand because gp_Dir throws on a zero vector; this way the caller gets
        // invalidArgument and not a general failure.
        if (r.direction.length() < 1e-12) return hostStatusE::invalidArgument;
        const gp_Pln pln(hostToPnt(r.point), gp_Dir(hostToVec(r.direction)));
        out = hostMade(BRepBuilderAPI_MakeFace(pln, -size, size, -size, size), "no plane");
        return hostStatusE::ok;
      }
      case hostGeomRefS::kindE::axis: {
        if (r.direction.length() < 1e-12) return hostStatusE::invalidArgument;
        const hostVec3 d = r.direction.normalized() * size;
        out = hostMade(BRepBuilderAPI_MakeEdge(hostToPnt(r.point - d), hostToPnt(r.point + d)), "no axis");
        return hostStatusE::ok;
      }
      case hostGeomRefS::kindE::body:
        // Body handles count the solids from 1, so index 1 is solids[0].
        if (!body || !r.body || r.body.index > body->solids.size()) return hostStatusE::deleted;
        out = body->solids[r.body.index - 1];
        return hostStatusE::ok;
      case hostGeomRefS::kindE::face: {
        const TopoDS_Face* f = faceOf(r.face);
        if (!f) return hostStatusE::deleted;
        out = *f;
        if (inference == hostInferenceNone) return hostStatusE::ok;
        BRepAdaptor_Surface s(*f);
        // The axis replaces the wall: for a cylinder of radius 2 and a point 5 from its axis, the
        // distance is 5 and not 3. An inference that does not fit the surface type leaves the face
        // as it is.
        if (inference == hostInferenceLine && s.GetType() == GeomAbs_Cylinder) {
          const gp_Ax1 ax = s.Cylinder().Axis();
          const gp_Vec d = gp_Vec(ax.Direction()) * size;
          out = hostMade(BRepBuilderAPI_MakeEdge(ax.Location().Translated(-d), ax.Location().Translated(d)), "no axis");
        } else if (inference == hostInferenceLine && s.GetType() == GeomAbs_Cone) {
          const gp_Ax1 ax = s.Cone().Axis();
          const gp_Vec d = gp_Vec(ax.Direction()) * size;
          out = hostMade(BRepBuilderAPI_MakeEdge(ax.Location().Translated(-d), ax.Location().Translated(d)), "no axis");
        } else if (inference == hostInferencePoint && s.GetType() == GeomAbs_Sphere) {
          out = BRepBuilderAPI_MakeVertex(s.Sphere().Location()).Vertex();
        }
        return hostStatusE::ok;
      }
      case hostGeomRefS::kindE::edge: {
        const TopoDS_Edge* e = edgeOf(r.edge);
        if (!e) return hostStatusE::deleted;
        out = *e;
        BRepAdaptor_Curve c(*e);
        // Only circles and circular arcs have a centre and an axis to infer; other curves are
        // measured as they are.
        if (inference == hostInferenceNone || c.GetType() != GeomAbs_Circle) return hostStatusE::ok;
        const gp_Circ circ = c.Circle();
        if (inference == hostInferencePoint) {
          out = BRepBuilderAPI_MakeVertex(circ.Location()).Vertex();
        } else if (inference == hostInferenceLine) {
          const gp_Vec d = gp_Vec(circ.Axis().Direction()) * size;
          out = hostMade(BRepBuilderAPI_MakeEdge(circ.Location().Translated(-d), circ.Location().Translated(d)), "no axis");
        }
        return hostStatusE::ok;
      }
    }
    return hostStatusE::invalidArgument;
  };
  try {
    TopoDS_Shape sa, sb;
    if (const hostStatusE s = shapeOf(a, inferenceA, sa); s != hostStatusE::ok) return resultT::failure(s, "the first operand cannot be measured");
    if (const hostStatusE s = shapeOf(b, inferenceB, sb); s != hostStatusE::ok) return resultT::failure(s, "the second operand cannot be measured");
    BRepExtrema_DistShapeShape d(sa, sb);
    if (!d.IsDone() || d.NbSolution() < 1) return resultT::failure(hostStatusE::failed, "the distance cannot be measured");
    // When several pairs of points share the minimum, the first one found is returned; the points
    // follow the order of the operands.
    return resultT::success({d.Value(), hostFromPnt(d.PointOnShape1(1)), hostFromPnt(d.PointOnShape2(1))});
  } catch (const Standard_Failure&) {
    return resultT::failure(hostStatusE::failed, "the distance cannot be measured");
  }
}

hostResultT<hostMassS> hostOcctKernelC::massProperties(double density) {
  using resultT = hostResultT<hostMassS>;
  // Zero is allowed and gives zero mass; the negated test also refuses NaN.
  if (!(density >= 0.0) || !std::isfinite(density)) return resultT::failure(hostStatusE::invalidArgument, "the density must not be negative");
  hostMassS m;
  const hostBodyIndexS* body = current();
  if (!body) return resultT::success(m);
  GProp_GProps v, s;
  BRepGProp::VolumeProperties(body->shape, v);
  BRepGProp::SurfaceProperties(body->shape, s);
  m.volume = v.Mass();
  // A volume of 200 with a density of 7.85 gives 200 * 7.85 / 1000 = 1.57.
  m.mass = m.volume * density / 1000.0;
  m.area = s.Mass();
  // The centre is a quotient by the volume, so it is set only when there is one; otherwise it
  // keeps its default.
  if (m.volume > 0) m.centre = hostFromPnt(v.CentreOfMass());
  return resultT::success(m);
}

hostSolidSummaryS hostSummarise(const TopoDS_Shape& shape) {
  hostSolidSummaryS out;
  if (shape.IsNull()) return out;
  TopTools_IndexedMapOfShape faces, edges;
  // The maps hold a shared face or edge once. An explorer would meet each edge of a box from both
  // of its faces and count 24 instead of 12.
  TopExp::MapShapes(shape, TopAbs_FACE, faces);
  TopExp::MapShapes(shape, TopAbs_EDGE, edges);
  for (TopExp_Explorer ex(shape, TopAbs_SOLID); ex.More(); ex.Next()) ++out.solids;
  out.faces = faces.Extent();
  out.edges = edges.Extent();
  for (int i = 1; i <= faces.Extent(); ++i) ++out.facesByType[hostSurfaceCode(BRepAdaptor_Surface(TopoDS::Face(faces(i))).GetType())];
  GProp_GProps v, s;
  BRepGProp::VolumeProperties(shape, v);
  BRepGProp::SurfaceProperties(shape, s);
  out.volume = v.Mass();
  out.area = s.Mass();
  hostExactBox(shape, out.box);
  return out;
}

// A part without a body gives an empty summary, whereas rangeBox fails in that case because there
// is no box to return.
hostResultT<hostSolidSummaryS> hostOcctKernelC::summary() {
  const hostBodyIndexS* body = current();
  return hostResultT<hostSolidSummaryS>::success(body ? hostSummarise(body->shape) : hostSolidSummaryS{});
}

hostResultT<hostBoxS> hostOcctKernelC::rangeBox() {
  const hostBodyIndexS* body = current();
  hostBoxS box;
  if (!body || body->solids.empty() || !hostExactBox(body->shape, box)) return gone<hostBoxS>();
  return hostResultT<hostBoxS>::success(box);
}

hostStatusT hostOcctKernelC::writeStep(const std::string& path, const hostStepLookS& look) {
  const hostBodyIndexS* body = current();
  if (!body || body->solids.empty()) return hostFail(hostStatusE::failed, "the part has no solid to write");
  hostStepNamingS naming;
  naming.product = look.product;
  if (look.color)
    for (const TopoDS_Shape& solid : body->solids) naming.colors.emplace_back(solid, hostStepColor(*look.color));
  // Face colours are added after the solids' colours. A key that the current body no longer has is
  // passed over, so a stale colour does not stop the save.
  for (const auto& [key, color] : look.faceColors)
    if (const auto it = body->faceByKey.find(key); it != body->faceByKey.end())
      naming.colors.emplace_back(body->faces(it->second), hostStepColor(color));
  if (!hostWriteStepCm(body->shape, path, naming)) return hostFail(hostStatusE::failed, "the STEP file cannot be written");
  return hostOk();
}

// Summarises the file as read, without touching the part's own body, so a written file can be
// compared with summary().
hostResultT<hostSolidSummaryS> hostOcctKernelC::readStepSummary(const std::string& path) {
  const TopoDS_Shape shape = hostReadStepCm(path);
  if (shape.IsNull()) return hostResultT<hostSolidSummaryS>::failure(hostStatusE::failed, "the STEP file cannot be read");
  return hostResultT<hostSolidSummaryS>::success(hostSummarise(shape));
}
