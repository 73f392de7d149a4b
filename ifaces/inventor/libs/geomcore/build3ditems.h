#pragma once
// The items of a part build: the host work planes and sketches of a meta part, and the small host
// feature and geometry operations the feature and sketch builders share (extrusion and revolution
// of a finished sketch, a meta loop drawn into a sketch, a fixed work plane from a matrix, faces by
// point, edge axes, plane frames).
//
// Host errors leave as _com_error; a sketch that cannot be made leaves as errorC.

#include "KorvCore/loader/mzmathtypes.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metacom.h"
#include "KorvMetaApi/metaread/reader.h"
#include "KorvMetaApi/model3d/m3dfeature.h"
#include "KorvMetaApi/model3d/m3dshape.h"
#include "ifaces/inventor/libs/geomcore/builderror.h"
#include "ifaces/inventor/libs/geomcore/invpart3d.h"
#include "inventor/wrappers.h"

// Host codes of the feature operations and directions.
inline constexpr int32_t kHostJoin = 20481;
inline constexpr int32_t kHostCut = 20482;
inline constexpr int32_t kHostPositive = 20993;
inline constexpr int32_t kHostNegative = 20994;
inline constexpr int32_t kHostSymmetric = 20995;
// Curve types of an edge: a circle, a straight line, a line segment.
inline constexpr int32_t kHostCircleCurve = 5124;
inline constexpr int32_t kHostLineSegmentCurve = 5125;
inline constexpr int32_t kHostLineCurve = 5126;
// Two meta sketch points closer than this (sketch units) are one point of a chain.
inline constexpr double kChainTolerance = 1e-6;

// The extrusion of the feature's meta sketch ("USED") from the last profile of the host sketch:
// selector 2 ("PARAM" z = 1) both ways over twice the distance, else one way, the host direction
// chosen so that the meta sense is kept whichever way the host sketch normal points. `operation`
// 1 adds material, anything else removes it. The feature's sketch must be an item of its list
// (E_INVALIDARG otherwise).
inventor::PartFeaturePtr extrudeMetaFeature(const inventor::PlanarSketchPtr& sketch, m3dFeatGenC& feature,
                                            const inventor::PartComponentDefinitionPtr& def, int operation);
// The revolution of the first profile about the sketch's first line, by the "PARAM" angle (degrees).
inventor::PartFeaturePtr revolveMetaFeature(const inventor::PlanarSketchPtr& sketch, m3dFeatGenC& feature,
                                            const inventor::PartComponentDefinitionPtr& def, int operation);
// A work plane through the matrix origin spanned by its first two axes.
inventor::WorkPlanePtr workPlaneFromMatrix(const matrixC4x4<double>& m, const inventor::WorkPlanesPtr& planes,
                                           const inventor::TransientGeometryPtr& tg, bool fixed);
// Draws the loop's lines, arcs and circles into the sketch, the meta point (x, y) placed at
// m (x, y, 0, 1). A line or arc that starts where the previous one ended shares its sketch point,
// and the last one shares the chain's first point when it ends there; an open chain stays open.
// Circles stand apart; other shapes are skipped. With a reader and a node, the reader is told the
// node's location first, once per shape.
void drawMetaLoop(const inventor::PlanarSketchPtr& sketch, const mBaseShapes2dC& shapes,
                  const inventor::TransientGeometryPtr& tg, const matrixC4x4<double>& m, metaReaderC* reader = nullptr,
                  metaTreePtrT node = nullptr);
// The first face of the owner's bodies that carries p (strictly); empty when none.
inventor::FacePtr findFaceAtPoint(const vectorC3d<double>& p, const inventor::hostPtrC& owner);
// A circular edge's centre and normal, a straight edge's root point and direction: true; false
// with the outputs untouched for other curves.
bool edgeAxis(const inventor::EdgePtr& edge, vectorC3d<double>& point, vectorC3d<double>& direction);
bool edgeAxis(const inventor::EdgePtr& edge, vectorC3d<double>& point);
bool edgeAxis(const inventor::hostPtrC& object, vectorC3d<double>& point);
// A circle's centre and normal, a line segment's start point and direction: true; false otherwise.
bool edgeLinePoints(const inventor::EdgePtr& edge, vectorC3d<double>& point, vectorC3d<double>& direction);
// The frame of the plane through P with normal n: the origin is the foot of the global origin,
// the first axis the projection of the first global axis that is neither too short nor along n,
// the second n x first, the third the unit n. A normal shorter than tol spans no plane: false,
// with origin P and the global axes.
bool buildPlaneFrame(const vectorC3d<double>& p, const vectorC3d<double>& n, vectorC3d<double>& origin,
                     vectorC3d<double> frame[3], double tol);
// The foot of P on the line through A and B.
vectorC3d<double> projectPointOnLine(const vectorC3d<double>& p, const vectorC3d<double>& a,
                                     const vectorC3d<double>& b);
// a × the matrix's first axis + b × its second.
vectorC3d<double> mapPlanarVector(const matrixC4x4<double>& m, double a, double b);

// ---- the item handlers; `data` is the invPartC being built
// The part a handler builds into (E_INVALIDARG without one); data that is not a part being built
// (the root of a document, an assembly) is refused by the item's key (errorC).
invPartC& itemBuildPart(void* data, const char* key);
// The creation options of the document the part belongs to: the nearest "CREAOPTS" up the tree,
// else the part's own (created).
metaTreePtrT partCreationOptions(metaTreePtrT partNode);

// "ITEMS": hands every plane, sketch and feature item to the reader, in document order.
class meta3dComPartItemsC : public metaComC {
 public:
  meta3dComPartItemsC() : metaComC(mzComStringC("ITEMS")) {}
  void execute(metaReaderC* reader, metaTreePtrT node, void* data) override;
};
// "PLANE": a named fixed work plane for every plane other than the three basic ones.
class meta3dComPlaneC : public metaComC {
 public:
  meta3dComPlaneC() : metaComC(mzComStringC("PLANE")) {}
  void execute(metaReaderC* reader, metaTreePtrT node, void* data) override;
};
// "SKETCH": a host sketch on its plane with its centre line, loops and one solid profile; it
// becomes the build's current sketch and is remembered by name.
class meta3dComSketchC : public metaComC {
 public:
  meta3dComSketchC() : metaComC(mzComStringC("SKETCH")) {}
  void execute(metaReaderC* reader, metaTreePtrT node, void* data) override;
};
// "LOOP": one loop drawn into the current sketch.
class meta3dComLoopC : public metaComC {
 public:
  meta3dComLoopC() : metaComC(mzComStringC("LOOP")) {}
  void execute(metaReaderC* reader, metaTreePtrT node, void* data) override;
};

// ---- negative builds: the sketch handler of a negative part ----
// "SKETCH" in a negative build: the sketch on the target's work plane at the placement times the
// sketch's matrix (found by position), else on a new fixed work plane there; "SKETCHON" is not
// read. The build's sketch matrix holds the negative part's placement on entry and again on exit
// (it holds the combined matrix only while the sketch's loops are drawn), so every sketch of the
// part is placed by the placement, not by an earlier sketch.
class meta3dComNegSketchC : public metaComC {
 public:
  meta3dComNegSketchC() : metaComC(mzComStringC("SKETCH")) {}
  void execute(metaReaderC* reader, metaTreePtrT node, void* data) override;
};
// ---- end of negative builds ----

// What both sketch handlers do with a new host sketch: updates deferred, the cleaned-up name,
// hidden, the current sketch, the centre line and the loops drawn with `m` (the build's sketch
// matrix holds it while they draw; the caller sets it), "fixSketches", one solid profile, the
// registry.
class m3dSketchC;
void fillHostSketch(metaReaderC* reader, void* data, invPartC& part, m3dSketchC& view, metaTreePtrT sketchNode,
                    const inventor::PlanarSketchPtr& sketch, const mzComStringC& name,
                    const matrixC4x4<double>& m, const inventor::TransientGeometryPtr& tg);

// ---- sweep: a loft through named sections (build3ditems_sweep.cpp)
// "SWEEP": a host loft through the solid profiles of the sketches its list names, in order, joined
// ("SOLIDOP" 0) or cut; vertex j of each section is mapped to vertex j of the next, a section whose
// normal opposes the first one's taking its vertices in reverse after the first. A listed sketch
// the build has no host sketch of is reported and left out, with its vertices, so that the
// mappings stay on their sections; a section without vertices is mapped to nothing. The feature
// gets its face colour and is remembered by name.
#include <vector>

#include "KorvMetaApi/model3d/m3dsketch.h"

class meta3dComFeatSweepC : public metaComC {
 public:
  meta3dComFeatSweepC() : metaComC(mzComStringC("SWEEP")) {}
  void execute(metaReaderC* reader, metaTreePtrT node, void* data) override;
};
// The model points of the meta sketch's section vertices: the start point of every line and arc of
// every loop, mapped by m; other shapes give none. Flipped: the points after the first reversed.
std::vector<vectorC3d<double>> sweepSectionVertices(const m3dSketchBaseC& sketch, const matrixC4x4<double>& m,
                                                    bool flipped);

// ---- body features: extrusions and revolutions that add ("BASE") or remove ("CUT") material
// Each builds the feature from the host sketch its "USED" names, remembers it under its name with
// the thread features built on it, and gives it the feature's face colour. A sketch that was not
// built, or a host feature that could not be made, leaves as errorC ("Could not create base
// feature: " / "Could not create cut feature: " + name) with nothing remembered. An extrusion
// whose adjustable dimensions could not be tied gives a creation warning and stays.
class meta3dComFeatBaseC : public metaComC {
 public:
  meta3dComFeatBaseC() : metaComC(mzComStringC("BASE")) {}
  void execute(metaReaderC* reader, metaTreePtrT node, void* data) override;
};
// A cut that stands for a drilling ("HISTORY" / "DRILLING") is remembered under the drilling's name.
class meta3dComFeatCutC : public metaComC {
 public:
  meta3dComFeatCutC() : metaComC(mzComStringC("CUT")) {}
  void execute(metaReaderC* reader, metaTreePtrT node, void* data) override;
};

// ---- drillings: a host hole where the host can make one, else the drilling's alternate history
// "DRILLING": the hole of a private copy of the drilling (moved by the build's sketch matrix in a
// negative build; the document's node is left as it is), given its face colour and remembered
// under the drilling's name with no threads (a tapped hole carries its own). A failure text of the
// hole builder is a level-75 creation warning, whether or not the hole came. Without a hole, the
// drilling's "HISTORY" (created empty when missing) is built instead.
class meta3dComFeatDrillingC : public metaComC {
 public:
  meta3dComFeatDrillingC() : metaComC(m3dFeatDrillingC::keyName()) {}
  void execute(metaReaderC* reader, metaTreePtrT node, void* data) override;
};
// "HISTORY": every child of the history handed to the reader in document order; children of keys
// without a handler are skipped. Errors of their handlers pass unchanged.
class meta3dComFeatDrillingHistoryC : public metaComC {
 public:
  meta3dComFeatDrillingHistoryC() : metaComC(mzComStringC("HISTORY")) {}
  void execute(metaReaderC* reader, metaTreePtrT node, void* data) override;
};

// ---- custom dimensions: linear model dimensions between two points (build3ditems_dims.cpp)
#include "KorvCore/loader/mzbuildprofile.h"
#include "KorvMetaApi/model3d/m3dannotation.h"
#include "KorvMetaApi/model3d/m3dcustomdim.h"

// Host orientation codes of a linear model dimension.
inline constexpr int32_t kHostDimensionAligned = 0xEB01;
inline constexpr int32_t kHostDimensionHorizontal = 0xEB02;
inline constexpr int32_t kHostDimensionVertical = 0xEB03;

// "ANNOTATIONSETCUSTOMDIM": each "ANNOCUSTDIMP2P" child of the set becomes a linear model
// dimension of the document being built (`data`: its IDispatch), part or assembly, measured
// between two new fixed work points at its reference points and lying in a fixed work plane of the
// chosen view. Children of other keys are passed over; other document types get nothing. Host
// errors leave the handler; dimensions made before stay.
class meta3dComCustomDimC : public metaComC {
 public:
  meta3dComCustomDimC() : metaComC(mzComStringC("ANNOTATIONSETCUSTOMDIM")) {}
  void execute(metaReaderC* reader, metaTreePtrT node, void* data) override;
};
// Registers the handler in a build whose release offers custom dimensions; true when it did.
bool registerCustomDimensionHandler(metaReaderC& reader, const mzBuildProfileS& profile = mzBuildProfile());

// "HORIZONTAL" and "VERTICAL" (exact) give their host codes; any other text the aligned one.
int32_t dimensionTypeOf(const mzComStringC& text);
// The view a dimension is shown in: the first of the smallest "VIEWNR" below 6; -1 when none is.
int32_t chooseDimensionView(const m3dAnnotationCustomDimViewListC& views);
// Whether the whole text is one plain decimal value ("12", "12.5", ".5"), which the host shows
// as its measured value; any other text is shown as it stands.
bool isPlainDimensionValue(const mzComStringC& text);

void createPartDimensions(m3dAnnotationSetCustomDimC& set, const inventor::PartDocumentPtr& partDocument,
                          const inventor::TransientGeometryPtr& transientGeometry);
void createAssemblyDimensions(m3dAnnotationSetCustomDimC& set, const inventor::AssemblyDocumentPtr& assemblyDocument,
                              const inventor::TransientGeometryPtr& transientGeometry);
// One dimension between the two intents; false, with nothing made, when it has no usable view.
bool createCustomDimension(m3dAnnotationCustomDimP2PC& dimension, const inventor::TransientGeometryPtr& transientGeometry,
                           const inventor::WorkPlanesPtr& workPlanes, const inventor::ModelAnnotationsPtr& annotations,
                           const inventor::LinearModelDimensionsPtr& linearDimensions, const inventor::hostPtrC& intent1,
                           const inventor::hostPtrC& intent2);
// ---- end of custom dimensions ----
// ---- foreign features: a file of another exchange format embedded in the part
// (build3ditems_foreign.cpp)
// "FOEFEAT": the embedded file written under a new name of its own in the temporary folder (made
// from the plain file name, so that the stored name reaches no other folder and no existing file),
// then brought in by its extension, case ignored: IGES ("igs") and STEP ("stp", "ste", "step")
// files are opened as part documents that take the place of the part being built (STEP through the
// host's STEP translator where it has one), and the build goes on in the opened part; ACIS ("sat",
// "sab") and DWG ("dwg") bodies become one base feature with the feature's face colour. Any other
// extension is a creation warning only. The file is removed on every path. Data that cannot be
// written (none, or not what its size says), an unusable file name, and any failure of the import
// are a creation warning and errorC ("Error foreign feature export failed" / "Exception foreign
// feature export failed"). A foreign feature is not remembered by name.
class meta3dComFeatForeignC : public metaComC {
 public:
  meta3dComFeatForeignC() : metaComC(mzComStringC("FOEFEAT")) {}
  void execute(metaReaderC* reader, metaTreePtrT node, void* data) override;
};
// ---- end of foreign features ----
// ---- feature patterns: host patterns of recognised arrangements (build3ditems_pattern.cpp,
// build3ditems_featpattern.cpp)
class featPatternGeomCircleC;
class featPatternGeomLinearC;
// A host circular pattern of the parents about a fixed work axis through the detected centre
// (mapped by m) along m's third axis: the detector's position count, its angular step (0 without a
// valid one) in its sense. A rectangular pattern along two fixed work axes through the first
// position, by the detector's directions (mapped by m), spacings and counts. Each tries the host's
// compute types in turn until one gives a feature, gives it the pattern's face colour (else the
// first parent's appearance), and hands its elements to `out`: true. False, with `out` untouched,
// when the host refuses every compute type (a rectangular pattern's creation error is a refusal),
// when the pattern is unhealthy or when a host call fails: a pattern made is deleted again and the
// work axes stay, unless the failure came before any pattern was made (a circular pattern's
// creation error included), when the work axes are deleted.
bool createCircularPattern(m3dFeatGenC& pattern, featPatternGeomCircleC& circle, const matrixC4x4<double>& m,
                           const inventor::ObjectCollectionPtr& parents,
                           const inventor::PartComponentDefinitionPtr& def,
                           const inventor::TransientGeometryPtr& tg, inventor::FeaturePatternElementsPtr& out);
bool createRectangularPattern(m3dFeatGenC& pattern, featPatternGeomLinearC& linear, const matrixC4x4<double>& m,
                              const inventor::ObjectCollectionPtr& parents,
                              const inventor::PartComponentDefinitionPtr& def,
                              const inventor::TransientGeometryPtr& tg, inventor::FeaturePatternElementsPtr& out);
// "FEATPATTERN": a host pattern of the built base feature (with its threads) at the positions of
// the pattern sketch, a grid tried before a circle; the host elements without a catalogue
// position are suppressed; a negative build places the pattern sketch by the build's placement.
// An arrangement neither recognises, a pattern the host does not make, or a base feature that was
// not built is rolled back with a warning: the pattern is replaced by explicit copies of its base
// feature among the items, which the item walk goes on to build. A pattern that cannot be rolled
// back (no base feature in the part, not among the part's items) leaves as errorC ("Could not
// create feature pattern: " + name). The patterns rolled back leave the items but stay alive with
// the handler, since the reader still reads a node when its handler returns.
class meta3dComFeatPatC : public metaComC {
 public:
  meta3dComFeatPatC() : metaComC(mzComStringC("FEATPATTERN")) {}
  ~meta3dComFeatPatC() override;
  meta3dComFeatPatC(const meta3dComFeatPatC&) = delete;
  meta3dComFeatPatC& operator=(const meta3dComFeatPatC&) = delete;
  void execute(metaReaderC* reader, metaTreePtrT node, void* data) override;

 private:
  // Puts copies of the base feature in the pattern's place; false (nothing changed) when the
  // pattern cannot be expanded.
  bool rollBack(metaTreePtrT pattern);
  pageMemC<metaTreePtrT> m_rolledBack;
};
// ---- end of feature patterns ----
// ---- connection points: named work geometry where other parts attach (build3ditems_connect.cpp)
// "CONNECT": for every connection point of the list, in order, fixed hidden work geometry named
// after the point's cleaned-up name N (sanitizeName): the planes N_XY, N_YZ, N_ZX, the axes N_X,
// N_Y, N_Z and the point N_Center, in that order, from the frame of its "MAT"; then, when the
// creation option "createimates" has its bit 2 set (value & 2), its iMate (inviMateC). A point
// whose N came earlier in the same list, in any letter case, is skipped. `data` is the host
// Document (a part or an assembly; any other type gets nothing). A point without a name, or whose
// frame has an axis of length 0 or two parallel axes, is an errorC; host errors pass out. Work
// geometry made for earlier points stays either way.
#include <unordered_set>

class meta3dComConnectC : public metaComC {
 public:
  meta3dComConnectC() : metaComC(mzComStringC("CONNECT")) {}
  void execute(metaReaderC* reader, metaTreePtrT node, void* data) override;
  // True when the name, in any letter case, was given since the list began; otherwise it is
  // remembered and the result is false. Forgotten when a call of execute ends, however it ends.
  bool isKnownName(const mzComStringC& name);

 private:
  std::unordered_set<std::u16string> knownNames;  // lowered once, when remembered
};
// ---- end of connection points ----
// ---- blends: fillets and chamfers along the edges of faces found by reference surfaces
// (build3ditems_blend.cpp) and the face attributes of a part: colours and texts
// (build3ditems_faceattr.cpp)
#include <unordered_set>

// "BLEND": one host fillet ("BLENDROUND"), one host chamfer with one distance, or one host
// chamfer with two distances per reference face ("BLENDCHAMFER", offsets that differ by 1e-8 or
// more); a chamfer wins over a round. The edges come from the host faces the reference surfaces
// ("BLENDSURREF": a point and a direction) hit: every edge of a "BLENDFACES" face, the shared
// edges of a "BLENDFACESINTER" pair; an edge is taken once per blend (per group of reference
// faces for two distances). A reference surface that hits no face is a creation warning (level 50)
// and the blend is left out; host errors pass to the reader.
class meta3dComFeatBlendC : public metaComC {
 public:
  meta3dComFeatBlendC() : metaComC(mzComStringC("BLEND")) {}
  void execute(metaReaderC* reader, metaTreePtrT node, void* data) override;

  // The faces and edge collections of one collection pass: edgeSets[i] holds the edges grouped
  // under faces[i] (faceKeys[i] its key, read once); usedEdges the keys already taken.
  struct blendEdgesS {
    std::vector<inventor::FacePtr> faces;
    std::vector<int32_t> faceKeys;
    std::vector<inventor::EdgeCollectionPtr> edgeSets;
    std::unordered_set<int32_t> usedEdges = std::unordered_set<int32_t>(8);
  };
  // Adds the edges of one selection entry; false when a reference face was not found (reported).
  // An entry of another kind, or one that adds no edge, is true.
  static bool CollectEdgesAndFacesForBlending(metaTreePtrT entry, invPartC& part, const inventor::ApplicationPtr& app,
                                              blendEdgesS& pass, bool groupUnderSecondFace);
};
// The entry kinds of a blend selection (the node's name token, case-sensitive).
bool isBlendFacesNode(metaTreePtrT node);
bool isBlendFacesIntersectionNode(metaTreePtrT node);

// "ANNOTATIONSETS": the face attributes of the part's "ANNOTATIONSETFACE" sets:
// "sys_faceattributecolor" colours the face its point and direction hit; "sys_faceattributetext"
// places a leader note with each "text" at it, where the release has leader notes (`faceTexts`,
// from the build's profile unless given), and is skipped otherwise like any other attribute. The
// changes are made inside the build's global transaction when the build permits one; the handler
// ends it when it opened it, also when it fails, and leaves one it found open alone.
class meta3dComAnnotationSetsC : public metaComC {
 public:
  meta3dComAnnotationSetsC();
  explicit meta3dComAnnotationSetsC(bool faceTexts) : metaComC(mzComStringC("ANNOTATIONSETS")), m_faceTexts(faceTexts) {}
  void execute(metaReaderC* reader, metaTreePtrT node, void* data) override;

 private:
  bool m_faceTexts;
};
// The direction across d that spans a face text's plane with it: (1, 0, 0) when d has no x part
// and no y or no z part, else (0, 0, 1) when it has no z part, else (1, 0, -dx/dz).
vectorC3d<double> faceTextAcross(const vectorC3d<double>& d);
// ---- end of blends and face attributes ----
