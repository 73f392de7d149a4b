#pragma once
// Part documents: the part model and its geometry kernel, and the COM objects over them (component
// definition, parameters, work geometry, features, mass properties).
//
// Identity: one COM object per model element and per face or edge (keyed by element id or
// TransientKey in the part's live map; weak, an object removes itself when it goes). An object
// whose element is gone (deleted, or made inside an aborted transaction) or whose face or edge a
// later feature removed fails every call with E_FAIL "The object has been deleted".
#include <map>
#include <memory>
#include <optional>

#include "platform/inventor/kernel/kernel.h"
#include "platform/inventor/model/document.h"
#include "platform/inventor/model/transient.h"

struct hostPartTableS;

// What a part document owns: its model and the kernel bound to it (the model stays at this address).
struct hostPartS {
  explicit hostPartS(bool geometry);
  hostPartModelC model;
  std::unique_ptr<hostKernelC> kernel;
  std::map<uint64_t, hostObjectC*> live;  // identity map, weak
  // Table-driven parts (model/ipart.h): the factory's table, null until CreateFactory.
  std::shared_ptr<hostPartTableS> table;
  // Replaces model and derived state (a transaction's abort).
  void restore(const hostPartModelC& m, const hostKernelStateT& k) {
    model = m;
    kernel->restore(k);
  }
};

// Live-map keys by element kind.
inline constexpr uint64_t kHostKeyElement = 1ull << 40;
inline constexpr uint64_t kHostKeyFace = 2ull << 40;
inline constexpr uint64_t kHostKeyEdge = 3ull << 40;

// Throws the COM error of a failed model or kernel status.
[[noreturn]] void hostThrowStatus(hostStatusE status, const std::string& message);
template <class T>
T hostCheck(::hostResultT<T> r) {
  if (!r.ok()) hostThrowStatus(r.status, r.message);
  return std::move(r.value);
}

// Adds a feature through `add(model)` (a hostResultT<hostIdT>) and keeps it only when the kernel
// finds it can make geometry; otherwise the model and derived state are restored and the call
// fails (E_FAIL with the kernel's description), so nothing of the part has changed.
template <class F>
hostIdT hostAddFeatureChecked(hostPartS& part, F add) {
  const hostPartModelC before = part.model;
  const hostKernelStateT derived = part.kernel->snapshot();
  const hostIdT id = hostCheck(add(part.model));
  const hostStatusT checked = part.kernel->checkNewFeature(id);
  if (!checked.ok()) {
    part.restore(before, derived);
    hostThrowStatus(checked.status, checked.message);
  }
  return id;
}

// A COM object of a part document (or of a drawing's symbol sketches: the document's sketch
// state, hostDocumentC::sketchState); fails as deleted when the document is closed or `alive()` is false.
class hostPartObjectC : public hostObjectC {
 public:
  hostPartObjectC(const hostClassS& cls, hostDocumentC& doc, uint64_t liveKey = 0);
  // With another parent than the document (what Parent answers).
  hostPartObjectC(const hostClassS& cls, hostDocumentC& doc, uint64_t liveKey, hostObjectC* parent);
  hostDocumentC& doc() const noexcept { return *m_doc; }
  hostPartS& part() const;
  hostPartModelC& model() const { return part().model; }
  hostKernelC& kernel() const { return *part().kernel; }

 protected:
  ~hostPartObjectC() override;
  void checkAlive() const override;
  virtual bool alive() const { return true; }

 private:
  hostRefT<hostDocumentC> m_doc;
  uint64_t m_liveKey;
};

// The live object of `key`, or a new one from `make()` registered under it (a new reference).
template <class F>
hostObjectC* hostLiveObject(hostPartS& part, uint64_t key, F make) {
  auto it = part.live.find(key);
  if (it != part.live.end()) {
    it->second->AddRef();
    return it->second;
  }
  hostObjectC* o = make();
  part.live[key] = o;
  return o;
}

// Objects of model elements and B-rep entities (made once per element).
hostObjectC* hostParameterObject(hostDocumentC& doc, hostIdT id);
hostObjectC* hostWorkFeatureObject(hostDocumentC& doc, hostIdT id);
hostObjectC* hostFeatureObject(hostDocumentC& doc, hostIdT id);
// The object of a feature whose kind has a class of its own (patterns), or null (model/pattern.cpp).
hostObjectC* hostMakeKindFeatureObject(hostDocumentC& doc, hostIdT id);
// The part's patterns as <pattern> elements of the saved <geometry> (model/pattern.cpp).
std::string hostPatternRecordsXml(hostPartS& part);
hostObjectC* hostSketchObject(hostDocumentC& doc, hostIdT id);
hostObjectC* hostSketchEntityObject(hostDocumentC& doc, hostIdT sketch, hostIdT entity);
hostObjectC* hostProfileObject(hostDocumentC& doc, hostIdT id);
hostObjectC* hostFaceObject(hostDocumentC& doc, hostFaceH face);
hostObjectC* hostEdgeObject(hostDocumentC& doc, hostEdgeH edge);
hostObjectC* hostBodyObject(hostDocumentC& doc, hostBodyH body);

// Transient values.
hostObjectC* hostNewPoint(hostApplicationC& app, const hostVec3& p);
hostObjectC* hostNewUnitVector(hostApplicationC& app, const hostVec3& v);
hostObjectC* hostNewBox(hostApplicationC& app, const hostBoxS& box);
hostVec3 hostPointOf(hostCallC& call, size_t i);      // a Point, WorkPoint or vertex-like argument
hostVec3 hostDirectionOf(hostCallC& call, size_t i);  // a UnitVector or Vector argument
// A VARIANT quantity argument as an expression: a number in database units of `kind`, or a text.
std::string hostExpressionOf(const VARIANT& v, hostUnitKindE kind);

// The measure's operand for an argument (face, edge, body, point, work geometry).
hostGeomRefS hostGeomRefOf(hostObjectC* object, hostDocumentC** doc);

// The part's geometry summary as the save form's <geometry> element and the STEP file beside it;
// true with an empty summary for documents without geometry.
bool hostWritePartGeometry(hostDocumentC& doc, const std::filesystem::path& stepPath, std::string& summaryXml,
                           std::string& error);

// PartDocument members are the document's own.
using hostPartDocumentC = hostDocumentC;

class hostComponentDefinitionC : public hostPartObjectC {
 public:
  using hostPartObjectC::hostPartObjectC;
  void getSurfaceBodies(hostCallC& call);
  void getDocument(hostCallC& call);
  // Occurrences: an assembly's placed components; none in a part (model/assembly.cpp).
  void getOccurrences(hostCallC& call);
  // Bill-of-materials structure, recorded with the document (model/views.cpp).
  void getBOMStructure(hostCallC& call);
  void putBOMStructure(hostCallC& call);
};

class hostPartComponentDefinitionC final : public hostComponentDefinitionC {
 public:
  explicit hostPartComponentDefinitionC(hostDocumentC& doc);
  void getFeatures(hostCallC& call);
  void getParameters(hostCallC& call);
  void getWorkPlanes(hostCallC& call);
  void getWorkAxes(hostCallC& call);
  void getWorkPoints(hostCallC& call);
  void getSketches(hostCallC& call);
  void getMassProperties(hostCallC& call);
  void FindUsingRay(hostCallC& call);
  void getRangeBox(hostCallC& call);
  // coordinate systems, iMates, annotations (model/partdata.cpp)
  void getiMateDefinitions(hostCallC& call);
  void getUserCoordinateSystems(hostCallC& call);
  void getModelAnnotations(hostCallC& call);
  void CreateGeometryIntent(hostCallC& call);
  // Table-driven parts (model/ipart.cpp).
  void CreateFactory(hostCallC& call);
  void getiPartFactory(hostCallC& call);
  void getIsiPartFactory(hostCallC& call);
};

// A live collection over a part: Count and Item read the model at each call.
class hostPartCollectionC : public hostCollectionC {
 public:
  hostPartCollectionC(const hostClassS& cls, hostDocumentC& doc);
  hostDocumentC& doc() const noexcept { return *m_doc; }
  hostPartS& part() const;
  hostObjectC* itemByName(const std::u16string& name) override;

 protected:
  void checkAlive() const override;
  // The ids the collection lists now, and each one's object.
  virtual std::vector<hostIdT> ids() const = 0;
  virtual hostObjectC* objectOf(hostIdT id) = 0;
  virtual std::string nameOf(hostIdT) const { return {}; }

 public:
  int32_t itemCount() const override { return static_cast<int32_t>(ids().size()); }
  hostObjectC* itemAt(int32_t index) override { return objectOf(ids()[static_cast<size_t>(index - 1)]); }

 private:
  hostRefT<hostDocumentC> m_doc;
};

class hostParametersC final : public hostPartCollectionC {
 public:
  explicit hostParametersC(hostDocumentC& doc);
  void getUserParameters(hostCallC& call);

 protected:
  std::vector<hostIdT> ids() const override;
  hostObjectC* objectOf(hostIdT id) override { return hostParameterObject(doc(), id); }
  std::string nameOf(hostIdT id) const override;
};

class hostUserParametersC final : public hostPartCollectionC {
 public:
  explicit hostUserParametersC(hostDocumentC& doc);
  void AddByValue(hostCallC& call);

 protected:
  std::vector<hostIdT> ids() const override;
  hostObjectC* objectOf(hostIdT id) override { return hostParameterObject(doc(), id); }
  std::string nameOf(hostIdT id) const override;
};

class hostParameterC final : public hostPartObjectC {
 public:
  hostParameterC(hostDocumentC& doc, hostIdT id);
  void getExpression(hostCallC& call);
  void putExpression(hostCallC& call);
  void getName(hostCallC& call);
  void putName(hostCallC& call);
  void getValue(hostCallC& call);
  void putValue(hostCallC& call);
  // Exposure as a document property (model/params.cpp).
  hostIdT id() const noexcept { return m_id; }
  void getExposedAsProperty(hostCallC& call);
  void putExposedAsProperty(hostCallC& call);

 protected:
  bool alive() const override;

 private:
  hostIdT m_id;
};

// The work planes, axes or points of a part (kind K), by position or by name; `added` hands out
// a new one.
template <hostWorkKindE K>
class hostWorkCollectionT : public hostPartCollectionC {
 public:
  using hostPartCollectionC::hostPartCollectionC;

 protected:
  std::vector<hostIdT> ids() const override { return part().model.workFeatures(K); }
  hostObjectC* objectOf(hostIdT id) override { return hostWorkFeatureObject(doc(), id); }
  std::string nameOf(hostIdT id) const override {
    const hostWorkFeatureS* w = part().model.workFeature(id);
    return w ? w->name : std::string();
  }
  void added(hostCallC& call, ::hostResultT<hostIdT> made) {
    const hostIdT id = hostCheck(std::move(made));
    doc().markDirty();
    call.setResultObject(hostWorkFeatureObject(doc(), id));
  }
};

class hostWorkPlanesC final : public hostWorkCollectionT<hostWorkKindE::plane> {
 public:
  explicit hostWorkPlanesC(hostDocumentC& doc);
  void AddByThreePoints(hostCallC& call);
  void AddByPlaneAndPoint(hostCallC& call);
  void AddByPlaneAndOffset(hostCallC& call);
  void AddFixed(hostCallC& call);
};

class hostWorkAxesC final : public hostWorkCollectionT<hostWorkKindE::axis> {
 public:
  explicit hostWorkAxesC(hostDocumentC& doc);
  void AddFixed(hostCallC& call);
};

class hostWorkPointsC final : public hostWorkCollectionT<hostWorkKindE::point> {
 public:
  explicit hostWorkPointsC(hostDocumentC& doc);
  void AddFixed(hostCallC& call);
};

// Work planes, axes and points share one implementation; the class decides the members.
class hostWorkFeatureC : public hostPartObjectC {
 public:
  hostWorkFeatureC(const hostClassS& cls, hostDocumentC& doc, hostIdT id);
  hostIdT id() const noexcept { return m_id; }
  void getName(hostCallC& call);
  void putName(hostCallC& call);
  void getVisible(hostCallC& call);
  void putVisible(hostCallC& call);

 protected:
  bool alive() const override;
  hostIdT m_id;
};

class hostWorkPlaneC : public hostWorkFeatureC {
 public:
  hostWorkPlaneC(hostDocumentC& doc, hostIdT id);
  // Seen as another class (a proxy).
  hostWorkPlaneC(const hostClassS& cls, hostDocumentC& doc, hostIdT id) : hostWorkFeatureC(cls, doc, id) {}
  void getPlane(hostCallC& call);
  void GetPosition(hostCallC& call);
  void getParameters(hostCallC& call);
};

class hostWorkAxisC : public hostWorkFeatureC {
 public:
  hostWorkAxisC(hostDocumentC& doc, hostIdT id);
  // Seen as another class (a proxy).
  hostWorkAxisC(const hostClassS& cls, hostDocumentC& doc, hostIdT id) : hostWorkFeatureC(cls, doc, id) {}
  void getLine(hostCallC& call);
  void Delete(hostCallC& call);
};

class hostWorkPointC : public hostWorkFeatureC {
 public:
  hostWorkPointC(hostDocumentC& doc, hostIdT id);
  // Seen as another class (a proxy).
  hostWorkPointC(const hostClassS& cls, hostDocumentC& doc, hostIdT id) : hostWorkFeatureC(cls, doc, id) {}
  void getPoint(hostCallC& call);
};

class hostPartFeaturesC final : public hostPartCollectionC {
 public:
  explicit hostPartFeaturesC(hostDocumentC& doc);
  void getExtrudeFeatures(hostCallC& call);
  void getRevolveFeatures(hostCallC& call);
  void getLoftFeatures(hostCallC& call);
  // blends (model/blends.cpp)
  void getFilletFeatures(hostCallC& call);
  void getChamferFeatures(hostCallC& call);
  void getNonParametricBaseFeatures(hostCallC& call);  // model/imports.cpp
  // holes and threads (model/holes.cpp)
  void getHoleFeatures(hostCallC& call);
  void getThreadFeatures(hostCallC& call);
  // patterns (model/pattern.cpp)
  void getCircularPatternFeatures(hostCallC& call);
  void getRectangularPatternFeatures(hostCallC& call);

 protected:
  std::vector<hostIdT> ids() const override;
  hostObjectC* objectOf(hostIdT id) override { return hostFeatureObject(doc(), id); }
  std::string nameOf(hostIdT id) const override;
};

// The features of one kind.
class hostFeatureKindCollectionC : public hostPartCollectionC {
 public:
  hostFeatureKindCollectionC(const hostClassS& cls, hostDocumentC& doc, hostFeatureKindE kind);

 protected:
  std::vector<hostIdT> ids() const override;
  hostObjectC* objectOf(hostIdT id) override { return hostFeatureObject(doc(), id); }
  std::string nameOf(hostIdT id) const override;
  // The feature `add(model)` makes, checked (hostAddFeatureChecked), as its object.
  template <class F>
  hostObjectC* added(F add) {
    const hostIdT id = hostAddFeatureChecked(part(), add);
    doc().markDirty();
    return hostFeatureObject(doc(), id);
  }

 private:
  hostFeatureKindE m_kind;
};

class hostExtrudeFeaturesC final : public hostFeatureKindCollectionC {
 public:
  explicit hostExtrudeFeaturesC(hostDocumentC& doc);
  void AddByDistanceExtent(hostCallC& call);
};

class hostRevolveFeaturesC final : public hostFeatureKindCollectionC {
 public:
  explicit hostRevolveFeaturesC(hostDocumentC& doc);
  void AddFull(hostCallC& call);
  void AddByAngle(hostCallC& call);
};

class hostLoftFeaturesC final : public hostFeatureKindCollectionC {
 public:
  explicit hostLoftFeaturesC(hostDocumentC& doc);
  void CreateLoftDefinition(hostCallC& call);
  void Add(hostCallC& call);
  void CreateLoftMappings(hostCallC& call);
};

class hostLoftMappingsC;

// The sections and options of a loft to be made.
class hostLoftDefinitionC final : public hostPartObjectC {
 public:
  hostLoftDefinitionC(hostDocumentC& doc, std::vector<hostLoftSectionS> sections, int32_t operation);
  ~hostLoftDefinitionC() override;
  void getClosed(hostCallC& call);
  void putClosed(hostCallC& call);
  // Conditions and point mapping, recorded on the loft it makes (model/loftmap.cpp).
  void getStartCondition(hostCallC& call);
  void putStartCondition(hostCallC& call);
  void getEndCondition(hostCallC& call);
  void putEndCondition(hostCallC& call);
  void getPointMappings(hostCallC& call);
  void putPointMappings(hostCallC& call);
  std::vector<hostLoftSectionS> sections;
  int32_t operation;
  bool closed = false;
  int32_t startCondition = hostLoftConditionFree;
  int32_t endCondition = hostLoftConditionFree;
  hostRefT<hostLoftMappingsC> pointMappings;  // null: none
};

class hostPartFeatureC : public hostPartObjectC {
 public:
  hostPartFeatureC(hostDocumentC& doc, hostIdT id);
  // A feature of a kind with a class of its own (patterns).
  hostPartFeatureC(const hostClassS& cls, hostDocumentC& doc, hostIdT id);
  hostIdT id() const noexcept { return m_id; }
  void getName(hostCallC& call);
  void putName(hostCallC& call);
  void getHealthStatus(hostCallC& call);
  void Delete(hostCallC& call);
  void getRangeBox(hostCallC& call);
  void getFaces(hostCallC& call);
  void getParameters(hostCallC& call);
  void getSuppressed(hostCallC& call);
  // Its part's component definition (model/occpatterns.cpp).
  void getParent(hostCallC& call);
  // appearance (model/assets.cpp)
  void getAppearance(hostCallC& call);
  void putAppearance(hostCallC& call);
  // Dimensions and suppression conditions (model/params.cpp).
  void getFeatureDimensions(hostCallC& call);
  void SetSuppressionCondition(hostCallC& call);

 protected:
  bool alive() const override;
  HRESULT queryExtra(REFIID riid, void** object) override;

 private:
  hostIdT m_id;
};

class hostMassPropertiesC final : public hostPartObjectC {
 public:
  explicit hostMassPropertiesC(hostDocumentC& doc);
  void getVolume(hostCallC& call);
  void getMass(hostCallC& call);
  void getAccuracy(hostCallC& call);
  void putAccuracy(hostCallC& call);
  void getCacheResultsOnCompute(hostCallC& call);
  void putCacheResultsOnCompute(hostCallC& call);
  // ---- overrides of the part builder: a value put is what this object reads back ----
  void putVolume(hostCallC& call);
  void putMass(hostCallC& call);
  // ---- end of overrides ----

 private:
  int32_t m_accuracy = 25603;  // "medium"
  bool m_cache = true;
  std::optional<double> m_volume, m_mass;  // overrides put through this object
};

class hostMeasureToolsC final : public hostObjectC {
 public:
  explicit hostMeasureToolsC(hostApplicationC& app);
  void GetMinimumDistance(hostCallC& call);
};
