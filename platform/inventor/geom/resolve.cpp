// Features' inputs read from the part model into values, and their exact signature.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "platform/inventor/geom/occt.h"
#include "platform/inventor/geom/shapeimpl.h"

namespace {

// Patterns: elements closer than this (cm, or turns of a circular pattern) lie on one another; the
// most elements one pattern may have.
constexpr double kCoincident = 1e-9;
// A double, so that the product of the counts is tested before they are cast to int32_t, which a
// huge count would overflow.
constexpr double kMostElements = 10000;

// Hexadecimal notation keeps each bit of the value. 0.1 + 0.2 and 0.3 get different texts here,
// while a short decimal form would make them equal and hide a change.
void put(std::string& s, double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%a,", v);
  s += buf;
}
void put(std::string& s, const hostVec3& v) {
  put(s, v.x);
  put(s, v.y);
  put(s, v.z);
}
void put(std::string& s, const hostVec2& v) {
  put(s, v.x);
  put(s, v.y);
}
// Callers cast ids, enums and flags to long, since other integer types would be ambiguous between
// this overload and the one for double.
void put(std::string& s, long v) { s += std::to_string(v) + ","; }

// The semicolon ends each curve's point list and the bracket ends the profile, so lists of
// different lengths cannot run into one another.
void put(std::string& s, const hostResolvedProfileS& p) {
  s += "P(";
  put(s, p.frame.origin);
  put(s, p.frame.xAxis);
  put(s, p.frame.yAxis);
  for (const hostResolvedCurveS& c : p.curves) {
    put(s, static_cast<long>(c.kind));
    put(s, static_cast<long>(c.clockwise));
    put(s, c.radius);
    for (const hostVec2& q : c.points) put(s, q);
    s += ";";
  }
  s += ")";
}

// The profile's curves: its entity list, or every non-construction curve of its sketch.
bool resolveProfile(const hostPartModelC& part, hostIdT profileId, hostResolvedProfileS& out, std::string& error) {
  // A missing profile skips the sketch lookup, so both losses end in the same error.
  const hostProfileS* profile = part.profile(profileId);
  const hostSketchS* sketch = profile ? part.sketch(profile->sketch) : nullptr;
  if (!sketch) {
    error = "its profile or sketch was deleted";
    return false;
  }
  const auto frame = part.sketchFrame(sketch->id);
  if (!frame) {
    error = "its sketch plane is gone";
    return false;
  }
  out.frame = frame.value;
  // Points and construction curves are dropped even when the profile lists them by id.
  auto add = [&](const hostSketchEntityS& e) {
    if (e.kind == hostSketchEntityKindE::point || e.construction) return;
    hostResolvedCurveS c;
    c.kind = e.kind;
    c.radius = e.radius;
    c.clockwise = e.clockwise;
    // A missing point is skipped without an error here; the curve then has too few points, and
    // makeCurve in profile.cpp rejects it.
    for (hostIdT p : e.points) {
      const hostSketchEntityS* pe = sketch->entity(p);
      if (pe) c.points.push_back(pe->position);
    }
    out.curves.push_back(std::move(c));
  };
  // An empty list stands for the whole sketch, so curves added to the sketch later join the
  // profile.
  if (profile->entities.empty()) {
    for (const auto& e : sketch->entities) add(*e);
  } else {
    for (hostIdT id : profile->entities) {
      const hostSketchEntityS* e = sketch->entity(id);
      if (!e) {
        error = "a curve of its profile was deleted";
        return false;
      }
      add(*e);
    }
  }
  return true;
}

// On failure `out` keeps its value and `error` carries the model's own message.
bool resolveParameter(const hostPartModelC& part, hostIdT id, double& out, std::string& error) {
  const auto v = part.parameterValue(id);
  if (!v) {
    error = "a parameter does not evaluate: " + v.message;
    return false;
  }
  out = v.value;
  return true;
}

// A work axis takes precedence over the stored origin and direction. The direction comes out with
// length 1, so that a spacing multiplied by it is a true distance, and is turned round when
// `natural` is false.
bool resolvePatternAxis(const hostPartModelC& part, const hostPatternAxisS& a, bool natural, hostVec3& origin,
                        hostVec3& direction, std::string& error) {
  origin = a.origin;
  direction = a.direction;
  if (a.workAxis) {
    const auto w = part.workAxis(a.workAxis);
    if (!w) {
      error = "its axis was deleted";
      return false;
    }
    origin = w.value.origin;
    direction = w.value.xAxis;
  }
  // Written as a negated comparison so that a NaN length fails too.
  if (!(direction.length() > 1e-12)) {
    error = "its direction is not an axis";
    return false;
  }
  direction = direction.normalized();
  if (!natural) direction = direction * -1.0;
  return true;
}

// Parents and element placements: rotations about the axis by (i - 1) steps, or the grid's
// translations, skipping element 1 (the parents themselves) and the suppressed ones.
void resolvePattern(const hostPartModelC& part, const hostFeatureS& f, hostResolvedFeatureS& r) {
  // Failure is reported only through this text: each early return below sets it first, directly or
  // through a helper.
  std::string& e = r.error;
  for (hostIdT p : f.parents)
    if (!part.feature(p)) {
      e = "a feature it repeats was deleted";
      return;
    }
  r.parents = f.parents;
  const bool circular = f.kind == hostFeatureKindE::circularPattern;
  // A second direction exists only when its count parameter is set; otherwise its count stays 1
  // and the grid is a single row.
  const int directions = !circular && f.count[1] ? 2 : 1;
  double count[2] = {1, 1}, spacing[2] = {0, 0};
  hostVec3 origin[2], direction[2];
  for (int d = 0; d < directions; ++d) {
    if (!resolveParameter(part, f.count[d], count[d], e) || !resolveParameter(part, f.spacing[d], spacing[d], e)) return;
    if (!resolvePatternAxis(part, f.patternAxes[d], f.natural[d], origin[d], direction[d], e)) return;
    // Parameters are doubles: 2.6 gives 3 elements, while 0.4 gives 0 and is refused below, as is
    // NaN.
    count[d] = std::round(count[d]);
    if (!(count[d] >= 1)) {
      e = "its count is below 1";
      return;
    }
    // A fitted spacing is the whole length, shared among the gaps: 5 elements over 20 cm lie 5 cm
    // apart. A count of 1 has no gap and would divide by zero.
    if (f.spacingKind[d] == hostPatternSpacingFitted && count[d] > 1) spacing[d] /= count[d] - 1;
    // Elements one on another would make a boolean of coincident tools.
    if (!circular && count[d] > 1 && !(std::fabs(spacing[d]) > kCoincident)) {
      e = "its elements lie on one another";
      return;
    }
  }
  // Each element is an operand of the pattern's boolean.
  if (!(count[0] * count[1] <= kMostElements)) {
    e = "it has more than " + std::to_string(static_cast<int>(kMostElements)) + " elements";
    return;
  }
  // The binary search needs suppressedElements in ascending order.
  auto suppressed = [&](int32_t i) {
    return std::binary_search(f.suppressedElements.begin(), f.suppressedElements.end(), i);
  };
  if (circular) {
    r.axisOrigin = origin[0];
    r.axisDirection = direction[0];
    double step = spacing[0];
    // Over a full turn the last element must not land on the first, so the angle is divided by the
    // count: 6 elements stand 60 degrees apart. Over a smaller angle both ends are occupied: 4
    // elements within 90 degrees stand 30 apart.
    if (f.fitWithin && count[0] > 1)
      step = std::fabs(spacing[0] - 2 * std::numbers::pi) < 1e-9 ? spacing[0] / count[0] : spacing[0] / (count[0] - 1);
    for (int32_t i = 2; i <= static_cast<int32_t>(count[0]); ++i) {
      // A whole number of turns puts the element on the first one: at steps of 90 degrees, the
      // fifth has turned once. As the steps are equal, comparing with the first element finds each
      // coinciding pair. Suppressed elements are tested too.
      const double turns = step * (i - 1) / (2 * std::numbers::pi);
      if (!(std::fabs(turns - std::round(turns)) > kCoincident)) {
        e = "its elements lie on one another";
        return;
      }
      // The element keeps its own number, so suppressing one does not renumber those after it.
      if (!suppressed(i)) r.elements.push_back({i, {}, step * (i - 1)});
    }
    return;
  }
  const int32_t n1 = static_cast<int32_t>(count[0]), n2 = static_cast<int32_t>(count[1]);
  for (int32_t j = 0; j < n2; ++j)
    for (int32_t i = 0; i < n1; ++i) {
      // Numbers run along the first direction, then the second: with n1 = 3, the element at i = 1,
      // j = 1 is number 5.
      const int32_t index = i + n1 * j + 1;
      if (index == 1 || suppressed(index)) continue;
      hostVec3 t = direction[0] * (spacing[0] * i);
      // The second direction was resolved only when there are two.
      if (directions == 2) t = t + direction[1] * (spacing[1] * j);
      r.elements.push_back({index, t, 0.0});
    }
}

}  // namespace

// Writes the resolved values in a fixed order as one text. The kernel reuses a built tool while
// this text stays equal, so a new field that affects the shape must be added here, or a stale tool
// would be kept.
std::string hostResolvedFeatureS::signature() const {
  std::string s;
  put(s, static_cast<long>(id));
  put(s, static_cast<long>(kind));
  put(s, static_cast<long>(operation));
  put(s, static_cast<long>(suppressed));
  // With the error included, a feature that starts or stops failing gets another signature.
  s += error + "|";
  put(s, profile);
  put(s, distance);
  put(s, taper);
  put(s, static_cast<long>(direction));
  put(s, axisOrigin);
  put(s, axisDirection);
  put(s, static_cast<long>(fullRevolution));
  put(s, angle);
  for (const hostResolvedSectionS& sec : sections) {
    put(s, static_cast<long>(sec.isPoint));
    put(s, sec.point);
    put(s, sec.profile);
  }
  put(s, static_cast<long>(ruled));
  for (uint32_t e : edges) put(s, static_cast<long>(e));
  put(s, distance2);
  put(s, static_cast<long>(referenceFace));
  // A body enters by its serial, not its geometry; 0 stands for a null one.
  for (const hostShapeT& b : bodies) s += "B" + std::to_string(b ? b->serial : 0) + ",";
  // holes and threads
  put(s, static_cast<long>(holeKind));
  for (const hostVec3& p : holePoints) put(s, p);
  s += ";";
  put(s, holeDirection);
  for (double v : {holeDiameter, holeDepth, boreDiameter, boreDepth, sinkDiameter, sinkAngle, tipAngle}) put(s, v);
  // The thread's fields are written only when there is one, between marks of their own.
  if (thread) {
    s += "T(" + thread->table + "|" + thread->designation + "|" + thread->threadClass + "|";
    put(s, static_cast<long>(thread->internal));
    put(s, static_cast<long>(thread->rightHanded));
    put(s, static_cast<long>(thread->fullLength));
    put(s, thread->length);
    put(s, thread->offset);
    s += ")";
  }
  put(s, static_cast<long>(threadFace));
  put(s, static_cast<long>(threadEdge));
  for (hostIdT p : parents) put(s, static_cast<long>(p));
  // Suppressed elements show by their absence, so suppressing one changes the signature.
  for (const elementS& e : elements) {
    put(s, static_cast<long>(e.index));
    put(s, e.translation);
    put(s, e.angle);
  }
  return s;
}

// Copies the plain settings, then reads what the feature's kind needs. The first problem ends the
// reading: the result then carries `error`, and its later values keep their defaults, so callers
// must look at `error` before using them.
hostResolvedFeatureS hostResolveFeature(const hostPartModelC& part, const hostFeatureS& f) {
  hostResolvedFeatureS r;
  r.id = f.id;
  r.kind = f.kind;
  r.operation = f.operation;
  r.suppressed = f.suppressed;
  r.direction = f.direction;
  r.fullRevolution = f.fullRevolution;
  r.ruled = f.ruled;
  // A suppressed feature reads no inputs, so deleted ones give no error and parameter changes do
  // not alter its signature.
  if (f.suppressed) return r;
  std::string& e = r.error;
  switch (f.kind) {
    case hostFeatureKindE::extrude:
      if (!resolveProfile(part, f.profile, r.profile, e)) break;
      if (!resolveParameter(part, f.distance, r.distance, e)) break;
      // The taper is optional: without a parameter id the default stays.
      if (f.taper && !resolveParameter(part, f.taper, r.taper, e)) break;
      break;
    case hostFeatureKindE::revolve: {
      if (!resolveProfile(part, f.profile, r.profile, e)) break;
      // A full revolution needs no angle, so its parameter is not evaluated.
      if (!f.fullRevolution && !resolveParameter(part, f.angle, r.angle, e)) break;
      if (f.axis.workAxis) {
        const auto a = part.workAxis(f.axis.workAxis);
        if (!a) {
          e = "its axis was deleted";
          break;
        }
        r.axisOrigin = a.value.origin;
        r.axisDirection = a.value.xAxis;
      } else {
        const hostSketchS* k = part.sketch(f.axis.sketch);
        const hostSketchEntityS* line = k ? k->entity(f.axis.entity) : nullptr;
        // Covers a deleted sketch, a deleted line and an entity that is not a two-point line.
        if (!line || line->points.size() != 2) {
          e = "its axis was deleted";
          break;
        }
        const auto p0 = part.sketchToModel(k->id, k->entity(line->points[0])->position);
        const auto p1 = part.sketchToModel(k->id, k->entity(line->points[1])->position);
        r.axisOrigin = p0.value;
        // The axis runs from the line's first point to its second, so their order sets its
        // direction.
        r.axisDirection = (p1.value - p0.value).normalized();
      }
      break;
    }
    case hostFeatureKindE::base:
      r.bodies = f.bodies;
      break;
    case hostFeatureKindE::loft:
      // Sections keep the feature's order. A break inside this loop leaves only the loop; the
      // error already set marks the feature as failed, and the sections read so far stay in the
      // result.
      for (const hostLoftSectionS& s : f.sections) {
        hostResolvedSectionS sec;
        if (s.profile) {
          if (!resolveProfile(part, s.profile, sec.profile, e)) break;
        } else if (s.sketchPoint) {
          // Parametric parts: a sketch point section, where its sketch puts it now.
          const auto at = part.sketchPointPosition(s.sketch, s.sketchPoint);
          const auto p = part.sketchToModel(s.sketch, at.value);
          if (!at || !p) {
            e = "a section point was deleted";
            break;
          }
          sec.isPoint = true;
          sec.point = p.value;
        } else {
          const auto p = part.workPoint(s.workPoint);
          if (!p) {
            e = "a section point was deleted";
            break;
          }
          sec.isPoint = true;
          sec.point = p.value;
        }
        r.sections.push_back(std::move(sec));
      }
      break;
    case hostFeatureKindE::fillet:
    case hostFeatureKindE::chamfer:
      r.edges = f.edges;
      r.referenceFace = f.referenceFace;
      if (!resolveParameter(part, f.size, r.distance, e)) break;
      // The second size is read only when it has a parameter; otherwise distance2 keeps its
      // default.
      if (f.size2 && !resolveParameter(part, f.size2, r.distance2, e)) break;
      break;
    case hostFeatureKindE::hole: {
      r.holeKind = f.holeKind;
      r.holePoints = f.holePoints;
      r.holeDirection = f.holeDirection;
      r.thread = f.thread;
      // Pairs each parameter with the value it fills, in reading order. Dimensions without a
      // parameter are skipped and keep their defaults, and the first that fails to evaluate stops
      // the loop.
      const std::pair<hostIdT, double*> dims[] = {{f.holeDiameter, &r.holeDiameter}, {f.holeDepth, &r.holeDepth},
                                                  {f.boreDiameter, &r.boreDiameter}, {f.boreDepth, &r.boreDepth},
                                                  {f.sinkDiameter, &r.sinkDiameter}, {f.sinkAngle, &r.sinkAngle},
                                                  {f.tipAngle, &r.tipAngle}};
      for (const auto& [param, value] : dims)
        if (param && !resolveParameter(part, param, *value, e)) break;
      break;
    }
    case hostFeatureKindE::thread:
      r.thread = f.thread;
      r.threadFace = f.threadFace;
      r.threadEdge = f.threadEdge;
      break;
    case hostFeatureKindE::circularPattern:
    case hostFeatureKindE::rectangularPattern: resolvePattern(part, f, r); break;
  }
  return r;
}
