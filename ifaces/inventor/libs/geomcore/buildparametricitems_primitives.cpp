// The primitives of a parametric part: sketch, profile, solid feature and table columns of each.
#include <cmath>

#include "ifaces/inventor/libs/geomcore/build3ditems.h"
#include "ifaces/inventor/libs/geomcore/builderror.h"
#include "ifaces/inventor/libs/geomcore/buildparametricitems.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"

using namespace inventor;

namespace InvParametric {

namespace {

// Converts the torus's segment angle from degrees to the radians the revolve takes: 90 gives about
// 1.5708.
constexpr double kPi = 3.141592653589793;
// Two-point dimension orientations: along the sketch's x, along its y, the direct distance.
constexpr int32_t kAlongX = 19201;
constexpr int32_t kAlongY = 19202;
constexpr int32_t kAligned = 19203;

mzComStringC s(const char* text) { return mzComStringC(text); }

// Takes its regions from what the sketch holds at the time of the call, so a caller has to draw
// the closed outline first.
ProfilePtr solidProfile(const PlanarSketchPtr& sketch) { return sketch.Profiles().AddForSolid(true); }

// Adds a dimension between two sketch points and returns the name of the parameter Inventor
// creates with it, so that a table column can drive the distance. The final false makes the
// dimension a driving one: changing the parameter moves the geometry, where a driven dimension
// would only report it. The text point merely places the label.
_bstr_t twoPointParameterName(const PlanarSketchPtr& sketch, const hostPtrC& a, const hostPtrC& b,
                              int32_t orientation, const Point2dPtr& text) {
  DimensionConstraintPtr d = sketch.DimensionConstraints().AddTwoPointDistance(a, b, orientation, text, false);
  return d.Parameter().Name();
}

}  // namespace

// ---- cylinder ----

bool InvParametricCylinder::create(const PartComponentDefinitionPtr& def, excelWrapperC& table) {
  // Plane, sketch and outline come before the feature, and the columns come last, because a column
  // is tied to a parameter by name and that parameter exists only once its feature or dimension
  // has been created.
  WorkPlanePtr plane = createBasePlane(def);
  PlanarSketchPtr sketch = newSketch(def, plane);
  const double r = m_vector.getDouble(s("Radius"));
  const double h = m_vector.getDouble(s("Height"));
  Point2dPtr c = locationInSketch(sketch, m_location.getX(), m_location.getY(), m_location.getZ());
  SketchCirclePtr circle = sketch.SketchCircles().AddByCenterRadius(c, r);
  ProfilePtr profile = solidProfile(sketch);
  // The extrusion starts at the sketch plane and runs the full height to its positive side, so the
  // location is the centre of the base and not of the body. The taper of 0.0 keeps the wall
  // straight.
  PartFeaturePtr feature =
      def.Features().ExtrudeFeatures().AddByDistanceExtent(profile, h, kHostPositive, operationCode(), 0.0);
  feature.putName(m_name.toBstr());
  // Every primitive here calls this before it writes its first table column; keep that order when
  // adding steps.
  scaleBack();
  writePlacementColumns(def, table);
  // Has to run before the height's parameter is looked up, since featureParameterName takes its
  // result.
  const bool suppressed = attachSuppression(table, def, feature);
  writeParameterColumn(table, featureParameterName(feature, h, 2, suppressed), s("Height"), m_unit, 1.0);
  // The radius belongs to the sketch and not to the extrusion, so it needs a dimension of its own
  // on the circle.
  writeParameterColumn(table, addDimensionParameterName(sketch, circle, c), s("Radius"), m_unit, 1.0);
  // Left until the dimensions are in place, so that the sketch is brought up to date once with all
  // of them.
  sketch.putDeferUpdates(false);
  return true;
}

// ---- cuboid and cube ----

bool InvParametricCuboid::create(const PartComponentDefinitionPtr& def, excelWrapperC& table) {
  return createCuboidGeometry(def, table, s("Height"), s("Width"), s("Depth"));
}

bool InvParametricCube::create(const PartComponentDefinitionPtr& def, excelWrapperC& table) {
  // All three sides read the same value and write their columns under the same name, so one
  // SideLength drives three separate parameters and the body stays a cube.
  return createCuboidGeometry(def, table, s("SideLength"), s("SideLength"), s("SideLength"));
}

// Draws a rectangle centred on the location and extrudes it. Width lies along the sketch's x,
// height along its y, and depth is the extrusion, unlike the cylinder, whose height is the
// extruded length. The names are parameters so that the cube can share the code.
bool InvParametricCuboid::createCuboidGeometry(const PartComponentDefinitionPtr& def, excelWrapperC& table,
                                               const mzComStringC& heightName, const mzComStringC& widthName,
                                               const mzComStringC& depthName) {
  WorkPlanePtr plane = createBasePlane(def);
  PlanarSketchPtr sketch = newSketch(def, plane);
  const double w = m_vector.getDouble(widthName);
  const double h = m_vector.getDouble(heightName);
  const double d = m_vector.getDouble(depthName);
  Point2dPtr c = locationInSketch(sketch, m_location.getX(), m_location.getY(), m_location.getZ());
  const double cx = c.X(), cy = c.Y();
  // Opposite corners lie half a side from the centre: with the centre at (0, 0), width 10 and
  // height 6 they are (-5, -3) and (5, 3).
  Point2dPtr p1 = point2d(cx - w / 2, cy - h / 2);
  Point2dPtr p2 = point2d(cx + w / 2, cy + h / 2);
  SketchPointsPtr points = sketch.SketchPoints();
  SketchPointPtr centre = points.Add(c, true);
  SketchPointPtr corner1 = points.Add(p1, true);
  SketchPointPtr corner2 = points.Add(p2, true);
  SketchLinesPtr lines = sketch.SketchLines();
  // Rectangle and diagonal are drawn on the same two corner points, so a dimension that moves a
  // corner moves both.
  lines.AddAsTwoPointRectangle(corner2, corner1);
  SketchLinePtr diagonal = lines.AddByTwoPoints(corner2, corner1);
  GeometricConstraintsPtr constraints = sketch.GeometricConstraints();
  // The centre is fixed and held at the middle of the diagonal, so the rectangle grows evenly to
  // both sides. If the width goes from 10 to 12, corner1 moves from x = -5 to -6 and corner2
  // follows to 6. Without the midpoint constraint the opposite corner would not have to follow.
  constraints.AddGround(centre);
  constraints.AddMidpoint(centre, diagonal);
  ProfilePtr profile = solidProfile(sketch);
  PartFeaturePtr feature =
      def.Features().ExtrudeFeatures().AddByDistanceExtent(profile, d, kHostPositive, operationCode(), 0.0);
  feature.putName(m_name.toBstr());
  scaleBack();
  writePlacementColumns(def, table);
  const bool suppressed = attachSuppression(table, def, feature);
  writeParameterColumn(table, featureParameterName(feature, d, 2, suppressed), depthName, m_unit, 1.0);
  // These dimensions run from the centre to a corner and so measure half a side, hence the factor
  // 0.5: a height of 6 in the table stands for a distance of 3. The depth above is the whole
  // extrusion and takes 1.0.
  writeParameterColumn(table, twoPointParameterName(sketch, centre, corner1, kAlongY, p1), heightName, m_unit, 0.5);
  writeParameterColumn(table, twoPointParameterName(sketch, centre, corner1, kAlongX, p1), widthName, m_unit, 0.5);
  sketch.putDeferUpdates(false);
  return true;
}

// ---- sphere ----

bool InvParametricSphere::create(const PartComponentDefinitionPtr& def, excelWrapperC& table) {
  WorkPlanePtr plane;
  // A location that varies gets a placement object whose offsets can be changed later. A constant
  // one needs only a fixed point and a plane through it parallel to the part's first work plane;
  // the rotation of the location can be ignored, as a sphere looks the same from every side.
  if (locationVaries()) {
    m_placement = createPlacementObject(def, m_location);
    setPlacementOffsets(m_location.getX(), m_location.getY(), m_location.getZ());
    plane = m_placement.XYPlane();
  } else {
    WorkPointPtr point = def.WorkPoints().AddFixed(
        makeHostPoint(m_location.getX(), m_location.getY(), m_location.getZ(), m_geometry), false);
    plane = def.WorkPlanes().AddByPlaneAndPoint(def.WorkPlanes().Item(1), point, true);
  }
  PlanarSketchPtr sketch = newSketch(def, plane);
  const double r = m_vector.getDouble(s("Radius"));
  Point2dPtr c = locationInSketch(sketch, m_location.getX(), m_location.getY(), m_location.getZ());
  const double cx = c.X(), cy = c.Y();
  SketchPointsPtr points = sketch.SketchPoints();
  SketchPointPtr centre = points.Add(c, false);
  // The ends of the half circle lie straight below and above the centre: for radius 5 around (0,
  // 0) they are (0, -5) and (0, 5).
  SketchPointPtr bottom = points.Add(point2d(cx, cy - r), false);
  SketchPointPtr top = points.Add(point2d(cx, cy + r), false);
  // Counterclockwise from bottom to top takes the arc round the right-hand side, so the profile
  // lies wholly on one side of the axis, as a revolve requires.
  SketchArcPtr arc = sketch.SketchArcs().AddByCenterStartEndPoint(centre, bottom, top, true);
  // Shares its end points with the arc, so it closes the outline and also serves as the axis of
  // revolution.
  SketchLinePtr axis = sketch.SketchLines().AddByTwoPoints(bottom, top);
  ProfilePtr profile = solidProfile(sketch);
  PartFeaturePtr feature = def.Features().RevolveFeatures().AddFull(profile, axis, operationCode());
  feature.putName(m_name.toBstr());
  // Fixes the centre, so that a new radius resizes the sphere without shifting it.
  sketch.GeometricConstraints().AddGround(arc.CenterSketchPoint());
  scaleBack();
  writePlacementColumns(def, table);
  // The result is not needed: the only size, the radius, is a parameter of the sketch and not of
  // the revolve.
  attachSuppression(table, def, feature);
  writeParameterColumn(table, addDimensionParameterName(sketch, arc, c), s("Radius"), m_unit, 1.0);
  sketch.putDeferUpdates(false);
  return true;
}

// ---- cones ----

bool InvParametricTruncatedCone::create(const PartComponentDefinitionPtr& def, excelWrapperC& table) {
  return createConeGeometry(def, table);
}

bool InvParametricCone::create(const PartComponentDefinitionPtr& def, excelWrapperC& table) {
  return createConeGeometry(def, table);
}

// Lofts from a base circle to a second section on a plane at the cone's height. The presence of a
// "Radius" value marks the pointed cone; otherwise the base and top radii are read separately.
bool InvParametricTruncatedCone::createConeGeometry(const PartComponentDefinitionPtr& def, excelWrapperC& table) {
  const double h = m_vector.getDouble(s("Height"));
  const bool pointed = hasDouble(s("Radius"));
  const double base = pointed ? m_vector.getDouble(s("Radius")) : m_vector.getDouble(s("BaseRadius"));
  const double topRadius = pointed ? 0.0 : m_vector.getDouble(s("TopRadius"));
  WorkPlanePtr plane = createBasePlane(def);
  PlanarSketchPtr sketch1 = newSketch(def, plane);
  Point2dPtr c1 = locationInSketch(sketch1, m_location.getX(), m_location.getY(), m_location.getZ());
  SketchCirclePtr circle1 = sketch1.SketchCircles().AddByCenterRadius(c1, base);
  // The loft joins the sections in this collection, so the base is added first and the top second.
  ObjectCollectionPtr sections = m_transientObjects.CreateObjectCollection();
  sections.Add(solidProfile(sketch1));
  // The height exists only as the offset of this plane. Changing it carries the second sketch
  // along, and the loft follows.
  WorkPlanePtr offset = def.WorkPlanes().AddByPlaneAndOffset(plane, h, true);
  PlanarSketchPtr sketch2 = newSketch(def, offset);
  Point2dPtr c2 = locationInSketch(sketch2, m_location.getX(), m_location.getY(), m_location.getZ());
  SketchCirclePtr circle2;
  // A circle needs a radius above zero, so a cone that ends in a tip gives the loft a single point
  // as its second section.
  if (topRadius > 0) {
    circle2 = sketch2.SketchCircles().AddByCenterRadius(c2, topRadius);
    sections.Add(solidProfile(sketch2));
  } else {
    sections.Add(sketch2.SketchPoints().Add(c2, true));  // the apex
  }
  LoftFeaturesPtr lofts = def.Features().LoftFeatures();
  PartFeaturePtr feature = lofts.Add(lofts.CreateLoftDefinition(sections, operationCode()));
  feature.putName(m_name.toBstr());
  scaleBack();
  writePlacementColumns(def, table);
  attachSuppression(table, def, feature);
  // A loft has no height parameter of its own, so the column drives the first parameter of the
  // offset plane.
  writeParameterColumn(table, ParameterPtr(offset.Parameters().Item(1)).Name(), s("Height"), m_unit, 1.0);
  if (topRadius > 0) {
    writeParameterColumn(table, addDimensionParameterName(sketch1, circle1, c1), s("BaseRadius"), m_unit, 1.0);
    writeParameterColumn(table, addDimensionParameterName(sketch2, circle2, c2), s("TopRadius"), m_unit, 1.0);
  } else {
    writeParameterColumn(table, addDimensionParameterName(sketch1, circle1, c1), s("Radius"), m_unit, 1.0);
  }
  sketch1.putDeferUpdates(false);
  sketch2.putDeferUpdates(false);
  return true;
}

// ---- tori ----

bool InvParametricTorusSegment::create(const PartComponentDefinitionPtr& def, excelWrapperC& table) {
  return createTorusGeometry(def, table);
}
bool InvParametricTorus::create(const PartComponentDefinitionPtr& def, excelWrapperC& table) {
  return createTorusGeometry(def, table);
}
bool InvParametricRectangularTorusSegment::create(const PartComponentDefinitionPtr& def, excelWrapperC& table) {
  return createTorusGeometry(def, table);
}
bool InvParametricRectangularTorus::create(const PartComponentDefinitionPtr& def, excelWrapperC& table) {
  return createTorusGeometry(def, table);
}

// Serves all four tori: the section is drawn at a distance from the ring's axis, in a plane
// containing that axis, and revolved around it. Which values are present decides the form:
// "BaseLength" means a rectangular section, and a missing "SegmentAngle" means a full ring.
bool InvParametricTorusSegment::createTorusGeometry(const PartComponentDefinitionPtr& def, excelWrapperC& table) {
  const double e = m_vector.getDouble(s("Eccentricity"));
  const double angle = hasDouble(s("SegmentAngle")) ? m_vector.getDouble(s("SegmentAngle")) : 360.0;
  const matrixC4x4<double> m = m_location.getMatrix();
  WorkPlanePtr plane;
  if (locationVaries()) {
    m_placement = createPlacementObject(def, m_location);
    setPlacementOffsets(m_location.getX(), m_location.getY(), m_location.getZ());
    // The ring's axis is the location's z, so the sketch plane has to contain z; the fixed plane
    // below is likewise spanned by the location's x and z axes.
    plane = m_placement.XZPlane();
  } else {
    // The matrix holds the origin in elements 12 to 14, the x axis in 0 to 2 and the z axis in 8
    // to 10.
    plane = def.WorkPlanes().AddFixed(makeHostPoint(m[12], m[13], m[14], m_geometry),
                                      m_geometry.CreateUnitVector(m[0], m[1], m[2]),
                                      m_geometry.CreateUnitVector(m[8], m[9], m[10]), true);
  }
  PlanarSketchPtr sketch = newSketch(def, plane);
  const bool rectangular = hasDouble(s("BaseLength"));
  // For a rectangular section this is the height, which is laid along the sketch's x, away from
  // the axis; for a round one it is the radius.
  const double size = hasDouble(s("Height")) ? m_vector.getDouble(s("Height")) : m_vector.getDouble(s("Radius"));
  // A point of the location's own coordinates in the sketch.
  auto mapped = [&](double x, double y, double z) {
    return locationInSketch(sketch, m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                            m[2] * x + m[6] * y + m[10] * z + m[14]);
  };
  // In the location's coordinates, eccentricity 20 and size 5 put the section at (20, 0, 0) and
  // the axis ends at (0, 0, 5) and (0, 0, -5). The axis only gives a direction, so its length does
  // not shape the ring. The last point also places the labels of several dimensions.
  Point2dPtr o = mapped(0, 0, 0), q = mapped(e, 0, 0), u = mapped(0, 0, size), v = mapped(0, 0, -size);
  SketchPointsPtr points = sketch.SketchPoints();
  SketchPointPtr origin = points.Add(o, true);
  SketchPointPtr axisTop = points.Add(u, true);
  SketchPointPtr axisBottom = points.Add(v, true);
  // The point from which the eccentricity is measured: the centre of a round section, or the
  // corner of a rectangular one.
  hostPtrC reference;
  if (!rectangular) {
    SketchCirclePtr circle = sketch.SketchCircles().AddByCenterRadius(q, size);
    reference = circle.CenterSketchPoint();
    scaleBack();
    writeParameterColumn(table, addDimensionParameterName(sketch, circle, q), s("Radius"), m_unit, 1.0);
  } else {
    const double b = m_vector.getDouble(s("BaseLength"));
    // The rectangle starts at the eccentricity and extends outward, not centred on it:
    // eccentricity 20 and height 5 fill the radii from 20 to 25, where a circle of radius 5 would
    // reach from 15 to 25.
    SketchPointPtr corner = points.Add(point2d(q.X() + size, q.Y() + b), true);
    SketchPointPtr section = points.Add(q, true);
    reference = section;
    sketch.SketchLines().AddAsTwoPointRectangle(section, corner);
    scaleBack();
    writeParameterColumn(table, twoPointParameterName(sketch, section, corner, kAlongX, v), s("Height"), m_unit, 1.0);
    writeParameterColumn(table, twoPointParameterName(sketch, section, corner, kAlongY, v), s("BaseLength"), m_unit,
                         1.0);
  }
  SketchLinePtr axis = sketch.SketchLines().AddByTwoPoints(axisTop, axisBottom);
  ProfilePtr profile = solidProfile(sketch);
  writePlacementColumns(def, table);
  RevolveFeaturesPtr revolutions = def.Features().RevolveFeatures();
  PartFeaturePtr feature;
  // Only a partial revolve has an angle parameter for a column to drive; the full one is made
  // without an angle.
  if (angle != 360.0) {
    const double radians = angle * kPi / 180;
    feature = revolutions.AddByAngle(profile, axis, radians, kHostNegative, operationCode());
    const bool suppressed = attachSuppression(table, def, feature);
    // m_unit is for lengths, so it is not passed for the angle.
    writeParameterColumn(table, featureParameterName(feature, radians, 1, suppressed), s("SegmentAngle"),
                         mzComStringC(), 1.0);
  } else {
    feature = revolutions.AddFull(profile, axis, operationCode());
    attachSuppression(table, def, feature);
  }
  feature.putName(m_name.toBstr());
  // With the origin fixed, a change of eccentricity moves the section and not the axis point.
  sketch.GeometricConstraints().AddGround(origin);
  writeParameterColumn(table, twoPointParameterName(sketch, reference, origin, kAligned, v), s("Eccentricity"), m_unit,
                       1.0);
  sketch.putDeferUpdates(false);
  return true;
}

// ---- the choice by type ----

namespace {

// Gives the constructors of all primitives one function signature, so that a plain table can hold
// them.
template <class P>
std::unique_ptr<InvParametricFeature> makePrimitive(const m3dParamFeatureC& feature,
                                                    const TransientGeometryPtr& geometry,
                                                    const TransientObjectsPtr& transientObjects,
                                                    variantIndexC* variants) {
  return std::make_unique<P>(feature, geometry, transientObjects, variants);
}

using makePrimitiveF = std::unique_ptr<InvParametricFeature> (*)(const m3dParamFeatureC&, const TransientGeometryPtr&,
                                                                 const TransientObjectsPtr&, variantIndexC*);

// The one list of primitives: both the lookup and the list of type names read it, so a new
// primitive needs only an entry here. The type must be in lower case, because the requested type
// is lowered before the comparison and an entry with capitals would never match.
const struct {
  const char* type;  // lower case
  makePrimitiveF make;
} kPrimitives[] = {
    {"sphere", &makePrimitive<InvParametricSphere>},
    {"cylinder", &makePrimitive<InvParametricCylinder>},
    {"cone", &makePrimitive<InvParametricCone>},
    {"truncatedcone", &makePrimitive<InvParametricTruncatedCone>},
    {"cuboid", &makePrimitive<InvParametricCuboid>},
    {"cube", &makePrimitive<InvParametricCube>},
    {"torus", &makePrimitive<InvParametricTorus>},
    {"torussegment", &makePrimitive<InvParametricTorusSegment>},
    {"rectangulartorus", &makePrimitive<InvParametricRectangularTorus>},
    {"rectangulartorussegment", &makePrimitive<InvParametricRectangularTorusSegment>},
};

}  // namespace

std::vector<mzComStringC> parametricPrimitiveTypes() {
  std::vector<mzComStringC> types;
  for (const auto& p : kPrimitives) types.emplace_back(p.type);
  return types;
}

// Returns null for a type that is not in the table, leaving the caller to handle the item
// otherwise. A known type without a model throws instead. The caller owns the returned object.
std::unique_ptr<InvParametricFeature> makeParametricPrimitive(const m3dParamFeatureC& feature,
                                                              const TransientGeometryPtr& geometry,
                                                              const TransientObjectsPtr& transientObjects,
                                                              variantIndexC* variants) {
  // A second wrapper around the same node, used for the type, the model check and the message; the
  // primitive itself is built from the feature passed in.
  m3dParamFeatureC f(feature.getNode(), 0);
  const mzComStringC type = f.getType().toLower();
  for (const auto& p : kPrimitives) {
    if (!(type == mzComStringC(p.type))) continue;
    // Its values, positions and variants are the document's and its model's: without them the
    // primitive would be built of nothing.
    if (!f.getModelByRef().getNode())
      throw errorC(mzComStringC("The item ") + f.getType() + " \"" + f.getName() +
                   "\" is built only inside a model of a parametric document");
    return p.make(feature, geometry, transientObjects, variants);
  }
  return nullptr;
}

}  // namespace InvParametric
