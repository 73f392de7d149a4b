// Plane comparison and the signed distance of a point from a plane.
#include <cmath>

#include "platform/inventor/model/brep.h"

extern const hostClassS kHostClass_Plane;

namespace {
// The unit normal; a plane without one compares with nothing.
hostVec3 unitNormal(const hostVec3& n) {
  const double len = n.length();
  if (!(len > 1e-12) || !std::isfinite(len)) throw hostErrorC(E_INVALIDARG, "The plane has no normal");
  return n * (1.0 / len);
}
}  // namespace

// Equal within t: the normals parallel (|n1 x n2| <= t, either orientation) and each root point
// within t cm of the other plane.
void hostPlaneC::IsCoplanarTo(hostCallC& call) {
  hostObjectC* o = call.object<hostObjectC>(0);
  if (!o || &o->hostClass() != &kHostClass_Plane) throw hostErrorC(E_INVALIDARG, "A plane is needed");
  const auto* other = static_cast<hostPlaneC*>(o);
  const double t = call.r8(1);
  if (!(t >= 0.0) || !std::isfinite(t)) throw hostErrorC(E_INVALIDARG, "The tolerance must not be negative");
  const hostVec3 a = unitNormal(normal), b = unitNormal(other->normal);
  const bool parallel = a.cross(b).length() <= t;
  const bool near = std::fabs((other->root - root).dot(a)) <= t && std::fabs((root - other->root).dot(b)) <= t;
  call.setResult(parallel && near);
}

// Signed along the normal: positive on the side the normal points to.
void hostPlaneC::DistanceTo(hostCallC& call) {
  const hostVec3 p = hostPointOf(call, 0);
  call.setResult((p - root).dot(unitNormal(normal)));
}

void hostTransientGeometryC::CreatePlane(hostCallC& call) {
  const hostVec3 root = hostPointOf(call, 0);
  const hostVec3 normal = hostDirectionOf(call, 1);
  unitNormal(normal);  // a zero normal makes no plane
  call.setResultObject(new hostPlaneC(app(), root, normal));
}
