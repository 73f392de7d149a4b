#pragma once
// The feature family of a part: the feature interface m3dFeatGenC, the body features (base body
// "BASE" and cut "CUT", read as extrusions or revolutions), blends, drillings, feature patterns
// with their base features, sweeps and features kept in a foreign format.
// Every registered feature kind is registered twice: under "m3dFeatGenC" (converting through
// m3dFeatGenC) and under "m3dGeomOpBaseC" (converting through m3dGeomOpBaseC), so each has two
// helpers.
//
// Getters named after a child create the child (empty) when it is missing and read it; has-tests
// and key tests never create anything. Without a node getters give the default and setters do
// nothing.
#include <cstdint>

#include "KorvCore/loader/mzmathtypes.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metabinary.h"
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "KorvMetaApi/model3d/m3dannotation.h"
#include "KorvMetaApi/model3d/m3dfeataxis.h"

class m3dFeatureBaseCollectionC;
class m3dFeatMirrorBaseFeatsC;
class m3dOffsetPlaneParamC;
class m3dRotPlaneParamC;
class m3dPartC;
class m3dFeatBlendChamferC;
class m3dFeatBlendRoundC;
class m3dFeatBlendSelectionC;
class mDrillingStartPointC;
class mDrillingDirectionC;
class mDrillingOrientationC;

// The numeric parameters "PARAM" of a feature, one number per child. A body reads them as a
// three-vector: element 0 the distance (extrusion) or angle in degrees (revolution), elements 1
// and 2 the direction flags.
class m3dFeatParamFieldC : public metaObjListValContainerT<double> {
 public:
  META_VIEW_FORMS(m3dFeatParamFieldC, metaObjListValContainerT<double>)
  ~m3dFeatParamFieldC() override = default;

  // The three values; (0, 0, 0) unless the list holds exactly three.
  vectorC3d<double> getVector() const;
  // Leaves exactly three number children holding the vector.
  void setVector(const vectorC3d<double>& v);
  // A view of the first element (no node when the list is empty).
  metaObjDoubleNodeC getFirstValue() const;
};

// The feature interface. Its ten operations, in this order, are the feature slots: scale,
// transform, collectAxes, getBooleanOperation, expand, collectUsedNames, renameReference,
// isAxisParallel, getHistory, hasHistory. Slots 2 to 9 of this class hand the call to the class
// registered for the node's key under "m3dFeatGenC" (the calling thread's prototype, pointed at
// the node for the call); without one, or when the prototype is this very object, they give the
// defaults documented below.
class m3dFeatGenC : public m3dGeomOpBaseC {
  META_INTERFACE_CLASS(m3dFeatGenC, "m3dFeatGenC")

 public:
  META_VIEW_FORMS(m3dFeatGenC, m3dGeomOpBaseC)
  // Views the node of any other view as a feature, whatever its key.
  m3dFeatGenC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), m3dGeomOpBaseC(other, owned) {}
  ~m3dFeatGenC() override = default;

  // ---- the feature slots
  // Scales / transforms the feature's annotation sets (when it has "ANNOTATIONSETS") and its
  // alternate history (when it has one); nothing else of the feature changes. Always 1. These two
  // do not forward.
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;
  // Appends the cylinder axes the feature makes; the list's count afterwards (default: 0).
  virtual int32_t collectAxes(pageMemC<m3dFeatAxisS>& axes);
  // 0 adds material, 1 removes material, 2 neither (default).
  virtual int32_t getBooleanOperation();
  // Replaces the feature by plain features; 1 when nothing failed (default: 1, nothing changes).
  virtual int32_t expand();
  // Appends the names of the items the feature refers to; 1 (default: appends nothing).
  virtual int32_t collectUsedNames(pageMemC<mzComStringC>& names);
  // Replaces references to oldName by newName; the number replaced. After the forwarded call (or
  // the default 0), every feature of the alternate history is renamed too and its count added.
  virtual int32_t renameReference(const mzComStringC& oldName, const mzComStringC& newName);
  // Whether the feature is round about the direction (default: false).
  virtual bool isAxisParallel(const double direction[3]);
  // Points `out` at the "HISTORY" child (created when missing) and returns it.
  virtual m3dFeatureBaseCollectionC& getHistory(m3dFeatureBaseCollectionC& out);
  // Whether the node has a "HISTORY" child.
  virtual bool hasHistory();

  // ---- values
  mzComStringC getName();
  void setName(const mzComStringC& name);
  void setName(const char* name);
  mzComStringC getUsed();
  void setType(const mzComStringC& type);
  m3dFeatParamFieldC getParam();
  // Element 0 of "PARAM" (0 when the list is empty).
  double getParamValue();
  // Replaces element 0 of the three-vector and writes exactly three values.
  void setParamValue(double value);
  // 2 (both directions) when element 2 equals 1, else 1 (reversed) when element 1 equals 1, else 0.
  int32_t getParamAxis();
  // Keeps element 0; elements 1 and 2 become (0, 1) for mode 2, (1, 0) for mode 1, else (0, 0).
  void setDirectionMode(int32_t mode);

  bool hasDraftAngle() const;
  bool hasType() const;
  bool hasCenterLine() const;
  bool hasFace() const;

  // "MAT": the matrix when the list holds exactly 16 values (ok 1), else the identity (ok 0).
  matrixC4x4<double> getMatrix(int32_t& ok);
  matrixC4x4<double> getMatrix();
  metaObjMatrix4x4C getPlaneMatrixObject();
  void setMatrix(const matrixC4x4<double>& m);

  // The plane parameters in "PARAM", and writing them together with the plane kind in "TYP".
  m3dOffsetPlaneParamC getOffsetPlaneParam();
  m3dRotPlaneParamC getRotPlaneParam();
  void setOffsetPlane(int32_t flip, double offset, const mzComStringC& referenceName);
  void setRotPlane(double angle, const mzComStringC& referenceName, int32_t axis);

  m3dAnnotationSetsC getAnnotationSets();
  // The "ANNOTATIONSETTHREAD" set (created when missing) when the feature has "ANNOTATIONSETS";
  // otherwise a view without node, and nothing is created.
  m3dAnnotationSetThreadC getThreadAnnotationSet();
  // Removes every feature annotation whose "FACD" names the face colour attribute; true when one
  // was removed. A feature without "ANNOTATIONSETS" gains nothing.
  bool removeFaceColorAnnotations();

  // The part that holds the feature list this feature stands in (no node when there is none).
  m3dPartC getOwnerPart() const;

  // ---- face colour (m3dfacecolor.cpp)
  // True when the feature's annotation sets hold exactly one face colour annotation; rgb then
  // holds its "R", "G", "B" values (0 for a missing one). Otherwise false, rgb unchanged. Reading
  // never creates anything.
  bool getFaceColor(double rgb[3]) const;
  // Replaces the face colour annotations of "ANNOTATIONSETFEAT" by one holding rgb unchanged.
  void setFaceColor(const double rgb[3]);

  // ---- mirror features (m3dmirror.cpp)
  // "MIRRORPLANENAME" (empty when missing; nothing is created).
  mzComStringC getMirrorPlaneName() const;
  // "FPBASEFEATS" (created when missing).
  m3dFeatMirrorBaseFeatsC getMirrorBaseFeats();
  // 1 when the node has a "PLANE" child.
  int32_t hasPlane() const;
  // Replaces this mirror feature by mirrored copies of its base features, their sketches and
  // planes, appended to its collection; true when it was replaced (the view then has no node).
  // False, and nothing changes, when the collection, the plane, a base feature or its sketch
  // cannot be found.
  bool resolveMirror();

  // ---- the feature in its collection (m3dpartitems.cpp; the same as the m3dFeat... functions
  // declared there)
  m3dFeatureBaseCollectionC getParentCollection() const;
  m3dFeatGenC findPatternOfFeature() const;
  int32_t applyAlternateHistory();

  // ---- key tests (by the node's own key; false without a node)
  static bool isBaseFeature(const metaObjectVirtualDataBaseC& view);
  static bool isCutFeature(const metaObjectVirtualDataBaseC& view);
  static bool isFeatPattern(const metaObjectVirtualDataBaseC& view);
  static bool isFeatPattern(metaTreePtrT node);
  static bool isSweep(const metaObjectVirtualDataBaseC& view);
  static bool isPlane(const metaObjectVirtualDataBaseC& view);
  static bool isPlane(metaTreePtrT node);
  static bool isSketch(const metaObjectVirtualDataBaseC& view);
  static bool isItems(const metaObjectVirtualDataBaseC& view);
  static bool isItems(metaTreePtrT node);
  static bool isArcNode(const metaObjectVirtualDataBaseC& view);
  static bool isCircleNode(const metaObjectVirtualDataBaseC& view);
  // A "PLANE" node of a basic kind / of the offset kind.
  static bool isPlaneNodeBasic(const metaObjectVirtualDataBaseC& view);
  static bool isPlaneNodeOffset(const metaObjectVirtualDataBaseC& view);

 protected:
  // The prototype that serves this node under "m3dFeatGenC", or null when none does or when it
  // is this object.
  m3dFeatGenC* forwardTarget();
  // The history step of a rename: every feature of the node's alternate history "HISTORY" follows
  // the rename (nothing when there is none); the count of renamed references. The overriding
  // classes call this instead of the base slot, which would hand the call on to the prototype
  // again when the caller holds a view of the concrete class.
  static int32_t renameInHistory(metaTreePtrT feature, const mzComStringC& oldName, const mzComStringC& newName);
};

// Whether the node's name token equals the key (exact); false for a null node or one without name.
bool m3dNodeHasKey(metaTreePtrT node, const char* key);
// Appends the axes of every child feature of `collection` in child order (nothing for a null
// node); the count of axes then held.
int32_t m3dCollectFeatureAxes(metaTreePtrT collection, pageMemC<m3dFeatAxisS>& axes);

// The common part of the features that make or remove a body from a sketch; "TYP" tells an
// extrusion from a revolution.
class m3dFeatBodyC : public m3dFeatGenC {
 public:
  META_VIEW_FORMS(m3dFeatBodyC, m3dFeatGenC)
  m3dFeatBodyC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), m3dFeatGenC(other, owned) {}
  ~m3dFeatBodyC() override = default;

  // "TYP" (created when missing).
  mzComStringC getType();
  // "TYP" exists and is "EXTRUDE" / "ROTATE"; nothing is created.
  bool isExtrude() const;
  bool isRotate() const;
  void setTypeExtrude();
  void setTypeRotate();
  void setUsed(const mzComStringC& name);

  // Body slots (m3dfeatops.cpp): an extrusion's distance scales with the part; the body uses the
  // sketch named by "USED".
  // Re-bases or splits a body made in both directions (m3dFeatSplitSymmetric, m3dpartitems.h).
  bool splitSymmetric();

  int32_t scale(double factor) override;
  int32_t collectAxes(pageMemC<m3dFeatAxisS>& axes) override;
  int32_t collectUsedNames(pageMemC<mzComStringC>& names) override;
  int32_t renameReference(const mzComStringC& oldName, const mzComStringC& newName) override;
  bool isAxisParallel(const double direction[3]) override;
};

// A body read as an extrusion.
class m3dFeatExtrudeC : public m3dFeatBodyC {
 public:
  META_VIEW_FORMS(m3dFeatExtrudeC, m3dFeatBodyC)
  m3dFeatExtrudeC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), m3dFeatBodyC(other, owned) {}
  ~m3dFeatExtrudeC() override = default;

  // "EXTDFTANGLE" (created when missing), 0 by default.
  double getDraftAngle();
  // When the extrusion has a draft angle of 1e-12 or more in size and an alternate history, puts
  // the history in its place.
  void applyDraftHistory();
};

// A body read as a revolution.
class m3dFeatRotateC : public m3dFeatBodyC {
 public:
  META_VIEW_FORMS(m3dFeatRotateC, m3dFeatBodyC)
  m3dFeatRotateC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), m3dFeatBodyC(other, owned) {}
  ~m3dFeatRotateC() override = default;
};

// A body that adds material "BASE".
class m3dFeatBaseC : public m3dFeatBodyC {
 public:
  META_CLASS_KEYNAME(m3dFeatBaseC)
  META_VIEW_FORMS(m3dFeatBaseC, m3dFeatBodyC)
  ~m3dFeatBaseC() override = default;

  int32_t getBooleanOperation() override { return 0; }
};

// A body that removes material "CUT".
class m3dFeatCutC : public m3dFeatBodyC {
 public:
  META_CLASS_KEYNAME(m3dFeatCutC)
  META_VIEW_FORMS(m3dFeatCutC, m3dFeatBodyC)
  ~m3dFeatCutC() override = default;

  int32_t getBooleanOperation() override { return 1; }
};

// A fillet or chamfer "BLEND": its selection "BLENDSEL" and either "BLENDROUND" or
// "BLENDCHAMFER" (m3dfeatblend.h).
class m3dFeatBlendC : public m3dFeatGenC {
 public:
  META_CLASS_KEYNAME(m3dFeatBlendC)
  META_VIEW_FORMS(m3dFeatBlendC, m3dFeatGenC)
  ~m3dFeatBlendC() override = default;

  m3dFeatBlendChamferC getChamfer();
  m3dFeatBlendRoundC getRound();
  m3dFeatBlendSelectionC getSelection();
  bool hasChamfer() const;
  bool hasRound() const;

  // Blend slots (m3dfeatops.cpp): the round or chamfer and the selection follow the part; the
  // blend's annotation sets and history are left alone.
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;
};

class m3dFeatDrillingC : public m3dFeatGenC {
 public:
  META_CLASS_KEYNAME(m3dFeatDrillingC)
  META_VIEW_FORMS(m3dFeatDrillingC, m3dFeatGenC)
  m3dFeatDrillingC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), m3dFeatGenC(other, owned) {}
  ~m3dFeatDrillingC() override = default;

  // A drilling removes material.
  int32_t getBooleanOperation() override { return 1; }

  // ---- the drilling's own members (m3ddrilling.cpp)
  // A view of a new free-standing "DRILLING" node held with the owned flag.
  static m3dFeatDrillingC createNew(int owned);

  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;
  int32_t collectAxes(pageMemC<m3dFeatAxisS>& axes) override;
  int32_t expand() override;
  bool isAxisParallel(const double direction[3]) override;

  double getDepth(int32_t* found = nullptr);
  void setDepth(double v);
  double getDiameter(int32_t* found = nullptr);
  void setDiameter(double v);
  int32_t getInverted();
  void setInverted(int32_t v);
  double getCounterboreDepth(int32_t* found = nullptr);
  void setCounterboreDepth(double v);
  bool hasCounterboreDepth() const;
  double getCounterboreDiameter(int32_t* found = nullptr);
  void setCounterboreDiameter(double v);
  bool hasCounterboreDiameter() const;
  double getCountersinkDepth(int32_t* found = nullptr);
  void setCountersinkDepth(double v);
  bool hasCountersinkDepth() const;
  double getCountersinkAngle(int32_t* found = nullptr);
  void setCountersinkAngle(double v);
  double getEndCounterboreDepth(int32_t* found = nullptr);
  void setEndCounterboreDepth(double v);
  bool hasEndCounterboreDepth() const;
  double getEndCounterboreDiameter(int32_t* found = nullptr);
  void setEndCounterboreDiameter(double v);
  bool hasEndCounterboreDiameter() const;
  double getEndCountersinkDepth(int32_t* found = nullptr);
  void setEndCountersinkDepth(double v);
  bool hasEndCountersinkDepth() const;
  double getEndCountersinkAngle(int32_t* found = nullptr);
  void setEndCountersinkAngle(double v);
  void setConic(int32_t v);
  void setConeAngle(double v);
  void setSinkAngle(double v);
  vectorC3d<double> getStartPoint();
  void setStartPoint(const vectorC3d<double>& p);
  vectorC3d<double> getDirection();
  void setDirection(const vectorC3d<double>& d);
  vectorC3d<double> getOrientation();
  void setOrientation(const vectorC3d<double>& o);
  bool hasAnnotationSets() const;
  // The point children as their views (m3ddrilling.h), created when missing.
  mDrillingStartPointC getStartPointView();
  mDrillingDirectionC getDirectionView();
  mDrillingOrientationC getOrientationView();
  // Origin STARTPOINT, x axis ORIENTATION, y axis DIRECTION x ORIENTATION, z = x x y.
  matrixC4x4<double> getCoordinateSystem();
  // Describes the same hole from its other end.
  void reverse();

  static mzComStringC directionKeyName() { return mzComStringC("DIRECTION", -1); }
  static mzComStringC orientationKeyName() { return mzComStringC("ORIENTATION", -1); }
  static mzComStringC startPointKeyName() { return mzComStringC("STARTPOINT", -1); }
  static mzComStringC threadSetKeyName() { return mzComStringC("ANNOTATIONSETTHREAD", -1); }
};

class m3dFeatPatternBaseFeatC;
class m3dFeatPatternSketchC;
class m3dSketchC;
class featPatternResolutionC;
class mObjPoint3dC;

class m3dFeatPatternC : public m3dFeatGenC {
 public:
  META_CLASS_KEYNAME(m3dFeatPatternC)
  META_VIEW_FORMS(m3dFeatPatternC, m3dFeatGenC)
  m3dFeatPatternC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), m3dFeatGenC(other, owned) {}
  ~m3dFeatPatternC() override = default;

  // "FPBASEFEAT" (created when missing).
  m3dFeatPatternBaseFeatC getBaseFeature();

  // Pattern views and operations (m3dpattern.h, m3dpatternresolve.h).
  m3dFeatPatternSketchC getPatternSketch();
  m3dFeatGenC findBaseFeature() const;
  m3dSketchC getBaseFeatureSketch() const;
  matrixC4x4<double> getPositionMatrix(const vectorC2d& position);
  int32_t resolve(featPatternResolutionC& resolution);
  bool isBasePointOnPatternPlane();
  bool isBaseAxisParallelToPatternNormal();
  bool isBaseSketchSameDirection();
  bool isBaseSketchPerpendicular();
  bool isBaseSketchParallel();
  bool isBaseSketchCoplanar();

  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;
  int32_t collectAxes(pageMemC<m3dFeatAxisS>& axes) override;
  int32_t getBooleanOperation() override;
  int32_t expand() override;
  int32_t collectUsedNames(pageMemC<mzComStringC>& names) override;
  int32_t renameReference(const mzComStringC& oldName, const mzComStringC& newName) override;
  bool isAxisParallel(const double direction[3]) override { return false; }
  m3dFeatureBaseCollectionC& getHistory(m3dFeatureBaseCollectionC& out) override;
  bool hasHistory() override { return true; }
};

// The names of the sketches a sweep sweeps "SWEEPSKLIST", one string per child.
class m3dFeatSweepSketchListC : public metaObjListStrContainerC {
 public:
  META_VIEW_FORMS(m3dFeatSweepSketchListC, metaObjListStrContainerC)
  ~m3dFeatSweepSketchListC() override = default;
};

// A sweep "SWEEP": joins ("SOLIDOP" 0) or cuts (non-zero) along its sketches.
class m3dFeatSweepC : public m3dFeatGenC {
 public:
  META_CLASS_KEYNAME(m3dFeatSweepC)
  META_VIEW_FORMS(m3dFeatSweepC, m3dFeatGenC)
  m3dFeatSweepC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), m3dFeatGenC(other, owned) {}
  ~m3dFeatSweepC() override = default;

  // "SOLIDOP" (created when missing): 0 join, non-zero cut.
  int32_t getSolidOperation();
  m3dFeatSweepSketchListC getSketchList();

  int32_t getBooleanOperation() override { return getSolidOperation() != 0 ? 1 : 0; }

  // Splits a sweep of more than two sections (m3dFeatSplitSections, m3dpartitems.h).
  bool splitSections();

  // Sweep slots (m3dfeatops.cpp): the sweep uses the sketches of "SWEEPSKLIST".
  int32_t collectUsedNames(pageMemC<mzComStringC>& names) override;
  int32_t renameReference(const mzComStringC& oldName, const mzComStringC& newName) override;
};

// The base feature of a feature pattern "FPBASEFEAT": the patterned feature's name.
class m3dFeatPatternBaseFeatC : public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dFeatPatternBaseFeatC)
  META_VIEW_FORMS(m3dFeatPatternBaseFeatC, m3dGeomOpBaseC)
  ~m3dFeatPatternBaseFeatC() override = default;

  mzComStringC getName();
  void setName(const mzComStringC& name);
  // The reference point "POINT3D" (m3dpattern.h).
  mObjPoint3dC getPoint();
  void setPoint(double x, double y, double z);

  // "POINT3D" scaled / mapped as a point; both 1.
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;
};

// File name, format name and version of a foreign feature "FEATINFO".
class m3dFeatForeignInfoC : public m3dBaseObjC {
 public:
  META_VIEW_FORMS(m3dFeatForeignInfoC, m3dBaseObjC)
  ~m3dFeatForeignInfoC() override = default;

  mzComStringC getFileName();
  mzComStringC getFormatName();
  mzComStringC getFormatVersion();

  // (m3dforeign.cpp) The file name is stored as a plain name: any folder or drive part is cut
  // off, and a name that is no file name at all ("", ".", "..") is stored empty.
  void setFileName(const mzComStringC& name);
  void setFormatName(const mzComStringC& name);
  void setFormatVersion(const mzComStringC& version);
  // "FILENAME" reduced the same way: the name to join to a target folder (empty when unusable).
  mzComStringC getPlainFileName();
};

// The bytes of a foreign feature's file "FEATDATA", as binary data.
class m3dFeatForeignDataC : public metaObjBinDataC, public m3dBaseObjC {
 public:
  META_VIEW_FORMS2(m3dFeatForeignDataC, metaObjBinDataC, m3dBaseObjC)
  ~m3dFeatForeignDataC() override = default;
};

// A feature stored as a file of a foreign format "FOEFEAT". Not registered: a generic feature
// view of it gets the defaults of every slot.
class m3dFeatForeignC : public m3dFeatGenC {
 public:
  META_VIEW_FORMS(m3dFeatForeignC, m3dFeatGenC)
  ~m3dFeatForeignC() override = default;

  m3dFeatForeignInfoC getInfo();
  m3dFeatForeignDataC getData();

  // (m3dforeign.cpp) Writes the stored bytes to the file at path (created or overwritten): 1
  // when every byte was written, 0 (no file touched) when there are none or they cannot be read.
  int32_t writeDataToFile(const mzComStringC& path);
  // The stored bytes as a string (UTF-8); their number, 0 (out empty) when there are none.
  int32_t getDataAsText(mzComStringC& out);
  // Records the format and the file's plain name, then stores the file's bytes in a new
  // "FEATDATA": 1 when the whole file was read; 0 leaves "FEATDATA" empty (the names are
  // written in any case).
  int32_t setData(const mzComStringC& formatName, const mzComStringC& formatVersion, const mzComStringC& path);
};
