// Face and edge queries: types, analytic geometry, evaluators, closest points, boxes.
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRepGProp_Face.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Surface.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Circ.hxx>
#include <gp_Cone.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Lin.hxx>
#include <gp_Pln.hxx>
#include <gp_Sphere.hxx>
#include <gp_Torus.hxx>

#include <cmath>

#include "platform/inventor/geom/occtkernel.h"

namespace {

// Answers questions about single faces and edges with OCCT's adaptors, projections and property
// tools. Each kernel method turns its handle into a shape with faceOf or edgeOf, returns the
// "deleted" failure when that gives null, and otherwise computes the answer from the shape without
// storing it. Faces and edges share closestOnShape and hostExactBox, and the two code functions
// reduce OCCT's geometry types to the host's codes. Parameters are those of the underlying surface
// or curve, so values from the range and projection methods can be passed to the evaluators.
template <class T>
hostResultT<T> gone() {
  return hostResultT<T>::failure(hostStatusE::deleted, "The object has been deleted");
}
template <class T>
hostResultT<T> ok(T v) {
  return hostResultT<T>::success(std::move(v));
}

// The point becomes a vertex and is the first shape of the distance search, so the answer is read
// from the second. The search respects the shape's trimmed bounds, and of several equally near
// points the first solution is taken.
hostResultT<hostVec3> closestOnShape(const TopoDS_Shape& shape, const hostVec3& point) {
  BRepExtrema_DistShapeShape d(BRepBuilderAPI_MakeVertex(hostToPnt(point)).Vertex(), shape);
  if (!d.IsDone() || d.NbSolution() < 1) return hostResultT<hostVec3>::failure(hostStatusE::failed, "no closest point");
  return ok(hostFromPnt(d.PointOnShape2(1)));
}

int32_t curveCode(const TopoDS_Edge& edge) {
  BRepAdaptor_Curve c(edge);
  switch (c.GetType()) {
    case GeomAbs_Line: return hostCurveLine;
    // A full circle and an arc have the same OCCT type. Closedness tells them apart, tested on the
    // edge's topology and on its curve: an edge that runs from 0 to half a turn is an arc.
    case GeomAbs_Circle: return BRep_Tool::IsClosed(edge) || c.IsClosed() ? hostCurveCircle : hostCurveCircularArc;
    case GeomAbs_Ellipse: return hostCurveEllipse;
    case GeomAbs_BSplineCurve:
    case GeomAbs_BezierCurve:
    case GeomAbs_OffsetCurve: return hostCurveBSpline;
    default: return hostCurveUnknown;
  }
}

}  // namespace

// The argument is a GeomAbs_SurfaceType value. Revolved, extruded and offset surfaces share the
// B-spline code, and faceGeometry fills in nothing but the type for them.
int32_t hostSurfaceCode(int type) {
  switch (static_cast<GeomAbs_SurfaceType>(type)) {
    case GeomAbs_Plane: return hostSurfacePlane;
    case GeomAbs_Cylinder: return hostSurfaceCylinder;
    case GeomAbs_Cone: return hostSurfaceCone;
    case GeomAbs_Sphere: return hostSurfaceSphere;
    case GeomAbs_Torus: return hostSurfaceTorus;
    case GeomAbs_BezierSurface:
    case GeomAbs_BSplineSurface:
    case GeomAbs_SurfaceOfRevolution:
    case GeomAbs_SurfaceOfExtrusion:
    case GeomAbs_OffsetSurface: return hostSurfaceBSpline;
    default: return hostSurfaceUnknown;
  }
}

bool hostExactBox(const TopoDS_Shape& shape, hostBoxS& box) {
  Bnd_Box b;
  // The two false flags keep triangulation and shape tolerances out, so the box follows the
  // geometry itself and is not widened. The void test must come before Get, which throws on an
  // empty box; in that case the caller's box is left untouched.
  BRepBndLib::AddOptimal(shape, b, false, false);
  if (b.IsVoid()) return false;
  double x0, y0, z0, x1, y1, z1;
  b.Get(x0, y0, z0, x1, y1, z1);
  box = {{x0, y0, z0}, {x1, y1, z1}};
  return true;
}

// ---- faces ----

hostResultT<int32_t> hostOcctKernelC::faceSurfaceType(hostFaceH face) {
  const TopoDS_Face* f = faceOf(face);
  if (!f) return gone<int32_t>();
  return ok(hostSurfaceCode(BRepAdaptor_Surface(*f).GetType()));
}

hostResultT<hostSurfaceS> hostOcctKernelC::faceGeometry(hostFaceH face) {
  const TopoDS_Face* f = faceOf(face);
  if (!f) return gone<hostSurfaceS>();
  BRepAdaptor_Surface s(*f);
  hostSurfaceS g;
  g.type = hostSurfaceCode(s.GetType());
  auto setAxes = [&](const gp_Ax3& a) {
    g.origin = hostFromPnt(a.Location());
    g.axis = hostFromDir(a.Direction());
    g.xAxis = hostFromDir(a.XDirection());
  };
  switch (s.GetType()) {
    case GeomAbs_Plane: {
      setAxes(s.Plane().Position());
      // For a plane the axis doubles as the face's normal, so it is turned round when the face is
      // reversed. The curved surfaces below keep their own axis whatever the face's orientation.
      if (f->Orientation() == TopAbs_REVERSED) g.axis = g.axis * -1.0;
      break;
    }
    case GeomAbs_Cylinder:
      setAxes(s.Cylinder().Position());
      g.radius = s.Cylinder().Radius();
      break;
    case GeomAbs_Cone:
      setAxes(s.Cone().Position());
      // The reference radius holds at the origin set above, not at the apex. With radius 5 and a
      // half angle of 45 degrees, the cone's radius is 8 three units further along the axis.
      g.radius = s.Cone().RefRadius();
      g.halfAngle = s.Cone().SemiAngle();
      break;
    case GeomAbs_Sphere:
      setAxes(s.Sphere().Position());
      g.radius = s.Sphere().Radius();
      break;
    case GeomAbs_Torus:
      setAxes(s.Torus().Position());
      g.radius = s.Torus().MajorRadius();
      g.minorRadius = s.Torus().MinorRadius();
      break;
    default: break;
  }
  return ok(g);
}

hostResultT<hostBox2dS> hostOcctKernelC::faceParamRange(hostFaceH face) {
  const TopoDS_Face* f = faceOf(face);
  if (!f) return gone<hostBox2dS>();
  double u0, u1, v0, v1;
  // This is the rectangle around the trimmed face in parameter space. A pair inside it can still
  // lie in a hole or beyond a slanted border, which faceParamsOnFace can tell.
  BRepTools::UVBounds(*f, u0, u1, v0, v1);
  return ok(hostBox2dS{{u0, v0}, {u1, v1}});
}

hostResultT<hostBoxS> hostOcctKernelC::faceRangeBox(hostFaceH face) {
  const TopoDS_Face* f = faceOf(face);
  if (!f) return gone<hostBoxS>();
  hostBoxS box;
  if (!hostExactBox(*f, box)) return hostResultT<hostBoxS>::failure(hostStatusE::failed);
  return ok(box);
}

hostResultT<double> hostOcctKernelC::faceArea(hostFaceH face) {
  const TopoDS_Face* f = faceOf(face);
  if (!f) return gone<double>();
  GProp_GProps g;
  BRepGProp::SurfaceProperties(*f, g);
  // With the default density of 1, the mass of the surface properties is the area.
  return ok(g.Mass());
}

hostResultT<std::vector<bool>> hostOcctKernelC::faceParamsOnFace(hostFaceH face, const std::vector<hostVec2>& params) {
  const TopoDS_Face* f = faceOf(face);
  if (!f) return gone<std::vector<bool>>();
  const double tol = BRep_Tool::Tolerance(*f);
  std::vector<bool> out;
  for (const hostVec2& uv : params) {
    BRepClass_FaceClassifier c(*f, gp_Pnt2d(uv.x, uv.y), tol);
    // A point on the boundary counts as on the face. The answers stand in the order of the
    // parameters, one for each.
    out.push_back(c.State() == TopAbs_IN || c.State() == TopAbs_ON);
  }
  return ok(std::move(out));
}

hostResultT<std::vector<hostVec3>> hostOcctKernelC::facePointsAtParams(hostFaceH face,
                                                                       const std::vector<hostVec2>& params) {
  const TopoDS_Face* f = faceOf(face);
  if (!f) return gone<std::vector<hostVec3>>();
  BRepAdaptor_Surface s(*f);
  std::vector<hostVec3> out;
  // The surface is evaluated without a test against the trim, so parameters outside the face's
  // borders still yield a point.
  for (const hostVec2& uv : params) out.push_back(hostFromPnt(s.Value(uv.x, uv.y)));
  return ok(std::move(out));
}

hostResultT<std::vector<hostVec3>> hostOcctKernelC::faceNormalsAtParams(hostFaceH face,
                                                                        const std::vector<hostVec2>& params) {
  const TopoDS_Face* f = faceOf(face);
  if (!f) return gone<std::vector<hostVec3>>();
  BRepGProp_Face g(*f);  // applies the face's orientation
  std::vector<hostVec3> out;
  for (const hostVec2& uv : params) {
    gp_Pnt p;
    gp_Vec n;
    g.Normal(uv.x, uv.y, p, n);
    // Normal gives the cross product of the surface's derivatives, whose length varies, so it is
    // brought to unit length. At a singular point such as a cone's apex it is zero, and
    // normalizing it would throw; a default vector takes its place and the results stay in step
    // with the parameters.
    out.push_back(n.Magnitude() > 0 ? hostFromXyz(n.Normalized().XYZ()) : hostVec3{});
  }
  return ok(std::move(out));
}

hostResultT<std::vector<hostVec2>> hostOcctKernelC::faceParamsAtPoints(hostFaceH face,
                                                                       const std::vector<hostVec3>& points) {
  const TopoDS_Face* f = faceOf(face);
  if (!f) return gone<std::vector<hostVec2>>();
  // This overload applies the face's location to the surface, so the points can be projected
  // without being transformed first.
  const Handle(Geom_Surface) surface = BRep_Tool::Surface(*f);
  double u0, u1, v0, v1;
  BRepTools::UVBounds(*f, u0, u1, v0, v1);
  std::vector<hostVec2> out;
  for (const hostVec3& p : points) {
    // Searching within the face's own range matters on periodic surfaces. For a cylinder face with
    // u from 4.71 to 7.85, a point at angle 0.1 should come back as about 6.38, one turn further
    // on, to lie within the face's range.
    GeomAPI_ProjectPointOnSurf proj(hostToPnt(p), surface, u0, u1, v0, v1);
    if (proj.NbPoints() == 0) {
      // With no foot inside the range, the whole surface is searched, so these parameters may lie
      // outside the face. A point that fails here too ends the call, and the results gathered for
      // earlier points are dropped.
      GeomAPI_ProjectPointOnSurf unbounded(hostToPnt(p), surface);
      if (unbounded.NbPoints() == 0) return hostResultT<std::vector<hostVec2>>::failure(hostStatusE::failed, "a point does not project");
      double u, v;
      unbounded.LowerDistanceParameters(u, v);
      out.push_back({u, v});
      continue;
    }
    double u, v;
    proj.LowerDistanceParameters(u, v);
    out.push_back({u, v});
  }
  return ok(std::move(out));
}

// Works on the trimmed face, so a point beside it is drawn to the border rather than to the
// extended surface.
hostResultT<hostVec3> hostOcctKernelC::faceClosestPoint(hostFaceH face, const hostVec3& point) {
  const TopoDS_Face* f = faceOf(face);
  if (!f) return gone<hostVec3>();
  return closestOnShape(*f, point);
}

// ---- edges ----

hostResultT<int32_t> hostOcctKernelC::edgeCurveType(hostEdgeH edge) {
  const TopoDS_Edge* e = edgeOf(edge);
  if (!e) return gone<int32_t>();
  return ok(curveCode(*e));
}

hostResultT<hostCurveS> hostOcctKernelC::edgeGeometry(hostEdgeH edge) {
  const TopoDS_Edge* e = edgeOf(edge);
  if (!e) return gone<hostCurveS>();
  BRepAdaptor_Curve c(*e);
  hostCurveS g;
  g.type = curveCode(*e);
  // The true flag takes the edge's orientation into account: on a reversed edge, start is the
  // vertex at the curve's last parameter. A missing vertex leaves the matching end at its default.
  const TopoDS_Vertex v0 = TopExp::FirstVertex(*e, true), v1 = TopExp::LastVertex(*e, true);
  if (!v0.IsNull()) g.start = hostFromPnt(BRep_Tool::Pnt(v0));
  if (!v1.IsNull()) g.end = hostFromPnt(BRep_Tool::Pnt(v1));
  switch (c.GetType()) {
    case GeomAbs_Line:
      g.origin = g.start;
      g.direction = (g.end - g.start).normalized();
      // Start and end give no direction when they coincide or are both missing, so a zero length
      // falls back on the line's own direction.
      if (g.direction.length() == 0.0) g.direction = hostFromDir(c.Line().Direction());
      break;
    case GeomAbs_Circle: {
      const gp_Circ circ = c.Circle();
      g.origin = hostFromPnt(circ.Location());
      g.direction = hostFromDir(circ.Axis().Direction());
      // A circle's parameter runs counter-clockwise about its axis. A reversed edge runs the other
      // way, so flipping the axis keeps the path from start to end counter-clockwise about the
      // direction.
      if (e->Orientation() == TopAbs_REVERSED) g.direction = g.direction * -1.0;
      g.radius = circ.Radius();
      break;
    }
    default: break;
  }
  return ok(g);
}

hostResultT<std::vector<hostVec3>> hostOcctKernelC::edgeEndPoints(hostEdgeH edge) {
  // Goes through edgeGeometry so that both methods agree on which end is the start. On a closed
  // edge the two points coincide.
  const auto g = edgeGeometry(edge);
  if (!g) return hostResultT<std::vector<hostVec3>>::failure(g.status, g.message);
  return ok(std::vector<hostVec3>{g.value.start, g.value.end});
}

hostResultT<hostVec2> hostOcctKernelC::edgeParamExtents(hostEdgeH edge) {
  const TopoDS_Edge* e = edgeOf(edge);
  if (!e) return gone<hostVec2>();
  BRepAdaptor_Curve c(*e);
  // The extents follow the curve, not the edge's orientation. On a reversed edge the first value
  // therefore belongs to the end point that edgeEndPoints lists second.
  return ok(hostVec2{c.FirstParameter(), c.LastParameter()});
}

hostResultT<std::vector<double>> hostOcctKernelC::edgeParamsAtPoints(hostEdgeH edge,
                                                                     const std::vector<hostVec3>& points) {
  const TopoDS_Edge* e = edgeOf(edge);
  if (!e) return gone<std::vector<double>>();
  double first, last;
  const Handle(Geom_Curve) curve = BRep_Tool::Curve(*e, first, last);
  // A degenerate edge, such as one collapsed to a sphere's pole, has no 3D curve to project on.
  if (curve.IsNull()) return hostResultT<std::vector<double>>::failure(hostStatusE::failed, "the edge has no curve");
  std::vector<double> out;
  for (const hostVec3& p : points) {
    GeomAPI_ProjectPointOnCurve proj(hostToPnt(p), curve, first, last);
    if (proj.NbPoints() == 0) {
      // Outside the edge's range: the nearer end.
      const double df = curve->Value(first).Distance(hostToPnt(p));
      const double dl = curve->Value(last).Distance(hostToPnt(p));
      // For a line with parameters 0 to 10 and a point on its extension at 12, df is 12 and dl is
      // 2, so the answer is 10. A tie goes to the first end. Unlike faceParamsAtPoints, a point
      // without a foot does not fail the call.
      out.push_back(df <= dl ? first : last);
      continue;
    }
    out.push_back(proj.LowerDistanceParameter());
  }
  return ok(std::move(out));
}

hostResultT<std::vector<hostVec3>> hostOcctKernelC::edgePointsAtParams(hostEdgeH edge,
                                                                       const std::vector<double>& params) {
  const TopoDS_Edge* e = edgeOf(edge);
  if (!e) return gone<std::vector<hostVec3>>();
  BRepAdaptor_Curve c(*e);
  std::vector<hostVec3> out;
  for (double t : params) out.push_back(hostFromPnt(c.Value(t)));
  return ok(std::move(out));
}

hostResultT<hostVec3> hostOcctKernelC::edgePointOnEdge(hostEdgeH edge) {
  const TopoDS_Edge* e = edgeOf(edge);
  if (!e) return gone<hostVec3>();
  BRepAdaptor_Curve c(*e);
  // The middle is taken in parameter, not in length, so on a B-spline it need not be halfway along
  // the edge.
  return ok(hostFromPnt(c.Value(0.5 * (c.FirstParameter() + c.LastParameter()))));
}

hostResultT<hostVec3> hostOcctKernelC::edgeClosestPoint(hostEdgeH edge, const hostVec3& point) {
  const TopoDS_Edge* e = edgeOf(edge);
  if (!e) return gone<hostVec3>();
  return closestOnShape(*e, point);
}

hostResultT<hostBoxS> hostOcctKernelC::edgeRangeBox(hostEdgeH edge) {
  const TopoDS_Edge* e = edgeOf(edge);
  if (!e) return gone<hostBoxS>();
  hostBoxS box;
  if (!hostExactBox(*e, box)) return hostResultT<hostBoxS>::failure(hostStatusE::failed);
  return ok(box);
}
