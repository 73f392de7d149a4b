// Bodies, faces, edges, evaluators and geometry values of a part.
#include "platform/inventor/model/brep.h"

#include <optional>  // proxy evaluators

#include "platform/inventor/model/application.h"

// Answers calls on a part's bodies, faces and edges by asking the part's kernel and wrapping what
// it returns in host objects. Faces, edges and evaluators keep a key, bodies a position; handle()
// turns either into a current kernel handle at each call, and throws when the entity is gone.
// hostCheck unwraps a kernel result or raises its error. Evaluators also move points, normals and
// boxes by an optional placement. Geometry values such as planes and circles hold a copy of the
// numbers and do not follow later changes of the part.
extern const hostClassS kHostClass_SurfaceBodies;
extern const hostClassS kHostClass_SurfaceBody;
extern const hostClassS kHostClass_Face;
extern const hostClassS kHostClass_Faces;
extern const hostClassS kHostClass_Edge;
extern const hostClassS kHostClass_Edges;
extern const hostClassS kHostClass_SurfaceEvaluator;
extern const hostClassS kHostClass_CurveEvaluator;
extern const hostClassS kHostClass_Plane;
extern const hostClassS kHostClass_Line;
extern const hostClassS kHostClass_StraightCurve;
extern const hostClassS kHostClass_LineSegment;
extern const hostClassS kHostClass_Circle;
extern const hostClassS kHostClass_Arc;
extern const hostClassS kHostClass_Cylinder;
extern const hostClassS kHostClass_Cone;
extern const hostClassS kHostClass_Sphere;
extern const hostClassS kHostClass_Box;
extern const hostClassS kHostClass_Box2d;

namespace {

// Lists of faces or edges as a collection of their objects.
template <class H, class F>
hostObjectC* listOf(const hostClassS& cls, hostApplicationC& app, const std::vector<H>& items, F object) {
  auto* list = new hostObjectCollectionC(cls, &app);
  for (const H& h : items) {
    hostObjectC* o = object(h);
    list->append(o);
    // object() returns a counted reference and the list holds its own after append, so this one is
    // given back; without the release each listed face or edge would leak.
    o->Release();
  }
  return list;
}

// Doubles of an array argument in groups of `n`.
template <class V>
std::vector<V> groups(hostCallC& call, size_t i, size_t n, const char* what) {
  // V and n must agree: the loop reads two numbers per group for hostVec2 and three for other
  // types. With n = 3, six numbers make two points, while seven numbers or none are refused.
  const std::vector<double> d = call.doubles(i);
  if (d.empty() || d.size() % n != 0)
    throw hostErrorC(E_INVALIDARG, std::string("The array of ") + what + " must hold groups of " + std::to_string(n));
  std::vector<V> out;
  for (size_t k = 0; k < d.size(); k += n) {
    if constexpr (std::is_same_v<V, hostVec2>) out.push_back({d[k], d[k + 1]});
    else out.push_back({d[k], d[k + 1], d[k + 2]});
  }
  return out;
}

// Packs points one after another: two points become x1, y1, z1, x2, y2, z2.
std::vector<double> flat(const std::vector<hostVec3>& v) {
  std::vector<double> out;
  for (const hostVec3& p : v) out.insert(out.end(), {p.x, p.y, p.z});
  return out;
}

// Proxy evaluators: points and vectors moved by a placement (none: as they are).
struct placedS {
  // Empty means the native entity, whose values pass through unchanged.
  std::optional<hostMatrixT> m;
  // The placement is read once per placedS, so all points of one call are moved by the same matrix
  // even if the occurrence moves later.
  explicit placedS(const std::function<hostMatrixT()>& f) {
    if (f) m = f();
  }
  hostVec3 point(const hostVec3& p) const {
    if (!m) return p;
    // Indices are row, then column; column 3 holds the shift.
    const auto& a = *m;
    return {a[0][0] * p.x + a[0][1] * p.y + a[0][2] * p.z + a[0][3], a[1][0] * p.x + a[1][1] * p.y + a[1][2] * p.z + a[1][3],
            a[2][0] * p.x + a[2][1] * p.y + a[2][2] * p.z + a[2][3]};
  }
  // For directions: the shift is left out, since a normal turns with the part but has no position.
  // The length stays the same because the placement is rigid.
  hostVec3 vector(const hostVec3& v) const {
    if (!m) return v;
    const auto& a = *m;
    return {a[0][0] * v.x + a[0][1] * v.y + a[0][2] * v.z, a[1][0] * v.x + a[1][1] * v.y + a[1][2] * v.z,
            a[2][0] * v.x + a[2][1] * v.y + a[2][2] * v.z};
  }
  // Back into the native entity's space (the placement is rigid).
  hostVec3 back(const hostVec3& p) const {
    if (!m) return p;
    const auto& a = *m;
    // Undoes point(): the shift is taken off first, then the transposed rotation is applied, which
    // equals the inverse only for a rigid matrix. With a quarter turn about z and a shift of 10
    // along x, point() takes (1, 0, 0) to (10, 1, 0); here d is (0, 1, 0) and the result is (1, 0,
    // 0) again.
    const hostVec3 d{p.x - a[0][3], p.y - a[1][3], p.z - a[2][3]};
    return {a[0][0] * d.x + a[1][0] * d.y + a[2][0] * d.z, a[0][1] * d.x + a[1][1] * d.y + a[2][1] * d.z,
            a[0][2] * d.x + a[1][2] * d.y + a[2][2] * d.z};
  }
  std::vector<hostVec3> points(std::vector<hostVec3> v) const {
    for (hostVec3& p : v) p = point(p);
    return v;
  }
  hostBoxS box(const hostBoxS& b) const {
    if (!m) return b;
    // Starts inside out so that the first corner replaces both extremes.
    hostBoxS out{{1e300, 1e300, 1e300}, {-1e300, -1e300, -1e300}};
    for (int i = 0; i < 8; ++i) {
      // The three bits of i choose max or min for x, y and z: i = 5 gives max.x, min.y, max.z. All
      // eight corners are needed because a rotation can make any of them an extreme. The result
      // encloses the turned box, so it can be larger than a box fitted to the turned face.
      const hostVec3 p = point({(i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z});
      out.min = {std::min(out.min.x, p.x), std::min(out.min.y, p.y), std::min(out.min.z, p.z)};
      out.max = {std::max(out.max.x, p.x), std::max(out.max.y, p.y), std::max(out.max.z, p.z)};
    }
    return out;
  }
};

}  // namespace

// ---- identity ----

hostObjectC* hostFaceObject(hostDocumentC& doc, hostFaceH face) {
  // The kind bits keep a face and an edge with the same key number apart in the shared map. The
  // lambda makes the object when the map has none for this key.
  return hostLiveObject(*doc.partState(), kHostKeyFace | face.key, [&] { return new hostFaceC(doc, face); });
}

hostObjectC* hostEdgeObject(hostDocumentC& doc, hostEdgeH edge) {
  return hostLiveObject(*doc.partState(), kHostKeyEdge | edge.key, [&] { return new hostEdgeC(doc, edge); });
}

// Bodies are not in the live map: each call makes a new object, so two objects can stand for the
// same body.
hostObjectC* hostBodyObject(hostDocumentC& doc, hostBodyH body) { return new hostSurfaceBodyC(doc, body.index); }

// ---- bodies ----

hostSurfaceBodiesC::hostSurfaceBodiesC(hostDocumentC& doc) : hostPartCollectionC(kHostClass_SurfaceBodies, doc) {}

std::vector<hostIdT> hostSurfaceBodiesC::ids() const {
  auto r = part().kernel->bodies();
  // Only notImplemented is raised here; with any other status the list is built from the value
  // that came back.
  if (r.status == hostStatusE::notImplemented) hostThrowStatus(r.status, r.message);
  std::vector<hostIdT> out;
  for (const hostBodyH& b : r.value) out.push_back(b.index);
  return out;
}

hostObjectC* hostSurfaceBodiesC::objectOf(hostIdT id) { return new hostSurfaceBodyC(doc(), id); }

void hostBRepEntityC::getTransientKey(hostCallC& call) { call.setResult(static_cast<int32_t>(transientKey())); }

hostSurfaceBodyC::hostSurfaceBodyC(hostDocumentC& doc, uint32_t index)
    : hostBRepEntityC(kHostClass_SurfaceBody, doc), m_index(index) {}

hostBodyH hostSurfaceBodyC::handle() const {
  // The position counts from 1 and is checked against the bodies the part has now. Index 2 is
  // reported as deleted once a feature has left a single body. Zero is refused first because
  // m_index is unsigned and 0 - 1 would wrap round.
  const auto bodies = hostCheck(kernel().bodies());
  if (m_index == 0 || m_index > bodies.size()) throw hostErrorC(E_FAIL, kHostDeletedText);
  return bodies[m_index - 1];
}

bool hostSurfaceBodyC::alive() const {
  const auto bodies = kernel().bodies();
  // A body list that cannot be read counts as alive, so the kernel's own error comes out of
  // handle() instead of the deleted text.
  return !bodies.ok() || (m_index >= 1 && m_index <= bodies.value.size());
}

void hostSurfaceBodyC::getFaces(hostCallC& call) {
  // The face objects come from the live map, so a face listed here and by one of its edges is the
  // same object.
  call.setResultObject(listOf(kHostClass_Faces, app(), hostCheck(kernel().bodyFaces(handle())),
                              [&](hostFaceH f) { return hostFaceObject(doc(), f); }));
}

void hostSurfaceBodyC::getEdges(hostCallC& call) {
  call.setResultObject(listOf(kHostClass_Edges, app(), hostCheck(kernel().bodyEdges(handle())),
                              [&](hostEdgeH e) { return hostEdgeObject(doc(), e); }));
}

// ---- faces ----

hostFaceC::hostFaceC(hostDocumentC& doc, hostFaceH face)
    : hostKeyedT(kHostClass_Face, doc, face.key, kHostKeyFace | face.key) {}

void hostFaceC::getEdges(hostCallC& call) {
  call.setResultObject(listOf(kHostClass_Edges, app(), hostCheck(kernel().faceEdges(handle())),
                              [&](hostEdgeH e) { return hostEdgeObject(doc(), e); }));
}

void hostFaceC::getSurfaceType(hostCallC& call) { call.setResult(hostCheck(kernel().faceSurfaceType(handle()))); }

void hostFaceC::getGeometry(hostCallC& call) {
  const hostSurfaceS s = hostCheck(kernel().faceGeometry(handle()));
  // Surface types other than these four have no geometry object and fail with E_NOTIMPL, though
  // getSurfaceType still reports their type.
  switch (s.type) {
    case hostSurfacePlane: call.setResultObject(new hostPlaneC(app(), s.origin, s.axis)); return;
    case hostSurfaceCylinder: call.setResultObject(new hostCylinderC(app(), s)); return;
    case hostSurfaceCone: call.setResultObject(new hostConeC(app(), s)); return;
    case hostSurfaceSphere: call.setResultObject(new hostSphereC(app(), s)); return;
    default: throw hostErrorC(E_NOTIMPL, "No geometry object for surface type " + std::to_string(s.type));
  }
}

// Going through handle() makes a removed face fail here, not at the evaluator's first use, and
// starts the evaluator from the resolved key.
void hostFaceC::getEvaluator(hostCallC& call) { call.setResultObject(new hostSurfaceEvaluatorC(doc(), handle().key)); }

void hostFaceC::getPointOnFace(hostCallC& call) {
  call.setResultObject(hostNewPoint(app(), hostCheck(kernel().facePointOnFace(handle()))));
}

void hostFaceC::GetClosestPointTo(hostCallC& call) {
  const hostVec3 p = hostPointOf(call, 0);
  call.setResultObject(hostNewPoint(app(), hostCheck(kernel().faceClosestPoint(handle(), p))));
}

void hostFaceC::getCreatedByFeature(hostCallC& call) {
  call.setResultObject(hostFeatureObject(doc(), hostCheck(kernel().faceFeature(handle()))));
}

void hostFaceC::getSurfaceBody(hostCallC& call) {
  call.setResultObject(hostBodyObject(doc(), hostCheck(kernel().faceBody(handle()))));
}

void hostFaceC::CalculateFacets(hostCallC& call) {
  // Counts and arrays come from one kernel result, so the counts in arguments 1 and 2 fit the
  // arrays in 3 to 5.
  const hostFacetsS f = hostCheck(kernel().faceFacets(handle(), call.r8(0)));
  call.setOut(1, _variant_t(static_cast<LONG>(f.vertexCount())));
  call.setOut(2, _variant_t(static_cast<LONG>(f.facetCount())));
  call.setOutDoubles(3, f.vertices);
  call.setOutDoubles(4, f.normals);
  call.setOutInts(5, f.indices);
}

// ---- edges ----

hostEdgeC::hostEdgeC(hostDocumentC& doc, hostEdgeH edge)
    : hostKeyedT(kHostClass_Edge, doc, edge.key, kHostKeyEdge | edge.key) {}

void hostEdgeC::getFaces(hostCallC& call) {
  call.setResultObject(listOf(kHostClass_Faces, app(), hostCheck(kernel().edgeFaces(handle())),
                              [&](hostFaceH f) { return hostFaceObject(doc(), f); }));
}

void hostEdgeC::getCurveType(hostCallC& call) { call.setResult(hostCheck(kernel().edgeCurveType(handle()))); }

void hostEdgeC::getGeometry(hostCallC& call) {
  const hostCurveS c = hostCheck(kernel().edgeGeometry(handle()));
  // An unbounded line becomes a StraightCurve with a root and a direction, a bounded one a
  // LineSegment with its two ends. Other curve types than these four fail with E_NOTIMPL.
  switch (c.type) {
    case hostCurveLine: call.setResultObject(new hostStraightCurveC(app(), c.origin, c.direction)); return;
    case hostCurveLineSegment: call.setResultObject(new hostLineSegmentC(app(), c.start, c.end)); return;
    case hostCurveCircle: call.setResultObject(new hostCircleC(app(), c)); return;
    case hostCurveCircularArc: call.setResultObject(new hostArcC(app(), c)); return;
    default: throw hostErrorC(E_NOTIMPL, "No geometry object for curve type " + std::to_string(c.type));
  }
}

// As for a face, a removed edge fails here already.
void hostEdgeC::getEvaluator(hostCallC& call) { call.setResultObject(new hostCurveEvaluatorC(doc(), handle().key)); }

void hostEdgeC::getPointOnEdge(hostCallC& call) {
  call.setResultObject(hostNewPoint(app(), hostCheck(kernel().edgePointOnEdge(handle()))));
}

void hostEdgeC::GetClosestPointTo(hostCallC& call) {
  const hostVec3 p = hostPointOf(call, 0);
  call.setResultObject(hostNewPoint(app(), hostCheck(kernel().edgeClosestPoint(handle(), p))));
}

// ---- evaluators ----

hostSurfaceEvaluatorC::hostSurfaceEvaluatorC(hostDocumentC& doc, uint32_t face)
    : hostKeyedT(kHostClass_SurfaceEvaluator, doc, face) {}

void hostSurfaceEvaluatorC::getRangeBox(hostCallC& call) {
  // The kernel's box is in the part's own space; its corners are then moved and boxed anew along
  // the target axes.
  call.setResultObject(hostNewBox(app(), placedS(placement).box(hostCheck(kernel().faceRangeBox(handle())))));
}

void hostSurfaceEvaluatorC::getParamRangeRect(hostCallC& call) {
  // No placement here: moving a face does not change its parameters.
  call.setResultObject(new hostBox2dC(app(), hostCheck(kernel().faceParamRange(handle()))));
}

void hostSurfaceEvaluatorC::GetPointAtParam(hostCallC& call) {
  // Parameters come in u, v pairs and points go out in threes: four numbers in give six numbers
  // out.
  const auto params = groups<hostVec2>(call, 0, 2, "parameters");
  call.setOutDoubles(1, flat(placedS(placement).points(hostCheck(kernel().facePointsAtParams(handle(), params)))));
}

void hostSurfaceEvaluatorC::GetNormal(hostCallC& call) {
  const auto params = groups<hostVec2>(call, 0, 2, "parameters");
  std::vector<hostVec3> normals = hostCheck(kernel().faceNormalsAtParams(handle(), params));
  const placedS placed(placement);
  // Uses vector(), not point(): adding the occurrence's shift would spoil the normals.
  for (hostVec3& n : normals) n = placed.vector(n);
  call.setOutDoubles(1, flat(normals));
}

void hostSurfaceEvaluatorC::IsParamOnFace(hostCallC& call) {
  const auto params = groups<hostVec2>(call, 0, 2, "parameters");
  const auto on = hostCheck(kernel().faceParamsOnFace(handle(), params));
  // One answer covers the whole array: a single pair off the face makes it false.
  bool all = true;
  for (bool b : on) all = all && b;
  call.setResult(all);
}

hostCurveEvaluatorC::hostCurveEvaluatorC(hostDocumentC& doc, uint32_t edge)
    : hostKeyedT(kHostClass_CurveEvaluator, doc, edge) {}

void hostCurveEvaluatorC::GetEndPoints(hostCallC& call) {
  const auto ends = placedS(placement).points(hostCheck(kernel().edgeEndPoints(handle())));
  // Any count but two is refused before ends[0] and ends[1] are read.
  if (ends.size() != 2) throw hostErrorC(E_FAIL, "The edge has no end points");
  call.setOutDoubles(0, flat({ends[0]}));
  call.setOutDoubles(1, flat({ends[1]}));
}

void hostCurveEvaluatorC::GetParamExtents(hostCallC& call) {
  const hostVec2 e = hostCheck(kernel().edgeParamExtents(handle()));
  call.setOut(0, _variant_t(e.x));
  call.setOut(1, _variant_t(e.y));
}

void hostCurveEvaluatorC::GetParamAtPoint(hostCallC& call) {
  const placedS placed(placement);
  auto points = groups<hostVec3>(call, 0, 3, "points");
  // Points arrive in the placed space while the kernel knows the edge in its own, so they are
  // moved back before the lookup. The parameters found need no move.
  for (hostVec3& p : points) p = placed.back(p);
  const auto params = hostCheck(kernel().edgeParamsAtPoints(handle(), points));
  // The incoming contents of argument 1 are not read; both arrays receive one parameter per point,
  // in the order of the points.
  call.setOutDoubles(2, params);
  // The guesses come back as the answers.
  call.setOutDoubles(1, params);
}

void hostCurveEvaluatorC::GetPointAtParam(hostCallC& call) {
  // A curve has one parameter per point, so groups() is not needed and any count above zero will
  // do: three parameters give nine coordinates.
  const std::vector<double> params = call.doubles(0);
  if (params.empty()) throw hostErrorC(E_INVALIDARG, "The array of parameters is empty");
  call.setOutDoubles(1, flat(placedS(placement).points(hostCheck(kernel().edgePointsAtParams(handle(), params)))));
}

// ---- geometry values ----

hostPlaneC::hostPlaneC(hostApplicationC& app, hostVec3 r, hostVec3 n) : hostObjectC(kHostClass_Plane, &app), root(r), normal(n) {}
void hostPlaneC::getRootPoint(hostCallC& call) { call.setResultObject(hostNewPoint(app(), root)); }
void hostPlaneC::getNormal(hostCallC& call) { call.setResultObject(hostNewUnitVector(app(), normal)); }

hostLineSegmentC::hostLineSegmentC(hostApplicationC& app, hostVec3 s, hostVec3 e)
    : hostObjectC(kHostClass_LineSegment, &app), start(s), end(e) {}
void hostLineSegmentC::getStartPoint(hostCallC& call) { call.setResultObject(hostNewPoint(app(), start)); }
void hostLineSegmentC::getDirection(hostCallC& call) {
  // The full vector from start to end, not a unit vector as other directions here: from (0, 0, 0)
  // to (3, 4, 0) it is (3, 4, 0), of length 5.
  const hostVec3 d = end - start;
  call.setResultObject(new hostVectorC(app(), {d.x, d.y, d.z}));
}

hostCircularC::hostCircularC(const hostClassS& cls, hostApplicationC& app, const hostCurveS& c)
    : hostObjectC(cls, &app), curve(c) {}
// For circles and arcs the curve record's origin is the centre and its direction the normal of
// their plane.
void hostCircularC::getCenter(hostCallC& call) { call.setResultObject(hostNewPoint(app(), curve.origin)); }
void hostCircularC::getNormal(hostCallC& call) { call.setResultObject(hostNewUnitVector(app(), curve.direction)); }
void hostCircularC::getRadius(hostCallC& call) { call.setResult(curve.radius); }

hostCircleC::hostCircleC(hostApplicationC& app, const hostCurveS& c) : hostCircularC(kHostClass_Circle, app, c) {}

hostArcC::hostArcC(hostApplicationC& app, const hostCurveS& c) : hostCircularC(kHostClass_Arc, app, c) {}
// start and end are read for arcs only; a full circle offers no end points.
void hostArcC::getStartPoint(hostCallC& call) { call.setResultObject(hostNewPoint(app(), curve.start)); }
void hostArcC::getEndPoint(hostCallC& call) { call.setResultObject(hostNewPoint(app(), curve.end)); }

hostAxialSurfaceC::hostAxialSurfaceC(const hostClassS& cls, hostApplicationC& app, const hostSurfaceS& v)
    : hostObjectC(cls, &app), s(v) {}
// Cylinder and cone share this record layout: axis for the direction, origin for a point on it.
void hostAxialSurfaceC::getAxisVector(hostCallC& call) { call.setResultObject(hostNewUnitVector(app(), s.axis)); }
void hostAxialSurfaceC::getBasePoint(hostCallC& call) { call.setResultObject(hostNewPoint(app(), s.origin)); }

hostCylinderC::hostCylinderC(hostApplicationC& app, const hostSurfaceS& v) : hostAxialSurfaceC(kHostClass_Cylinder, app, v) {}
void hostCylinderC::getRadius(hostCallC& call) { call.setResult(s.radius); }

hostConeC::hostConeC(hostApplicationC& app, const hostSurfaceS& v) : hostAxialSurfaceC(kHostClass_Cone, app, v) {}
// Passed on exactly as the kernel gives it, with no change of unit.
void hostConeC::getHalfAngle(hostCallC& call) { call.setResult(s.halfAngle); }

hostSphereC::hostSphereC(hostApplicationC& app, const hostSurfaceS& v) : hostObjectC(kHostClass_Sphere, &app), s(v) {}
// A sphere has no axis to offer, so it stands apart from the axial surfaces and uses origin as its
// centre.
void hostSphereC::getCenterPoint(hostCallC& call) { call.setResultObject(hostNewPoint(app(), s.origin)); }
void hostSphereC::getRadius(hostCallC& call) { call.setResult(s.radius); }

hostBoxC::hostBoxC(hostApplicationC& app, const hostBoxS& b) : hostObjectC(kHostClass_Box, &app), box(b) {}
// The corners were fixed when the box was made; a new box must be asked for after the part
// changes.
void hostBoxC::getMinPoint(hostCallC& call) { call.setResultObject(hostNewPoint(app(), box.min)); }
void hostBoxC::getMaxPoint(hostCallC& call) { call.setResultObject(hostNewPoint(app(), box.max)); }

hostBox2dC::hostBox2dC(hostApplicationC& app, const hostBox2dS& b) : hostObjectC(kHostClass_Box2d, &app), box(b) {}
// For a box from getParamRangeRect the corners are u, v parameters of the face, not positions in
// space.
void hostBox2dC::getMinPoint(hostCallC& call) { call.setResultObject(new hostPoint2dC(app(), box.min.x, box.min.y)); }
void hostBox2dC::getMaxPoint(hostCallC& call) { call.setResultObject(new hostPoint2dC(app(), box.max.x, box.max.y)); }
