// The sketch handler of a negative build: the sketches of a negative part land on the target
// part, placed by the negative part's placement.
#include "KorvMetaApi/model3d/m3dsketch.h"
#include "KorvMetaApi/modelexchange/mcreaopts.h"
#include "ifaces/inventor/libs/geomcore/build3ditems.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"

using namespace inventor;

namespace {

// Puts the placement back into the build's sketch matrix when the sketch is done, however it
// ends, so that the next sketch, drilling or thread of the negative part is placed by it.
struct placementRestoreS {
  invPartC& part;
  matrixC4x4<double> placement;
  ~placementRestoreS() { part.sketchMatrix = placement; }
};

}  // namespace

void meta3dComNegSketchC::execute(metaReaderC* reader, metaTreePtrT node, void* data) {
  invPartC& part = itemBuildPart(data, "SKETCH");
  if (!node) throw errorC(mzComStringC("Could not create sketch \"\""));
  const metaTreePtrT sketchNode = metaObjectC(node, 0).getParentNode();
  m3dSketchC view(sketchNode, 0);
  const mzComStringC name = view.m3dFeatGenC::getName();
  if (!part.partDocument) _com_issue_error(E_POINTER);
  part.componentDefinition = part.partDocument.ComponentDefinition();
  const PartComponentDefinitionPtr& def = part.componentDefinition;
  const ApplicationPtr app = def.Application();
  app.putStatusBarText(name.toBstr());

  const matrixC4x4<double> placement = part.sketchMatrix;
  const matrixC4x4<double> p = placement * view.m3dSketchBaseC::getMatrix();
  const TransientGeometryPtr tg = app.TransientGeometry();
  PlanarSketchesPtr sketches = def.Sketches();

  // "SKETCHON" names a plane of the negative part, which is not built here: the support is the
  // target's plane at the combined placement, else a new fixed one.
  PlanarSketchPtr sketch;
  WorkPlanePtr plane = part.findPlaneByMatrix(p);
  if (!plane) {
    try {
      plane = workPlaneFromMatrix(p, def.WorkPlanes(), tg, true);
    } catch (const _com_error&) {
    }
  }
  if (plane) sketch = sketches.Add(plane, false);
  if (!sketch) throw errorC(mzComStringC("Could not create sketch \"") + name + "\"");

  placementRestoreS restore{part, placement};
  part.sketchMatrix = p;  // the loops draw with it
  fillHostSketch(reader, data, part, view, sketchNode, sketch, name, p, tg);
}
