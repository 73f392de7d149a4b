// Assembly constraints: the record set and the Gauss-Seidel solver over rigid occurrences.
#include "platform/inventor/kernel/asmsolver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>
#include <unordered_set>

namespace {

using vec = hostAsmVec3;
using mat = hostAsmMatrixT;

// One limit serves both distances and angles: relax leaves a constraint alone below it, and
// allHold and the final health check test against it.
constexpr double kTolerance = 1e-8;  // cm and radians
// When the passes run out, hostAsmSolvePending puts every start position back rather than keep a
// half-solved state.
constexpr int kMaxPasses = 20;
constexpr double kPi = std::numbers::pi;

// ---- small rigid-motion helpers ----

// Some unit vector perpendicular to the unit vector u.
vec anyPerpendicular(const vec& u) {
  // The seed axis must not be nearly parallel to u, or the cross product would vanish. For u =
  // (1,0,0) the seed is y and the result (0,0,1).
  const vec seed = std::fabs(u.x) < 0.9 ? vec{1, 0, 0} : vec{0, 1, 0};
  return u.cross(seed).normalized();
}

// Rotation by `angle` about the unit axis k (Rodrigues), no translation.
mat rotation(const vec& k, double angle) {
  // Elements 0-2, 4-6 and 8-10 receive the images of the x, y and z axes. A quarter turn about z
  // gives r[0] = 0 and r[1] = 1, so x goes to y.
  const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  mat r;
  r[0] = t * k.x * k.x + c;
  r[1] = t * k.x * k.y + s * k.z;
  r[2] = t * k.x * k.z - s * k.y;
  r[4] = t * k.x * k.y - s * k.z;
  r[5] = t * k.y * k.y + c;
  r[6] = t * k.y * k.z + s * k.x;
  r[8] = t * k.x * k.z + s * k.y;
  r[9] = t * k.y * k.z - s * k.x;
  r[10] = t * k.z * k.z + c;
  return r;
}

// The smallest rotation taking unit u onto unit w.
mat rotationOnto(const vec& u, const vec& w) {
  const vec k = u.cross(w);
  const double s = k.length(), c = u.dot(w);
  // Parallel vectors have a zero cross product and so no axis: the same sense needs no turn, the
  // opposite sense a half turn about any perpendicular.
  if (s < 1e-15) return c > 0 ? mat() : rotation(anyPerpendicular(u), kPi);
  return rotation(k * (1.0 / s), std::atan2(s, c));
}

// `r` applied about `pivot`, then the translation t.
mat motion(const mat& r, const vec& pivot, const vec& t) {
  mat m = r;
  // This translation makes the pivot land on pivot + t. With pivot (1,0,0), a quarter turn about z
  // and t = 0 it is (1,-1,0), which brings the turned pivot (0,1,0) back to (1,0,0).
  m.setTranslation(pivot - r.mapDirection(pivot) + t);
  return m;
}

mat translation(const vec& t) {
  mat m;
  m.setTranslation(t);
  return m;
}

// Result in [0, pi]. The arc cosine would not do: the cosine of 1e-8 rounds to 1 in a double, so
// angles near kTolerance would read as zero.
double angleBetween(const vec& u, const vec& w) { return std::atan2(u.cross(w).length(), u.dot(w)); }

// An angle brought into (-pi, pi].
double wrap(double a) {
  // std::remainder gives [-pi, pi], so only the lower end has to be moved; 3*pi/2 becomes -pi/2.
  a = std::remainder(a, 2 * kPi);
  return a <= -kPi ? a + 2 * kPi : a;
}

// ---- entities in assembly space ----

bool isPlanar(hostAsmEntityKindE k) { return k == hostAsmEntityKindE::plane; }
// The groups overlap: a cylinder is linear and curved, a sphere pointlike and curved. evaluate
// goes by the linear, planar and pointlike groups, while the tangent rules ask for curved.
bool isLinear(hostAsmEntityKindE k) { return k == hostAsmEntityKindE::axis || k == hostAsmEntityKindE::cylinder; }
bool isPointlike(hostAsmEntityKindE k) { return k == hostAsmEntityKindE::point || k == hostAsmEntityKindE::sphere; }
bool isCurved(hostAsmEntityKindE k) { return k == hostAsmEntityKindE::cylinder || k == hostAsmEntityKindE::sphere; }

// An entity with its occurrence's placement applied. evaluate compares only such values, since two
// entities' own coordinates belong to different occurrences.
struct worldS {
  hostAsmEntityKindE kind;
  vec p;
  vec d;  // unit
  double r;
};

// The direction is made unit length again because evaluate reads dot products with it directly as
// distances and cosines.
worldS toWorld(const hostAsmEntityS& e, const mat& t) {
  return {e.kind, t.mapPoint(e.point), t.mapDirection(e.direction).normalized(), e.radius};
}

// The distance and angle still to go with F fixed and M moving, and the motion of M that
// removes them (rotation first, about M's own point, then a translation).
struct stepS {
  // Both start at zero, so a relation that sets only one of them, such as point to point, counts
  // the other as met.
  double distance = 0.0;
  double angle = 0.0;
  mat motion;
};

// Angle and insert are decided by constraint kind and must come first, as two axes would otherwise
// match the parallel-lines case. Mate, flush and tangent then go by the entity kinds; for a
// tangent, v already includes the radii (see targetValue). Each motion turns about M.p, which
// leaves M.p in place, so the translation can be worked out from the position before the turn.
stepS evaluate(hostAsmKindE kind, int32_t solution, bool aligned, const worldS& F, const worldS& M, double v,
               const vec* ref) {
  stepS s;
  const vec& dF = F.d;
  const vec& dM = M.d;
  if (kind == hostAsmKindE::angle) {
    if (solution == hostAngleReferenceVector && ref) {
      // Both directions are projected onto the plane perpendicular to the reference, and the
      // signed angle is measured there.
      const vec r = *ref;
      const vec uF = (dF - r * dF.dot(r)).normalized();
      const vec uM = (dM - r * dM.dot(r)).normalized();
      // A direction along the reference has no projection and thus no angle. The infinite residual
      // with an unchanged motion reports the constraint as not holding and moves nothing.
      if (uF.length() == 0.0 || uM.length() == 0.0) {
        s.angle = std::numeric_limits<double>::infinity();
        return s;
      }
      const double theta = std::atan2(uF.cross(uM).dot(r), uF.dot(uM));
      // Wrapping takes the short way round: from 170 to -170 degrees the difference is -340, which
      // becomes a turn of +20.
      const double go = wrap(v - theta);
      s.angle = std::fabs(go);
      s.motion = motion(rotation(r, go), M.p, {});
      return s;
    }
    const double theta = angleBetween(dF, dM);
    // theta lies in [0, pi], so the target is held to the same range; a value of -0.5 aims at 0.
    double target = std::clamp(v, 0.0, kPi);
    // The undirected solution also accepts the supplement and takes the nearer one. At theta = 150
    // degrees with 40 asked for, 140 is 10 away and 40 is 110 away, so the target becomes 140.
    if (solution == hostAngleUndirected && std::fabs(theta - (kPi - target)) < std::fabs(theta - target))
      target = kPi - target;
    s.angle = std::fabs(theta - target);
    // A positive turn about dF x dM opens the angle, so target - theta has the right sign as it
    // stands. Parallel directions give no axis, and any perpendicular does.
    vec k = dF.cross(dM).normalized();
    if (k.length() == 0.0) k = anyPerpendicular(dF);
    s.motion = motion(rotation(k, target - theta), M.p, {});
    return s;
  }
  if (kind == hostAsmKindE::insert) {
    const vec want = aligned ? dF : dF * -1.0;
    s.angle = angleBetween(dM, want);
    // The whole offset between the points is removed, along the axis and across it, so an insert
    // leaves only the spin about the axis free.
    const vec t = F.p + dF * v - M.p;
    s.distance = t.length();
    s.motion = motion(rotationOnto(dM, want), M.p, t);
    return s;
  }
  if (isPlanar(F.kind) && isPlanar(M.kind)) {  // mate: facing; flush: the same way
    const vec want = kind == hostAsmKindE::flush ? dF : dF * -1.0;
    s.angle = angleBetween(dM, want);
    // The gap is signed along the fixed plane's normal. With gap 3 and v 5 the moving plane shifts
    // 2 along dF.
    const double gap = (M.p - F.p).dot(dF);
    s.distance = std::fabs(gap - v);
    s.motion = motion(rotationOnto(dM, want), M.p, dF * (v - gap));
    return s;
  }
  if (isLinear(F.kind) && isLinear(M.kind)) {  // parallel lines `v` apart
    // For plain lines the sense does not matter, so the nearer one is taken and the turn stays
    // within 90 degrees.
    const vec want = dM.dot(dF) >= 0 ? dF : dF * -1.0;
    s.angle = angleBetween(dM, want);
    const vec w = M.p - F.p;
    // Only the part of w across the fixed line counts; sliding along the line does not change the
    // distance.
    const vec perp = w - dF * w.dot(dF);
    const double len = perp.length();
    s.distance = std::fabs(len - v);
    // Lines that already meet here give no direction to separate in, so any perpendicular is used;
    // dividing by len would blow up.
    const vec dir = len > 1e-12 ? perp * (1.0 / len) : anyPerpendicular(dF);
    s.motion = motion(rotationOnto(dM, want), M.p, dir * (v - len));
    return s;
  }
  if (isPointlike(F.kind) && isPointlike(M.kind)) {  // points `v` apart
    const vec w = M.p - F.p;
    const double len = w.length();
    s.distance = std::fabs(len - v);
    // Coincident points have no direction between them; x is an arbitrary choice.
    const vec dir = len > 1e-12 ? w * (1.0 / len) : vec{1, 0, 0};
    s.motion = translation(dir * (v - len));
    return s;
  }
  if (isLinear(F.kind) && isPointlike(M.kind)) {  // the point `v` from the line
    const vec w = M.p - F.p;
    // As with two lines, the distance is taken across the line only. A point has no orientation,
    // so the motion is a pure translation.
    const vec perp = w - dF * w.dot(dF);
    const double len = perp.length();
    s.distance = std::fabs(len - v);
    const vec dir = len > 1e-12 ? perp * (1.0 / len) : anyPerpendicular(dF);
    s.motion = translation(dir * (v - len));
    return s;
  }
  if (isPointlike(F.kind) && isLinear(M.kind)) {
    const vec w = F.p - M.p;
    // The line moves here, so the signs are reversed: with len 5 and v 2 it goes 3 towards the
    // point, which leaves 2.
    const vec perp = w - dM * w.dot(dM);  // from the line to the point
    const double len = perp.length();
    s.distance = std::fabs(len - v);
    const vec dir = len > 1e-12 ? perp * (1.0 / len) : anyPerpendicular(dM);
    s.motion = translation(dir * (len - v));
    return s;
  }
  if (isPlanar(F.kind) && isPointlike(M.kind)) {  // signed distance from the plane
    const double gap = (M.p - F.p).dot(dF);
    s.distance = std::fabs(gap - v);
    s.motion = translation(dF * (v - gap));
    return s;
  }
  if (isPointlike(F.kind) && isPlanar(M.kind)) {
    // The sign follows the moving plane's own normal. The plane travels towards the point: a gap
    // of 4 with v 1 means a move of 3 along dM.
    const double gap = (F.p - M.p).dot(dM);
    s.distance = std::fabs(gap - v);
    s.motion = translation(dM * (gap - v));
    return s;
  }
  if (isPlanar(F.kind) && isLinear(M.kind)) {  // the line in the plane's parallel at `v`
    // The line's direction flattened into the plane gives the smallest tilt. A line along the
    // normal flattens to nothing, and any direction in the plane will do.
    vec want = (dM - dF * dM.dot(dF)).normalized();
    if (want.length() == 0.0) want = anyPerpendicular(dF);
    // The tilt out of the plane. Rounding can push the dot product just above 1, where asin would
    // return NaN, hence the min.
    s.angle = std::asin(std::min(1.0, std::fabs(dM.dot(dF))));
    const double gap = (M.p - F.p).dot(dF);
    s.distance = std::fabs(gap - v);
    s.motion = motion(rotationOnto(dM, want), M.p, dF * (v - gap));
    return s;
  }
  if (isLinear(F.kind) && isPlanar(M.kind)) {
    // The plane's normal has to end up perpendicular to the fixed line, so it is the normal that
    // loses its part along dF.
    vec want = (dM - dF * dM.dot(dF)).normalized();
    if (want.length() == 0.0) want = anyPerpendicular(dF);
    s.angle = std::asin(std::min(1.0, std::fabs(dM.dot(dF))));
    const double gap = (F.p - M.p).dot(dM);
    s.distance = std::fabs(gap - v);
    // The turn changes the normal along which the gap is measured, so the translation needs the
    // gap along the new normal. The residual above still uses the present one.
    const double gapAfter = (F.p - M.p).dot(want);
    s.motion = motion(rotationOnto(dM, want), M.p, want * (gapAfter - v));
    return s;
  }
  // Entity kinds outside the plane, line and point groups cannot be related: the constraint does
  // not hold and nothing moves.
  s.distance = std::numeric_limits<double>::infinity();
  return s;
}

// The value the constraint holds at: its own, brought into the enabled limits; nullopt when the
// limits leave no value.
std::optional<double> targetValue(const hostAsmConstraintS& c) {
  double v = c.value.value;
  const auto& l = c.limits;
  // Equal limits are allowed and pin the value; only a minimum above the maximum leaves none.
  if (l.minimumEnabled && l.maximumEnabled && l.minimum.value > l.maximum.value) return std::nullopt;
  // The limits act on the entered value, before a tangent adds its radii. A value of 5 with limits
  // 1 to 3 gives 3.
  if (l.minimumEnabled) v = std::max(v, l.minimum.value);
  if (l.maximumEnabled) v = std::min(v, l.maximum.value);
  if (c.kind == hostAsmKindE::tangent) {
    // The offset between faces is turned into the distance between axes or centres that evaluate
    // measures; a plane adds 0. Radii 2 and 3 with offset 0.5 give 5.5 outside and 1 - 0.5 = 0.5
    // inside. A cylinder of radius 2 on a plane gives 2.5 outside and -2.5 inside.
    const double r1 = isCurved(c.first.kind) ? c.first.radius : 0.0;
    const double r2 = isCurved(c.second.kind) ? c.second.radius : 0.0;
    if (!c.tangentInside) v += r1 + r2;
    // Inside: two curved entities' centres |r1 - r2| apart, less the offset; a curved entity on
    // the plane's back side.
    else if (r1 > 0.0 && r2 > 0.0) v = std::fabs(r1 - r2) - v;
    else v = -(v + r1 + r2);
  }
  return v;
}

// With the first entity moving instead of the second, the signed relations change sign.
bool signFlipsWhenSwapped(const hostAsmConstraintS& c) {
  // In these relations both directions point the same way or the angle is signed, so the view from
  // the other side is negated: a flush plane 2 above its partner sees the partner at -2. A mate's
  // normals oppose each other, so its gap reads the same from both sides.
  return c.kind == hostAsmKindE::flush || (c.kind == hostAsmKindE::insert && c.insertAligned) ||
         (c.kind == hostAsmKindE::angle && c.solution == hostAngleReferenceVector);
}

// One constraint as it stands at this moment: entities in assembly space, the reference direction
// if there is one, and copies of both placements.
struct placedS {
  worldS first, second;
  std::optional<vec> ref;
  hostAsmPlacementS a, b;
};

// None when any occurrence involved is absent, the reference's included. relax calls this anew for
// each constraint, so it sees the moves made by those before it.
std::optional<placedS> place(const hostAsmConstraintS& c, const hostAsmOccurrencesI& occ) {
  const auto a = occ.placement(c.first.occurrence);
  const auto b = occ.placement(c.second.occurrence);
  if (!a || !b) return std::nullopt;
  placedS p{toWorld(c.first, a->transformation), toWorld(c.second, b->transformation), std::nullopt, *a, *b};
  if (c.reference) {
    const auto r = occ.placement(c.reference->occurrence);
    if (!r) return std::nullopt;
    const worldS w = toWorld(*c.reference, r->transformation);
    p.ref = w.d;
  }
  return p;
}

// ---- draft checks ----

std::string checkEntity(const hostAsmEntityS& e, const char* which) {
  // An empty text means the entity is accepted. A sphere must carry a direction too; only a plain
  // point may go without. The negated radius test also rejects NaN.
  const std::string w = which;
  if (e.occurrence == 0) return "The " + w + " entity belongs to no occurrence";
  if (e.kind != hostAsmEntityKindE::point && e.direction.length() < 1e-12)
    return "The " + w + " entity has no direction";
  if (isCurved(e.kind) && !(e.radius > 0.0)) return "The " + w + " entity has no radius";
  return {};
}

// Lets through only pairs that evaluate can relate in the way the kind asks. A mate takes any
// pair; an empty text means accepted.
std::string checkKinds(const hostAsmDraftS& d) {
  const auto a = d.first.kind, b = d.second.kind;
  switch (d.kind) {
    case hostAsmKindE::mate: return {};
    case hostAsmKindE::flush:
      return isPlanar(a) && isPlanar(b) ? std::string() : "A flush constraint joins two planes";
    case hostAsmKindE::angle:
      if (isPointlike(a) || isPointlike(b)) return "An angle constraint joins planes or axes";
      if (d.solution != hostAngleDirected && d.solution != hostAngleUndirected &&
          d.solution != hostAngleReferenceVector)
        return "Unknown angle solution";
      if (d.solution == hostAngleReferenceVector && (!d.reference || isPointlike(d.reference->kind)))
        return "This angle solution needs a reference axis or plane";
      return {};
    case hostAsmKindE::insert:
      return isLinear(a) && isLinear(b) ? std::string() : "An insert constraint joins two circular edges or axes";
    case hostAsmKindE::tangent:
      // What passes all these tests is two cylinders, two spheres, or a plane with either of them.
      // The last two tests turn away a plain axis or point beside a curved face.
      if (!isCurved(a) && !isCurved(b)) return "A tangent constraint needs a cylinder or sphere";
      if (isLinear(a) && isPointlike(b)) return "A tangent constraint cannot join a cylinder and a sphere";
      if (isPointlike(a) && isLinear(b)) return "A tangent constraint cannot join a sphere and a cylinder";
      if (!isCurved(a) && !isPlanar(a)) return "A tangent constraint joins a plane or a curved face";
      if (!isCurved(b) && !isPlanar(b)) return "A tangent constraint joins a plane or a curved face";
      return {};
  }
  return "Unknown constraint kind";
}

// The stem of the default names, as in "Mate:1".
const char* kindName(hostAsmKindE k) {
  switch (k) {
    case hostAsmKindE::mate: return "Mate";
    case hostAsmKindE::flush: return "Flush";
    case hostAsmKindE::angle: return "Angle";
    case hostAsmKindE::insert: return "Insert";
    case hostAsmKindE::tangent: return "Tangent";
  }
  return "Constraint";
}

}  // namespace

// ---- values ----

hostResultT<hostAsmValueS> hostAsmValue(std::string_view text, hostUnitKindE kind, const hostDocUnitsS& units) {
  // The name lookup answers nothing, so an expression gets no named values to draw on. The text is
  // kept as typed beside the number it evaluates to.
  const auto r = hostEvaluateExpression(text, kind, units, [](std::string_view) { return std::nullopt; });
  if (!r) return hostResultT<hostAsmValueS>::failure(hostStatusE::invalidArgument, r.message);
  return hostResultT<hostAsmValueS>::success({std::string(text), r.value.value});
}

// The reverse of hostAsmValue: the text is made from the number, and the number is stored as
// given, so formatting cannot round it.
hostAsmValueS hostAsmValueOf(double value, hostUnitKindE kind, const hostDocUnitsS& units) {
  return {hostFormatExpression(value, kind, units), value};
}

// Each break leads to the common failure at the end. A reduced entity loses its radius and is no
// longer curved, so add refuses a tangent between a cylinder inferred as a line and a plane.
hostResultT<hostAsmEntityS> hostAsmInferred(const hostAsmEntityS& e, int32_t inference) {
  using R = hostResultT<hostAsmEntityS>;
  hostAsmEntityS out = e;
  switch (inference) {
    case hostInferenceNone: return R::success(out);
    case hostInferencePoint:
      if (e.kind == hostAsmEntityKindE::point) return R::success(out);
      if (e.kind != hostAsmEntityKindE::axis && e.kind != hostAsmEntityKindE::sphere) break;
      out.kind = hostAsmEntityKindE::point;
      out.radius = 0.0;
      return R::success(out);
    case hostInferenceLine:
      if (e.kind == hostAsmEntityKindE::axis) return R::success(out);
      if (e.kind != hostAsmEntityKindE::cylinder) break;
      out.kind = hostAsmEntityKindE::axis;
      out.radius = 0.0;
      return R::success(out);
    default: return R::failure(hostStatusE::invalidArgument, "Unknown inference type");
  }
  return R::failure(hostStatusE::invalidArgument, "The geometry cannot be inferred as a point or a line this way");
}

std::vector<hostAsmMatrixT> hostAsmPatternPlacements(const hostAsmMatrixT& member, const hostAsmMatrixT& holder,
                                                     const std::vector<hostAsmMatrixT>& elements) {
  // The elements are motions in the holder's frame, so the member is taken into that frame, moved
  // and brought back. With the holder at x = 10, the member at 13 and an element shifting by 2: 13
  // - 10 = 3, then 5, then 15. The holder must be a rigid motion for invertRigid to apply.
  hostAsmMatrixT back(false);
  holder.invertRigid(back);
  std::vector<hostAsmMatrixT> out;
  out.reserve(elements.size());
  for (const hostAsmMatrixT& e : elements) out.push_back(holder * e * back * member);
  return out;
}

// ---- the set ----

hostAsmConstraintSetC::hostAsmConstraintSetC() : m_nextId(std::make_shared<hostAsmIdT>(1)) {}

// Positions shift on every insertion or removal, so callers keep ids and look the position up
// again.
int hostAsmConstraintSetC::indexOf(hostAsmIdT id) const noexcept {
  const auto it = m_index.find(id);
  return it == m_index.end() ? -1 : static_cast<int>(it->second);
}

// The shared empty list lets this return a reference for an unknown occurrence too. The reference
// must not be kept across changes to the set, as eraseAt drops lists that become empty.
const std::vector<hostAsmIdT>& hostAsmConstraintSetC::constraintsOf(uint32_t occurrence) const {
  static const std::vector<hostAsmIdT> kNone;
  const auto it = m_byOccurrence.find(occurrence);
  return it == m_byOccurrence.end() ? kNone : it->second;
}

hostAsmConstraintT hostAsmConstraintSetC::find(hostAsmIdT id) const {
  const int i = indexOf(id);
  return i < 0 ? nullptr : m_items[i];
}

hostAsmConstraintT hostAsmConstraintSetC::findByName(std::string_view name) const {
  const auto it = m_names.find(std::string(name));
  return it == m_names.end() ? nullptr : find(it->second);
}

bool hostAsmConstraintSetC::hasPending() const noexcept { return !m_pending.empty(); }

std::string hostAsmConstraintSetC::defaultName(hostAsmKindE kind) {
  // The counter per kind only goes up, so the number of a removed constraint is not handed out
  // again. After Mate:1, with Mate:2 already taken by hand, the next is Mate:3.
  unsigned& last = m_lastDefault[static_cast<size_t>(kind)];
  std::string name;
  do name = std::string(kindName(kind)) + ":" + std::to_string(++last);
  while (m_names.count(name));
  return name;
}

// Enters the record in every lookup table. The name must be free already, since the assignment
// would silently redirect an existing one.
void hostAsmConstraintSetC::insertAt(size_t index, hostAsmConstraintT c) {
  m_names[c->name] = c->id;
  m_byOccurrence[c->first.occurrence].push_back(c->id);
  // A constraint within one occurrence is listed there once.
  if (c->second.occurrence != c->first.occurrence) m_byOccurrence[c->second.occurrence].push_back(c->id);
  if (c->pending) m_pending.insert(c->id);
  // c is empty after this move, so the tables that read it are filled first.
  m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(index), std::move(c));
  if (index + 1 == m_items.size()) {
    m_index[m_items.back()->id] = index;
  } else {
    // Everything from the insertion point on has shifted by one and is renumbered.
    for (size_t i = index; i < m_items.size(); ++i) m_index[m_items[i]->id] = i;
  }
}

void hostAsmConstraintSetC::eraseAt(size_t index) {
  // This copy of the pointer keeps the record alive until all tables are cleaned.
  const hostAsmConstraintT c = m_items[index];
  m_names.erase(c->name);
  m_pending.erase(c->id);
  m_index.erase(c->id);
  for (uint32_t o : {c->first.occurrence, c->second.occurrence}) {
    auto it = m_byOccurrence.find(o);
    // When both entities share an occurrence, the first round may already have dropped its list.
    if (it == m_byOccurrence.end()) continue;
    std::erase(it->second, c->id);
    if (it->second.empty()) m_byOccurrence.erase(it);
  }
  m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
  for (size_t i = index; i < m_items.size(); ++i) m_index[m_items[i]->id] = i;
}

hostResultT<hostAsmIdT> hostAsmConstraintSetC::add(const hostAsmDraftS& draft) {
  using R = hostResultT<hostAsmIdT>;
  // All checks come before the first change to the set, so a refused draft leaves no trace, not
  // even a used id or default name.
  for (const std::string& why :
       {checkEntity(draft.first, "first"), checkEntity(draft.second, "second"), checkKinds(draft)})
    if (!why.empty()) return R::failure(hostStatusE::invalidArgument, why);
  if (draft.reference) {
    const std::string why = checkEntity(*draft.reference, "reference");
    if (!why.empty()) return R::failure(hostStatusE::invalidArgument, why);
  }
  if (!std::isfinite(draft.value.value)) return R::failure(hostStatusE::invalidArgument, "The offset is not a number");
  if (!draft.name.empty() && findByName(draft.name))
    return R::failure(hostStatusE::invalidArgument, "A constraint named \"" + draft.name + "\" already exists");
  auto c = std::make_shared<hostAsmConstraintS>();
  // Ids only go up, so an id held for a removed constraint does not come to mean a later one.
  c->id = (*m_nextId)++;
  c->kind = draft.kind;
  c->name = draft.name.empty() ? defaultName(draft.kind) : draft.name;
  c->first = draft.first;
  c->second = draft.second;
  c->value = draft.value;
  // Settings that belong to one kind are dropped for the others, so no stray reference can make an
  // unrelated constraint depend on a further occurrence.
  c->solution = draft.kind == hostAsmKindE::angle ? draft.solution : hostAngleDirected;
  c->reference = draft.kind == hostAsmKindE::angle ? draft.reference : std::nullopt;
  c->insertAligned = draft.insertAligned;
  c->tangentInside = draft.kind == hostAsmKindE::tangent && draft.tangentInside;
  c->bias1 = draft.bias1;
  c->bias2 = draft.bias2;
  const hostAsmIdT id = c->id;
  insertAt(m_items.size(), std::move(c));
  return R::success(id);
}

// A changed record in place of the old one; entities and id stay.
void hostAsmConstraintSetC::replace(int index, hostAsmConstraintS record) {
  // old refers to the slot that is overwritten at the end, so the names must be settled first.
  // Callers make sure a new name is free. A new record is made instead of altering the shared one,
  // so anyone holding the old pointer still sees the old values.
  const hostAsmConstraintT& old = m_items[index];
  if (old->name != record.name) {
    m_names.erase(old->name);
    m_names[record.name] = record.id;
  }
  if (record.pending)
    m_pending.insert(record.id);
  else
    m_pending.erase(record.id);
  m_items[index] = std::make_shared<const hostAsmConstraintS>(std::move(record));
}

// The constraints left on the same occurrences are not marked pending: taking one away does not
// unsettle them.
hostStatusT hostAsmConstraintSetC::remove(hostAsmIdT id) {
  const int i = indexOf(id);
  if (i < 0) return hostFail(hostStatusE::deleted, "The constraint has been deleted");
  eraseAt(static_cast<size_t>(i));
  return hostOk();
}

// The flush gets a new id and a default flush name; the mate's name and limits are not carried
// over.
hostResultT<hostAsmIdT> hostAsmConstraintSetC::convertMateToFlush(hostAsmIdT mate, const hostAsmEntityS& first,
                                                                  const hostAsmEntityS& second,
                                                                  const hostAsmValueS& offset,
                                                                  std::optional<hostAsmVec3> bias1,
                                                                  std::optional<hostAsmVec3> bias2) {
  using R = hostResultT<hostAsmIdT>;
  const int i = indexOf(mate);
  if (i < 0) return R::failure(hostStatusE::deleted, "The constraint has been deleted");
  if (m_items[i]->kind != hostAsmKindE::mate)
    return R::failure(hostStatusE::invalidArgument, "Only a mate constraint converts to a flush");
  hostAsmDraftS d;
  d.kind = hostAsmKindE::flush;
  d.first = first;
  d.second = second;
  d.value = offset;
  d.bias1 = bias1;
  d.bias2 = bias2;
  // Checked and named as a new flush, then put in the mate's place.
  const hostAsmConstraintT old = m_items[i];
  // The mate goes first and its record is held in old, so that a draft refused by add can be
  // undone by putting it back at the same position.
  eraseAt(static_cast<size_t>(i));
  const auto r = add(d);
  if (!r) {
    insertAt(static_cast<size_t>(i), old);
    return r;
  }
  // add appends, so the new record is moved to the mate's position; the solver works in position
  // order, and the place can affect the result.
  const hostAsmConstraintT made = m_items.back();
  eraseAt(m_items.size() - 1);
  insertAt(static_cast<size_t>(i), made);
  return r;
}

hostStatusT hostAsmConstraintSetC::setName(hostAsmIdT id, std::string_view name) {
  const int i = indexOf(id);
  if (i < 0) return hostFail(hostStatusE::deleted, "The constraint has been deleted");
  if (name.empty()) return hostFail(hostStatusE::invalidArgument, "A constraint needs a name");
  const auto other = findByName(name);
  // Giving a constraint the name it already has is allowed. Renaming does not mark it pending, as
  // the geometry is untouched.
  if (other && other->id != id)
    return hostFail(hostStatusE::invalidArgument, "A constraint named \"" + std::string(name) + "\" already exists");
  hostAsmConstraintS c = *m_items[i];
  c.name = std::string(name);
  replace(i, std::move(c));
  return hostOk();
}

// Setting a limit does not enable it. A minimum above the maximum is accepted here; once both are
// enabled, targetValue yields nothing and the next solve marks the constraint in error.
hostStatusT hostAsmConstraintSetC::setParameter(hostAsmIdT id, hostAsmParameterE which, const hostAsmValueS& value) {
  const int i = indexOf(id);
  if (i < 0) return hostFail(hostStatusE::deleted, "The constraint has been deleted");
  if (!std::isfinite(value.value)) return hostFail(hostStatusE::invalidArgument, "The value is not a number");
  hostAsmConstraintS c = *m_items[i];
  switch (which) {
    case hostAsmParameterE::value: c.value = value; break;
    case hostAsmParameterE::minimum: c.limits.minimum = value; break;
    case hostAsmParameterE::maximum: c.limits.maximum = value; break;
  }
  c.pending = true;
  replace(i, std::move(c));
  return hostOk();
}

hostStatusT hostAsmConstraintSetC::setLimitEnabled(hostAsmIdT id, hostAsmParameterE which, bool enabled) {
  const int i = indexOf(id);
  if (i < 0) return hostFail(hostStatusE::deleted, "The constraint has been deleted");
  if (which == hostAsmParameterE::value) return hostFail(hostStatusE::invalidArgument, "Not a limit");
  hostAsmConstraintS c = *m_items[i];
  bool& flag = which == hostAsmParameterE::minimum ? c.limits.minimumEnabled : c.limits.maximumEnabled;
  hostAsmValueS& limit = which == hostAsmParameterE::minimum ? c.limits.minimum : c.limits.maximum;
  flag = enabled;
  // A limit enabled before it was ever set starts at the current value, so switching it on does
  // not move anything by itself: with value 5 the new minimum is 5. Disabling keeps the stored
  // limit.
  if (enabled && limit.expression.empty()) limit = c.value;
  c.pending = true;
  replace(i, std::move(c));
  return hostOk();
}

// Going through replace also takes the id off the pending list. An unknown id is ignored.
void hostAsmConstraintSetC::setSolved(hostAsmIdT id, int32_t health, bool biasUsed) {
  const int i = indexOf(id);
  if (i < 0) return;
  hostAsmConstraintS c = *m_items[i];
  c.health = health;
  c.pending = false;
  c.biasUsed = biasUsed;
  replace(i, std::move(c));
}

// ---- residuals and the solver ----

std::optional<hostAsmResidualS> hostAsmResidual(const hostAsmConstraintS& c, const hostAsmOccurrencesI& occurrences) {
  // None means an occurrence is absent; an infinite distance means the limits leave no value. The
  // second entity is always measured against the first, whichever of them relax moves.
  const auto p = place(c, occurrences);
  if (!p) return std::nullopt;
  const auto v = targetValue(c);
  if (!v) return hostAsmResidualS{std::numeric_limits<double>::infinity(), 0.0};
  const stepS s = evaluate(c.kind, c.solution, c.insertAligned, p->first, p->second, *v, p->ref ? &*p->ref : nullptr);
  return hostAsmResidualS{s.distance, s.angle};
}

namespace {

// One constraint's move in a pass: nothing when it holds or when neither side may move.
// Returns whether the bias points were used.
bool relax(const hostAsmConstraintS& c, hostAsmOccurrencesI& occ, bool useBias) {
  const auto p = place(c, occ);
  const auto v = targetValue(c);
  if (!p || !v || c.first.occurrence == c.second.occurrence) return false;
  // The second occurrence moves whenever it is free; the first moves only when the second is
  // grounded.
  const bool moveSecond = !p->b.grounded;
  if (!moveSecond && p->a.grounded) return false;
  const worldS& F = moveSecond ? p->first : p->second;
  const worldS& M = moveSecond ? p->second : p->first;
  // evaluate measures from F to M, so moving the first entity reverses the roles and, for the
  // signed relations, the value.
  const double value = moveSecond || !signFlipsWhenSwapped(c) ? *v : -*v;
  const stepS s = evaluate(c.kind, c.solution, c.insertAligned, F, M, value, p->ref ? &*p->ref : nullptr);
  const uint32_t moving = moveSecond ? c.second.occurrence : c.first.occurrence;
  const mat& before = moveSecond ? p->b.transformation : p->a.transformation;
  mat after = before;
  // Within tolerance the placement stays exactly as it was, so the comparison at the end sees no
  // change and rounding does not creep in pass after pass.
  if (!(s.distance < kTolerance && s.angle < kTolerance)) after = s.motion * before;

  // Bias points: slide the moving entity within the fixed plane so its bias point (or its own
  // point) lands over the fixed entity's bias point.
  bool biasUsed = false;
  if (useBias && isPlanar(F.kind) && (c.kind == hostAsmKindE::mate || c.kind == hostAsmKindE::flush)) {
    // Bias points belong to the entities, so they change roles along with them.
    const auto& fixedBias = moveSecond ? c.bias1 : c.bias2;
    const auto& movingBias = moveSecond ? c.bias2 : c.bias1;
    const hostAsmEntityS& movingEntity = moveSecond ? c.second : c.first;
    const mat& fixedT = moveSecond ? p->a.transformation : p->b.transformation;
    if (fixedBias) {
      const vec target = fixedT.mapPoint(*fixedBias);
      // Measured after the step above, because that motion has already carried the point along.
      const vec own = after.mapPoint(movingBias ? *movingBias : movingEntity.point);
      vec t = target - own;
      // Without its part along the normal the slide keeps the plane distance just reached: for
      // normal (0,0,1), (3,4,7) becomes (3,4,0).
      t = t - F.d * t.dot(F.d);
      after = translation(t) * after;
    }
    biasUsed = true;
  }
  if (!(after == before)) occ.setTransformation(moving, after);
  return biasUsed;
}

}  // namespace

// Gathers the constraints affected by pending ones, relaxes them one after another until those
// that can hold do, and then records health. Positions are all or nothing: without convergence
// each occurrence returns to its start. Every constraint of the group leaves the pending state
// either way.
hostAsmSolveReportS hostAsmSolvePending(hostAsmConstraintSetC& set, hostAsmOccurrencesI& occurrences) {
  hostAsmSolveReportS report;
  const auto& items = set.all();
  // An absent occurrence counts as not free, so the search does not continue through it.
  auto isFree = [&](uint32_t o) {
    const auto p = occurrences.placement(o);
    return p && !p->grounded;
  };

  // The pending constraints and all they reach through free occurrences, in creation order.
  std::vector<size_t> positions;
  std::unordered_set<hostAsmIdT> inGroup;
  std::vector<uint32_t> frontier;
  std::unordered_set<uint32_t> seen;
  auto reach = [&](hostAsmIdT id) {
    const int i = set.indexOf(id);
    // The insertion test stops loops of constraints from being followed for ever.
    if (i < 0 || !inGroup.insert(id).second) return;
    positions.push_back(static_cast<size_t>(i));
    // Grounded occurrences end the search, so two parts mated only to the same grounded base are
    // solved independently. If A is grounded, a pending A-B brings in B-C through B, but not A-D.
    for (uint32_t o : {items[i]->first.occurrence, items[i]->second.occurrence})
      if (!seen.count(o) && isFree(o)) {
        seen.insert(o);
        frontier.push_back(o);
      }
  };
  for (hostAsmIdT id : set.pending()) reach(id);
  while (!frontier.empty()) {
    const uint32_t o = frontier.back();
    frontier.pop_back();
    for (hostAsmIdT id : set.constraintsOf(o)) reach(id);
  }
  // The walk above meets constraints in hash order. Sorting matters because each relaxation builds
  // on the one before, so another order could end in other positions.
  std::sort(positions.begin(), positions.end());
  std::vector<hostAsmConstraintT> group;
  group.reserve(positions.size());
  for (size_t i : positions) group.push_back(items[i]);
  report.solved = group.size();
  if (group.empty()) return report;

  // Start positions of the free occurrences reached, used to go back on failure and to tell what
  // moved. Sorting gives the report a fixed order.
  std::vector<std::pair<uint32_t, mat>> start;
  for (uint32_t o : seen) start.emplace_back(o, occurrences.placement(o)->transformation);
  std::sort(start.begin(), start.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  // Constraints no motion can help (both sides grounded or in one occurrence, an occurrence the
  // assembly does not have, limits that leave no value) are in error when they do not hold, but
  // they do not keep the others from converging.
  std::vector<hostAsmConstraintT> movable;
  for (const auto& c : group) {
    const auto a = occurrences.placement(c->first.occurrence);
    const auto b = occurrences.placement(c->second.occurrence);
    if (a && b && (!a->grounded || !b->grounded) && c->first.occurrence != c->second.occurrence &&
        targetValue(*c) && (!c->reference || occurrences.placement(c->reference->occurrence)))
      movable.push_back(c);
  }
  // True for an empty list, so a group with only hopeless constraints counts as converged.
  auto allHold = [&] {
    for (const auto& c : movable) {
      const auto r = hostAsmResidual(*c, occurrences);
      if (!r || !r->holds(kTolerance)) return false;
    }
    return true;
  };

  std::unordered_map<hostAsmIdT, bool> biasUsed;
  for (const auto& c : group) biasUsed[c->id] = c->biasUsed;
  // Bias points act on a constraint's first solve, also when it already holds.
  const bool biasDue = std::any_of(group.begin(), group.end(), [](const hostAsmConstraintT& c) {
    return c->pending && !c->biasUsed && (c->bias1 || c->bias2);
  });
  // A due bias point forces at least one pass, even if everything holds already.
  report.converged = !biasDue && allHold();
  while (!report.converged && report.passes < kMaxPasses) {
    ++report.passes;
    for (const auto& c : group) {
      // Only the first pass applies bias points; later passes are free to settle the other
      // constraints.
      const bool useBias = report.passes == 1 && c->pending && !c->biasUsed && (c->bias1 || c->bias2);
      if (relax(*c, occurrences, useBias)) biasUsed[c->id] = true;
    }
    report.converged = allHold();
  }
  if (!report.converged) {
    for (const auto& [o, t] : start) occurrences.setTransformation(o, t);
  } else {
    // Compared with the start, so an occurrence that was moved and came back exactly is not
    // reported.
    for (const auto& [o, t] : start)
      if (!(occurrences.placement(o)->transformation == t)) report.moved.push_back(o);
  }
  for (const auto& c : group) {
    // Measured after any return to the start, so health describes the positions actually left: a
    // constraint that holds there is fine even if the group did not converge.
    const auto r = hostAsmResidual(*c, occurrences);
    // After a failure the old bias flag is kept, since the slide was undone with the rest; the
    // bias point is then due again once the constraint is next pending. c is still the record from
    // before this call, as setSolved puts a new one in the set.
    set.setSolved(c->id, r && r->holds(kTolerance) ? hostHealthOk : hostHealthError,
                  report.converged ? biasUsed[c->id] : c->biasUsed);
  }
  return report;
}

hostAsmSolveReportS hostAsmUpdate(hostAsmConstraintSetC& set, hostAsmOccurrencesI& occurrences, bool deferUpdates) {
  // Deferring leaves the pending marks in place, so a later call without it solves everything
  // gathered meanwhile.
  if (deferUpdates) return {};
  return hostAsmSolvePending(set, occurrences);
}
