#pragma once
// Inside the OCCT kernel: the evaluated steps (one per feature, body after it), the identities of
// faces and edges, and the kernel class whose members are spread over this folder's files by
// concern (evaluation, topology, face and edge queries, measures, STEP).
#include <BRepBuilderAPI_MakeShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/inventor/geom/bound.h"
#include "platform/inventor/geom/occt.h"
#include "platform/inventor/kernel/kernel.h"

// Identities (TransientKeys) by name: a face is named by the feature and position that made it,
// a split piece by its parent's key, an edge by the keys of its faces. Names only grow, so a key
// is never given to another element, also after a restore.
class hostNamesC {
 public:
  uint32_t intern(const std::string& name, hostIdT creator);
  // The feature that made the element; 0 when unknown.
  hostIdT creator(uint32_t key) const;
  // Pattern copies: the tool face a copy's face was made from; 0 for a face that is no copy.
  void setSource(uint32_t key, uint32_t seedKey) { m_source[key] = seedKey; }
  uint32_t source(uint32_t key) const;

 private:
  std::unordered_map<std::string, uint32_t> m_byName;
  std::unordered_map<uint32_t, hostIdT> m_creator;
  std::unordered_map<uint32_t, uint32_t> m_source;
  uint32_t m_next = 1;
};

// The topology of one body with the identities of its faces and edges.
struct hostBodyIndexS {
  TopoDS_Shape shape;
  TopTools_IndexedMapOfShape faces;  // 1-based, exploration order
  TopTools_IndexedMapOfShape edges;
  std::vector<uint32_t> faceKeys;    // [i - 1]: key of faces(i)
  std::vector<uint32_t> edgeKeys;
  std::unordered_map<uint32_t, int> faceByKey;  // key -> 1-based index
  std::unordered_map<uint32_t, int> edgeByKey;
  std::vector<TopoDS_Shape> solids;
  std::vector<int> faceSolid;                   // [i - 1]: 1-based solid of faces(i)
  std::vector<std::vector<int>> edgeFaces;      // [i - 1]: 1-based faces of edges(i)
  std::vector<std::vector<int>> faceEdges;      // [i - 1]: 1-based edges of faces(i)
};

// Indexes a body whose faces (in exploration order) have the given keys; names its edges.
std::shared_ptr<const hostBodyIndexS> hostIndexBody(const TopoDS_Shape& body, const std::vector<uint32_t>& faceKeys,
                                                    hostNamesC& names);

// One operand of a shape-building operation: its faces and their keys.
struct hostNamedFacesS {
  const TopTools_IndexedMapOfShape* faces;
  const std::vector<uint32_t>* keys;
};

// Keys of the result's faces through the operation's history: a kept or modified face keeps its
// operand's key (the first piece of a split; further pieces are new names under it), a deleted
// one is gone; a face with no origin gets a new name of `feature`.
std::vector<uint32_t> hostNameResultFaces(BRepBuilderAPI_MakeShape& operation, const TopoDS_Shape& result,
                                          const std::vector<hostNamedFacesS>& operands, hostNamesC& names,
                                          hostIdT feature);
// The steps of that naming, for operations that name further faces between them: the result's
// faces with the keys of the kept and modified ones (0: not named yet); then the new names of
// `feature` for the faces still unnamed.
struct hostResultFacesS {
  TopTools_IndexedMapOfShape faces;
  std::vector<uint32_t> keys;  // per face of `faces`
  // Names `face` of the result `key` unless it has a name already.
  void assign(const TopoDS_Shape& face, uint32_t key);
};
hostResultFacesS hostNameKeptFaces(BRepBuilderAPI_MakeShape& operation, const TopoDS_Shape& result,
                                   const std::vector<hostNamedFacesS>& operands, hostNamesC& names);
void hostNameNewFaces(std::vector<uint32_t>& keys, hostNamesC& names, hostIdT feature);

// Records the threads a tool's faces carry (tapped holes) under the keys those faces were given.
void hostRecordToolThreads(const hostToolS& tool, const TopTools_IndexedMapOfShape& toolFaces,
                           const std::vector<uint32_t>& toolKeys, std::map<uint32_t, hostThreadS>& threads);

// One evaluated feature: the body after it.
struct hostStepS {
  hostIdT feature = 0;
  std::string signature;
  int32_t health = hostHealthOk;
  std::string message;
  std::shared_ptr<const hostBodyIndexS> body;  // null: no body yet
  TopoDS_Shape tool;                           // the feature's own solid, when built
  uint32_t revision = 0;
  // Threads this feature recorded, by the key of the face that carries each (a face a later
  // feature removes is no longer in the body; keys are never given again).
  std::map<uint32_t, hostThreadS> threads;
  // batched booleans and patterns
  bool partial = false;                // inside a batched run but not its last: `body` is the run's result
  std::vector<std::string> toolNames;  // per face of `tool` (exploration order): its name under the feature
};

struct hostCacheS {
  std::shared_ptr<const void> modelState;  // the model state these steps were built for
  std::vector<std::shared_ptr<const hostStepS>> steps;
};

class hostOcctKernelC final : public hostKernelC {
 public:
  explicit hostOcctKernelC(const hostPartModelC& part);

  bool hasGeometry() const noexcept override { return true; }
  hostStatusT evaluate() override;
  uint32_t revision() override;
  hostKernelStateT snapshot() const override;
  void restore(const hostKernelStateT& state) override;

  hostStatusT checkNewFeature(hostIdT feature) override;
  int32_t featureHealth(hostIdT feature) override;
  hostResultT<std::vector<hostFaceH>> featureFaces(hostIdT feature) override;
  hostResultT<hostBoxS> featureRangeBox(hostIdT feature) override;
  hostResultT<std::vector<hostFaceH>> facePatternCopies(uint32_t seedKey) override;

  hostResultT<std::vector<hostBodyH>> bodies() override;
  hostResultT<std::vector<hostFaceH>> bodyFaces(hostBodyH body) override;
  hostResultT<std::vector<hostEdgeH>> bodyEdges(hostBodyH body) override;
  hostResultT<hostBoxS> bodyRangeBox(hostBodyH body) override;
  hostFaceH resolve(hostFaceH face) override;
  hostEdgeH resolve(hostEdgeH edge) override;
  hostResultT<hostBodyH> faceBody(hostFaceH face) override;
  hostResultT<hostIdT> faceFeature(hostFaceH face) override;
  hostResultT<std::vector<hostEdgeH>> faceEdges(hostFaceH face) override;
  hostResultT<std::vector<hostFaceH>> edgeFaces(hostEdgeH edge) override;

  hostResultT<int32_t> faceSurfaceType(hostFaceH face) override;
  hostResultT<hostSurfaceS> faceGeometry(hostFaceH face) override;
  hostResultT<hostBox2dS> faceParamRange(hostFaceH face) override;
  hostResultT<hostBoxS> faceRangeBox(hostFaceH face) override;
  hostResultT<double> faceArea(hostFaceH face) override;
  hostResultT<std::vector<bool>> faceParamsOnFace(hostFaceH face, const std::vector<hostVec2>& params) override;
  hostResultT<std::vector<hostVec3>> facePointsAtParams(hostFaceH face, const std::vector<hostVec2>& params) override;
  hostResultT<std::vector<hostVec3>> faceNormalsAtParams(hostFaceH face, const std::vector<hostVec2>& params) override;
  hostResultT<std::vector<hostVec2>> faceParamsAtPoints(hostFaceH face, const std::vector<hostVec3>& points) override;
  hostResultT<hostVec3> facePointOnFace(hostFaceH face) override;
  hostResultT<hostVec3> faceClosestPoint(hostFaceH face, const hostVec3& point) override;
  hostResultT<hostFacetsS> faceFacets(hostFaceH face, double tolerance) override;

  hostResultT<int32_t> edgeCurveType(hostEdgeH edge) override;
  hostResultT<hostCurveS> edgeGeometry(hostEdgeH edge) override;
  hostResultT<std::vector<hostVec3>> edgeEndPoints(hostEdgeH edge) override;
  hostResultT<hostVec2> edgeParamExtents(hostEdgeH edge) override;
  hostResultT<std::vector<double>> edgeParamsAtPoints(hostEdgeH edge, const std::vector<hostVec3>& points) override;
  hostResultT<std::vector<hostVec3>> edgePointsAtParams(hostEdgeH edge, const std::vector<double>& params) override;
  hostResultT<hostVec3> edgePointOnEdge(hostEdgeH edge) override;
  hostResultT<hostVec3> edgeClosestPoint(hostEdgeH edge, const hostVec3& point) override;
  hostResultT<hostBoxS> edgeRangeBox(hostEdgeH edge) override;

  hostResultT<std::vector<hostRayHitS>> findUsingRay(const hostVec3& origin, const hostVec3& direction, double radius,
                                                     bool firstOnly) override;
  hostResultT<hostDistanceS> minimumDistance(const hostGeomRefS& a, const hostGeomRefS& b, int32_t inferenceA,
                                             int32_t inferenceB) override;
  hostResultT<hostMassS> massProperties(double densityGramsPerCm3) override;
  hostResultT<hostSolidSummaryS> summary() override;
  hostResultT<hostBoxS> rangeBox() override;

  hostResultT<std::vector<hostFaceThreadS>> faceThreads() override;

  hostStatusT writeStep(const std::string& path, const hostStepLookS& look) override;
  hostResultT<hostSolidSummaryS> readStepSummary(const std::string& path) override;
  // assemblies (geom/assembly.cpp)
  hostResultT<hostShapeT> bodyShape() override;
  hostResultT<hostShapeT> entityShape(const hostGeomRefS& ref) override;

  // The current body's index (evaluates first); null when the part has no body.
  const hostBodyIndexS* current();
  // The face or edge a handle names in the current body; null when it is gone.
  const TopoDS_Face* faceOf(hostFaceH face);
  const TopoDS_Edge* edgeOf(hostEdgeH edge);
  uint32_t currentRevision();

  void setBatching(bool on) override;
  bool batching() const noexcept { return m_batching; }

 private:
  // Fillets and chamfers (blend.cpp).
  hostStatusT checkNewBlend(hostIdT feature);

  void ensure();
  std::shared_ptr<const hostStepS> build(const hostFeatureS& feature, const hostStepS* previous);
  const hostStepS* step(hostIdT feature);
  // Holes and threads (hole.cpp): the body a feature is built on, from the cached steps when they
  // serve (so a deferred boolean stays deferred); the creation check of a hole or thread.
  const hostBodyIndexS* bodyBefore(hostIdT feature);
  hostStatusT checkNewHoleOrThread(const hostFeatureS& feature);
  // batched booleans and patterns (batch.cpp)
  struct preparedS;
  std::shared_ptr<hostStepS> prepare(const hostFeatureS& feature, const hostStepS* previous, preparedS& out);
  // A new step of `feature` on the body of `previous` (null: no body yet), suppressed or in error
  // when `r` is; its health is ok when the feature is to be built.
  std::shared_ptr<hostStepS> startStep(const hostFeatureS& feature, const hostResolvedFeatureS& r,
                                       const hostStepS* previous);
  void evaluatePrefix(size_t count, std::shared_ptr<const void> state);
  // Per feature (by position): the features that made the faces its sketches lie on.
  using faceDependenciesT = std::vector<std::vector<hostIdT>>;
  faceDependenciesT faceDependencies(size_t count) const;
  size_t runEnd(size_t from, size_t count, const faceDependenciesT& dependencies) const;
  void buildRun(size_t from, size_t to, hostCacheS& cache);
  std::shared_ptr<const hostStepS> buildPattern(const hostFeatureS& feature, const hostCacheS& cache, bool checkOnly = false);
  hostStatusT checkDeferred(size_t index);

  const hostPartModelC& m_part;
  std::shared_ptr<const hostCacheS> m_cache;
  hostNamesC m_names;
  uint32_t m_revisions = 0;
  bool m_batching = true;
  // Tools built by creation checks and evaluations, by feature: reused while the signature holds.
  std::unordered_map<hostIdT, std::pair<std::string, hostToolS>> m_tools;
};

// "the feature "<name>"" (or "the feature" without a name), for the reasons of its errors.
inline std::string hostFeatureText(const hostFeatureS& f) {
  return f.name.empty() ? std::string("the feature") : "the feature \"" + f.name + "\"";
}

// Puts `step` in error with `why`; gives it back.
inline std::shared_ptr<hostStepS> hostFailStep(const std::shared_ptr<hostStepS>& step, std::string why) {
  step->health = hostHealthError;
  step->message = std::move(why);
  return step;
}

// A feature's tool ready for its boolean: resolved inputs, the tool's faces and their keys.
struct hostOcctKernelC::preparedS {
  hostResolvedFeatureS resolved;
  TopTools_IndexedMapOfShape toolFaces;
  std::vector<uint32_t> toolKeys;
  bool ready = false;  // false: the step is complete as it is (suppressed, in error, or no body yet)
};

// Fillets and chamfers (blend.cpp): the body after the blend on `base`, its faces named through
// the blend's history; failed with a description the host's user understands.
bool hostIsBlend(hostFeatureKindE kind) noexcept;
hostResultT<std::shared_ptr<const hostBodyIndexS>> hostBuildBlend(const hostResolvedFeatureS& feature,
                                                                  const hostBodyIndexS* base,
                                                                  const hostDocUnitsS& units, hostNamesC& names);

// The exact box of a shape; false when it is void.
bool hostExactBox(const TopoDS_Shape& shape, hostBoxS& box);
hostSolidSummaryS hostSummarise(const TopoDS_Shape& shape);
int32_t hostSurfaceCode(int occtSurfaceType);
