#pragma once
// Point-line operations on the model's 2D points. Kept out of mzmathtypes.h: the sketch code has a
// projection helper of the same name over the same point type, and the two must not meet in one
// translation unit's overload set.
#include <cmath>

#include "KorvCore/loader/mzmathtypes.h"

// The foot of the perpendicular from p onto the line through a and b. When a and b coincide the
// line has no direction and shrinks to the point a, so the foot is a.
inline vectorC2d& projectPointOnLine2d(vectorC2d& result, const vectorC2d& p, const vectorC2d& a,
                                       const vectorC2d& b) noexcept {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double len = std::hypot(dx, dy);
  if (len == 0.0) {
    result = a;
    return result;
  }
  const double ux = dx / len;
  const double uy = dy / len;
  const double e = (p.x - a.x) * ux + (p.y - a.y) * uy;
  result = {a.x + e * ux, a.y + e * uy};
  return result;
}

// Distance of p from the line through a and b; from the point a when a and b coincide.
inline double pointLineDistance2d(const vectorC2d& p, const vectorC2d& a, const vectorC2d& b) noexcept {
  vectorC2d f;
  projectPointOnLine2d(f, p, a, b);
  return std::hypot(p.x - f.x, p.y - f.y);
}
