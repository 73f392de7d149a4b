#pragma once
// Sketches: the sketch "SKETCH" (a sketch and a feature: it holds two geometry branches), the
// sketch of a feature pattern "FPSKETCH" and the sketch placement "SKETCHON".
//
// A sketch has two m3dGeomOpBaseC parts; its registrations under both "m3dFeatGenC" and
// "m3dGeomOpBaseC" go through the feature branch (one helper), so a typed cast for either
// interface yields the feature branch's part. Being found under "m3dGeomOpBaseC" is what lets the
// part's unit conversion, transforms and renames reach its sketches.
//
// Sketch geometry is stored in 2D sketch coordinates; the placement "MAT" maps (x, y) to part
// space as MAT * (x, y, 0, 1). Moving a sketch changes the placement only; a mirroring move keeps
// the placement right-handed by negating its y axis and mirroring the 2D geometry in y.
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "KorvMetaApi/model3d/m3dfeature.h"
#include "KorvMetaApi/model3d/m3dshape.h"

class m3dSketchOnC;

// 4x4 helpers of the sketch placement (column-major, translation in elements 12 to 14): a * b and
// the determinant of the 3x3 part, the shared matrix operations under their older names.
matrixC4x4<double> m3dMultiply4x4(const matrixC4x4<double>& a, const matrixC4x4<double>& b);
double m3dDeterminant3x3(const matrixC4x4<double>& m);

class m3dSketchBaseC : public m3dGeomOpBaseC {
 public:
  META_VIEW_FORMS(m3dSketchBaseC, m3dGeomOpBaseC)
  ~m3dSketchBaseC() override = default;

  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;

  // Placement, loops, centre line and placement reference.
  matrixC4x4<double> getMatrix() const;
  metaObjMatrix4x4C getMatrixObject();
  m3dLoopsC getLoops() const;
  m3dLoopC getLoop(int32_t index) const;
  int32_t getLoopCount() const;
  m3dSketchOnC getSketchOn();
  m3dCenterLineC getCenterLine();
  bool hasCenterLine() const;
  // 0 when there is no centre line.
  int32_t getCenterLinePoints(sketch2d::vec2& start, sketch2d::vec2& end) const;
  int32_t getCenterLinePoints3d(vectorC3d<double>& start, vectorC3d<double>& end) const;

  // 1 when "SKETCHON" names the plane old (it then names new).
  int32_t renamePlaneReference(const mzComStringC& oldName, const mzComStringC& newName);

  // Geometry in sketch coordinates.
  int32_t getBoundingBox2d(sketch2d::vec2& min, sketch2d::vec2& max) const;
  int32_t getCircleProfile(sketch2d::vec2* centre, double* radius) const;
  int32_t snapLinesToCenterLine(double tolerance);
  bool isLineOnCenterLine(const metaObjectC& line) const;
  pageMemC<m3dLineC> getLinesOnCenterLine() const;
  int32_t rotateLoopsToCenterLine(double tolerance);
  int32_t collectShapes(pageMemC<mBaseShape2dC>& out) const;
  void mergeCollinearLines();
  int32_t splitCircles();

 protected:
  // Distance of p from the infinite centre line c0 c1.
  static double distanceFromAxis(sketch2d::vec2 p, sketch2d::vec2 c0, sketch2d::vec2 c1);
};

class m3dSketchC : public m3dSketchBaseC, public m3dFeatGenC {
 public:
  META_CLASS_KEYNAME(m3dSketchC)
  META_VIEW_FORMS2(m3dSketchC, m3dSketchBaseC, m3dFeatGenC)
  ~m3dSketchC() override = default;

  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;
  // The plane or face feature the sketch lies on; always 1.
  int32_t collectUsedNames(pageMemC<mzComStringC>& names) override;
  // Number of references renamed.
  int32_t renameReference(const mzComStringC& oldName, const mzComStringC& newName) override;

  m3dSketchShapeCollectionC getShapeCollection();
  int32_t hasShapeCollection() const;
  // Maps every loop, the shape collection and the centre line by the 3x3 matrix.
  int32_t transformShapes2d(const double m[9]);

  // The one feature of the part's item list that uses the sketch; a view without node when the
  // sketch is not in an item list or not used by exactly one feature.
  m3dFeatBodyC getUsingBody() const;
  // 1 when that feature is the base feature of a pattern of the same list.
  int32_t isUsedByPatternBase() const;
};

class m3dFeatPatternSketchPointsC;
class m3dFeatPatternRotCenterPointC;

// The sketch of a feature pattern: its placement, the positions "FPSKETCHPOINTS" and an optional
// rotation centre "FPSKETCHROTCP" (m3dpattern.h).
class m3dFeatPatternSketchC : public m3dSketchBaseC {
 public:
  META_CLASS_KEYNAME(m3dFeatPatternSketchC)
  META_VIEW_FORMS(m3dFeatPatternSketchC, m3dSketchBaseC)
  ~m3dFeatPatternSketchC() override = default;

  m3dFeatPatternSketchPointsC getSketchPoints();
  m3dFeatPatternRotCenterPointC getRotationCenter();
  bool hasRotationCenter() const;

  // The sketch scale, then the positions and (when present) the centre; 1. Transforming moves the
  // placement only.
  int32_t scale(double factor) override;
};

class m3dSketchOnPlaneParamC : public metaObjStrC {
 public:
  static mzComStringC keyName() { return mzComStringC("PLANE", -1); }
  using metaObjStrC::metaObjStrC;
};

class m3dSketchOnFaceParamC : public m3dBaseObjC {
 public:
  static mzComStringC keyName() { return mzComStringC("FACE", -1); }
  META_VIEW_FORMS(m3dSketchOnFaceParamC, m3dBaseObjC)
  ~m3dSketchOnFaceParamC() override = default;
};

class m3dSketchOnC : public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dSketchOnC)
  META_VIEW_FORMS(m3dSketchOnC, m3dGeomOpBaseC)
  ~m3dSketchOnC() override = default;

  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;

  mzComStringC getPlaneName() const;
  m3dSketchOnPlaneParamC getPlaneParam();
  // Names the plane; a face placement is removed.
  void setPlaneName(const mzComStringC& name);
  int32_t hasPlane() const;
  int32_t hasFace() const;
  m3dSketchOnFaceParamC getFace();
  vectorC3d<double> getFacePoint() const;
  vectorC3d<double> getFaceDirection() const;
};
