#include "KorvMetaApi/model2d/m2dapprox.h"

#include <cmath>
#include <vector>

#include "KorvMetaApi/model2d/mbaseshape2d.h"

namespace {

constexpr double kCollinearCosine = 0.99999999;
constexpr double kParallelCross = 1e-16;
constexpr double kSamePoint = 1e-8;

vectorC2d minus(const vectorC2d& a, const vectorC2d& b) { return {a.x - b.x, a.y - b.y}; }
double dot(const vectorC2d& a, const vectorC2d& b) { return a.x * b.x + a.y * b.y; }
double distance(const vectorC2d& a, const vectorC2d& b) { return std::hypot(a.x - b.x, a.y - b.y); }
vectorC2d unit(const vectorC2d& v) {
  const double length = std::hypot(v.x, v.y);
  return {v.x / length, v.y / length};
}

bool samePoint(const vectorC2d& a, const vectorC2d& b) {
  return std::fabs(a.x - b.x) <= kSamePoint && std::fabs(a.y - b.y) <= kSamePoint;
}

// A free shape node of the kind, linked into the target: the first piece at the end, each later
// one directly behind the one before.
metaTreePtrT placePiece(metaObjectC& target, metaTreePtrT node, metaTreePtrT previous) {
  if (previous) target.insertChild(nullptr, previous, node);
  else target.appendChild(node);
  return node;
}

metaTreePtrT lastChild(metaTreePtrT node) {
  metaTreePtrT last = nullptr;
  for (metaTreePtrT child = node ? metaTreeGetFirstChild(node) : nullptr; child; child = metaTreeGetNextSibling(child))
    last = child;
  return last;
}

}  // namespace

bool circumcentre2d(const vectorC2d& s, const vectorC2d& m, const vectorC2d& e, vectorC2d& centre) {
  const vectorC2d sm = minus(m, s);
  const vectorC2d d1 = {s.x + 0.5 * sm.x, s.y + 0.5 * sm.y};
  const vectorC2d a = minus({d1.x - sm.y, d1.y + sm.x}, d1);
  const vectorC2d em = minus(m, e);
  const vectorC2d d2 = {e.x + 0.5 * em.x, e.y + 0.5 * em.y};
  const vectorC2d b = minus({d2.x - em.y, d2.y + em.x}, d2);
  const double c = a.x * b.y - b.x * a.y;
  if (!(std::fabs(c) >= kParallelCross)) return false;
  const vectorC2d d = minus(d2, d1);
  const double t = (d.x * b.y - d.y * b.x) / c;
  centre = {d1.x + t * a.x, d1.y + t * a.y};
  return true;
}

double polarAngle2d(double dx, double dy) {
  double angle = std::atan2(dy, dx) * 180.0 / 3.141592653589793;
  if (angle > 360.0) angle -= 360.0;
  if (angle < 0.0) angle += 360.0;
  return angle;
}

bool fourPointsOnCircle(const vectorC2d& p0, const vectorC2d& p1, const vectorC2d& p2, const vectorC2d& p3,
                        double tolerance) {
  const vectorC2d u = unit(minus(p1, p0));
  const vectorC2d v = unit(minus(p2, p0));
  if (dot(u, v) > kCollinearCosine) return false;
  vectorC2d centre;
  if (!circumcentre2d(p0, p1, p2, centre)) return false;
  const double r = distance(p1, centre);
  const double r3 = distance(p3, centre);
  return std::fabs(r3 - r) <= tolerance;
}

void classifySegments(pageMemC<vectorC2d>& points, double tolerance, pageMemC<int32_t>& codes) {
  codes.clear();
  if (points.isEmpty()) return;
  // The sequence is kept as the points already passed, P[0] .. P[i] (`done`, P[i] its last), and
  // the points still ahead, P[i + 1] .. (`ahead` from index `next` to `end`). Every removal the
  // classification makes is at P[i], P[i + 2] or the last point, so each costs O(1).
  std::vector<vectorC2d> ahead;
  ahead.reserve(static_cast<std::size_t>(points.count()));
  for (int32_t n = 0; n < points.count(); ++n) ahead.push_back(points[n]);
  std::vector<vectorC2d> done;
  done.reserve(ahead.size());
  done.push_back(ahead[0]);
  std::size_t next = 1;
  std::size_t end = ahead.size();
  std::vector<int32_t> k;

  // P[i + offset] for offset >= 0.
  const auto at = [&](std::size_t offset) -> const vectorC2d& {
    return offset == 0 ? done.back() : ahead[next + offset - 1];
  };
  // Points from P[i] on.
  const auto remaining = [&] { return 1 + (end - next); };
  const auto advance = [&](std::size_t steps) {
    for (std::size_t n = 0; n < steps; ++n) done.push_back(ahead[next++]);
  };
  // Removes P[i + 2]: P[i + 1] moves up into its place.
  const auto removeSecondAhead = [&] {
    ahead[next + 1] = ahead[next];
    ++next;
  };

  for (;;) {
    if (remaining() < 4) {
      for (std::size_t n = 0; n < remaining(); ++n) k.push_back(kSegmentLine);
      break;
    }
    if (fourPointsOnCircle(at(0), at(1), at(2), at(3), tolerance)) {
      removeSecondAhead();  // the arc runs through P[i + 1] to the point after
      bool closed = false;
      while (remaining() > 3) {
        if (samePoint(at(3), at(0))) {
          closed = true;
          break;
        }
        if (!fourPointsOnCircle(at(0), at(1), at(2), at(3), tolerance)) break;
        removeSecondAhead();
      }
      if (closed) {
        k.push_back(kSegmentCircle);
        k.push_back(kSegmentCircle);
        if (remaining() == 4) {
          // The closing point ends the curve: the circle is the last piece.
          --end;
          break;
        }
        // The curve goes on from the closing point: no piece between the circle's last point and
        // the closing point, then the rest of the curve as usual.
        k.push_back(kSegmentGap);
        advance(3);
        continue;
      }
      k.push_back(kSegmentArc);
      k.push_back(kSegmentArc);
      advance(2);
      continue;
    }
    if (!k.empty() && k.back() == kSegmentLine && done.size() > 1) {
      const vectorC2d d1 = unit(minus(at(1), at(0)));
      const vectorC2d d0 = unit(minus(at(0), done[done.size() - 2]));
      if (dot(d1, d0) > 1.0 - tolerance / 100.0) {
        // Removes P[i]: the line before now runs on to the next point.
        done.back() = ahead[next++];
        continue;
      }
    }
    k.push_back(kSegmentLine);
    advance(1);
  }

  points.truncate();
  for (const vectorC2d& point : done) points.add(point);
  for (std::size_t n = next; n < end; ++n) points.add(ahead[n]);
  for (int32_t code : k) codes.add(code);
}

int32_t mBaseIntCrv2dC::approximatePoints(double tolerance, metaObjectC& target) {
  if (!getNode()) return 0;
  pageMemC<vectorC2d> p;
  collectPoints2d(getNode(), p);
  pageMemC<int32_t> k;
  classifySegments(p, tolerance, k);
  if (k.count() < 2) return 0;

  int32_t created = 0;
  metaTreePtrT previous = nullptr;
  int32_t i = 0;
  while (i < k.count() - 1) {
    switch (k[i]) {
      case kSegmentArc: {
        mBaseArc2dC arc = mBaseArc2dC::createDetached(0);
        arc.getStartPointObject().setPoint(p[i]);
        arc.getMidPointObject().setPoint(p[i + 1]);
        arc.getEndPointObject().setPoint(p[i + 2]);
        previous = placePiece(target, arc.getNode(), previous);
        i += 2;
        break;
      }
      case kSegmentCircle: {
        mBaseCircle2dC circle = mBaseCircle2dC::createDetached(0);
        vectorC2d centre;
        if (!circumcentre2d(p[i], p[i + 1], p[i + 2], centre)) centre = {0.0, 0.0};
        circle.getCenterPoint().setPoint(centre);
        circle.setRadius(distance(centre, p[i]));
        previous = placePiece(target, circle.getNode(), previous);
        i += 2;
        break;
      }
      case kSegmentGap:
        i += 1;
        continue;
      default: {
        mBaseLine2dC line = mBaseLine2dC::createDetached(0);
        line.getStartPointObject().setPoint(p[i]);
        line.getEndPointObject().setPoint(p[i + 1]);
        previous = placePiece(target, line.getNode(), previous);
        i += 1;
        break;
      }
    }
    ++created;
  }
  return created;
}

int32_t mBaseShapes2dC::approximateShapes(int32_t mode, const pageMemC<mzComStringC>& keys, double step,
                                          double tolerance, metaObjectC& target) {
  if (!getNode()) return 0;
  const auto listed = [&keys](const mzComStringC& key) {
    for (int32_t i = 0; i < keys.count(); ++i)
      if (keys[i] == key) return true;
    return false;
  };
  int32_t pieces = 0;
  metaTreePtrT anchor = nullptr;
  for (metaTreePtrT child = metaTreeGetFirstChild(getNode()); child; child = metaTreeGetNextSibling(child)) {
    const mzComStringC key = metaTreeHasName(child) ? metaTreeReadName(child) : mzComStringC();
    const bool convert = (mode == 0 && listed(key)) || (mode == 1 && !listed(key));
    if (convert) {
      mBaseShape2dC shape(child, 0);
      pieces += shape.approximate(step, tolerance, target);
      anchor = lastChild(target.getNodeOfBase());
      continue;
    }
    // Kept items are copies: the source list stays whole whatever the target's owner does next.
    const metaTreePtrT copy = metaObjectC(child, 0).copyNode(1);
    if (!copy) continue;
    if (!target.insertChild(nullptr, anchor, copy)) {
      metaTreeReleaseNode(copy);
      continue;
    }
    anchor = copy;
  }
  return pieces;
}
