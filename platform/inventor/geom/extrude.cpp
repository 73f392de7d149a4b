// Extrusion by a distance: a prism along the sketch normal, or with a taper a ruled loft from each
// loop to its offset at the far end.
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepOffsetAPI_MakeOffset.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>

#include <cmath>

#include "platform/inventor/geom/bound.h"
#include "platform/inventor/geom/occt.h"
#include "platform/inventor/geom/sweepnames.h"

namespace {

// Builds the solid of an extrusion feature from its sketch profile. hostBuildExtrudeTool makes the
// profile's faces and, without a taper, sweeps them in one prism and names the result's faces.
// With a taper, each loop goes through offsetWire and taperedLoop to become a loft, tapered cuts
// the hole lofts from the outer one, and combined joins the solids of several faces. Every loft
// and every boolean on that route has a time limit of its own, so the limit does not cover the
// feature as a whole.
TopoDS_Shape moved(const TopoDS_Shape& s, const gp_Vec& v) {
  gp_Trsf t;
  t.SetTranslation(v);
  return hostMade(BRepBuilderAPI_Transform(s, t, true), "the profile cannot be moved");
}

// The wire offset in its plane by `distance` (positive: outward for an outer loop) and moved by
// `shift`; null when the offset vanishes.
TopoDS_Wire offsetWire(const TopoDS_Wire& wire, double distance, const gp_Vec& shift) {
  // So small an offset leaves the loop as it is, and only the shift is applied.
  if (std::fabs(distance) < 1e-12) return TopoDS::Wire(moved(wire, shift));
  const TopoDS_Face face = TopoDS::Face(hostMade(BRepBuilderAPI_MakeFace(wire, true), "a loop is not a face"));
  // Intersection joins extend neighbouring edges until they meet instead of rounding the corners
  // with arcs. A square stays a square, and the loft can pair its edges with those of the
  // original.
  BRepOffsetAPI_MakeOffset off(face, GeomAbs_Intersection);
  off.Perform(distance);
  if (!off.IsDone() || off.Shape().IsNull()) return {};
  for (TopExp_Explorer ex(off.Shape(), TopAbs_WIRE); ex.More(); ex.Next())
    return TopoDS::Wire(moved(ex.Current(), shift));
  return {};
}

// The tapered solid's pieces cut or joined, under the kernel's bound.
hostResultT<TopoDS_Shape> combined(int32_t operation, const TopoDS_Shape& a, const TopoDS_Shape& b) {
  TopTools_ListOfShape arguments, tools;
  arguments.Append(a);
  tools.Append(b);
  const hostBooleanS op = hostBoolean(operation, arguments, tools, "the tapered extrusion");
  if (!op) return hostResultT<TopoDS_Shape>::failure(hostStatusE::failed, op.why);
  return hostResultT<TopoDS_Shape>::success(op.op->Shape());
}

// A loop tapered over `length` along `dir` (unit): a ruled loft from the counter-clockwise wire to
// its offset by length·tan(taper) (positive: growing).
hostResultT<TopoDS_Shape> taperedLoop(const TopoDS_Wire& wire, const gp_Vec& dir, double length, double taper) {
  using resultT = hostResultT<TopoDS_Shape>;
  // The taper is in radians. Over a length of 10, a taper of 0.1 moves the loop outward by about
  // 1.003; with -0.1 it moves inward by as much, which leaves nothing of a 2 by 2 square, and the
  // null wire becomes the failure below.
  const TopoDS_Wire far = offsetWire(wire, length * std::tan(taper), dir * length);
  if (far.IsNull()) return resultT::failure(hostStatusE::failed, "the taper closes the profile before the distance");
  // The first flag asks for a solid closed at both ends, the second for straight ruled sides
  // between the two loops.
  BRepOffsetAPI_ThruSections loft(true, true);
  loft.AddWire(wire);
  loft.AddWire(far);
  hostKernelBoundC bound;
  loft.Build(bound.range());
  if (bound.expired()) return resultT::failure(hostStatusE::failed, hostKernelGaveUp("the tapered side"));
  if (!loft.IsDone() || loft.Shape().IsNull())
    return resultT::failure(hostStatusE::failed, "the tapered side could not be built");
  return resultT::success(loft.Shape());
}

hostResultT<TopoDS_Shape> tapered(const TopoDS_Shape& faces, const gp_Vec& dir, double length, double taper) {
  using resultT = hostResultT<TopoDS_Shape>;
  TopoDS_Shape result;
  for (TopExp_Explorer ex(faces, TopAbs_FACE); ex.More(); ex.Next()) {
    // The outer loop first, so holes cut from it.
    const TopoDS_Face f = TopoDS::Face(ex.Current());
    auto outer = taperedLoop(BRepTools::OuterWire(f), dir, length, taper);
    if (!outer) return outer;
    TopoDS_Shape solid = outer.value;
    // Holes run against the outer loop, so each is reversed into the counter-clockwise order
    // taperedLoop expects, and its taper changes sign. Where the outer loop grows by 1.003, a hole
    // closes in by 1.003; one that closes before the full length fails the whole extrusion.
    for (TopExp_Explorer w(f, TopAbs_WIRE); w.More(); w.Next()) {
      if (w.Current().IsSame(BRepTools::OuterWire(f))) continue;
      // A hole shrinks where the material grows.
      auto cutter = taperedLoop(TopoDS::Wire(w.Current().Reversed()), dir, length, -taper);
      if (!cutter) return cutter;
      auto cut = combined(hostOperationCut, solid, cutter.value);
      if (!cut) return cut;
      solid = cut.value;
    }
    // The first face's solid starts the result, and later ones are joined to it.
    if (result.IsNull()) {
      result = solid;
      continue;
    }
    auto joined = combined(hostOperationJoin, result, solid);
    if (!joined) return joined;
    result = joined.value;
  }
  if (result.IsNull()) return resultT::failure(hostStatusE::invalidArgument, "the profile has no face");
  return resultT::success(result);
}

}  // namespace

hostResultT<hostToolS> hostBuildExtrudeTool(const hostResolvedFeatureS& f) {
  using resultT = hostResultT<hostToolS>;
  auto faces = hostBuildProfileFaces(f.profile);
  if (!faces) return resultT::failure(faces.status, faces.message);
  const gp_Vec normal = hostToVec(f.profile.frame.normal());
  const double d = f.distance;
  try {
    hostToolS tool;
    if (f.taper == 0.0) {
      TopoDS_Shape section = faces.value;
      gp_Vec sweep = normal * d;
      if (f.direction == hostDirectionNegative) sweep = normal * -d;
      // The section is moved back by half the distance and then swept by all of it: a distance of
      // 10 runs from -5 to 5 about the sketch plane.
      if (f.direction == hostDirectionSymmetric) section = moved(section, normal * (-d / 2));
      BRepPrimAPI_MakePrism prism(section, sweep);
      if (!prism.IsDone() || prism.Shape().IsNull()) return resultT::failure(hostStatusE::failed, "the extrusion failed");
      tool.shape = prism.Shape();
      // The names need the section that was really swept. After a symmetric move that is a copy,
      // and the prism's history knows nothing of the faces it was copied from.
      hostNameSweepFaces(prism, section, true, tool);
      return resultT::success(std::move(tool));
    }
    // Tapered: from the sketch plane outward in each extent direction.
    hostResultT<TopoDS_Shape> solid;
    switch (f.direction) {
      case hostDirectionNegative: solid = tapered(faces.value, -normal, d, f.taper); break;
      // Both halves start at the sketch plane, so the taper is mirrored about it. With a distance
      // of 10 and a taper of 0.1, each half is 5 long and each far end is offset by about 0.5.
      case hostDirectionSymmetric: {
        auto up = tapered(faces.value, normal, d / 2, f.taper);
        auto down = tapered(faces.value, -normal, d / 2, f.taper);
        if (!up) return resultT::failure(up.status, up.message);
        if (!down) return resultT::failure(down.status, down.message);
        solid = combined(hostOperationJoin, up.value, down.value);
        break;
      }
      default: solid = tapered(faces.value, normal, d, f.taper); break;
    }
    if (!solid) return resultT::failure(solid.status, solid.message);
    tool.shape = solid.value;
    return resultT::success(std::move(tool));
  } catch (const Standard_Failure& e) {
    return resultT::failure(hostStatusE::failed, std::string("the extrusion failed: ") + e.GetMessageString());
  }
}
