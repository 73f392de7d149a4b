// Shared host feature and geometry operations of the part builders.
#include "ifaces/inventor/libs/geomcore/build3ditems.h"

#include <cmath>

#include "KorvMetaApi/model2d/mbaseshape2d.h"
#include "KorvMetaApi/model3d/m3dpartitems.h"
#include "KorvMetaApi/model3d/m3dsketch.h"
#include "KorvMetaApi/modelexchange/mcreaopts.h"
#include "ifaces/inventor/libs/geomcore/invreader3d.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"

using namespace inventor;
using V3 = vectorC3d<double>;

namespace {

double dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(const V3& a, const V3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 scaled(const V3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
V3 plus(const V3& a, const V3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 minus(const V3& a, const V3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double length(const V3& a) { return std::sqrt(dot(a, a)); }

V3 pointOf(const PointPtr& p) { return {p.X(), p.Y(), p.Z()}; }
// A template because both the host's plain vectors and its unit vectors are read this way; X, Y
// and Z are all it needs.
template <class T>
V3 vectorOf(const T& v) {
  return {v.X(), v.Y(), v.Z()};
}

// The host sketch's normal.
V3 sketchNormal(const PlanarSketchPtr& sketch) { return vectorOf(sketch.PlanarEntityGeometry().Normal()); }

// The third axis of the feature's meta sketch, found by the feature's "USED" name among the items
// of its list.
V3 metaSketchAxis(m3dFeatGenC& feature) {
  // The name is looked up only in the list this feature itself sits in, so the sketch it uses has
  // to be an entry of that same list. A name that isn't found raises E_INVALIDARG rather than
  // leaving the direction to chance.
  m3dFeatureBaseCollectionC items(feature.getParentNode(), 0);
  m3dFeatGenC found = items.findFeatureByName(feature.getUsed());
  if (!found.getNode()) _com_issue_error(E_INVALIDARG);
  const matrixC4x4<double> m = m3dSketchC(found.getNode(), 0).m3dSketchBaseC::getMatrix();
  return {m[8], m[9], m[10]};
}

}  // namespace

// Null data raises E_INVALIDARG before the owner check. The key goes along to that check, which
// asks for an owner of the part kind before the cast to invPartC is made.
invPartC& itemBuildPart(void* data, const char* key) {
  if (!data) _com_issue_error(E_INVALIDARG);
  return *static_cast<invPartC*>(invRequireOwner(data, invOwnerKindE::part, mzComStringC(key)));
}

// Walks from the part node up through its ancestors, and the nearest node with creation options
// wins. When none has them, an options node is created directly under the part node, so the call
// may change the tree.
metaTreePtrT partCreationOptions(metaTreePtrT partNode) {
  for (metaTreePtrT at = partNode; at; at = metaObjectC(at, 0).getParentNode())
    if (const metaTreePtrT opts = metaObjectC(at, 0).findChild(mDocumentCreationOptionsC::keyName())) return opts;
  return metaObjectC(partNode, 0).getOrCreateChild("CREAOPTS");
}

// Extrudes the sketch's last profile. The axis code picks the side: 2 is symmetric, 1 positive, 0
// negative. Operation 1 joins; any other value cuts.
PartFeaturePtr extrudeMetaFeature(const PlanarSketchPtr& sketch, m3dFeatGenC& feature,
                                  const PartComponentDefinitionPtr& def, int operation) {
  int32_t axis = feature.getParamAxis();
  const double distance = feature.getParamValue();
  const V3 n = sketchNormal(sketch);
  const V3 z = metaSketchAxis(feature);
  // The side is stored relative to the meta sketch's third axis, while the host counts from its
  // own sketch normal. When the two point the same way the code is swapped, so 1 becomes 0 and the
  // extrusion goes to the negative side; symmetric needs no swap.
  if (dot(z, n) > 0 && axis != 2) axis = 1 - axis;
  const double draft = m3dFeatExtrudeC(feature, 0).getDraftAngle();
  const mzComStringC taper = mzComStringC::number(-draft, 'g', 14);
  ProfilesPtr profiles = sketch.Profiles();
  ProfilePtr profile(profiles.Item(profiles.Count()));
  // The meta value is the depth per side, whereas a symmetric host extent is the total: a value of
  // 3 becomes 6, 3 to each side.
  const double extent = axis == 2 ? 2 * distance : distance;
  const int32_t direction = axis == 2 ? kHostSymmetric : axis == 1 ? kHostPositive : kHostNegative;
  return def.Features().ExtrudeFeatures().AddByDistanceExtent(
      profile, extent, direction, operation == 1 ? kHostJoin : kHostCut, _variant_t(taper.toBstr()));
}

// Follows the side rule of extrudeMetaFeature, but takes the first profile instead of the last.
// The value is in degrees and is converted to radians for the host.
PartFeaturePtr revolveMetaFeature(const PlanarSketchPtr& sketch, m3dFeatGenC& feature,
                                  const PartComponentDefinitionPtr& def, int operation) {
  double angle = feature.getParamValue() * 3.141592653589793 / 180;
  const int32_t axis = feature.getParamAxis();
  const V3 n = sketchNormal(sketch);
  const V3 z = metaSketchAxis(feature);
  int32_t direction;
  if (dot(z, n) > 0 && axis != 2) {
    direction = axis == 0 ? kHostPositive : kHostNegative;
  } else if (axis == 2) {
    direction = kHostSymmetric;
    // The angle counts per side here too: 45 degrees becomes 90 in total, about 1.571 radians.
    angle *= 2;
  } else {
    direction = axis == 1 ? kHostPositive : kHostNegative;
  }
  ProfilePtr profile(sketch.Profiles().Item(1));
  // The first sketch line serves as the axis of revolution, so the sketch must hold its axis line
  // before any other line.
  hostPtrC line = sketch.SketchLines().Item(1);
  return def.Features().RevolveFeatures().AddByAngle(profile, line, angle, direction,
                                                     operation == 1 ? kHostJoin : kHostCut);
}

// Elements 12 to 14 give the origin, 0 to 2 the X axis and 4 to 6 the Y axis. The third axis is
// not read, as the first two already fix the plane.
WorkPlanePtr workPlaneFromMatrix(const matrixC4x4<double>& m, const WorkPlanesPtr& planes,
                                 const TransientGeometryPtr& tg, bool fixed) {
  PointPtr origin = tg.CreatePoint(m[12], m[13], m[14]);
  UnitVectorPtr first = tg.CreateUnitVector(m[0], m[1], m[2]);
  UnitVectorPtr second = tg.CreateUnitVector(m[4], m[5], m[6]);
  return planes.AddFixed(origin, first, second, fixed);
}

// Draws the shapes in list order and lets neighbours share sketch points, so that the host sees a
// connected loop instead of curves that merely touch. A closed square of four lines therefore
// creates four points, not eight.
void drawMetaLoop(const PlanarSketchPtr& sketch, const mBaseShapes2dC& shapes, const TransientGeometryPtr& tg,
                  const matrixC4x4<double>& m, metaReaderC* reader, metaTreePtrT node) {
  SketchPointsPtr points = sketch.SketchPoints();
  SketchLinesPtr lines = sketch.SketchLines();
  SketchArcsPtr arcs = sketch.SketchArcs();
  SketchCirclesPtr circles = sketch.SketchCircles();
  // Shape coordinates are planar, so the matrix's third axis plays no part. Closeness is tested on
  // the untransformed 2D coordinates, before this mapping.
  auto place = [&](const vectorC2d& p) {
    return addHostPoint(sketch, m[0] * p.x + m[4] * p.y + m[12], m[1] * p.x + m[5] * p.y + m[13],
                        m[2] * p.x + m[6] * p.y + m[14], tg);
  };
  auto near = [](const vectorC2d& a, const vectorC2d& b) {
    return std::fabs(a.x - b.x) <= kChainTolerance && std::fabs(a.y - b.y) <= kChainTolerance;
  };
  // The chain so far: its first point and the end of its last shape.
  SketchPointPtr firstPoint, lastPoint;
  vectorC2d firstAt, lastAt;
  // A start that doesn't meet the previous end opens a new chain and becomes its first point,
  // which lets one call draw several loops.
  auto startOf = [&](const vectorC2d& p) {
    if (lastPoint && near(p, lastAt)) return lastPoint;
    firstPoint = points.Add(place(p), false);
    firstAt = p;
    return firstPoint;
  };
  // An end that meets the chain's first point reuses it, which closes the loop. This must run
  // after startOf for the same shape, since startOf may just have replaced that first point.
  auto endOf = [&](const vectorC2d& p) {
    lastPoint = firstPoint && near(p, firstAt) ? firstPoint : points.Add(place(p), false);
    lastAt = p;
    return lastPoint;
  };
  const int32_t count = shapes.count();
  for (int32_t i = 0; i < count; ++i) {
    if (reader && node) reader->checkLocation(node);
    metaTreePtrT shape = shapes.get(i);
    // A shape with any other key draws nothing and leaves the chain as it was.
    const mzComStringC key = metaObjectC(shape, 0).getKeyName();
    if (key == mzComStringC("ARC")) {
      mBaseArc2dC arc(shape, 0);
      const vectorC2d s = arc.getStartPoint(), mid = arc.getMidPoint(), e = arc.getEndPoint();
      SketchPointPtr a = startOf(s);
      SketchPointPtr b = endOf(e);
      arcs.AddByThreePoints(a, place(mid), b);
    } else if (key == mzComStringC("LINE")) {
      mBaseLine2dC line(shape, 0);
      const vectorC2d s = line.getStartPoint(), e = line.getEndPoint();
      SketchPointPtr a = startOf(s);
      SketchPointPtr b = endOf(e);
      lines.AddByTwoPoints(a, b);
    } else if (key == mzComStringC("CIRCLE")) {
      mBaseCircle2dC circle(shape, 0);
      SketchPointPtr centre = points.Add(place(circle.getCenterPoint().getPoint()), false);
      // The radius is passed on unscaled and the circle leaves the chain untouched, so the matrix
      // should only rotate and move.
      circles.AddByCenterRadius(centre, circle.getRadius());
    }
  }
}

// Host collections count from 1. The first match in body and face order is returned, even if
// further faces also contain the point; the result is empty when none does.
FacePtr findFaceAtPoint(const V3& p, const hostPtrC& owner) {
  SurfaceBodiesPtr bodies = ComponentDefinitionPtr(owner).SurfaceBodies();
  const int32_t n = bodies.Count();
  for (int32_t i = 1; i <= n; ++i) {
    FacesPtr faces = SurfaceBodyPtr(bodies.Item(i)).Faces();
    const int32_t m = faces.Count();
    for (int32_t j = 1; j <= m; ++j) {
      FacePtr face(faces.Item(j));
      if (isPointOnEntity(p, face, 1) == 1) return face;
    }
  }
  return FacePtr();
}

// Handles full circles (centre and normal) and unbounded lines (root point and direction). For
// other curve types, line segments included, it returns false and leaves both outputs unchanged.
bool edgeAxis(const EdgePtr& edge, V3& point, V3& direction) {
  const int32_t type = edge.CurveType();
  if (type == kHostCircleCurve) {
    CirclePtr c(edge.Geometry(type));
    point = pointOf(c.Center());
    direction = vectorOf(c.Normal());
    return true;
  }
  if (type == kHostLineCurve) {
    StraightCurvePtr c(edge.Geometry(type));
    point = pointOf(c.RootPoint());
    direction = vectorOf(c.Direction());
    return true;
  }
  return false;
}

bool edgeAxis(const EdgePtr& edge, V3& point) {
  V3 direction;
  return edgeAxis(edge, point, direction);
}

bool edgeAxis(const hostPtrC& object, V3& point) { return edgeAxis(EdgePtr(object), point); }

// The counterpart of edgeAxis for bounded edges: a line segment yields its start point and
// direction, not its two ends. Unbounded lines return false here.
bool edgeLinePoints(const EdgePtr& edge, V3& point, V3& direction) {
  const int32_t type = edge.CurveType();
  if (type == kHostCircleCurve) return edgeAxis(edge, point, direction);
  if (type == kHostLineSegmentCurve) {
    LineSegmentPtr c(edge.Geometry(type));
    point = pointOf(c.StartPoint());
    direction = vectorOf(c.Direction());
    return true;
  }
  return false;
}

// Builds a right-handed frame on the plane through p with normal n. The origin is the plane's
// point nearest the global origin, not p itself: p (1,2,5) with n (0,0,2) gives origin (0,0,5) and
// the global axes.
bool buildPlaneFrame(const V3& p, const V3& n, V3& origin, V3 frame[3], double tol) {
  const double len = length(n);
  // The negated comparison also catches a NaN length, which a plain "less than" would let through.
  if (!(len >= tol) || !std::isfinite(len)) {
    // No plane: the point and the global axes, so that no NaN reaches a placement.
    origin = p;
    frame[0] = {1, 0, 0};
    frame[1] = {0, 1, 0};
    frame[2] = {0, 0, 1};
    return false;
  }
  const V3 u = scaled(n, 1 / len);
  origin = scaled(u, dot(p, u));
  const V3 candidates[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  V3 axis;
  for (const V3& x : candidates) {
    // Projects the tip of the global axis onto the plane and subtracts the origin, leaving the
    // part of that axis that lies in the plane. For n (1,0,0) the X axis shrinks to nothing, so Y
    // is taken and the second axis becomes (0,0,1).
    axis = minus(plus(x, scaled(u, dot(minus(p, x), u))), origin);
    const double l = length(axis);
    if (l >= tol && std::fabs(dot(axis, u)) / l <= 1 - tol) break;
  }
  frame[0] = scaled(axis, 1 / length(axis));
  const V3 second = cross(u, frame[0]);
  frame[1] = scaled(second, 1 / length(second));
  frame[2] = u;
  return true;
}

// The line is unbounded, so the result may lie beyond b: (3,4,0) on the line from (0,0,0) to
// (1,0,0) gives (3,0,0). The points a and b must differ, because their distance is a divisor.
V3 projectPointOnLine(const V3& p, const V3& a, const V3& b) {
  const V3 d = minus(b, a);
  const V3 u = scaled(d, 1 / length(d));
  return plus(a, scaled(u, dot(minus(p, a), u)));
}

// Maps a direction, not a position: the matrix's translation is left out, unlike in the point
// mapping of drawMetaLoop.
V3 mapPlanarVector(const matrixC4x4<double>& m, double a, double b) {
  return {a * m[0] + b * m[4], a * m[1] + b * m[5], a * m[2] + b * m[6]};
}
