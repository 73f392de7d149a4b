#pragma once
// Inside the OCCT kernel: conversions between our values and OCCT's, the features' inputs resolved
// from the part model into plain values, and the builders of each feature kind's tool solid.
#include <gp_Ax1.hxx>
#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec.hxx>
#include <StdFail_NotDone.hxx>
#include <TopoDS_Shape.hxx>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/inventor/kernel/partmodel.h"
#include "platform/inventor/kernel/status.h"

inline gp_Pnt hostToPnt(const hostVec3& v) { return gp_Pnt(v.x, v.y, v.z); }
inline gp_Vec hostToVec(const hostVec3& v) { return gp_Vec(v.x, v.y, v.z); }
inline hostVec3 hostFromPnt(const gp_Pnt& p) { return {p.X(), p.Y(), p.Z()}; }
inline hostVec3 hostFromXyz(const gp_XYZ& p) { return {p.X(), p.Y(), p.Z()}; }
inline hostVec3 hostFromDir(const gp_Dir& d) { return {d.X(), d.Y(), d.Z()}; }

// What a maker (BRepBuilderAPI_*, BRepPrimAPI_*, BRepOffsetAPI_*) built. The geometry library's
// release build leaves out its own checks, so a maker that failed hands out a null shape, which
// the next algorithm dereferences: every result is taken through here, which raises
// StdFail_NotDone with `what` instead.
template <class MakerT>
TopoDS_Shape hostMade(MakerT&& maker, const char* what) {
  if (!maker.IsDone()) throw StdFail_NotDone(what);
  TopoDS_Shape s = maker.Shape();
  if (s.IsNull()) throw StdFail_NotDone(what);
  return s;
}

// A sketch curve with its points in sketch coordinates: line (start, end), arc (centre, start,
// end), circle (centre), spline (fit points).
struct hostResolvedCurveS {
  hostSketchEntityKindE kind = hostSketchEntityKindE::line;
  std::vector<hostVec2> points;
  double radius = 0.0;
  bool clockwise = false;
};

struct hostResolvedProfileS {
  hostFrameS frame;
  std::vector<hostResolvedCurveS> curves;
};

struct hostResolvedSectionS {
  bool isPoint = false;
  hostVec3 point{};
  hostResolvedProfileS profile;
};

// Everything a feature's geometry depends on, as values. Two features with equal signatures build
// the same tool; `error` set: the inputs could not be resolved and the feature is in error.
struct hostResolvedFeatureS {
  hostIdT id = 0;
  hostFeatureKindE kind = hostFeatureKindE::extrude;
  int32_t operation = 0;
  bool suppressed = false;
  std::string error;
  hostResolvedProfileS profile;
  double distance = 0.0;
  double taper = 0.0;
  int32_t direction = 0;
  hostVec3 axisOrigin{};
  hostVec3 axisDirection{};
  bool fullRevolution = false;
  double angle = 0.0;
  std::vector<hostResolvedSectionS> sections;
  bool ruled = false;
  // fillet, chamfer: `distance` holds the radius or first distance
  std::vector<uint32_t> edges;
  double distance2 = 0.0;
  uint32_t referenceFace = 0;
  // non-parametric base
  std::vector<hostShapeT> bodies;
  // hole: points and direction in model space, dimensions in cm and radians (tipAngle 0: flat)
  hostHoleKindE holeKind = hostHoleKindE::drilled;
  std::vector<hostVec3> holePoints;
  hostVec3 holeDirection{};
  double holeDiameter = 0.0, holeDepth = 0.0, boreDiameter = 0.0, boreDepth = 0.0, sinkDiameter = 0.0,
         sinkAngle = 0.0, tipAngle = 0.0;
  std::optional<hostThreadS> thread;  // tapped hole; thread feature
  // thread feature
  uint32_t threadFace = 0, threadEdge = 0;
  // patterns: the parents and each element to replay them at (not the first, not suppressed)
  struct elementS {
    int32_t index = 0;       // 1-based
    hostVec3 translation{};  // rectangular
    double angle = 0.0;      // circular: about axisOrigin/axisDirection
  };
  std::vector<hostIdT> parents;
  std::vector<elementS> elements;

  // Exact text of all the values above (doubles in hexadecimal).
  std::string signature() const;
};

hostResolvedFeatureS hostResolveFeature(const hostPartModelC& part, const hostFeatureS& feature);

// The faces (with holes) of a profile's closed loops, placed in model space; invalidArgument when
// it has no curve ("the profile is empty") or no closed loop ("the profile is not closed").
hostResultT<TopoDS_Shape> hostBuildProfileFaces(const hostResolvedProfileS& profile);
// The outer wire of a profile (one region) for lofts.
hostResultT<TopoDS_Shape> hostBuildProfileWire(const hostResolvedProfileS& profile);

// A feature's own solid, with names for the faces a sweep generated, after what generated them:
// "side<r>.<e>" from edge e of profile region r, "start<r>" and "end<r>" for its caps (1-based).
// Faces without a name are named by their position in the solid.
struct hostToolS {
  TopoDS_Shape shape;
  std::vector<std::pair<TopoDS_Shape, std::string>> faceNames;
  // Faces that carry a thread (a tapped hole's drill cylinders): the kernel records the thread on
  // the body's face each one becomes.
  std::vector<std::pair<TopoDS_Shape, hostThreadS>> threads;
};

// Tool solids, one feature kind each; failed with a reason when OCCT cannot build them.
hostResultT<hostToolS> hostBuildExtrudeTool(const hostResolvedFeatureS& feature);
hostResultT<hostToolS> hostBuildRevolveTool(const hostResolvedFeatureS& feature);
hostResultT<hostToolS> hostBuildLoftTool(const hostResolvedFeatureS& feature);

// A hole's tool: for each point its half-section revolved about the axis (drill cylinder
// "p<k>.bore", flat "p<k>.bottom" or pointed "p<k>.tip", counterbore "p<k>.cbore" and its floor
// "p<k>.cboreFloor", countersink "p<k>.csink", the cap on the face "p<k>.top"), one solid per point
// in a compound; a tapped hole's threads on the bore faces.
hostResultT<hostToolS> hostBuildHoleTool(const hostResolvedFeatureS& feature);
// Whether each solid of a hole's tool meets the body (boxes first, then distance): failed with a
// description the host's user understands when one does not.
hostStatusT hostCheckToolMeetsBody(const TopoDS_Shape& tool, const TopoDS_Shape& body);
// Whether every tool of a hole (each placement point's) meets the body, a tool only touching it
// counting as a miss; failed with the hole's description otherwise.
hostStatusT hostCheckHoleMeetsBody(const hostResolvedFeatureS& hole, const TopoDS_Shape& tool, const TopoDS_Shape& body);
// A tool moved by `placement` (a copy), its face names prefixed with `prefix` and its threads kept on
// the moved faces: a pattern's instance of a parent's tool.
hostToolS hostMovedTool(const hostToolS& tool, const gp_Trsf& placement, const std::string& prefix);
