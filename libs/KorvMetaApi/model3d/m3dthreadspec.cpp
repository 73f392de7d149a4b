/*
 * Stores a thread's sizes, axis and diameter points as child nodes of a specification and keeps
 * them consistent when the part is scaled or moved. Getters and setters work directly on those
 * nodes, creating them on demand, so scale and transform are built from the same accessors.
 * Scaling changes numbers and positions but not the axis direction; a transform changes the points
 * and the direction but not the numbers.
 */
#include "KorvMetaApi/model3d/m3dthreadspec.h"

#include "KorvMetaApi/metaread/metaleaf.h"

META_REGISTER_HELPER(m3dAnnotationCylinderThreadSpecificationC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationConicThreadSpecificationC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationThreadSpecificationContainerC, m3dGeomOpBaseC, "m3dGeomOpBaseC")

namespace {
// The ok flag is dropped on purpose of a plain return value: a list that cannot be read as a point
// yields the vector's initial value.
vectorC3d<double> readPoint(const metaObjPoint3dC& point) {
  vectorC3d<double> p;
  int32_t ok = 0;
  point.getPoint(p, ok);
  return p;
}
}  // namespace

// ---- numbers -----------------------------------------------------------------------------------

double m3dAnnotationThreadSpecificationC::getDiameter() { return metaObjDoubleC(getOrCreateChild("THDIA"), 0).get(); }
double m3dAnnotationThreadSpecificationC::getLength() { return metaObjDoubleC(getOrCreateChild("THLEN"), 0).get(); }
double m3dAnnotationThreadSpecificationC::getPitch() { return metaObjDoubleC(getOrCreateChild("THPITCH"), 0).get(); }
double m3dAnnotationThreadSpecificationC::getFeatureDiameter() {
  return metaObjDoubleC(getOrCreateChild("THFEATDIA"), 0).get();
}

// The numbers are stored as given, without a range check and independently of the points: a new
// diameter does not move the diameter's start and end points.
void m3dAnnotationThreadSpecificationC::setDiameter(double value) {
  metaObjDoubleC(getOrCreateChild("THDIA"), 0).set(value);
}
void m3dAnnotationThreadSpecificationC::setLength(double value) {
  metaObjDoubleC(getOrCreateChild("THLEN"), 0).set(value);
}
void m3dAnnotationThreadSpecificationC::setPitch(double value) {
  metaObjDoubleC(getOrCreateChild("THPITCH"), 0).set(value);
}
void m3dAnnotationThreadSpecificationC::setFeatureDiameter(double value) {
  metaObjDoubleC(getOrCreateChild("THFEATDIA"), 0).set(value);
}

// ---- points ------------------------------------------------------------------------------------

#define M3D_THREAD_POINT_ACCESSORS(Name, Cls)                                                               \
  Cls m3dAnnotationThreadSpecificationC::get##Name##Object() { return Cls(getOrCreateChild(Cls::keyName()), 0); } \
  vectorC3d<double> m3dAnnotationThreadSpecificationC::get##Name() { return readPoint(get##Name##Object()); }    \
  void m3dAnnotationThreadSpecificationC::set##Name(double x, double y, double z) {                          \
    get##Name##Object().setPoint({x, y, z});                                                                \
  }

// Each line defines three methods sharing one node, whose key comes from the class given. This one
// yields getAxisDirectionObject, getAxisDirection and setAxisDirection on "ANNOTHAXISDIR".
M3D_THREAD_POINT_ACCESSORS(AxisDirection, m3dAnnotationThreadAxisDirectionC)
M3D_THREAD_POINT_ACCESSORS(AxisPoint, m3dAnnotationThreadAxisStartPointC)
M3D_THREAD_POINT_ACCESSORS(DiameterStartPoint, m3dAnnotationThreadDiameterStartPointC)
M3D_THREAD_POINT_ACCESSORS(DiameterEndPoint, m3dAnnotationThreadDiameterEndPointC)
M3D_THREAD_POINT_ACCESSORS(FeatureDiameterStartPoint, m3dAnnotationThreadFeatureDiameterStartPointC)
M3D_THREAD_POINT_ACCESSORS(FeatureDiameterEndPoint, m3dAnnotationThreadFeatureDiameterEndPointC)
#undef M3D_THREAD_POINT_ACCESSORS

// ---- geometric operations ----------------------------------------------------------------------

int32_t m3dAnnotationThreadSpecificationC::scale(double factor) {
  // Each value is read, multiplied and written back, so a missing number is stored as 0
  // afterwards.
  setLength(getLength() * factor);
  setDiameter(getDiameter() * factor);
  setFeatureDiameter(getFeatureDiameter() * factor);
  setPitch(getPitch() * factor);

  const auto scalePoint = [factor](metaObjPoint3dC point) {
    point.setPoint(readPoint(point) * factor);
  };
  // The axis direction is left out, since scaling it would change its length without changing
  // where it points.
  scalePoint(getAxisPointObject());
  scalePoint(getDiameterStartPointObject());
  scalePoint(getDiameterEndPointObject());
  scalePoint(getFeatureDiameterStartPointObject());
  scalePoint(getFeatureDiameterEndPointObject());
  return 1;
}

int32_t m3dAnnotationThreadSpecificationC::transform(const matrixC4x4<double>& m) {
  // The direction is carried as the difference of two mapped points, so the translation cancels.
  const vectorC3d<double> d = getAxisDirection();
  // Point and direction are both read before anything is written, as the old point is needed for
  // both mapped points. Example: a quarter turn about z plus a shift of (10, 0, 0), with point and
  // direction both (1, 0, 0), maps a + d to (10, 2, 0) and a to (10, 1, 0), leaving the direction
  // (0, 1, 0).
  const vectorC3d<double> a = getAxisPoint();
  const vectorC3d<double> q = m.mapPoint(a + d);
  const vectorC3d<double> moved = m.mapPoint(a);
  setAxisPoint(moved.x, moved.y, moved.z);
  // Reading the point back ties the direction to the value actually stored.
  const vectorC3d<double> a2 = getAxisPoint();
  setAxisDirection(q.x - a2.x, q.y - a2.y, q.z - a2.z);

  getDiameterStartPointObject().transform(m);
  getDiameterEndPointObject().transform(m);
  getFeatureDiameterStartPointObject().transform(m);
  getFeatureDiameterEndPointObject().transform(m);
  return 1;
}
