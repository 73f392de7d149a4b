// What an assembly needs of a part's kernel: its current solids, and one face, edge or solid, as
// shapes to place; the distance between placed shapes.
#include <BRepExtrema_DistShapeShape.hxx>

#include "platform/inventor/geom/occtkernel.h"
#include "platform/inventor/geom/shapeimpl.h"

// Turns the part's current body, or one face, edge or solid looked up in it, into a shape handle,
// and measures the minimum distance between two such handles, with failures returned as statuses.
hostResultT<hostShapeT> hostOcctKernelC::bodyShape() {
  const hostBodyIndexS* body = current();
  if (!body || body->solids.empty()) return hostResultT<hostShapeT>::failure(hostStatusE::deleted, "the part has no solid");
  return hostResultT<hostShapeT>::success(hostMakeShape(body->shape));
}

// A reference that no longer resolves gives deleted, while a kind with no shape here gives
// invalidArgument, so callers can tell a vanished entity from a wrong request.
hostResultT<hostShapeT> hostOcctKernelC::entityShape(const hostGeomRefS& ref) {
  using resultT = hostResultT<hostShapeT>;
  switch (ref.kind) {
    case hostGeomRefS::kindE::face:
      if (const TopoDS_Face* f = faceOf(ref.face)) return resultT::success(hostMakeShape(*f));
      return resultT::failure(hostStatusE::deleted);
    case hostGeomRefS::kindE::edge:
      if (const TopoDS_Edge* e = edgeOf(ref.edge)) return resultT::success(hostMakeShape(*e));
      return resultT::failure(hostStatusE::deleted);
    case hostGeomRefS::kindE::body: {
      const hostBodyIndexS* body = current();
      // Solid indices count from one: with two solids, index 2 reads solids[1] and index 3 gives
      // deleted.
      if (!body || !ref.body || ref.body.index > body->solids.size()) return resultT::failure(hostStatusE::deleted);
      return resultT::success(hostMakeShape(body->solids[ref.body.index - 1]));
    }
    default: return resultT::failure(hostStatusE::invalidArgument, "only faces, edges and solids are shapes of the part");
  }
}

hostResultT<hostDistanceS> hostShapeDistance(const hostShapeT& a, const hostShapeT& b) {
  using resultT = hostResultT<hostDistanceS>;
  if (!a || !b) return resultT::failure(hostStatusE::invalidArgument, "nothing to measure");
  BRepExtrema_DistShapeShape d(a->shape, b->shape);
  // Solutions are numbered from one, so reading the points below needs at least one.
  if (!d.IsDone() || d.NbSolution() < 1) return resultT::failure(hostStatusE::failed, "the distance cannot be measured");
  hostDistanceS out;
  out.distance = d.Value();
  // Several point pairs can share the minimum, as between parallel faces; only the first is
  // reported.
  out.pointA = hostFromPnt(d.PointOnShape1(1));
  out.pointB = hostFromPnt(d.PointOnShape2(1));
  return resultT::success(out);
}
