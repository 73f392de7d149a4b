// Loft through the sections' outer loops, with an apex point first or last. The point mapping and
// the closed flag are recorded by the model and not applied: the geometry library's loft pairs the
// sections' vertices itself and has no periodic form, so a twisted loft may come out untwisted.
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS.hxx>

#include "platform/inventor/geom/bound.h"
#include "platform/inventor/geom/occt.h"

hostResultT<hostToolS> hostBuildLoftTool(const hostResolvedFeatureS& f) {
  using resultT = hostResultT<hostToolS>;
  try {
    // Two sections are joined by straight rulings either way; asking for them keeps cones exact.
    BRepOffsetAPI_ThruSections loft(true, f.ruled || f.sections.size() == 2);
    for (const hostResolvedSectionS& s : f.sections) {
      if (s.isPoint) {
        loft.AddVertex(BRepBuilderAPI_MakeVertex(hostToPnt(s.point)).Vertex());
        continue;
      }
      auto wire = hostBuildProfileWire(s.profile);
      if (!wire) return resultT::failure(wire.status, wire.message);
      loft.AddWire(TopoDS::Wire(wire.value));
    }
    hostKernelBoundC bound;
    loft.Build(bound.range());
    if (bound.expired()) return resultT::failure(hostStatusE::failed, hostKernelGaveUp("the loft"));
    if (!loft.IsDone() || loft.Shape().IsNull()) return resultT::failure(hostStatusE::failed, "the loft failed");
    hostToolS tool;
    tool.shape = loft.Shape();
    return resultT::success(std::move(tool));
  } catch (const Standard_Failure& e) {
    return resultT::failure(hostStatusE::failed, std::string("the loft failed: ") + e.GetMessageString());
  }
}
