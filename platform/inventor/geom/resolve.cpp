// Features' inputs read from the part model into values, and their exact signature.
#include <cstdio>

#include "platform/inventor/geom/occt.h"
#include "platform/inventor/geom/shapeimpl.h"

namespace {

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
void put(std::string& s, long v) { s += std::to_string(v) + ","; }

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
  auto add = [&](const hostSketchEntityS& e) {
    if (e.kind == hostSketchEntityKindE::point || e.construction) return;
    hostResolvedCurveS c;
    c.kind = e.kind;
    c.radius = e.radius;
    c.clockwise = e.clockwise;
    for (hostIdT p : e.points) {
      const hostSketchEntityS* pe = sketch->entity(p);
      if (pe) c.points.push_back(pe->position);
    }
    out.curves.push_back(std::move(c));
  };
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

bool resolveParameter(const hostPartModelC& part, hostIdT id, double& out, std::string& error) {
  const auto v = part.parameterValue(id);
  if (!v) {
    error = "a parameter does not evaluate: " + v.message;
    return false;
  }
  out = v.value;
  return true;
}

}  // namespace

std::string hostResolvedFeatureS::signature() const {
  std::string s;
  put(s, static_cast<long>(id));
  put(s, static_cast<long>(kind));
  put(s, static_cast<long>(operation));
  put(s, static_cast<long>(suppressed));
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
  for (const hostShapeT& b : bodies) s += "B" + std::to_string(b ? b->serial : 0) + ",";
  // holes and threads
  put(s, static_cast<long>(holeKind));
  for (const hostVec3& p : holePoints) put(s, p);
  s += ";";
  put(s, holeDirection);
  for (double v : {holeDiameter, holeDepth, boreDiameter, boreDepth, sinkDiameter, sinkAngle, tipAngle}) put(s, v);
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
  return s;
}

hostResolvedFeatureS hostResolveFeature(const hostPartModelC& part, const hostFeatureS& f) {
  hostResolvedFeatureS r;
  r.id = f.id;
  r.kind = f.kind;
  r.operation = f.operation;
  r.suppressed = f.suppressed;
  r.direction = f.direction;
  r.fullRevolution = f.fullRevolution;
  r.ruled = f.ruled;
  if (f.suppressed) return r;
  std::string& e = r.error;
  switch (f.kind) {
    case hostFeatureKindE::extrude:
      if (!resolveProfile(part, f.profile, r.profile, e)) break;
      if (!resolveParameter(part, f.distance, r.distance, e)) break;
      if (f.taper && !resolveParameter(part, f.taper, r.taper, e)) break;
      break;
    case hostFeatureKindE::revolve: {
      if (!resolveProfile(part, f.profile, r.profile, e)) break;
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
        if (!line || line->points.size() != 2) {
          e = "its axis was deleted";
          break;
        }
        const auto p0 = part.sketchToModel(k->id, k->entity(line->points[0])->position);
        const auto p1 = part.sketchToModel(k->id, k->entity(line->points[1])->position);
        r.axisOrigin = p0.value;
        r.axisDirection = (p1.value - p0.value).normalized();
      }
      break;
    }
    case hostFeatureKindE::base:
      r.bodies = f.bodies;
      break;
    case hostFeatureKindE::loft:
      for (const hostLoftSectionS& s : f.sections) {
        hostResolvedSectionS sec;
        if (s.profile) {
          if (!resolveProfile(part, s.profile, sec.profile, e)) break;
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
      if (f.size2 && !resolveParameter(part, f.size2, r.distance2, e)) break;
      break;
    case hostFeatureKindE::hole: {
      r.holeKind = f.holeKind;
      r.holePoints = f.holePoints;
      r.holeDirection = f.holeDirection;
      r.thread = f.thread;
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
  }
  return r;
}
