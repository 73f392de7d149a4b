#pragma once
// Names of the faces a sweep (prism or revolution) generated from its section, through the sweep's
// history: each region's edges give its sides, its face the start and end caps.
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include "platform/inventor/geom/occt.h"

template <class SweepT>
void hostNameSweepFaces(SweepT& sweep, const TopoDS_Shape& section, bool caps, hostToolS& tool) {
  int region = 0;
  for (TopExp_Explorer f(section, TopAbs_FACE); f.More(); f.Next()) {
    ++region;
    const std::string r = std::to_string(region);
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(f.Current(), TopAbs_EDGE, edges);
    for (int e = 1; e <= edges.Extent(); ++e)
      for (const TopoDS_Shape& g : sweep.Generated(edges(e)))
        if (g.ShapeType() == TopAbs_FACE) tool.faceNames.emplace_back(g, "side" + r + "." + std::to_string(e));
    if (!caps) continue;
    const TopoDS_Shape first = sweep.FirstShape(f.Current());
    const TopoDS_Shape last = sweep.LastShape(f.Current());
    if (!first.IsNull() && first.ShapeType() == TopAbs_FACE) tool.faceNames.emplace_back(first, "start" + r);
    if (!last.IsNull() && last.ShapeType() == TopAbs_FACE) tool.faceNames.emplace_back(last, "end" + r);
  }
}
