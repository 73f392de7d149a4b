// The sketch handler of a negative build: the sketches of a negative part land on the target
// part, placed by the negative part's placement.
#include "KorvMetaApi/model3d/m3dsketch.h"
#include "KorvMetaApi/modelexchange/mcreaopts.h"
#include "ifaces/inventor/libs/geomcore/build3ditems.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"

using namespace inventor;

namespace {

// The integer value of the creation option `name` of the document the node belongs to (the
// nearest "CREAOPTS" up the tree); 0 when there is none.
int32_t negCreationOptionInt(metaTreePtrT node, const char* name) {
  for (metaTreePtrT at = node; at; at = metaObjectC(at, 0).getParentNode()) {
    const metaTreePtrT opts = metaObjectC(at, 0).findChild(mDocumentCreationOptionsC::keyName());
    if (!opts) continue;
    const metaTreePtrT sets = metaObjectC(opts, 0).findChild(mDocumentCreationOptionSettingsC::keyName());
    if (!sets) return 0;
    mDocumentCreationOptionSettingC setting =
        mDocumentCreationOptionSettingsC(sets, 0).getSetting(mzComStringC(name), false);
    if (!setting.getNode()) return 0;
    int32_t found = 0;
    return setting.getValue(&found).trimmed().toInt();
  }
  return 0;
}

template <class C>
void groundEach(const GeometricConstraintsPtr& constraints, const C& items) {
  const int32_t n = items.Count();
  for (int32_t i = 1; i <= n; ++i) {
    try {
      constraints.AddGround(hostPtrC(items.Item(i)));
    } catch (const _com_error&) {
    }
  }
}

// Puts the placement back into the build's sketch matrix when the sketch is done, however it
// ends, so that the next sketch, drilling or thread of the negative part is placed by it.
struct placementRestoreS {
  invPartC& part;
  matrixC4x4<double> placement;
  ~placementRestoreS() { part.sketchMatrix = placement; }
};

}  // namespace

void meta3dComNegSketchC::execute(metaReaderC* reader, metaTreePtrT node, void* data) {
  if (!data) _com_issue_error(E_INVALIDARG);
  invPartC& part = *static_cast<invPartC*>(data);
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

  sketch.putDeferUpdates(true);
  try {
    sketch.putName(sanitizeName(name).toBstr());
  } catch (const _com_error&) {
  }
  sketch.putVisible(false);
  part.currentSketch = sketch;
  placementRestoreS restore{part, placement};
  part.sketchMatrix = p;  // the loops draw with it

  sketch2d::vec2 s, e;
  if (view.m3dSketchBaseC::getCenterLinePoints(s, e)) {
    auto model = [&](const sketch2d::vec2& q) {
      return addHostPoint(sketch, q.x * p[0] + q.y * p[4] + p[12], q.x * p[1] + q.y * p[5] + p[13],
                          q.x * p[2] + q.y * p[6] + p[14], tg);
    };
    addSketchLine(sketch, model(s), model(e));
  }
  const int32_t loops = view.getLoopCount();
  for (int32_t i = 0; i < loops; ++i) reader->exeNode(view.getLoop(i).getNode(), data, 0);

  if (negCreationOptionInt(sketchNode, "fixSketches") != 0) {
    GeometricConstraintsPtr constraints = sketch.GeometricConstraints();
    groundEach(constraints, sketch.SketchPoints());
    groundEach(constraints, sketch.SketchCircles());
  }
  sketch.Profiles().AddForSolid(true);
  part.addNamedSketch(sketch, name);
  sketch.putDeferUpdates(false);
}
