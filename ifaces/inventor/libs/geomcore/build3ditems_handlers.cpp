// The item handlers of a part build: items, work planes, sketches and their loops.
#include <unordered_set>

#include "KorvMetaApi/model3d/m3dplane.h"
#include "KorvMetaApi/model3d/m3dsketch.h"
#include "KorvMetaApi/modelexchange/mcreaopts.h"
#include "ifaces/inventor/libs/geomcore/build3ditems.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"

using namespace inventor;

namespace {

bool isItemKey(const mzComStringC& key) {
  for (const char* k : {"SKETCH", "FOEFEAT", "DRILLING", "PLANE", "CUT", "BASE", "SWEEP", "FEATPATTERN", "BLEND"})
    if (key == mzComStringC(k)) return true;
  return false;
}

// The integer value of the creation option `name` of the document the node belongs to (the
// nearest "CREAOPTS" up the tree); 0 when there is none. Nothing is created.
int32_t creationOptionInt(metaTreePtrT node, const char* name) {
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

void putProgress(const invPartC& part, const mzComStringC& text) {
  part.componentDefinition.Application().putStatusBarText(text.toBstr());
}

// Grounds every item of the collection; a failure of one item is passed over.
template <class C>
void groundAll(const GeometricConstraintsPtr& constraints, const C& items) {
  const int32_t n = items.Count();
  for (int32_t i = 1; i <= n; ++i) {
    try {
      constraints.AddGround(hostPtrC(items.Item(i)));
    } catch (const _com_error&) {
    }
  }
}

}  // namespace

void meta3dComPartItemsC::execute(metaReaderC* reader, metaTreePtrT node, void* data) {
  // A handler may replace its own item by others (a pattern rolled back into copies of its base
  // feature) and add items after it; the items before it stay. After a change of the tree the walk
  // goes on behind the last item handled that is still there, past those already handled.
  const metaTreePtrT list = node ? metaTreeGetParent(node) : nullptr;
  std::unordered_set<uint32_t> handled;
  metaTreePtrT previous = nullptr;
  for (metaTreePtrT child = node; child;) {
    handled.insert(metaTreeGetIdentity(child));
    const uint32_t before = metaTreeGetChangeCounter();
    if (isItemKey(metaObjectC(child, 0).getKeyName())) reader->exeNode(child, data, 0);
    if (metaTreeGetChangeCounter() == before) {
      previous = child;
      child = metaTreeGetNextSibling(child);
      continue;
    }
    child = previous ? metaTreeGetNextSibling(previous) : metaTreeGetFirstChild(list);
    while (child && handled.count(metaTreeGetIdentity(child))) {
      previous = child;
      child = metaTreeGetNextSibling(child);
    }
  }
}

void meta3dComPlaneC::execute(metaReaderC*, metaTreePtrT node, void* data) {
  invPartC& part = itemBuildPart(data, "PLANE");
  if (!node) return;  // a plane without content has neither name nor placement
  m3dPlaneC plane(metaObjectC(node, 0).getParentNode(), 0);
  const mzComStringC name = plane.getName();
  putProgress(part, name);
  if (plane.isBasicPlane()) return;  // the host part's own origin planes serve
  const matrixC4x4<double> m = plane.getMatrix();
  const TransientGeometryPtr tg = part.componentDefinition.Application().TransientGeometry();
  WorkPlanePtr made = workPlaneFromMatrix(m, part.componentDefinition.WorkPlanes(), tg, true);
  if (!made) return;
  try {
    made.putName(sanitizeName(name).toBstr());
  } catch (const _com_error&) {
  }
  part.addNamedPlane(name, made);
}

void meta3dComSketchC::execute(metaReaderC* reader, metaTreePtrT node, void* data) {
  invPartC& part = itemBuildPart(data, "SKETCH");
  if (!node) throw errorC(mzComStringC("Could not create sketch \"\""));
  const metaTreePtrT sketchNode = metaObjectC(node, 0).getParentNode();
  m3dSketchC view(sketchNode, 0);
  const mzComStringC name = view.m3dFeatGenC::getName();
  putProgress(part, name);
  const matrixC4x4<double> m = view.m3dSketchBaseC::getMatrix();
  const PartComponentDefinitionPtr& def = part.componentDefinition;
  const TransientGeometryPtr tg = def.Application().TransientGeometry();
  PlanarSketchesPtr sketches = def.Sketches();

  PlanarSketchPtr sketch;
  const metaTreePtrT on = view.m3dSketchBaseC::findChild(m3dSketchOnC::keyName());
  if (on && m3dSketchOnC(on, 0).hasPlane()) {
    WorkPlanePtr plane = part.findPlaneByName(m3dSketchOnC(on, 0).getPlaneName());
    if (!plane) plane = part.findPlaneByMatrix(m);
    if (plane) sketch = sketches.Add(plane, false);
  }
  if (!sketch) {
    // A matrix that spans no plane is refused by the host; the user hears which sketch failed.
    WorkPlanePtr plane;
    try {
      plane = workPlaneFromMatrix(m, def.WorkPlanes(), tg, true);
    } catch (const _com_error&) {
    }
    if (plane) sketch = sketches.Add(plane, false);
  }
  if (!sketch) throw errorC(mzComStringC("Could not create sketch \"") + name + "\"");

  part.sketchMatrix = m;
  fillHostSketch(reader, data, part, view, sketchNode, sketch, name, m, tg);
}

void fillHostSketch(metaReaderC* reader, void* data, invPartC& part, m3dSketchC& view, metaTreePtrT sketchNode,
                    const PlanarSketchPtr& sketch, const mzComStringC& name, const matrixC4x4<double>& m,
                    const TransientGeometryPtr& tg) {
  sketch.putDeferUpdates(true);
  try {
    sketch.putName(sanitizeName(name).toBstr());
  } catch (const _com_error&) {
  }
  sketch.putVisible(false);
  part.currentSketch = sketch;

  sketch2d::vec2 s, e;
  if (view.m3dSketchBaseC::getCenterLinePoints(s, e)) {
    auto model = [&](const sketch2d::vec2& p) {
      return addHostPoint(sketch, p.x * m[0] + p.y * m[4] + m[12], p.x * m[1] + p.y * m[5] + m[13],
                          p.x * m[2] + p.y * m[6] + m[14], tg);
    };
    addSketchLine(sketch, model(s), model(e));
  }
  const int32_t loops = view.getLoopCount();
  for (int32_t i = 0; i < loops; ++i) reader->exeNode(view.getLoop(i).getNode(), data, 0);

  if (creationOptionInt(sketchNode, "fixSketches") != 0) {
    GeometricConstraintsPtr constraints = sketch.GeometricConstraints();
    groundAll(constraints, sketch.SketchPoints());
    groundAll(constraints, sketch.SketchCircles());
  }
  sketch.Profiles().AddForSolid(true);
  part.addNamedSketch(sketch, name);
  sketch.putDeferUpdates(false);
}

void meta3dComLoopC::execute(metaReaderC* reader, metaTreePtrT node, void* data) {
  invPartC& part = itemBuildPart(data, "LOOP");
  if (!node) return;  // an empty loop draws nothing
  const metaTreePtrT loopNode = metaObjectC(node, 0).getParentNode();
  if (!part.currentSketch) _com_issue_error(E_POINTER);
  const m3dLoopC loop(loopNode, 0);
  const matrixC4x4<double> m = part.sketchMatrix;
  const TransientGeometryPtr tg = part.componentDefinition.Application().TransientGeometry();
  drawMetaLoop(part.currentSketch, loop, tg, m, reader, loopNode);
}
