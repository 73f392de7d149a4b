#include "KorvMetaApi/model3d/m3dfeataxis.h"

#include <cmath>

int32_t m3dFeatAxisS::classifyDirection(const vectorC3d<double>& reference) {
  const double dx = end.x - start.x;
  const double dy = end.y - start.y;
  const double dz = end.z - start.z;
  // The sums start at 0 and run x, y, z; the unit axis is scaled by the reciprocal of the length.
  // A zero length gives an infinite reciprocal and NaN components, which fail both comparisons.
  const double length = std::sqrt(0.0 + dx * dx + dy * dy + dz * dz);
  const double r = 1.0 / length;
  const double ux = dx * r, uy = dy * r, uz = dz * r;
  const double c = std::fabs(0.0 + ux * reference.x + uy * reference.y + uz * reference.z);
  if (c < 1e-8) {
    directionClass = directionPerpendicular;
    return 1;
  }
  if (c > 0.99999999) {
    directionClass = directionParallel;
    return 1;
  }
  return 0;
}
