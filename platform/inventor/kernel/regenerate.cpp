// Sketch regeneration: each axis a small linear system of the recorded rules, solved for the
// smallest movement of the points.
#include "platform/inventor/kernel/regenerate.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace {

constexpr double kHolds = 1e-9;   // relative: a measure this close to its value holds
constexpr double kTiny = 1e-12;   // cm: shorter is no length

using resultT = hostResultT<hostSketchSolveS>;

resultT refuse(std::string why) { return resultT::failure(hostStatusE::invalidArgument, std::move(why)); }

double distance(const hostVec2& a, const hostVec2& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Returns null both for an id the sketch does not hold and for an entity that is not a point, so
// callers need just one check before reading the position.
const hostSketchEntityS* pointOf(const hostSketchS& s, hostIdT id) {
  const hostSketchEntityS* e = s.entity(id);
  return e && e->kind == hostSketchEntityKindE::point ? e : nullptr;
}

// The points an entity consists of: itself for a point, its defining points for a curve.
std::vector<hostIdT> pointsOf(const hostSketchEntityS& e) {
  if (e.kind == hostSketchEntityKindE::point) return {e.id};
  return e.points;
}

// One linear equation over point coordinates of one axis: sum(c * x_i) = rhs.
struct rowS {
  // Pairs of coordinate index and coefficient. An index may occur twice in one row, as when a
  // point is made coincident with itself; the solver then adds the coefficients up.
  std::vector<std::pair<size_t, double>> terms;
  double rhs = 0.0;
};

// Solves A x = b for the x nearest to x0 (x = x0 + A^T l, (A A^T) l = b - A x0); nullopt when the
// rows contradict each other. Redundant rows that agree are fine.
std::optional<std::vector<double>> solveNearest(const std::vector<rowS>& rows, std::vector<double> x, double scale) {
  // For example, x1 - x0 = 10 with x0 = 0 and x1 = 4 leaves a residual of 6, and M is 1 + 1 = 2,
  // so the multiplier is 3. That gives x0 = -3 and x1 = 7: the movement is split evenly. The point
  // vector comes in by value, so the caller's coordinates stay as they were.
  const size_t m = rows.size();
  // With no rows on this axis nothing has to move.
  if (m == 0) return x;
  std::vector<double> r(m);
  for (size_t i = 0; i < m; ++i) {
    double ax = 0.0;
    for (const auto& [j, c] : rows[i].terms) ax += c * x[j];
    r[i] = rows[i].rhs - ax;
  }
  // M = A A^T, dense: sketches have a few dozen rows at most.
  std::vector<std::vector<double>> M(m, std::vector<double>(m, 0.0));
  for (size_t i = 0; i < m; ++i)
    for (size_t k = i; k < m; ++k) {
      double sum = 0.0;
      for (const auto& [j, c] : rows[i].terms)
        for (const auto& [l, d] : rows[k].terms)
          if (j == l) sum += c * d;
      M[i][k] = M[k][i] = sum;
    }
  // Gauss-Jordan with full pivoting; a pivot this small (against the largest diagonal) is a
  // dependent row, whose multiplier stays 0.
  double biggest = 0.0;
  for (size_t i = 0; i < m; ++i) biggest = std::max(biggest, std::fabs(M[i][i]));
  // The floor of 1 keeps the threshold above zero when all rows cancel out to nothing.
  const double eps = 1e-12 * std::max(biggest, 1.0);
  std::vector<size_t> col(m);
  for (size_t i = 0; i < m; ++i) col[i] = i;
  std::vector<double> rhs = r;
  size_t rank = 0;
  for (; rank < m; ++rank) {
    size_t pr = rank, pc = rank;
    double best = 0.0;
    for (size_t i = rank; i < m; ++i)
      for (size_t k = rank; k < m; ++k)
        if (std::fabs(M[i][k]) > best) {
          best = std::fabs(M[i][k]);
          pr = i;
          pc = k;
        }
    // Full pivoting picks the largest remaining entry, so once that is negligible the whole
    // remainder is too, and rank is final.
    if (best <= eps) break;
    std::swap(M[rank], M[pr]);
    std::swap(rhs[rank], rhs[pr]);
    // The column swap must reach every row, including those already reduced, and col must follow
    // it: it remembers which original equation each multiplier belongs to.
    for (auto& row : M) std::swap(row[rank], row[pc]);
    std::swap(col[rank], col[pc]);
    const double p = M[rank][rank];
    for (size_t k = rank; k < m; ++k) M[rank][k] /= p;
    rhs[rank] /= p;
    // Clearing the column above the pivot as well as below it means no back substitution is
    // needed: rhs holds the multipliers directly.
    for (size_t i = 0; i < m; ++i) {
      if (i == rank || M[i][rank] == 0.0) continue;
      const double f = M[i][rank];
      for (size_t k = rank; k < m; ++k) M[i][k] -= f * M[rank][k];
      rhs[i] -= f * rhs[rank];
    }
  }
  std::vector<double> lambda(m, 0.0);
  // Undoes the column swaps. Entries of col beyond rank keep a multiplier of zero.
  for (size_t i = 0; i < rank; ++i) lambda[col[i]] = rhs[i];
  // Uses the original rows, not the reduced M, so lambda has to be in original row order here.
  for (size_t i = 0; i < m; ++i)
    for (const auto& [j, c] : rows[i].terms) x[j] += c * lambda[i];
  // The dependent rows must agree: every row holds.
  const double tolerance = kHolds * std::max(scale, 1.0);
  for (const rowS& row : rows) {
    double ax = 0.0;
    for (const auto& [j, c] : row.terms) ax += c * x[j];
    // Tested as a negated <= so that a NaN counts as a contradiction. The tolerance grows with the
    // sketch: at scale 50 a row may be off by 5e-8.
    if (!(std::fabs(ax - row.rhs) <= tolerance)) return std::nullopt;
  }
  return x;
}

}  // namespace

// Reads the present size from the geometry, without looking at the parameter. Success also tells
// hostSolveSketch that the dimension can drive geometry and that the entities read here exist with
// the right kind; it skips a dimension that fails.
hostResultT<double> hostMeasureDimension(const hostSketchS& s, const hostSketchDimensionS& d) {
  using measureT = hostResultT<double>;
  auto fail = [] { return measureT::failure(hostStatusE::invalidArgument, "the dimension's entities are gone"); };
  if (d.kind == hostDimensionTwoPoint) {
    if (d.entities.size() != 2) return fail();
    const hostSketchEntityS* a = pointOf(s, d.entities[0]);
    const hostSketchEntityS* b = pointOf(s, d.entities[1]);
    if (!a || !b) return fail();
    switch (d.orientation) {
      // Axis distances are unsigned, so the side on which b lies is lost here; hostSolveSketch
      // takes it from the coordinates again.
      case hostDimensionAlongX: return measureT::success(std::fabs(b->position.x - a->position.x));
      case hostDimensionAlongY: return measureT::success(std::fabs(b->position.y - a->position.y));
      case hostDimensionDirect: return measureT::success(distance(a->position, b->position));
    }
    return measureT::failure(hostStatusE::invalidArgument, "unknown dimension orientation");
  }
  if (d.kind == hostDimensionEntity) {
    const hostSketchEntityS* e = d.entities.size() == 1 ? s.entity(d.entities[0]) : nullptr;
    if (!e) return fail();
    if (e->kind == hostSketchEntityKindE::circle) return measureT::success(e->radius);
    if (e->kind == hostSketchEntityKindE::line || e->kind == hostSketchEntityKindE::arc) {
      // For a line this is its length. For an arc points[0] is the centre, so the same distance is
      // the radius.
      const hostSketchEntityS* p = e->points.size() >= 2 ? pointOf(s, e->points[0]) : nullptr;
      const hostSketchEntityS* q = e->points.size() >= 2 ? pointOf(s, e->points[1]) : nullptr;
      if (!p || !q) return fail();
      return measureT::success(distance(p->position, q->position));
    }
  }
  return measureT::failure(hostStatusE::invalidArgument, "this dimension kind is recorded only");
}

// Measures each dimension against its parameter, and returns early if all agree. Otherwise it
// turns constraints and dimensions into rows per axis, solves x and y separately, builds a new
// entity list and checks it for broken curves. The input sketch is never modified, and any refusal
// leaves the caller with no partial result.
hostResultT<hostSketchSolveS> hostSolveSketch(const hostSketchS& s, const hostDimensionValueT& value) {
  struct targetS {
    const hostSketchDimensionS* dimension;
    double value;
  };
  std::vector<targetS> targets;
  // Stays true when no dimension drives anything, so constraints alone never start a solve.
  bool holds = true;
  double scale = 0.0;
  for (const hostSketchDimensionS& d : s.dimensions) {
    const auto measure = hostMeasureDimension(s, d);
    if (!measure) continue;  // recorded only
    const auto v = value(d.parameter);
    if (!v) continue;  // its parameter reads one that was deleted: it drives nothing until mended
    targets.push_back({&d, v.value});
    scale = std::max({scale, std::fabs(v.value), measure.value});
    // The negated comparison makes a NaN value count as not holding, so it goes on to be refused
    // below instead of passing as unchanged.
    if (!(std::fabs(v.value - measure.value) <= kHolds * std::max({1.0, std::fabs(v.value), measure.value})))
      holds = false;
  }
  // The entity pointers are handed back as they are, with changed set to false.
  if (holds) return resultT::success({false, s.entities});
  for (const targetS& t : targets)
    if (!(t.value > kTiny) || !std::isfinite(t.value)) return refuse("a sketch dimension must be positive");

  // Unknowns: the coordinates of every point, one system per axis.
  std::map<hostIdT, size_t> index;
  // The starting positions, indexed alike for both axes. They stay unchanged throughout, so every
  // direction and side below is taken from the sketch as it was before solving.
  std::vector<double> coords[2];
  for (const auto& e : s.entities)
    if (e->kind == hostSketchEntityKindE::point) {
      index[e->id] = coords[0].size();
      coords[0].push_back(e->position.x);
      coords[1].push_back(e->position.y);
      scale = std::max({scale, std::fabs(e->position.x), std::fabs(e->position.y)});
    }
  std::vector<rowS> rows[2];
  auto at = [&](hostIdT id) -> std::optional<size_t> {
    const auto it = index.find(id);
    if (it == index.end()) return std::nullopt;
    return it->second;
  };
  // a - b = rhs on one axis.
  auto difference = [&](int axis, hostIdT a, hostIdT b, double rhs) {
    const auto i = at(a), j = at(b);
    // Adds no row if either id is not a point of the sketch.
    if (i && j) rows[axis].push_back({{{*i, 1.0}, {*j, -1.0}}, rhs});
  };
  // A radius is not an unknown of the linear systems, so grounding cannot pin it with a row; it is
  // checked when a dimension asks for a new radius.
  std::set<hostIdT> groundedCircles;
  for (const hostSketchConstraintS& c : s.constraints) {
    std::vector<const hostSketchEntityS*> es;
    for (hostIdT id : c.entities) es.push_back(s.entity(id));
    // A constraint that refers to a missing entity is skipped as a whole.
    if (std::find(es.begin(), es.end(), nullptr) != es.end()) continue;
    switch (c.kind) {
      case hostConstraintGround:
        for (const hostSketchEntityS* e : es) {
          if (e->kind == hostSketchEntityKindE::circle) groundedCircles.insert(e->id);
          // Grounding a curve pins each of its defining points at its current coordinates.
          for (hostIdT p : pointsOf(*e))
            if (const auto i = at(p))
              for (int axis = 0; axis < 2; ++axis) rows[axis].push_back({{{*i, 1.0}}, coords[axis][*i]});
        }
        break;
      case hostConstraintCoincident:
        if (es.size() == 2 && es[0]->kind == hostSketchEntityKindE::point && es[1]->kind == hostSketchEntityKindE::point)
          for (int axis = 0; axis < 2; ++axis) difference(axis, es[0]->id, es[1]->id, 0.0);
        break;
      case hostConstraintHorizontal:
      case hostConstraintVertical:
        // Horizontal means equal y, hence axis 1; vertical means equal x, hence axis 0.
        if (es.size() == 1 && es[0]->kind == hostSketchEntityKindE::line && es[0]->points.size() == 2)
          difference(c.kind == hostConstraintHorizontal ? 1 : 0, es[0]->points[0], es[0]->points[1], 0.0);
        break;
      case hostConstraintMidpoint: {
        if (es.size() != 2) break;
        // The point and the line may be recorded in either order.
        const hostSketchEntityS* point = es[0]->kind == hostSketchEntityKindE::point ? es[0] : es[1];
        const hostSketchEntityS* line = point == es[0] ? es[1] : es[0];
        if (point->kind != hostSketchEntityKindE::point || line->kind != hostSketchEntityKindE::line) break;
        const auto p = at(point->id), a = at(line->points[0]), b = at(line->points[1]);
        if (p && a && b)
          for (int axis = 0; axis < 2; ++axis) rows[axis].push_back({{{*p, 2.0}, {*a, -1.0}, {*b, -1.0}}, 0.0});
        break;
      }
      default: break;  // recorded only
    }
  }

  // Dimensions: sides and directions are kept, so each is linear.
  std::map<hostIdT, double> radii;
  // A true distance is quadratic in the coordinates; fixing the present direction makes it one
  // linear row per axis. From (0, 0) to (3, 4) with length 10, the rows ask for differences of 6
  // and 8. Fails when the points coincide, since there is then no direction to keep.
  auto keepDirection = [&](hostIdT from, hostIdT to, double length) -> bool {
    const auto i = at(from), j = at(to);
    if (!i || !j) return false;
    const hostVec2 d{coords[0][*j] - coords[0][*i], coords[1][*j] - coords[1][*i]};
    const double l = std::hypot(d.x, d.y);
    if (l < kTiny) return false;
    difference(0, to, from, length * d.x / l);
    difference(1, to, from, length * d.y / l);
    return true;
  };
  for (const targetS& t : targets) {
    const hostSketchDimensionS& d = *t.dimension;
    if (d.kind == hostDimensionTwoPoint) {
      const hostIdT a = d.entities[0], b = d.entities[1];
      if (d.orientation == hostDimensionDirect) {
        if (!keepDirection(a, b, t.value)) return refuse("the points of a distance dimension coincide");
        continue;
      }
      const int axis = d.orientation == hostDimensionAlongX ? 0 : 1;
      // Keeps b on its present side of a: with b 3 to the left and a value of 5, the row asks for
      // -5. Equal coordinates count as the positive side.
      const double side = coords[axis][*at(b)] - coords[axis][*at(a)] < 0.0 ? -1.0 : 1.0;
      difference(axis, b, a, side * t.value);
      continue;
    }
    const hostSketchEntityS& e = *s.entity(d.entities[0]);
    if (e.kind == hostSketchEntityKindE::circle) {
      if (groundedCircles.count(e.id) && std::fabs(t.value - e.radius) > kHolds * std::max(1.0, t.value))
        return refuse("a grounded circle keeps its radius");
      radii[e.id] = t.value;
    } else if (e.kind == hostSketchEntityKindE::line) {
      if (!keepDirection(e.points[0], e.points[1], t.value)) return refuse("a dimensioned line has no length");
    } else {  // arc: both ends on the new radius
      // points[0] is the centre. Each end keeps its own direction from it, so the arc keeps its
      // angles while the radius changes.
      if (!keepDirection(e.points[0], e.points[1], t.value) || !keepDirection(e.points[0], e.points[2], t.value))
        return refuse("an arc's end is at its centre");
    }
  }

  std::optional<std::vector<double>> solved[2];
  for (int axis = 0; axis < 2; ++axis) {
    // Each row involves a single axis, so the two solves are independent, but both must succeed.
    solved[axis] = solveNearest(rows[axis], coords[axis], scale);
    if (!solved[axis]) return refuse("the dimensions conflict with the sketch's constraints");
  }

  hostSketchSolveS out;
  out.changed = true;
  std::map<hostIdT, hostVec2> moved;
  for (const auto& e : s.entities) {
    if (e->kind == hostSketchEntityKindE::point) {
      const size_t i = index[e->id];
      const hostVec2 p{(*solved[0])[i], (*solved[1])[i]};
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return refuse("the sketch cannot be solved");
      moved[e->id] = p;
      // Exact comparison on purpose: an entity that did not move keeps its shared pointer, while a
      // moved one is copied so the input sketch is not altered. The order of entities is
      // preserved.
      if (p.x != e->position.x || p.y != e->position.y) {
        auto n = std::make_shared<hostSketchEntityS>(*e);
        n->position = p;
        out.entities.push_back(std::move(n));
        continue;
      }
    } else if (const auto r = radii.find(e->id); r != radii.end() && r->second != e->radius) {
      auto n = std::make_shared<hostSketchEntityS>(*e);
      n->radius = r->second;
      out.entities.push_back(std::move(n));
      continue;
    }
    out.entities.push_back(e);
  }
  // What the rules do not keep: curves that would collapse, arcs whose ends leave their circle.
  for (const auto& e : out.entities) {
    if (e->kind == hostSketchEntityKindE::line && e->points.size() == 2) {
      if (distance(moved[e->points[0]], moved[e->points[1]]) < kTiny) return refuse("a line of the sketch would have no length");
    } else if (e->kind == hostSketchEntityKindE::arc && e->points.size() == 3) {
      const double r1 = distance(moved[e->points[0]], moved[e->points[1]]);
      const double r2 = distance(moved[e->points[0]], moved[e->points[2]]);
      // The solver knows nothing of arcs without a dimension. If a neighbouring dimension pulls
      // one end so that the radii become 5 and 6, the result is refused here.
      if (r1 < kTiny || std::fabs(r1 - r2) > kHolds * std::max({1.0, r1, r2}))
        return refuse("an arc of the sketch would leave its circle");
    }
  }
  return resultT::success(std::move(out));
}
