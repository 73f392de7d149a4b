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
#include "platform/inventor/kernel/status.h"

using hostIdT = uint32_t;
using hostVec3 = vectorC3d<double>;
using hostVec2 = vectorC2d;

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
};

enum class hostWorkKindE { plane, axis, point };
enum class hostWorkDefE {
  origin,         // one of the part's seven origin elements
  fixed,          // given geometry
  offsetPlane,    // plane: a base plane moved along its normal by a parameter
  threePoints,    // plane through three work points
  planeAndPoint,  // plane parallel to a base plane through a work point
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
};

enum class hostSketchEntityKindE { point, line, arc, circle, spline };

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

enum class hostFeatureKindE { extrude, revolve, loft,
  circularPattern, rectangularPattern };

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
};

// Recorded point mapping of a loft: sets of (1-based section, model point).
struct hostLoftMapPointS {
  int32_t section = 0;
  hostVec3 point{};
};
using hostLoftMapSetT = std::vector<hostLoftMapPointS>;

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
  std::vector<hostIdT> parameters;   // made by the feature, in order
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
  // Sets a value in database units (written as an expression in document units).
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

  /// @name profiles
  // A profile of the sketch's closed loops (`entities` empty: all of them); invalidArgument when
  // an entity is not a curve of the sketch. Whether the loops close is the kernel's finding.
  hostResultT<hostIdT> addProfile(hostIdT sketch, const std::vector<hostIdT>& entities = {});
  const hostProfileS* profile(hostIdT id) const noexcept;
  std::vector<hostIdT> profiles(hostIdT sketch) const;

  /// @name features
  // Extrusion by a distance; taper empty for none. New parameters "d<n>" hold distance and taper.
  hostResultT<hostIdT> addExtrude(hostIdT profile, std::string_view distance, int32_t direction, int32_t operation,
                                  std::string_view taper = {});
  hostResultT<hostIdT> addRevolveFull(hostIdT profile, const hostAxisRefS& axis, int32_t operation);
  hostResultT<hostIdT> addRevolveAngle(hostIdT profile, const hostAxisRefS& axis, std::string_view angle,
                                       int32_t direction, int32_t operation);
  // A loft through at least two sections; a work point only first or last.
  hostResultT<hostIdT> addLoft(const std::vector<hostLoftSectionS>& sections, int32_t operation, bool closed = false,
                               bool ruled = false);
  hostStatusT setLoftMapping(hostIdT feature, const std::vector<hostLoftMapSetT>& mapping);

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
  hostStatusT checkPatternInputs(const std::vector<hostIdT>& parents, const hostPatternAxisS* axes, size_t axisCount) const;
  hostResultT<hostIdT> addEntity(hostIdT sketch, hostSketchEntityS entity);
  bool isUsed(hostIdT id) const;

  std::shared_ptr<const stateS> m_state;
  std::shared_ptr<idSourceS> m_ids;
};
