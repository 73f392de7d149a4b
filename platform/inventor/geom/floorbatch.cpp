// The benchmark's floor of batched booleans: one cut with all the tools, on the geometry library alone.
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <TopTools_ListOfShape.hxx>
#include <gp_Trsf.hxx>

#include <map>

#include "platform/inventor/geom/floor.h"
#include "platform/inventor/geom/occt.h"
#include "platform/inventor/geom/occtfix.h"

// Gathers the tools of a part's features and takes them all from the first solid in one cut. The
// first tool that builds becomes the body, and each later one joins the list whatever its own
// operation is. A pattern finds its parents' shapes in the map of tools built so far, so it must
// come after them in featureRecords.
hostFloorResultS hostRunOcctBatchFloor(const hostPartModelC& part, const std::string& stepPath) {
  hostFloorResultS out;
  TopoDS_Shape body;
  TopTools_ListOfShape tools;
  std::map<hostIdT, TopoDS_Shape> built;
  for (const auto& f : part.featureRecords()) {
    const hostResolvedFeatureS r = hostResolveFeature(part, *f);
    if (r.suppressed || !r.error.empty()) continue;
    if (r.kind == hostFeatureKindE::circularPattern || r.kind == hostFeatureKindE::rectangularPattern) {
      for (hostIdT p : r.parents) {
        const auto it = built.find(p);
        if (it == built.end()) continue;
        // Each parent is repeated for each element: two parents and six elements add twelve tools.
        for (const auto& e : r.elements) {
          gp_Trsf t;
          if (r.kind == hostFeatureKindE::circularPattern)
            t.SetRotation(gp_Ax1(hostToPnt(r.axisOrigin), gp_Dir(hostToVec(r.axisDirection))), e.angle);
          else
            t.SetTranslation(hostToVec(e.translation));
          tools.Append(BRepBuilderAPI_Transform(it->second, t, true).Shape());  // as the kernel's instances
        }
      }
      continue;
    }
    hostResultT<hostToolS> tool;
    if (r.kind == hostFeatureKindE::extrude) tool = hostBuildExtrudeTool(r);
    else if (r.kind == hostFeatureKindE::revolve) tool = hostBuildRevolveTool(r);
    else if (r.kind == hostFeatureKindE::loft) tool = hostBuildLoftTool(r);
    else if (r.kind == hostFeatureKindE::hole) tool = hostBuildHoleTool(r);
    else continue;
    if (!tool) continue;
    // Stored for the first feature as well, so that a pattern can repeat the one that became the
    // body.
    built[f->id] = tool.value.shape;
    if (body.IsNull())
      body = tool.value.shape;
    else
      tools.Append(tool.value.shape);
  }
  if (body.IsNull()) return out;
  // With no tools there is nothing to cut, and the first solid is measured as it stands. A failed
  // cut returns before the volume is set.
  if (!tools.IsEmpty()) {
    BRepAlgoAPI_Cut cut;
    TopTools_ListOfShape arguments;
    arguments.Append(body);
    cut.SetArguments(arguments);
    cut.SetTools(tools);
    cut.Build();
    if (!cut.IsDone() || cut.HasErrors()) return out;
    body = cut.Shape();
  }
  GProp_GProps g;
  BRepGProp::VolumeProperties(body, g);
  out.volume = g.Mass();
  out.ok = stepPath.empty() || hostWriteStepCm(body, stepPath);
  return out;
}
