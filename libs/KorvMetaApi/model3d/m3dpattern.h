#pragma once
// Feature patterns "FEATPATTERN": a base feature repeated at the positions of a pattern sketch,
// optionally turned about a rotation centre. The views of the pattern's parts and the small
// numeric helpers they share; the pattern's own operations are declared with m3dFeatPatternC.
#include <cstdint>

#include "KorvCore/loader/mzmathtypes.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/model3d/m3dfeature.h"
#include "KorvMetaApi/model3d/m3dsketch.h"
#include "KorvMetaApi/model3d/mobjpoints3d.h"

// The positions of a pattern sketch: "POINT" children, each a list of two numbers.
class m3dFeatPatternSketchPointsC : public metaObjListPoint2dContainerC {
 public:
  static mzComStringC keyName() { return mzComStringC("FPSKETCHPOINTS", -1); }
  META_VIEW_FORMS(m3dFeatPatternSketchPointsC, metaObjListPoint2dContainerC)
  ~m3dFeatPatternSketchPointsC() override = default;
};

// The rotation centre of a pattern sketch: a list of two numbers.
class m3dFeatPatternRotCenterPointC : public metaObjPoint2dC {
 public:
  static mzComStringC keyName() { return mzComStringC("FPSKETCHROTCP", -1); }
  META_VIEW_FORMS(m3dFeatPatternRotCenterPointC, metaObjPoint2dC)
  ~m3dFeatPatternRotCenterPointC() override = default;
};

// ---- numeric helpers --------------------------------------------------------------------------

double m3dPatternDot(const double a[3], const double b[3]);
// |a . b| < 1e-10.
bool m3dPatternIsPerpendicular(const double a[3], const double b[3]);
// Every component of a and b differs by at most t.
bool m3dPatternAgree(const double a[3], const double b[3], double t);
// The counter-clockwise angle from a to b in degrees, in [0, 360].
double angleBetween2d(const vectorC2d& a, const vectorC2d& b);
// The inverse of a rigid placement: rotation transposed, translation -(R^T t), the last row as in
// m (matrixC4x4::invertRigid).
matrixC4x4<double> m3dInvertRigid(const matrixC4x4<double>& m);
// The first three components of m * (p, 1) (matrixC4x4::mapPoint).
vectorC3d<double> m3dMapPoint(const matrixC4x4<double>& m, const vectorC3d<double>& p);
