#pragma once
// The part document's record of one feature axis (for example the rotation axis of a revolved
// body), and its test against a reference direction.
#include <cstddef>
#include <cstdint>

#include "KorvCore/loader/mzmathtypes.h"
#include "KorvMetaApi/metaread/metatree.h"

struct m3dFeatAxisS {
  // Direction classes.
  enum : int32_t {
    directionNone = 0,           // not classified (as created)
    directionParallel = 1,       // parallel (or antiparallel) to the reference direction
    directionPerpendicular = 2,  // perpendicular to it
  };

  vectorC3d<double> start;
  vectorC3d<double> end;
  int32_t directionClass = directionNone;
  int32_t tag = 0;                    // the part document's; not read here
  metaTreePtrT node = nullptr;        // the feature the axis belongs to; not read here
  double diameter = 0;                // of the cylinder around the axis (set by the features)

  // Classifies the axis against `reference` (unit length; not normalised here): perpendicular when
  // |cos| < 1e-8, parallel when |cos| > 0.99999999. Returns 1 and sets directionClass when it is
  // either, else returns 0 and leaves directionClass as it was. A zero-length axis, or any
  // coordinate that is not finite, gives a NaN cosine and is never classified.
  int32_t classifyDirection(const vectorC3d<double>& reference);
};

static_assert(offsetof(m3dFeatAxisS, end) == 3 * sizeof(double));
static_assert(offsetof(m3dFeatAxisS, directionClass) == 6 * sizeof(double));
static_assert(offsetof(m3dFeatAxisS, tag) == 6 * sizeof(double) + 4);
static_assert(offsetof(m3dFeatAxisS, node) == 6 * sizeof(double) + 8);
