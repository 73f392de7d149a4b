/*
 * Moves a feature axis into another frame by mapping its two end points, and prints unsigned
 * numbers.
 */
#include "KorvMetaApi/model3d/m3dmatrixops.h"

mzComStringC integerToString(unsigned value, int radix) { return mzComStringC::number(value, radix); }

void axisRecordTransform(m3dFeatAxisS& axis, const matrixC4x4<double>& m) {
  axis.start = m.mapPoint(axis.start);
  axis.end = m.mapPoint(axis.end);
}
