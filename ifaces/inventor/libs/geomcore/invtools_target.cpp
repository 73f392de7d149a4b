// Target resolution for negative parts: the picked face, edge or work feature as definition,
// occurrence, support plane and placement matrix.
#include "ifaces/inventor/libs/geomcore/build3ditems.h"
#include "ifaces/inventor/libs/geomcore/builderror.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"

using namespace inventor;

namespace {

// Resolves a pick by its host type code to a native object and the occurrence it was reached
// through, then derives the frame in which a negative part is placed. Proxies are unwrapped first;
// a sketch point then gives way to the face or work plane under its sketch, and an edge to one of
// its faces. That leaves three cases for the final step: a face, a work plane or a bare point.
// Matrices hold the axes in elements 0-2, 4-6 and 8-10 and the origin in 12-14. The picked point
// is already in the active document's coordinates, while native geometry needs the occurrence's
// transformation.
constexpr int kFaceType = 0x04002930;
constexpr int kFaceProxyType = 0x040029A0;
constexpr int kEdgeType = 0x04002C30;
constexpr int kEdgeProxyType = 0x04002CA0;
constexpr int kWorkPlaneType = 0x05000600;
constexpr int kWorkPlaneProxyType = 0x050006A0;
constexpr int kWorkPointType = 0x05001D00;
constexpr int kWorkPointProxyType = 0x05001DA0;
constexpr int kWorkAxisType = 0x05001400;
constexpr int kWorkAxisProxyType = 0x050014A0;
constexpr int kSketchPointType = 0x05002900;
constexpr int kSketchPointProxyType = 0x05002970;
constexpr int kPlaneSurface = 5890;
constexpr int kCylinderSurface = 5891;
constexpr int kPartDocumentType = 12290;
constexpr double kFrameTolerance = 1e-8;

vectorC3d<double> vec(const PointPtr& p) { return {p.X(), p.Y(), p.Z()}; }
vectorC3d<double> vec(const UnitVectorPtr& v) { return {v.X(), v.Y(), v.Z()}; }

// Positions go through here, directions such as a face normal through transformVector alone. With
// unrotated axes and a translation of (5, 0, 0), the point (1, 2, 3) becomes (6, 2, 3).
vectorC3d<double> transformPoint(const matrixC4x4<double>& m, const vectorC3d<double>& p) {
  return transformVector(m, p) + vectorC3d<double>{m[12], m[13], m[14]};
}

// The rotation of the plane frame of p and n; false when n spans no plane.
bool setFrameRotation(matrixC4x4<double>& m, const vectorC3d<double>& p, const vectorC3d<double>& n) {
  // The origin computed here is dropped, since callers choose their own with setTranslation.
  vectorC3d<double> origin, frame[3];
  if (!buildPlaneFrame(p, n, origin, frame, kFrameTolerance)) return false;
  // Axis i fills elements 4i to 4i+2, so the third lands in 8, 9 and 10. The translation and
  // elements 3, 7, 11 and 15 keep what the caller's matrix held.
  for (int i = 0; i < 3; ++i) {
    m[4 * i] = frame[i].x;
    m[4 * i + 1] = frame[i].y;
    m[4 * i + 2] = frame[i].z;
  }
  return true;
}

void setTranslation(matrixC4x4<double>& m, const vectorC3d<double>& p) {
  m[12] = p.x, m[13] = p.y, m[14] = p.z;
}

}  // namespace

// `point` goes in and out in the coordinates that m leads to: a planar face keeps it, a cylinder
// moves it onto the axis. The frame is built on the negated direction, unlike the one of a work
// plane.
matrixC4x4<double> faceFrame(const FacePtr& face, double point[3], const matrixC4x4<double>& m) {
  matrixC4x4<double> frame;
  vectorC3d<double> p{point[0], point[1], point[2]};
  // Stays zero for any other surface and for a cylinder without two distinct circle centres, which
  // is what makes the frame fail below.
  vectorC3d<double> direction{0, 0, 0};
  const int32_t surface = face.SurfaceType();
  if (surface == kPlaneSurface) {
    vectorC3d<double> onFace, normal;
    evaluatorPointAndNormal(face.Evaluator(), onFace, normal);
    direction = transformVector(m, normal);
  } else if (surface == kCylinderSurface) {
    const EdgesPtr edges = face.Edges();
    const int32_t n = edges.Count();
    vectorC3d<double> centres[2];
    int found = 0;
    // The host counts from 1. The first two circular edges with a readable centre decide, so their
    // order also sets the sign of the direction.
    for (int32_t i = 1; i <= n && found < 2; ++i) {
      const EdgePtr edge(edges.Item(i));
      if (edge.CurveType() != kHostCircleCurve) continue;
      vectorC3d<double> c;
      if (edgeAxis(edge, c)) centres[found++] = transformPoint(m, c);
    }
    if (found == 2) {
      // Centres (0, 0, 0) and (0, 0, 4) give the direction (0, 0, 1), and a pick at (1, 0, 3)
      // moves to (0, 0, 3) on the axis.
      const vectorC3d<double> d = centres[1] - centres[0];
      const double len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      if (len > 0) direction = d * (1.0 / len);
      p = projectPointOnLine(p, centres[0], centres[1]);
    }
  }
  // A zero direction would give a frame of NaN: the pick is refused instead.
  if (!setFrameRotation(frame, p, direction * -1.0))
    throw errorC(mzComStringC("The picked face gives no placement: pick a planar face or a cylinder with two circular edges"));
  setTranslation(frame, p);
  point[0] = p.x, point[1] = p.y, point[2] = p.z;
  return frame;
}

// Only the axes come from the plane; the origin is the given point as it stands, not the plane's
// root point and not projected onto the plane.
matrixC4x4<double> workPlaneFrame(const WorkPlanePtr& plane, const matrixC4x4<double>& m, const double point[3]) {
  matrixC4x4<double> frame;
  const PlanePtr g = plane.Plane();
  if (!setFrameRotation(frame, vec(g.RootPoint()), transformVector(m, vec(g.Normal()))))
    _com_issue_error(E_FAIL);  // the host gave a work plane without normal
  setTranslation(frame, {point[0], point[1], point[2]});
  return frame;
}

// Returns 0 for an unsupported type with all arguments untouched, and 1 once the results are
// written; other failures throw. `matrix` is also an input: a work point replaces only its
// translation and keeps the rotation passed in. `planeTarget` comes back empty unless a planar
// face or a work plane was found. `collection` and `collectAll` may be empty.
int resolveNegativeTarget(const ApplicationPtr& app, placementPickS& pick, hostPtrC& planeTarget,
                          ComponentDefinitionPtr& definition, ComponentOccurrencePtr& occurrence,
                          matrixC4x4<double>& matrix, const ObjectCollectionPtr& collection, int* collectAll) {
  FacePtr face;
  WorkPlanePtr workPlane;
  ComponentOccurrencePtr occ;
  vectorC3d<double> point{pick.point[0], pick.point[1], pick.point[2]};
  matrixC4x4<double> result = matrix;
  EdgePtr edge;
  WorkPointPtr workPoint;
  WorkAxisPtr workAxis;
  SketchPointPtr sketchPoint;
  switch (pick.type) {
    case kFaceType: face = FacePtr(pick.object); break;
    // The native object's geometry is in its own definition's coordinates, so the containing
    // occurrence must be kept with it to find the way back to the active document.
    case kFaceProxyType: {
      const FaceProxyPtr proxy(pick.object);
      face = proxy.NativeObject();
      occ = proxy.ContainingOccurrence();
      break;
    }
    case kEdgeType: edge = EdgePtr(pick.object); break;
    case kEdgeProxyType: {
      const EdgeProxyPtr proxy(pick.object);
      edge = proxy.NativeObject();
      occ = proxy.ContainingOccurrence();
      break;
    }
    case kWorkPlaneType: workPlane = WorkPlanePtr(pick.object); break;
    case kWorkPlaneProxyType: {
      const WorkPlaneProxyPtr proxy(pick.object);
      workPlane = proxy.NativeObject();
      occ = proxy.ContainingOccurrence();
      break;
    }
    case kWorkPointType: workPoint = WorkPointPtr(pick.object); break;
    case kWorkPointProxyType: {
      const WorkPointProxyPtr proxy(pick.object);
      workPoint = proxy.NativeObject();
      occ = proxy.ContainingOccurrence();
      break;
    }
    case kWorkAxisType: workAxis = WorkAxisPtr(pick.object); break;
    case kWorkAxisProxyType: {
      const WorkAxisProxyPtr proxy(pick.object);
      workAxis = proxy.NativeObject();
      occ = proxy.ContainingOccurrence();
      break;
    }
    case kSketchPointType: sketchPoint = SketchPointPtr(pick.object); break;
    case kSketchPointProxyType: {
      const SketchPointProxyPtr proxy(pick.object);
      sketchPoint = proxy.NativeObject();
      occ = proxy.ContainingOccurrence();
      break;
    }
    default: return 0;
  }

  // A sketch point stands for the face or work plane its sketch lies on, else for the sketch's plane.
  PlanarSketchPtr sketch;
  if (sketchPoint) {
    sketch = PlanarSketchPtr(sketchPoint.Parent());
    const hostPtrC entity = sketch.PlanarEntity();
    // An occurrence found here replaces the sketch point's own; a native entity leaves that one in
    // place. An empty entity gives 0, which matches no case, so the sketch's plane is used further
    // down.
    switch (entity ? getHostObjectType(entity) : 0) {
      case kFaceType: face = FacePtr(entity); break;
      case kFaceProxyType: {
        const FaceProxyPtr proxy(entity);
        face = proxy.NativeObject();
        occ = proxy.ContainingOccurrence();
        break;
      }
      case kWorkPlaneType: workPlane = WorkPlanePtr(entity); break;
      case kWorkPlaneProxyType: {
        const WorkPlaneProxyPtr proxy(entity);
        workPlane = proxy.NativeObject();
        occ = proxy.ContainingOccurrence();
        break;
      }
      default: break;
    }
  }

  // The definition the pick lies in and the transformation from it to the active document.
  matrixC4x4<double> transform;
  ComponentDefinitionPtr def;
  // Without an occurrence the pick belongs to the active document. If that is not a part, the
  // definition stays empty.
  if (occ) {
    def = occ.Definition();
    transform = hostMatrixToMatrix(occ.Transformation());
  } else {
    const DocumentPtr active = app.ActiveDocument();
    if (active && active.DocumentType() == kPartDocumentType)
      def = ComponentDefinitionPtr(PartDocumentPtr(active).ComponentDefinition());
  }

  if (edge) {
    face = pickFaceOfEdge(edge);
    vectorC3d<double> centre;
    // A circular edge places at its centre, not at the spot clicked. On a cylinder the pick is
    // kept, because faceFrame projects it onto the axis itself.
    if (face.SurfaceType() != kCylinderSurface && edge.CurveType() == kHostCircleCurve && edgeAxis(edge, centre))
      point = occ ? transformPoint(transform, centre) : centre;
  } else if (workPoint) {
    point = occ ? transformPoint(transform, vec(workPoint.Point())) : vec(workPoint.Point());
  } else if (workAxis) {
    // The axis sets only the rotation; the origin remains the picked point, written by the last
    // branch below.
    const LinePtr line = workAxis.Line();
    vectorC3d<double> root = vec(line.RootPoint());
    vectorC3d<double> direction = vec(line.Direction());
    if (occ) {
      root = transformPoint(transform, root);
      direction = transformDirection(direction, transform);
    }
    if (!setFrameRotation(result, root, direction)) _com_issue_error(E_FAIL);  // an axis without direction
  } else if (sketchPoint && !face && !workPlane) {
    // Reached only when the sketch lies on neither a face nor a work plane. The normal is negated
    // as in faceFrame.
    const PlanePtr g = sketch.PlanarEntityGeometry();
    vectorC3d<double> direction = vec(g.Normal());
    if (occ) direction = transformDirection(direction, transform);
    if (!setFrameRotation(result, vec(g.RootPoint()), direction * -1.0)) _com_issue_error(E_FAIL);
  }
  if (sketchPoint && collection) {
    if (collectAll && *collectAll) {
      // Every hole centre of the sketch.
      const SketchPointsPtr points = sketch.SketchPoints();
      const int32_t n = points.Count();
      for (int32_t i = 1; i <= n; ++i) {
        const SketchPointPtr each(points.Item(i));
        if (each.HoleCenter()) collection.Add(each);
      }
    } else {
      collection.Add(pick.object);
    }
  }

  hostPtrC plane;
  if (face) {
    // A copy, because faceFrame moves the point it is given.
    double at[3] = {point.x, point.y, point.z};
    result = faceFrame(face, at, transform);
    // A cylinder gives a placement but cannot serve as support plane.
    if (face.SurfaceType() == kPlaneSurface) plane = face;
  } else if (workPlane) {
    const double at[3] = {point.x, point.y, point.z};
    result = workPlaneFrame(workPlane, transform, at);
    plane = workPlane;
  } else {
    // The point is in the active document's coordinates already (a work point's position was
    // carried there above); transforming it again would move the placement off the pick.
    setTranslation(result, point);
  }
  // Written last, so that an exception on the way leaves the caller's four results as they were.
  planeTarget = plane;
  definition = def;
  occurrence = occ;
  matrix = result;
  return 1;
}
