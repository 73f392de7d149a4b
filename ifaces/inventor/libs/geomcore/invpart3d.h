#pragma once
// The host-side state of one part build: the meta part it builds from, the host part it builds into,
// and the registries through which the handlers find the host objects made earlier by the names
// the meta document gives them (work planes, sketches, features with their threads).
//
// Names are stored lowered, with an index of the first entry per lowered name, so that a lookup
// ignores letter case and costs the same however many entries a part has.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "KorvCore/loader/mzmathtypes.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "KorvMetaApi/model3d/m3dpart.h"
#include "ifaces/inventor/libs/geomcore/invreader3d.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "inventor/wrappers.h"

// A work plane: by name (placedByMatrix 0), or by position (empty name, placedByMatrix 1, with the
// plane's normal and origin).
struct invNamedPlaneS {
  mzComStringC name;
  inventor::WorkPlanePtr plane;
  double normal[3] = {0, 0, 0};
  double origin[3] = {0, 0, 0};
  int32_t placedByMatrix = 0;
};

// The work planes of a host part by position, as a run of negative builds into that part keeps
// them: read once, then only the planes each build adds, so that many builds into one part do not
// read every plane again each time. A part whose plane count went down is read whole again.
struct invTargetPlanesS {
  inventor::DocumentPtr document;  // the part the planes belong to
  std::vector<invNamedPlaneS> planes;
};
// Appends the planes first .. last (1-based) of the collection, by position.
void readWorkPlanes(const inventor::WorkPlanesPtr& planes, int32_t first, int32_t last,
                    std::vector<invNamedPlaneS>& out);

struct invNamedSketchS {
  inventor::PlanarSketchPtr sketch;
  mzComStringC name;
};

struct invNamedFeatureS {
  inventor::PartFeaturePtr feature;
  mzComStringC name;
  pageMemC<inventor::PartFeaturePtr> threads;  // thread features built on the feature
};

class invPartC : public m3dPartC {
 public:
  invPartC() = default;
  // A builder over the meta part node (not owned).
  explicit invPartC(metaTreePtrT partNode) : metaObjectVirtualDataBaseC(partNode, 0), m3dPartC(partNode, 0) {}
  ~invPartC() override = default;
  invPartC(const invPartC&) = delete;
  invPartC& operator=(const invPartC&) = delete;

  // Known as the part the items build into while it lives.
  invOwnerScopeC ownerScope{this, invOwnerKindE::part};
  inventor::PartDocumentPtr partDocument;
  inventor::PartComponentDefinitionPtr componentDefinition;
  inventor::PlanarSketchPtr currentSketch;
  matrixC4x4<double> sketchMatrix;
  int32_t sketchMatrixValid = 0;

  pageMemC<invNamedPlaneS> namedPlanes;
  pageMemC<invNamedSketchS> namedSketches;
  pageMemC<invNamedFeatureS> namedFeatures;

  // ---- registering (the name is lowered when the entry is made)
  void addNamedPlane(const mzComStringC& name, const inventor::WorkPlanePtr& plane);
  void addPlaneByPosition(const double normal[3], const double origin[3], const inventor::WorkPlanePtr& plane);
  void addNamedSketch(const inventor::PlanarSketchPtr& sketch, const mzComStringC& name);
  // The new entry, for adding thread features to it.
  invNamedFeatureS& addNamedFeature(const inventor::PartFeaturePtr& feature, const mzComStringC& name);
  // One entry by position for every work plane of the host part, from the first.
  void registerWorkPlanes();
  // The same through the run's record of the part's planes: only the planes the record does not
  // hold yet are read (and added to it).
  void registerWorkPlanes(invTargetPlanesS& known);

  // ---- lookups; the first entry made under a name wins
  inventor::WorkPlanePtr findPlaneByName(const mzComStringC& name) const;
  // The plane placed at the matrix translation (within 1e-4 per coordinate) whose normal is
  // parallel to the matrix's third axis (either sense); both directions are normalised first, so a
  // scaled matrix matches no tilted plane. Null when none.
  inventor::WorkPlanePtr findPlaneByMatrix(const matrixC4x4<double>& m) const;
  inventor::PlanarSketchPtr findSketchByName(const mzComStringC& name) const;
  // True with a copy of the entry (object, name, threads) when one has the name.
  bool findFeatureByName(const mzComStringC& name, invNamedFeatureS& out) const;
  // The entry itself; null when none.
  invNamedFeatureS* findFeatureEntry(const mzComStringC& name);

  // The catalogue folder named in the ident after "23d-libs", upper case; "UNKNOWN" otherwise.
  mzComStringC getCatalogName();
  // The host part has the user parameter (every failure reads as false).
  bool hasParameter(const mzComStringC& name) const;
  // The part's expressions "PARTEXPR" (created when missing).
  m3dPartExprC getPartExpr();

  // ---- adjustable parts (invtools_adjustable.cpp)
  // With the creation option "adjustable" set: ties each length dimension of the host extrusion
  // whose value the part's expressions give as a bare "DM" variable of the custom properties to a
  // user parameter of that name (added, in cm, with the variable's unit, when the part has none).
  // False when that failed for the feature (the variable is missing, its name is no plain
  // parameter name, its unit is not "mm" or "inch", the host refused the parameter): the failure is reported as a creation warning and the
  // caller warns the user; later dimensions are then left fixed. True otherwise.
  bool checkAndMakeAdjustable(m3dFeatExtrudeC& argMetaExtFeature, inventor::PartFeaturePtr& argInvExtFeature);

  // ---- materials and appearance of the host part (invtools_material.cpp)
  // Each works on partDocument (E_POINTER without one); host failures leave as host errors.
  // The document's material of that name, else a copy of the first asset library's that has it,
  // else a new material whose "structural_Density" is `density` as given (created: true). A found
  // material keeps its own density; a new one whose density the host refuses is taken back.
  inventor::MaterialAssetPtr createMaterial(const mzComStringC& name, double density, bool& created);
  // Assigns the material of that name (createMaterial), then its appearance: the library
  // appearance of that name when one is given, else for a new material the colour of the meta
  // part's "MATERIAL" ("RGBCOLOR" 0..1 times 255, "MATTRANSPARENCY"); an existing material keeps
  // its own. 1.
  int setMaterial(const mzComStringC& name, double density, const mzComStringC& appearanceName);
  // The first asset library's appearance of that name, copied in, as the document material's
  // appearance; errorC "Appearance was not found" when no library has it. 1.
  int setAppearanceByName(const mzComStringC& appearanceName);
  // The colour appearance of the colour (0..255) and transparency as the document material's. 1.
  int setAppearanceByColor(double red, double green, double blue, double transparency);
  // The document material's "structural_Density".
  void setDensity(double density);
  // ---- end of materials and appearance ----
  // ---- foreign features (build3ditems_foreign.cpp)
  // Makes `document` the part the build goes on in, in place of a part an import replaced: its
  // component definition, no current sketch, the registries emptied of the replaced part's objects
  // and the new part's own work planes registered.
  void continueInDocument(const inventor::PartDocumentPtr& document);
  // ---- end of foreign features

 private:
  using indexT = std::unordered_map<std::u16string, int32_t>;
  indexT m_planeIndex, m_sketchIndex, m_featureIndex;
};
