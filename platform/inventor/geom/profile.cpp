// Profiles: closed loops of sketch curves joined into wires, nested into faces with holes.
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepGProp.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GProp_GProps.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <Geom_BSplineCurve.hxx>
#include <ShapeFix_Wire.hxx>
#include <Standard_Failure.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>

#include "platform/inventor/geom/occt.h"

namespace {

// Cm. It also decides when a spline counts as closed and how near a loop's boundary a point may
// lie in the nesting test, so a change moves all of these together.
constexpr double kJoinTolerance = 1e-6;  // cm: endpoints closer than this are one point

// One usable profile curve. The edge lies in model space, while start and end stay in sketch
// coordinates, where findLoops compares them; a circle leaves both unset.
struct curveS {
  TopoDS_Edge edge;
  hostVec2 start{}, end{};
  bool closed = false;  // a loop on its own (circle, closed spline)
};

double dist(const hostVec2& a, const hostVec2& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Sketch coordinates to model space: with origin (0, 0, 5) and the axes along model x and y, (2,
// 3) becomes (2, 3, 5).
gp_Pnt place(const hostFrameS& f, const hostVec2& p) {
  return hostToPnt(f.origin + f.xAxis * p.x + f.yAxis * p.y);
}

// Builds the edge of one curve; `out` counts only when this returns true. The checks on the number
// of points matter because resolveProfile leaves out points that no longer exist, so a curve can
// arrive with too few.
bool makeCurve(const hostFrameS& f, const hostResolvedCurveS& c, curveS& out) {
  const gp_Dir normal(hostToVec(f.normal()));
  switch (c.kind) {
    case hostSketchEntityKindE::line:
      if (c.points.size() != 2) return false;
      out.edge = TopoDS::Edge(hostMade(BRepBuilderAPI_MakeEdge(place(f, c.points[0]), place(f, c.points[1])), "line"));
      out.start = c.points[0];
      out.end = c.points[1];
      return true;
    case hostSketchEntityKindE::circle:
      if (c.points.size() != 1) return false;
      // The single point is the centre. The frame's x axis fixes where the circle's parameter
      // starts.
      out.edge = TopoDS::Edge(hostMade(
          BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(place(f, c.points[0]), normal, gp_Dir(hostToVec(f.xAxis))), c.radius)),
          "circle"));
      out.closed = true;
      return true;
    case hostSketchEntityKindE::arc: {
      if (c.points.size() != 3) return false;
      // The points are centre, start and end. The radius comes from the first two, and c.radius is
      // not read for an arc.
      const double r = dist(c.points[0], c.points[1]);
      // The arc runs from start to end in the circle's own sense, so a reversed normal gives the
      // clockwise one. Centre (0, 0), start (1, 0) and end (0, 1) make a quarter circle
      // counter-clockwise, but three quarters clockwise.
      const gp_Ax2 ax(place(f, c.points[0]), c.clockwise ? normal.Reversed() : normal);
      const GC_MakeArcOfCircle arc(gp_Circ(ax, r), place(f, c.points[1]), place(f, c.points[2]), true);
      if (!arc.IsDone()) return false;
      out.edge = TopoDS::Edge(hostMade(BRepBuilderAPI_MakeEdge(arc.Value()), "arc"));
      out.start = c.points[1];
      out.end = c.points[2];
      return true;
    }
    case hostSketchEntityKindE::spline: {
      if (c.points.size() < 2) return false;
      // A periodic interpolation closes itself and must not get the first point twice, so the
      // repeated last one is dropped: five points with the fifth on the first give n = 4. Two
      // points never count as closed.
      const bool periodic = c.points.size() > 2 && dist(c.points.front(), c.points.back()) < kJoinTolerance;
      const size_t n = periodic ? c.points.size() - 1 : c.points.size();
      Handle(TColgp_HArray1OfPnt) pts = new TColgp_HArray1OfPnt(1, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i) pts->SetValue(static_cast<int>(i + 1), place(f, c.points[i]));
      GeomAPI_Interpolate interp(pts, periodic, kJoinTolerance);
      interp.Perform();
      if (!interp.IsDone()) return false;
      out.edge = TopoDS::Edge(hostMade(BRepBuilderAPI_MakeEdge(interp.Curve()), "spline"));
      out.start = c.points.front();
      out.end = c.points.back();
      out.closed = periodic;
      return true;
    }
    case hostSketchEntityKindE::point: return false;
    case hostSketchEntityKindE::ellipse: return false;  // recorded only: not part of a loop
  }
  return false;
}

// Chains the open curves into closed loops, walking from endpoint to endpoint; curves left in
// open chains are not part of any loop.
std::vector<std::vector<TopoDS_Edge>> findLoops(std::vector<curveS>& curves) {
  // Each walk starts at an unused curve and takes the first curve found that touches the current
  // end, so where more than two curves meet, their order in the profile decides the path.
  std::vector<std::vector<TopoDS_Edge>> loops;
  std::vector<bool> used(curves.size(), false);
  for (size_t i = 0; i < curves.size(); ++i) {
    if (used[i]) continue;
    if (curves[i].closed) {
      used[i] = true;
      loops.push_back({curves[i].edge});
      continue;
    }
    std::vector<size_t> chain{i};
    // The walk marks curves in a copy, which replaces `used` only if the chain closes. A tail
    // leading into a square may thus swallow the square's sides and fail, yet the sides remain
    // free for a later walk that starts on the square itself.
    std::vector<bool> taken = used;
    taken[i] = true;
    const hostVec2 first = curves[i].start;
    hostVec2 at = curves[i].end;
    // A lone curve whose own ends meet is a loop at once.
    bool closed = dist(first, at) < kJoinTolerance;
    while (!closed) {
      size_t next = curves.size();
      for (size_t j = 0; j < curves.size(); ++j) {
        // Closed curves have no free ends; a circle's unset start and end could otherwise match a
        // chain by accident.
        if (taken[j] || curves[j].closed) continue;
        if (dist(curves[j].start, at) < kJoinTolerance) {
          next = j;
          at = curves[j].end;
          break;
        }
        // A curve met at its end is walked backwards: only `at` moves to its start, the stored
        // edge keeps its direction.
        if (dist(curves[j].end, at) < kJoinTolerance) {
          next = j;
          at = curves[j].start;
          break;
        }
      }
      // Nothing continues the chain. Otherwise each pass takes one more curve, so the walk must
      // end.
      if (next == curves.size()) break;
      taken[next] = true;
      chain.push_back(next);
      closed = dist(first, at) < kJoinTolerance;
    }
    if (!closed) continue;
    used = taken;
    std::vector<TopoDS_Edge> loop;
    for (size_t k : chain) loop.push_back(curves[k].edge);
    loops.push_back(std::move(loop));
  }
  return loops;
}

// A loop with its place in the nesting. `parent` is an index into the vector of loops, -1 for
// none, so the vector must not be reordered once parents are set. `depth` counts the loops around
// this one.
struct loopS {
  TopoDS_Wire wire;
  TopoDS_Face face;  // the loop alone, as a face
  double area = 0.0;
  int parent = -1;
  int depth = 0;
};

// Makes edges, chains them, turns each chain into a wire and a face with its area, then finds the
// nesting. A curve or loop that cannot be built is left out without a message; it fails only when
// no loop remains. Open CASCADE exceptions after the curve stage pass to the caller, which catches
// them.
hostResultT<std::vector<loopS>> buildLoops(const hostResolvedProfileS& profile) {
  using resultT = hostResultT<std::vector<loopS>>;
  std::vector<curveS> curves;
  for (const hostResolvedCurveS& c : profile.curves) {
    curveS cv;
    try {
      if (makeCurve(profile.frame, c, cv)) curves.push_back(cv);
    } catch (const Standard_Failure&) {
      // A degenerate curve is not part of any loop.
    }
  }
  const gp_Pln plane(hostToPnt(profile.frame.origin), gp_Dir(hostToVec(profile.frame.normal())));
  std::vector<loopS> loops;
  for (const auto& edges : findLoops(curves)) {
    BRepBuilderAPI_MakeWire mw;
    for (const TopoDS_Edge& e : edges) mw.Add(e);
    if (!mw.IsDone()) continue;
    TopoDS_Wire wire = mw.Wire();
    ShapeFix_Wire fix;
    fix.Load(wire);
    // The edges were built apart and their ends may differ by up to the join tolerance, so the
    // wire is put in order and its neighbours are made to share vertices before a face is built on
    // it.
    fix.SetPrecision(kJoinTolerance);
    fix.FixReorder();
    fix.FixConnected(kJoinTolerance);
    wire = fix.Wire();
    BRepBuilderAPI_MakeFace mf(plane, wire, true);
    if (!mf.IsDone()) continue;
    TopoDS_Face face = mf.Face();
    GProp_GProps g;
    BRepGProp::SurfaceProperties(face, g);
    // The face of a clockwise wire has a negative area: turn it round.
    if (g.Mass() < 0) {
      // The turned wire is also the one stored, so hostBuildProfileFaces gets a hole's direction
      // by reversing it once.
      wire.Reverse();
      BRepBuilderAPI_MakeFace turned(plane, wire, true);
      if (!turned.IsDone()) continue;
      face = turned.Face();
    }
    loops.push_back(loopS{wire, face, std::fabs(g.Mass())});
  }
  if (profile.curves.empty()) return resultT::failure(hostStatusE::invalidArgument, "the profile is empty");
  if (loops.empty()) return resultT::failure(hostStatusE::invalidArgument, "the profile is not closed");
  // Nesting: a loop's parent is the smallest loop containing one of its points.
  for (size_t i = 0; i < loops.size(); ++i) {
    // One vertex stands for the whole loop, which takes loops that do not cross one another.
    TopExp_Explorer ex(loops[i].wire, TopAbs_VERTEX);
    const gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(ex.Current()));
    for (size_t j = 0; j < loops.size(); ++j) {
      // Only a strictly larger loop can be a parent. This also keeps parent links free of cycles,
      // which the depth count below needs to end.
      if (i == j || loops[j].area <= loops[i].area) continue;
      BRepClass_FaceClassifier cls(loops[j].face, p, kJoinTolerance);
      if (cls.State() != TopAbs_IN) continue;
      // For nested areas 100, 25 and 4, the smallest loop lies in both others and keeps 25 as its
      // parent; the depths become 0, 1 and 2.
      if (loops[i].parent < 0 || loops[j].area < loops[static_cast<size_t>(loops[i].parent)].area)
        loops[i].parent = static_cast<int>(j);
    }
  }
  for (loopS& l : loops)
    for (int p = l.parent; p >= 0; p = loops[static_cast<size_t>(p)].parent) ++l.depth;
  return resultT::success(std::move(loops));
}

}  // namespace

// Gives a single face for one region, otherwise a compound of faces. Nested loops of areas 100, 25
// and 4 give two regions: the first with the second as its hole, and the third as an island of its
// own.
hostResultT<TopoDS_Shape> hostBuildProfileFaces(const hostResolvedProfileS& profile) {
  using resultT = hostResultT<TopoDS_Shape>;
  try {
    auto loops = buildLoops(profile);
    if (!loops) return resultT::failure(loops.status, loops.message);
    const gp_Pln plane(hostToPnt(profile.frame.origin), gp_Dir(hostToVec(profile.frame.normal())));
    BRep_Builder b;
    TopoDS_Compound faces;
    b.MakeCompound(faces);
    int count = 0;
    // Even depth: a region's outer loop; its children (odd depth) are its holes.
    for (size_t i = 0; i < loops.value.size(); ++i) {
      const loopS& outer = loops.value[i];
      if (outer.depth % 2 != 0) continue;
      BRepBuilderAPI_MakeFace mf(plane, outer.wire, true);
      // Only direct children are holes; deeper loops belong to other regions. A hole's wire must
      // run against the outer one, hence the reversal.
      for (const loopS& inner : loops.value)
        if (inner.parent == static_cast<int>(i)) mf.Add(TopoDS::Wire(inner.wire.Reversed()));
      // One region that fails fails the whole profile, so no caller gets a part of it.
      if (!mf.IsDone()) return resultT::failure(hostStatusE::failed, "a region of the profile is not a face");
      b.Add(faces, mf.Face());
      ++count;
    }
    // A lone region is taken out of the compound, so the caller gets a plain face.
    if (count == 1) {
      TopExp_Explorer ex(faces, TopAbs_FACE);
      return resultT::success(ex.Current());
    }
    return resultT::success(faces);
  } catch (const Standard_Failure& e) {
    return resultT::failure(hostStatusE::failed, std::string("the profile cannot be made: ") + e.GetMessageString());
  }
}

// Gives only the loop with the largest area, as a wire; holes and further regions are ignored.
hostResultT<TopoDS_Shape> hostBuildProfileWire(const hostResolvedProfileS& profile) {
  using resultT = hostResultT<TopoDS_Shape>;
  try {
    auto loops = buildLoops(profile);
    if (!loops) return resultT::failure(loops.status, loops.message);
    // Never the end iterator: buildLoops fails when it has no loops.
    const auto outer = std::max_element(loops.value.begin(), loops.value.end(),
                                        [](const loopS& a, const loopS& b) { return a.area < b.area; });
    return resultT::success(outer->wire);
  } catch (const Standard_Failure& e) {
    return resultT::failure(hostStatusE::failed, std::string("the profile cannot be made: ") + e.GetMessageString());
  }
}
