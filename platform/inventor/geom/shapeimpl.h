#pragma once
// Inside the geometry library: what a shape handle (kernel/shapes.h) holds, and the base feature's
// tool built from its shapes.
#include <TopoDS_Shape.hxx>

#include <cstdint>

#include "platform/inventor/geom/occt.h"
#include "platform/inventor/kernel/shapes.h"

struct hostShapeS {
  TopoDS_Shape shape;
  uint64_t serial = 0;  // unique in the process: a feature's signature names its shapes by it
};

hostShapeT hostMakeShape(const TopoDS_Shape& shape);

// The base feature's own solid: copies of its shapes fused into one.
hostResultT<hostToolS> hostBuildBaseTool(const hostResolvedFeatureS& feature);
