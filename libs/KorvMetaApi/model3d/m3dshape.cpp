/*
 * Provides plane geometry helpers and edits the shapes of sketch loops directly in their tree
 * nodes. The free functions wrap a node in a temporary unowned view and return 0 for a null node,
 * so the loop code can work with bare node pointers. Loop ordering reverses, bridges and
 * rearranges shapes until they run head to tail where possible; merging parallel neighbours
 * depends on such an order. Splitting turns a lone circle into two arcs, which gives that loop end
 * points like the others.
 */
#include "KorvMetaApi/model3d/m3dshape.h"

#include <cmath>
#include <vector>

META_REGISTER_HELPER(m3dCenterLineC, mBaseShape2dC, "mBaseShape2dC")

namespace {

bool keyIs(metaTreePtrT node, const char* key) { return node && metaObjectC(node, 0).isKey(mzComStringC(key, -1)); }

}  // namespace

using namespace sketch2d;

// ---- 2D helpers ----------------------------------------------------------------------------------

double sketch2d::length(vec2 a) { return std::sqrt(a.x * a.x + a.y * a.y); }

// Compares each axis separately, so the tolerance region is a square: points may lie up to tol
// times the square root of 2 apart and still be equal.
bool pointsEqual2d(const sketch2d::vec2& a, const sketch2d::vec2& b, double tol) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
}

// Compares the cosine of the angle with 1 in absolute value, so opposite directions count as
// parallel too. The limit of 1e-10 corresponds to an angle of about 1.4e-5 radians, whatever the
// vector lengths.
bool areParallel2d(const sketch2d::vec2& u, const sketch2d::vec2& v) {
  const double k = sketch2d::dot(u, v) / (sketch2d::length(u) * sketch2d::length(v));
  // A zero vector gives NaN, which fails the comparison: it counts as parallel.
  return !(std::fabs(1.0 - std::fabs(k)) > 1e-10);
}

// Works on the infinite line, so the foot may lie outside a to b; a and b must differ, since the
// direction is divided by their distance. For p (3,4), a (0,0), b (10,0) the foot is (3,0) and the
// result 4.
double projectPointOnLine2d(const sketch2d::vec2& p, const sketch2d::vec2& a, const sketch2d::vec2& b,
                            sketch2d::vec2& foot) {
  const sketch2d::vec2 ab = b - a;
  const sketch2d::vec2 d = ab / sketch2d::length(ab);
  foot = a + d * sketch2d::dot(p - a, d);
  return sketch2d::length(p - foot);
}

// Intersects the perpendicular bisectors of p0-p1 and p1-p2. For (1,0), (0,1), (-1,0) the
// denominator is 2, t is 0.5 and the centre (0,0). Points on one line give parallel bisectors: the
// result is 0 and centre stays untouched.
int32_t circleCenterThroughThreePoints2d(const sketch2d::vec2& p0, const sketch2d::vec2& p1,
                                         const sketch2d::vec2& p2, sketch2d::vec2& centre) {
  const sketch2d::vec2 m0 = (p0 + p1) * 0.5;
  const sketch2d::vec2 m1 = (p1 + p2) * 0.5;
  const sketch2d::vec2 d0{-(p1.y - p0.y), p1.x - p0.x};
  const sketch2d::vec2 d1{-(p2.y - p1.y), p2.x - p1.x};
  const double den = sketch2d::cross(d0, d1);
  if (std::fabs(den) < 1e-16) return 0;
  const double t = sketch2d::cross(m1 - m0, d1) / den;
  centre = m0 + d0 * t;
  return 1;
}

// Intersects the infinite lines, since t is not limited to 0..1. Parallel lines return 0 and leave
// out unchanged.
int32_t lineIntersection2d(const sketch2d::vec2& p, const sketch2d::vec2& q, const sketch2d::vec2& r,
                           const sketch2d::vec2& s, sketch2d::vec2& out) {
  const double den = sketch2d::cross(q - p, s - r);
  if (std::fabs(den) < 1e-16) return 0;
  const double t = sketch2d::cross(r - p, s - r) / den;
  out = p + (q - p) * t;
  return 1;
}

// Shell sort in place with gaps of the form 3h+1. For 100 values count / 9 is 11, so the gaps are
// 13, 4, 1; below 18 values it is a plain insertion sort. The last pass must have gap 1 to finish
// the order.
void sortDoublesAscending(double* values, int32_t count) {
  if (!values || count <= 1) return;
  int32_t h = 1;
  if (count / 9 >= 2)
    while (h < count / 9) h = 3 * h + 1;
  for (; h > 0; h /= 3) {
    for (int32_t i = h; i < count; ++i) {
      const double v = values[i];
      int32_t j = i;
      while (j >= h && v < values[j - h]) {
        values[j] = values[j - h];
        j -= h;
      }
      values[j] = v;
    }
  }
}

double* identity3x3(double m[9]) {
  for (int i = 0; i < 9; ++i) m[i] = 0.0;
  m[0] = m[4] = m[8] = 1.0;
  return m;
}

// ---- shape access by node ------------------------------------------------------------------------

bool sketch2d::isLineNode(metaTreePtrT node) { return keyIs(node, "LINE"); }
bool sketch2d::isCircleNode(metaTreePtrT node) { return keyIs(node, "CIRCLE"); }
bool sketch2d::isArcNode(metaTreePtrT node) { return keyIs(node, "ARC"); }

int32_t sketch2d::getEndPoints(metaTreePtrT shape, vec2& start, vec2& end) {
  return shape ? mBaseShape2dC(shape, 0).getEndPoints(start, end) : 0;
}

int32_t sketch2d::setEndPoints(metaTreePtrT shape, vec2 start, vec2 end) {
  return shape ? mBaseShape2dC(shape, 0).setEndPoints(start, end) : 0;
}

int32_t sketch2d::reverse(metaTreePtrT shape) { return shape ? mBaseShape2dC(shape, 0).reverse() : 0; }

int32_t sketch2d::transform(metaTreePtrT shape, const double m[9]) {
  return shape ? mBaseShape2dC(shape, 0).transform(m) : 0;
}

int32_t sketch2d::scale(metaTreePtrT shape, double factor) { return shape ? mBaseShape2dC(shape, 0).scale(factor) : 0; }

int32_t sketch2d::getCenter(metaTreePtrT shape, vec2& centre, double& radius) {
  if (isCircleNode(shape)) {
    mBaseCircle2dC circle(shape, 0);
    centre = circle.getCenter();
    radius = circle.getRadius();
    return 1;
  }
  if (isArcNode(shape)) {
    mBaseArc2dC arc(shape, 0);
    centre = arc.getCenter();
    radius = arc.getRadius();
    return 1;
  }
  return 0;
}

// ---- shape views ---------------------------------------------------------------------------------

m3dLineC::m3dLineC(const sketch2d::vec2& start, const sketch2d::vec2& end, int owned)
    : metaObjectVirtualDataBaseC(metaObjectC(mzComStringC("LINE", -1), 0).getNode(), owned),
      m3dShapeBaseC(),
      mBaseLine2dC() {
  mBaseLine2dC::setEndPoints(start, end);
}

m3dArcC::m3dArcC(const sketch2d::vec2& start, const sketch2d::vec2& mid, const sketch2d::vec2& end, int owned)
    : metaObjectVirtualDataBaseC(metaObjectC(mzComStringC("ARC", -1), 0).getNode(), owned),
      m3dShapeBaseC(),
      mBaseArc2dC() {
  mBaseArc2dC::setEndPoints(start, end);
  getMidPointObject().setPoint(mid.x, mid.y);
}

m3dShapeBaseC m3dShapesC::getShapeAt(int32_t index) const { return m3dShapeBaseC(get(index), 0); }

// Treats the list as a ring: the last shape is followed by the first, and a lone shape is its own
// successor.
m3dShapeBaseC m3dShapesC::getNextShape(const metaObjectC& shape) const {
  const int32_t n = count();
  if (n == 0) return m3dShapeBaseC();
  const int32_t i = metaObjectC(getNode(), 0).indexOfChild(shape.getNode());
  return m3dShapeBaseC(get(i + 1 >= n ? 0 : i + 1), 0);
}

m3dShapeBaseC m3dShapesC::getPreviousShape(const metaObjectC& shape) const {
  const int32_t n = count();
  if (n == 0) return m3dShapeBaseC();
  const int32_t i = metaObjectC(getNode(), 0).indexOfChild(shape.getNode());
  return m3dShapeBaseC(get(i <= 0 ? n - 1 : i - 1), 0);
}

// Works on indices into a node table, because positions in the list shift as children are moved.
// The child order is changed only in the last step, and only if a single chain remains; reversals
// and added lines take effect regardless.
int32_t m3dShapesC::orderIntoLoop() {
  using sketch2d::vec2;
  const int32_t n = count();
  if (n <= 1) return 1;
  std::vector<metaTreePtrT> nodes;  // by original index, then the bridging and closing lines
  for (int32_t i = 0; i < n; ++i) nodes.push_back(get(i));
  auto startOf = [&](int32_t i) {
    vec2 s, e;
    sketch2d::getEndPoints(nodes[i], s, e);
    return s;
  };
  auto endOf = [&](int32_t i) {
    vec2 s, e;
    sketch2d::getEndPoints(nodes[i], s, e);
    return e;
  };
  // Appends the line to the list as well as to the table and returns its table index. With three
  // original shapes the first added line gets index 3, so existing indices stay valid.
  auto addLine = [&](vec2 from, vec2 to) {
    m3dLineC line(from, to, 0);
    nodes.push_back(metaObjectC(getNode(), 0).appendChild(line.getNode()));
    return static_cast<int32_t>(nodes.size()) - 1;
  };
  constexpr double kTol = 1e-8;

  // 1. Chains: each further shape attaches to the first chain whose free end it meets.
  std::vector<std::vector<int32_t>> chains{{0}};
  for (int32_t h = 1; h < n; ++h) {
    const vec2 s = startOf(h), e = endOf(h);
    bool attached = false;
    for (auto& chain : chains) {
      // The ends are read from the nodes anew each time, so earlier reversals count. A shape whose
      // start meets the chain's front must be reversed, so that its end leads into the chain.
      const vec2 f = startOf(chain.front()), l = endOf(chain.back());
      if (pointsEqual2d(f, s, kTol)) {
        sketch2d::reverse(nodes[h]);
        chain.insert(chain.begin(), h);
      } else if (pointsEqual2d(f, e, kTol)) {
        chain.insert(chain.begin(), h);
      } else if (pointsEqual2d(l, s, kTol)) {
        chain.push_back(h);
      } else if (pointsEqual2d(l, e, kTol)) {
        sketch2d::reverse(nodes[h]);
        chain.push_back(h);
      } else {
        continue;
      }
      attached = true;
      break;
    }
    if (!attached) chains.push_back({h});
  }

  // 2. Joining: each chain in turn takes the nearest later chain, bridged by a line. A chain with
  // no later chain (or none nearer than 1e10) is left as it is.
  for (size_t e = 0; chains.size() > 1 && e + 1 < chains.size(); ++e) {
    const vec2 p = endOf(chains[e].back());
    double best = 1e10;
    size_t nearest = 0;
    bool reversed = false;
    vec2 target;
    for (size_t k = e + 1; k < chains.size(); ++k) {
      const vec2 s = startOf(chains[k].front()), t = endOf(chains[k].back());
      const double m = sketch2d::length(p - s), nn = sketch2d::length(p - t);
      // A tie within the tolerance favours the start, which avoids a reversal. With 5 to the start
      // and 3 to the end, the end is taken, d is 3 and the chain is marked for reversal.
      const bool takeStart = std::fabs(std::fmin(m, nn) - m) <= kTol;
      const double d = takeStart ? m : nn;
      if (d < best) {
        best = d;
        nearest = k;
        reversed = !takeStart;
        target = takeStart ? s : t;
      }
    }
    // Candidates begin at e + 1, so 0 can never be a real choice and serves as "none found".
    if (nearest == 0) continue;
    chains[e].push_back(addLine(p, target));
    std::vector<int32_t>& other = chains[nearest];
    if (!reversed) {
      chains[e].insert(chains[e].end(), other.begin(), other.end());
    } else {
      // Entering a chain at its end means walking it backwards and flipping each shape: a, b, c
      // becomes c, b, a, each with its ends swapped.
      for (auto it = other.rbegin(); it != other.rend(); ++it) {
        sketch2d::reverse(nodes[*it]);
        chains[e].push_back(*it);
      }
    }
    chains.erase(chains.begin() + static_cast<std::ptrdiff_t>(nearest));
  }

  // 3. Closing: a chain of several shapes whose ends do not meet gets a line back to its start. A
  // chain that is already closed gets none (a zero-length line is a degenerate entity).
  for (auto& chain : chains) {
    if (chain.size() < 2 || nodes[chain.front()] == nodes[chain.back()]) continue;
    const vec2 l = endOf(chain.back()), f = startOf(chain.front());
    if (pointsEqual2d(l, f, kTol)) continue;
    chain.push_back(addLine(l, f));
  }

  // 4. Reordering: with one chain left, the children follow it.
  if (chains.size() == 1) {
    // Moving each child to the end in chain order leaves the list in that order: for chain 2, 0, 1
    // the children A, B, C become B, C, A in passing and finally C, A, B.
    for (int32_t i : chains.front()) {
      metaObjectC shape(nodes[i], 0);
      shape.detach(0);
      metaObjectC(getNode(), 0).appendChild(nodes[i]);
    }
  }
  return 1;
}

// The later line survives and takes over the earlier one's start, so a run collapses step by step:
// (0,0)-(1,0) and (1,0)-(2,0) become (0,0)-(2,0). Only directions are compared, so neighbours must
// already run head to tail. Any other shape interrupts the run.
void m3dShapesC::mergeCollinearLines() {
  using sketch2d::vec2;
  const int32_t n = count();
  if (n < 2) return;
  std::vector<metaTreePtrT> nodes;
  for (int32_t i = 0; i < n; ++i) nodes.push_back(get(i));
  metaTreePtrT previous = nullptr;
  vec2 previousDir;
  std::vector<bool> removed(nodes.size(), false);
  for (int32_t step = 0; step <= n; ++step) {
    // The step past the end wraps to the list's current first child.
    const int32_t i = step % n;
    if (step < n && removed[i]) continue;
    // The first original node may have been merged away and released by now, so the wrap asks the
    // list itself. This step joins a straight edge that is divided by the loop's starting point.
    metaTreePtrT node = step < n ? nodes[i] : get(0);
    if (!sketch2d::isLineNode(node)) {
      previous = nullptr;
      continue;
    }
    vec2 s, e;
    sketch2d::getEndPoints(node, s, e);
    const vec2 dir = e - s;
    if (previous && previous != node && areParallel2d(dir, previousDir)) {
      vec2 ps, pe;
      sketch2d::getEndPoints(previous, ps, pe);
      sketch2d::setEndPoints(node, ps, e);
      for (size_t k = 0; k < nodes.size(); ++k)
        if (nodes[k] == previous) removed[k] = true;
      metaObjectC(previous, 0).detach(0);
      metaTreeReleaseNode(previous);
    }
    previous = node;
    previousDir = dir;
  }
}

// Acts only on a loop consisting of exactly one circle; any other loop stays as it is and also
// returns 1.
int32_t m3dShapesC::splitCircle() {
  if (count() != 1) return 1;
  const metaTreePtrT circle = get(0);
  if (!sketch2d::isCircleNode(circle)) return 1;
  sketch2d::vec2 c;
  double r = 0;
  sketch2d::getCenter(circle, c, r);
  // For centre (0,0) and radius 2 the arcs run (2,0), (0,2), (-2,0) and (-2,0), (0,-2), (2,0), so
  // both turn the same way and close the loop.
  m3dArcC a({c.x + r, c.y}, {c.x, c.y + r}, {c.x - r, c.y}, 0);
  m3dArcC b({c.x - r, c.y}, {c.x, c.y - r}, {c.x + r, c.y}, 0);
  metaObjectC self(getNode(), 0);
  self.removeAt(0);
  self.appendChild(a.getNode());
  self.appendChild(b.getNode());
  return 1;
}

int32_t m3dLoopsC::getShapeCount() const {
  int32_t total = 0;
  const int32_t n = count();
  for (int32_t i = 0; i < n; ++i) total += metaObjectC(getNodeAt(i), 0).getChildCount();
  return total;
}

// Each loop that is a lone circle grows from one shape to two, so a total from getShapeCount taken
// earlier no longer holds.
int32_t m3dLoopsC::splitCircles() {
  for (int32_t i = 0; i < count(); ++i) m3dLoopC(getNodeAt(i), 0).splitCircle();
  return 1;
}
