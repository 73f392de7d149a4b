#pragma once
// Regeneration of a sketch: moves its points (and sets circle radii) so that every dimension holds
// its parameter's value while the recorded constraints keep holding.
//
// Not a general constraint solver: rules for the constraints and dimensions the host records.
//   ground        the entity's points (and a circle's radius) stay where they are
//   coincident    two points have one position
//   horizontal    a line's two points have one y; vertical: one x
//   midpoint      a point stays in the middle of a line's two points (either argument order)
//   two-point     19201: the points' distance along x, 19202: along y (each keeps its side),
//                 19203: the direct distance (the second point keeps its direction from the first)
//   entity        a line's length (as 19203), a circle's radius, an arc's radius (start and end
//                 keep their directions from the centre)
// Every rule is linear in the point coordinates once directions and sides are kept, so each axis
// is one small linear system; its solution is the smallest movement from the present positions
// (a rectangle grows from its grounded corner, or symmetrically about a midpoint-constrained
// centre; without a ground it grows about its middle). Other constraint and dimension kinds are
// recorded only and take no part, as does a dimension whose parameter does not evaluate.
//
// A dimension that cannot hold (a value that is not positive, one that conflicts with the
// constraints, geometry that would collapse) makes the whole solve fail with a description; the
// caller then keeps the sketch as it was.
#include <functional>
#include <memory>
#include <vector>

#include "platform/inventor/kernel/partmodel.h"

// Two-point dimension orientations.
enum : int32_t {
  hostDimensionAlongX = 19201,   // fixed
  hostDimensionAlongY = 19202,   // fixed
  hostDimensionDirect = 19203,   // fixed
};

struct hostSketchSolveS {
  bool changed = false;  // false: every dimension held already, `entities` is the sketch's own list
  std::vector<std::shared_ptr<const hostSketchEntityS>> entities;
};

// The value a dimension's parameter has now (database units).
using hostDimensionValueT = std::function<hostResultT<double>(hostIdT parameter)>;

// The present measure of a dimension; invalidArgument when its entities cannot be measured.
hostResultT<double> hostMeasureDimension(const hostSketchS& sketch, const hostSketchDimensionS& dimension);

// Solves the sketch for the dimensions' present values; invalidArgument with a description when a
// dimension cannot hold.
hostResultT<hostSketchSolveS> hostSolveSketch(const hostSketchS& sketch, const hostDimensionValueT& value);
