// What an assembly needs of a part's kernel: its current solids as one shape to place.
#include "platform/inventor/geom/occtkernel.h"
#include "platform/inventor/geom/shapeimpl.h"

hostResultT<hostShapeT> hostOcctKernelC::bodyShape() {
  const hostBodyIndexS* body = current();
  if (!body || body->solids.empty()) return hostResultT<hostShapeT>::failure(hostStatusE::deleted, "the part has no solid");
  return hostResultT<hostShapeT>::success(hostMakeShape(body->shape));
}
