#pragma once
// Assembly documents: occurrences of part and assembly documents placed by rigid transformations,
// sub-occurrences through sub-assemblies, proxies of the definitions' faces, edges and work
// geometry answering in assembly space, the assembly's ray search and mass.
//
// An assembly document also owns a part model of its own (its origin work geometry, iMates,
// annotations, assets); its occurrences live in hostAssemblyS beside it.
//
// Paths: an occurrence is named by the keys of the occurrences from the top assembly down (one key
// for a top-level occurrence). Its transformation in the top assembly is the product of the
// matrices along the path. One COM object per path and per (path, native entity).
#include <filesystem>
#include <map>
#include <vector>

#include "platform/inventor/kernel/asmsolver.h"
#include "platform/inventor/kernel/shapes.h"
#include "platform/inventor/model/brep.h"
#include "platform/inventor/model/sketch.h"

using hostOccPathT = std::vector<uint64_t>;

// AssemblyDocument members are the document's own (model/document.cpp, model/assets.cpp).
using hostAssemblyDocumentC = hostDocumentC;

// One placed component.
struct hostOccurrenceS {
  uint64_t key = 0;
  std::u16string name;  // "Base:1"
  hostRefT<hostDocumentC> definition;
  hostMatrixT matrix{};  // m[row][column], rigid; in the parent assembly's space (cm)
  bool grounded = false;
  bool adjustable = false;
  bool suppressed = false;
};

// An occurrence pattern: copies of top-level `parents` that follow the elements of a pattern
// feature of the part placed at `holder`. Element 1 is the parents themselves; each other element
// records its copies, one per parent (0: not made yet, kHostPatternCopyGone: deleted since).
inline constexpr uint64_t kHostPatternCopyGone = ~uint64_t{0};
struct hostOccPatternElementS {
  int32_t index = 0;
  std::vector<uint64_t> copies;
};
struct hostOccPatternS {
  uint64_t key = 0;
  std::u16string name;  // "Component Pattern 1:1"
  std::vector<uint64_t> parents;
  hostOccPathT holder;
  uint32_t feature = 0;  // the pattern feature's id in the holder's part; 0 when not found on open
  std::string featureName;  // as saved, kept for the next save while the feature is not found
  std::vector<hostOccPatternElementS> elements;  // index 2 up, ascending
};

struct hostAssemblyS {
  std::vector<hostOccurrenceS> occurrences;
  uint64_t lastKey = 0;
  std::map<std::u16string, int> lastNumber;  // per base name, the last "Base:n" given
  hostRefT<hostObjectC> virtualMaterial;     // recorded for virtual components
  // Identity maps, weak (objects remove themselves).
  std::map<hostOccPathT, hostObjectC*> occurrenceObjects;
  std::map<std::pair<hostOccPathT, uint64_t>, hostObjectC*> proxyObjects;
  // Assembly constraints (model/constraints.cpp): the solver's records, and the occurrence paths
  // their entities name (occurrence id i is constraintPaths[i - 1]).
  hostAsmConstraintSetC constraints;
  std::vector<hostOccPathT> constraintPaths;
  // Occurrence patterns (model/occpatterns.cpp): their records in creation order, and their
  // objects (weak, as above).
  std::vector<hostOccPatternS> patterns;
  uint64_t lastPatternKey = 0;
  int lastPatternNumber = 0;
  std::map<uint64_t, hostObjectC*> patternObjects;

  hostOccurrenceS* find(uint64_t key);
};

// ---- what a solver and the save form use ----

// The occurrence at `path` below `top` (null when any step is gone).
hostOccurrenceS* hostFindOccurrence(hostDocumentC& top, const hostOccPathT& path);
// Its transformation in the top assembly (the product along the path).
hostMatrixT hostOccurrenceTransform(hostDocumentC& top, const hostOccPathT& path);
// Sets the matrix of a top-level occurrence (path of one key) or of the last step of a path,
// expressed in the top assembly. E_INVALIDARG for a matrix that is not rigid.
void hostSetOccurrenceTransform(hostDocumentC& top, const hostOccPathT& path, const hostMatrixT& m);
// The COM object of an occurrence (a new reference).
hostObjectC* hostOccurrenceObject(hostDocumentC& top, const hostOccPathT& path);
// The path and top document of an occurrence object; false for any other object.
bool hostOccurrenceOf(hostObjectC* object, hostDocumentC** top, hostOccPathT* path);
// A proxy's occurrence and native entity object; false for any other object.
bool hostProxyOf(hostObjectC* object, hostDocumentC** top, hostOccPathT* path, hostObjectC** native);

// True for a matrix whose rotation columns are orthonormal within 1e-6 (determinant +1) and
// whose last row is 0 0 0 1.
bool hostIsRigid(const hostMatrixT& m);
hostMatrixT hostMultiply(const hostMatrixT& a, const hostMatrixT& b);
hostVec3 hostApplyPoint(const hostMatrixT& m, const hostVec3& p);
hostVec3 hostApplyVector(const hostMatrixT& m, const hostVec3& v);
hostMatrixT hostRigidInverse(const hostMatrixT& m);

// Every leaf (part) occurrence below `top` that is not suppressed: its path, part document and
// transformation in the top assembly.
struct hostPlacedPartS {
  hostOccPathT path;
  hostDocumentC* part = nullptr;
  hostMatrixT matrix{};
};
std::vector<hostPlacedPartS> hostPlacedParts(hostDocumentC& top);

// Volume (cm³), mass (kg, each part's own material density) and centre of the placed bodies.
hostMassS hostAssemblyMass(hostDocumentC& top);

// MeasureTools.GetMinimumDistance when an operand is a proxy or an occurrence: each measured where
// it is placed (inference line/point first replaces a cylinder by its axis, a circle or sphere by
// its centre). False, with nothing done, when neither is.
bool hostAssemblyMinimumDistance(hostCallC& call);

// The save hook for assemblies: the <geometry> summary and the STEP file of the placed bodies.
bool hostWriteAssemblyGeometry(hostDocumentC& doc, const std::filesystem::path& stepPath, std::string& summaryXml,
                               std::string& error);
// The <occurrences> element of a saved assembly; empty for other documents.
std::string hostAssemblyOccurrencesXml(hostDocumentC& doc);
// Re-creates the saved occurrences of `doc` (opening their definitions, relative to `folder`).
struct hostSavedOccurrenceS;
void hostRestoreOccurrences(hostDocumentC& doc, const std::vector<hostSavedOccurrenceS>& saved);

// Gives `to` (a new assembly) the occurrences of `from`; nothing for other documents.
void hostCopyOccurrences(hostDocumentC& from, hostDocumentC& to);

// ---- COM objects ----

class hostAssemblyComponentDefinitionC final : public hostComponentDefinitionC {
 public:
  explicit hostAssemblyComponentDefinitionC(hostDocumentC& doc);
  void getMassProperties(hostCallC& call);
  void FindUsingRay(hostCallC& call);
  void getWorkPlanes(hostCallC& call);
  void getWorkAxes(hostCallC& call);
  void getWorkPoints(hostCallC& call);
  void getiMateDefinitions(hostCallC& call);
  void getVirtualComponentMaterial(hostCallC& call);
  void putVirtualComponentMaterial(hostCallC& call);
  void CreateGeometryIntent(hostCallC& call);
  void getModelAnnotations(hostCallC& call);
  // The table-driven assembly's factory (model/ipart.h's, over the assembly's own part model).
  void CreateFactory(hostCallC& call);
  void getiAssemblyFactory(hostCallC& call);
  void getIsiAssemblyFactory(hostCallC& call);
  // The assembly's constraints (model/constraints.cpp).
  void getConstraints(hostCallC& call);
  // The assembly's occurrence patterns (model/occpatterns.cpp).
  void getOccurrencePatterns(hostCallC& call);
  // The occurrence edited in place (model/docevents.cpp).
  void getActiveOccurrence(hostCallC& call);
};
hostObjectC* hostAssemblyDefinitionObject(hostDocumentC& doc);

// The occurrences of an assembly (path empty) or the sub-occurrences of the occurrence at `path`.
class hostComponentOccurrencesC final : public hostCollectionC {
 public:
  hostComponentOccurrencesC(hostDocumentC& top, hostOccPathT path);
  void Add(hostCallC& call);
  int32_t itemCount() const override;
  hostObjectC* itemAt(int32_t index) override;
  hostObjectC* itemByName(const std::u16string& name) override;

 protected:
  void checkAlive() const override;

 private:
  hostAssemblyS* level() const;  // the assembly whose occurrences are listed
  hostRefT<hostDocumentC> m_top;
  hostOccPathT m_path;
};

class hostComponentOccurrenceC final : public hostObjectC {
 public:
  hostComponentOccurrenceC(hostDocumentC& top, hostOccPathT path);
  ~hostComponentOccurrenceC() override;
  void getDefinition(hostCallC& call);
  void getSubOccurrences(hostCallC& call);
  void getTransformation(hostCallC& call);
  void putTransformation(hostCallC& call);
  void SetTransformation(hostCallC& call);
  void CreateGeometryProxy(hostCallC& call);
  void getName(hostCallC& call);
  void putName(hostCallC& call);
  void getGrounded(hostCallC& call);
  void putGrounded(hostCallC& call);
  void getAdjustable(hostCallC& call);
  void putAdjustable(hostCallC& call);
  void getSuppressed(hostCallC& call);
  void putSuppressed(hostCallC& call);
  void getRangeBox(hostCallC& call);
  void Delete(hostCallC& call);
  void Replace(hostCallC& call);
  // In-place edit (model/docevents.cpp).
  void Edit(hostCallC& call);
  void ExitEdit(hostCallC& call);

  hostDocumentC& top() const { return *m_top; }
  const hostOccPathT& path() const { return m_path; }

 protected:
  void checkAlive() const override;

 private:
  hostOccurrenceS& occurrence() const;
  hostRefT<hostDocumentC> m_top;
  hostOccPathT m_path;
};

// What every proxy knows: its top assembly and occurrence path.
class hostProxyBaseC {
 public:
  hostProxyBaseC(hostDocumentC& top, hostOccPathT path, uint64_t entityKey, const hostObjectC* self);
  virtual ~hostProxyBaseC();
  hostDocumentC& top() const { return *m_top; }
  const hostOccPathT& path() const { return m_path; }
  hostMatrixT xf() const;  // occurrence path → top assembly
  hostObjectC* containingOccurrence() const { return hostOccurrenceObject(*m_top, m_path); }
  virtual hostObjectC* nativeObject() const = 0;

 protected:
  void checkPath() const;

 private:
  hostRefT<hostDocumentC> m_top;
  hostOccPathT m_path;
  uint64_t m_entityKey;
  const hostObjectC* m_self;  // the proxy as an object, for the identity map
};

class hostFaceProxyC final : public hostFaceC, public hostProxyBaseC {
 public:
  hostFaceProxyC(hostDocumentC& top, hostOccPathT path, hostDocumentC& def, hostFaceH face);
  void getNativeObject(hostCallC& call);
  void getContainingOccurrence(hostCallC& call);
  void getEdges(hostCallC& call);
  void getGeometry(hostCallC& call);
  void getEvaluator(hostCallC& call);
  void getPointOnFace(hostCallC& call);
  void GetClosestPointTo(hostCallC& call);
  void CalculateFacets(hostCallC& call);
  hostObjectC* nativeObject() const override;

 protected:
  void checkAlive() const override;
};

class hostEdgeProxyC final : public hostEdgeC, public hostProxyBaseC {
 public:
  hostEdgeProxyC(hostDocumentC& top, hostOccPathT path, hostDocumentC& def, hostEdgeH edge);
  void getNativeObject(hostCallC& call);
  void getContainingOccurrence(hostCallC& call);
  void getFaces(hostCallC& call);
  void getGeometry(hostCallC& call);
  void getEvaluator(hostCallC& call);
  void getPointOnEdge(hostCallC& call);
  void GetClosestPointTo(hostCallC& call);
  hostObjectC* nativeObject() const override;

 protected:
  void checkAlive() const override;
};

class hostWorkPlaneProxyC final : public hostWorkPlaneC, public hostProxyBaseC {
 public:
  hostWorkPlaneProxyC(hostDocumentC& top, hostOccPathT path, hostDocumentC& def, hostIdT id);
  void getPlane(hostCallC& call);
  void GetPosition(hostCallC& call);
  void getNativeObject(hostCallC& call);
  void getContainingOccurrence(hostCallC& call);
  hostObjectC* nativeObject() const override;

 protected:
  void checkAlive() const override;
};

class hostWorkAxisProxyC final : public hostWorkAxisC, public hostProxyBaseC {
 public:
  hostWorkAxisProxyC(hostDocumentC& top, hostOccPathT path, hostDocumentC& def, hostIdT id);
  void getLine(hostCallC& call);
  void getNativeObject(hostCallC& call);
  void getContainingOccurrence(hostCallC& call);
  hostObjectC* nativeObject() const override;

 protected:
  void checkAlive() const override;
};

class hostWorkPointProxyC final : public hostWorkPointC, public hostProxyBaseC {
 public:
  hostWorkPointProxyC(hostDocumentC& top, hostOccPathT path, hostDocumentC& def, hostIdT id);
  void getPoint(hostCallC& call);
  void getNativeObject(hostCallC& call);
  void getContainingOccurrence(hostCallC& call);
  hostObjectC* nativeObject() const override;

 protected:
  void checkAlive() const override;
};

class hostSketchPointProxyC final : public hostSketchPointC, public hostProxyBaseC {
 public:
  hostSketchPointProxyC(hostDocumentC& top, hostOccPathT path, hostDocumentC& def, hostIdT sketch, hostIdT entity);
  void getNativeObject(hostCallC& call);
  void getContainingOccurrence(hostCallC& call);
  hostObjectC* nativeObject() const override;

 protected:
  void checkAlive() const override;
};

// The proxy of a native entity through the occurrence at `path` (a new reference); E_INVALIDARG
// for an entity that is not of the occurrence's definition.
hostObjectC* hostMakeProxy(hostDocumentC& top, const hostOccPathT& path, hostObjectC* native);
