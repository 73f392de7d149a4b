#pragma once
// The part model: the ordered journal of a part document (parameters, work geometry, sketches,
// profiles, features) as a value type.
//
// Every element is an immutable record held by shared pointer; a change replaces the record (and
// the lists holding it) and leaves earlier copies untouched. Copying a model is therefore cheap
// and a copy is a snapshot: restoring it is an assignment. Copies share one id source, so an id
// is never given twice within the copies of one part, also after a restore: a record created
// after a snapshot keeps an id that no restored element has, and a handle to it stays absent.
//
// Ids (`hostIdT`) are non-zero; 0 names nothing. Lookups answer absence with a null record
// pointer; a record pointer stays valid until the next change of this model (a copy keeps its own); changes report a hostStatusT and leave the model unchanged when they fail. B-rep is
// never part of the model: the geometry kernel derives it (kernel.h).
//
// Coordinates are in database units (cm, radians). Sketch coordinates are 2D in the sketch's
// frame; `sketchToModel`/`modelToSketch` convert.
//
// Not thread-safe: a part is used from the host's thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "libs/KorvCore/loader/mzmathtypes.h"
#include "platform/inventor/kernel/codes.h"
#include "platform/inventor/kernel/expr.h"
#include "platform/inventor/kernel/partdata.h"
#include "platform/inventor/kernel/status.h"

using hostIdT = uint32_t;
using hostVec3 = vectorC3d<double>;
using hostVec2 = vectorC2d;

// A solid held by the geometry library (kernel/shapes.h): opaque and immutable here, so a record
// holding it copies cheaply and every snapshot shares it.
struct hostShapeS;
using hostShapeT = std::shared_ptr<const hostShapeS>;

// A right-handed orthonormal frame: origin, x and y axes; normal = x × y.
struct hostFrameS {
  hostVec3 origin{};
  hostVec3 xAxis{1, 0, 0};
  hostVec3 yAxis{0, 1, 0};
  hostVec3 normal() const noexcept { return xAxis.cross(yAxis); }
  friend bool operator==(const hostFrameS&, const hostFrameS&) = default;
};

// The orthonormal frame with this origin and normal whose x axis is `xHint` made perpendicular
// (any perpendicular when the hint is parallel to the normal); nullopt for a zero normal.
std::optional<hostFrameS> hostMakeFrame(const hostVec3& origin, const hostVec3& normal, const hostVec3& xHint);

// ---- records ----

struct hostParameterS {
  hostIdT id = 0;
  std::string name;
  std::string expression;
  hostUnitKindE kind = hostUnitKindE::length;
  hostIdT owner = 0;  // the feature, sketch or work feature that made it; 0 for a user parameter
  // Units and exposure.
  int32_t lengthUnit = 0;  // the unit a bare number of a length expression is read in; 0: the document's
  bool exposed = false;    // shown as a user-defined property of the document
};

enum class hostWorkKindE { plane, axis, point };
enum class hostWorkDefE {
  origin,         // one of the part's seven origin elements
  fixed,          // given geometry
  offsetPlane,    // plane: a base plane moved along its normal by a parameter
  threePoints,    // plane through three work points
  planeAndPoint,  // plane parallel to a base plane through a work point
  ucs,            // a plane, axis or the origin of a user coordinate system, following it
};

struct hostWorkFeatureS {
  hostIdT id = 0;
  hostWorkKindE kind = hostWorkKindE::plane;
  hostWorkDefE definition = hostWorkDefE::fixed;
  std::string name;
  bool visible = true;
  hostFrameS frame;          // plane: its frame; axis: origin and direction (xAxis); point: origin
  hostIdT basePlane = 0;     // offsetPlane, planeAndPoint
  hostIdT offset = 0;        // offsetPlane: the parameter
  hostIdT points[3] = {};    // threePoints; planeAndPoint uses points[0]
  // user coordinate system geometry
  hostIdT ucs = 0;           // the coordinate system
  int32_t ucsElement = 0;    // plane: 0 XY, 1 XZ, 2 YZ; axis: 0 X, 1 Y, 2 Z
};

enum class hostSketchEntityKindE { point, line, arc, circle, spline, ellipse };

// A sketch entity. Curves name their points: line (start, end), arc (centre, start, end; counter-
// clockwise from start to end about the sketch normal), circle (centre), spline (fit points).
struct hostSketchEntityS {
  hostIdT id = 0;
  hostSketchEntityKindE kind = hostSketchEntityKindE::point;
  hostVec2 position{};              // point
  std::vector<hostIdT> points;      // curves
  double radius = 0.0;              // circle
  bool clockwise = false;           // arc: runs clockwise from start to end
  bool construction = false;        // not part of profiles
  bool holeCenter = false;          // point: marked as a hole centre (recorded)
  // Ellipses (centre point; `radius` the one along `axis`) and the line style of every curve,
  // recorded: the host's line type code (0 the sketch's default), weight in cm, scale.
  hostVec2 axis{1.0, 0.0};          // ellipse: unit direction of `radius`
  double minorRadius = 0.0;         // ellipse: the radius across `axis`
  int32_t lineType = 0;
  double lineWeight = 0.0;
  double lineScale = 1.0;
};

// A change of a curve's line style: the members set, the others kept.
struct hostLineStyleS {
  std::optional<int32_t> type;
  std::optional<double> weight, scale;
};

struct hostSketchConstraintS {
  hostIdT id = 0;
  int32_t kind = 0;                 // the host's constraint code, recorded
  std::vector<hostIdT> entities;
};

struct hostSketchDimensionS {
  hostIdT id = 0;
  int32_t kind = 0;                 // the host's dimension code, recorded
  std::vector<hostIdT> entities;
  int32_t orientation = 0;          // two-point dimensions: 19201-19203
  hostVec2 textPoint{};
  hostIdT parameter = 0;
};

struct hostSketchS {
  hostIdT id = 0;
  std::string name;
  hostFrameS frame;
  hostIdT plane = 0;       // the work plane it was made on, or 0
  uint32_t faceKey = 0;    // the face (its TransientKey) it was made on, or 0
  std::vector<std::shared_ptr<const hostSketchEntityS>> entities;
  std::vector<hostSketchConstraintS> constraints;
  std::vector<hostSketchDimensionS> dimensions;
  // Display state, recorded: shown in the graphics window, updates deferred while it is filled.
  bool visible = true;
  bool deferUpdates = false;

  // The entity with this id; null when there is none.
  const hostSketchEntityS* entity(hostIdT id) const noexcept;
};

// The closed loops of a sketch used as a solid's section. No entity list: every closed loop of
// the sketch's non-construction curves.
struct hostProfileS {
  hostIdT id = 0;
  hostIdT sketch = 0;
  std::vector<hostIdT> entities;
};

enum class hostFeatureKindE { extrude, revolve, loft, fillet, chamfer, base, hole, thread, circularPattern, rectangularPattern };

// A rotation axis: a sketch line or a work axis.
struct hostAxisRefS {
  hostIdT sketch = 0;  // with `entity`: a line of that sketch
  hostIdT entity = 0;
  hostIdT workAxis = 0;
};

// A loft section: a profile, or a work point (an apex, first or last only).
struct hostLoftSectionS {
  hostIdT profile = 0;
  hostIdT workPoint = 0;
  // Parametric parts: a sketch point as a point section (the apex of a cone on its offset plane).
  hostIdT sketch = 0;
  hostIdT sketchPoint = 0;
};

// Recorded point mapping of a loft: sets of (1-based section, model point).
struct hostLoftMapPointS {
  int32_t section = 0;
  hostVec3 point{};
};
using hostLoftMapSetT = std::vector<hostLoftMapPointS>;

// ---- holes and threads ----

enum class hostHoleKindE { drilled, counterbore, countersink };

// A thread as recorded on a face: its table, designation and class as the table spells them.
struct hostThreadS {
  std::string table;
  std::string designation;
  std::string threadClass;
  bool internal = true;
  bool rightHanded = true;
  bool fullLength = true;  // over the whole face (a tapped hole: its whole depth)
  double length = 0.0;     // cm, when not full length
  double offset = 0.0;     // cm, from the start edge
  friend bool operator==(const hostThreadS&, const hostThreadS&) = default;
};

// A hole to add: one for each point, drilled along `direction` (into the body). Dimensions are
// expressions (lengths in cm without a unit, angles in radians). The drill's cylinder is `depth`
// long from the point; a pointed bottom's cone (`tipAngle`, empty: 118 deg) lies beyond it. A
// counterbore's or countersink's depth is that of the whole hole.
struct hostHoleSpecS {
  hostHoleKindE kind = hostHoleKindE::drilled;
  std::vector<hostVec3> points;  // model space
  hostVec3 direction{};
  std::string diameter, depth;
  std::string boreDiameter, boreDepth;  // counterbore
  std::string sinkDiameter, sinkAngle;  // countersink: diameter at the face, included angle
  bool flatBottom = true;
  std::string tipAngle;                 // included angle of the drill point
  std::optional<hostThreadS> tap;       // a tapped hole's thread, on each drill cylinder
};

// A pattern direction or rotation axis: a work axis (read when the pattern is built) or a fixed
// line taken at creation from an edge or face.
struct hostPatternAxisS {
  hostIdT workAxis = 0;
  hostVec3 origin{};
  hostVec3 direction{};
};

struct hostFeatureS {
  hostIdT id = 0;
  hostFeatureKindE kind = hostFeatureKindE::extrude;
  std::string name;
  int32_t operation = hostOperationJoin;
  bool suppressed = false;
  std::vector<hostIdT> parameters;   // made by the feature, in its order (see addExtrude)
  // extrude
  hostIdT profile = 0;               // also revolve
  hostIdT distance = 0;              // parameter
  int32_t direction = hostDirectionPositive;  // also revolve by angle
  hostIdT taper = 0;                 // parameter, 0 none
  // revolve
  hostAxisRefS axis;
  bool fullRevolution = false;
  hostIdT angle = 0;                 // parameter
  // loft
  std::vector<hostLoftSectionS> sections;
  bool closed = false;
  bool ruled = false;
  std::vector<hostLoftMapSetT> mapping;
  // fillet, chamfer: made on the body itself along the edges
  std::vector<uint32_t> edges;       // TransientKeys of the edges
  hostIdT size = 0;                  // parameter: the fillet's radius, the chamfer's (first) distance
  hostIdT size2 = 0;                 // parameter: a chamfer's second distance; 0 for one distance
  uint32_t referenceFace = 0;        // two distances: the face (TransientKey) the first lies on
  // non-parametric base: solids given as they are (database units), fused into the body
  std::vector<hostShapeT> bodies;
  int32_t outputType = 0;            // recorded
  // hole: placement recorded in model space at creation (the sketch may go); dimensions are parameters
  hostHoleKindE holeKind = hostHoleKindE::drilled;
  std::vector<hostVec3> holePoints;
  hostVec3 holeDirection{};          // unit, into the body
  hostIdT holeDiameter = 0, holeDepth = 0;
  hostIdT boreDiameter = 0, boreDepth = 0;  // counterbore
  hostIdT sinkDiameter = 0, sinkAngle = 0;  // countersink
  hostIdT tipAngle = 0;                     // 0: flat bottom
  std::optional<hostThreadS> thread;        // tapped hole; thread feature
  // thread feature: cosmetic, on a face of the body (TransientKeys)
  uint32_t threadFace = 0, threadEdge = 0;
  bool threadReversed = false;
  // Suppression condition: the feature is suppressed exactly while `parameter comparison value`
  // holds (value: an expression of the parameter's kind); none while conditionParameter is 0.
  hostIdT conditionParameter = 0;
  int32_t conditionComparison = 0;
  std::string conditionValue;
  // loft: start and end conditions, recorded (the host's condition codes; not applied to geometry)
  int32_t startCondition = hostLoftConditionFree;
  int32_t endCondition = hostLoftConditionFree;
  // circular and rectangular patterns: the parents' tools replayed at each element; element 1 is
  // the parents themselves. Counts, spacings and the angle are parameters; a circular pattern uses
  // direction 0 only (its axis, count and angle step).
  std::vector<hostIdT> parents;
  hostPatternAxisS patternAxes[2];
  bool natural[2] = {true, true};
  hostIdT count[2] = {};             // parameters (unitless); count[1] 0: one direction
  hostIdT spacing[2] = {};           // parameters: lengths, or the circular pattern's angle
  int32_t spacingKind[2] = {hostPatternSpacingDefault, hostPatternSpacingDefault};
  bool fitWithin = false;            // circular: the angle is the whole span
  int32_t computeType = hostPatternComputeOptimized;
  int32_t orientation = hostPatternOrientationIdentical;
  std::vector<int32_t> suppressedElements;  // 1-based element indices, ascending
};

// ---- the model ----

class hostPartModelC {
 public:
  // A new part with the seven origin elements ("YZ Plane", "XZ Plane", "XY Plane", "X Axis",
  // "Y Axis", "Z Axis", "Center Point") and no features.
  hostPartModelC();

  // Ids of the origin elements.
  hostIdT originPlane(int index) const noexcept;  // 0 YZ, 1 XZ, 2 XY; 0 when out of range
  hostIdT originAxis(int index) const noexcept;   // 0 X, 1 Y, 2 Z
  hostIdT originPoint() const noexcept;

  // Identity of this state: the same object for a model and its unchanged copies, another one
  // after any change. Holding it keeps the identity from being reused.
  std::shared_ptr<const void> stateKey() const noexcept;

  const hostDocUnitsS& units() const noexcept;
  void setUnits(const hostDocUnitsS& units);

  /// @name parameters
  // A user parameter; invalidArgument for a bad or taken name or an expression that does not
  // evaluate.
  hostResultT<hostIdT> addUserParameter(std::string_view name, std::string_view expression, hostUnitKindE kind);
  // Replaces the expression; invalidArgument when it does not evaluate or makes a cycle.
  hostStatusT setParameterExpression(hostIdT id, std::string_view expression);
  // Sets a value in database units (written as an expression in document units, or in the
  // parameter's own length unit when it has one).
  hostStatusT setParameterValue(hostIdT id, double value);
  hostStatusT renameParameter(hostIdT id, std::string_view name);
  // The value in database units; deleted for an unknown id, invalidArgument when it does not
  // evaluate (a parameter it reads was deleted).
  hostResultT<double> parameterValue(hostIdT id) const;
  const hostParameterS* parameter(hostIdT id) const noexcept;
  const hostParameterS* parameterByName(std::string_view name) const noexcept;
  std::vector<hostIdT> parameters() const;      // model parameters, then user ones, in creation order
  std::vector<hostIdT> userParameters() const;

  /// @name work geometry
  hostResultT<hostIdT> addWorkPlaneFixed(const hostVec3& origin, const hostVec3& xAxis, const hostVec3& yAxis);
  hostResultT<hostIdT> addWorkPlaneOffset(hostIdT basePlane, std::string_view offsetExpression);
  hostResultT<hostIdT> addWorkPlaneThreePoints(hostIdT p1, hostIdT p2, hostIdT p3);
  hostResultT<hostIdT> addWorkPlanePlaneAndPoint(hostIdT basePlane, hostIdT point);
  hostResultT<hostIdT> addWorkAxisFixed(const hostVec3& point, const hostVec3& direction);
  hostResultT<hostIdT> addWorkPointFixed(const hostVec3& point);
  const hostWorkFeatureS* workFeature(hostIdT id) const noexcept;
  std::vector<hostIdT> workFeatures(hostWorkKindE kind) const;
  // The current geometry (derived definitions re-evaluated); deleted or invalidArgument as for
  // parameters.
  hostResultT<hostFrameS> workPlaneFrame(hostIdT id) const;
  hostResultT<hostFrameS> workAxis(hostIdT id) const;   // origin and direction (xAxis)
  hostResultT<hostVec3> workPoint(hostIdT id) const;
  hostStatusT setWorkFeatureName(hostIdT id, std::string_view name);
  hostStatusT setWorkFeatureVisible(hostIdT id, bool visible);
  // Removes a work feature that nothing uses; invalidArgument for origin elements and used ones.
  hostStatusT deleteWorkFeature(hostIdT id);

  /// @name sketches
  hostResultT<hostIdT> addSketchOnPlane(hostIdT workPlane);
  // On a planar face: `frame` is the face's plane (from the kernel), `faceKey` its TransientKey.
  hostResultT<hostIdT> addSketchOnFace(const hostFrameS& frame, uint32_t faceKey);
  const hostSketchS* sketch(hostIdT id) const noexcept;
  std::vector<hostIdT> sketches() const;
  hostStatusT setSketchName(hostIdT id, std::string_view name);
  hostResultT<hostIdT> addSketchPoint(hostIdT sketch, const hostVec2& position);
  // A line between two points of the sketch.
  hostResultT<hostIdT> addSketchLine(hostIdT sketch, hostIdT start, hostIdT end);
  // A line between two positions (new points).
  hostResultT<hostIdT> addSketchLine(hostIdT sketch, const hostVec2& start, const hostVec2& end);
  // Four lines of an axis-aligned rectangle between opposite corners, joined at shared points, with
  // horizontal, vertical and coincident constraints recorded; the lines in order bottom, right,
  // top, left. invalidArgument when the rectangle has no area.
  hostResultT<std::vector<hostIdT>> addSketchRectangle(hostIdT sketch, const hostVec2& corner1, const hostVec2& corner2);
  hostResultT<hostIdT> addSketchCircle(hostIdT sketch, const hostVec2& centre, double radius);
  // Arc by centre, start and end; counter-clockwise unless `clockwise`. The end is moved onto the
  // start's radius. invalidArgument when start or end is at the centre.
  hostResultT<hostIdT> addSketchArc(hostIdT sketch, const hostVec2& centre, const hostVec2& start, const hostVec2& end,
                                    bool clockwise = false);
  // Arc through three points; invalidArgument when they are collinear.
  hostResultT<hostIdT> addSketchArcThreePoints(hostIdT sketch, const hostVec2& start, const hostVec2& middle,
                                               const hostVec2& end);
  // An interpolating spline through the fit points (at least two).
  hostResultT<hostIdT> addSketchSpline(hostIdT sketch, const std::vector<hostVec2>& fitPoints);
  hostStatusT setSketchEntityConstruction(hostIdT sketch, hostIdT entity, bool construction);
  // Drawing sketches: an ellipse by centre, the direction of the first radius and both radii;
  // a curve's line style (invalidArgument for a point or a weight or scale not positive).
  hostResultT<hostIdT> addSketchEllipse(hostIdT sketch, const hostVec2& centre, const hostVec2& axis, double radius,
                                        double minorRadius);
  hostStatusT setSketchEntityLineStyle(hostIdT sketch, hostIdT entity, const hostLineStyleS& style);
  // Puts back a sketch as it was (a copy taken earlier); deleted when the sketch is gone.
  hostStatusT restoreSketch(const hostSketchS& sketch);
  hostResultT<hostIdT> addSketchConstraint(hostIdT sketch, int32_t kind, const std::vector<hostIdT>& entities);
  // A dimension with its new model parameter holding `value` (database units).
  hostResultT<hostIdT> addSketchDimension(hostIdT sketch, int32_t kind, const std::vector<hostIdT>& entities,
                                          int32_t orientation, const hostVec2& textPoint, double value,
                                          hostUnitKindE unitKind = hostUnitKindE::length);
  // The sketch's frame: that of its work plane as it is now, else the frame it was made with.
  hostResultT<hostFrameS> sketchFrame(hostIdT sketch) const;
  // Sketch and model space; deleted for an unknown sketch. modelToSketch projects onto the plane.
  hostResultT<hostVec3> sketchToModel(hostIdT sketch, const hostVec2& p) const;
  hostResultT<hostVec2> modelToSketch(hostIdT sketch, const hostVec3& p) const;
  // Position of a sketch point, or of a curve's point `index` (arc/circle: 0 is the centre).
  hostResultT<hostVec2> sketchPointPosition(hostIdT sketch, hostIdT point) const;
  // Display state of a sketch (recorded).
  hostStatusT setSketchVisible(hostIdT sketch, bool visible);
  hostStatusT setSketchDeferUpdates(hostIdT sketch, bool defer);
  // Marks a point of the sketch as a hole centre, or not; invalidArgument for another entity.
  hostStatusT setSketchPointHoleCenter(hostIdT sketch, hostIdT point, bool holeCenter);
  // Removes a sketch with its profiles and dimension parameters; invalidArgument (naming the
  // feature) when a feature still uses one of its profiles or lines. Features that took model
  // geometry from it when they were made do not depend on it.
  hostStatusT deleteSketch(hostIdT sketch);

  /// @name profiles
  // A profile of the sketch's closed loops (`entities` empty: all of them); invalidArgument when
  // an entity is not a curve of the sketch. Whether the loops close is the kernel's finding.
  hostResultT<hostIdT> addProfile(hostIdT sketch, const std::vector<hostIdT>& entities = {});
  const hostProfileS* profile(hostIdT id) const noexcept;
  std::vector<hostIdT> profiles(hostIdT sketch) const;

  /// @name features
  // Extrusion by a distance; taper empty for none. New parameters "d<n>" hold distance and taper;
  // the feature lists them taper first.
  hostResultT<hostIdT> addExtrude(hostIdT profile, std::string_view distance, int32_t direction, int32_t operation,
                                  std::string_view taper = {});
  hostResultT<hostIdT> addRevolveFull(hostIdT profile, const hostAxisRefS& axis, int32_t operation);
  hostResultT<hostIdT> addRevolveAngle(hostIdT profile, const hostAxisRefS& axis, std::string_view angle,
                                       int32_t direction, int32_t operation);
  // A loft through at least two sections; a work point only first or last.
  hostResultT<hostIdT> addLoft(const std::vector<hostLoftSectionS>& sections, int32_t operation, bool closed = false,
                               bool ruled = false);
  hostStatusT setLoftMapping(hostIdT feature, const std::vector<hostLoftMapSetT>& mapping);
  // Fillets and chamfers on edges named by their TransientKeys; new parameters "d<n>" hold radius
  // and distances. failed for no edge (nothing to blend), invalidArgument for a size that is not
  // positive. Whether the body takes them is the kernel's finding.
  hostResultT<hostIdT> addFillet(const std::vector<uint32_t>& edges, std::string_view radius);
  hostResultT<hostIdT> addChamfer(const std::vector<uint32_t>& edges, std::string_view distance);
  // Two distances: the first on `referenceFace` (a TransientKey), the second on the other face.
  hostResultT<hostIdT> addChamferTwoDistances(const std::vector<uint32_t>& edges, uint32_t referenceFace,
                                              std::string_view distance1, std::string_view distance2);
  // A non-parametric base feature ("Base<n>") of the given solids, joined to the body;
  // invalidArgument without a solid.
  hostResultT<hostIdT> addBaseFeature(std::vector<hostShapeT> bodies, int32_t outputType);
  // A hole ("Hole<n>") with a parameter for each dimension; invalidArgument for no point, a zero
  // direction, or dimensions that make no hole (a counterbore or countersink not wider than the
  // drill or as deep as the hole, an angle outside (0, 180) deg).
  hostResultT<hostIdT> addHole(const hostHoleSpecS& spec);
  // A cosmetic thread ("Thread<n>") on a face of the body, started at one of its edges.
  hostResultT<hostIdT> addThread(uint32_t faceKey, uint32_t startEdgeKey, const hostThreadS& thread, bool reversed);
  hostStatusT setLoftConditions(hostIdT feature, int32_t startCondition, int32_t endCondition);

  /// @name patterns
  // A circular pattern of `parents` (earlier features that are no patterns) about `axis`: `count`
  // elements `angle` apart (with fitWithin: spread over `angle`). New parameters hold count and
  // angle. invalidArgument for no parents, a count below 1 or an angle that is not positive.
  hostResultT<hostIdT> addCircularPattern(const std::vector<hostIdT>& parents, const hostPatternAxisS& axis,
                                          bool natural, std::string_view count, std::string_view angle,
                                          bool fitWithin, int32_t computeType);
  // A grid of count1 × count2 elements along the two directions; `count2` empty for one direction.
  // Element i1 + count1 * i2 + 1 is moved by i1 spacings along direction 1 and i2 along direction 2.
  struct rectangularPatternS {
    std::vector<hostIdT> parents;
    hostPatternAxisS direction[2];
    bool natural[2] = {true, true};
    std::string count[2];
    std::string spacing[2];
    int32_t spacingKind[2] = {hostPatternSpacingDefault, hostPatternSpacingDefault};
    int32_t computeType = hostPatternComputeOptimized;
    int32_t orientation = hostPatternOrientationIdentical;
  };
  hostResultT<hostIdT> addRectangularPattern(const rectangularPatternS& pattern);
  // Number of elements of a pattern (from its count parameters); deleted for an unknown feature.
  hostResultT<int32_t> patternElementCount(hostIdT feature) const;
  // Sketch and profile records in creation order (for lookups over many features at once).
  const std::vector<std::shared_ptr<const hostSketchS>>& sketchRecords() const noexcept;
  const std::vector<std::shared_ptr<const hostProfileS>>& profileRecords() const noexcept;
  // invalidArgument for index 1 (the parents) and for indices out of range.
  hostStatusT setPatternElementSuppressed(hostIdT feature, int32_t index, bool suppressed);
  const hostFeatureS* feature(hostIdT id) const noexcept;
  // The features in journal order.
  std::vector<hostIdT> features() const;
  const std::vector<std::shared_ptr<const hostFeatureS>>& featureRecords() const noexcept;
  // Names are unique among features (invalidArgument when taken).
  hostStatusT setFeatureName(hostIdT id, std::string_view name);
  hostStatusT setFeatureSuppressed(hostIdT id, bool suppressed);
  // Removes the feature and its parameters; the sketches it used stay.
  hostStatusT deleteFeature(hostIdT id);

  /// @name part data: coordinate systems, iMates, annotations, assets (kernel/partdata.h)
  const hostPartDataS& data() const noexcept;
  // A coordinate system at `placement`, named "UCS<n>": six new model parameters ("d<n>") and its
  // planes, axes and origin point (not listed among the part's work features).
  hostResultT<hostIdT> addUcs(const hostPlacementS& placement);
  const hostUcsS* ucs(hostIdT id) const noexcept;
  // From its parameters' values now; invalidArgument when one does not evaluate.
  hostResultT<hostPlacementS> ucsPlacement(hostIdT id) const;
  // Writes the six parameter values of `placement`.
  hostStatusT setUcsPlacement(hostIdT id, const hostPlacementS& placement);
  hostStatusT setUcsVisible(hostIdT id, bool visible);
  // Removes it with its parameters and geometry; invalidArgument when a sketch, work feature or
  // feature uses its geometry.
  hostStatusT deleteUcs(hostIdT id);
  // An iMate on a face or edge; an empty name becomes "Mate:<n>" / "Insert:<n>"; a name already
  // given to an iMate of the part: invalidArgument.
  hostResultT<hostIdT> addImate(hostImateS imate);
  // Annotations, named "Linear Dimension <n>" / "Leader Note <n>"; the plane must be a work plane.
  hostResultT<hostIdT> addModelDimension(hostModelDimensionS dimension);
  hostResultT<hostIdT> addLeaderNote(hostLeaderNoteS note);
  // An asset of the document; an empty or taken name: invalidArgument.
  hostResultT<hostIdT> addAsset(hostAssetS asset);
  // Replaces the asset of the same id (its name stays unique).
  hostStatusT replaceAsset(const hostAssetS& asset);
  // The part's material (a material asset) and appearance override (an appearance asset; 0 clears).
  hostStatusT setMaterial(hostIdT asset);
  hostStatusT setPartAppearance(hostIdT asset);
  hostStatusT setFaceAppearance(uint32_t faceKey, hostIdT asset);
  hostStatusT setFeatureAppearance(hostIdT feature, hostIdT asset);
  // The density of the part's material, g/cm³.
  double materialDensity() const noexcept;

  /// @name regeneration, parameter units and exposure, suppression conditions
  // Every change of a parameter's value (setParameterExpression, setParameterValue, a parameter an
  // expression reads) re-solves the sketches whose dimensions no longer hold (regenerate.h) and
  // re-evaluates the suppression conditions; when a sketch cannot be solved the change fails
  // (invalidArgument, naming the parameter and the sketch) and nothing changes.
  // The unit bare numbers of a length parameter's expression are read in (a hostUnit* code, 0 the
  // document's); invalidArgument for an unknown code or a parameter that is not a length.
  hostStatusT setParameterLengthUnit(hostIdT id, int32_t lengthUnit);
  hostStatusT setParameterExposed(hostIdT id, bool exposed);
  // Suppresses the feature exactly while the parameter's value compares so with the value text
  // (hostCompare* codes); parameter 0 removes the condition (the feature keeps its state).
  // invalidArgument for an unknown comparison or a value that does not evaluate.
  hostStatusT setSuppressionCondition(hostIdT feature, hostIdT parameter, int32_t comparison, std::string_view value);
  // Whether the feature's condition holds now; nullopt without one or when it does not evaluate.
  std::optional<bool> suppressionConditionHolds(hostIdT feature) const;

 private:
  hostPartDataS& editData();
  void addDefaultAssets();
  hostIdT addUcsWork(hostWorkKindE kind, hostIdT ucs, int32_t element, std::string name);
  void eraseUcsElements(const hostUcsS& u);
  hostResultT<hostFrameS> ucsWorkFrame(const hostWorkFeatureS& w) const;

 private:
  struct stateS;
  struct idSourceS;

  stateS& edit();
  hostIdT nextId();
  std::string nextName(std::string_view stem, uint32_t& counter);
  hostResultT<hostIdT> addParameter(std::string_view expression, hostUnitKindE kind, hostIdT owner);
  hostResultT<hostQuantityS> evaluateParameter(const hostParameterS& p, std::vector<hostIdT>& stack) const;
  hostResultT<double> evaluateText(std::string_view text, hostUnitKindE kind) const;
  hostStatusT checkAxis(const hostAxisRefS& axis) const;
  hostResultT<hostIdT> addFeature(hostFeatureS feature);
  hostResultT<hostIdT> addBlend(hostFeatureS feature, std::string_view size, std::string_view size2);
  // Adds a feature named `stem`<n> by its own counter (holes, threads).
  hostResultT<hostIdT> appendFeature(hostFeatureS feature, std::string_view stem, uint32_t stateS::*counter);
  hostStatusT checkPatternInputs(const std::vector<hostIdT>& parents, const hostPatternAxisS* axes, size_t axisCount) const;
  hostResultT<hostIdT> addEntity(hostIdT sketch, hostSketchEntityS entity);
  bool isUsed(hostIdT id) const;
  // Regeneration after a parameter change (see setParameterLengthUnit).
  hostStatusT regenerate(std::string_view changed);

  std::shared_ptr<const stateS> m_state;
  std::shared_ptr<idSourceS> m_ids;
};
