// The benchmark's floor: the geometry library's own operations for a part's features.
#include "platform/inventor/geom/floor.h"

#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>

#include "platform/inventor/geom/occt.h"
#include "platform/inventor/geom/occtfix.h"
#include "platform/inventor/geom/shapeimpl.h"

// Rebuilds a part with plain OCCT calls and measures the volume of the result, writing it as STEP
// when a path is given. Features are applied in the order of featureRecords, because each boolean
// works on the body the earlier ones left. A feature that is suppressed, resolves with an error or
// yields no tool is passed over, and the rest still run. Without a body at the end, the result
// stays not ok with volume zero.
hostFloorResultS hostRunOcctFloor(const hostPartModelC& part, const std::string& stepPath) {
  hostFloorResultS out;
  TopoDS_Shape body;
  for (const auto& f : part.featureRecords()) {
    const hostResolvedFeatureS r = hostResolveFeature(part, *f);
    if (r.suppressed || !r.error.empty()) continue;
    hostResultT<hostToolS> tool;
    switch (r.kind) {
      case hostFeatureKindE::extrude: tool = hostBuildExtrudeTool(r); break;
      case hostFeatureKindE::revolve: tool = hostBuildRevolveTool(r); break;
      case hostFeatureKindE::loft: tool = hostBuildLoftTool(r); break;
      case hostFeatureKindE::fillet:
      case hostFeatureKindE::chamfer: continue;  // no tool: not part of the floor
      case hostFeatureKindE::base: tool = hostBuildBaseTool(r); break;
      case hostFeatureKindE::hole: tool = hostBuildHoleTool(r); break;
      case hostFeatureKindE::thread: continue;  // cosmetic
      case hostFeatureKindE::circularPattern:
      case hostFeatureKindE::rectangularPattern: continue;  // see hostRunOcctBatchFloor
    }
    if (!tool) continue;
    if (body.IsNull()) {
      // Only a join can start the body; a cut or an intersection that comes earlier has nothing to
      // act on and is dropped.
      if (r.operation == hostOperationJoin) body = tool.value.shape;
      continue;
    }
    if (r.operation == hostOperationCut)
      body = BRepAlgoAPI_Cut(body, tool.value.shape).Shape();
    else if (r.operation == hostOperationIntersect)
      body = BRepAlgoAPI_Common(body, tool.value.shape).Shape();
    else
      body = BRepAlgoAPI_Fuse(body, tool.value.shape).Shape();
  }
  if (body.IsNull()) return out;
  GProp_GProps g;
  BRepGProp::VolumeProperties(body, g);
  out.volume = g.Mass();
  out.ok = stepPath.empty() || hostWriteStepCm(body, stepPath);
  return out;
}
