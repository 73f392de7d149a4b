#pragma once
// The geometry kernel of a part: derives solids from a part model and answers the B-rep queries.
//
// A kernel is bound to one part model (which must outlive it and stay at its address: the
// document's member). Evaluation is lazy: the first query, mass query or save after a change of
// the model builds the features that changed, reusing the cached results of the unchanged prefix.
// A feature that cannot be built gets health hostHealthError and leaves the body as it was.
//
// Faces and edges are named by small value handles (`hostFaceH`, `hostEdgeH`): the element's
// identity (its TransientKey) and the body revision it was taken from. Identities are kept
// through later features: a face a feature modifies (trims, splits: the first piece) keeps its
// identity, so `resolve` gives the same identity at the new revision; a face the feature removed
// resolves to an empty handle, and every query on an empty or removed handle answers
// hostStatusE::deleted. Identities are never given twice within a part, also across restores.
// Element order (faces and edges of a body) is the kernel's exploration order, fixed per revision.
//
// Units: database cm and radians; volumes cm³, areas cm², masses kg (density in g/cm³).
//
// The geometry-less kernel (hostMakeNullKernel) records nothing of its own: every B-rep, mass and
// STEP answer is hostStatusE::notImplemented, feature health is hostHealthUnknown.
//
// Not thread-safe: a kernel is used from the host's thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/inventor/kernel/partmodel.h"
#include "platform/inventor/kernel/status.h"

// A face, edge or body handle; empty (key 0) names nothing.
struct hostFaceH {
  uint32_t key = 0;
  uint32_t revision = 0;
  bool empty() const noexcept { return key == 0; }
  explicit operator bool() const noexcept { return key != 0; }
  friend bool operator==(const hostFaceH&, const hostFaceH&) = default;
};
struct hostEdgeH {
  uint32_t key = 0;
  uint32_t revision = 0;
  bool empty() const noexcept { return key == 0; }
  explicit operator bool() const noexcept { return key != 0; }
  friend bool operator==(const hostEdgeH&, const hostEdgeH&) = default;
};
// A solid of the part: its 1-based position in the part at `revision`.
struct hostBodyH {
  uint32_t index = 0;
  uint32_t revision = 0;
  bool empty() const noexcept { return index == 0; }
  explicit operator bool() const noexcept { return index != 0; }
  friend bool operator==(const hostBodyH&, const hostBodyH&) = default;
};

struct hostBoxS {
  hostVec3 min{};
  hostVec3 max{};
};
struct hostBox2dS {
  hostVec2 min{};
  hostVec2 max{};
};

// A face's surface. plane: origin, axis = outward normal (face orientation applied), xAxis;
// cylinder: origin on the axis, axis, radius; cone: origin on the axis where the radius is
// `radius`, axis, halfAngle; sphere: origin = centre, radius; torus: radius (major), minorRadius.
// Other types carry only `type`.
struct hostSurfaceS {
  int32_t type = hostSurfaceUnknown;
  hostVec3 origin{};
  hostVec3 axis{};
  hostVec3 xAxis{};
  double radius = 0.0;
  double minorRadius = 0.0;
  double halfAngle = 0.0;
};

// An edge's curve. line: origin (a point of it), direction (from start to end); circle and arc:
// origin = centre, direction = normal, radius. start and end: the edge's end points.
struct hostCurveS {
  int32_t type = hostCurveUnknown;
  hostVec3 origin{};
  hostVec3 direction{};
  double radius = 0.0;
  hostVec3 start{};
  hostVec3 end{};
};

enum class hostHitKindE { body, face, edge };

// One answer of a ray search: what was hit, where, and how far along the ray.
struct hostRayHitS {
  hostHitKindE kind = hostHitKindE::face;
  hostBodyH body;
  hostFaceH face;
  hostEdgeH edge;
  hostVec3 point{};
  double distance = 0.0;
};

// Facets of a face: vertex coordinates and normals (3 doubles each) and triangles as 1-based
// vertex indices (3 each), counter-clockwise seen from outside.
struct hostFacetsS {
  std::vector<double> vertices;
  std::vector<double> normals;
  std::vector<int32_t> indices;
  int32_t vertexCount() const noexcept { return static_cast<int32_t>(vertices.size() / 3); }
  int32_t facetCount() const noexcept { return static_cast<int32_t>(indices.size() / 3); }
};

struct hostMassS {
  double volume = 0.0;  // cm³
  double mass = 0.0;    // kg
  double area = 0.0;    // cm²
  hostVec3 centre{};    // of mass
};

// An operand of the minimum-distance measure.
struct hostGeomRefS {
  enum class kindE { face, edge, body, point, plane, axis };
  kindE kind = kindE::point;
  hostFaceH face;
  hostEdgeH edge;
  hostBodyH body;
  hostVec3 point{};      // point; plane and axis: a point of them
  hostVec3 direction{};  // plane: normal; axis: direction

  static hostGeomRefS ofFace(hostFaceH f) { hostGeomRefS r; r.kind = kindE::face; r.face = f; return r; }
  static hostGeomRefS ofEdge(hostEdgeH e) { hostGeomRefS r; r.kind = kindE::edge; r.edge = e; return r; }
  static hostGeomRefS ofBody(hostBodyH b) { hostGeomRefS r; r.kind = kindE::body; r.body = b; return r; }
  static hostGeomRefS ofPoint(const hostVec3& p) { hostGeomRefS r; r.point = p; return r; }
  static hostGeomRefS ofPlane(const hostVec3& p, const hostVec3& normal) {
    hostGeomRefS r;
    r.kind = kindE::plane;
    r.point = p;
    r.direction = normal;
    return r;
  }
  static hostGeomRefS ofAxis(const hostVec3& p, const hostVec3& direction) {
    hostGeomRefS r;
    r.kind = kindE::axis;
    r.point = p;
    r.direction = direction;
    return r;
  }
};

struct hostDistanceS {
  double distance = 0.0;
  hostVec3 pointA{};
  hostVec3 pointB{};
};

// What the part's solids are, for the save form and the STEP round trip.
struct hostSolidSummaryS {
  int32_t solids = 0;
  int32_t faces = 0;
  int32_t edges = 0;
  std::map<int32_t, int32_t> facesByType;  // surface type code -> count
  double volume = 0.0;                     // cm³
  double area = 0.0;                       // cm²
  hostBoxS box;                            // exact
};

// A thread on a face of the current body: a cosmetic thread, or the thread of a tapped hole's
// drill cylinder. `face` is empty in the geometry-less kernel for tapped holes (one per point).
struct hostFaceThreadS {
  hostFaceH face;
  hostIdT feature = 0;  // the feature that made the thread
  hostThreadS thread;
};

// A copy of a kernel's derived state (the cached evaluations), restored with the model snapshot.
using hostKernelStateT = std::shared_ptr<const void>;

// What a STEP file carries beside the solids: the product's name (the document's) and the colours
// the part shows, the part's own and those of faces (by TransientKey) that show another.
struct hostStepLookS {
  std::string product;  // empty: the translator's default name
  std::optional<hostColorS> color;
  std::map<uint32_t, hostColorS> faceColors;
};

class hostKernelC {
 public:
  virtual ~hostKernelC() = default;

  // True for a kernel that computes geometry.
  virtual bool hasGeometry() const noexcept = 0;

  /// @name evaluation and transactions
  // Builds what changed; ok even when features are in error (see featureHealth).
  virtual hostStatusT evaluate() = 0;
  // The body revision of the current evaluation (evaluates first); 0 before any feature.
  virtual uint32_t revision() = 0;
  // The derived state, to restore together with a copy of the model taken at the same moment.
  // Only a state from this kernel's own snapshot may be restored; a null state is ignored.
  virtual hostKernelStateT snapshot() const = 0;
  virtual void restore(const hostKernelStateT& state) = 0;

  /// @name features
  // Whether a feature just added to the model can make geometry, asked before the host keeps it:
  // failed with a description the host's user would understand when it cannot (the caller then
  // restores the model as it was). Checks what it can without the boolean with the body where that
  // boolean may be deferred; computes at once what is never deferred.
  virtual hostStatusT checkNewFeature(hostIdT feature) = 0;
  virtual int32_t featureHealth(hostIdT feature) = 0;
  // Faces of the current body the feature created (still there); deleted for an unknown feature.
  virtual hostResultT<std::vector<hostFaceH>> featureFaces(hostIdT feature) = 0;
  virtual hostResultT<hostBoxS> featureRangeBox(hostIdT feature) = 0;

  /// @name feature patterns
  // The faces of the current body that patterns made as copies of the tool face with this key (a
  // face a parent feature made, by its TransientKey), in body order: what is recorded per tool face
  // (a thread) applies to each of them too.
  virtual hostResultT<std::vector<hostFaceH>> facePatternCopies(uint32_t seedKey) = 0;

  /// @name batched booleans
  // A run of consecutive cuts (or joins) whose tools do not depend on each other's results is
  // evaluated as one boolean (on by default); each feature keeps the faces, keys and health it has
  // when cut one by one. Switching rebuilds every feature. The geometry-less kernel ignores it.
  virtual void setBatching(bool) {}

  /// @name bodies and topology
  virtual hostResultT<std::vector<hostBodyH>> bodies() = 0;
  virtual hostResultT<std::vector<hostFaceH>> bodyFaces(hostBodyH body) = 0;
  virtual hostResultT<std::vector<hostEdgeH>> bodyEdges(hostBodyH body) = 0;
  virtual hostResultT<hostBoxS> bodyRangeBox(hostBodyH body) = 0;
  // The handle at the current revision; empty when the element is gone.
  virtual hostFaceH resolve(hostFaceH face) = 0;
  virtual hostEdgeH resolve(hostEdgeH edge) = 0;
  virtual hostResultT<hostBodyH> faceBody(hostFaceH face) = 0;
  virtual hostResultT<hostIdT> faceFeature(hostFaceH face) = 0;  // the feature that created it
  virtual hostResultT<std::vector<hostEdgeH>> faceEdges(hostFaceH face) = 0;
  virtual hostResultT<std::vector<hostFaceH>> edgeFaces(hostEdgeH edge) = 0;

  /// @name faces
  virtual hostResultT<int32_t> faceSurfaceType(hostFaceH face) = 0;
  virtual hostResultT<hostSurfaceS> faceGeometry(hostFaceH face) = 0;
  virtual hostResultT<hostBox2dS> faceParamRange(hostFaceH face) = 0;
  virtual hostResultT<hostBoxS> faceRangeBox(hostFaceH face) = 0;
  virtual hostResultT<double> faceArea(hostFaceH face) = 0;
  // Per (u, v): inside or on the face's boundary.
  virtual hostResultT<std::vector<bool>> faceParamsOnFace(hostFaceH face, const std::vector<hostVec2>& params) = 0;
  virtual hostResultT<std::vector<hostVec3>> facePointsAtParams(hostFaceH face, const std::vector<hostVec2>& params) = 0;
  // Outward unit normals (face orientation applied).
  virtual hostResultT<std::vector<hostVec3>> faceNormalsAtParams(hostFaceH face, const std::vector<hostVec2>& params) = 0;
  // The (u, v) of each point's projection onto the surface.
  virtual hostResultT<std::vector<hostVec2>> faceParamsAtPoints(hostFaceH face, const std::vector<hostVec3>& points) = 0;
  // A point inside the face (also for faces with holes).
  virtual hostResultT<hostVec3> facePointOnFace(hostFaceH face) = 0;
  virtual hostResultT<hostVec3> faceClosestPoint(hostFaceH face, const hostVec3& point) = 0;
  // invalidArgument for a tolerance that is not positive.
  virtual hostResultT<hostFacetsS> faceFacets(hostFaceH face, double tolerance) = 0;

  /// @name edges
  virtual hostResultT<int32_t> edgeCurveType(hostEdgeH edge) = 0;
  virtual hostResultT<hostCurveS> edgeGeometry(hostEdgeH edge) = 0;
  // Start and end points in the edge's own direction.
  virtual hostResultT<std::vector<hostVec3>> edgeEndPoints(hostEdgeH edge) = 0;
  virtual hostResultT<hostVec2> edgeParamExtents(hostEdgeH edge) = 0;  // (first, last)
  virtual hostResultT<std::vector<double>> edgeParamsAtPoints(hostEdgeH edge, const std::vector<hostVec3>& points) = 0;
  virtual hostResultT<std::vector<hostVec3>> edgePointsAtParams(hostEdgeH edge, const std::vector<double>& params) = 0;
  virtual hostResultT<hostVec3> edgePointOnEdge(hostEdgeH edge) = 0;  // at the mid-parameter
  virtual hostResultT<hostVec3> edgeClosestPoint(hostEdgeH edge, const hostVec3& point) = 0;
  virtual hostResultT<hostBoxS> edgeRangeBox(hostEdgeH edge) = 0;

  /// @name searches and measures
  // firstOnly: the nearest face hit (w >= 0). Otherwise each body hit, in order of first hit, then
  // the edges within `radius` of the ray, in order along it. invalidArgument for a zero direction.
  virtual hostResultT<std::vector<hostRayHitS>> findUsingRay(const hostVec3& origin, const hostVec3& direction,
                                                             double radius, bool firstOnly) = 0;
  // Minimum distance; inference hostInferenceLine/Point replaces a cylinder or circle by its axis,
  // a sphere, circle or arc by its centre.
  virtual hostResultT<hostDistanceS> minimumDistance(const hostGeomRefS& a, const hostGeomRefS& b,
                                                     int32_t inferenceA = hostInferenceNone,
                                                     int32_t inferenceB = hostInferenceNone) = 0;
  // Volume, area, centre of all solids; mass = volume × density / 1000.
  virtual hostResultT<hostMassS> massProperties(double densityGramsPerCm3 = 1.0) = 0;
  virtual hostResultT<hostSolidSummaryS> summary() = 0;
  // Exact box of all solids; deleted when the part has no solid.
  virtual hostResultT<hostBoxS> rangeBox() = 0;

  /// @name threads
  // The threads on faces of the current body, in the order of the features that made them.
  virtual hostResultT<std::vector<hostFaceThreadS>> faceThreads() = 0;

  /// @name STEP
  // Writes the solids to `path` (millimetres) as one product named and coloured as `look` says.
  // failed when the file cannot be written.
  virtual hostStatusT writeStep(const std::string& path, const hostStepLookS& look = {}) = 0;
  // Reads a STEP file (any length unit) and summarises its solids in database units.
  virtual hostResultT<hostSolidSummaryS> readStepSummary(const std::string& path) = 0;

  /// @name assemblies
  // The current solids as one shape, to be placed in an assembly; deleted when the part has no
  // solid; notImplemented without geometry.
  virtual hostResultT<hostShapeT> bodyShape() {
    return hostResultT<hostShapeT>::failure(hostStatusE::notImplemented, "no geometry in this host");
  }
  // A face, edge or solid of the current body as a shape of its own (to measure it placed).
  virtual hostResultT<hostShapeT> entityShape(const hostGeomRefS&) {
    return hostResultT<hostShapeT>::failure(hostStatusE::notImplemented, "no geometry in this host");
  }
};

// The kernel on the geometry library (platform_inventor_geom).
std::unique_ptr<hostKernelC> hostMakeOcctKernel(const hostPartModelC& part);
// That kernel's bound on one operation (a boolean, loft, blend or sewing), in seconds: past it the
// kernel gives up and the feature fails with the reason. The setting KORV_KERNEL_SECONDS (a
// positive number) read once per process, else 10 s, far above the slowest boolean of any sample.
double hostKernelTimeLimit();
// For tests: a limit in force until the next call (0 or less: back to the setting).
void hostSetKernelTimeLimit(double seconds);
// The geometry-less kernel (platform_inventor_geomnull).
std::unique_ptr<hostKernelC> hostMakeNullKernel(const hostPartModelC& part);
